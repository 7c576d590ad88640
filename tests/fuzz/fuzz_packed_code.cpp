// The installer stub's packed program. A first byte of 0: the rest as a packed program, which is refused
// or unpacks to exactly its declared size and CRC-32. Otherwise: the rest packed by VelsPack comes back
// whole, and with a byte of the packed form changed it is refused or still whole.
#include "Core.Bytes.h"
#include "Core.PackedCode.h"
#include "FuzzInput.h"
#include "PackedCodeWriter.h"
#include <string>
#include <zlib.h>

namespace {

std::string Unpack(const std::string& packed) {
    const std::vector<uint8_t> out = Core::UnpackCode({reinterpret_cast<const uint8_t*>(packed.data()), packed.size()});
    return std::string(out.begin(), out.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] == 0) {
        try {
            const std::string program = Unpack(rest);
            FUZZ_CHECK(program.size() == Core::ReadU32(data + 1 + 4));
            FUZZ_CHECK(::crc32_z(0, reinterpret_cast<const Bytef*>(program.data()), program.size()) ==
                       Core::ReadU32(data + 1 + 8));
        } catch (const Core::EPackedCodeError&) {
        }
        return 0;
    }
    if (rest.empty()) return 0;
    std::string packed = Pack::PackCode(rest);
    FUZZ_CHECK(Unpack(packed) == rest);
    packed[data[0] % packed.size()] ^= static_cast<char>(1 + data[size - 1] % 255);
    try {
        FUZZ_CHECK(Unpack(packed) == rest);
    } catch (const Core::EPackedCodeError&) {
    }
    return 0;
}
