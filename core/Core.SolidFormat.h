#pragma once
// The solid archive's format, written by VelsPack (packer/core/SolidWriter) and read by the programs
// (Core.SolidArchive.h). Plain constants: VelsPack's Linux build includes it too.
//
// All numbers little-endian; offsets from the archive start.
//
//   Header, 32 bytes:
//     0 u32 signature "VLZA"   4 u16 format version (1)   6 u8 LZMA properties ((pb * 5 + lp) * 9 + lc)
//     7 u8 flags (bit 0: preset, see below; the others zero)
//     8 u32 dictionary size (MinDictionary to MaxDictionary)   12 u32 block count
//     16 u32 entry count   20 u32 catalogue size   24 u32 CRC-32 of the catalogue
//     28 u32 CRC-32 of header bytes 0 to 27
//   Catalogue, right after the header:
//     block records, 24 bytes each:  0 u64 packed size   8 u64 unpacked size   16 u32 entry count   20 u32 zero
//     entry records, 16 bytes each:  0 u64 size   8 u32 CRC-32 of the data   12 u16 name length in bytes
//                                    14 u16 flags (bit 0: an empty folder; its size is 0, its name ends in '/';
//                                                  bit 1: a program whose code sections are stored after
//                                                  the x86 branch conversion, Core.BranchConverter.h)
//     the names, UTF-8 with '/' between the parts, one after another in entry order
//   Blocks, right after the catalogue, one after another to the archive's end: block k holds the next
//   entry-count entries, their data concatenated (its unpacked size is the sum of their sizes) as one raw
//   LZMA stream with the properties and dictionary size of the header, ended by the end marker. Sizes and
//   CRCs are those of the files as they are, converted or not.
//   With the preset flag every block's stream is coded against a history given from outside (LzmaDecoder's
//   preset): the installer's uninstaller is coded against the installer's own code and data, most of which
//   the two programs share. Payload archives have no preset.
#include <cstddef>
#include <cstdint>

namespace Core {

namespace Solid {
inline constexpr uint8_t Signature[4] = {'V', 'L', 'Z', 'A'};
inline constexpr uint16_t Version = 1;
inline constexpr size_t HeaderSize = 32;
inline constexpr size_t BlockRecordSize = 24;
inline constexpr size_t EntryRecordSize = 16;
inline constexpr uint16_t FlagFolder = 0x0001, FlagX86 = 0x0002;
inline constexpr uint8_t FlagPreset = 0x01, FlagsKnown = FlagPreset;
// The window each decoding thread holds: 4 KiB is LZMA's own floor, 64 MiB four times what VelsPack uses.
inline constexpr uint32_t MinDictionary = 1u << 12;
inline constexpr uint32_t MaxDictionary = 1u << 26;
// The shortest LZMA stream: the range coder's five bytes.
inline constexpr uint64_t MinPackedBlock = 5;
static_assert(HeaderSize == 4 + 2 + 1 + 1 + 4 * 6);
static_assert(BlockRecordSize == 8 + 8 + 4 + 4);
static_assert(EntryRecordSize == 8 + 4 + 2 + 2);
}  // namespace Solid

}  // namespace Core
