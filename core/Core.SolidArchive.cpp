#include "Core.SolidArchive.h"
#include "Core.Bytes.h"
#include "Core.BranchConverter.h"
#include "Core.Zip.h"
#include <windows.h>
#include <zlib.h>
#include <algorithm>
#include <cstring>
#include <optional>
#include <set>

namespace Core {

namespace {

// Running CRC-32: start with 0 and pass the last result back in to continue over the next piece.
uint32_t Crc(uint32_t crc, const uint8_t* data, size_t size) {
    return static_cast<uint32_t>(::crc32_z(crc, data, size));
}

// Names compared as Windows would hold them apart: ASCII letters folded, no trailing delimiter.
std::wstring NameKey(std::wstring name) {
    while (!name.empty() && (name.back() == L'/' || name.back() == L'\\')) name.pop_back();
    // For example "Bin\App.EXE/" becomes "bin/app.exe", so a file "a" and a folder "A/" share a
    // key and cannot both be in an archive.
    for (wchar_t& c : name) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
        if (c == L'\\') c = L'/';
    }
    return name;
}

// Files of a large size are reserved up front so that they stay in one piece; smaller ones need no call.
constexpr uint64_t ReserveFrom = 1 << 20;

}  // namespace

// What DecodeBlock hands the decoded files to. Abort is called when the current entry failed.
class SolidReader::Sink {
public:
    // The defaults do nothing, so a plain Sink makes DecodeBlock a pure check, as Verify uses it.
    virtual ~Sink() = default;
    virtual void Begin(size_t) {}
    virtual void Data(const uint8_t*, size_t) {}
    virtual void End(size_t) {}
    virtual void Abort() noexcept {}
};

bool SolidReader::HasSignature(const void* data, size_t size) {
    return size >= sizeof Solid::Signature && std::memcmp(data, Solid::Signature, sizeof Solid::Signature) == 0;
}

SolidReader SolidReader::FromMemory(const void* data, size_t size) {
    SolidReader reader;
    reader.FData = static_cast<const uint8_t*>(data);
    reader.FSize = size;
    reader.Parse();
    return reader;
}

SolidReader SolidReader::FromHandle(HANDLE file, const std::wstring& origin) {
    SolidReader reader;
    reader.FOrigin = origin;
    reader.FMapped = Extraction::MappedFile::FromHandle(file, origin);
    // FData points into the view FMapped owns, so the two have to stay together.
    reader.FData = reader.FMapped.Data;
    reader.FSize = reader.FMapped.Size;
    reader.Parse();
    return reader;
}

void SolidReader::Fail(const std::wstring& what) const {
    throw ESolidArchiveError(FOrigin.empty() ? L"Solid archive: " + what : L"Solid archive \"" + FOrigin + L"\": " + what);
}

