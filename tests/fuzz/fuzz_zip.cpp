// The zip reader over memory: listing, lookup, entry names and reading every entry.
#include "Core.Zip.h"
#include "FuzzInput.h"
#include <new>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Core::ZipReader zip;
    try {
        zip = Core::ZipReader::FromMemory(data, size);
    } catch (const Core::EZipError&) {
        return 0;
    }
    const auto& entries = zip.Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const Core::ZipEntry& entry = entries[i];
        (void)Core::IsSafeEntryName(entry.Name);
        const int found = zip.IndexOf(entry.Name);
        FUZZ_CHECK(found >= 0 && static_cast<size_t>(found) <= i);
        FUZZ_CHECK(zip.IndexOfText(entry.Name) >= 0);
        try {
            const std::string bytes = zip.Read(i);
            // What is read is exactly the declared size and passed its CRC-32.
            FUZZ_CHECK(bytes.size() == entry.Size);
        } catch (const Core::EZipError&) {
        }
    }
    try {
        (void)zip.Read(entries.size());
        FUZZ_CHECK(false);
    } catch (const Core::EZipError&) {
    }
    return 0;
}
