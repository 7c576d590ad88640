// The LZMA encoder against the installer's decoder, and the solid payload archive from VelsPack's writer
// through the installer's reader (core/, built natively from the same sources): round trips, and tables
// of damaged streams and catalogues, each refused with a message naming what is wrong.
#include "Core.Lzma.h"
#include "Core.PackedCode.h"
#include "Core.Strings.h"
#include "Core.SolidArchive.h"
#include "LzmaEncoder.h"
#include "PackedCodeWriter.h"
#include "SolidWriter.h"
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <zlib.h>
#include <random>

namespace {

using Core::ESolidArchiveError;
using Core::SolidReader;

// The generator's sequence is fixed by the C++ standard, so one seed gives the same bytes on every
// run. Only the low byte of each draw is kept; the result has no pattern to compress.
std::string Random(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>(random());
    return out;
}

// Text-like data with repeats near and far: what the parser's choices matter for.
std::string Mixed(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    const char* words[] = {"alpha ", "beta ", "gamma\n", "delta ", "\x00\x01\x02", "epsilon ", "MZ\x90"};
    std::string out;
    while (out.size() < size) {
        if (random() % 9 == 0 && out.size() > 100) {
            // More than 100 bytes exist here, so the subtraction cannot wrap. The start leaves at
            // least 51 bytes to the end and at most 49 are taken, so substr never comes back
            // short.
            const size_t from = random() % (out.size() - 50);
            out += out.substr(from, 10 + random() % 40);
        } else {
            out += words[random() % 7];
        }
    }
    // The loop stops at or past the size: a copy begun one byte short can overshoot by 48 bytes.
    // The cut makes the length exact, which the callers' block and size arithmetic counts on.
    out.resize(size);
    return out;
}

std::string Decode(const std::string& alone) {
    return Core::DecodeLzmaAlone(reinterpret_cast<const uint8_t*>(alone.data()), alone.size(), 1u << 30);
}

std::string Encode(const std::string& data, const Pack::LzmaOptions& options = {}) {
    return Pack::LzmaEncodeAlone(reinterpret_cast<const uint8_t*>(data.data()), data.size(), options);
}

// Each case is encoded with its own options and decoded from the stream alone, since the header
// carries the properties and the dictionary size.
TEST(Lzma, EveryKindOfDataComesBackWhole) {
    Pack::LzmaOptions small;
    small.DictionarySize = 4096;  // a window far smaller than the data: distances and wrapping are bounded
    Pack::LzmaOptions wide;
    wide.Lc = 0;
    wide.Lp = 2;
    wide.Pb = 0;
    const struct {
        const char* Name;
        std::string Data;
        Pack::LzmaOptions Options;
    } cases[] = {
        {"empty", "", {}},
        {"one byte", "x", {}},
        {"zeros", std::string(3 << 20, '\0'), {}},
        {"random", Random(200000, 1), {}},
        {"mixed", Mixed(1 << 20, 2), {}},
        {"mixed, 4 KiB window", Mixed(300000, 3), small},
        {"repeats farther than the window", Random(5000, 4) + Random(5000, 4) + Mixed(10000, 5) + Random(5000, 4), small},
        {"other lc, lp, pb", Mixed(200000, 6), wide},
    };
    for (const auto& c : cases) {
        const std::string packed = Encode(c.Data, c.Options);
        EXPECT_EQ(Decode(packed), c.Data) << c.Name;
        // Random bytes cannot shrink and short inputs may not, so only the larger patterned cases
        // must pack to under half. The name is wrapped in a std::string because comparing two char
        // pointers would compare addresses, not text.
        if (c.Data.size() > 100000 && std::string(c.Name) != "random") {
            EXPECT_LT(packed.size(), c.Data.size() / 2) << c.Name;
        }
    }
}

TEST(Lzma, DamagedStreamsAreErrorsNeverWrongData) {
    const std::string data = Mixed(100000, 7);
    const std::string good = Encode(data);
    std::string firstByte = good;
    // The LZMA-alone header takes 13 bytes: properties at 0, dictionary size at 1 to 4, data size
    // at 5 to 12. Index 13 is therefore the first byte of the range coder, which is zero in a
    // valid stream.
    firstByte[13] = 1;
    std::string shorter = good;  // the header declares one byte less than the stream holds
    // The size is little-endian from byte 5. 100000 is 0x186A0, so one less is 0x1869F, stored as
    // 9F 86 01; the higher bytes are zero already.
    shorter[5] = static_cast<char>(data.size() - 1);
    shorter[6] = static_cast<char>((data.size() - 1) >> 8);
    shorter[7] = static_cast<char>((data.size() - 1) >> 16);
    std::string longer = good;
    // One byte is enough here: 0x186A0 becomes 0x186A1 without a carry. With a data size ending in
    // FF the next byte would have to change too.
    longer[5] = static_cast<char>(data.size() + 1);
    const struct {
        const char* Name;
        std::string Stream;
        // Part of the expected error text. An empty string is found in any text, so such a row
        // asks only for an ELzmaError, whatever it says.
        const char* Message;
    } cases[] = {
        {"first byte not zero", firstByte, "does not start like an LZMA stream"},
        {"cut in the middle", good.substr(0, good.size() / 2), "ends early"},
        {"cut before the end marker", good.substr(0, good.size() - 4), ""},
        {"header cut short", good.substr(0, 10), "header is cut short"},
        {"declared size one short", shorter, "more bytes than declared"},
        {"declared size one more", longer, "ends before its declared size"},
        {"properties out of range", std::string(1, '\xE1') + good.substr(1), "properties are out of range"},
    };
    for (const auto& c : cases) {
        try {
            const std::string out = Decode(c.Stream);
            ADD_FAILURE() << c.Name << ": decoded " << out.size() << " bytes";
        } catch (const Core::ELzmaError& e) {
            // Only ELzmaError is caught, so any other exception type fails the test as well.
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.Name << ": " << e.what();
        }
    }
    // Every flipped byte: an error, or (rarely) the very same data; never other data.
    std::mt19937 random(8);
    for (int i = 0; i < 200; ++i) {
        std::string damaged = good;
        // The offset skips the 13 header bytes and the range coder's first 5, and the modulus
        // keeps it below the end of the stream. The XOR value lies between 1 and 255, never 0, so
        // the byte really changes.
        damaged[13 + 5 + random() % (damaged.size() - 18)] ^= static_cast<char>(1 + random() % 255);
        try {
            EXPECT_EQ(Decode(damaged), data) << "flip " << i;
        } catch (const Core::ELzmaError&) {
        }
    }
}

// An archive made by the writer from sources in memory.
struct Archive {
    // Parallel lists: Data[i] is the content of Names[i], empty for a folder. Their order is the
    // order of the sources given to the writer, and the tests expect the reader's entries in it.
    std::vector<std::string> Names, Data;
    std::string Bytes;
};

Archive Make(uint64_t blockSize, unsigned threads = 2) {
    Archive a;
    // Other code depends on this list: Rename repeats the name lengths 14, 4, 12, 14, 13, 11, and
    // the damage table addresses entries by their index. A changed name, size or order must be
    // followed there.
    a.Names = {"FennikGrab.exe", "bin/", "data/big.bin", "data/empty.txt", "data/text.txt", "zz/last.dll"};
    a.Data = {Mixed(40000, 10), "", Random(30000, 11) + Mixed(30000, 12), "", Mixed(5000, 13), Mixed(20000, 14)};
    std::vector<Pack::ZipSource> sources;
    for (size_t i = 0; i < a.Names.size(); ++i) sources.push_back(Pack::ZipSource::InMemory(a.Names[i], a.Data[i]));
    TempFolder folder;
    {
        // The inner scope destroys the output object before the file is read back. The folder
        // lives until the function returns, and by then the bytes are in memory.
        Pack::OutputFile out(folder.Path / "a.vlza");
        Pack::SolidOptions options;
        options.BlockSize = blockSize;
        options.Threads = threads;
        options.Lzma.DictionarySize = 1 << 16;
        Pack::WriteSolid(sources, out, options);
        out.Commit();
    }
    a.Bytes = Pack::ReadWholeFile(folder.Path / "a.vlza", Pack::Exit::Output);
    return a;
}

// The reader works on the caller's bytes, so the string has to be a named variable. The deleted
// overload below turns Open(Make(1).Bytes) into a compile error instead of a dangling reader.
SolidReader Open(const std::string& bytes) { return SolidReader::FromMemory(bytes.data(), bytes.size()); }
SolidReader Open(std::string&&) = delete;  // the bytes must outlive the reader

TEST(SolidArchive, TheWritersFilesComeBackThroughTheReader) {
    for (uint64_t blockSize : {uint64_t{1}, uint64_t{30000}, uint64_t{1} << 30}) {
        const Archive a = Make(blockSize);
        const SolidReader reader = Open(a.Bytes);
        ASSERT_EQ(reader.Entries().size(), a.Names.size());
        // The data sizes are 40000, 0, 60000, 0, 5000 and 20000. At 30000 the first file fills
        // block 0 and the folder joins it, the second fills block 1 and the empty file joins it,
        // and the last two total 25000 in block 2. At size 1 each of the four files with data gets
        // its own block.
        EXPECT_EQ(reader.Blocks().size(), blockSize == 1 ? 4u : blockSize == 30000 ? 3u : 1u)
            << "a block closes once it holds the block size, before a file with data";
        for (size_t i = 0; i < a.Names.size(); ++i) {
            EXPECT_EQ(std::string(reader.Entries()[i].Name.begin(), reader.Entries()[i].Name.end()), a.Names[i]);
            EXPECT_EQ(reader.Entries()[i].IsDirectory(), a.Names[i].back() == '/');
            // The folder and the empty file go through Read too and must give an empty string.
            EXPECT_EQ(reader.Read(i), a.Data[i]) << a.Names[i];
        }
        EXPECT_NO_THROW(reader.Verify());
        EXPECT_EQ(reader.Properties().DictionarySize, 1u << 16);
    }
    EXPECT_EQ(Make(30000, 1).Bytes, Make(30000, 3).Bytes) << "the same bytes with any number of threads";
}

// A Windows program as far as the branch conversion cares: the headers with one code section from 0x200 to
// the end, holding calls (E8 and a relative target) of a few functions from everywhere, with other bytes
// between them.
std::string ProgramLike(size_t size, unsigned seed) {
    // Builds just enough of a PE file to be recognised as a program. The size must be above 0x200,
    // or the final resize would cut into the headers.
    std::mt19937 random(seed);
    std::string out(0x200, '\0');
    const auto put32 = [&](size_t at, uint32_t value) {
        for (int b = 0; b < 4; ++b) out[at + b] = static_cast<char>(value >> (8 * b));
    };
    out[0] = 'M', out[1] = 'Z';
    // The DOS header's field at 0x3C holds the offset of the PE signature.
    put32(0x3C, 0x80);
    put32(0x80, 0x00004550);                      // "PE\0\0"
    // One 32-bit write fills two 16-bit fields. The shift binds tighter than the OR, so the low
    // half is 0x8664 (x64) and the high half is the section count, 1.
    put32(0x84, 0x8664 | 1u << 16);               // machine, one section
    put32(0x80 + 20, 0xF0);                       // optional header size
    // The section table follows the 4-byte signature, the 20-byte file header and the optional
    // header: 0x80 + 24 + 0xF0 = 0x188. Its one 40-byte entry ends at 0x1B0, before the code at
    // 0x200.
    const size_t section = 0x80 + 24 + 0xF0;
    put32(section + 16, static_cast<uint32_t>(size - 0x200));  // raw size
    put32(section + 20, 0x200);                                // raw offset
    put32(section + 36, 0x60000020);                           // code
    const uint32_t functions[] = {0x1000, 0x2345, 0x8800, 0x10000, 0x3F000};
    // A round adds at most 7 filler bytes and a 5-byte call, 12 in all, so a margin of 16 keeps
    // the last call whole and inside the size.
    while (out.size() + 16 < size) {
        for (unsigned k = random() % 8; k > 0; --k) out += static_cast<char>(0x40 + random() % 64);
        // A call's operand counts from the end of its 5 bytes, so one function gets different
        // bytes at each place: 0x1000 called from 0x200 is 0xDFB, from 0x300 it is 0xCFB. Adding
        // the position back makes both 0x1000, a repeat LZMA can match. Targets behind the call
        // wrap as unsigned, which is the right two's complement operand.
        const uint32_t target = functions[random() % 5] - static_cast<uint32_t>(out.size() + 5);
        out += '\xE8';
        for (int b = 0; b < 4; ++b) out += static_cast<char>(target >> (8 * b));
    }
    out.resize(size, '\x90');
    return out;
}

// The code of programs is stored branch-converted, with positions in its own file, and comes back as it was;
// other files are stored as they are.
TEST(SolidArchive, ProgramsAreBranchConvertedEachFromItsOwnStart) {
    const std::string app = ProgramLike(90000, 1);
    struct File {
        std::string Name, Data;
    };
    // The cases are chosen by index: 0, 1 and 4 are programs, 2 is text, and 3 has a program's
    // name but only two bytes, so the name alone must not trigger conversion. The last entry
    // repeats the first one's data at another place in the block.
    const std::vector<File> files = {{"app.exe", app}, {"lib/core.dll", ProgramLike(70001, 2)},
                                     {"readme.txt", Mixed(50000, 3)}, {"tiny.exe", "MZ"}, {"lib/copy.dll", app}};
    // Packs the first count files, so that two calls with different counts show what the added
    // files cost.
    const auto write = [&](size_t count, bool conversion) {
        std::vector<Pack::ZipSource> sources;
        for (size_t i = 0; i < count; ++i) sources.push_back(Pack::ZipSource::InMemory(files[i].Name, files[i].Data));
        TempFolder folder;
        Pack::OutputFile out(folder.Path / "a.vlza");
        Pack::SolidOptions options;
        options.BlockSize = 1 << 20;  // one block
        // The window is larger than all five files together (about 300000 bytes), so the second
        // copy of the program can still reach the first.
        options.Lzma.DictionarySize = 1 << 20;
        options.BranchConversion = conversion;
        Pack::WriteSolid(sources, out, options);
        out.Commit();
        return Pack::ReadWholeFile(folder.Path / "a.vlza", Pack::Exit::Output);
    };
    const std::string converted = write(files.size(), true);
    const SolidReader reader = Open(converted);
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(reader.Entries()[i].BranchConverted, i != 2 && i != 3) << files[i].Name;
        EXPECT_EQ(reader.Read(i), files[i].Data) << files[i].Name;
    }
    EXPECT_NO_THROW(reader.Verify());
    const std::string unconverted = write(files.size(), false);
    EXPECT_FALSE(Open(unconverted).Entries()[0].BranchConverted);