void SolidReader::Parse() {
    using namespace Solid;
    // The size comes first: every header read below, and the subtraction of HeaderSize, depends on
    // it.
    if (FSize < HeaderSize || !HasSignature(FData, FSize)) Fail(L"not a solid archive (no signature)");
    const uint8_t* h = FData;
    // The last header field covers the 28 bytes before it. Checking it before the other fields
    // reports a flipped bit as damage, not as an unsupported version or flag.
    if (ReadU32(h + 28) != Crc(0, h, 28)) Fail(L"the header is damaged (CRC-32 mismatch)");
    if (ReadU16(h + 4) != Version) Fail(L"format version " + std::to_wstring(ReadU16(h + 4)) + L" is not supported");
    if (!LzmaProperties::FromByte(h[6], FProperties))
        Fail(L"the LZMA properties (" + std::to_wstring(h[6]) + L") are out of range");
    if ((h[7] & ~FlagsKnown) != 0) Fail(L"the archive flags (" + std::to_wstring(h[7]) + L") are not supported");
    FNeedsPreset = (h[7] & FlagPreset) != 0;
    // The properties byte carries only lc, lp and pb; the dictionary size has its own header
    // field.
    FProperties.DictionarySize = ReadU32(h + 8);
    if (FProperties.DictionarySize < MinDictionary || FProperties.DictionarySize > MaxDictionary)
        Fail(L"the dictionary size " + std::to_wstring(FProperties.DictionarySize) + L" is out of range (" +
             std::to_wstring(MinDictionary) + L" to " + std::to_wstring(MaxDictionary) + L" bytes)");
    const uint32_t blockCount = ReadU32(h + 12), entryCount = ReadU32(h + 16), catalogueSize = ReadU32(h + 20);
    if (entryCount == 0 || blockCount == 0) Fail(L"the archive holds no entries");
    if (blockCount > entryCount) Fail(L"there are more blocks than entries");
    if (catalogueSize > FSize - HeaderSize) Fail(L"the catalogue lies outside the archive");
    // Computed in 64 bits so that large counts cannot wrap. Passing this check also bounds the
    // reserve below by the real size of the catalogue.
    const uint64_t tables = uint64_t{blockCount} * BlockRecordSize + uint64_t{entryCount} * EntryRecordSize;
    if (tables > catalogueSize) Fail(L"the catalogue is too short for its blocks and entries");
    const uint8_t* catalogue = FData + HeaderSize;
    if (ReadU32(h + 24) != Crc(0, catalogue, catalogueSize)) Fail(L"the catalogue is damaged (CRC-32 mismatch)");

    // Entries.
    const uint8_t* record = catalogue + size_t{blockCount} * BlockRecordSize;
    // The names follow both tables without separators; each record gives the length of its own
    // name, so they can only be read in entry order.
    const uint8_t* names = catalogue + tables;
    size_t namesLeft = static_cast<size_t>(catalogueSize - tables);
    FEntries.clear();
    FEntries.reserve(entryCount);
    std::set<std::wstring> seen;
    for (uint32_t i = 0; i < entryCount; ++i, record += EntryRecordSize) {
        SolidEntry entry;
        entry.Size = ReadU64(record);
        entry.Crc32 = ReadU32(record + 8);
        const size_t nameSize = ReadU16(record + 12);
        const uint16_t flags = ReadU16(record + 14);
        const std::wstring number = L"entry " + std::to_wstring(i);
        if (nameSize > namesLeft) Fail(L"the name of " + number + L" lies outside the catalogue");
        if (!Extraction::DecodeUtf8(std::string_view(reinterpret_cast<const char*>(names), nameSize), entry.Name))
            Fail(L"the name of " + number + L" is not valid UTF-8");
        names += nameSize;
        namesLeft -= nameSize;
        if (flags & ~(FlagFolder | FlagX86)) Fail(L"entry \"" + entry.Name + L"\" has unknown flags");
        entry.Folder = (flags & FlagFolder) != 0;
        entry.BranchConverted = (flags & FlagX86) != 0;
        if (entry.Folder && entry.BranchConverted) Fail(L"entry \"" + entry.Name + L"\" is a folder with converted data");
        if (!IsSafeEntryName(entry.Name)) Fail(L"entry name \"" + entry.Name + L"\" is not safe to extract; refused");
        const bool slashed = entry.Name.back() == L'/' || entry.Name.back() == L'\\';
        // A folder must carry size 0 and CRC 0, which is also the CRC of no bytes, so it passes
        // DecodeBlock's check like an empty file.
        if (entry.Folder != slashed || (entry.Folder && (entry.Size != 0 || entry.Crc32 != 0)))
            Fail(L"entry \"" + entry.Name + L"\" is neither a file nor a folder entry");
        if (!seen.insert(NameKey(entry.Name)).second)
            Fail(L"entry \"" + entry.Name + L"\" comes twice (names are compared ignoring letter case)");
        FEntries.push_back(std::move(entry));
    }
    // Names have to use up the catalogue exactly.
    if (namesLeft != 0) Fail(L"the catalogue holds " + std::to_wstring(namesLeft) + L" bytes after the last name");

    // Blocks: each takes the next entries, and their data one after another to the archive's end.
    FBlocks.clear();
    FBlockOf.assign(entryCount, 0);
    // Blocks store no offset; it follows from the sizes before them. With packed sizes 100 and 50,
    // the second block starts 100 bytes after the first and the archive must end 150 bytes after
    // it.
    uint64_t offset = HeaderSize + uint64_t{catalogueSize};
    size_t nextEntry = 0;
    record = catalogue;
    for (uint32_t k = 0; k < blockCount; ++k, record += BlockRecordSize) {
        SolidBlock block;
        block.Offset = offset;
        block.PackedSize = ReadU64(record);
        block.UnpackedSize = ReadU64(record + 8);
        block.EntryCount = ReadU32(record + 16);
        block.FirstEntry = nextEntry;
        const std::wstring number = L"block " + std::to_wstring(k);
        if (ReadU32(record + 20) != 0) Fail(number + L" has unknown fields");
        // The offset never passes FSize, so the subtraction cannot wrap. It also keeps PackedSize
        // within size_t for the cast in DecodeBlock.
        if (block.PackedSize < MinPackedBlock || block.PackedSize > FSize - offset)
            Fail(number + L" lies outside the archive");
        if (block.EntryCount == 0 || block.EntryCount > entryCount - nextEntry)
            Fail(number + L" holds entries the catalogue does not have");
        uint64_t sum = 0;
        for (size_t e = block.FirstEntry; e < block.FirstEntry + block.EntryCount; ++e) {
            // Tested before adding, since a wrapped sum could match the declared size by chance.
            if (FEntries[e].Size > UINT64_MAX - sum) Fail(number + L": its files' sizes overflow");
            sum += FEntries[e].Size;
            FBlockOf[e] = k;
        }
        // DecodeBlock gives the decoder this size as its output size, while the files are cut by
        // their own sizes, so both must agree.
        if (sum != block.UnpackedSize)
            Fail(number + L" declares " + std::to_wstring(block.UnpackedSize) + L" bytes, its files " +
                 std::to_wstring(sum));
        offset += block.PackedSize;
        nextEntry += block.EntryCount;
        FBlocks.push_back(block);
    }
    // Blocks take consecutive runs of entries, so reaching the count puts each entry in exactly
    // one block.
    if (nextEntry != entryCount) Fail(L"the blocks do not hold every entry");
    if (offset != FSize) Fail(std::to_wstring(FSize - offset) + L" stray bytes follow the last block");
}

