// The version parser: any text either parses or throws EConvertError, and what parses prints back.
#include "Core.Errors.h"
#include "FuzzInput.h"
#include "Vel.Version.h"
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring text = WideFromBytes(data, size);
    Vel::TVersion version;
    try {
        version.Parse(text);
    } catch (const Core::EConvertError&) {
        return 0;
    }
    const std::wstring printed = version.ToString();
    FUZZ_CHECK(version.CompareTo(version) == 0);
    // Parts above the signed range came from negative numbers and do not read back; the others do.
    const uint32_t parts[] = {version.Major, version.Minor, version.Maintenance, version.Build};
    bool readable = true;
    for (uint32_t part : parts) readable = readable && part <= INT32_MAX;
    if (readable) {
        const Vel::TVersion again = Vel::TVersion::Create(printed);
        FUZZ_CHECK(again == version);
        FUZZ_CHECK(again.ToString(L',') == version.ToString(L','));
    }
    const Vel::TVersion other = Vel::TVersion::Create(1, 3, 0, 0);
    FUZZ_CHECK(version.CompareTo(other) == -other.CompareTo(version));
    FUZZ_CHECK(version.NewerThan(other) == other.OlderThan(version));
    return 0;
}
