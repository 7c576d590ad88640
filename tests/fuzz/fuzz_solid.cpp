// The solid archive reader over memory: the catalogue, then every entry read through the LZMA decoder.
#include "Core.SolidArchive.h"
#include "Core.Zip.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Core::SolidReader archive;
    try {
        archive = Core::SolidReader::FromMemory(data, size);
    } catch (const Core::ESolidArchiveError&) {
        return 0;
    }
    const auto& entries = archive.Entries();
    FUZZ_CHECK(!entries.empty());
    for (size_t i = 0; i < entries.size(); ++i) {
        // Only names that may be extracted get past the catalogue.
        FUZZ_CHECK(Core::IsSafeEntryName(entries[i].Name));
        try {
            const std::string bytes = archive.Read(i);
            // What is read is exactly the declared size and passed its CRC-32.
            FUZZ_CHECK(bytes.size() == entries[i].Size);
        } catch (const Core::ESolidArchiveError&) {
        }
    }
    try {
        archive.Verify();
    } catch (const Core::ESolidArchiveError&) {
    }
    return 0;
}
