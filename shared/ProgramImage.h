#pragma once
// The part of a 64-bit Windows program's file that VelsPack copies unchanged from the stub: the raw bytes
// of the sections in front of the resource section (code, data, unwind tables, imports). The installer's
// uninstaller is compressed against the installer's own bytes there (most of the two programs' code is
// the same), so VelsPack (from the stub) and the installer (from its own file) must find the same range.
// Plain bytes in, no system calls: VelsPack's Linux build uses it too.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace ProgramImage {

struct Range {
    size_t Offset = 0, Size = 0;
};

// From the first section's raw data up to the raw data of the section holding the resource directory;
// nothing when the bytes are not a PE32+ program laid out that way (no resources, resources first, raw
// data outside the file).
std::optional<Range> SectionsBeforeResources(const uint8_t* file, size_t size);

// The uninstaller also carries resources that the installer carries: the package's icon images, the
// wizard's cover picture and the logo. The history the uninstaller is coded against is therefore these
// resources of the installer, each in its lowest-numbered language and in this order: every icon image
// (RT_ICON) by ascending number, then the RT_RCDATA resources named below (a missing one is left out);
// then the sections before the resources.
inline constexpr uint16_t SharedIconType = 3;
inline constexpr const char* SharedRcDataNames[] = {"COVER", "APPLOGO"};

}  // namespace ProgramImage