// Calls Begin, Data and End for the block's entries in order, and Abort if one fails while open.
// Reaching an entry means decoding all data before it. With stopAfter it returns once that entry
// has passed its check, leaving the rest of the block unchecked. Progress is kept in locals, so
// threads can decode different blocks at once, each with its own sink.
void SolidReader::DecodeBlock(size_t index, Sink& sink, size_t stopAfter) const {
    const SolidBlock& block = FBlocks[index];
    const size_t end = block.FirstEntry + block.EntryCount;
    size_t entry = block.FirstEntry;
    uint64_t left = 0;
    uint32_t crc = 0;
    bool open = false;
    const auto where = [&] {
        // After the last file, entry equals end; the clamp then names that last file. A block has
        // at least one entry, so end - 1 is valid.
        return L"\"" + FEntries[std::min(entry, end - 1)].Name + L"\" (block " + std::to_wstring(index) + L")";
    };
    try {
        // Optional, so that the constructor can run inside a try of its own and its errors are
        // reported with the entry's name, while the decoder lives on after it.
        std::optional<LzmaDecoder> stream;
        try {
            if (FNeedsPreset && FPreset.empty())
                Fail(L"the archive is coded against the program that carries it, which is not given");
            stream.emplace(FProperties, FData + block.Offset, static_cast<size_t>(block.PackedSize), block.UnpackedSize,
                           true, FNeedsPreset ? FPreset : std::span<const uint8_t>());
        } catch (const ELzmaError& e) {
            Fail(where() + L" is damaged: " + e.Message());
        }
        LzmaDecoder& decoder = *stream;
        // A converted program's code goes through the conversion back.
        std::optional<X86ProgramStream> branches;
        // The file's bytes as they are: checked and handed on.
        const auto emit = [&](std::span<const uint8_t> bytes) {
            // The CRC covers the bytes after the conversion back, as they are written, not as they
            // were compressed.
            crc = Crc(crc, bytes.data(), bytes.size());
            sink.Data(bytes.data(), bytes.size());
        };
        // Ends the current entry (its size is complete) and every empty one after it; true on StopAfter.
        const auto advance = [&] {
            // With sizes 0, 5, 0 the first call opens and ends entry 0, opens entry 1 and returns
            // false with 5 left. Once those bytes are in, the next call ends entry 1, then opens
            // and ends entry 2, which no data would ever trigger.
            while (entry < end) {
                if (!open) {
                    sink.Begin(entry);
                    open = true;
                    left = FEntries[entry].Size;
                    crc = 0;
                    if (FEntries[entry].BranchConverted)
                        branches.emplace(X86BranchConverter::Direction::Decode, FEntries[entry].Size);
                }
                if (left > 0) return false;
                if (branches) {
                    // Finish can still emit bytes, so it has to come before the CRC is compared.
                    branches->Finish(emit);
                    branches.reset();
                }
                // Checked while the entry is still open: a mismatch leads to Abort, and End means
                // the file is verified.
                if (crc != FEntries[entry].Crc32) Fail(where() + L" fails its CRC-32 check");
                open = false;
                sink.End(entry);
                if (entry++ == stopAfter) return true;
            }
            return false;
        };
        // Opens the first entry before any data arrives, and finishes leading folders and empty
        // files, which need none.
        if (advance()) return;
        for (;;) {
            std::span<const uint8_t> piece;
            try {
                piece = decoder.Next();
            } catch (const ELzmaError& e) {
                Fail(where() + L" is damaged: " + e.Message());
            }
            if (piece.empty()) break;
            while (!piece.empty()) {
                // Past the last entry left is 0, so without this check take would be 0 and the
                // loop would never end.
                if (entry >= end) Fail(L"block " + std::to_wstring(index) + L" holds more data than its files");
                // A piece may span files: with 30 bytes left and a piece of 100, 30 go to this
                // file and the other 70 to those after it.
                const size_t take = static_cast<size_t>(std::min<uint64_t>(left, piece.size()));
                if (branches)
                    branches->Put(piece.first(take), emit);
                else
                    emit(piece.first(take));
                left -= take;
                piece = piece.subspan(take);
                if (advance()) return;
            }
        }
        if (entry != end) Fail(where() + L" is shorter than its declared size");
        // The decoder can finish before the packed data does; unused bytes count as damage.
        if (decoder.Consumed() != block.PackedSize)
            Fail(L"block " + std::to_wstring(index) + L" has " + std::to_wstring(block.PackedSize - decoder.Consumed()) +
                 L" stray bytes after its LZMA data (after \"" + FEntries[end - 1].Name + L"\")");
    } catch (...) {
        // True only between a completed Begin and the entry's End, so finished files are left
        // alone.
        if (open) sink.Abort();
        throw;
    }
}

