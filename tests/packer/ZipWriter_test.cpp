// The payload archive: read back with a reader of its own here (central directory, local headers,
// zlib's inflate), so the writer is not checked against itself.
#include "TempFolder.h"
#include "ZipWriter.h"
#include <gtest/gtest.h>
#include <zlib.h>
#include <random>

namespace {

// Reads two bytes, low byte first. The casts to unsigned char keep a byte of 0x80 or more from
// being sign-extended over the high bits.
uint32_t U16(const std::string& b, size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
// Joins two halves, low half first: the bytes 50 4B 05 06 give 0x4B50 | 0x0605 << 16 = 0x06054B50.
uint32_t U32(const std::string& b, size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }

struct Entry {
    std::string Name, Data;
    uint32_t Method, Crc, Attributes, Flags, Date, Time;
    uint64_t Compressed;
};

// The size comes from the central directory and fixes the output buffer. A stream that holds more
// than that cannot reach its end in the one inflate call, and one that holds less misses the
// total_out check.
std::string Inflate(const std::string& data, size_t size) {
    std::string out(size, '\0');
    z_stream s{};
    // Negative window bits select raw deflate data. Zip entries carry no zlib header or checksum,
    // so the plain inflateInit would refuse them.
    inflateInit2(&s, -15);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&s, Z_FINISH);
    EXPECT_EQ(result, Z_STREAM_END) << "one complete deflate stream";
    EXPECT_EQ(s.avail_in, 0u) << "nothing after the end of the stream";
    EXPECT_EQ(s.total_out, size);
    inflateEnd(&s);
    return out;
}

// Every entry of an archive, through its central directory (classic or ZIP64 end record).
std::vector<Entry> ReadZip(const std::string& zip) {
    // The end record is 22 bytes when it has no comment, so it is looked for only at the very end.
    // An archive with a comment would fail the signature check below.
    const size_t end = zip.size() - 22;
    EXPECT_EQ(U32(zip, end), 0x06054b50u);
    uint64_t count = U16(zip, end + 10), offset = U32(zip, end + 16);
    // 0xFFFF in the 16-bit count means that the real numbers are in the ZIP64 end record, which is
    // found through the 20-byte locator right before the classic record.
    if (count == 0xFFFF) {
        const size_t locator = end - 20;
        EXPECT_EQ(U32(zip, locator), 0x07064b50u);
        // This field and the two read from the record are 64 bits wide. Their low halves are
        // enough for archives below 4 GiB.
        const size_t record = U32(zip, locator + 8);
        EXPECT_EQ(U32(zip, record), 0x06064b50u);
        count = U32(zip, record + 32);
        offset = U32(zip, record + 48);
    }
    std::vector<Entry> entries;
    size_t at = offset;
    for (uint64_t i = 0; i < count; ++i) {
        EXPECT_EQ(U32(zip, at), 0x02014b50u);
        Entry e;
        e.Flags = U16(zip, at + 8);
        e.Method = U16(zip, at + 10);
        e.Time = U16(zip, at + 12);
        e.Date = U16(zip, at + 14);
        e.Crc = U32(zip, at + 16);
        e.Compressed = U32(zip, at + 20);
        const uint32_t size = U32(zip, at + 24), nameLength = U16(zip, at + 28);
        EXPECT_EQ(U16(zip, at + 30) + U16(zip, at + 32), 0u) << "no extra fields, no comment";
        e.Attributes = U32(zip, at + 38);
        const size_t local = U32(zip, at + 42);
        e.Name = zip.substr(at + 46, nameLength);
        // The step to the next record is right only because the extra field and the comment were
        // checked to be empty. With a 9-byte name it is 46 + 9 = 55 bytes.
        at += 46 + nameLength;
        // The local header agrees with the directory.
        EXPECT_EQ(U32(zip, local), 0x04034b50u);
        EXPECT_EQ(U16(zip, local + 8), e.Method) << e.Name;
        EXPECT_EQ(U32(zip, local + 14), e.Crc) << e.Name;
        EXPECT_EQ(U32(zip, local + 18), e.Compressed) << e.Name;
        EXPECT_EQ(U32(zip, local + 22), size) << e.Name;
        EXPECT_EQ(zip.substr(local + 30, nameLength), e.Name);
        // The data is taken from directly behind the name, so the writer must put no extra field
        // into the local header either.
        const std::string data = zip.substr(local + 30 + nameLength, e.Compressed);
        e.Data = e.Method == 8 ? Inflate(data, size) : data;
        EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(e.Data.data()), static_cast<uInt>(e.Data.size())), e.Crc)
            << e.Name;
        entries.push_back(std::move(e));
    }
    return entries;
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on every run and
// platform. Deflate finds nothing to shorten in them.
std::string Random(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>(rng());
    return out;
}

