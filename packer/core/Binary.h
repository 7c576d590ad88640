#pragma once
// What the binary formats VelsPack reads and writes are made of: little-endian numbers read from a byte
// string, set in one or appended to one; CRC-32s of any length; UTF-8 names.
#include "Core.Bytes.h"
#include <zlib.h>
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace Pack {

inline uint16_t Get16(std::string_view bytes, size_t at) {
    return Core::ReadU16(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
}
inline uint32_t Get32(std::string_view bytes, size_t at) {
    return Core::ReadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
}

inline void Set16(std::string& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}
inline void Set32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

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

// A code point as UTF-8.
inline void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace Pack