    const std::string plain = write(3, false), programs = write(3, true);
    // Integer form of a tenth saved: the converted archive must stay below 90 percent of the plain
    // one. Both hold the two programs and the text file.
    EXPECT_LT(programs.size() * 10, plain.size() * 9) << "calls of the same functions code as repeats";
    // The two archives differ only by lib/copy.dll, so the difference is the price of 90000
    // repeated bytes. Had the conversion counted from the block's start, the copy's calls would
    // have come out different from the first's.
    EXPECT_LT(converted.size() - write(4, true).size(), 1000u)
        << "a second copy of a program converts as the first and costs next to nothing";
}

// Without a block size the payload is cut into a power of two of blocks of about equal size, none larger
// than the limit, so that they decode evenly on 2, 4, 8 cores.
TEST(SolidArchive, BlocksAreBalancedInAPowerOfTwoWithoutABlockSize) {
    struct Case {
        std::vector<uint64_t> Sizes;
        uint64_t Limit;
        std::vector<size_t> EntriesPerBlock;
    };
    // In the last row the 70000-byte file is over the limit by itself: it is not split, and takes
    // a block alone while the three small files share the other. In the third row the empty file
    // belongs to the block before it, which gives 4 and 3.
    const Case cases[] = {
        {{10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000}, 30000, {2, 2, 2, 2}},  // 80000 -> 4 x 20000
        {{10000, 10000, 10000, 10000, 10000, 10000}, 30000, {3, 3}},                       // exactly the limit each
        {{10000, 10000, 10000, 0, 10000, 10000, 10000}, 30000, {4, 3}},                    // an empty one stays behind
        {{5000, 5000, 5000}, 30000, {3}},                                                    // under the limit: one
        {{70000, 1000, 1000, 1000}, 30000, {1, 3}},                                          // a large file alone
    };
    for (const Case& c : cases) {
        std::vector<std::string> names, data;
        for (size_t i = 0; i < c.Sizes.size(); ++i) {
            names.push_back(std::string("f").append(std::to_string(i)).append(".bin"));
            // A seed for each file keeps the contents distinct, so data returned under the wrong
            // index would show.
            data.push_back(Mixed(static_cast<size_t>(c.Sizes[i]), static_cast<unsigned>(20 + i)));
        }
        std::vector<Pack::ZipSource> sources;
        for (size_t i = 0; i < names.size(); ++i) sources.push_back(Pack::ZipSource::InMemory(names[i], data[i]));
        TempFolder folder;
        Pack::OutputFile out(folder.Path / "a.vlza");
        Pack::SolidOptions options;
        // Only the limit is set; BlockSize keeps its default, which is what selects balancing.
        options.MaxBlockSize = c.Limit;
        options.Lzma.DictionarySize = 1 << 16;
        Pack::WriteSolid(sources, out, options);
        out.Commit();
        const std::string bytes = Pack::ReadWholeFile(folder.Path / "a.vlza", Pack::Exit::Output);
        const SolidReader reader = Open(bytes);
        std::vector<size_t> perBlock;
        for (const auto& block : reader.Blocks()) perBlock.push_back(block.EntryCount);
        EXPECT_EQ(perBlock, c.EntriesPerBlock) << "first size " << c.Sizes[0] << ", " << c.Sizes.size() << " files";
        for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(reader.Read(i), data[i]) << names[i];
    }
}

