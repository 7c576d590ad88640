/*
 * Reads zip archives from memory or a mapped file and unpacks their entries into strings or files.
 * The factory functions set the data pointer and run Parse, which finds the end record and turns
 * the central directory into FEntries; the local headers are looked at later, by CheckEntry.
 * Unpacking goes through Decode, which hands chunks to a sink and checks size and CRC-32 at the
 * end, so a sink's output counts only once Decode has returned. ExtractAll checks its entries
 * before writing, then shares the files among worker threads while the calling thread reports in
 * entry order.
 */
#include "Core.Zip.h"
#include "Core.Bytes.h"
#include "Core.Extraction.h"
#include "Core.Files.h"
#include <windows.h>
#include <zlib.h>
#include <algorithm>
#include <exception>
#include <memory>
#include <thread>

namespace Core {

using namespace Extraction;

namespace {

// Record signatures as ReadU32 gives them: the bytes in the archive are "PK" and two more, lowest
// first.
constexpr uint32_t SigLocal = 0x04034b50;
constexpr uint32_t SigCentral = 0x02014b50;
constexpr uint32_t SigEnd = 0x06054b50;
constexpr uint32_t SigEnd64 = 0x06064b50;
constexpr uint32_t SigLocator64 = 0x07064b50;
// Sizes of the fixed parts only; names, extra fields and comments follow them with lengths of
// their own.
constexpr size_t LocalSize = 30;
constexpr size_t CentralSize = 46;
constexpr size_t EndSize = 22;
constexpr size_t End64Size = 56;
constexpr size_t Locator64Size = 20;
// The comment length is a 16-bit field, which bounds how far from the end Parse has to search.
constexpr size_t MaxCommentSize = 0xFFFF;

constexpr uint16_t FlagUtf8Name = 0x0800;
constexpr uint16_t ExtraZip64 = 0x0001;
constexpr uint16_t ExtraUnicodePath = 0x7075;

// Output chunk of inflation and of writing: most files fit in one, so each takes a single write.
constexpr size_t ChunkSize = 1024 * 1024;
// Deflate cannot expand data by more than about 1032:1; a larger declared size is a lie.
constexpr uint64_t MaxDeflateRatio = 1032;

// crc32_z takes a size_t length, so no chunk has to be split for it. Start with 0 and pass the
// last result back in to continue.
uint32_t Crc(uint32_t crc, const uint8_t* data, size_t size) {
    return static_cast<uint32_t>(::crc32_z(crc, data, size));
}

// Names without the UTF-8 flag are in the original PC code page.
std::wstring DecodeCp437(std::string_view text) {
    static constexpr uint16_t High[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
        0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
        0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
        0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
        0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
        0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
        0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
    };
    std::wstring out;
    out.reserve(text.size());
    for (const char c : text) {
        // char may be signed: without this cast, bytes from 0x80 up would be negative, pass for
        // ASCII and miss the table.
        const uint8_t b = static_cast<uint8_t>(c);
        out.push_back(static_cast<wchar_t>(b < 0x80 ? b : High[b - 0x80]));
    }
    return out;
}

wchar_t AsciiLowerChar(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }

// Folds A to Z only, so the result is the same under every locale.
bool SameAsciiText(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLowerChar(a[i]) != AsciiLowerChar(b[i])) return false;
    return true;
}

// CON, NUL, COM1 and the like name devices in every folder, with or without an extension.
bool IsDeviceName(std::wstring_view component) {
    // Only the part before the first dot counts, less its trailing blanks: "nul .txt" is cut to
    // "nul" and refused.
    std::wstring_view base = component.substr(0, component.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (SameAsciiText(base, device)) return true;
    if (base.size() == 4 && (SameAsciiText(base.substr(0, 3), L"COM") || SameAsciiText(base.substr(0, 3), L"LPT"))) {
        const wchar_t digit = base[3];
        // The superscript digits one, two and three count as port digits too. "COM10" has five
        // characters and is an ordinary name.
        return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
    }
    return false;
}

}  // namespace

bool ZipEntry::IsDirectory() const { return !Name.empty() && (Name.back() == L'/' || Name.back() == L'\\'); }

// Refuses names that could lead out of the target folder or that Windows would not take as a plain
// file name. The colon rules out both drive letters and alternate data streams, a leading
// separator rules out absolute paths, and parts of nothing but dots and blanks rule out "..".
bool IsSafeEntryName(std::wstring_view name) {
    if (name.empty() || name[0] == L'/' || name[0] == L'\\') return false;
    for (const wchar_t c : name)
        if (c < 0x20 || c == L':' || c == L'<' || c == L'>' || c == L'"' || c == L'|' || c == L'?' || c == L'*') return false;
    for (const std::wstring_view part : NameParts(name)) {
        // Windows drops trailing dots and blanks, so "..." or ".. " can turn into "..".
        if (part.find_first_not_of(L". ") == std::wstring_view::npos) return false;
        if (IsDeviceName(part)) return false;
    }
    return true;
}

ZipReader ZipReader::FromMemory(const void* data, size_t size) {
    ZipReader reader;
    // Only the pointer is kept, so the memory must outlive the reader. A null pointer counts as
    // size 0 and fails in Parse as too short.
    reader.FData = static_cast<const uint8_t*>(data);
    reader.FSize = data ? size : 0;
    reader.Parse();
    return reader;
}

ZipReader ZipReader::FromFile(const std::wstring& path) {
    ZipReader reader;
    reader.FOrigin = path;
    reader.FMapped = MappedFile::FromPath(path);
    // FData points into the mapping that FMapped holds, so the mapping has to live as long as the
    // reader uses the data.
    reader.FData = reader.FMapped.Data;
    reader.FSize = reader.FMapped.Size;
    reader.Parse();
    return reader;
}

ZipReader ZipReader::FromHandle(HANDLE file, const std::wstring& origin) {
    ZipReader reader;
    reader.FOrigin = origin;
    // An empty file cannot be mapped; it fails in Parse as "not a zip archive".
    reader.FMapped = MappedFile::FromHandle(file, origin);
    reader.FData = reader.FMapped.Data;
    reader.FSize = reader.FMapped.Size;
    reader.Parse();
    return reader;
}

// Puts the archive's origin in front of the message; an archive read from memory has none.
void ZipReader::Fail(const std::wstring& what) const {
    throw EZipError(FOrigin.empty() ? L"Zip archive: " + what : L"Zip archive \"" + FOrigin + L"\": " + what);
}

// Numbers from the archive are compared with the space that is left, in the form "size > limit -
// offset" after "offset > limit", because adding untested 64-bit values could wrap around and
// pass. Keep that order when adding checks.
void ZipReader::Parse() {
    if (FSize < EndSize) Fail(L"not a zip archive (too short)");

    // The end record is the last one whose comment reaches the end exactly; a record followed by
    // stray bytes is accepted when no exact one exists.
    size_t end = std::wstring::npos, loose = std::wstring::npos;
    // The lowest place an end record can start: for 100000 bytes, 100000 - 22 - 65535 = 34443.
    // Smaller archives are searched down to 0.
    const size_t lowest = FSize - EndSize > MaxCommentSize ? FSize - EndSize - MaxCommentSize : 0;
    // Searches backwards. The decrement sits in the test, so the body sees FSize - EndSize first
    // and lowest last, and the unsigned pos does not wrap inside the loop when lowest is 0.
    for (size_t pos = FSize - EndSize + 1; pos-- > lowest;) {
        if (ReadU32(FData + pos) != SigEnd) continue;
        const size_t commentSize = ReadU16(FData + pos + 20);
        // The signature's bytes may also occur inside a comment, so a record whose comment ends
        // exactly at the archive's end wins over a loose match found earlier.
        if (pos + EndSize + commentSize == FSize) { end = pos; break; }
        // Keeps the loose match nearest to the end, and only if its comment fits into what
        // follows.
        if (loose == std::wstring::npos && commentSize <= FSize - pos - EndSize) loose = pos;
    }
    if (end == std::wstring::npos) end = loose;
    if (end == std::wstring::npos) Fail(L"not a zip archive (no end of central directory)");

    const uint8_t* record = FData + end;
    uint64_t disk = ReadU16(record + 4), directoryDisk = ReadU16(record + 6), diskEntries = ReadU16(record + 8);
    uint64_t count = ReadU16(record + 10), directorySize = ReadU32(record + 12), directoryOffset = ReadU32(record + 16);
    // The directory must end before the record that describes it: the end record, or the ZIP64 one
    // when there is one.
    size_t directoryLimit = end;

    // A ZIP64 locator has no pointer to it; it stands directly before the end record.
    if (end >= Locator64Size && ReadU32(FData + end - Locator64Size) == SigLocator64) {
        const uint8_t* locator = FData + end - Locator64Size;
        if (ReadU32(locator + 4) != 0 || ReadU32(locator + 16) > 1) Fail(L"archives on several disks are not supported");
        const uint64_t offset = ReadU64(locator + 8);
        const size_t locatorAt = end - Locator64Size;
        // The ZIP64 record must fit wholly before the locator. The first comparison keeps the
        // subtraction in the second from wrapping.
        if (offset > locatorAt || locatorAt - offset < End64Size || ReadU32(FData + offset) != SigEnd64)
            Fail(L"damaged ZIP64 end of central directory");
        const uint8_t* record64 = FData + offset;
        // With a ZIP64 record all six values come from it, whatever the 16-bit and 32-bit fields
        // of the end record hold.
        disk = ReadU32(record64 + 16);
        directoryDisk = ReadU32(record64 + 20);
        diskEntries = ReadU64(record64 + 24);
        count = ReadU64(record64 + 32);
        directorySize = ReadU64(record64 + 40);
        directoryOffset = ReadU64(record64 + 48);
        directoryLimit = static_cast<size_t>(offset);
    }
    if (disk != 0 || directoryDisk != 0 || diskEntries != count) Fail(L"archives on several disks are not supported");
    if (directoryOffset > directoryLimit || directorySize > directoryLimit - directoryOffset)
        Fail(L"the central directory lies outside the archive");
    // Every record takes at least 46 bytes: a larger count is damage and must not size the reservation.
    if (count > directorySize / CentralSize) Fail(L"the entry count does not fit the central directory");

    FEntries.clear();
    FEntries.reserve(static_cast<size_t>(count));
    // The sum cannot overflow: both values were tested against directoryLimit above.
    const size_t directoryEnd = static_cast<size_t>(directoryOffset + directorySize);
    size_t pos = static_cast<size_t>(directoryOffset);
    for (uint64_t i = 0; i < count; ++i) {
        const std::wstring number = std::to_wstring(i);
        // pos moves only by record sizes that were found to fit, so it stays at or below
        // directoryEnd and the subtraction does not wrap.
        if (directoryEnd - pos < CentralSize || ReadU32(FData + pos) != SigCentral)
            Fail(L"central directory record " + number + L" is damaged");
        const uint8_t* header = FData + pos;
        const size_t nameSize = ReadU16(header + 28), extraSize = ReadU16(header + 30), commentSize = ReadU16(header + 32);
        const size_t recordSize = CentralSize + nameSize + extraSize + commentSize;
        if (recordSize > directoryEnd - pos) Fail(L"central directory record " + number + L" is cut short");

        ZipEntry entry;
        entry.Flags = ReadU16(header + 8);
        entry.Method = ReadU16(header + 10);
        // Date in the upper 16 bits, time in the lower; WriteEntryFile takes them apart again.
        entry.DosDateTime = static_cast<uint32_t>(ReadU16(header + 14)) << 16 | ReadU16(header + 12);
        entry.Crc32 = ReadU32(header + 16);
        entry.CompressedSize = ReadU32(header + 20);
        entry.Size = ReadU32(header + 24);
        entry.LocalHeaderOffset = ReadU32(header + 42);
        uint32_t startDisk = ReadU16(header + 34);
        const std::string_view rawName(reinterpret_cast<const char*>(header + CentralSize), nameSize);

        // A field with all bits set says that the real value is in the ZIP64 extra field. The
        // flags remember which values are still owed.
        bool needSize = entry.Size == 0xFFFFFFFF, needCompressed = entry.CompressedSize == 0xFFFFFFFF;
        bool needOffset = entry.LocalHeaderOffset == 0xFFFFFFFF, needDisk = startDisk == 0xFFFF;
        std::string_view unicodeName;
        bool hasUnicodeName = false;
        const uint8_t* extra = header + CentralSize + nameSize;
        size_t extraLeft = extraSize;
        // Extra fields follow one another, each with two bytes of id and two of size before its
        // data.
        while (extraLeft >= 4) {
            const uint16_t id = ReadU16(extra), size = ReadU16(extra + 2);
            if (size > extraLeft - 4) break;  // padding or junk after the last field
            const uint8_t* data = extra + 4;
            if (id == ExtraZip64) {
                size_t left = size;
                // Takes the next value from the ZIP64 field and moves on, so the order of the
                // calls decides which value is which.
                auto take = [&](uint64_t& value, size_t width) {
                    if (left < width) Fail(L"the ZIP64 field of record " + number + L" is cut short");
                    value = width == 8 ? ReadU64(data) : ReadU32(data);
                    data += width;
                    left -= width;
                };
                uint64_t disk64 = 0;
                // The field holds only the values marked above, in this fixed order. If just the
                // offset is marked, its first eight bytes are the offset, not the size. Clearing
                // the flag keeps a second ZIP64 field from overwriting the value.
                if (needSize) { take(entry.Size, 8); needSize = false; }
                if (needCompressed) { take(entry.CompressedSize, 8); needCompressed = false; }
                if (needOffset) { take(entry.LocalHeaderOffset, 8); needOffset = false; }
                if (needDisk) { take(disk64, 4); startDisk = static_cast<uint32_t>(disk64); needDisk = false; }
            } else if (id == ExtraUnicodePath && size >= 5 && data[0] == 1 &&
                       ReadU32(data + 1) == Crc(0, header + CentralSize, nameSize)) {
                // The field carries a CRC-32 of the header's name, and it matched, so this name
                // belongs to that one and is not left over from before a renaming. The text starts
                // after one version byte and four CRC bytes.
                unicodeName = std::string_view(reinterpret_cast<const char*>(data + 5), size - 5);
                hasUnicodeName = true;
            }
            extra += 4 + size;
            extraLeft -= 4 + size;
        }
        // An owed disk number is not asked for here: startDisk is then still 0xFFFF and the next
        // test refuses it.
        if (needSize || needCompressed || needOffset) Fail(L"record " + number + L" lacks its ZIP64 field");
        if (startDisk != 0) Fail(L"archives on several disks are not supported");

        // With the UTF-8 flag a malformed name is an error. Without it, a matching Unicode field
        // comes first, and the code page is the last resort, which has a character for every byte.
        if (entry.Flags & FlagUtf8Name) {
            if (!DecodeUtf8(rawName, entry.Name)) Fail(L"the name of record " + number + L" is not valid UTF-8");
        } else if (!hasUnicodeName || !DecodeUtf8(unicodeName, entry.Name)) {
            entry.Name = DecodeCp437(rawName);
        }
        // Local headers come before the directory.
        if (entry.LocalHeaderOffset > directoryOffset || directoryOffset - entry.LocalHeaderOffset < LocalSize)
            Fail(L"the local header of \"" + entry.Name + L"\" lies outside the archive");
        FEntries.push_back(std::move(entry));
        pos += recordSize;
    }
}

// Exact and case-sensitive, with separators compared as stored. With duplicate names the first
// entry is found; -1 means none.
int ZipReader::IndexOf(std::wstring_view name) const {
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Name == name) return static_cast<int>(i);
    return -1;
}

