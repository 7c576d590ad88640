// The x86 branch conversion of programs: whatever the bytes (headers, section tables, code), the decoder
// fed in pieces of any size gives back exactly what the encoder was given, and never reads or writes
// outside them.
#include "Core.BranchConverter.h"
#include "FuzzInput.h"
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte sets the piece sizes; the rest is the file, made a program more often than not.
    const unsigned step = 1 + data[0];
    std::vector<uint8_t> file(data + 1, data + size);
    if (file.size() >= 2 && (data[0] & 1)) file[0] = 'M', file[1] = 'Z';
    const std::vector<uint8_t> original = file;

    Core::ConvertProgram(file, Core::X86BranchConverter::Direction::Encode);
    Core::X86ProgramStream stream(Core::X86BranchConverter::Direction::Decode, file.size());
    std::vector<uint8_t> decoded;
    const auto take = [&](std::span<const uint8_t> bytes) { decoded.insert(decoded.end(), bytes.begin(), bytes.end()); };
    for (size_t at = 0; at < file.size();) {
        const size_t piece = std::min<size_t>(step * (1 + at % 3), file.size() - at);
        stream.Put({file.data() + at, piece}, take);
        at += piece;
    }
    stream.Finish(take);
    FUZZ_CHECK(decoded == original);
    return 0;
}
