/*
 * Tests the zip reader against archives that are mostly built in memory by a small writer, which
 * can also state wrong sizes, checksums and payloads on purpose. The bytes go to a reader through
 * Open or the Archive pair, and must stay alive as long as that reader. Tests then list entries,
 * read them into memory or extract them below a temporary folder, and compare the results with the
 * source data. Damaged input has to end in the expected exception and leave no file behind. The
 * last tests stream a large entry from disk and measure the memory this takes.
 */
#include "Core.Zip.h"
#include "Core.Files.h"
#include "Core.Strings.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>
#include <zlib.h>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

using Core::EZipError;
using Core::ZipEntry;
using Core::ZipReader;
namespace fs = std::filesystem;

namespace {

// ---- A small zip writer for fixtures: stored and deflate entries, optional ZIP64 records. ----

void Put16(std::string& out, uint32_t v) { out.push_back(char(v)); out.push_back(char(v >> 8)); }
// Zip fields are little-endian, so the low half goes first: 0x04034b50 is appended as 50 4b 03 04.
// Put64 builds on this in the same way.
void Put32(std::string& out, uint32_t v) { Put16(out, v & 0xFFFF); Put16(out, v >> 16); }
void Put64(std::string& out, uint64_t v) { Put32(out, uint32_t(v)); Put32(out, uint32_t(v >> 32)); }

// Compresses in a single call. The negative window size asks zlib for bare deflate data without
// its own header and trailer, which is the form a zip entry holds.
std::string RawDeflate(std::string_view data, int level = 6) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the worst-case size for these settings, so one call with Z_FINISH must
    // reach the end of the stream. The surplus is cut off below by total_out.
    std::string out(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// crc32_z takes a size_t length, so the size needs no narrowing to zlib's uInt.
uint32_t CrcOf(std::string_view data) {
    return uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

// One entry for MakeZip. The With functions replace a value that the writer would otherwise work
// out from Data, and return the entry itself so that calls can be chained inside a table.
struct TestEntry {
    // The defaults are method 8, deflate, and flag 0x0800, which marks the name as UTF-8. Method 0
    // stores the data as it is.
    TestEntry(std::string name, std::string data, uint16_t method = 8, uint16_t flags = 0x0800)
        : Name(std::move(name)), Data(std::move(data)), Method(method), Flags(flags) {}
    TestEntry& WithCrc(uint32_t crc) { Crc = crc; return *this; }
    TestEntry& WithSize(uint64_t size) { SizeStated = size; return *this; }
    TestEntry& WithExtra(std::string extra) { CentralExtra = std::move(extra); return *this; }
    TestEntry& WithPayload(std::string payload) { Payload = std::move(payload); return *this; }

    std::string Name;  // bytes as stored
    std::string Data;
    uint16_t Method;
    uint16_t Flags;
    std::optional<uint32_t> Crc;         // a wrong value on purpose
    std::optional<uint64_t> SizeStated;  // a wrong size on purpose
    std::string CentralExtra;            // appended to the central directory record's extra field
    std::optional<std::string> Payload;  // stored bytes that differ from the encoding of Data
};

struct ArchiveOptions {
    bool Zip64 = false;  // ZIP64 extra fields on every entry and ZIP64 end records
    std::string Comment;
};

// The DOS form of 2021-06-15 12:34:56. The date is the high half, with years counted from 1980;
// the time is the low half, with seconds in steps of two, so 28 stands for 56.
constexpr uint32_t TestDosTime = (uint32_t((2021 - 1980) << 9 | 6 << 5 | 15) << 16) | (12 << 11 | 34 << 5 | 28);

// Appends a local header, name, extra field and payload for each entry, and collects the matching
// central records on the side. Those follow the last payload, and the end records come after them.
// Header and central record state the same CRC and sizes, so a wrong value given on purpose
// appears in both.
std::string MakeZip(const std::vector<TestEntry>& entries, const ArchiveOptions& options = {}) {
    std::string zip, directory;
    for (const TestEntry& e : entries) {
        // A payload given by the test wins. Otherwise only method 8 is compressed, so an entry
        // marked with method 12 or 99 carries its plain data under that number.
        const std::string payload = e.Payload ? *e.Payload : e.Method == 8 ? RawDeflate(e.Data) : e.Data;
        const uint32_t crc = e.Crc ? *e.Crc : CrcOf(e.Data);
        const uint64_t size = e.SizeStated ? *e.SizeStated : e.Data.size();
        // Taken before the header is appended, because the central record must point at the
        // header's first byte.
        const uint64_t offset = zip.size();
        std::string localExtra, centralExtra;
        if (options.Zip64) {
            // Field id 1 is the ZIP64 extra field. It gives the full size before the compressed
            // one, the reverse of the 32-bit header fields. The local form has 2 values, 16 bytes;
            // the central form adds the header's offset and has 24.
            Put16(localExtra, 1); Put16(localExtra, 16); Put64(localExtra, size); Put64(localExtra, payload.size());
            Put16(centralExtra, 1); Put16(centralExtra, 24);
            Put64(centralExtra, size); Put64(centralExtra, payload.size()); Put64(centralExtra, offset);
        }
        centralExtra += e.CentralExtra;
        // Serves as both switch and value: when it is not zero, it is written in place of the
        // 32-bit sizes and offset, telling a reader to look in the ZIP64 field.
        const uint32_t small = options.Zip64 ? 0xFFFFFFFF : 0;
        Put32(zip, 0x04034b50); Put16(zip, options.Zip64 ? 45 : 20); Put16(zip, e.Flags); Put16(zip, e.Method);
        Put32(zip, TestDosTime); Put32(zip, crc);
        Put32(zip, small ? small : uint32_t(payload.size())); Put32(zip, small ? small : uint32_t(size));
        Put16(zip, uint32_t(e.Name.size())); Put16(zip, uint32_t(localExtra.size()));
        zip += e.Name + localExtra + payload;

        Put32(directory, 0x02014b50); Put16(directory, 0x031E); Put16(directory, options.Zip64 ? 45 : 20);
        Put16(directory, e.Flags); Put16(directory, e.Method); Put32(directory, TestDosTime); Put32(directory, crc);
        Put32(directory, small ? small : uint32_t(payload.size())); Put32(directory, small ? small : uint32_t(size));
        Put16(directory, uint32_t(e.Name.size())); Put16(directory, uint32_t(centralExtra.size())); Put16(directory, 0);
        Put16(directory, 0); Put16(directory, 0); Put32(directory, 0);
        Put32(directory, small ? small : uint32_t(offset));
        directory += e.Name + centralExtra;
    }
    const uint64_t directoryOffset = zip.size();
    zip += directory;
    if (options.Zip64) {
        const uint64_t end64 = zip.size();
        // The 44 counts what follows the length field: 2 + 2 + 4 + 4 bytes and four 8-byte values.
        // The signature and the length field itself are left out.
        Put32(zip, 0x06064b50); Put64(zip, 44); Put16(zip, 45); Put16(zip, 45); Put32(zip, 0); Put32(zip, 0);
        Put64(zip, entries.size()); Put64(zip, entries.size()); Put64(zip, directory.size()); Put64(zip, directoryOffset);
        // The locator points back to the ZIP64 end record. It goes directly before the ordinary
        // end record, where a reader expects it.
        Put32(zip, 0x07064b50); Put32(zip, 0); Put64(zip, end64); Put32(zip, 1);
    }
    Put32(zip, 0x06054b50); Put16(zip, 0); Put16(zip, 0);
    // In the ZIP64 form the counts, size and offset hold only all-ones markers, and the real
    // values are in the ZIP64 end record.
    Put16(zip, options.Zip64 ? 0xFFFF : uint32_t(entries.size())); Put16(zip, options.Zip64 ? 0xFFFF : uint32_t(entries.size()));
    Put32(zip, options.Zip64 ? 0xFFFFFFFF : uint32_t(directory.size()));
    Put32(zip, options.Zip64 ? 0xFFFFFFFF : uint32_t(directoryOffset));
    Put16(zip, uint32_t(options.Comment.size()));
    return zip + options.Comment;
}

// Takes only named strings. A temporary would be destroyed at the end of the statement, so the
// deleted overload below turns that mistake into a compile error.
ZipReader Open(const std::string& zip) { return ZipReader::FromMemory(zip.data(), zip.size()); }
ZipReader Open(std::string&& zip) = delete;  // the bytes must outlive the reader

// Archive bytes together with their reader.
struct Archive {
    explicit Archive(std::string bytes) : Bytes(std::move(bytes)), Reader(Open(Bytes)) {}
    // A copied reader would still refer to the bytes of the object it was copied from. Deleting
    // the copies also means that no move is generated.
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    // Must be declared before Reader: members are initialised in this order, and Reader is opened
    // over these bytes.
    const std::string Bytes;
    const ZipReader Reader;
};

// Compressible text that still changes along its length.
std::string Text(size_t size, uint32_t seed = 1) {
    std::string s;
    s.reserve(size);
    while (s.size() < size) s += "line " + std::to_string(seed++ * 2654435761u % 100000) + " of the sample text\r\n";
    // The loop adds whole lines and can overshoot; this cuts the text to exactly the size asked
    // for, possibly within a line.
    s.resize(size);
    return s;
}

// ---- Folders of the tests. ----

// Removes a folder tree; the "\\?\" form reaches paths longer than MAX_PATH.
void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    const HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            // Every folder lists itself and its parent. Following them would recurse without end
            // or climb out of the tree.
            if (name == L"." || name == L"..") continue;
            const std::wstring child = path + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(child.c_str());
            }
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(path.c_str());
}

// Gives each test a fresh folder. Tearing it down also checks that the folder is really gone, so a
// file that is still held open and cannot be deleted fails the test.
class ZipFolder : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        FRoot = Core::TempFolder() + L"vels_zip_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                std::to_wstring(::GetTickCount64()) + L"_" + std::to_wstring(++counter);
        ASSERT_TRUE(Core::ForceDirectories(FRoot));
    }
    void TearDown() override {
        // The prefix is needed for the test that extracts below a path longer than MAX_PATH.
        RemoveTree(L"\\\\?\\" + FRoot);
        EXPECT_FALSE(Core::DirectoryExists(FRoot));
    }
    std::wstring Path(const std::wstring& relative) const { return FRoot + L"\\" + relative; }
    // Every file and folder below the root, relative, with '/' separators.
    std::vector<std::wstring> Tree() const {
        std::vector<std::wstring> names;
        for (const auto& item : fs::recursive_directory_iterator(FRoot)) {
            std::wstring name = fs::relative(item.path(), FRoot).generic_wstring();
            // The trailing slash tells folders from files, so an expected list pins down which of
            // the two was made.
            if (item.is_directory()) name += L"/";
            names.push_back(name);
        }
        // Directory iteration has no promised order, so the names are sorted before tests compare
        // whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::wstring FRoot;
};

