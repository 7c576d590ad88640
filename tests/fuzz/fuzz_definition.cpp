// VelsPack's definition reader (the JSON reader under it included): any text is read into values that
// encode, or refused with a PackError of the definition's exit codes; nothing else.
#include "Definition.h"
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const Pack::Definition definition = Pack::ParseDefinition(text, "/fuzz/package.json");
        Package::Encode(definition.Values);
    } catch (const Pack::PackError& e) {
        if (e.Code != Pack::Exit::NotJson && e.Code != Pack::Exit::Definition) std::abort();
    }
    return 0;
}