// The same search, with A to Z equal to a to z; other letters must match exactly.
int ZipReader::IndexOfText(std::wstring_view name) const {
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (SameAsciiText(FEntries[i].Name, name)) return static_cast<int>(i);
    return -1;
}

const ZipEntry& ZipReader::EntryAt(size_t index) const {
    if (index >= FEntries.size()) Fail(L"there is no entry number " + std::to_wstring(index));
    return FEntries[index];
}

// Tests one entry against the archive and returns the offset of its data. It reads only headers,
// so it is cheap enough to run ahead of any allocation or writing, and again in Decode.
size_t ZipReader::CheckEntry(const ZipEntry& entry) const {
    const std::wstring quoted = L"\"" + entry.Name + L"\"";
    if (entry.IsEncrypted()) Fail(L"entry " + quoted + L" is encrypted; encrypted entries are not supported");
    if (entry.Method != 0 && entry.Method != 8)
        Fail(L"entry " + quoted + L" uses compression method " + std::to_wstring(entry.Method) +
             L"; only stored (0) and deflate (8) are supported");
    if (entry.Method == 0 && entry.CompressedSize != entry.Size) Fail(L"entry " + quoted + L" has inconsistent sizes");
    // Dividing avoids the overflow a multiplication could have. For 10 compressed bytes, 11351
    // passes (11351 / 1032 = 10) and 11352 is refused (11).
    if (entry.Method == 8 && entry.Size / MaxDeflateRatio > entry.CompressedSize)
        Fail(L"entry " + quoted + L" declares a size its data cannot hold");
    const uint64_t at = entry.LocalHeaderOffset;
    if (at > FSize || FSize - at < LocalSize || ReadU32(FData + at) != SigLocal)
        Fail(L"the local header of " + quoted + L" is damaged");
    // The local header has its own name and extra lengths, which may differ from those in the
    // directory, so the start of the data must come from here.
    const uint64_t data = at + LocalSize + ReadU16(FData + at + 26) + ReadU16(FData + at + 28);
    if (data > FSize || entry.CompressedSize > FSize - data) Fail(L"the data of " + quoted + L" lies outside the archive");
    return static_cast<size_t>(data);
}

