#pragma once
// A package's payload archive in either of its formats, told apart by the signature: a zip archive
// (Core.Zip.h; "Compression": "deflate") or a solid LZMA archive (Core.SolidArchive.h; "lzma").
#include "Core.SolidArchive.h"
#include "Core.Zip.h"
#include <variant>

namespace Core {

struct PayloadItem {
    std::wstring Name;  // '/' separators kept; a folder's ends with '/'
    uint64_t Size = 0;
};

class PayloadArchive {
public:
    // Memory must outlive the archive. EZipError or ESolidArchiveError when damaged.
    static PayloadArchive FromMemory(const void* data, size_t size);
    // A file already open for reading (mapped read-only; the archive keeps its own handle).
    static PayloadArchive FromHandle(HANDLE file, const std::wstring& origin);

    bool IsSolid() const { return std::holds_alternative<SolidReader>(FReader); }
    std::vector<PayloadItem> Items() const;
    // Every entry below TargetFolder; every name and the catalogue are checked before anything is written,
    // every file's size and CRC-32 before it is kept.
    void ExtractAll(const std::wstring& targetFolder) const;

private:
    explicit PayloadArchive(std::variant<ZipReader, SolidReader> reader) : FReader(std::move(reader)) {}
    std::variant<ZipReader, SolidReader> FReader;
};

}  // namespace Core
