#pragma once
// Solid archive reader: the payload of a package packed with "Compression": "lzma". The files are
// grouped, in order, into a few blocks, each one LZMA stream (Core.Lzma.h), so that blocks decode side by
// side while each stream still sees many files. A catalogue in front names every file; it is read and
// checked whole before anything is written.
//
// The format: Core.SolidFormat.h.
//
// Checked before anything is written: the header and catalogue CRCs, the properties, the dictionary
// size, that the blocks hold every entry once and fill the archive exactly, every name (IsSafeEntryName,
// strict UTF-8, no two alike ignoring case). While decoding: every distance, every input read, the end
// marker exactly at the block's unpacked size, the stream's exact length, each file's size and CRC-32.
// Memory: one window of at most the dictionary size per decoding thread, whatever the sizes say.
#include "Core.Errors.h"
#include "Core.Extraction.h"
#include "Core.Lzma.h"
#include "Core.SolidFormat.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Core {

// A corrupt, unsupported or unsafe solid archive or entry.
class ESolidArchiveError : public Exception { using Exception::Exception; };

static_assert(Solid::MaxDictionary <= LzmaDecoder::MaxDictionarySize);

struct SolidEntry {
    std::wstring Name;  // '/' separators kept; a folder's ends with '/'
    uint64_t Size = 0;
    uint32_t Crc32 = 0;
    bool Folder = false;
    bool BranchConverted = false;  // stored after the x86 branch conversion
    bool IsDirectory() const { return Folder; }
};

struct SolidBlock {
    uint64_t Offset = 0, PackedSize = 0, UnpackedSize = 0;
    size_t FirstEntry = 0, EntryCount = 0;
};

class SolidReader {
public:
    SolidReader() = default;
    SolidReader(SolidReader&&) noexcept = default;
    SolidReader& operator=(SolidReader&&) noexcept = default;

    // True when the bytes start with the signature (the archive may still be damaged).
    static bool HasSignature(const void* data, size_t size);
    // The archive in memory; memory must outlive the reader.
    static SolidReader FromMemory(const void* data, size_t size);
    // The archive in a file already open for reading, mapped read-only; the reader keeps its own handle.
    static SolidReader FromHandle(HANDLE file, const std::wstring& origin);

    const std::vector<SolidEntry>& Entries() const { return FEntries; }
    const std::vector<SolidBlock>& Blocks() const { return FBlocks; }
    const LzmaProperties& Properties() const { return FProperties; }
    // True when the blocks are coded against a preset history, which UsePreset must give before decoding.
    bool NeedsPreset() const { return FNeedsPreset; }
    // The history; must outlive the reader.
    void UsePreset(std::span<const uint8_t> preset) { FPreset = preset; }

    // Decodes the block holding the entry up to it and returns its bytes, size and CRC-32 checked.
    std::string Read(size_t index) const;
    // Decodes every block and checks every file without writing anything; throws the first error.
    void Verify() const;
    // Every entry below TargetFolder: the folders first, then the blocks decoded by a few worker threads,
    // each writing its files in order. A file whose size or CRC-32 is wrong is deleted, never kept. The
    // callback runs on the calling thread in entry order as entries are complete. On an error the work
    // stops and the error of the lowest failed block is thrown.
    void ExtractAll(const std::wstring& targetFolder,
                    const std::function<void(size_t, const std::wstring&)>& onEntry = {}) const;

private:
    class Sink;
    void Parse();
    [[noreturn]] void Fail(const std::wstring& what) const;
    // Decodes one block, handing each file's bytes to the sink; checks sizes and CRCs.
    void DecodeBlock(size_t block, Sink& sink, size_t stopAfter = SIZE_MAX) const;

    const uint8_t* FData = nullptr;
    size_t FSize = 0;
    std::wstring FOrigin;
    Extraction::MappedFile FMapped;
    LzmaProperties FProperties;
    std::vector<SolidEntry> FEntries;
    std::vector<SolidBlock> FBlocks;
    std::vector<size_t> FBlockOf;  // entry -> block
    bool FNeedsPreset = false;
    std::span<const uint8_t> FPreset;
};

}  // namespace Core