// The inflation state and the output buffer, made once and reused for every entry of an extraction:
// made per entry, the state, its window and the buffer would be allocated and touched afresh for
// every small file, which costs more than inflating it.
class ZipReader::Inflater {
public:
    // FSize is declared before FBuffer and so is set when the buffer is allocated from it. At
    // least one byte, because inflate needs output space even for an empty entry.
    explicit Inflater(size_t bufferSize) : FSize(std::max<size_t>(bufferSize, 1)), FBuffer(new uint8_t[FSize]) {}
    ~Inflater() {
        if (FStarted) ::inflateEnd(&FStream);
    }
    // A copy would share zlib's internal state and end it twice.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Returns the stream ready for a new entry: set up on the first call, reset on later ones,
    // also after an entry that failed. The negative window size means raw deflate, as zip entries
    // have no zlib header.
    z_stream& Start() {
        const int status = FStarted ? ::inflateReset(&FStream) : ::inflateInit2(&FStream, -MAX_WBITS);
        if (status != Z_OK) throw std::bad_alloc();
        FStarted = true;
        return FStream;
    }
    uint8_t* Buffer() const { return FBuffer.get(); }
    size_t Size() const { return FSize; }

private:
    z_stream FStream{};
    bool FStarted = false;
    size_t FSize;
    std::unique_ptr<uint8_t[]> FBuffer;  // not zeroed: inflate writes before anything reads
};

