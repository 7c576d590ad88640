#pragma once
// x86 branch conversion for the code of the programs in a solid archive.
//
// x86 and x64 code calls (E8) and jumps (E9) with a 32-bit target relative to the next instruction, so
// calls of one function from many places all carry different bytes. Before compression the encoder turns
// each such relative target into an absolute position in the stream; calls of one function then repeat,
// which LZMA codes cheaply, and executables pack some percent smaller. After decompression the decoder
// turns them back. The conversion is the x86 branch filter of the .xz format, so that liblzma (Python's
// lzma module) can check it both ways. Only a Windows program's code sections go through it, with their
// positions in the file: converting its data (debug information, resources) would change bytes that
// merely look like calls and cost more than it gains.
//
// Plain C++ with no system calls: VelsPack's Linux build includes it too.
#include "Core.Bytes.h"
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Core {

class X86BranchConverter {
public:
    enum class Direction { Encode, Decode };
    // StartPosition: the position of the first byte given, in the file.
    explicit X86BranchConverter(Direction direction, uint32_t startPosition = 0)
        : FEncode(direction == Direction::Encode), FPosition(startPosition), FLastOpcode(startPosition - 5) {}

    // Converts data in place, which continues the stream where the last call ended. Returns how many
    // bytes are final: the last four or fewer may belong to an instruction that the next bytes complete,
    // and must be given again, at the start of the next call; at the stream's end they stay as they are.
    size_t Convert(uint8_t* data, size_t size) {
        if (size < 5) return 0;
        const uint32_t start = FPosition;
        size_t i = 0;
        while (i + 5 <= size) {
            if (data[i] != 0xE8 && data[i] != 0xE9) {
                ++i;
                continue;
            }
            const uint32_t here = start + static_cast<uint32_t>(i);
            const uint32_t distance = here - FLastOpcode;
            FLastOpcode = here;
            // FRecent: bit n+1 (n = 0..2) tells that the opcode byte n+1 places back was left alone; bits
            // 5 to 7 the same for one whose last target byte looked like a target's high byte.
            if (distance > 5) {
                FRecent = 0;
            } else {
                for (uint32_t k = 0; k < distance; ++k) FRecent = (FRecent & 0x77) << 1;
            }
            const uint8_t high = data[i + 4];
            const uint32_t recent = FRecent >> 1;
            if (NearHigh(high) && recent < 0x10 && AllowedAfter(recent)) {
                uint32_t value = static_cast<uint32_t>(data[i + 1]) | static_cast<uint32_t>(data[i + 2]) << 8 |
                                 static_cast<uint32_t>(data[i + 3]) << 16 | static_cast<uint32_t>(high) << 24;
                const uint32_t next = here + 5;
                uint32_t converted;
                for (;;) {
                    converted = FEncode ? value + next : value - next;
                    if (FRecent == 0) break;
                    // An opcode just before may make this target's bytes look like another's: the
                    // encoder then flips the bytes the decoder would misread.
                    const uint32_t shift = 24 - ByteNumber(recent) * 8;
                    if (!NearHigh(static_cast<uint8_t>(converted >> shift))) break;
                    value = converted ^ ((uint32_t{1} << (shift + 8)) - 1);
                }
                // Bits 24 to 31 become all copies of bit 24: near targets stay near.
                data[i + 4] = static_cast<uint8_t>(~(((converted >> 24) & 1) - 1));
                data[i + 3] = static_cast<uint8_t>(converted >> 16);
                data[i + 2] = static_cast<uint8_t>(converted >> 8);
                data[i + 1] = static_cast<uint8_t>(converted);
                i += 5;
                FRecent = 0;
            } else {
                ++i;
                FRecent |= 1;
                if (NearHigh(high)) FRecent |= 0x10;
            }
        }
        FPosition = start + static_cast<uint32_t>(i);
        return i;
    }

private:
    // A target's high byte of a near call: all zeros or all ones.
    static bool NearHigh(uint8_t b) { return b == 0x00 || b == 0xFF; }
    static bool AllowedAfter(uint32_t recent) { return recent == 0 || recent == 1 || recent == 2 || recent == 4; }
    static uint32_t ByteNumber(uint32_t recent) { return recent == 1 ? 1 : recent == 2 ? 2 : 3; }

    bool FEncode;
    uint32_t FPosition;    // of the next byte given
    uint32_t FLastOpcode;  // position of the last E8 or E9 looked at
    uint32_t FRecent = 0;
};

// A stream given in pieces of any size through the converter: Put hands back the bytes that are final so
// far (valid until the next call), Finish the rest.
class X86BranchStream {
public:
    explicit X86BranchStream(X86BranchConverter::Direction direction, uint32_t startPosition = 0)
        : FConverter(direction, startPosition) {}

    std::span<const uint8_t> Put(std::span<const uint8_t> piece) {
        FBuffer.erase(FBuffer.begin(), FBuffer.begin() + static_cast<std::ptrdiff_t>(FDone));
        FBuffer.insert(FBuffer.end(), piece.begin(), piece.end());
        FDone = FConverter.Convert(FBuffer.data(), FBuffer.size());
        return {FBuffer.data(), FDone};
    }
    std::span<const uint8_t> Finish() {
        const std::span<const uint8_t> rest(FBuffer.data() + FDone, FBuffer.size() - FDone);
        FDone = FBuffer.size();
        return rest;
    }

private:
    X86BranchConverter FConverter;
    std::vector<uint8_t> FBuffer;
    size_t FDone = 0;
};

// The code sections of a Windows program (PE) file, as offsets in the file, from its headers alone.
//
// A section counts when it holds code, starts after the section table and after the last section taken,
// and starts inside the file; its end is cut at the file's end. So a reader that gets the file's bytes in
// order knows every section before it reaches it, and the headers themselves are never converted: the
// decoder reads them as the encoder did.
class ProgramLayout {
public:
    struct Range {
        uint64_t Begin, End;
    };
    // The headers of larger files are not looked at (real ones take 1 to 4 KiB).
    static constexpr size_t MaxHeaders = 64 << 10;

    // How many bytes from the file's start the headers need, as far as the bytes given tell: more than
    // head.size() when more must be seen, at most head.size() once they are complete (or the file is no
    // program: then there are no sections).
    static size_t HeadersNeed(std::span<const uint8_t> head) {
        if (head.size() < 0x40) return 0x40;
        if (head[0] != 'M' || head[1] != 'Z') return head.size();
        const uint32_t pe = U32(head, 0x3C);
        if (pe > MaxHeaders - 24) return head.size();
        if (head.size() < pe + 24) return pe + 24;
        if (U32(head, pe) != 0x00004550) return head.size();  // "PE\0\0"
        const size_t tableEnd = pe + 24 + size_t{U16(head, pe + 20)} + 40 * size_t{U16(head, pe + 6)};
        return tableEnd > MaxHeaders ? head.size() : tableEnd;
    }

    // The code sections of a file of that size whose complete headers are given (see HeadersNeed).
    static std::vector<Range> CodeSections(std::span<const uint8_t> head, uint64_t fileSize) {
        std::vector<Range> sections;
        if (head.size() < 0x40 || head[0] != 'M' || head[1] != 'Z') return sections;
        const uint32_t pe = U32(head, 0x3C);
        if (pe > MaxHeaders - 24 || head.size() < pe + 24 || U32(head, pe) != 0x00004550) return sections;
        const size_t count = U16(head, pe + 6), table = pe + 24 + size_t{U16(head, pe + 20)};
        const size_t tableEnd = table + 40 * count;
        if (tableEnd > head.size()) return sections;
        uint64_t after = tableEnd;
        for (size_t k = 0; k < count; ++k) {
            const size_t at = table + 40 * k;
            const uint64_t size = U32(head, at + 16), begin = U32(head, at + 20);
            const bool code = (U32(head, at + 36) & 0x00000020) != 0;  // IMAGE_SCN_CNT_CODE
            if (!code || begin < after || begin >= fileSize || size == 0) continue;
            sections.push_back({begin, std::min(begin + size, fileSize)});
            after = sections.back().End;
        }
        return sections;
    }

private:
    static uint16_t U16(std::span<const uint8_t> b, size_t at) { return ReadU16(b.data() + at); }
    static uint32_t U32(std::span<const uint8_t> b, size_t at) { return ReadU32(b.data() + at); }
};

// One program file given in pieces of any size, in order: its code sections through the converter, the
// rest as it is. Put and Finish hand the final bytes, in order, to a callable taking a span of bytes.
// The installer's side of ConvertProgram (below): it finds the very sections VelsPack converted, from
// the same headers.
class X86ProgramStream {
public:
    X86ProgramStream(X86BranchConverter::Direction direction, uint64_t fileSize)
        : FDirection(direction), FSize(fileSize) {}

    template <typename Out>
    void Put(std::span<const uint8_t> piece, Out&& out) {
        while (!piece.empty()) {
            if (!FLaidOut) {
                // The headers pass as they are; they tell where the code is.
                const size_t need = ProgramLayout::HeadersNeed(FHead);
                if (need <= FHead.size()) {
                    FSections = ProgramLayout::CodeSections(FHead, FSize);
                    FLaidOut = true;
                    FHead = {};
                    continue;
                }
                const size_t take = std::min(piece.size(), need - FHead.size());
                FHead.insert(FHead.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(take));
                Pass(piece.first(take), out);
                piece = piece.subspan(take);
                continue;
            }
            if (FNext >= FSections.size() || FOffset < FSections[FNext].Begin) {
                const uint64_t until = FNext < FSections.size() ? FSections[FNext].Begin : UINT64_MAX;
                const size_t take = static_cast<size_t>(std::min<uint64_t>(piece.size(), until - FOffset));
                Pass(piece.first(take), out);
                piece = piece.subspan(take);
                continue;
            }
            const Range& section = FSections[FNext];
            if (!FCode) FCode.emplace(FDirection, static_cast<uint32_t>(section.Begin));
            const size_t take = static_cast<size_t>(std::min<uint64_t>({piece.size(), section.End - FOffset, Slice}));
            Hand(FCode->Put(piece.first(take)), out);
            FOffset += take;
            piece = piece.subspan(take);
            if (FOffset == section.End) EndSection(out);
        }
    }

    template <typename Out>
    void Finish(Out&& out) {
        if (FCode) EndSection(out);
    }

private:
    using Range = ProgramLayout::Range;
    // Converted bytes go through in slices of this size, which bounds the converter's buffer.
    static constexpr size_t Slice = 64 << 10;

    template <typename Out>
    void Pass(std::span<const uint8_t> bytes, Out& out) {
        FOffset += bytes.size();
        Hand(bytes, out);
    }
    template <typename Out>
    static void Hand(std::span<const uint8_t> bytes, Out& out) {
        if (!bytes.empty()) out(bytes);
    }
    template <typename Out>
    void EndSection(Out& out) {
        Hand(FCode->Finish(), out);
        FCode.reset();
        ++FNext;
    }

    X86BranchConverter::Direction FDirection;
    uint64_t FSize;
    std::vector<uint8_t> FHead;
    bool FLaidOut = false;
    std::vector<Range> FSections;
    size_t FNext = 0;      // the next section, or the one being converted
    uint64_t FOffset = 0;  // of the next byte given
    std::optional<X86BranchStream> FCode;
};

// A whole program file converted in place, as X86ProgramStream would; false when it has no code sections
// (nothing changed).
inline bool ConvertProgram(std::span<uint8_t> file, X86BranchConverter::Direction direction) {
    const size_t need = ProgramLayout::HeadersNeed(file.first(std::min(file.size(), ProgramLayout::MaxHeaders)));
    if (need > file.size()) return false;
    const auto sections = ProgramLayout::CodeSections(file.first(need), file.size());
    for (const ProgramLayout::Range& section : sections)
        X86BranchConverter(direction, static_cast<uint32_t>(section.Begin))
            .Convert(file.data() + section.Begin, static_cast<size_t>(section.End - section.Begin));
    return !sections.empty();
}

}  // namespace Core
