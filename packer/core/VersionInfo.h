#pragma once
// The version resource (RT_VERSION) Explorer's properties and the system's download checks show.
//
// Every block: u16 length in bytes (without the padding after it), u16 value length (bytes for binary
// values, UTF-16 units with the zero for text), u16 type (0 binary, 1 text), the key in UTF-16 with a
// zero, zeros up to a 4-byte boundary, the value, zeros up to a 4-byte boundary, the child blocks.
//   VS_VERSION_INFO   value: VS_FIXEDFILEINFO (52 bytes); children StringFileInfo, VarFileInfo
//   StringFileInfo    child: a string table "040904B0" (US English, UTF-16) of String blocks
//   VarFileInfo       child: "Translation", value u16 language 0x0409, u16 code page 1200
//   VS_FIXEDFILEINFO  u32 0xFEEF04BD, u32 0x00010000, file version (u32 most, u32 least significant:
//                     major << 16 | minor, maintenance << 16 | build), product version (the same), u32
//                     flags mask 0x3F, u32 flags 0, u32 OS 0x00040004 (Windows NT), u32 type 1
//                     (application), u32 subtype 0, u64 date 0
#include "PackageValues.h"
#include <string>
#include <utility>
#include <vector>

namespace Pack {

// The resource for the version and the strings (name, value), UTF-8, in the order given.
std::string VersionResource(const Package::Version& version,
                            const std::vector<std::pair<std::string, std::string>>& strings);

// UTF-8 to UTF-16 code units (the text is valid UTF-8).
std::u16string Utf16(std::string_view utf8);

}  // namespace Pack