// Sources is what the writer gets and Files is what must come back. Add keeps the two in step by
// index. A source pushed directly has no partner in Files, so it has to come after the files that
// are compared.
struct Fixture {
    TempFolder Folder;
    std::vector<Pack::ZipSource> Sources;
    std::vector<std::pair<std::string, std::string>> Files;

    void Add(const std::string& name, const std::string& data) {
        Sources.push_back({name, Folder.Write("in/" + name, data), data.size()});
        Files.emplace_back(name, data);
    }
    // The method may share its name with the namespace because a name in front of "::" is looked
    // up only among namespaces and types. Each call writes to the same out.zip, so a test can pack
    // the same files repeatedly.
    std::string Pack(const Pack::ZipOptions& options, Pack::ZipStats* stats = nullptr) {
        const Pack::fs::path zip = Folder.Path / "out.zip";
        {
            // The inner block ends the life of the output file before the archive is read back.
            Pack::OutputFile out(zip);
            const Pack::ZipStats s = Pack::WriteZip(Sources, out, options);
            if (stats) *stats = s;
            out.Commit();
        }
        return Pack::ReadWholeFile(zip, Pack::Exit::Output);
    }
};

TEST(ZipWriter, EveryFileComesBackWithTheSmallerMethodAndFixedFields) {
    Fixture f;
    std::string text;
    for (int i = 0; i < 60000; ++i) text += "line " + std::to_string(i % 97) + " of Kestrel Notes\r\n";
    f.Add("App.exe", "MZ" + std::string(5000, '\0'));
    f.Add("data/big-text.txt", text);                        // several pieces, deflated
    f.Add("data/random.bin", Random((3 << 20) + 12345, 1));  // several pieces, does not shrink: stored
    f.Add("empty.dat", "");
    f.Add("tiny.txt", "x");                                  // deflate makes it longer: stored
    f.Add("\xC3\xA9t\xC3\xA9.txt", "summer summer summer summer");
    // The folder goes in last, without Add, so that entry i still belongs to Files[i] for every
    // index below Files.size().
    f.Sources.push_back({"empty folder/", {}, 0});
    Pack::ZipOptions options;
    options.Threads = 3;
    // With pieces of 256 KiB the random file makes twelve full pieces and a short one of 12345
    // bytes, so uneven ends are covered too.
    options.ChunkSize = 256 * 1024;
    Pack::ZipStats stats;
    const std::vector<Entry> entries = ReadZip(f.Pack(options, &stats));
    ASSERT_EQ(entries.size(), f.Sources.size());
    const struct { const char* name; uint32_t method; } methods[] = {
        {"App.exe", 8}, {"data/big-text.txt", 8}, {"data/random.bin", 0}, {"empty.dat", 0}, {"tiny.txt", 0},
        {"\xC3\xA9t\xC3\xA9.txt", 8}, {"empty folder/", 0},
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        EXPECT_EQ(e.Name, f.Sources[i].Name) << "the order given";
        EXPECT_EQ(e.Method, methods[i].method) << e.Name;
        if (i < f.Files.size()) {
            EXPECT_TRUE(e.Data == f.Files[i].second) << e.Name;
        }
        EXPECT_EQ(e.Flags, 0x0800u) << "UTF-8 names";
        // A DOS date is (year - 1980) << 9 | month << 5 | day, so 0 | 1 << 5 | 1 = 0x21.
        EXPECT_EQ(e.Date, 0x21u) << "1980-01-01";
        EXPECT_EQ(e.Time, 0u);
        EXPECT_EQ(e.Attributes, e.Name.back() == '/' ? 0x10u : 0u);
    }
    EXPECT_EQ(entries[2].Compressed, f.Files[2].second.size()) << "stored as it is";
    EXPECT_LT(entries[1].Compressed, f.Files[1].second.size() / 10);
    // Four entries above have method 0 but two are expected here, so method 0 alone does not make
    // an entry count as a stored file.
    EXPECT_EQ(stats.StoredFiles, 2u);
    EXPECT_EQ(stats.Entries, entries.size());
}