// Lets the tests use a short name. The Win32 function of the same name is called as ::ReadFile
// further down.
std::string ReadFile(const std::wstring& path) { return Core::ReadFileBytes(path); }

// ---- Listing and reading ----

TEST(ZipRead, StoredAndDeflateEntriesReadBackExactly) {
    // Covers both methods with empty, small, large and binary data. The binary string is given its
    // length of 8, since it starts and ends with a zero byte.
    const std::vector<TestEntry> entries = {
        {"empty-stored.txt", "", 0},
        {"empty-deflate.txt", "", 8},
        {"hello.txt", "Hello, zip!", 0},
        {"hello-deflate.txt", "Hello, zip! Hello, zip! Hello, zip!", 8},
        {"big-stored.bin", Text(700 * 1024, 7), 0},     // several read chunks
        {"big-deflate.bin", Text(900 * 1024, 9), 8},    // several inflate chunks
        {"binary.bin", std::string("\0\x01\xFF\x80zip\0", 8), 8},
    };
    // The same entries must read back alike from the plain and from the ZIP64 form.
    for (const bool zip64 : {false, true}) {
        const std::string zip = MakeZip(entries, {zip64, ""});
        const ZipReader reader = Open(zip);
        ASSERT_EQ(reader.Entries().size(), entries.size()) << zip64;
        for (size_t i = 0; i < entries.size(); ++i) {
            const ZipEntry& e = reader.Entries()[i];
            SCOPED_TRACE(entries[i].Name + (zip64 ? " zip64" : ""));
            EXPECT_EQ(e.Name, Core::FromUtf8(entries[i].Name));
            EXPECT_EQ(e.Size, entries[i].Data.size());
            EXPECT_EQ(e.Method, entries[i].Method);
            EXPECT_EQ(e.Crc32, CrcOf(entries[i].Data));
            EXPECT_FALSE(e.IsDirectory());
            EXPECT_EQ(reader.Read(i), entries[i].Data);
            // Finding the name again must give the same index, which works because the names in
            // the table are all different.
            EXPECT_EQ(reader.IndexOf(e.Name), int(i));
        }
    }
}

TEST(ZipRead, IndexOfIsExactAndIndexOfTextIgnoresAsciiCase) {
    const Archive archive(MakeZip({{"en/DIALOGS.locbin", "x"}, {"en.locbin", ""}, {"\xC3\x84.txt", "y"}}));
    const ZipReader& reader = archive.Reader;
    EXPECT_EQ(reader.IndexOf(L"en/DIALOGS.locbin"), 0);
    EXPECT_EQ(reader.IndexOf(L"en/dialogs.locbin"), -1);
    EXPECT_EQ(reader.IndexOfText(L"EN/dialogs.LOCBIN"), 0);
    EXPECT_EQ(reader.IndexOf(L"en.locbin"), 1);
    // "en" begins both "en/DIALOGS.locbin" and "en.locbin", but neither a folder part nor a
    // partial name counts as a match.
    EXPECT_EQ(reader.IndexOf(L"en"), -1);
    EXPECT_EQ(reader.IndexOfText(L"\u00e4.txt"), -1);  // only A-Z fold
    // The non-ASCII letter is the same on both sides here, so only the case of the ASCII extension
    // differs.
    EXPECT_EQ(reader.IndexOfText(L"\u00c4.TXT"), 2);
    EXPECT_EQ(reader.IndexOf(L""), -1);
}

