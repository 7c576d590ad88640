#include "PackedCodeWriter.h"
#include "Binary.h"
#include "Core.BranchConverter.h"
#include "Core.PackedCodeFormat.h"
#include "LzmaEncoder.h"
#include "PackError.h"
#include <vector>

namespace Pack {

std::string PackCode(std::string_view program) {
    using namespace Core::PackedCode;
    if (program.empty() || program.size() > MaxUnpackedSize)
        throw PackError(Exit::InputFile, "a program to pack must hold 1 byte to 64 MiB");
    std::vector<uint8_t> converted(program.begin(), program.end());
    Core::ConvertProgram(converted, Core::X86BranchConverter::Direction::Encode);

    LzmaOptions options;
    options.DictionarySize = MinDictionary;
    while (options.DictionarySize < program.size() && options.DictionarySize < MaxDictionary) options.DictionarySize <<= 1;
    // The stub's program is packed once per build: the encoder's slowest settings cost well under a second.
    options.NiceLength = 273;
    options.Depth = 128;

    std::string out(reinterpret_cast<const char*>(Signature), sizeof(Signature));
    Put32(out, static_cast<uint32_t>(program.size()));
    Put32(out, Crc(0, program.data(), program.size()));
    out.push_back(static_cast<char>(options.PropertiesByte()));
    Put32(out, options.DictionarySize);
    out += LzmaEncode(converted.data(), converted.size(), options);
    return out;
}

}  // namespace Pack
