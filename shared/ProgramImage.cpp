/*
 * Finds the raw bytes in front of the resource section by walking the headers of a PE32+ file held
 * in memory. Each offset read from the file is checked against size before it is followed, and any
 * mismatch gives nullopt. The sections are then scanned once for the lowest raw offset and for the
 * section that holds the resource directory.
 */
#include "ProgramImage.h"
#include "Core.Bytes.h"
#include <algorithm>

namespace ProgramImage {

namespace {

constexpr size_t FileHeaderSize = 20, SectionHeaderSize = 40;
constexpr uint32_t Pe32Plus = 0x20B, ResourceDirectory = 2;

}  // namespace

std::optional<Range> SectionsBeforeResources(const uint8_t* file, size_t size) {
    if (size < 0x40 || file[0] != 'M' || file[1] != 'Z') return std::nullopt;
    const size_t pe = Core::ReadU32(file + 0x3C);
    if (pe > size || size - pe < 4 + FileHeaderSize || Core::ReadU32(file + pe) != 0x00004550) return std::nullopt;
    const uint8_t* header = file + pe + 4;
    const size_t sections = Core::ReadU16(header + 2), optionalSize = Core::ReadU16(header + 16);
    const size_t optionalAt = pe + 4 + FileHeaderSize;
    // The directory entries start at offset 112, 8 bytes each; reaching entry 2 takes 112 + 8 * 3
    // = 136 bytes.
    if (optionalSize < 112 + 8 * (ResourceDirectory + 1) || size - optionalAt < optionalSize) return std::nullopt;
    const uint8_t* optional = file + optionalAt;
    if (Core::ReadU16(optional) != Pe32Plus || Core::ReadU32(optional + 108) <= ResourceDirectory) return std::nullopt;
    const uint32_t resources = Core::ReadU32(optional + 112 + 8 * ResourceDirectory);
    const size_t tableAt = optionalAt + optionalSize;
    if (resources == 0 || sections == 0 || (size - tableAt) / SectionHeaderSize < sections) return std::nullopt;

    size_t first = SIZE_MAX, resourceRaw = SIZE_MAX;
    for (size_t i = 0; i < sections; ++i) {
        const uint8_t* section = file + tableAt + i * SectionHeaderSize;
        const uint32_t virtualSize = Core::ReadU32(section + 8), rva = Core::ReadU32(section + 12);
        const uint32_t rawSize = Core::ReadU32(section + 16), rawAt = Core::ReadU32(section + 20);
        // A section without raw data has no bytes in the file, so its offset must not lower first.
        if (rawSize == 0) continue;
        if (rawAt > size || size - rawAt < rawSize) return std::nullopt;
        first = std::min<size_t>(first, rawAt);
        // The directory is given as a virtual address, so it is matched against the section's
        // address range and then translated to its raw offset.
        if (resources >= rva && resources - rva < std::max(virtualSize, rawSize)) resourceRaw = rawAt;
    }
    // With first at 0x400 and the resources at 0x5000 the range is 0x400 with size 0x4C00.
    if (resourceRaw == SIZE_MAX || resourceRaw <= first) return std::nullopt;
    return Range{first, resourceRaw - first};
}

}  // namespace ProgramImage
