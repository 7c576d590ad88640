// VelsPack's LZMA encoder against the installer's decoder: whatever the bytes and the settings (windows
// smaller than the input, short and long nice lengths, shallow and deep match searches), the decoder gives
// back exactly what the encoder was given, and neither reads or writes outside its buffers.
#include "Core.Lzma.h"
#include "FuzzInput.h"
#include "LzmaEncoder.h"
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    Pack::LzmaOptions options;
    options.DictionarySize = 4096u << (data[0] & 7);
    options.Lc = (data[0] >> 3) & 3;
    options.Lp = (data[0] >> 5) & 1;
    options.Pb = (data[0] >> 6) & 3;
    options.NiceLength = 8 + data[1] % 266;
    options.Depth = 1 + (data[2] & 63);
    std::string input(reinterpret_cast<const char*>(data) + 3, size - 3);
    // Half the time the bytes twice, one changed in the copy: matches that stop at it and go on after it.
    if ((data[2] & 0x80) && !input.empty()) {
        std::string copy = input;
        copy[copy.size() / 2] ^= 0x20;
        input += copy;
    }
    const std::string packed = Pack::LzmaEncodeAlone(reinterpret_cast<const uint8_t*>(input.data()), input.size(), options);
    const std::string unpacked =
        Core::DecodeLzmaAlone(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), input.size());
    FUZZ_CHECK(unpacked == input);
    return 0;
}
