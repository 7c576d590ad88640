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
    uint64_t BlockSize = 24u << 20;  // a block is closed once it holds this much
    unsigned Threads = 0;            // 0: one per core
    uint64_t MaxArchiveSize = 0x7FFF0000;
};

// Errors: PackError with Exit::Payload naming the file (unreadable, changed while packing, too large).
ZipStats WriteSolid(const std::vector<ZipSource>& entries, OutputFile& out, const SolidOptions& options = {});

}  // namespace Pack
