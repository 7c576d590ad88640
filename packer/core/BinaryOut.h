#pragma once
// What the binary formats VelsPack writes are made of: little-endian numbers appended to a byte string,
// and CRC-32s of any length.
#include <zlib.h>
#include <algorithm>
#include <cstdint>
#include <string>

namespace Pack {

inline void Put16(std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}
inline void Put32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}
inline void Put64(std::string& out, uint64_t value) {
    for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// zlib's crc32 takes a length of at most 4 GiB - 1 a call.
inline uint32_t Crc(uint32_t crc, const char* data, size_t count) {
    while (count) {
        const auto piece = static_cast<uInt>(std::min<size_t>(count, 1u << 30));
        crc = static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(data), piece));
        data += piece;
        count -= piece;
    }
    return crc;
}

}  // namespace Pack
