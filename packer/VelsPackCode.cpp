// Packs a program file into the form the installer stub carries (core/Core.PackedCodeFormat.h), for the
// build: VelsPackCode <program> <output>. Exit code 0 when written; otherwise VelsPack's codes, with the
// message on standard error; a failed run leaves the output file as it was, as VelsPack does.
#include "Files.h"
#include "PackedCodeWriter.h"
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: VelsPackCode <program> <output>\n");
        return static_cast<int>(Pack::Exit::Usage);
    }
    try {
        Pack::OutputFile out(argv[2]);
        out.Write(Pack::PackCode(Pack::ReadWholeFile(argv[1], Pack::Exit::InputFile)));
        out.Commit();
    } catch (const Pack::PackError& e) {
        std::fprintf(stderr, "VelsPackCode: %s\n", e.what());
        return static_cast<int>(e.Code);
    }
    return 0;
}
