#pragma once
// Writes the solid payload archive of "Compression": "lzma" (the format is described in
// core/Core.SolidFormat.h): the entries in the order given, grouped into blocks of whole files, each block one LZMA stream. The blocks are encoded side by side by a pool of threads
// and written in order; at most a few blocks per thread wait in memory. The same bytes come out from the
// same files on any machine and with any number of threads.
#include "LzmaEncoder.h"
#include "ZipWriter.h"

namespace Pack {

struct SolidOptions {
    LzmaOptions Lzma;
    // A block is closed once it holds BlockSize bytes. 0: chosen from the payload, see below.
    uint64_t BlockSize = 0;
    // With BlockSize 0 the payload is cut into the fewest blocks of at most this much, their number a power
    // of two (2, 4, 8... decode side by side on 2, 4, 8 cores), about the same size; each cut is then moved
    // by up to a quarter block to where a new dictionary costs least (BlockCuts.h). Each block starts with
    // an empty dictionary: on 160 MiB of DLLs, 24 MiB blocks were 16 % larger than one stream.
    uint64_t MaxBlockSize = 96u << 20;
    // When not empty, every block is coded against these bytes (flagged in the header; the reader must be
    // given the same bytes). Must outlive the call.
    std::string_view Preset;
    // The code sections of Windows programs and DLLs go through the x86 branch conversion
    // (Core.BranchConverter.h), which takes about a twelfth off their compressed size. Without a preset only.
    bool BranchConversion = true;
    unsigned Threads = 0;            // 0: one per core
    uint64_t MaxArchiveSize = 0x7FFF0000;
};

// The block size WriteSolid uses for a payload of that many bytes.
uint64_t BlockSizeFor(uint64_t payloadSize, const SolidOptions& options);

// Errors: PackError with Exit::Payload naming the file (unreadable, changed while packing, too large).
ZipStats WriteSolid(const std::vector<ZipSource>& entries, OutputFile& out, const SolidOptions& options = {});

}  // namespace Pack
