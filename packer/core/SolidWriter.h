#pragma once
// Writes the solid payload archive of "Compression": "lzma" (the format is described in
// core/Core.SolidArchive.h): the entries in the order given, grouped into blocks of about BlockSize bytes
// of whole files, each block one LZMA stream. The blocks are encoded side by side by a pool of threads
// and written in order; at most a few blocks per thread wait in memory. The same bytes come out from the
// same files on any machine and with any number of threads.
#include "LzmaEncoder.h"
#include "ZipWriter.h"

namespace Pack {

struct SolidOptions {
    LzmaOptions Lzma;
    // A block is closed once it holds this much. Each block starts with an empty dictionary, which costs
    // (on 160 MiB of DLLs, 24 MiB blocks were 16 % larger than one stream); large blocks still leave a
    // typical payload a few to decode side by side.
    uint64_t BlockSize = 64u << 20;
    unsigned Threads = 0;            // 0: one per core
    uint64_t MaxArchiveSize = 0x7FFF0000;
};

// Errors: PackError with Exit::Payload naming the file (unreadable, changed while packing, too large).
ZipStats WriteSolid(const std::vector<ZipSource>& entries, OutputFile& out, const SolidOptions& options = {});

}  // namespace Pack
