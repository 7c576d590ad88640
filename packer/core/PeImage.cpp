/*
 * Reads a 64-bit Windows program, checks that its resource section can be replaced, and writes the
 * program out again with a section of another size. The constructor validates the headers and
 * records the section layout and the parsed resource tree; the caller may then change the tree,
 * and Write computes new places for the resources and what follows before any byte goes out.
 * Output runs through a ChecksummingSink that sums while it forwards, so the checksum is known
 * only at the end and is patched into the header. The bytes as read are never changed, so Write
 * can be called again.
 */
#include "PeImage.h"
#include "Binary.h"
#include <algorithm>
#include <cstring>

namespace Pack {

namespace {


// Rounds up to a multiple of alignment, which must not be zero: 0x1234 at 0x200 gives 0x1433 /
// 0x200 * 0x200 = 0x1400.
uint64_t Align(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

constexpr size_t DirectoryResources = 2, DirectoryCertificates = 4, DirectoryRelocations = 5;
constexpr uint64_t MaxImage = 0x7FFFFFFF;

// The sum of 16-bit words with end-around carry, over bytes given in pieces.
class ChecksumAccumulator {
public:
    // The result does not depend on how the bytes are cut into pieces. 01 02 03 sums to 0x0201 +
    // 0x0003 = 0x0204; given as 01 and then 02 03, the 02 is first added as the high byte of the
    // pending word. An empty piece leaves that pending state alone.
    void Add(const unsigned char* p, size_t count) {
        if (count && FOdd) {
            FSum += static_cast<uint64_t>(*p) << 8;
            ++p;
            --count;
            FOdd = false;
            ++FLength;
        }
        const size_t pairs = count / 2;
        for (size_t i = 0; i < pairs; ++i) FSum += p[2 * i] | (p[2 * i + 1] << 8);
        FLength += 2 * pairs;
        if (count % 2) {
            FSum += p[count - 1];
            FOdd = true;
            ++FLength;
        }
    }
    uint32_t Result() const {
        // Carries are folded only here, since 64 bits leave ample room until then. One fold can
        // carry again, hence the loop: 0x1FFFF gives 0x10000, then 1.
        uint64_t sum = FSum;
        while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
        return static_cast<uint32_t>(sum + FLength);
    }

private:
    uint64_t FSum = 0, FLength = 0;
    bool FOdd = false;
};

// Passes everything on to a sink and sums it on the way.
class ChecksummingSink {
public:
    explicit ChecksummingSink(ByteSink& sink) : FSink(sink) {}
    void Write(const void* data, size_t count) {
        // FPosition and the sum see the same bytes, so anything sent straight to FSink would be
        // missing from both.
        FSum.Add(static_cast<const unsigned char*>(data), count);
        FSink.Write(data, count);
        FPosition += count;
    }
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    void Zeros(uint64_t count) {
        static const char zeros[4096] = {};
        while (count) {
            const size_t piece = static_cast<size_t>(std::min<uint64_t>(count, sizeof zeros));
            Write(zeros, piece);
            count -= piece;
        }
    }
    void CopyFile(const fs::path& file, uint64_t size) {
        // Reads the file here instead of calling FSink.CopyFile, because the bytes must pass
        // through the sum. Pieces of at most 1 MiB keep a large file out of memory.
        InputFile input(file, Exit::Output);
        std::string buffer;
        while (size) {
            buffer.resize(static_cast<size_t>(std::min<uint64_t>(size, 1 << 20)));
            input.Read(buffer.data(), buffer.size());
            Write(buffer);
            size -= buffer.size();
        }
    }
    uint64_t Position() const { return FPosition; }
    uint32_t Checksum() const { return FSum.Result(); }

private:
    ByteSink& FSink;
    ChecksumAccumulator FSum;
    uint64_t FPosition = 0;
};

}  // namespace

void StringSink::Write(const void* data, size_t count) { Bytes.append(static_cast<const char*>(data), count); }

void StringSink::CopyFile(const fs::path& file, uint64_t size) {
    InputFile input(file, Exit::Output);
    const size_t at = Bytes.size();
    // Grown first, so the file is read straight into its place behind the existing bytes.
    Bytes.resize(at + static_cast<size_t>(size));
    input.Read(Bytes.data() + at, static_cast<size_t>(size));
}

void StringSink::Patch(uint64_t offset, const void* data, size_t count) {
    // Overwrites bytes already written and never grows the string.
    std::memcpy(Bytes.data() + offset, data, count);
}

void FileSink::CopyFile(const fs::path& file, uint64_t size) {
    InputFile input(file, Exit::Output);
    FOut.CopyFrom(input, size);
}

void FileSink::Patch(uint64_t offset, const void* data, size_t count) {
    // Returns to the old position afterwards, so later writes still append.
    const uint64_t end = FOut.Position();
    FOut.Seek(offset);
    FOut.Write(data, count);
    FOut.Seek(end);
}

uint32_t PeChecksum(std::string_view image) {
    ChecksumAccumulator sum;
    sum.Add(reinterpret_cast<const unsigned char*>(image.data()), image.size());
    return sum.Result();
}

void PeImage::Fail(const std::string& what) const { throw PackError(Exit::Stub, FOrigin + ": " + what); }

PeImage::PeImage(std::string bytes, std::string origin) : FBytes(std::move(bytes)), FOrigin(std::move(origin)) {
    // Written as a subtraction after the first test, so a huge count cannot overflow the sum and
    // slip through.
    const auto need = [&](uint64_t offset, uint64_t count) {
        if (offset > FBytes.size() || count > FBytes.size() - offset) Fail("not a Windows program (cut short)");
    };
    need(0, 0x40);
    if (FBytes[0] != 'M' || FBytes[1] != 'Z') Fail("not a Windows program (no MZ header)");
    const uint32_t pe = Get32(FBytes, 0x3C);
    // 24 bytes are the 4-byte signature and the 20-byte file header; the optional header starts
    // right behind them.
    need(pe, 24);
    if (std::memcmp(FBytes.data() + pe, "PE\0\0", 4) != 0) Fail("not a Windows program (no PE signature)");
    if (Get16(FBytes, pe + 4) != 0x8664) Fail("not a 64-bit Windows program");
    const size_t sections = Get16(FBytes, pe + 6);
    const size_t optionalSize = Get16(FBytes, pe + 20);
    FOptional = pe + 24;
    // The fixed fields take 112 bytes and are read below even if the header declares a smaller
    // size.
    need(FOptional, std::max<size_t>(optionalSize, 112));
    if (Get16(FBytes, FOptional) != 0x20B) Fail("not a 64-bit Windows program (no PE32+ header)");
    FSectionAlignment = Get32(FBytes, FOptional + 32);
    FFileAlignment = Get32(FBytes, FOptional + 36);
    // x & (x - 1) is zero for a power of two: 0x200 & 0x1FF = 0. The lower bound also rules out
    // zero, by which Align would divide.
    if (FFileAlignment < 512 || FSectionAlignment < FFileAlignment || (FFileAlignment & (FFileAlignment - 1)) ||
        (FSectionAlignment & (FSectionAlignment - 1)))
        Fail("unusual section alignment");
    const uint32_t directories = Get32(FBytes, FOptional + 108);
    if (directories <= DirectoryRelocations || 112 + directories * 8 > optionalSize) Fail("too few data directories");
    const auto directory = [&](size_t index) { return FOptional + 112 + index * 8; };
    // A signature covers the bytes that Write changes, so it could not survive.
    if (Get32(FBytes, directory(DirectoryCertificates) + 4) != 0)
        Fail("the program is signed; pack the unsigned stub and sign the installer VelsPack writes");

    FSectionTable = FOptional + optionalSize;
    need(FSectionTable, sections * 40);
    for (size_t i = 0; i < sections; ++i) {
        const size_t at = FSectionTable + i * 40;
        FSections.push_back({Get32(FBytes, at + 8), Get32(FBytes, at + 12), Get32(FBytes, at + 16), Get32(FBytes, at + 20)});
        const Section& s = FSections.back();
        if (s.RawSize) need(s.RawOffset, s.RawSize);
        // Write lays sections out one after another from the resources on, which holds only if
        // addresses and file offsets both rise with the index. Sections without raw data are
        // exempt from the offset test.
        if (i && (s.Rva < FSections[i - 1].Rva || (s.RawSize && s.RawOffset < FSections[i - 1].RawOffset)))
            Fail("sections out of order");
    }

    const uint32_t resourcesRva = Get32(FBytes, directory(DirectoryResources));
    // Gives the index of the section containing rva, or FSections.size() when there is none. The
    // larger size counts because raw data may be padded past the virtual size, and zero-filled
    // memory may run past the raw data.
    const auto holding = [&](uint32_t rva) {
        for (size_t i = 0; i < FSections.size(); ++i)
            if (rva >= FSections[i].Rva && rva < FSections[i].Rva + std::max(FSections[i].VirtualSize, FSections[i].RawSize))
                return i;
        return FSections.size();
    };
    FResourceSection = holding(resourcesRva);
    // The directory must sit at the very start of its section, since Write replaces that section
    // as a whole.
    if (!resourcesRva || FResourceSection == FSections.size() || FSections[FResourceSection].Rva != resourcesRva)
        Fail("no resource section of its own: not a stub of this VelsPack");

    // What follows the resources must be movable: the base relocations and nothing else.
    for (size_t i = FResourceSection + 1; i < FSections.size(); ++i) {
        bool relocations = false;
        for (size_t d = 0; d < directories; ++d) {
            const uint32_t rva = Get32(FBytes, directory(d)), size = Get32(FBytes, directory(d) + 4);
            // The certificate directory holds a file offset, not an RVA, but its size was found to
            // be zero above, so it is skipped here.
            if (!size || holding(rva) != i) continue;
            if (d != DirectoryRelocations) Fail("data of directory " + std::to_string(d) + " follows the resources");
            relocations = true;
        }
        // The relocation directory lies in one section, so at most one section can follow the
        // resources.
        if (!relocations) Fail("a section other than the base relocations follows the resources");
    }
    // Write copies only headers and sections, so bytes behind the last section would be lost.
    const Section& last = FSections.back();
    if (last.RawOffset + last.RawSize != FBytes.size()) Fail("data after the last section (an overlay)");

    // Raw data is padded to the file alignment; a smaller virtual size marks where the resources
    // really end.
    const Section& rsrc = FSections[FResourceSection];
    const std::string_view section =
        std::string_view(FBytes).substr(rsrc.RawOffset, std::min(rsrc.RawSize, std::max(rsrc.VirtualSize, 1u)));
    FResources = ParseResourceSection(section, rsrc.Rva, Exit::Stub, FOrigin);
}

void PeImage::Write(ByteSink& target) const {
    const Section& old = FSections[FResourceSection];
    const ResourceLayout layout = LayoutResourceSection(FResources, old.Rva);
    const uint64_t rawSize = Align(layout.Size, FFileAlignment);

    // The new places of the resources and of what follows them.
    std::vector<Section> placed = FSections;
    placed[FResourceSection].VirtualSize = static_cast<uint32_t>(layout.Size);
    placed[FResourceSection].RawSize = static_cast<uint32_t>(rawSize);
    uint64_t rva = Align(old.Rva + layout.Size, FSectionAlignment);
    // Kept in 64 bits, so a section too large for the casts above still fails the limit below.
    // That test comes before the first write, so a refused image leaves the target untouched.
    uint64_t raw = old.RawOffset + rawSize;
    for (size_t i = FResourceSection + 1; i < placed.size(); ++i) {
        placed[i].Rva = static_cast<uint32_t>(rva);
        placed[i].RawOffset = static_cast<uint32_t>(raw);
        rva = Align(rva + std::max(placed[i].VirtualSize, placed[i].RawSize), FSectionAlignment);
        raw += placed[i].RawSize;
    }
    const Section& end = placed.back();
    const uint64_t imageSize = Align(static_cast<uint64_t>(end.Rva) + std::max(end.VirtualSize, end.RawSize), FSectionAlignment);
    if (imageSize > MaxImage || raw > MaxImage)
        throw PackError(Exit::Payload, "the installer would pass 2 GiB, more than Windows loads as a program");

    // The headers and every section before the resources, with the fields that change.
    std::string head = FBytes.substr(0, old.RawOffset);
    for (size_t i = 0; i < placed.size(); ++i) {
        const size_t at = FSectionTable + i * 40;
        Set32(head, at + 8, placed[i].VirtualSize);
        Set32(head, at + 12, placed[i].Rva);
        Set32(head, at + 16, placed[i].RawSize);
        Set32(head, at + 20, placed[i].RawOffset);
    }
    const auto directory = [&](size_t index) { return FOptional + 112 + index * 8; };
    // Only the size changes; the resource section keeps its RVA.
    Set32(head, directory(DirectoryResources) + 4, static_cast<uint32_t>(layout.Size));
    // Moves the directory by the same distance as its section: if the section goes from 0x8000 to
    // 0xA000, an entry of 0x8000 becomes 0xA000.
    const uint32_t relocations = Get32(FBytes, directory(DirectoryRelocations));
    for (size_t i = FResourceSection + 1; i < placed.size(); ++i)
        if (relocations >= FSections[i].Rva && relocations < FSections[i].Rva + std::max(FSections[i].VirtualSize, FSections[i].RawSize))
            Set32(head, directory(DirectoryRelocations), relocations - FSections[i].Rva + placed[i].Rva);
    const uint32_t initialised = Get32(FBytes, FOptional + 8);
    // Swaps the old raw size for the new one: 0x6000 - 0x1000 + 0x3400 = 0x8400.
    Set32(head, FOptional + 8, static_cast<uint32_t>(initialised - old.RawSize + rawSize));
    Set32(head, FOptional + 56, static_cast<uint32_t>(imageSize));
    // The checksum is defined over a file whose checksum field is zero, so it must be cleared
    // before head is summed.
    Set32(head, FOptional + 64, 0);

    ChecksummingSink sink(target);
    sink.Write(head);
    sink.Write(layout.Header);
    for (const auto& [offset, data] : layout.Data) {
        // Offsets count from the section start, Position from the start of the program. With the
        // section at 0x400, data ending at 0x15 and the next at 0x18, this writes 3 zeros. Data
        // must come in rising order or the unsigned subtraction would wrap.
        sink.Zeros(old.RawOffset + offset - sink.Position());
        if (data->File.empty())
            sink.Write(data->Bytes);
        else
            sink.CopyFile(data->File, data->FileSize);
    }
    // Fills the section to its raw size, so the next one lands at the raw offset already written
    // in its header.
    sink.Zeros(old.RawOffset + rawSize - sink.Position());
    for (size_t i = FResourceSection + 1; i < placed.size(); ++i)
        sink.Write(std::string_view(FBytes).substr(FSections[i].RawOffset, FSections[i].RawSize));

    std::string checksum(4, '\0');
    Set32(checksum, 0, sink.Checksum());
    // Goes to target directly, bypassing the sum. The offset counts from the start of the target,
    // so the program must be the first thing written there.
    target.Patch(FOptional + 64, checksum.data(), 4);
}

}  // namespace Pack