// A cut in front of a near-copy of the file before it loses what the copy would have found there; without a
// block size the cut moves to where the files after it have nothing in common with those before it.
TEST(SolidArchive, BlocksAreCutWhereANewDictionaryCostsLeast) {
    // 40000 random bytes, three near-copies of 8000 random bytes, 36000 other random bytes: the even cut of
    // two blocks (50000 each) falls in front of the third copy, the cheap one is in front of the last file.
    const std::string base = Random(8000, 31);
    std::vector<std::string> data = {Random(40000, 30), base, base, base, Random(36000, 32)};
    data[2][100] ^= 1;
    data[3][5000] ^= 1;
    std::vector<Pack::ZipSource> sources;
    const std::vector<std::string> names = {"a.bin", "b1.bin", "b2.bin", "b3.bin", "c.bin"};
    for (size_t i = 0; i < data.size(); ++i) sources.push_back(Pack::ZipSource::InMemory(names[i], data[i]));
    const auto write = [&](uint64_t blockSize) {
        TempFolder folder;
        Pack::OutputFile out(folder.Path / "a.vlza");
        Pack::SolidOptions options;
        options.BlockSize = blockSize;
        options.MaxBlockSize = 70000;
        options.Lzma.DictionarySize = 1 << 16;
        Pack::WriteSolid(sources, out, options);
        out.Commit();
        return Pack::ReadWholeFile(folder.Path / "a.vlza", Pack::Exit::Output);
    };
    const std::string chosen = write(0), even = write(50000);
    const SolidReader reader = Open(chosen);
    std::vector<size_t> perBlock;
    for (const auto& block : reader.Blocks()) perBlock.push_back(block.EntryCount);
    EXPECT_EQ(perBlock, (std::vector<size_t>{4, 1}));
    for (size_t i = 0; i < data.size(); ++i) EXPECT_EQ(reader.Read(i), data[i]) << names[i];
    std::vector<size_t> evenPerBlock;
    const SolidReader evenReader = Open(even);
    for (const auto& block : evenReader.Blocks()) evenPerBlock.push_back(block.EntryCount);
    EXPECT_EQ(evenPerBlock, (std::vector<size_t>{3, 2}));
    EXPECT_LT(chosen.size() + 6000, even.size()) << "the third copy costs next to nothing after the second";
}

