#pragma once
// Little-endian numbers read from bytes, as the formats here store them (zip, the solid archive, the
// headers of Windows programs). Plain C++: VelsPack's Linux build includes it too.
#include <cstdint>

namespace Core {

inline uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t ReadU32(const uint8_t* p) { return ReadU16(p) | static_cast<uint32_t>(ReadU16(p + 2)) << 16; }
inline uint64_t ReadU64(const uint8_t* p) { return ReadU32(p) | static_cast<uint64_t>(ReadU32(p + 4)) << 32; }

}  // namespace Core
