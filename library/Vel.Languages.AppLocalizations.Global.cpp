/*
 * Owns the program's single language manager and decides which language it speaks. At start-up the
 * pack is opened, its languages are listed, one is chosen, and the manager is built and given the
 * same reader. LangStr then serves texts from that manager. Creating a manager again replaces the
 * old one, so pointers obtained from LanguageManager become invalid.
 */
#include "Vel.Languages.AppLocalizations.Global.h"
#include <algorithm>

namespace Vel {

namespace {

std::unique_ptr<TLanguageManagerClass> GlobalManager;

bool Contains(const std::vector<TLanguageISO639>& list, TLanguageISO639 language) {
    return std::find(list.begin(), list.end(), language) != list.end();
}

}  // namespace

TLanguageManagerClass* LanguageManager() { return GlobalManager.get(); }

void CreateLanguageManager(TLanguageISO639 ALanguage, TLanguageISO639 ALanguageFallback) {
    // The old manager is gone before the new one is built, so a failure in between leaves none.
    GlobalManager.reset();
    // With equal languages a fallback would only search the same pages twice.
    if (ALanguageFallback != ALanguage && ALanguageFallback != ISO_xx)
        GlobalManager = std::make_unique<TLanguageManagerWithFallback>(ALanguage, ALanguageFallback);
    else
        GlobalManager = std::make_unique<TLanguageManager>(ALanguage);
}

void InitializeLanguageManager(TLanguageISO639 ALanguage, TLanguageISO639 ALanguageFallback,
                               std::unique_ptr<TLanguageManagerReader> Reader) {
    CreateLanguageManager(ALanguage, ALanguageFallback);
    GlobalManager->SetReader(std::move(Reader));
}

void FreeLanguageManager() { GlobalManager.reset(); }

std::wstring LangStr(std::wstring_view AString, std::wstring_view APage) {
    // Messages shown before start-up or after shut-down must not fail for want of a manager.
    if (!GlobalManager) return L"[[" + std::wstring(APage) + L"@" + std::wstring(AString) + L"]]";
    return GlobalManager->S(AString, APage);
}

TLanguageISO639 ChooseLanguage(const std::vector<TLanguageISO639>& LanguageList, TLanguageISO639 UserLanguage,
                               const TCommandLine& CommandLine) {
    // English is taken without checking that the pack carries it; lookups then yield placeholders
    // for missing texts.
    TLanguageISO639 chosen = Contains(LanguageList, UserLanguage) ? UserLanguage : ISO_en;
    if (CommandLine.Has(L"language")) {
        const TLanguageISO639 asked = LanguageFromCode(LanguageCodeOf(CommandLine.Value(L"language")));
        // An option naming a language outside the pack is ignored, and the choice made above
        // stands.
        if (Contains(LanguageList, asked)) chosen = asked;
    }
    return chosen;
}

TLanguageSetup InitializeProgramLanguage(const std::wstring& ResourceName) {
    auto reader = std::make_unique<TLanguageManagerResourceReader>(ResourceName);
    TLanguageSetup setup;
    // The reader must be asked for its languages before it is moved into the manager below. If
    // opening or listing fails, an existing manager is left untouched.
    setup.LanguageList = reader->GetLanguages();
    setup.ChosenLanguage = ChooseLanguage(setup.LanguageList, GetUserLanguage(), ProcessCommandLine());
    InitializeLanguageManager(setup.ChosenLanguage, ISO_en, std::move(reader));
    return setup;
}

}  // namespace Vel
