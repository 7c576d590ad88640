// The LZMA coder of VelsPack and of the installer as a command, for the test that checks both against
// Python's lzma module (test_lzma_oracle.py).
//   lzma_tool encode <input> <output.lzma> [dictionary bytes]   our encoder, ".lzma" format
//   lzma_tool decode <input.lzma> <output>                      the installer's decoder
//   lzma_tool x86-encode <input> <output>                        VelsPack's branch conversion of a program
//   lzma_tool x86-decode <input> <output> [seed]                 the installer's, in pieces of random sizes
// Exit code 0 when done, 2 when the input is refused (the message on standard error).
#include "Core.BranchConverter.h"
#include "Core.Lzma.h"
#include "Files.h"
#include "LzmaEncoder.h"
#include <cstdio>
#include <random>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: lzma_tool encode|decode|x86-encode|x86-decode <input> <output> [dictionary bytes|seed]\n");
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
        } else if (mode == "x86-encode") {
            output = input;
            Core::ConvertProgram({reinterpret_cast<uint8_t*>(output.data()), output.size()},
                                 Core::X86BranchConverter::Direction::Encode);
        } else if (mode == "x86-decode") {
            // Pieces of 0 to 40 bytes, so that headers and instructions fall across piece ends everywhere.
            std::mt19937 random(argc > 4 ? static_cast<unsigned>(std::stoul(argv[4])) : 1u);
            Core::X86ProgramStream stream(Core::X86BranchConverter::Direction::Decode, input.size());
            const auto take = [&](std::span<const uint8_t> done) { output.append(reinterpret_cast<const char*>(done.data()), done.size()); };
            for (size_t at = 0; at < input.size();) {
                const size_t size = std::min<size_t>(random() % 41, input.size() - at);
                stream.Put({bytes + at, size}, take);
                at += size;
            }
            stream.Finish(take);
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
