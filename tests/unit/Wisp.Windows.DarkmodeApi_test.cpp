/*
 * Checks the dark mode table and its wrappers against the Windows the tests run on, not against
 * fixed answers. The version gate is fed hand-made version numbers. The table's function pointers
 * are compared with what uxtheme.dll exports by ordinal, and the wrappers are then held to what
 * the table contains, so the tests fit systems with and without these exports.
 */
#include "Wisp.Windows.DarkmodeApi.h"
#include <gtest/gtest.h>

using namespace Wisp;

namespace {

TEST(DarkModeApi, VersionGate) {
    struct Case { DWORD major, minor, build; bool supported; };
    // The edge is build 17763 of 10.0, tested from both sides. 11.0 with build 0 must pass, so a
    // higher major version has to win before the build is compared.
    const Case cases[] = {
        {10, 0, 17762, false}, {10, 0, 17763, true}, {10, 0, 22631, true},
        {11, 0, 0, true}, {6, 3, 9600, false}, {6, 1, 7601, false},
    };
    for (const auto& c : cases) {
        TDarkModeApi api;
        api.MajorVersion = c.major;
        api.MinorVersion = c.minor;
        api.BuildNumber = c.build;
        EXPECT_EQ(api.VersionSupported(), c.supported) << c.major << '.' << c.minor << '.' << c.build;
    }
}

TEST(DarkModeApi, TableMatchesTheSystem) {
    const TDarkModeApi& api = DarkModeApi();
    OSVERSIONINFOW info{};
    // GetVersionExW fails unless the structure's size is filled in first.
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(::GetVersionExW(&info));
    EXPECT_GE(api.MajorVersion, 6u);
    EXPECT_GT(api.BuildNumber, 0u);

    // The flag limits the search to System32, so a DLL of the same name beside the test program is
    // not picked up.
    HMODULE ux = ::LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    ASSERT_NE(ux, nullptr);
    auto has = [ux](WORD ordinal) { return ::GetProcAddress(ux, MAKEINTRESOURCEA(ordinal)) != nullptr; };
    if (api.VersionSupported()) {
        EXPECT_EQ(api.AllowDarkModeForWindow != nullptr, has(133));
        EXPECT_EQ(api.IsDarkModeAllowedForWindow != nullptr, has(137));
        EXPECT_EQ(api.RefreshImmersiveColorPolicyState != nullptr, has(104));
        EXPECT_EQ(api.ShouldAppsUseDarkMode != nullptr, has(132));
        EXPECT_EQ(api.GetIsImmersiveColorUsingHighContrast != nullptr, has(106));
        // Ordinal 135 is taken in exactly one of its two meanings, by build.
        const bool newMeaning = api.BuildNumber > 18361;
        // On build 17763 AllowDarkModeForApp follows the export and SetPreferredAppMode must be
        // null; on 22631 it is the reverse.
        EXPECT_EQ(api.SetPreferredAppMode != nullptr, newMeaning && has(135));
        EXPECT_EQ(api.AllowDarkModeForApp != nullptr, !newMeaning && has(135));
    } else {
        EXPECT_EQ(api.AllowDarkModeForWindow, nullptr);
        EXPECT_EQ(api.SetPreferredAppMode, nullptr);
        EXPECT_EQ(api.AllowDarkModeForApp, nullptr);
    }
    ::FreeLibrary(ux);

    // Either form of ordinal 135 will do, since the build rules out the other. The high contrast
    // query is not part of the condition.
    const bool allFive = api.RefreshImmersiveColorPolicyState && api.ShouldAppsUseDarkMode &&
                         api.AllowDarkModeForWindow && api.IsDarkModeAllowedForWindow &&
                         (api.SetPreferredAppMode || api.AllowDarkModeForApp);
    EXPECT_EQ(DarkModeSupported(), allFive);
}

TEST(DarkModeApi, WrappersAreSafeWhateverIsMissing) {
    InitDarkMode();
    InitDarkMode();  // a second opt-in changes nothing
    if (!DarkModeSupported()) {
        EXPECT_FALSE(DarkModeEnabled());
    }
    if (DarkModeEnabled()) {
        EXPECT_FALSE(IsHighContrast());
    }

    HWND window = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    const TDarkModeApi& api = DarkModeApi();
    // Each wrapper answers false when its export is missing instead of calling through null.
    if (!api.AllowDarkModeForWindow) {
        EXPECT_FALSE(AllowDarkModeForWindow(window, true));
    }
    if (!api.IsDarkModeAllowedForWindow) {
        EXPECT_FALSE(IsDarkModeAllowedForWindow(window));
    }
    // Expects the wrapper to report whether the export exists.
    EXPECT_EQ(RefreshImmersiveColorPolicyState(), api.RefreshImmersiveColorPolicyState != nullptr);
    if (!api.ShouldAppsUseDarkMode) {
        EXPECT_FALSE(ShouldAppsUseDarkMode());
    }
    // The answer tells whether an export could be called, not which mode is set, so true and false
    // expect the same result.
    EXPECT_EQ(SetAppDarkMode(true), api.SetPreferredAppMode || api.AllowDarkModeForApp);
    EXPECT_EQ(SetAppDarkMode(false), api.SetPreferredAppMode || api.AllowDarkModeForApp);
    TWindowCompositionAttribData data{};
    if (!api.SetWindowCompositionAttribute) {
        EXPECT_FALSE(SetWindowCompositionAttribute(window, data));
    }
    ::DestroyWindow(window);
}

}  // namespace