// Catalogue layout of Make(30000): 3 blocks of 2 entries each.
constexpr size_t Blocks = 3, Entries = 6;
// A 32-byte header is followed by 24-byte block records, 16-byte entry records, then the names.
// Entry 4 is at 32 + 72 + 64 = 168.
constexpr size_t EntryAt(size_t i) { return 32 + Blocks * 24 + i * 16; }
// 32 + 72 + 96 = 200, the first byte of the first name.
constexpr size_t NamesAt = 32 + Blocks * 24 + Entries * 16;

// Little-endian whatever the host's order. There is no bounds check: four bytes must exist from
// the offset on.
void Put32(std::string& b, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(value >> (8 * i));
}
uint32_t Get32(const std::string& b, size_t at) {
    uint32_t v = 0;
    // The cast to uint8_t comes first because char may be signed: 0xF0 would widen to 0xFFFFFFF0
    // and set all the higher bits of the result.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    return v;
}
// The CRCs made to fit again, so that the check behind them is reached.
std::string Fixed(std::string b) {
    const uint32_t catalogueSize = Get32(b, 20);
    // The order matters. The header's CRC at 28 covers bytes 0 to 27, which include the
    // catalogue's CRC at 24, so this one must be written before the header's is computed.
    Put32(b, 24, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(b.data()) + 32, catalogueSize)));
    Put32(b, 28, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(b.data()), 28)));
    return b;
}
// The names lie one after another without separators, and their lengths are in the entry records.
// A name of another length would shift those behind it and trip a different check than the one
// meant. Entry 4 starts at 200 + 14 + 4 + 12 + 14 = 244.
std::string Rename(std::string b, size_t entry, const std::string& name) {
    size_t at = NamesAt;
    const std::vector<size_t> lengths = {14, 4, 12, 14, 13, 11};
    for (size_t i = 0; i < entry; ++i) at += lengths[i];
    EXPECT_EQ(name.size(), lengths[entry]) << "a test name must keep the length";
    b.replace(at, name.size(), name);
    return Fixed(b);
}
// Changes the block's declared size and one file's size by the same amount, so their sum still
// agrees and the archive opens; the lie shows only on decoding. A negative delta works through
// unsigned wrap-around.
std::string AddToBlockAndEntry(std::string b, size_t block, size_t entry, int delta) {
    Put32(b, 32 + block * 24 + 8, Get32(b, 32 + block * 24 + 8) + delta);
    Put32(b, EntryAt(entry), Get32(b, EntryAt(entry)) + delta);
    return Fixed(b);
}

