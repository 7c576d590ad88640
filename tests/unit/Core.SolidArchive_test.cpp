// The solid archive reader writing to disk (the installer's extraction of an "lzma" payload), and the
// payload archive picking its reader by the signature. The archive below was written by Python's lzma
// module (tests/fuzz/make_seeds.py, solid_of): 4 entries in 2 blocks, 64 KiB dictionary.
#include "Core.PayloadArchive.h"
#include "Core.Files.h"
#include "Core.Strings.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The length is passed because the bytes contain zeros: without it the constructor would stop at
// the first one. The string lives for the whole run, so a reader made over Archive.data() in a
// test does not outlast its bytes.
const std::string Archive(
    "\x56\x4c\x5a\x41\x01\x00\x5d\x00\x00\x00\x01\x00\x02\x00\x00\x00\x04\x00\x00\x00\x8b\x00\x00\x00\x42\x5e\x51\x95\x50\xdc\xc8\xc3\x16\x00\x00\x00\x00\x00\x00\x00\x58\x02\x00\x00\x00\x00\x00\x00\x02\x00"
    "\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x2c\x05\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x58\x02\x00\x00\x00\x00\x00\x00\x91\x45\xa2\x03\x05\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x04\x00\x01\x00\x00\x04\x00\x00\x00\x00\x00\x00\x26\x4c\x0b\xb7\x09\x00\x00\x00\x2c\x01\x00\x00\x00\x00\x00\x00\xae\x93\xb4\x75\x09\x00\x00\x00\x61\x2e\x74\x78\x74\x73"
    "\x75\x62\x2f\x73\x75\x62\x2f\x62\x2e\x62\x69\x6e\x73\x75\x62\x2f\x63\x2e\x74\x78\x74\x00\x30\x9b\x0a\x67\x24\x8e\xf2\xb6\x9b\xe3\x81\x8c\x5d\x36\x07\xff\xff\xfc\xc6\xc0\x00\x00\x00\x00\x52\x50\x0a\x84"
    "\xf9\x9b\xb2\x80\x21\xa9\x69\xd6\x27\xe0\x3e\x06\x5a\x5f\x04\x8d\x53\xd4\x04\xba\x39\x57\x05\x09\xc1\x55\x24\xde\x9d\xb8\x71\x59\x31\x60\xa1\x9f\xf9\x6f\x49\x73\xf2\xc8\xea\x8c\xba\x1a\x8b\x29\x69\x21"
    "\x80\xfe\x33\x83\x66\xaf\x46\x6d\xec\x9e\x89\x8a\x0b\x83\xf0\x3c\x0e\x89\x8e\x3f\xed\x5f\xe7\x9e\x90\xd9\x1c\xff\x32\xf4\xb2\xe0\x39\x51\xb2\xd2\x14\x15\xb4\xc5\x71\xba\xdb\x06\xe3\x79\x9a\x9f\xbb\x38"
    "\xc1\xb0\x00\xac\x93\x0b\xaa\x06\x19\x03\x12\x08\x15\x5b\x9b\xc8\x48\xf0\x32\x2e\xfe\x2d\xa0\x87\xc8\xf0\xa4\xe0\xd2\x51\xeb\x8d\x67\x56\x92\xb2\x4d\x84\xc5\xf1\x86\x31\xdf\x6a\x62\x5b\xc2\x79\x2d\xd9"
    "\xf7\x3c\x73\xba\x74\x74\x07\xd8\x3c\xa9\x56\x22\x24\xa1\x66\xf8\x5a\x84\x5f\x30\x67\xd2\xf6\x4b\x49\x2e\x7f\x20\xeb\xdb\xf8\x10\x0e\x94\x78\x77\xc7\x3f\x6b\xef\xb4\xcd\x95\xe2\x6f\xf6\x44\x6e\x06\xcf"
    "\x0b\x82\x1a\xcb\xdb\x7a\xf0\x57\x8d\x98\xff\x90\xc0\x3e\xe6\xc1\x12\x41\x75\xee\x03\x28\x96\xeb\x13\xfb\xa7\x28\xcc\xaf\x2c\xd5\xe5\xa2\x66\xec\xb3\x97\xee\x3e\x55\xb8\xc9\x80\xff\xff\xf6\xf2\x52\x20",
    450);

// Entries: a.txt (block 0), sub/ (block 0), sub/b.bin and sub/c.txt (block 1).
const std::string AText = [] { std::string s; for (int i = 0; i < 100; ++i) s += "alpha "; return s; }();
// Every byte value from 0 to 255, four times over: 1024 bytes. Zeros and line-end bytes are among
// them, so a text-mode write or a cut at a zero would show.
const std::string BBin = [] { std::string s; for (int i = 0; i < 1024; ++i) s += static_cast<char>(i & 0xFF); return s; }();
const std::string CText = [] { std::string s; for (int i = 0; i < 50; ++i) s += "gamma\n"; return s; }();

// Offset of the first entry record: 32 bytes of header, then 24 for each of the 2 blocks, which
// makes 80. Entry records take 16 bytes each, so entry 2 starts at 80 + 2 * 16 = 112.
constexpr size_t EntryRecords = 32 + 2 * 24;

// Overwrites four bytes in place, lowest byte first: 0x01020304 is stored as 04 03 02 01. The
// string is not grown, so at + 3 must lie inside it.
void Put32(std::string& b, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(value >> (8 * i));
}
// The CRCs made to fit again, so that the check behind them is reached.
std::string Fixed(std::string b) {
    // The catalogue's length, from the two low bytes of its field; that is enough while the
    // catalogue stays below 64 KiB.
    const uint32_t catalogue = static_cast<uint8_t>(b[20]) | static_cast<uint8_t>(b[21]) << 8;
    // The catalogue's CRC has to be written first: it sits at bytes 24 to 27, which the header's
    // CRC on the next line covers.
    Put32(b, 24, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(b.data()) + 32, catalogue)));
    Put32(b, 28, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(b.data()), 28)));
    return b;
}