template <typename Sink>
void ZipReader::Decode(const ZipEntry& entry, Inflater& inflater, Sink&& sink) const {
    // CheckEntry has tested that all CompressedSize bytes lie inside the archive, which both
    // branches below rely on.
    const uint8_t* input = FData + CheckEntry(entry);
    uint32_t crc = 0;
    uint64_t produced = 0;
    if (entry.Method == 0) {
        // Stored data is handed on straight from the archive.
        while (produced < entry.Size) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(entry.Size - produced, ChunkSize));
            crc = Crc(crc, input + produced, n);
            sink(input + produced, n);
            produced += n;
        }
    } else {
        z_stream& stream = inflater.Start();
        uint8_t* const buffer = inflater.Buffer();
        const size_t chunk = inflater.Size();
        uint64_t inputLeft = entry.CompressedSize;
        // A reset leaves avail_in alone, and the entry before may have stopped with input left
        // over; that must not be read as part of this one.
        stream.avail_in = 0;
        int status = Z_OK;
        while (status != Z_STREAM_END) {
            if (stream.avail_in == 0 && inputLeft > 0) {
                // avail_in is narrower than the 64-bit size, so input goes in by pieces of at most
                // 1 GiB. zlib only reads through next_in, hence the const_cast.
                const uInt n = static_cast<uInt>(std::min<uint64_t>(inputLeft, 1u << 30));
                stream.next_in = const_cast<Bytef*>(input);
                stream.avail_in = n;
                input += n;
                inputLeft -= n;
            }
            stream.next_out = buffer;
            stream.avail_out = static_cast<uInt>(chunk);
            // Z_BUF_ERROR only means that no progress was possible this time; the next turn brings
            // more input or output space, or the test for an early end below stops the loop.
            status = ::inflate(&stream, Z_NO_FLUSH);
            if (status == Z_MEM_ERROR) throw std::bad_alloc();
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                Fail(L"the data of \"" + entry.Name + L"\" is damaged (inflate failed)");
            const size_t got = chunk - stream.avail_out;
            // Tested before the sink runs, so no more than the declared size is ever handed on,
            // and produced stays at or below entry.Size.
            if (got > entry.Size - produced) Fail(L"\"" + entry.Name + L"\" inflates beyond its declared size");
            if (got > 0) {
                crc = Crc(crc, buffer, got);
                sink(buffer, got);
                produced += got;
            } else if (status != Z_STREAM_END && stream.avail_in == 0 && inputLeft == 0) {
                // Without this stop, a stream cut short would loop forever, with no input left and
                // no output coming.
                Fail(L"the data of \"" + entry.Name + L"\" ends early");
            }
        }
    }
    if (produced != entry.Size) Fail(L"\"" + entry.Name + L"\" is shorter than its declared size");
    if (crc != entry.Crc32) Fail(L"\"" + entry.Name + L"\" fails its CRC-32 check");
}

