#include "Wisp.Utilities.h"
#include "Wisp.Colors.h"
#include "Vel.Registry.h"
#include <windows.h>

namespace Wisp {

const wchar_t* const PersonalizeKey = L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize\\";
const wchar_t* const DwmKey = L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\DWM\\";

bool ReadAppsDarkSetting() {
    Vel::TWinRegistry registry;
    // A value of another type is unreadable, which counts as missing: light.
    if (registry.GetValueType(PersonalizeKey, L"AppsUseLightTheme") != Vel::rdInteger) return false;
    return registry.GetIntValue(PersonalizeKey, L"AppsUseLightTheme") != 1;
}

FXColor ReadSystemAccentColor(bool Brighten) {
    FXColor color = 14120960;  // #0078D7
    Vel::TWinRegistry registry;
    if (registry.GetValueType(DwmKey, L"AccentColor") == Vel::rdInteger) {
        // Stored as 0xAABBGGRR. The alpha byte is dropped whatever it is: kept, it would make the
        // colour negative (a system colour) or set GDI's palette flags.
        const auto raw = static_cast<std::uint32_t>(registry.GetIntValue(DwmKey, L"AccentColor"));
        color = static_cast<FXColor>(raw & 0x00FFFFFF);
    }
    return Brighten ? ShiftColorLightness(color, 50) : color;
}

bool IsDesignTimeStyle() {
    return false;
}

namespace {
int CALLBACK FoundFont(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}
}  // namespace

bool FontInstalled(const std::wstring& FaceName) {
    if (FaceName.empty() || FaceName.size() >= LF_FACESIZE) return false;
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    FaceName.copy(query.lfFaceName, FaceName.size());
    bool found = false;
    HDC dc = ::GetDC(nullptr);
    if (!dc) return false;
    ::EnumFontFamiliesExW(dc, &query, FoundFont, reinterpret_cast<LPARAM>(&found), 0);
    ::ReleaseDC(nullptr, dc);
    return found;
}

}  // namespace Wisp