TEST(ZipRead, EmptyArchivesHaveNoEntries) {
    const std::string empty = MakeZip({});
    // An archive without entries is just the end record: 4 + 4 * 2 + 2 * 4 + 2 = 22 bytes.
    ASSERT_EQ(empty.size(), 22u);
    EXPECT_TRUE(Open(empty).Entries().empty());
    EXPECT_TRUE(Archive(MakeZip({}, {false, "a comment with PK\x05\x06 inside"})).Reader.Entries().empty());
    EXPECT_TRUE(Archive(MakeZip({}, {true, ""})).Reader.Entries().empty());
    // A reader made without an archive behaves like an empty one, and reading index 0 from it
    // throws.
    EXPECT_TRUE(ZipReader().Entries().empty());
    EXPECT_THROW(ZipReader().Read(0), EZipError);
}

TEST(ZipRead, ArchiveCommentsAndAFakeEndRecordInsideTheCommentAreHandled) {
    // The comment holds something that looks like an end record; the real one must win.
    std::string fake;
    // A complete 22-byte end record with all counts zero. A reader that settled for it would
    // report an empty archive. Its comment length is zero as well, yet 8 more bytes follow it, so
    // it does not end where the file ends.
    Put32(fake, 0x06054b50); fake += std::string(18, '\0');
    const std::string zip = MakeZip({{"a.txt", "alpha"}}, {false, "note:" + fake + "and more"});
    const ZipReader reader = Open(zip);
    ASSERT_EQ(reader.Entries().size(), 1u);
    EXPECT_EQ(reader.Read(0), "alpha");
}

TEST(ZipRead, NamesAreUtf8WhenFlaggedElseCp437OrTheUnicodePathField) {
    // Builds the Unicode Path extra field: a version byte, the CRC-32 of the stored name and the
    // UTF-8 name, hence the length 5 + name. The CRC ties the field to the name it was made for. A
    // delta of 1 breaks that tie, and the reader must then fall back to the stored name.
    auto unicodePath = [](const std::string& stored, const std::string& utf8, uint32_t crcDelta) {
        std::string extra;
        Put16(extra, 0x7075); Put16(extra, uint32_t(5 + utf8.size()));
        extra.push_back(1);
        Put32(extra, CrcOf(stored) + crcDelta);
        return extra + utf8;
    };
    struct Case { TestEntry entry; std::wstring name; };
    const Case cases[] = {
        {{"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.txt", "ja", 8, 0x0800},
         L"\u65e5\u672c\u8a9e/\u30d5\u30a1\u30a4\u30eb.txt"},
        {{"\xF0\x9F\x93\xA6.txt", "pkg", 8, 0x0800}, L"\U0001F4E6.txt"},                 // outside the BMP
        {{"\x81" "ber/\x9B.txt", "cp", 8, 0}, L"\u00fcber/\u00a2.txt"},                   // CP437
        {TestEntry("plain.txt", "u", 8, 0).WithExtra(unicodePath("plain.txt", "\xC3\xBC.txt", 0)), L"\u00fc.txt"},
        {TestEntry("plain.txt", "u", 8, 0).WithExtra(unicodePath("plain.txt", "\xC3\xBC.txt", 1)), L"plain.txt"},  // stale
    };
    for (const Case& c : cases) {
        const Archive archive(MakeZip({c.entry}));
        const ZipReader& reader = archive.Reader;
        ASSERT_EQ(reader.Entries().size(), 1u);
        EXPECT_EQ(reader.Entries()[0].Name, c.name);
        // However the name was decoded, the entry's data must still be found and read.
        EXPECT_EQ(reader.Read(0), c.entry.Data);
    }
    // A UTF-8 flag over bytes that are not UTF-8 (an overlong '/', a lone surrogate, a cut sequence).
    for (const char* bad : {"a\xC0\xAF" "b", "\xED\xA0\x80", "ab\xE6\x97"})
        EXPECT_THROW(Archive(MakeZip({{bad, "x", 8, 0x0800}})), EZipError) << bad;
}

TEST(ZipRead, AnArchiveFromAnotherWriterIsRead) {
    // Written by Python's zipfile: a stored entry, a deflated one with a UTF-8 name, a folder entry
    // and an archive comment.
    static const char bytes[] =
        "\x50\x4b\x03\x04\x14\x00\x00\x00\x00\x00\x83\x18\x22\x50\xb4\x18\x61\x48\x19\x00\x00\x00\x19\x00\x00\x00\x0a\x00"
        "\x00\x00\x72\x65\x61\x64\x6d\x65\x2e\x74\x78\x74\x73\x74\x6f\x72\x65\x64\x20\x62\x79\x20\x61\x6e\x6f\x74\x68\x65"
        "\x72\x20\x77\x72\x69\x74\x65\x72\x0a\x50\x4b\x03\x04\x14\x00\x00\x08\x08\x00\x83\x18\x22\x50\x2b\x0e\x6a\x5f\x18"
        "\x00\x00\x00\x40\x01\x00\x00\x12\x00\x00\x00\x64\x6f\x63\x73\x2f\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\x2e\x74\x78"
        "\x74\x7b\xdc\x38\xf9\x71\xd3\xe4\xc7\x8d\xab\x1f\x37\x2e\x7c\xdc\xb8\x5e\xe1\xf1\x28\x9f\x24\x3e\x00\x50\x4b\x03"
        "\x04\x14\x00\x00\x00\x00\x00\x83\x18\x22\x50\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x06\x00\x00\x00\x65"
        "\x6d\x70\x74\x79\x2f\x50\x4b\x01\x02\x14\x03\x14\x00\x00\x00\x00\x00\x83\x18\x22\x50\xb4\x18\x61\x48\x19\x00\x00"
        "\x00\x19\x00\x00\x00\x0a\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x01\x00\x00\x00\x00\x72\x65\x61\x64\x6d"
        "\x65\x2e\x74\x78\x74\x50\x4b\x01\x02\x14\x03\x14\x00\x00\x08\x08\x00\x83\x18\x22\x50\x2b\x0e\x6a\x5f\x18\x00\x00"
        "\x00\x40\x01\x00\x00\x12\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x01\x41\x00\x00\x00\x64\x6f\x63\x73\x2f"
        "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\x2e\x74\x78\x74\x50\x4b\x01\x02\x14\x03\x14\x00\x00\x00\x00\x00\x83\x18\x22"
        "\x50\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x01\x89"
        "\x00\x00\x00\x65\x6d\x70\x74\x79\x2f\x50\x4b\x05\x06\x00\x00\x00\x00\x03\x00\x03\x00\xac\x00\x00\x00\xad\x00\x00"
        "\x00\x0f\x00\x61\x72\x63\x68\x69\x76\x65\x20\x63\x6f\x6d\x6d\x65\x6e\x74";
    // The size comes from the array because the archive contains zero bytes, which would end a
    // string early. The 1 taken off is the terminating zero that the literal adds.
    const ZipReader reader = ZipReader::FromMemory(bytes, sizeof bytes - 1);
    ASSERT_EQ(reader.Entries().size(), 3u);
    EXPECT_EQ(reader.Entries()[0].Name, L"readme.txt");
    EXPECT_EQ(reader.Entries()[0].Method, 0);
    EXPECT_EQ(reader.Read(0), "stored by another writer\n");
    EXPECT_EQ(reader.Entries()[1].Name, L"docs/\u65e5\u672c\u8a9e.txt");
    EXPECT_EQ(reader.Entries()[1].Method, 8);
    std::string hello;
    // Each repeat is five 3-byte characters and a space, 16 bytes, so the entry must expand to 320
    // bytes.
    for (int i = 0; i < 20; ++i) hello += "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF ";
    EXPECT_EQ(reader.Read(1), hello);
    EXPECT_TRUE(reader.Entries()[2].IsDirectory());
    EXPECT_EQ(reader.Read(2), "");
}

