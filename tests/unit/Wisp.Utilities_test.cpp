/*
 * Tests the readers for the dark setting, accent colour and installed fonts against the real
 * machine. The registry tests write a value through ValueGuard, call the reader, and compare the
 * result, while the guard's destructor restores a saved integer. The font test first asks GDI for
 * a family that exists, so it needs no fixed font name.
 */
#include "Wisp.Utilities.h"
#include "Wisp.Colors.h"
#include "Vel.Registry.h"
#include <gtest/gtest.h>
#include <optional>
#include <windows.h>

using namespace Wisp;

namespace {

// Sets one registry value for a test and puts the old state back afterwards.
class ValueGuard {
public:
    ValueGuard(std::wstring key, std::wstring name) : FKey(std::move(key)), FName(std::move(name)) {
        Vel::TWinRegistry reg;
        reg.CreateKey(FKey);
        // The integer must be read before the delete below, which gives every test a start with
        // the value absent. FSaved stays empty if no integer was there.
        if (reg.GetValueType(FKey, FName) == Vel::rdInteger) FSaved = reg.GetIntValue(FKey, FName);
        reg.DeleteValue(FKey, FName);
    }
    ~ValueGuard() {
        Vel::TWinRegistry reg;
        // Deleting first clears whatever the test left, including text, so when FSaved is empty
        // the value ends up absent.
        reg.DeleteValue(FKey, FName);
        if (FSaved) reg.WriteIntValue(FKey, FName, *FSaved);
    }
    void Remove() { Vel::TWinRegistry().DeleteValue(FKey, FName); }
    void Set(std::int32_t v) { Vel::TWinRegistry().WriteIntValue(FKey, FName, v); }
    void Set(const std::wstring& v) { Vel::TWinRegistry().WriteStringValue(FKey, FName, v); }

private:
    std::wstring FKey, FName;
    std::optional<std::int32_t> FSaved;
};

TEST(ReadAppsDarkSetting, FollowsAppsUseLightTheme) {
    ValueGuard value(PersonalizeKey, L"AppsUseLightTheme");
    value.Remove();
    EXPECT_FALSE(ReadAppsDarkSetting()) << "missing means light";
    struct Case { std::int32_t stored; bool dark; };
    // Only 0 and 1 are the usual settings; 2 and -1 pin the rule that any nonzero integer other
    // than 1 still reads as dark.
    for (const Case c : {Case{1, false}, Case{0, true}, Case{2, true}, Case{-1, true}}) {
        value.Set(c.stored);
        EXPECT_EQ(ReadAppsDarkSetting(), c.dark) << c.stored;
    }
    value.Set(std::wstring(L"0"));
    EXPECT_FALSE(ReadAppsDarkSetting()) << "a text value is not an integer: light";
}

TEST(ReadSystemAccentColor, DefaultAndStoredValues) {
    ValueGuard value(DwmKey, L"AccentColor");
    struct Case { std::optional<std::uint32_t> stored; FXColor plain, brightened; };
    const Case cases[] = {
        {std::nullopt, 14120960, ShiftColorLightness(14120960, 50)},  // #0078D7 then #32AAFF
        {0xFF112233u, 0x00112233, 0x00435465},
        {0x00D77800u, 0x00D77800, 0x00FFAA32},
        // Any alpha byte is dropped: kept, 0x80... would read as a system colour.
        {0x80112233u, 0x00112233, 0x00435465},
        {0x01FFFFFFu, 0x00FFFFFF, 0x00FFFFFF},
    };
    // Fixes the first row's computed expectation to a literal. 14120960 is 0x00D77800, and adding
    // 50 (0x32) per channel gives 0x00+0x32=0x32, 0x78+0x32=0xAA, and 0xD7+0x32=0x109, which is
    // held at 0xFF.
    EXPECT_EQ(ShiftColorLightness(14120960, 50), 0x00FFAA32);
    for (const auto& c : cases) {
        // The cast keeps the 32 bits, so 0xFF112233 is stored as a negative integer. An empty
        // optional means the value is removed, which exercises the default colour.
        if (c.stored) value.Set(static_cast<std::int32_t>(*c.stored));
        else value.Remove();
        EXPECT_EQ(ReadSystemAccentColor(false), c.plain) << std::hex << c.stored.value_or(0);
        EXPECT_EQ(ReadSystemAccentColor(true), c.brightened) << std::hex << c.stored.value_or(0);
    }
}

// The first family the system lists, whatever fonts this machine has.
std::wstring AnyInstalledFamily() {
    std::wstring name;
    LOGFONTW query{};
    // With an empty face name, DEFAULT_CHARSET makes GDI enumerate families of all character sets.
    query.lfCharSet = DEFAULT_CHARSET;
    HDC dc = ::GetDC(nullptr);
    ::EnumFontFamiliesExW(
        dc, &query,
        [](const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM out) -> int {
            if (font->lfFaceName[0] == L'@') return 1;  // vertical variants
            *reinterpret_cast<std::wstring*>(out) = font->lfFaceName;
            // Zero ends the enumeration after the first usable name; the 1 above skips an entry
            // and carries on.
            return 0;
        },
        reinterpret_cast<LPARAM>(&name), 0);
    ::ReleaseDC(nullptr, dc);
    return name;
}

TEST(FontInstalled, KnowsInstalledFamilies) {
    const std::wstring installed = AnyInstalledFamily();
    // Stops here if no family was found, since the next check would have nothing to look up.
    ASSERT_FALSE(installed.empty());
    EXPECT_TRUE(FontInstalled(installed));
    EXPECT_FALSE(FontInstalled(L"No Such Font Family 7f3a"));
    EXPECT_FALSE(FontInstalled(L""));
    EXPECT_FALSE(IsDesignTimeStyle());
}

}  // namespace
