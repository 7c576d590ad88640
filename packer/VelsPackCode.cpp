// Packs a program file into the form the installer stub carries (core/Core.PackedCodeFormat.h), for the
// build: VelsPackCode <program> <output>. Exit code 0 when written; otherwise VelsPack's codes, with the
// message on standard error.
#include "Files.h"
#include "PackedCodeWriter.h"
#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: VelsPackCode <program> <output>\n");
        return static_cast<int>(Pack::Exit::Usage);
    }
    try {
        const std::string packed = Pack::PackCode(Pack::ReadWholeFile(argv[1], Pack::Exit::InputFile));
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(packed.data(), static_cast<std::streamsize>(packed.size()));
        out.close();
        if (!out) throw Pack::PackError(Pack::Exit::Output, std::string("cannot write ") + argv[2]);
    } catch (const Pack::PackError& e) {
        std::fprintf(stderr, "VelsPackCode: %s\n", e.what());
        return static_cast<int>(e.Code);
    }
    return 0;
}
