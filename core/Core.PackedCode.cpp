#include "Core.PackedCode.h"
#include "Core.BranchConverter.h"
#include "Core.Bytes.h"
#include "Core.Lzma.h"
#include <cstring>
#include <zlib.h>

namespace Core {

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
    if (static_cast<uint32_t>(::crc32_z(0, program.data(), program.size())) != crc)
        throw EPackedCodeError(L"the packed program fails its CRC check");
    return program;
}

}  // namespace Core
