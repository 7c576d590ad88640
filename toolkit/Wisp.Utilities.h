#pragma once
// Windows settings the toolkit follows: the apps' light/dark choice and the accent colour.
#include "Wisp.Types.h"
#include <string>

namespace Wisp {

extern const wchar_t* const PersonalizeKey;  // HKCU ...\Themes\Personalize, value "AppsUseLightTheme"
extern const wchar_t* const DwmKey;          // HKCU ...\DWM, value "AccentColor"

// True (dark) only when "AppsUseLightTheme" exists as an integer other than 1.
bool ReadAppsDarkSetting();
// The Windows accent colour (#0078D7 when unset) without its alpha byte; brightened by 50 per
// channel when Brighten.
FXColor ReadSystemAccentColor(bool Brighten);
// Whether the toolkit runs inside a form designer, where polling and exception handling stay off.
// This product has no designer, so it never does.
bool IsDesignTimeStyle();
// Whether a font family of that name is installed.
bool FontInstalled(const std::wstring& FaceName);

}  // namespace Wisp
