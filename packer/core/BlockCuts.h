#pragma once
// Where a solid payload is cut into blocks. Every block starts with an empty dictionary, so a cut costs
// what the bytes after it would have found in the bytes before it: a cut in front of a near-copy of the
// file before it costs almost that whole file, a cut between files that have nothing in common costs
// nothing. (On 160 MiB of Windows DLLs holding a family of 20 near-identical 4 MB files, the even cut fell
// inside the family and made the payload 4 % larger than one block; the cut in front of the family made it
// smaller than one block.)
#include "ZipWriter.h"
#include <vector>

namespace Pack {

struct CutOptions {
    uint64_t BlockSize = 0;     // the even block size the cuts were made for
    uint64_t MaxBlockSize = 0;  // a moved cut makes no block larger than this, or than it already was
    uint32_t Reach = 0;         // how far back a match reaches: the dictionary size
};

// Takes the even cuts (for each block after the first, the index of its first entry) and moves each to the
// start of a file within a quarter block of it, whose following bytes find the least of themselves in the
// bytes before it in the same block; of cuts that cost about the same, the one nearest the even cut.
// Reads the files near each cut. Errors: PackError(Exit::Payload) naming a file that cannot be read.
std::vector<size_t> PlaceCuts(const std::vector<ZipSource>& entries, const std::vector<size_t>& evenCuts,
                              const CutOptions& options);

}  // namespace Pack
