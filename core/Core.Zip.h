#pragma once
// Zip archive reader: lists entries, reads one entry into memory, extracts entries to disk.
// Stored and deflate entries (zlib), CRC-32 of every entry checked, ZIP64 where needed.
//
// What is read (all numbers little-endian, read byte-wise; offsets are from the archive start):
//
//   End of central directory (EOCD), 22 bytes + comment, found by scanning back from the end
//   over at most 22 + 65535 bytes:
//     0 u32 0x06054b50   4 u16 this disk   6 u16 disk of the central directory
//     8 u16 entries on this disk   10 u16 entries   12 u32 directory size   16 u32 directory offset
//     20 u16 comment length, then the comment
//   ZIP64 EOCD locator, 20 bytes, directly before the EOCD when present:
//     0 u32 0x07064b50   4 u32 disk of the ZIP64 EOCD   8 u64 offset of the ZIP64 EOCD   16 u32 disks
//   ZIP64 EOCD, 56 bytes + extensible data:
//     0 u32 0x06064b50   4 u64 record size after this field   12 u16 made by   14 u16 needed
//     16 u32 this disk   20 u32 disk of the directory   24 u64 entries on this disk   32 u64 entries
//     40 u64 directory size   48 u64 directory offset
//   Central directory file header, 46 bytes + name + extra + comment, one per entry:
//     0 u32 0x02014b50   4 u16 made by   6 u16 needed   8 u16 flags   10 u16 method
//     12 u16 DOS time   14 u16 DOS date   16 u32 CRC-32   20 u32 compressed size   24 u32 size
//     28 u16 name length   30 u16 extra length   32 u16 comment length   34 u16 start disk
//     36 u16 internal attributes   38 u32 external attributes   42 u32 local header offset
//   Local file header, 30 bytes + name + extra, then the entry's data:
//     0 u32 0x04034b50   4 u16 needed   6 u16 flags   8 u16 method   10 u16 DOS time   12 u16 DOS date
//     14 u32 CRC-32   18 u32 compressed size   22 u32 size   26 u16 name length   28 u16 extra length
//   Extra fields: u16 id, u16 size, data. 0x0001 (ZIP64) holds, in this order and only for the
//   header fields that are all ones, u64 size, u64 compressed size, u64 local header offset,
//   u32 start disk. 0x7075 (Unicode path) holds u8 version 1, u32 CRC-32 of the header name,
//   then the UTF-8 name.
//   Flags: bit 0 encrypted, bit 6 strong encryption, bit 11 name is UTF-8 (else CP437).
//   The central directory is the authority for sizes and CRC (a data descriptor after the data is
//   not read). Multi-disk archives, encryption and methods other than 0 (stored) and 8 (deflate)
//   are refused.
#include "Core.Errors.h"
#include "Core.Extraction.h"
#include "Core.Handles.h"
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Core {

// A corrupt, unsupported or unsafe archive or entry.
class EZipError : public Exception { using Exception::Exception; };

struct ZipEntry {
    std::wstring Name;  // as stored (UTF-8 when flagged, else CP437), '/' separators kept
    uint64_t CompressedSize = 0, Size = 0;
    uint32_t Crc32 = 0;
    uint16_t Method = 0;  // 0 stored, 8 deflate
    uint16_t Flags = 0;   // general purpose bits
    uint32_t DosDateTime = 0;  // date in the high word, time in the low word; 0 when unknown
    uint64_t LocalHeaderOffset = 0;
    bool IsDirectory() const;  // name ends with '/' (or '\', which some writers use)
    bool IsEncrypted() const { return (Flags & 0x41) != 0 || Method == 99; }
};

class ZipReader {
public:
    // An archive without entries.
    ZipReader() = default;
    ZipReader(ZipReader&&) noexcept = default;
    ZipReader& operator=(ZipReader&&) noexcept = default;

    // The archive in memory (e.g. a resource of the running executable); memory must outlive the reader.
    static ZipReader FromMemory(const void* data, size_t size);
    // The archive in a file, memory-mapped read-only (the mapping is owned by the reader).
    static ZipReader FromFile(const std::wstring& path);
    // The archive in a file already open for reading, mapped the same way; the reader keeps a handle of
    // its own, so the caller's may be closed. Origin names the file in messages.
    static ZipReader FromHandle(HANDLE file, const std::wstring& origin);

    const std::vector<ZipEntry>& Entries() const { return FEntries; }
    int IndexOf(std::wstring_view name) const;      // exact name, -1 if none
    int IndexOfText(std::wstring_view name) const;  // name ignoring ASCII letter case, -1 if none

    // Whole entry bytes, CRC-32 checked.
    std::string Read(size_t index) const;
    // Streams one entry to TargetFolder\<entry name with '/'->'\'>, creating folders; CRC-32 checked.
    // A failed entry leaves no partial file. Returns the full path written (a folder entry gives the
    // folder, without a trailing delimiter).
    std::wstring ExtractTo(size_t index, const std::wstring& targetFolder) const;
    // Every entry; every entry is checked (name, method, data range) before the first is written.
    // The folders are made first; the files are decoded by a few worker threads, largest first.
    // The callback runs on the calling thread, in entry order, as each entry is written, with its
    // index and path. On an error the work stops, and the error of the lowest failed entry is thrown.
    void ExtractAll(const std::wstring& targetFolder,
                    const std::function<void(size_t, const std::wstring&)>& onEntry = {}) const;

private:
    void Parse();
    [[noreturn]] void Fail(const std::wstring& what) const;
    const ZipEntry& EntryAt(size_t index) const;
    // Checks that the entry can be decoded and returns where its data lies within the archive.
    size_t CheckEntry(const ZipEntry& entry) const;
    class Inflater;  // inflation state and output buffer, reused from entry to entry
    // Decodes the entry in chunks; Sink(const uint8_t*, size_t) gets each piece. Checks size and CRC.
    template <typename Sink>
    void Decode(const ZipEntry& entry, Inflater& inflater, Sink&& sink) const;
    // A name that may be extracted and data that can be decoded, or EZipError.
    void CheckExtractable(const ZipEntry& entry) const;
    // Where an entry goes below Base (a full path without a trailing delimiter, but a root's), and
    // the folder that holds it (for a folder entry, the folder itself).
    static std::wstring EntryPath(const ZipEntry& entry, const std::wstring& base, std::wstring& folder);
    // Writes a file entry to Path, whose folder exists; a failure leaves no file.
    void WriteEntryFile(const ZipEntry& entry, const std::wstring& path, Inflater& inflater) const;

    const uint8_t* FData = nullptr;
    size_t FSize = 0;
    std::wstring FOrigin;  // the file name, for messages
    Extraction::MappedFile FMapped;
    std::vector<ZipEntry> FEntries;
};

// True when an entry name is safe to extract below a folder: not empty, not absolute, no leading
// '/' or '\', no drive letter or other colon, no component made of dots and blanks only (".."
// and the names Windows would shorten to it), no control characters or characters Windows does
// not allow in file names (<>"|?*), no reserved device name (CON, NUL, COM1, ...) as a component.
bool IsSafeEntryName(std::wstring_view name);

}  // namespace Core
