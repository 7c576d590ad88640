#pragma once
// The program's one language manager and the functions that reach it.
// The form walk that translates a window's texts (TranslateForm) belongs to the UI layer, which
// calls LanguageManager()->ParseStrInplace on each text property.
#include "Vel.Languages.AppLocalizations.h"
#include "Vel.SysUtils.h"

namespace Vel {

// The global manager; null before start-up and after FreeLanguageManager.
TLanguageManagerClass* LanguageManager();

// Replaces the global manager: a fallback manager when ALanguageFallback differs from ALanguage and
// is not ISO_xx, else a plain manager for ALanguage.
void CreateLanguageManager(TLanguageISO639 ALanguage, TLanguageISO639 ALanguageFallback);
// CreateLanguageManager, then hands it the reader, which it owns from then on.
void InitializeLanguageManager(TLanguageISO639 ALanguage, TLanguageISO639 ALanguageFallback,
                               std::unique_ptr<TLanguageManagerReader> Reader);
// Frees the global manager and its reader.
void FreeLanguageManager();

// The text of a key; the placeholder "[[APage@AString]]" when there is none, or no manager yet.
std::wstring LangStr(std::wstring_view AString, std::wstring_view APage);

// The start-up choice: the user's language if the packs carry it, else English; a "language" option
// whose first two characters (taken as they are) name a language of the packs wins.
TLanguageISO639 ChooseLanguage(const std::vector<TLanguageISO639>& LanguageList, TLanguageISO639 UserLanguage,
                               const TCommandLine& CommandLine);

struct TLanguageSetup {
    std::vector<TLanguageISO639> LanguageList;
    TLanguageISO639 ChosenLanguage = ISO_en;
};
// Start-up of both programs: reads the languages of the pack resource, chooses the language from the
// user's locale and the process's command line, and makes the global manager with English as fallback.
// Throws ELanguageError (or the zip reader's error) when the resource is missing or unreadable.
TLanguageSetup InitializeProgramLanguage(const std::wstring& ResourceName = L"localizations");

}  // namespace Vel