std::string SolidReader::Read(size_t index) const {
    if (index >= FEntries.size()) Fail(L"there is no entry number " + std::to_wstring(index));
    class Collect : public Sink {
    public:
        Collect(size_t wanted, std::string& out) : FWanted(wanted), FOut(out) {}
        // Entries ahead of the wanted one in the block are decoded and checked too, but their
        // bytes are dropped.
        void Begin(size_t entry) override { FTaking = entry == FWanted; }
        void Data(const uint8_t* data, size_t size) override {
            if (FTaking) FOut.append(reinterpret_cast<const char*>(data), size);
        }
    private:
        size_t FWanted;
        std::string& FOut;
        bool FTaking = false;
    };
    std::string bytes;
    Collect sink(index, bytes);
    DecodeBlock(FBlockOf[index], sink, index);
    return bytes;
}

void SolidReader::Verify() const {
    Sink none;
    for (size_t k = 0; k < FBlocks.size(); ++k) DecodeBlock(k, none);
}

void SolidReader::ExtractAll(const std::wstring& targetFolder,
                             const std::function<void(size_t, const std::wstring&)>& onEntry) const {
    const std::wstring base = Extraction::FullPath(targetFolder);
    // The folder entries first, in entry order on this thread; the folders that hold files are made by the
    // threads as they write them.
    std::vector<std::wstring> paths(FEntries.size());
    for (size_t i = 0; i < FEntries.size(); ++i) {
        std::wstring folder;
        paths[i] = Extraction::EntryPath(FEntries[i].Name, FEntries[i].Folder, base, folder);
        if (FEntries[i].Folder) Extraction::CreateFolder(folder);
    }

    // Writes a block's files; a file that fails is deleted.
    class FileSink : public Sink {
    public:
        FileSink(const std::vector<SolidEntry>& entries, const std::vector<std::wstring>& paths)
            : FEntries(entries), FPaths(paths) {}
        ~FileSink() override { Abort(); }
        void Begin(size_t entry) override {
            if (FEntries[entry].Folder) return;
            FPath = &FPaths[entry];
            FApi = Extraction::ApiPath(*FPath);
            FFile = Extraction::CreateOutputFile(*FPath, FApi);
            if (FEntries[entry].Size >= ReserveFrom) {
                FILE_ALLOCATION_INFO allocation{};
                allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(FEntries[entry].Size);
                ::SetFileInformationByHandle(FFile.Get(), FileAllocationInfo, &allocation, sizeof allocation);
            }
        }
        void Data(const uint8_t* data, size_t size) override {
            if (FFile) Extraction::WriteAll(FFile.Get(), data, size, *FPath);
        }
        void End(size_t) override { FFile.Reset(); }
        void Abort() noexcept override {
            // No partial or unchecked file stays behind.
            if (!FFile) return;
            FFile.Reset();
            ::DeleteFileW(FApi.c_str());
        }

    private:
        const std::vector<SolidEntry>& FEntries;
        const std::vector<std::wstring>& FPaths;
        const std::wstring* FPath = nullptr;
        std::wstring FApi;
        unique_file FFile;
    };

    std::vector<size_t> order(FBlocks.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    Extraction::ExtractionWork work(std::move(order), FBlocks.size());
    const unsigned threads = static_cast<unsigned>(std::clamp<size_t>(
        std::min<size_t>(std::thread::hardware_concurrency(), FBlocks.size()), 1, Extraction::MaxExtractionThreads));
    work.Start(threads, [&](Extraction::ExtractionWork& shared) {
        size_t index = 0;
        while (shared.Take(index)) {
            try {
                FileSink sink(FEntries, paths);
                DecodeBlock(index, sink);
                shared.Done(index);
            } catch (...) {
                shared.Failed(index, std::current_exception());
            }
        }
    });
    for (size_t k = 0; k < FBlocks.size(); ++k) {
        if (!work.WaitFor(k)) break;
        if (onEntry)
            for (size_t e = FBlocks[k].FirstEntry; e < FBlocks[k].FirstEntry + FBlocks[k].EntryCount; ++e) onEntry(e, paths[e]);
    }
    work.Finish();
}

}  // namespace Core
