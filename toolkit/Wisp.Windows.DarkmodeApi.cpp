/*
 * Resolves the optional system calls into one table and puts null-checked wrappers over it. The
 * first call to Loaded builds the table: the Windows version is read first, because it decides
 * whether the uxtheme ordinals are taken and which signature ordinal 135 gets. The wrappers read
 * that table through DarkModeApi. InitDarkMode adds the one later change, the Enabled result, so
 * DarkModeEnabled answers false until it has run.
 */
#include "Wisp.Windows.DarkmodeApi.h"
#include "Core.Handles.h"
#include <mutex>

namespace Wisp {

namespace {

// Through void(*)() so the compiler accepts the change of signature.
template <typename T>
void Take(T& slot, HMODULE module, LPCSTR name) {
    // Cleared first, so that a missing module or export leaves null, the value the wrappers test
    // for.
    slot = nullptr;
    if (!module) return;
    if (FARPROC p = ::GetProcAddress(module, name))
        slot = reinterpret_cast<T>(reinterpret_cast<void (*)()>(p));
}

// GetProcAddress takes a pointer whose high part is zero as an ordinal, not as the address of a
// name.
LPCSTR Ordinal(WORD n) { return MAKEINTRESOURCEA(n); }

using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);

struct TLoaded {
    TDarkModeApi Api;
    Core::unique_module Uxtheme;
    bool Supported = false;
    bool Enabled = false;
    std::once_flag InitOnce;

    // Must not call DarkModeApi or the wrappers: they would re-enter the static in Loaded while it
    // is still being initialised.
    TLoaded() {
        // GetVersionEx lies to programs without a manifest; RtlGetVersion does not.
        TRtlGetVersion rtlGetVersion = nullptr;
        Take(rtlGetVersion, ::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion");
        if (rtlGetVersion) {
            OSVERSIONINFOW info{};
            info.dwOSVersionInfoSize = sizeof(info);
            // Zero is success. On failure the version stays 0.0.0, which VersionSupported rejects,
            // so no ordinal is taken.
            if (rtlGetVersion(&info) == 0) {
                Api.MajorVersion = info.dwMajorVersion;
                Api.MinorVersion = info.dwMinorVersion;
                Api.BuildNumber = info.dwBuildNumber;
            }
        }
        // Looked up by name and before the version check, so this pointer can be set even where
        // dark mode is unsupported.
        Take(Api.SetWindowCompositionAttribute, ::GetModuleHandleW(L"user32.dll"), "SetWindowCompositionAttribute");
        if (!Api.VersionSupported()) return;

        // If the load fails, the handle is null and each Take below leaves its slot null.
        Uxtheme.Reset(::LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
        HMODULE ux = Uxtheme.Get();
        Take(Api.AllowDarkModeForWindow, ux, Ordinal(133));
        Take(Api.GetIsImmersiveColorUsingHighContrast, ux, Ordinal(106));
        Take(Api.IsDarkModeAllowedForWindow, ux, Ordinal(137));
        Take(Api.RefreshImmersiveColorPolicyState, ux, Ordinal(104));
        Take(Api.ShouldAppsUseDarkMode, ux, Ordinal(132));
        // One export with two signatures: build 17763 gets the BOOL form, build 18362 the mode
        // form.
        if (Api.BuildNumber > 18361) Take(Api.SetPreferredAppMode, ux, Ordinal(135));
        else Take(Api.AllowDarkModeForApp, ux, Ordinal(135));

        // Ordinal 106 is not required here; its absence does not turn dark mode off.
        Supported = Api.RefreshImmersiveColorPolicyState && Api.ShouldAppsUseDarkMode &&
                    Api.AllowDarkModeForWindow && Api.IsDarkModeAllowedForWindow &&
                    (Api.SetPreferredAppMode || Api.AllowDarkModeForApp);
    }
};

// The language makes initialisation of a local static thread-safe, so concurrent first callers
// share one table.
TLoaded& Loaded() {
    static TLoaded loaded;
    return loaded;
}

}  // namespace

// For example, 10.0.17763 passes, while 10.0.17134 and 6.3 do not.
bool TDarkModeApi::VersionSupported() const {
    return MajorVersion > 10 || (MajorVersion == 10 && MinorVersion == 0 && BuildNumber >= 17763);
}

const TDarkModeApi& DarkModeApi() { return Loaded().Api; }

void InitDarkMode() {
    TLoaded& l = Loaded();
    std::call_once(l.InitOnce, [&l] {
        if (!l.Supported) return;
        // The order matters: the app opts in, the refresh applies that, and only then is the
        // answer read. Enabled is a snapshot; a later change of theme or contrast does not update
        // it.
        SetAppDarkMode(true);
        l.Api.RefreshImmersiveColorPolicyState();
        l.Enabled = l.Api.ShouldAppsUseDarkMode() && !IsHighContrast();
    });
}

bool DarkModeSupported() { return Loaded().Supported; }

bool DarkModeEnabled() { return Loaded().Enabled; }

bool SetAppDarkMode(bool Allow) {
    const TDarkModeApi& api = DarkModeApi();
    if (api.SetPreferredAppMode) {
        api.SetPreferredAppMode(static_cast<int>(Allow ? TPreferredAppMode::AllowDark : TPreferredAppMode::Default));
        return true;
    }
    if (api.AllowDarkModeForApp) {
        api.AllowDarkModeForApp(Allow ? TRUE : FALSE);
        return true;
    }
    return false;
}

bool AllowDarkModeForWindow(HWND Window, bool Allow) {
    const TDarkModeApi& api = DarkModeApi();
    return api.AllowDarkModeForWindow && api.AllowDarkModeForWindow(Window, Allow ? TRUE : FALSE);
}

bool IsDarkModeAllowedForWindow(HWND Window) {
    const TDarkModeApi& api = DarkModeApi();
    return api.IsDarkModeAllowedForWindow && api.IsDarkModeAllowedForWindow(Window);
}

bool RefreshImmersiveColorPolicyState() {
    const TDarkModeApi& api = DarkModeApi();
    if (!api.RefreshImmersiveColorPolicyState) return false;
    api.RefreshImmersiveColorPolicyState();
    return true;
}

bool ShouldAppsUseDarkMode() {
    const TDarkModeApi& api = DarkModeApi();
    return api.ShouldAppsUseDarkMode && api.ShouldAppsUseDarkMode();
}

bool IsHighContrast() {
    HIGHCONTRASTW hc{};
    hc.cbSize = sizeof(hc);
    // A failed query counts as high contrast being off.
    return ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(hc), &hc, 0) && (hc.dwFlags & HCF_HIGHCONTRASTON);
}

bool SetWindowCompositionAttribute(HWND Window, TWindowCompositionAttribData& Data) {
    const TDarkModeApi& api = DarkModeApi();
    return api.SetWindowCompositionAttribute && api.SetWindowCompositionAttribute(Window, &Data);
}

}  // namespace Wisp
