#pragma once
// The optional and undocumented Windows calls behind dark mode, in one place: uxtheme.dll exports
// known only by ordinal, user32's SetWindowCompositionAttribute and ntdll's RtlGetVersion. They are
// looked up once, from the system folder, into a table of function pointers; each wrapper below
// does nothing (and answers false) when its pointer is missing, which is the normal case under Wine
// and on older Windows.
// Background: https://github.com/ysc3839/win32-darkmode (ordinals and their Windows builds).
#include <windows.h>

namespace Wisp {

// Argument of uxtheme ordinal 135 on builds after 18361.
enum class TPreferredAppMode : int { Default = 0, AllowDark = 1, ForceDark = 2, ForceLight = 3 };

struct TWindowCompositionAttribData {
    DWORD Attrib;
    PVOID pvData;
    SIZE_T cbData;
};

struct TDarkModeApi {
    using TAllowDarkModeForWindow = BOOL(WINAPI*)(HWND, BOOL);              // 133
    using TGetIsImmersiveColorUsingHighContrast = BOOL(WINAPI*)(int mode);  // 106
    using TIsDarkModeAllowedForWindow = BOOL(WINAPI*)(HWND);                // 137
    using TRefreshImmersiveColorPolicyState = void(WINAPI*)();              // 104
    using TShouldAppsUseDarkMode = BOOL(WINAPI*)();                         // 132
    using TAllowDarkModeForApp = BOOL(WINAPI*)(BOOL);                       // 135 up to build 18361
    using TSetPreferredAppMode = int(WINAPI*)(int);                         // 135 after build 18361
    using TSetWindowCompositionAttribute = BOOL(WINAPI*)(HWND, TWindowCompositionAttribData*);

    DWORD MajorVersion = 0;
    DWORD MinorVersion = 0;
    DWORD BuildNumber = 0;

    TAllowDarkModeForWindow AllowDarkModeForWindow = nullptr;
    TGetIsImmersiveColorUsingHighContrast GetIsImmersiveColorUsingHighContrast = nullptr;
    TIsDarkModeAllowedForWindow IsDarkModeAllowedForWindow = nullptr;
    TRefreshImmersiveColorPolicyState RefreshImmersiveColorPolicyState = nullptr;
    TShouldAppsUseDarkMode ShouldAppsUseDarkMode = nullptr;
    // Ordinal 135 is one of these two, by build number; the other stays null.
    TAllowDarkModeForApp AllowDarkModeForApp = nullptr;
    TSetPreferredAppMode SetPreferredAppMode = nullptr;
    TSetWindowCompositionAttribute SetWindowCompositionAttribute = nullptr;

    // Windows 10 build 17763 or later, where the ordinals mean what is declared above. On older
    // systems no uxtheme export is taken, since the same ordinals mean other things there.
    bool VersionSupported() const;
};

// The table, loaded on first use; uxtheme.dll stays loaded until the process ends.
const TDarkModeApi& DarkModeApi();

// The start-up opt-in, once per process: when ordinals 104, 132, 133, 135 and 137 are all present,
// allows dark mode for the app, refreshes the colour policy and records whether dark mode is on
// (apps should use dark mode and high contrast is off). Later calls do nothing.
void InitDarkMode();
bool DarkModeSupported();  // all five ordinals were found
bool DarkModeEnabled();    // as recorded by InitDarkMode

// The app-wide opt-in through ordinal 135: mode AllowDark/Default on newer builds, TRUE/FALSE on
// older ones. False when the export is missing.
bool SetAppDarkMode(bool Allow);

bool AllowDarkModeForWindow(HWND Window, bool Allow);
bool IsDarkModeAllowedForWindow(HWND Window);
bool RefreshImmersiveColorPolicyState();
bool ShouldAppsUseDarkMode();
bool IsHighContrast();
bool SetWindowCompositionAttribute(HWND Window, TWindowCompositionAttribData& Data);

}  // namespace Wisp