std::string ZipReader::Read(size_t index) const {
    const ZipEntry& entry = EntryAt(index);
    // Comes before the reservation, so that a declared size the data cannot hold is refused before
    // memory is taken for it.
    CheckEntry(entry);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(entry.Size));
    // Stored data bypasses the buffer, so the smallest one will do; otherwise it is no larger than
    // the entry.
    Inflater inflater(entry.Method == 0 ? 0 : static_cast<size_t>(std::min<uint64_t>(entry.Size, ChunkSize)));
    Decode(entry, inflater,
           [&](const uint8_t* data, size_t size) { bytes.append(reinterpret_cast<const char*>(data), size); });
    return bytes;
}

std::wstring ZipReader::EntryPath(const ZipEntry& entry, const std::wstring& base, std::wstring& folder) {
    return Extraction::EntryPath(entry.Name, entry.IsDirectory(), base, folder);
}

void ZipReader::WriteEntryFile(const ZipEntry& entry, const std::wstring& path, Inflater& inflater) const {
    const std::wstring api = ApiPath(path);
    // Created outside the try block: if this fails, the delete below does not run on whatever is
    // at that path.
    unique_file file = CreateOutputFile(path, api);
    try {
        if (entry.Size >= ChunkSize) {
            // Reserving the space up front keeps the file in one piece; a refusal costs nothing.
            FILE_ALLOCATION_INFO allocation{};
            allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(entry.Size);
            ::SetFileInformationByHandle(file.Get(), FileAllocationInfo, &allocation, sizeof allocation);
        }
        Decode(entry, inflater, [&](const uint8_t* data, size_t size) { WriteAll(file.Get(), data, size, path); });
        // Zip times are local time, so they are converted to UTC. This comes after the data, since
        // writing would change the time again. With no time, or one that does not convert, the
        // file keeps the time of writing.
        FILETIME local, utc;
        if (entry.DosDateTime != 0 &&
            ::DosDateTimeToFileTime(static_cast<WORD>(entry.DosDateTime >> 16), static_cast<WORD>(entry.DosDateTime), &local) &&
            ::LocalFileTimeToFileTime(&local, &utc))
            ::SetFileTime(file.Get(), nullptr, nullptr, &utc);
    } catch (...) {
        // No partial or unchecked file stays behind.
        file.Reset();
        ::DeleteFileW(api.c_str());
        // The cause goes on to the caller after the clean-up; in ExtractAll the worker hands it to
        // the shared work.
        throw;
    }
}

