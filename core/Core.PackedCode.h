#pragma once
// Unpacks a program file packed for the installer stub (the format: Core.PackedCodeFormat.h).
#include "Core.Errors.h"
#include "Core.PackedCodeFormat.h"
#include <span>
#include <vector>

namespace Core {

class EPackedCodeError : public Exception { using Exception::Exception; };

// The program file, checked against its size and CRC-32. Throws EPackedCodeError (the message says
// what is wrong) for anything else than what VelsPack's PackCode writes.
std::vector<uint8_t> UnpackCode(std::span<const uint8_t> packed);

}  // namespace Core
