// The language page reader, and the pack reader over a zip in memory.
#include "FuzzInput.h"
#include "Vel.Languages.AppLocalizations.h"

namespace {

void PutString(std::string& out, const std::wstring& text) {
    const uint32_t length = static_cast<uint32_t>(text.size());
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(length >> shift));
    for (const wchar_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8 & 0xFF));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const std::vector<Vel::TLanguageEntry> entries = Vel::ReadLanguagePage(bytes);
        // A page is nothing but its entries: writing them again gives the same bytes.
        std::string written;
        for (const auto& entry : entries) {
            PutString(written, entry.ID);
            PutString(written, entry.Value);
        }
        FUZZ_CHECK(written == bytes);
    } catch (const Vel::ELanguagePageError&) {
    }

    // The same bytes as a language pack.
    try {
        Vel::TLanguageManagerMemoryReader reader{std::string(bytes)};
        for (const Vel::TLanguageISO639 language : reader.GetLanguages()) {
            try {
                (void)reader.ReadPage(L"*", language);
                if (auto page = reader.ReadPage(L"mainui", language)) (void)Vel::ReadLanguagePage(*page);
            } catch (const Core::Exception&) {
            }
        }
    } catch (const Core::Exception&) {
    }
    return 0;
}