void ZipReader::CheckExtractable(const ZipEntry& entry) const {
    if (!IsSafeEntryName(entry.Name)) Fail(L"entry name \"" + entry.Name + L"\" is not safe to extract; refused");
    // A folder's data is never read, so only its name matters.
    if (!entry.IsDirectory()) CheckEntry(entry);
}

std::wstring ZipReader::ExtractTo(size_t index, const std::wstring& targetFolder) const {
    const ZipEntry& entry = EntryAt(index);
    CheckExtractable(entry);
    std::wstring folder;
    const std::wstring path = EntryPath(entry, FullPath(targetFolder), folder);
    // A file's folder is made when creating the file finds it missing.
    if (entry.IsDirectory()) {
        CreateFolder(folder);
    } else {
        // Made for this one file; ExtractAll reuses one per thread.
        Inflater inflater(ChunkSize);
        WriteEntryFile(entry, path, inflater);
    }
    return path;
}

void ZipReader::ExtractAll(const std::wstring& targetFolder,
                           const std::function<void(size_t, const std::wstring&)>& onEntry) const {
    // One bad name or header refuses the whole archive while the target is still untouched.
    // Damaged data shows only in Decode, so an extraction can still stop halfway.
    for (const ZipEntry& entry : FEntries) CheckExtractable(entry);
    const std::wstring base = FullPath(targetFolder);

    // The folder entries first, in entry order on this thread; the folders that hold files are made by the
    // threads as they write them.
    std::vector<std::wstring> paths(FEntries.size());
    std::vector<size_t> files;
    for (size_t i = 0; i < FEntries.size(); ++i) {
        std::wstring folder;
        paths[i] = EntryPath(FEntries[i], base, folder);
        if (FEntries[i].IsDirectory())
            CreateFolder(folder);
        else
            files.push_back(i);
    }
    // Largest first, so that a big file does not start last and keep one thread busy after the
    // others have run out of work. Equal sizes stay in entry order.
    std::stable_sort(files.begin(), files.end(),
                     [&](size_t a, size_t b) { return FEntries[a].CompressedSize > FEntries[b].CompressedSize; });
    // Taken now, because files is moved away in the next statement.
    const size_t fileCount = files.size();

    // Sized by entries and not by files, since Done, Failed and WaitFor go by entry index.
    ExtractionWork work(std::move(files), FEntries.size());
    // As many threads as there are files, up to four, whatever the number of cores: a small file's time is
    // mostly spent waiting for the file system, which a second thread on the same core fills.
    const unsigned threads = static_cast<unsigned>(std::clamp<size_t>(fileCount, 1, MaxExtractionThreads));
    // The threads share FEntries, paths and the archive's bytes without a lock, which works
    // because nothing changes them from here on.
    work.Start(threads, [&](ExtractionWork& shared) {
        // One per thread: the zlib state and the buffer can serve only one entry at a time.
        Inflater inflater(ChunkSize);
        size_t index = 0;
        while (shared.Take(index)) {
            try {
                WriteEntryFile(FEntries[index], paths[index], inflater);
                shared.Done(index);
            } catch (...) {
                // Caught for each file and kept under its index, so the error is not thrown out of
                // the thread.
                shared.Failed(index, std::current_exception());
            }
        }
    });
    // Folder entries are done already; files as the threads finish them. Reported in entry order.
    for (size_t i = 0; i < FEntries.size(); ++i) {
        if (FEntries[i].IsDirectory()) work.Done(i);
        // Stops the reporting at the first entry that will not be completed; the loop still leads
        // to Finish.
        if (!work.WaitFor(i)) break;
        if (onEntry) onEntry(i, paths[i]);
    }
    work.Finish();
}

}  // namespace Core
