#include "Core.PackedCode.h"
#include "Core.BranchConverter.h"
#include "Core.Bytes.h"
#include "Core.Lzma.h"
#include <algorithm>
#include <cstring>
#ifdef _WIN32
#include <windows.h>
#else
#include <zlib.h>
#endif

namespace Core {

namespace {

// The CRC-32 of zip and zlib. In the programs, ntdll's, which every process has loaded: zlib's tables
// would be 13 KB of the installer's launcher, for one check of 1.5 MB.
uint32_t ProgramCrc(std::span<const uint8_t> bytes) {
#ifdef _WIN32
    using Compute = DWORD(WINAPI*)(DWORD, const BYTE*, INT);
    const auto compute = reinterpret_cast<Compute>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlComputeCrc32")));
    if (!compute) throw EPackedCodeError(L"the system has no CRC-32 function (ntdll.dll, RtlComputeCrc32)");
    uint32_t crc = 0;
    for (size_t at = 0; at < bytes.size(); at += 1u << 30)
        crc = compute(crc, bytes.data() + at, static_cast<INT>(std::min<size_t>(bytes.size() - at, 1u << 30)));
    return crc;
#else
    return static_cast<uint32_t>(::crc32_z(0, bytes.data(), bytes.size()));
#endif
}

}  // namespace

std::vector<uint8_t> UnpackCode(std::span<const uint8_t> packed) {
    using namespace PackedCode;
    if (packed.size() < HeaderSize || std::memcmp(packed.data(), Signature, sizeof(Signature)) != 0)
        throw EPackedCodeError(L"the packed program has no valid header");
    const uint32_t size = ReadU32(packed.data() + 4);
    const uint32_t crc = ReadU32(packed.data() + 8);
    LzmaProperties properties;
    if (!LzmaProperties::FromByte(packed[12], properties))
        throw EPackedCodeError(L"the packed program has invalid LZMA properties");
    properties.DictionarySize = ReadU32(packed.data() + 13);
    if (size == 0 || size > MaxUnpackedSize)
        throw EPackedCodeError(L"the packed program declares a size out of range");
    if (properties.DictionarySize < MinDictionary || properties.DictionarySize > MaxDictionary)
        throw EPackedCodeError(L"the packed program's dictionary size is out of range");

    std::vector<uint8_t> program;
    program.reserve(size);
    try {
        LzmaDecoder decoder(properties, packed.data() + HeaderSize, packed.size() - HeaderSize, size, false);
        for (auto chunk = decoder.Next(); !chunk.empty(); chunk = decoder.Next())
            program.insert(program.end(), chunk.begin(), chunk.end());
    } catch (const ELzmaError& e) {
        throw EPackedCodeError(L"the packed program is damaged (" + e.Message() + L")");
    }
    if (program.size() != size) throw EPackedCodeError(L"the packed program ends early");
    ConvertProgram(program, X86BranchConverter::Direction::Decode);
    if (ProgramCrc(program) != crc)
        throw EPackedCodeError(L"the packed program fails its CRC check");
    return program;
}

}  // namespace Core