// The installer's uninstaller is coded against the installer's own code: a preset history. The data
// comes back only with the very same preset; much of it is then coded as matches into the preset.
TEST(SolidArchive, ABlockCodedAgainstAPresetNeedsTheSamePreset) {
    const std::string preset = Mixed(60000, 30) + Random(20000, 31);
    // Mostly the preset again, changed here and there, as one program's code is much like the other's.
    std::string data = preset.substr(5000, 50000) + Mixed(3000, 32) + preset.substr(61000, 15000);
    // With 68000 bytes this changes 69 of them, so no match into the preset can run on for more
    // than 996 bytes.
    for (size_t i = 0; i < data.size(); i += 997) data[i] = static_cast<char>(data[i] ^ 0x5A);
    const auto* presetBytes = reinterpret_cast<const uint8_t*>(preset.data());

    // The raw stream: positions and the first literal's context count the preset in.
    std::string joined = preset + data;
    // The last argument marks where the data starts in the joined buffer: what lies before it is
    // history to match against and is not coded itself.
    const std::string stream = Pack::LzmaEncode(reinterpret_cast<const uint8_t*>(joined.data()), joined.size(), {},
                                                preset.size());
    // The last 15000 bytes of the data come from the preset's random part. Without the preset they
    // cannot shrink; with it they are mostly matches.
    EXPECT_LT(stream.size(), Pack::LzmaEncode(reinterpret_cast<const uint8_t*>(data.data()), data.size()).size() / 2);
    Core::LzmaProperties properties;
    ASSERT_TRUE(Core::LzmaProperties::FromByte(Pack::LzmaOptions{}.PropertiesByte(), properties));
    // The properties byte holds only lc, lp and pb, so the dictionary size has to be carried over
    // separately.
    properties.DictionarySize = Pack::LzmaOptions{}.DictionarySize;
    const auto decode = [&](std::span<const uint8_t> history) {
        // The declared size is the data's alone, although the coder's positions counted the preset
        // in.
        Core::LzmaDecoder decoder(properties, reinterpret_cast<const uint8_t*>(stream.data()), stream.size(),
                                  data.size(), true, history);
        std::string out;
        // An empty piece means the end. Each piece is copied out before the next is asked for.
        for (auto piece = decoder.Next(); !piece.empty(); piece = decoder.Next())
            out.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        return out;
    };
    EXPECT_EQ(decode({presetBytes, preset.size()}), data);
    EXPECT_THROW(decode({}), Core::ELzmaError) << "the first match reaches before the first byte";

    // A small dictionary keeps only the preset's last bytes; the coder and the decoder agree on which.
    Pack::LzmaOptions small;
    // 16384 bytes against a preset of 80000: most of the preset is out of reach from the start.
    small.DictionarySize = 1 << 14;
    const std::string near = Pack::LzmaEncode(reinterpret_cast<const uint8_t*>(joined.data()), joined.size(), small,
                                              preset.size());
    Core::LzmaProperties smallProperties = properties;
    smallProperties.DictionarySize = small.DictionarySize;
    Core::LzmaDecoder nearDecoder(smallProperties, reinterpret_cast<const uint8_t*>(near.data()), near.size(),
                                  data.size(), true, {presetBytes, preset.size()});
    std::string nearOut;
    for (auto piece = nearDecoder.Next(); !piece.empty(); piece = nearDecoder.Next())
        nearOut.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    EXPECT_EQ(nearOut, data);

    // In an archive: flagged in the header; without the preset a clear error, with another one no data.
    TempFolder folder;
    {
        Pack::OutputFile out(folder.Path / "u.vlza");
        Pack::SolidOptions options;
        options.Preset = preset;
        Pack::WriteSolid({Pack::ZipSource::InMemory("Uninstall.exe", data)}, out, options);
        out.Commit();
    }
    const std::string bytes = Pack::ReadWholeFile(folder.Path / "u.vlza", Pack::Exit::Output);
    // Byte 7 of the header holds the flags, and 1 marks an archive that needs a preset.
    EXPECT_EQ(bytes[7], '\x01');
    SolidReader reader = Open(bytes);
    EXPECT_TRUE(reader.NeedsPreset());
    try {
        reader.Read(0);
        ADD_FAILURE() << "read without its preset";
    } catch (const ESolidArchiveError& e) {
        EXPECT_NE(std::string(e.what()).find("not given"), std::string::npos) << e.what();
    }
    std::string other = preset;
    // Same length, one bit changed at offset 40000. That part of the preset was copied into the
    // data (at 35000, which the XOR loop leaves alone), so the wrong byte would end up in the
    // output if it were not refused.
    other[preset.size() - 40000] ^= 1;
    reader.UsePreset({reinterpret_cast<const uint8_t*>(other.data()), other.size()});
    EXPECT_THROW(reader.Read(0), ESolidArchiveError);
    // The same reader must work once it gets the right preset: the failed reads before leave
    // nothing behind.
    reader.UsePreset({presetBytes, preset.size()});
    EXPECT_EQ(reader.Read(0), data);
    const std::string plain = Make(1 << 30).Bytes;
    EXPECT_FALSE(Open(plain).NeedsPreset());
    // The checksums are made to fit again, so the refusal must come from the flag and not from the
    // header's CRC.
    const std::string unknownFlag = Fixed(plain.substr(0, 7) + '\x02' + plain.substr(8));
    try {
        Open(unknownFlag);
        ADD_FAILURE() << "unknown flag accepted";
    } catch (const ESolidArchiveError& e) {
        EXPECT_NE(std::string(e.what()).find("flags"), std::string::npos) << e.what();
    }
}

