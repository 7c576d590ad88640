// The PACKAGE resource reader: any bytes either decode into values that encode back to the same bytes,
// or are refused with Package::Error; nothing else.
#include "PackageValues.h"
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Package::Values values;
    try {
        values = Package::Decode(bytes);
    } catch (const Package::Error&) {
        return 0;
    }
    if (Package::Encode(values) != bytes) std::abort();
    return 0;
}
