#pragma once
// A program file packed small for the installer stub, which unpacks it before running it.
//
// The layout (numbers little-endian):
//     0 u8[4] signature "VPC1"
//     4 u32   the program file's size (at most MaxUnpackedSize)
//     8 u32   CRC-32 of the program file
//    12 u8    LZMA properties byte            13 u32 dictionary size (4 KiB to MaxDictionary)
//    17       the raw LZMA stream, ended by the size or by the end marker
// Before compression the file's code sections go through the x86 branch conversion
// (Core.BranchConverter.h, ConvertProgram).
//
// Plain C++: VelsPack (its Linux build too) writes the format, and reads it back from the stub.
#include <cstddef>
#include <cstdint>

namespace Core::PackedCode {

inline constexpr uint8_t Signature[4] = {'V', 'P', 'C', '1'};
inline constexpr size_t HeaderSize = 17;
inline constexpr uint32_t MaxUnpackedSize = 64u << 20;
inline constexpr uint32_t MinDictionary = 1u << 12;
inline constexpr uint32_t MaxDictionary = 1u << 26;

}  // namespace Core::PackedCode
