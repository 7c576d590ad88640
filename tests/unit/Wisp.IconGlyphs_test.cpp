#include <gtest/gtest.h>
#include "Ui.Application.h"
#include "Ui.Graphics.h"
#include "Wisp.IconGlyphs.h"
#include "Wisp.ThemeManager.h"
#include <cstdint>
#include <string>

namespace {

std::uint32_t Px(const Ui::Bitmap& b, int x, int y) { return b.PixelBGRA(x, y) & 0xFFFFFF; }
int B(std::uint32_t p) { return p & 0xFF; }

class WispIconGlyphs : public ::testing::Test {
protected:
    void SetUp() override {
        Ui::App().Initialize();
        Wisp::ThemeManager().SetDarkThemeMode(Wisp::FXDarkSetting::ForceLight);
    }
};

TEST_F(WispIconGlyphs, GlyphIconsNeverShowAsEmptyBoxesWithoutTheIconFont) {
    if (Wisp::IconFontAvailable()) GTEST_SKIP() << "the icon font is installed here";
    auto draw = [](const std::wstring& glyphs) {
        Ui::Bitmap sheet(40, 40);
        sheet.Clear(0xFFFFFFFF);
        sheet.Canvas().Font().SetColor(Ui::MakeColor(0, 0, 200));
        Wisp::IconFontAvailable();
        Wisp::DrawIconGlyphs(sheet.Canvas(), RECT{0, 0, 40, 40}, glyphs);
        return sheet;
    };
    auto inked = [](const Ui::Bitmap& b, int x, int y) { return Px(b, x, y) != 0xFFFFFFu; };
    // A glyph without a stand-in is left out: not a single pixel changes.
    for (wchar_t unknown : {wchar_t(0xE001), wchar_t(0xF000), wchar_t(L'A')}) {
        const Ui::Bitmap b = draw(std::wstring(1, unknown));
        int changed = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) changed += inked(b, x, y);
        EXPECT_EQ(changed, 0) << int(unknown);
        EXPECT_FALSE(Wisp::HasGlyphFallback(unknown));
    }
    // Known glyphs are drawn in the text colour, and several are stacked as one icon.
    const Ui::Bitmap box = draw(L"\xE003");          // outline of a check box
    const Ui::Bitmap check = draw(L"\xE73E");        // check mark
    const Ui::Bitmap both = draw(L"\xE003\xE73E");
    const POINT edge{20, 5}, stroke{20, 24};  // the box's top edge; the mark's long stroke
    EXPECT_TRUE(inked(box, edge.x, edge.y));
    EXPECT_FALSE(inked(box, stroke.x, stroke.y));
    EXPECT_TRUE(inked(check, stroke.x, stroke.y));
    EXPECT_FALSE(inked(check, edge.x, edge.y));
    EXPECT_TRUE(inked(both, edge.x, edge.y));
    EXPECT_TRUE(inked(both, stroke.x, stroke.y));
    EXPECT_EQ(B(Px(both, edge.x, edge.y)), 200);
    // The glyphs the toolkit's controls use all have stand-ins.
    for (wchar_t g : {0xE003, 0xE005, 0xE73B, 0xE73C, 0xE73E, 0xECCA, 0xE91F, 0xECCC, 0xE915, 0xE70D, 0xE76C, 0xE734, 0xE8C8})
        EXPECT_TRUE(Wisp::HasGlyphFallback(g)) << std::hex << int(g);
}

}  // namespace