// ---- Damaged and unsupported entries ----

TEST_F(ZipFolder, DamagedOrUnsupportedEntriesAreRefusedAndLeaveNoFile) {
    const std::string data = Text(50000);
    // The low three bits of the first byte are what deflate reads first: a final-block mark and
    // block type 3, which the format reserves. Decompression therefore fails at once.
    const std::string corrupt(64, '\xFF');  // a block of the reserved type
    const std::string deflated = RawDeflate(data);
    struct Case { const char* what; TestEntry entry; const wchar_t* message; };
    // Each row spoils one thing and names a part of the message expected for it. Bit 0 of the
    // flags marks encryption, and 0x841 adds bit 6 for the strong form. The size 0xFFFFFFF0 stays
    // below the ZIP64 marker 0xFFFFFFFF, so it is taken as a real size, one that so little deflate
    // data cannot expand to.
    const Case cases[] = {
        {"bad CRC, stored", TestEntry("f.bin", data, 0).WithCrc(CrcOf(data) ^ 1), L"CRC-32"},
        {"bad CRC, deflate", TestEntry("f.bin", data).WithCrc(CrcOf(data) + 1), L"CRC-32"},
        {"size too large", TestEntry("f.bin", data).WithSize(data.size() + 1), L"shorter"},
        {"size too small", TestEntry("f.bin", data).WithSize(data.size() - 1), L"beyond"},
        {"stored sizes differ", TestEntry("f.bin", data, 0).WithSize(data.size() - 1), L"inconsistent"},
        {"inflate error", TestEntry("f.bin", data).WithPayload(corrupt), L"damaged"},
        {"deflate stream cut", TestEntry("f.bin", data).WithPayload(deflated.substr(0, deflated.size() / 2)), L"ends early"},
        {"encrypted", TestEntry("f.bin", data, 8, 0x801), L"encrypted"},
        {"strong encryption", TestEntry("f.bin", data, 8, 0x841), L"encrypted"},
        {"AES method", TestEntry("f.bin", data, 99), L"encrypted"},
        {"bzip2", TestEntry("f.bin", data, 12), L"method 12"},
        {"impossible ratio", TestEntry("f.bin", data).WithSize(0xFFFFFFF0u), L"cannot hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string zip = MakeZip({c.entry});
        const ZipReader reader = Open(zip);
        // Opening succeeds, because the damage concerns only the entry and is found when its data
        // is asked for.
        ASSERT_EQ(reader.Entries().size(), 1u);
        try {
            reader.Read(0);
            ADD_FAILURE() << "Read accepted the entry";
        } catch (const EZipError& e) {
            EXPECT_NE(e.Message().find(c.message), std::wstring::npos) << Core::ToUtf8(e.Message());
            // The message must also name the entry, so that a user can tell which file is
            // affected.
            EXPECT_NE(e.Message().find(L"f.bin"), std::wstring::npos) << Core::ToUtf8(e.Message());
        }
        EXPECT_THROW(reader.ExtractTo(0, FRoot), EZipError);
        EXPECT_THROW(reader.ExtractAll(FRoot), EZipError);
        // The entry sits at the top level, so an empty tree shows that neither the file nor a
        // partial or temporary one was left in the folder.
        EXPECT_EQ(Tree(), std::vector<std::wstring>{});
    }
}

TEST(ZipRead, MissingZip64FieldsAndMultiDiskArchivesAreRefused) {
    // Sizes marked as "in the ZIP64 field" with no such field.
    std::string zip = MakeZip({{"a.txt", "abc"}}, {true, ""});
    // The pattern is the name followed by field id 1 and length 24. Only the central record
    // matches, as the local header's field has length 16, and the search starts at 40, past the
    // local name at offset 30.
    const size_t field = zip.find(std::string("a.txt\x01\x00\x18\x00", 9), 40);
    ASSERT_NE(field, std::string::npos);
    // Skips the 5 bytes of the name to reach the low byte of the field id. The sizes still carry
    // their markers, but the field they refer to can no longer be recognised.
    zip[field + 5] = 0x09;  // some other extra field id
    EXPECT_THROW(Open(zip), EZipError);

    std::string spanned = MakeZip({{"a.txt", "abc"}});
    // Without a comment the end record is the last 22 bytes, and the number of this disk follows
    // its 4-byte signature.
    spanned[spanned.size() - 22 + 4] = 1;  // this disk: 1
    EXPECT_THROW(Open(spanned), EZipError);
}

// The archive placed right before (or right after) a page that cannot be read: any read outside
// the buffer faults instead of passing silently.
class GuardedBuffer {
public:
    GuardedBuffer(const std::string& bytes, bool atEnd) {
        const size_t page = 4096;
        // Rounds the size up to whole pages and adds one more. For 5000 bytes that is 8192 + 4096
        // = 12288, and the allocation is a page larger still.
        const size_t span = (bytes.size() + page - 1) / page * page + page;
        FBase = static_cast<uint8_t*>(::VirtualAlloc(nullptr, span + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        if (atEnd) {
            ::VirtualProtect(FBase + span, page, PAGE_NOACCESS, &old);
            // The last byte touches the blocked page. With 5000 bytes the data starts at 12288 -
            // 5000 = 7288. An empty input starts on the blocked page itself, so reading even one
            // byte faults.
            FData = FBase + span - bytes.size();
        } else {
            ::VirtualProtect(FBase, page, PAGE_NOACCESS, &old);
            // Here the first page is the blocked one, which catches reads before the start; reads
            // past the end are caught only in the other placement.
            FData = FBase + page;
        }
        std::copy(bytes.begin(), bytes.end(), FData);
        FSize = bytes.size();
    }
    // MEM_RELEASE requires a size of 0 and gives back the whole allocation, so it needs the base
    // address and not the data pointer.
    ~GuardedBuffer() { ::VirtualFree(FBase, 0, MEM_RELEASE); }
    // A copy would free the same allocation a second time.
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;
    const uint8_t* Data() const { return FData; }
    size_t Size() const { return FSize; }
private:
    uint8_t* FBase = nullptr;
    uint8_t* FData = nullptr;
    size_t FSize = 0;
};

// Opens and reads every entry; only EZipError may come out, and what is read is checked.
void OpenAndReadAll(const std::string& bytes, bool atEnd, int& opened) {
    const GuardedBuffer buffer(bytes, atEnd);
    try {
        const ZipReader reader = ZipReader::FromMemory(buffer.Data(), buffer.Size());
        // Reached only when the constructor did not throw. The callers use the count to tell
        // whether archives were accepted.
        ++opened;
        for (size_t i = 0; i < reader.Entries().size(); ++i) {
            // A refused entry must not end the loop, since the entries after it may still be
            // readable. Another kind of exception passes both handlers and fails the test.
            try {
                const std::string data = reader.Read(i);
                // Damaged data must not be returned as if it were good: what Read hands out has to
                // match the CRC that the entry states.
                EXPECT_EQ(CrcOf(data), reader.Entries()[i].Crc32);
            } catch (const EZipError&) {
            }
        }
    } catch (const EZipError&) {
    }
}

// A small archive with one of each kind: a folder, a stored entry, a deflated one, a non-ASCII
// name and an archive comment. It is kept short because the tests below go through it byte by
// byte.
std::string DamageFixture(bool zip64) {
    return MakeZip({{"folder/", "", 0},
                    {"folder/stored.txt", "stored text", 0},
                    {"folder/deflate.txt", Text(3000), 8},
                    {"\xE6\x97\xA5.txt", "x", 8}},
                   {zip64, "comment"});
}

TEST(ZipRead, TruncatedArchivesAlwaysFailCleanly) {
    for (const bool zip64 : {false, true}) {
        const std::string zip = DamageFixture(zip64);
        int opened = 0;
        // Every proper prefix is tried, from no bytes at all to one byte short. The end record and
        // its comment close the file, so each cut damages them and none of the prefixes may open.
        for (size_t length = 0; length < zip.size(); ++length) {
            SCOPED_TRACE("cut at " + std::to_string(length));
            EXPECT_THROW(ZipReader::FromMemory(zip.data(), length), EZipError);
            for (const bool atEnd : {true, false}) OpenAndReadAll(zip.substr(0, length), atEnd, opened);
        }
        EXPECT_EQ(opened, 0);
    }
}

TEST(ZipRead, EveryDamagedByteFailsCleanlyOrReadsCheckedData) {
    for (const bool zip64 : {false, true}) {
        const std::string zip = DamageFixture(zip64);
        int opened = 0;
        for (size_t i = 0; i < zip.size(); ++i) {
            // Each byte gets one flipped bit, then all ones, then zero. This reaches lengths and
            // offsets with values slightly off as well as extreme ones.
            for (const uint8_t value : {uint8_t(zip[i] ^ 0x01), uint8_t(0xFF), uint8_t(0x00)}) {
                std::string damaged = zip;
                damaged[i] = char(value);
                // Even positions use the guard behind the data and odd ones the guard before it,
                // which covers both sides without doubling the work.
                OpenAndReadAll(damaged, i % 2 == 0, opened);
            }
        }
        EXPECT_GT(opened, 0);  // many damages (in data or times) still open
    }
}

// ---- Extraction ----

TEST_F(ZipFolder, ExtractAllWritesNestedFoldersAndReportsEachEntry) {
    const std::vector<TestEntry> entries = {
        {"root.txt", "at the root", 0},
        {"empty/", "", 0},
        {"a/b/c/deep.txt", Text(300000), 8},
        {"a/b/sibling.bin", std::string(1000, '\0'), 8},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.txt", "Japanese", 8},
        {"a\\windows-style.txt", "backslash", 8},
    };
    const std::wstring archive = Path(L"program.zip");
    Core::WriteFileBytes(archive, MakeZip(entries));
    const std::wstring target = Path(L"install\\");  // a trailing delimiter is fine
    std::vector<std::pair<size_t, std::wstring>> reported;
    {
        const ZipReader reader = ZipReader::FromFile(archive);
        reader.ExtractAll(target, [&](size_t index, const std::wstring& path) { reported.emplace_back(index, path); });
    }
    // "a\windows-style.txt" must end up inside folder a: a backslash in a stored name separates
    // folders just as a slash does.
    const std::vector<std::wstring> expected = {
        L"a/", L"a/b/", L"a/b/c/", L"a/b/c/deep.txt", L"a/b/sibling.bin", L"a/windows-style.txt", L"empty/", L"root.txt",
        L"\u65e5\u672c\u8a9e/", L"\u65e5\u672c\u8a9e/\u30d5\u30a1\u30a4\u30eb.txt"};
    // The tree also holds program.zip and the target folder itself. Only names longer than the 8
    // characters of "install/" are kept, with that prefix cut off.
    std::vector<std::wstring> tree;
    for (const std::wstring& name : Tree())
        if (name.starts_with(L"install/") && name.size() > 8) tree.push_back(name.substr(8));
    EXPECT_EQ(tree, expected);
    ASSERT_EQ(reported.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(reported[i].first, i);
        // Rebuilds the path the callback should have received: backslashes throughout and no
        // trailing one, so "empty/" is expected as install\empty.
        std::wstring relative = Core::FromUtf8(entries[i].Name);
        for (auto& c : relative) if (c == L'/') c = L'\\';
        if (!relative.empty() && relative.back() == L'\\') relative.pop_back();
        EXPECT_EQ(reported[i].second, Path(L"install\\" + relative));
        if (entries[i].Name.back() != '/') {
            EXPECT_EQ(ReadFile(reported[i].second), entries[i].Data);
        }
    }
    // Files carry the time stored in the archive.
    WIN32_FILE_ATTRIBUTE_DATA info{};
    ASSERT_TRUE(::GetFileAttributesExW(reported[0].second.c_str(), GetFileExInfoStandard, &info));
    // A DOS time carries no time zone and is taken as local, while the file system keeps UTC. The
    // file's time is therefore turned back to local before it is compared with TestDosTime.
    FILETIME local;
    SYSTEMTIME time;
    ::FileTimeToLocalFileTime(&info.ftLastWriteTime, &local);
    ::FileTimeToSystemTime(&local, &time);
    EXPECT_EQ(time.wYear, 2021);
    EXPECT_EQ(time.wMonth, 6);
    EXPECT_EQ(time.wDay, 15);
    EXPECT_EQ(time.wHour, 12);
    EXPECT_EQ(time.wMinute, 34);
}

// Many files are shared out to worker threads: whatever order they finish in, the callback sees the
// entries in order on the calling thread, the error is the lowest damaged entry's, and a damaged
// entry leaves no file.
TEST_F(ZipFolder, ExtractAllOfManyEntriesReportsInOrderAndStopsAtTheFirstError) {
    std::vector<TestEntry> entries;
    for (int i = 0; i < 60; ++i) {
        // Sizes that do not follow the order, so the largest-first hand-out reorders the work.
        const std::string name = "dir" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".txt";
        // Sizes jump up and down: entry 25 has 1000 + 197975 = 198975 bytes, and entry 26 only
        // 1000 + 5894 = 6894. Every third entry is stored, the others are deflated.
        entries.emplace_back(name, Text(size_t(1000 + (i * 7919) % 200000)), i % 3 == 0 ? 0 : 8);
    }
    const DWORD caller = ::GetCurrentThreadId();
    {
        const Archive archive(MakeZip(entries));
        std::vector<size_t> reported;
        bool otherThread = false;
        // The flag gathers over all calls, so a single call from a worker thread is enough to
        // fail. Each file must already exist when its callback runs.
        archive.Reader.ExtractAll(Path(L"whole"), [&](size_t index, const std::wstring& path) {
            otherThread = otherThread || ::GetCurrentThreadId() != caller;
            EXPECT_TRUE(Core::FileExists(path)) << index;
            reported.push_back(index);
        });
        EXPECT_FALSE(otherThread);
        std::vector<size_t> all(entries.size());
        for (size_t i = 0; i < all.size(); ++i) all[i] = i;
        EXPECT_EQ(reported, all);
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(ReadFile(Path(L"whole\\" + Core::FromUtf8(entries[i].Name))), entries[i].Data) << i;
    }
    {
        std::vector<TestEntry> damaged = entries;
        // Two entries are damaged and the higher one is listed first. Whichever a thread meets
        // first, the error must be that of entry 17.
        damaged[41].WithCrc(CrcOf(damaged[41].Data) ^ 1);
        damaged[17].WithCrc(CrcOf(damaged[17].Data) ^ 1);
        const Archive archive(MakeZip(damaged));
        std::vector<size_t> reported;
        try {
            archive.Reader.ExtractAll(Path(L"damaged"), [&](size_t index, const std::wstring&) { reported.push_back(index); });
            ADD_FAILURE() << "a damaged entry was accepted";
        } catch (const EZipError& e) {
            EXPECT_NE(e.Message().find(L"file17.txt"), std::wstring::npos) << Core::ToUtf8(e.Message());
        }
        // Everything before the first damaged entry is written and reported, as in an extraction in order.
        ASSERT_EQ(reported.size(), size_t(17));
        // The callbacks must be those for entries 0 to 16, without a gap, although threads may
        // already have finished later files.
        for (size_t i = 0; i < reported.size(); ++i) EXPECT_EQ(reported[i], i);
        EXPECT_FALSE(Core::FileExists(Path(L"damaged\\dir3\\file17.txt")));
        EXPECT_FALSE(Core::FileExists(Path(L"damaged\\dir6\\file41.txt")));
    }
    {
        // A callback that throws ends the extraction with its error, after the threads have stopped.
        const Archive archive(MakeZip(entries));
        EXPECT_THROW(archive.Reader.ExtractAll(Path(L"stopped"),
                                               [](size_t index, const std::wstring&) {
                                                   // The exception is not one of the reader's own
                                                   // types, so it shows that the callback's error
                                                   // arrives unchanged.
                                                   if (index == 5) throw std::runtime_error("stop");
                                               }),
                     std::runtime_error);
    }
}

TEST_F(ZipFolder, ExtractToReplacesAFileAndCreatesOnlyWhatItNeeds) {
    const Archive archive(MakeZip({{"x/y/file.txt", "new content", 8}, {"x/z/", "", 0}}));
    const ZipReader& reader = archive.Reader;
    fs::create_directories(Path(L"t\\x\\y"));
    // The old file is far longer than the 11 bytes that replace it, so a write that did not
    // shorten it would leave a visible tail.
    Core::WriteFileBytes(Path(L"t\\x\\y\\file.txt"), std::string(5000, 'o'));
    EXPECT_EQ(reader.ExtractTo(0, Path(L"t")), Path(L"t\\x\\y\\file.txt"));
    EXPECT_EQ(ReadFile(Path(L"t\\x\\y\\file.txt")), "new content");
    // The folder of the second entry is absent: extracting one entry creates only the folders on
    // its own path.
    EXPECT_EQ(Tree(), (std::vector<std::wstring>{L"t/", L"t/x/", L"t/x/y/", L"t/x/y/file.txt"}));
    EXPECT_EQ(reader.ExtractTo(1, Path(L"t")), Path(L"t\\x\\z"));
    EXPECT_TRUE(Core::DirectoryExists(Path(L"t\\x\\z")));
    // The archive has entries 0 and 1, so this is the first index out of range.
    EXPECT_THROW(reader.ExtractTo(2, Path(L"t")), EZipError);
}

TEST_F(ZipFolder, UnsafeNamesAreRefusedAndNothingIsWritten) {
    // The process id in the name ties a stray file to this run, so that leftovers of another run
    // do not fail the test.
    const std::wstring marker = L"vels_zip_escape_" + std::to_wstring(::GetCurrentProcessId()) + L".txt";
    const std::string m = Core::ToUtf8(marker);
    // Climbing names with both separators, rooted, drive and network paths, parts made of dots and
    // spaces, device names, a stream name and an empty name.
    const std::string unsafe[] = {
        "../" + m, "a/../../" + m, "a/b/../../../" + m, "..\\" + m, "a\\..\\..\\" + m, "/" + m, "\\" + m,
        "C:/" + m, "C:\\" + m, "C:" + m, "//localhost/C$/" + m, "a/.../" + m, "a/.. /" + m, "a/CON", "nul.txt",
        "a/b:stream.txt", "..", "",
    };
    for (const std::string& name : unsafe) {
        SCOPED_TRACE(name);
        // A harmless entry first: ExtractAll must refuse before writing it.
        const Archive archive(MakeZip({{"ok.txt", "fine", 8}, {name, "escaped", 8}}));
        const ZipReader& reader = archive.Reader;
        // The target lies two levels below the root, so a name that climbs one level too far lands
        // in sandbox, where the tree check sees it.
        const std::wstring target = Path(L"sandbox\\target");
        fs::create_directories(target);
        try {
            reader.ExtractAll(target);
            ADD_FAILURE() << "ExtractAll accepted the name";
        } catch (const EZipError& e) {
            EXPECT_NE(e.Message().find(L"not safe"), std::wstring::npos) << Core::ToUtf8(e.Message());
        }
        EXPECT_THROW(reader.ExtractTo(1, target), EZipError);
        // Neither ok.txt nor the unsafe entry may appear. The names are thus checked for the whole
        // archive before the first write.
        EXPECT_EQ(Tree(), (std::vector<std::wstring>{L"sandbox/", L"sandbox/target/"}));
        EXPECT_EQ(reader.Read(1), "escaped");  // reading into memory is harmless
        fs::remove_all(Path(L"sandbox"));
    }
    // Rooted and drive names would leave the test folder altogether, so the places they could
    // reach are looked at separately.
    for (const std::wstring& outside : {Core::TempFolder() + marker, L"C:\\" + marker, L"C:\\windows\\" + marker})
        EXPECT_FALSE(Core::FileExists(outside)) << Core::ToUtf8(outside);
}

TEST(ZipNames, IsSafeEntryName) {
    struct Case { const wchar_t* name; bool safe; };
    // A name fails as soon as one of its parts does. Device names count in either case and with an
    // extension, so "con.txt" is refused, while "console.txt" and "COM10" merely resemble one.
    // Dots alone, or dots with spaces, are refused as a part, but "..file" and "file.." pass.
    // Doubled separators are accepted.
    const Case cases[] = {
        {L"file.txt", true}, {L"a/b/c.txt", true}, {L"folder/", true}, {L"a\\b.txt", true}, {L"a//b.txt", true},
        {L"..file", true}, {L"file..", true}, {L"a/..b/c", true}, {L"a.b.c/d", true}, {L".hidden", true},
        {L"\u65e5\u672c\u8a9e/\u30d5\u30a1\u30a4\u30eb.txt", true}, {L"console.txt", true}, {L"COM10", true},
        {L"nul2.txt", true}, {L"a b/c d.txt", true},
        {L"", false}, {L"/", false}, {L"/etc/passwd", false}, {L"\\Windows\\x.dll", false},
        {L"\\\\server\\share\\x", false}, {L"\\\\?\\C:\\x", false}, {L"C:\\x.txt", false}, {L"C:x.txt", false},
        {L"c:/x.txt", false}, {L"a/b:c", false}, {L"..", false}, {L"../x", false}, {L"a/../x", false},
        {L"a/..", false}, {L"a\\..\\x", false}, {L".", false}, {L"./x", false}, {L"...", false}, {L"a/... /b", false},
        {L"a/ /b", false}, {L"a\tb", false}, {L"a?.txt", false},
        {L"a*.txt", false}, {L"a<b", false}, {L"a>b", false}, {L"a|b", false}, {L"a\"b", false},
        {L"CON", false}, {L"con.txt", false}, {L"a/Aux/b.txt", false}, {L"PRN", false}, {L"nul .txt", false},
        {L"COM1", false}, {L"lpt9.log", false}, {L"COM\u00b9", false}, {L"CONOUT$", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Core::IsSafeEntryName(c.name), c.safe) << Core::ToUtf8(c.name);
    // The length is given by hand because the table's plain pointers would end at the NUL and test
    // only "a".
    EXPECT_FALSE(Core::IsSafeEntryName(std::wstring_view(L"a\0b", 3)));  // a NUL would cut the path short
}

TEST_F(ZipFolder, WriteFailuresThrowInOutErrorsNamingThePath) {
    const Archive archive(MakeZip({{"blocked/file.txt", "x", 8}, {"locked.txt", "y", 8}}));
    const ZipReader& reader = archive.Reader;
    const std::wstring target = Path(L"t");
    fs::create_directories(target);
    // A file where a folder must go.
    Core::WriteFileBytes(Path(L"t\\blocked"), "I am a file");
    try {
        reader.ExtractTo(0, target);
        ADD_FAILURE() << "no error";
    } catch (const Core::EInOutError& e) {
        // The path in the message is that of the file in the way, not of the entry that was to go
        // below it.
        EXPECT_NE(e.Message().find(Path(L"t\\blocked")), std::wstring::npos) << Core::ToUtf8(e.Message());
    }
    // A file held open without sharing.
    Core::unique_file held(::CreateFileW(Path(L"t\\locked.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    // The handle is opened with share mode 0, so while it lives no other open of the file can
    // succeed.
    ASSERT_TRUE(held);
    try {
        reader.ExtractTo(1, target);
        ADD_FAILURE() << "no error";
    } catch (const Core::EInOutError& e) {
        EXPECT_NE(e.Message().find(Path(L"t\\locked.txt")), std::wstring::npos) << Core::ToUtf8(e.Message());
    }
    // Closing the handle removes the obstacle, and the same reader must then succeed: an earlier
    // failure leaves it usable.
    held.Reset();
    EXPECT_EQ(reader.ExtractTo(1, target), Path(L"t\\locked.txt"));
    EXPECT_EQ(ReadFile(Path(L"t\\locked.txt")), "y");
    // The same file in the way of ExtractAll, whose threads make the folders their files go into.
    try {
        reader.ExtractAll(target);
        ADD_FAILURE() << "no error";
    } catch (const Core::EInOutError& e) {
        EXPECT_NE(e.Message().find(Path(L"t\\blocked")), std::wstring::npos) << Core::ToUtf8(e.Message());
    }
    // The obstructing file must survive both attempts; it is neither replaced nor deleted to make
    // room for the folder.
    EXPECT_EQ(ReadFile(Path(L"t\\blocked")), "I am a file");
}

TEST_F(ZipFolder, OpeningMissingOrNonZipFilesFails) {
    // A file that cannot be opened is an I/O error, while one that opens but holds no archive is a
    // zip error.
    EXPECT_THROW(ZipReader::FromFile(Path(L"missing.zip")), Core::EInOutError);
    Core::WriteFileBytes(Path(L"empty.zip"), "");
    EXPECT_THROW(ZipReader::FromFile(Path(L"empty.zip")), EZipError);
    Core::WriteFileBytes(Path(L"text.zip"), Text(5000));
    try {
        ZipReader::FromFile(Path(L"text.zip"));
        ADD_FAILURE() << "no error";
    } catch (const EZipError& e) {
        // The reader gets only bytes when it works from memory; opened from a file, its error has
        // to say which file was meant.
        EXPECT_NE(e.Message().find(Path(L"text.zip")), std::wstring::npos) << Core::ToUtf8(e.Message());
    }
}

TEST_F(ZipFolder, ALongTargetPathStillWorks) {
    // Each round adds 26 characters until there are at least 300, well past the 260 of MAX_PATH.
    // The folders do not exist yet, so the extraction must create them as well.
    std::wstring target = FRoot;
    while (target.size() < 300) target += L"\\a-rather-long-folder-name";
    const Archive archive(MakeZip({{"deeper/file.txt", "far away", 8}}));
    const ZipReader& reader = archive.Reader;
    const std::wstring path = reader.ExtractTo(0, target);
    EXPECT_GT(path.size(), size_t(MAX_PATH));
    // The returned path has no prefix, so it is added here to read a file this deep.
    EXPECT_EQ(ReadFile(L"\\\\?\\" + path), "far away");
}

// ---- A large entry, streamed ----

// Pseudo-random bytes in runs, so that deflate has something to do but the data is not a pattern.
class Stream {
public:
    // The seed must not be zero: the shifts and XORs would keep the state at zero for good. Equal
    // seeds give equal bytes, so a test can produce the expected data again without storing it.
    explicit Stream(uint64_t seed) : FState(seed) {}
    void Fill(uint8_t* out, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            if (FRun == 0) {
                // One xorshift step for each run. The low byte becomes the value and the bits
                // above it choose the length, from 1 to 24. The unfinished run is kept between
                // calls, so the bytes do not depend on how the output is cut into chunks.
                FState ^= FState << 13; FState ^= FState >> 7; FState ^= FState << 17;
                FByte = uint8_t(FState);
                FRun = 1 + (FState >> 8) % 24;
            }
            out[i] = FByte;
            --FRun;
        }
    }
private:
    uint64_t FState;
    uint8_t FByte = 0;
    unsigned FRun = 0;
};

// Writes a one-entry archive of Size pseudo-random bytes without holding them in memory.
uint32_t WriteLargeZip(const std::wstring& path, uint64_t size, uint64_t seed, uint64_t& compressed) {
    FILE* file = _wfopen(path.c_str(), L"wb");
    EXPECT_NE(file, nullptr);
    const std::string name = "big/random.bin";
    std::string header;
    Put32(header, 0x04034b50); Put16(header, 20); Put16(header, 0x800); Put16(header, 8); Put32(header, TestDosTime);
    // The CRC and both sizes are not known before the data has been compressed, so zeros hold
    // their place until the end.
    Put32(header, 0); Put32(header, 0); Put32(header, 0); Put16(header, uint32_t(name.size())); Put16(header, 0);
    header += name;
    fwrite(header.data(), 1, header.size(), file);
    z_stream z{};
    // Level 1 is the fastest, which matters more here than a small file.
    deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> in(1 << 20), out(1 << 20);
    Stream stream(seed);
    uint32_t crc = 0;
    uint64_t done = 0;
    compressed = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        // New input is made only when deflate has used up the last buffer. It may need several
        // rounds for one buffer, each with the output buffer emptied.
        if (z.avail_in == 0 && done < size) {
            const size_t n = size_t(std::min<uint64_t>(in.size(), size - done));
            stream.Fill(in.data(), n);
            crc = uint32_t(crc32_z(crc, in.data(), n));
            z.next_in = in.data();
            z.avail_in = uInt(n);
            done += n;
        }
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        // Once all input has been handed over, every call passes Z_FINISH until deflate reports
        // the end of the stream. Before that, ending early would cut the data short.
        status = deflate(&z, done == size ? Z_FINISH : Z_NO_FLUSH);
        fwrite(out.data(), 1, out.size() - z.avail_out, file);
        compressed += out.size() - z.avail_out;
    }
    deflateEnd(&z);
    std::string directory;
    Put32(directory, 0x02014b50); Put16(directory, 20); Put16(directory, 20); Put16(directory, 0x800); Put16(directory, 8);
    Put32(directory, TestDosTime); Put32(directory, crc); Put32(directory, uint32_t(compressed)); Put32(directory, uint32_t(size));
    Put16(directory, uint32_t(name.size())); Put16(directory, 0); Put16(directory, 0); Put16(directory, 0); Put16(directory, 0);
    Put32(directory, 0); Put32(directory, 0);
    directory += name;
    const uint64_t directoryOffset = header.size() + compressed;
    Put32(directory, 0x06054b50); Put16(directory, 0); Put16(directory, 0); Put16(directory, 1); Put16(directory, 1);
    // A central record has 46 fixed bytes plus the name; with its 14 characters that makes 60. The
    // offsets and sizes are written as 32 bits, so the archive has to stay below 4 GiB.
    Put32(directory, 46 + uint32_t(name.size())); Put32(directory, uint32_t(directoryOffset)); Put16(directory, 0);
    fwrite(directory.data(), 1, directory.size(), file);
    // The local header's CRC and sizes, now known.
    std::string sizes;
    Put32(sizes, crc); Put32(sizes, uint32_t(compressed)); Put32(sizes, uint32_t(size));
    // The CRC follows the signature, version, flags, method and time: 4 + 2 + 2 + 2 + 4 = 14. The
    // three values overwrite the zeros written at the start.
    fseek(file, 14, SEEK_SET);
    fwrite(sizes.data(), 1, sizes.size(), file);
    fclose(file);
    return crc;
}

// The largest working set seen while an action runs, above the one before it.
size_t WorkingSetGrowth(const std::function<void()>& action) {
    auto workingSet = [] {
        PROCESS_MEMORY_COUNTERS counters{};
        ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
        return counters.WorkingSetSize;
    };
    const size_t before = workingSet();
    std::atomic<bool> done{false};
    std::atomic<size_t> peak{before};
    // Samples every 2 ms in a thread of its own, because memory that is released before the action
    // returns would not show in a measurement afterwards.
    std::thread watcher([&] {
        while (!done) {
            const size_t now = workingSet();
            if (now > peak) peak = now;
            ::Sleep(2);
        }
    });
    action();
    // One last sample on this thread covers an action that ends before the watcher has looked even
    // once.
    const size_t now = workingSet();
    if (now > peak) peak = now;
    done = true;
    watcher.join();
    // The peak starts at the first measurement and is only ever raised, so this difference cannot
    // go below zero.
    return peak - before;
}

TEST_F(ZipFolder, ALargeEntryIsStreamedWithBoundedMemoryAndChecked) {
    const uint64_t size = 48ull << 20;
    const uint64_t seed = 0x9E3779B97F4A7C15ull;
    uint64_t compressed = 0;
    const std::wstring archive = Path(L"large.zip");
    const uint32_t crc = WriteLargeZip(archive, size, seed, compressed);
    // Gives the memory limit below its meaning: with less than 16 MiB of archive and 16 MiB of
    // allowance, the limit stays under the 48 MiB of output.
    ASSERT_LT(compressed, size / 3);

    const ZipReader reader = ZipReader::FromFile(archive);
    ASSERT_EQ(reader.Entries().size(), 1u);
    EXPECT_EQ(reader.Entries()[0].Size, size);
    EXPECT_EQ(reader.Entries()[0].Crc32, crc);

    std::wstring path;
    const size_t extractGrowth = WorkingSetGrowth([&] { path = reader.ExtractTo(0, Path(L"out")); });
    // The mapped archive pages may count; the 48 MB of output must not.
    EXPECT_LT(extractGrowth, compressed + (16u << 20)) << "working set grew by " << extractGrowth;

    // Compare the written file with the stream, chunk by chunk.
    Core::unique_file file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    LARGE_INTEGER fileSize{};
    ::GetFileSizeEx(file.Get(), &fileSize);
    EXPECT_EQ(uint64_t(fileSize.QuadPart), size);
    // The same seed repeats the bytes that WriteLargeZip compressed, so the original never has to
    // be kept.
    Stream expected(seed);
    std::vector<uint8_t> want(1 << 20), got(1 << 20);
    for (uint64_t done = 0; done < size; done += want.size()) {
        DWORD read = 0;
        ASSERT_TRUE(::ReadFile(file.Get(), got.data(), DWORD(got.size()), &read, nullptr));
        // The size is a whole number of MiB, so every read must fill the buffer, the last one
        // included.
        ASSERT_EQ(read, got.size());
        expected.Fill(want.data(), want.size());
        ASSERT_EQ(want, got) << "differs in the MiB at " << done;
    }
    file.Reset();

    // Reading into memory must hold the whole entry: the measurement can see such growth.
    std::string whole;
    const size_t readGrowth = WorkingSetGrowth([&] { whole = reader.Read(0); });
    // The CRC was computed while the data was generated, which makes it independent of the reader.
    EXPECT_EQ(CrcOf(whole), crc);
    // The string holds all 48 MiB. Growth of more than 40 shows that the measurement works, so the
    // small figure for the extraction can be believed.
    EXPECT_GT(readGrowth, size_t(40) << 20);
    std::printf("archive %llu bytes; working set grew %llu KiB while extracting, %llu KiB while reading\n",
                (unsigned long long)compressed, (unsigned long long)extractGrowth >> 10, (unsigned long long)readGrowth >> 10);
}

TEST_F(ZipFolder, ADamagedLargeEntryLeavesNoPartialFile) {
    uint64_t compressed = 0;
    const std::wstring archive = Path(L"large.zip");
    WriteLargeZip(archive, 3ull << 20, 42, compressed);
    // Flip one byte late in the deflate data: the damage shows only after much has been written.
    std::string bytes = ReadFile(archive);
    // The deflate data starts at 44, after 30 bytes of header and 14 of name. Nine tenths of the
    // way into it, most of the 3 MiB has been decompressed before the damage is met.
    const size_t at = 44 + size_t(compressed) * 9 / 10;
    bytes[at] = char(bytes[at] ^ 0x10);
    Core::WriteFileBytes(archive, bytes);
    const ZipReader reader = ZipReader::FromFile(archive);
    EXPECT_THROW(reader.ExtractAll(Path(L"out")), EZipError);
    // The output is larger than one buffer, so part of it may be on disk when the error comes;
    // none of it may remain under the final name.
    EXPECT_FALSE(Core::FileExists(Path(L"out\\big\\random.bin")));
}

}  // namespace
