#pragma once
// Packs a program file into the form the installer stub carries and unpacks (core/Core.PackedCode.h).
#include <string>
#include <string_view>

namespace Pack {

// Throws PackError (Exit::InputFile) for an empty file or one larger than the format allows.
std::string PackCode(std::string_view program);

}  // namespace Pack