TEST(SolidArchive, DamagedOrHostileArchivesAreRefusedNamingWhatIsWrong) {
    const Archive a = Make(30000);
    const std::string& good = a.Bytes;
    // The offsets below hold only for three blocks, so the test stops here if the writer divides
    // the files differently.
    ASSERT_EQ(Open(good).Blocks().size(), Blocks);
    // The packed blocks follow the catalogue, whose size is at 20. The first field of a block
    // record is its packed size, so block 1's data starts at the sum of these two values.
    const uint64_t dataStart = 32 + Get32(good, 20);
    const uint64_t block0Packed = Get32(good, 32);
    // Overwrites four bytes, whatever the field's width: with(4, 2) also clears the properties and
    // flags at 6 and 7.
    auto with = [&](size_t at, uint32_t value) {
        std::string b = good;
        Put32(b, at, value);
        return Fixed(b);
    };
    std::string badHeaderCrc = good;
    // Left without Fixed, as the mismatch is the point here.
    badHeaderCrc[28] ^= 1;
    std::string badCatalogueCrc = good;
    // Changes the case of the first name's first letter, F to f. The header's CRC does not cover
    // the names and still fits, so the catalogue's own check must catch it.
    badCatalogueCrc[NamesAt] ^= 0x20;
    std::string badFileCrc = good;
    // The entry's field at 8 is the CRC of the file's data. With the catalogue's CRC fitted again
    // the archive opens, and the fault shows only once the file is decoded.
    badFileCrc[EntryAt(4) + 8] ^= 1;
    badFileCrc = Fixed(badFileCrc);
    std::string damagedData = good;
    // This lands 20 bytes into block 1. The header and catalogue CRCs do not cover packed data, so
    // nothing needs fitting and the archive still opens.
    damagedData[dataStart + block0Packed + 20] ^= 0x55;
    std::string badProperties = good;
    // The byte is (pb * 5 + lp) * 9 + lc, at most (4 * 5 + 4) * 9 + 8 = 224, so 225 is the first
    // value out of range.
    badProperties[6] = static_cast<char>(225);
    badProperties = Fixed(badProperties);

    // An entry's field at 12 packs the name's length in the low 16 bits and flags in the high
    // ones: 1 is a folder, 2 is converted data. So 4 | 3 << 16 is a 4-byte name with both flags,
    // and 4 << 16 is a flag the reader does not know.
    const struct {
        const char* Name;
        std::string Bytes;
        bool AtOpen;          // refused when the catalogue is read, before anything is decoded
        const char* Message;  // part of the error
    } cases[] = {
        {"not an archive", "VLZA but nothing else", true, "no signature"},
        {"header CRC", badHeaderCrc, true, "header is damaged"},
        {"format version", with(4, 2), true, "format version 2"},
        {"properties", badProperties, true, "LZMA properties (225)"},
        {"dictionary too small", with(8, 1024), true, "dictionary size 1024 is out of range"},
        {"dictionary too large", with(8, 1u << 30), true, "dictionary size 1073741824 is out of range"},
        {"catalogue CRC", badCatalogueCrc, true, "catalogue is damaged"},
        {"more blocks than entries", with(12, 7), true, "more blocks than entries"},
        {"parent folder", Rename(good, 2, "../x/big.bin"), true, "\"../x/big.bin\" is not safe"},
        {"drive letter", Rename(good, 4, "C:/text.txtxx"), true, "\"C:/text.txtxx\" is not safe"},
        {"absolute", Rename(good, 5, "/windows/xd"), true, "\"/windows/xd\" is not safe"},
        {"device name", Rename(good, 5, "zz/CON.dlll"), true, "\"zz/CON.dlll\" is not safe"},
        {"same name twice", Rename(good, 3, "FENNIKGRAB.EXE"), true, "\"FENNIKGRAB.EXE\" comes twice"},
        {"folder flag on a file", with(EntryAt(0) + 12, 14 | 1 << 16), true, "neither a file nor a folder"},
        {"block size does not match its files", with(32 + 8, Get32(good, 32 + 8) + 1), true, "block 0 declares"},
        {"block entry count", with(32 + 16, 7), true, "block 0 holds entries"},
        {"unknown entry flags", with(EntryAt(4) + 12, 13 | 4 << 16), true, "\"data/text.txt\" has unknown flags"},
        {"converted folder", with(EntryAt(1) + 12, 4 | 3 << 16), true, "\"bin/\" is a folder with converted data"},
        {"block field", with(32 + 24 + 20, 2), true, "block 1 has unknown fields"},
        {"truncated", good.substr(0, good.size() - 10), true, "block 2 lies outside the archive"},
        {"stray bytes", good + "xyz", true, "3 stray bytes follow the last block"},
        {"file CRC", badFileCrc, false, "\"data/text.txt\" (block 2) fails its CRC-32 check"},
        {"file and block one byte longer than the data", AddToBlockAndEntry(good, 2, 5, 1), false,
         "(block 2) is damaged: the LZMA data ends before its declared size"},
        {"file and block one byte shorter than the data", AddToBlockAndEntry(good, 2, 5, -1), false,
         "\"zz/last.dll\" (block 2)"},
        {"damaged LZMA data", damagedData, false, "(block 1)"},
    };
    for (const auto& c : cases) {
        try {
            const SolidReader reader = Open(c.Bytes);
            // Reached only if opening succeeded, so a row marked as refused at open fails here
            // even if Verify would throw the expected message afterwards.
            EXPECT_FALSE(c.AtOpen) << c.Name << ": opened";
            reader.Verify();
            ADD_FAILURE() << c.Name << ": verified";
        } catch (const ESolidArchiveError& e) {
            // The message is checked as well as the type, so a row refused for another reason than
            // its own still fails.
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.Name << ": " << e.what();
        }
    }
}

