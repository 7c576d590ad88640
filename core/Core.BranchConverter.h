#pragma once
// x86 branch conversion for the solid archive's blocks of program code.
//
// x86 and x64 code calls (E8) and jumps (E9) with a 32-bit target relative to the next instruction, so
// calls of one function from many places all carry different bytes. Before compression the encoder turns
// each such relative target into an absolute position in the stream; calls of one function then repeat,
// which LZMA codes cheaply, and executables pack some percent smaller. After decompression the decoder
// turns them back. The conversion is the x86 branch filter of the .xz format, so that liblzma (Python's
// lzma module) can check it both ways; positions count from the start of the stream.
//
// Plain C++ with no system calls: VelsPack's Linux build includes it too.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Core {

class X86BranchConverter {
public:
    enum class Direction { Encode, Decode };
    explicit X86BranchConverter(Direction direction) : FEncode(direction == Direction::Encode) {}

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
    uint32_t FPosition = 0;                        // of the next byte given
    uint32_t FLastOpcode = static_cast<uint32_t>(-5);  // position of the last E8 or E9 looked at
    uint32_t FRecent = 0;
};

// A stream given in pieces of any size through the converter: Put hands back the bytes that are final so
// far (valid until the next call), Finish the rest.
class X86BranchStream {
public:
    explicit X86BranchStream(X86BranchConverter::Direction direction) : FConverter(direction) {}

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

}  // namespace Core
