// The LZMA coder of VelsPack and of the installer as a command, for the test that checks both against
// Python's lzma module (test_lzma_oracle.py).
//   lzma_tool encode <input> <output.lzma> [dictionary bytes]   our encoder, ".lzma" format
//   lzma_tool decode <input.lzma> <output>                      the installer's decoder
// Exit code 0 when done, 2 when the input is refused (the message on standard error).
#include "Core.Lzma.h"
#include "Files.h"
#include "LzmaEncoder.h"
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: lzma_tool encode|decode <input> <output> [dictionary bytes]\n");
        return 1;
    }
    const std::string mode = argv[1];
    try {
        const std::string input = Pack::ReadWholeFile(argv[2], Pack::Exit::InputFile);
        const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
        std::string output;
        if (mode == "encode") {
            Pack::LzmaOptions options;
            if (argc > 4) options.DictionarySize = static_cast<uint32_t>(std::stoul(argv[4]));
            output = Pack::LzmaEncodeAlone(bytes, input.size(), options);
        } else if (mode == "decode") {
            output = Core::DecodeLzmaAlone(bytes, input.size(), uint64_t{1} << 32);
        } else {
            std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
            return 1;
        }
        Pack::OutputFile out(argv[3]);
        out.Write(output);
        out.Commit();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lzma_tool: %s\n", e.what());
        return 2;
    }
}
