#pragma once
// What the installer's uninstaller is compressed against, which VelsPack (from the stub) and the
// installer (from its own file) must find alike: most of the two programs' code is the same.
//
// The installer stub carries the installer's program packed (RT_RCDATA "CODE", core/Core.PackedCodeFormat.h)
// and runs it from the file it unpacks it to. The uninstaller also carries resources that the installer
// carries: the package's icon images, the wizard's cover picture and the logo. The history the
// uninstaller is coded against is therefore these resources of the installer, each in its
// lowest-numbered language and in this order: every icon image (RT_ICON) by ascending number, then the
// RT_RCDATA resources named below (a missing one is left out); then the installer's program file.
#include <cstdint>

namespace ProgramImage {

inline constexpr uint16_t SharedIconType = 3;
inline constexpr const char* SharedRcDataNames[] = {"COVER", "APPLOGO"};
inline constexpr const char* PackedCodeName = "CODE";

}  // namespace ProgramImage
