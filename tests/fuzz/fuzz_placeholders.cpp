// The [[page@key]] placeholder parser and replacer.
#include "FuzzInput.h"
#include "Vel.Languages.AppLocalizations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring text = WideFromBytes(data, size);

    std::wstring_view page, key;
    if (Vel::ParsePlaceholder(text, page, key)) {
        FUZZ_CHECK(L"[[" + std::wstring(page) + L"@" + std::wstring(key) + L"]]" == text);
        FUZZ_CHECK(page.find(L'@') == std::wstring_view::npos);
    }

    // A lookup that writes each placeholder back as it was leaves every text as it was.
    const std::wstring same = Vel::ReplacePlaceholders(text, [&](std::wstring_view p, std::wstring_view k) {
        FUZZ_CHECK(p.data() >= text.data() && k.data() + k.size() <= text.data() + text.size());
        return L"[[" + std::wstring(p) + L"@" + std::wstring(k) + L"]]";
    });
    FUZZ_CHECK(same == text);

    // Replaced text is not searched again: a lookup that answers with another placeholder stops there.
    size_t calls = 0;
    const std::wstring replaced = Vel::ReplacePlaceholders(text, [&](std::wstring_view, std::wstring_view) {
        ++calls;
        return std::wstring(L"[[x@y]]");
    });
    FUZZ_CHECK(calls <= text.size() / 5);
    (void)replaced;
    return 0;
}