TEST(ZipWriter, TheSameFilesGiveTheSameBytesWithAnyNumberOfThreads) {
    Fixture f;
    std::string mixed = Random(700000, 2);
    // Every third byte becomes the same letter, which leaves data that deflate can shorten a
    // little, unlike the plain random bytes. At 128 KiB a piece, this file takes six pieces and
    // the next one twenty.
    for (size_t i = 0; i < mixed.size(); i += 3) mixed[i] = 'k';
    f.Add("a.bin", mixed);
    f.Add("b.txt", std::string(2'500'000, 'q'));
    // The sizes run from 0 to 3900 bytes, so an empty file and many files smaller than one piece
    // are mixed with the large ones.
    for (int i = 0; i < 40; ++i) f.Add("many/" + std::to_string(i) + ".txt", std::string(i * 100, 'a' + i % 26));
    std::string first;
    for (unsigned threads : {1u, 2u, 5u, 16u}) {
        Pack::ZipOptions options;
        options.Threads = threads;
        options.ChunkSize = 128 * 1024;
        const std::string zip = f.Pack(options);
        // The archive made with one thread is the reference and is read back in full. The others
        // need no reading, since they must equal it byte for byte.
        if (first.empty()) {
            first = zip;
            ReadZip(zip);
        } else {
            EXPECT_TRUE(zip == first) << threads << " threads";
        }
    }
}

// The classic end record counts entries in 16 bits, so 70000 does not fit. Folder entries are
// enough to pass that limit without creating any files on disk.
TEST(ZipWriter, MoreThan65535EntriesGetTheZip64EndRecord) {
    TempFolder folder;
    std::vector<Pack::ZipSource> sources;
    for (int i = 0; i < 70000; ++i) {
        std::string name = "f";
        name += std::to_string(i);
        name += '/';
        sources.push_back({name, {}, 0});
    }
    const Pack::fs::path zip = folder.Path / "many.zip";
    {
        Pack::OutputFile out(zip);
        Pack::WriteZip(sources, out);
        out.Commit();
    }
    const std::vector<Entry> entries = ReadZip(Pack::ReadWholeFile(zip, Pack::Exit::Output));
    ASSERT_EQ(entries.size(), 70000u);
    EXPECT_EQ(entries.back().Name, "f69999/");
}

TEST(ZipWriter, AFileThatCannotBeReadStopsTheArchiveAndLeavesNothing) {
    Fixture f;
    f.Add("fine.txt", "fine");
    // The source claims 10 bytes, but the file is never created. The good file before it means
    // that the failure can come when output has already begun.
    f.Sources.push_back({"gone.txt", f.Folder.Path / "in" / "gone.txt", 10});
    const Pack::fs::path zip = f.Folder.Path / "out.zip";
    // The output file lives inside the try block, so it is already destroyed by unwinding when the
    // checks at the end look for leftovers.
    try {
        Pack::OutputFile out(zip);
        Pack::WriteZip(f.Sources, out);
        out.Commit();
        FAIL() << "packed a file that is not there";
    } catch (const Pack::PackError& e) {
        EXPECT_EQ(e.Code, Pack::Exit::Payload);
        EXPECT_NE(std::string(e.what()).find("gone.txt"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(Pack::fs::exists(zip));
    EXPECT_FALSE(Pack::fs::exists(zip.string() + ".part"));
}

// Each file would fit below the limit of 200000 bytes alone, but the two together hold 300000
// bytes that do not shrink. The limit must therefore apply to the archive as a whole.
TEST(ZipWriter, AnArchiveBeyondItsLimitIsRefused) {
    Fixture f;
    f.Add("random1.bin", Random(150000, 3));
    f.Add("random2.bin", Random(150000, 4));
    Pack::ZipOptions options;
    options.MaxArchiveSize = 200000;
    try {
        f.Pack(options);
        FAIL() << "wrote past the limit";
    } catch (const Pack::PackError& e) {
        EXPECT_EQ(e.Code, Pack::Exit::Payload);
        EXPECT_NE(std::string(e.what()).find("resource of a Windows program"), std::string::npos) << e.what();
    }
}

}  // namespace