// The stub's packed program (core/Core.PackedCode.h): VelsPack's packing through the launcher's unpacking,
// and every damage a clear refusal, never a wrong program.
TEST(PackedCode, ProgramsComeBackWholeAndDamageIsRefused) {
    const std::string program = ProgramLike(300001, 7);
    const std::string packed = Pack::PackCode(program);
    const auto unpack = [](const std::string& bytes) {
        const std::vector<uint8_t> out = Core::UnpackCode({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
        return std::string(out.begin(), out.end());
    };
    EXPECT_EQ(unpack(packed), program);
    EXPECT_LT(packed.size() * 10, Encode(program).size() * 9) << "the calls are branch converted";
    const std::string text = Mixed(5000, 8);
    EXPECT_EQ(unpack(Pack::PackCode(text)), text) << "any file, not only a program";

    auto with = [&](size_t at, uint32_t value) {
        std::string b = packed;
        Put32(b, at, value);
        return b;
    };
    std::string changedByte = packed;
    changedByte[packed.size() / 2] ^= 0x55;
    std::string badProperties = packed;
    badProperties[12] = static_cast<char>(225);
    const struct {
        const char* Name;
        std::string Bytes;
        const char* Message;  // the start of the error
    } cases[] = {
        {"empty", "", "the packed program has no valid header"},
        {"not packed", "MZ" + packed.substr(2), "the packed program has no valid header"},
        {"header only", packed.substr(0, Core::PackedCode::HeaderSize), "the packed program is damaged"},
        {"cut short", packed.substr(0, packed.size() / 2), "the packed program "},
        {"a changed byte", changedByte, "the packed program "},
        {"wrong CRC", with(8, Get32(packed, 8) ^ 1), "the packed program fails its CRC check"},
        {"size zero", with(4, 0), "the packed program declares a size out of range"},
        {"size too large", with(4, Core::PackedCode::MaxUnpackedSize + 1), "the packed program declares a size out of range"},
        {"size one byte more", with(4, static_cast<uint32_t>(program.size() + 1)), "the packed program "},
        {"properties", badProperties, "the packed program has invalid LZMA properties"},
        {"dictionary too small", with(13, 1024), "the packed program's dictionary size is out of range"},
        {"dictionary too large", with(13, 1u << 30), "the packed program's dictionary size is out of range"},
    };
    for (const auto& c : cases) {
        try {
            unpack(c.Bytes);
            ADD_FAILURE() << c.Name << ": accepted";
        } catch (const Core::EPackedCodeError& e) {
            EXPECT_EQ(e.Message().rfind(Core::FromUtf8(c.Message), 0), 0u) << c.Name << ": " << Core::ToUtf8(e.Message());
        }
    }
    EXPECT_THROW(Pack::PackCode(""), Pack::PackError);
}

}  // namespace