// Gives each test an empty folder of its own and removes it afterwards.
class SolidFolder : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        // The process id separates test programs running at the same time, and the counter
        // separates tests that start within one clock tick.
        FRoot = Core::TempFolder() + L"vels_solid_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                std::to_wstring(::GetTickCount64()) + L"_" + std::to_wstring(++counter);
        ASSERT_TRUE(Core::ForceDirectories(FRoot));
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(fs::path(FRoot), ignored);
    }
    std::wstring Path(const std::wstring& relative) const { return FRoot + L"\\" + relative; }
    std::wstring FRoot;
};

TEST_F(SolidFolder, EveryFileIsWrittenByteForByteAndReportedInOrder) {
    const Core::SolidReader reader = Core::SolidReader::FromMemory(Archive.data(), Archive.size());
    ASSERT_EQ(reader.Blocks().size(), 2u);
    std::vector<size_t> reported;
    reader.ExtractAll(Path(L"out"), [&](size_t index, const std::wstring&) { reported.push_back(index); });
    // The folder entry, index 1, is reported like a file.
    EXPECT_EQ(reported, (std::vector<size_t>{0, 1, 2, 3}));
    EXPECT_EQ(Core::ReadFileBytes(Path(L"out\\a.txt")), AText);
    EXPECT_TRUE(Core::DirectoryExists(Path(L"out\\sub")));
    EXPECT_EQ(Core::ReadFileBytes(Path(L"out\\sub\\b.bin")), BBin);
    EXPECT_EQ(Core::ReadFileBytes(Path(L"out\\sub\\c.txt")), CText);
}

// Damages one stored CRC-32 at a time. The file it belongs to must be gone after the error, while
// a file from a block finished earlier stays.
TEST_F(SolidFolder, AFileThatFailsItsCheckIsNotKept) {
    const struct {
        const char* Name;
        size_t Entry;         // whose CRC-32 is made wrong
        const wchar_t* Gone;  // the file that must not exist afterwards
        const wchar_t* Kept;  // a file of an earlier block, written whole (later blocks stop at an error)
    } cases[] = {
        {"first file of the second block", 2, L"sub\\b.bin", L"a.txt"},
        {"last file of the second block", 3, L"sub\\c.txt", L"a.txt"},
        {"file of the first block", 0, L"a.txt", nullptr},
    };
    for (const auto& c : cases) {
        std::string damaged = Archive;
        // The CRC-32 sits 8 bytes into the entry record. For entry 2 that is 80 + 32 + 8 = 120,
        // and flipping one bit there is enough.
        damaged[EntryRecords + c.Entry * 16 + 8] ^= 1;
        // Without this the archive's own checksums would no longer match, and the entry's check
        // would not be what is tested.
        damaged = Fixed(damaged);
        const Core::SolidReader reader = Core::SolidReader::FromMemory(damaged.data(), damaged.size());
        // Each case extracts into its own folder, named by the entry's number, so files left by
        // one case cannot satisfy or spoil the next.
        const std::wstring target = Path(Core::FromUtf8(std::to_string(c.Entry)));
        try {
            reader.ExtractAll(target);
            ADD_FAILURE() << c.Name << ": extracted";
        } catch (const Core::ESolidArchiveError& e) {
            EXPECT_NE(std::string(e.what()).find("fails its CRC-32 check"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(Core::FileExists(target + L"\\" + c.Gone)) << c.Name;
        // Null for the first block, which has no earlier block whose file could remain.
        if (c.Kept) {
            EXPECT_TRUE(Core::FileExists(target + L"\\" + c.Kept)) << c.Name << ": an earlier block is whole";
        }
    }
}

TEST_F(SolidFolder, AHostileNameIsRefusedBeforeAnythingIsWritten) {
    std::string hostile = Archive;
    // The names follow the 4 entry records, at 80 + 4 * 16 = 144. The replacement is 5 bytes like
    // the original, so no name after it moves and no stored length has to change.
    const size_t names = EntryRecords + 4 * 16;
    hostile.replace(names, 5, "../a.");  // "a.txt" becomes "../a."
    hostile = Fixed(hostile);
    // The refusal comes from opening the archive, before a target folder is even given.
    EXPECT_THROW(Core::SolidReader::FromMemory(hostile.data(), hostile.size()), Core::ESolidArchiveError);
    EXPECT_THROW(Core::PayloadArchive::FromMemory(hostile.data(), hostile.size()), Core::ESolidArchiveError);
    EXPECT_TRUE(fs::is_empty(fs::path(FRoot)));
}

TEST(PayloadArchive, TheSignaturePicksTheReader) {
    const Core::PayloadArchive solid = Core::PayloadArchive::FromMemory(Archive.data(), Archive.size());
    EXPECT_TRUE(solid.IsSolid());
    const std::vector<Core::PayloadItem> items = solid.Items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1].Name, L"sub/");
    EXPECT_EQ(items[2].Size, BBin.size());
    // Anything else is read as a zip archive, whose reader names what it found.
    const std::string notZip = "PK but nothing else, and longer than an end record";
    // The text is longer than the 22 bytes of a zip end record, so its length alone does not rule
    // it out.
    try {
        Core::PayloadArchive::FromMemory(notZip.data(), notZip.size());
        ADD_FAILURE() << "opened";
    } catch (const Core::EZipError& e) {
        EXPECT_NE(std::string(e.what()).find("Zip archive"), std::string::npos) << e.what();
    }
}

}  // namespace
