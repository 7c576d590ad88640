#pragma once
// Writes the payload archive: a zip file the installer's reader (core/Core.Zip.h) takes, made the same
// byte for byte from the same files on any machine and with any number of threads.
//
// Every file is cut into pieces of ChunkSize bytes; the pieces are deflated side by side by a pool of
// threads, each piece primed with the 32 KiB before it (a preset dictionary) and ended with a sync
// flush, so that their concatenation is one deflate stream (the last piece ends it). The pieces are
// written in order as they are ready, with at most a few per thread waiting in memory: the memory used
// does not grow with the payload. A file that deflate does not make smaller is written again as it is
// (stored). The CRC-32 of each file comes from its pieces' CRCs.
//
// Fixed in every entry, so that nothing of the machine shows: the date (1980-01-01 00:00), the
// attributes (0, or 0x10 for an empty folder), "made by" and "needed" 2.0, the UTF-8 name flag, no extra
// fields, no comments. Entries come in the order given; the caller sorts them.
#include "Files.h"
#include <cstdint>
#include <string>
#include <vector>

namespace Pack {

struct ZipSource {
    std::string Name;  // UTF-8, '/' between the parts; an empty folder ends with '/'
    fs::path Path;     // the file (unused for a folder and for bytes in memory)
    uint64_t Size = 0;
    const std::string* Bytes = nullptr;  // the data in memory instead of a file; outlives the writing

    static ZipSource InMemory(std::string name, const std::string& bytes) {
        return ZipSource{std::move(name), {}, bytes.size(), &bytes};
    }
    bool IsFolder() const { return !Name.empty() && Name.back() == '/'; }
};

struct ZipOptions {
    int Level = 6;
    unsigned Threads = 0;              // 0: one per core
    size_t ChunkSize = 1 << 20;
    uint64_t MaxArchiveSize = 0x7FFF0000;  // what a resource of a Windows program can hold
};

struct ZipStats {
    uint64_t Entries = 0, InputBytes = 0, ArchiveBytes = 0, StoredFiles = 0;
};

// Writes the archive at the output's current position (normally its start). Errors: PackError with
// Exit::Payload naming the file (unreadable, changed while packing, too large) or Exit::Output.
ZipStats WriteZip(const std::vector<ZipSource>& entries, OutputFile& out, const ZipOptions& options = {});

}  // namespace Pack
