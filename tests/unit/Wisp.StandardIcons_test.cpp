/*
 * Checks the size rule, the disc colours and the drawing of FXStandardIcon. The icon sits on a
 * borderless form, and Presented asks it to paint itself into a bitmap, so that single pixels can
 * be compared with the theme's colours. The fixture forces the light theme before it builds the
 * form, which fixes the background and foreground that the tests expect. The pixel positions
 * assume the icon's starting size of 60 x 60.
 */
#include <gtest/gtest.h>
#include "Ui.Application.h"
#include "Ui.Forms.h"
#include "Wisp.StandardIcons.h"
#include "Wisp.ThemeManager.h"

namespace {

using Wisp::FXStandardIconType;

Ui::Bitmap Presented(Wisp::FXWindowsControl* c) {
    Ui::Bitmap b(c->Width(), c->Height());
    // Opaque black to begin with, so an area the icon fails to paint shows up as black instead of
    // the theme's background.
    b.Clear(0xFF000000);
    ::SendMessageW(c->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(b.DC()), PRF_CLIENT);
    return b;
}

class StandardIcon : public ::testing::Test {
protected:
    void SetUp() override {
        Ui::App().Initialize();
        Wisp::ThemeManager().SetDarkThemeMode(Wisp::FXDarkSetting::ForceLight);
        Form = new Ui::Form(nullptr);
        Form->SetBorderStyle(Ui::BorderStyle::None);
        Form->SetBounds(50, 50, 300, 200);
    }
    void TearDown() override {
        delete Form;
        // Handles the messages still queued after the form is gone, so they do not run into the
        // next test.
        Ui::App().ProcessMessages();
    }
    Wisp::FXStandardIcon* Add() {
        // The form owns the icon, so deleting the form in TearDown frees it too.
        auto* icon = new Wisp::FXStandardIcon(Form);
        icon->SetParent(Form);
        return icon;
    }
    Ui::Form* Form = nullptr;
};

}  // namespace

TEST_F(StandardIcon, ProportionalBoundsFollowTheChangedSide) {
    auto* icon = Add();
    EXPECT_EQ(icon->Width(), 60);
    EXPECT_EQ(icon->Height(), 60);
    struct Case {
        int w, h, expectW, expectH;
    };
    // Width changed: the height follows it; only the height changed: the width follows it.
    for (const Case& c : {Case{80, 60, 80, 80}, Case{80, 50, 50, 50}, Case{30, 90, 30, 30}, Case{30, 30, 30, 30}}) {
        icon->SetBounds(0, 0, c.w, c.h);
        EXPECT_EQ(icon->Width(), c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(icon->Height(), c.expectH) << c.w << "x" << c.h;
    }
    icon->SetProportional(false);
    icon->SetBounds(0, 0, 80, 40);
    EXPECT_EQ(icon->Height(), 40);
    icon->SetProportional(true);  // squares it at once, by the width
    EXPECT_EQ(icon->Height(), 80);
}

TEST_F(StandardIcon, DiscColoursByIcon) {
    auto* icon = Add();
    Form->Show();
    Ui::App().ProcessMessages();
    struct Case {
        FXStandardIconType type;
        Wisp::FXColor disc;
    };
    for (const Case& c : {Case{FXStandardIconType::Checkmark, Ui::MakeColor(0x6C, 0xCB, 0x5F)}, Case{FXStandardIconType::Error, Ui::MakeColor(0xFF, 0x99, 0xA4)},
                          Case{FXStandardIconType::Question, Ui::MakeColor(0xB0, 0xC5, 0xD6)},
                          Case{FXStandardIconType::Information, Ui::MakeColor(0xB0, 0xC5, 0xD6)},
                          Case{FXStandardIconType::Warning, Ui::MakeColor(0xFC, 0xE1, 0x00)}, Case{FXStandardIconType::Star, Ui::MakeColor(0xFC, 0xE1, 0x00)}}) {
        icon->SetSelectedIcon(c.type);
        EXPECT_EQ(icon->DiscColor(), c.disc) << static_cast<int>(c.type);
        // Drawn: inside the disc below the symbol, and the corner stays background.
        const Ui::Bitmap shown = Presented(icon);
        const COLORREF want = Ui::ColorToRGB(c.disc);
        // For a 60 x 60 icon, (30, 53) is 23 pixels below the centre: within the disc's radius,
        // but under the symbol.
        const std::uint32_t p = shown.PixelBGRA(30, 53);
        // The bitmap value has red in bits 16 to 23, while a COLORREF has it in the lowest byte,
        // so the channels are compared one by one.
        EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), GetRValue(want), 3) << static_cast<int>(c.type);
        EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), GetGValue(want), 3);
        EXPECT_NEAR(static_cast<int>(p & 0xFF), GetBValue(want), 3);
        const COLORREF back = Ui::ColorToRGB(Wisp::ThemeManager().SystemColor().BackGround());
        // Repacks the COLORREF into the bitmap's channel order and masks the alpha byte off the
        // pixel.
        EXPECT_EQ(shown.PixelBGRA(1, 1) & 0xFFFFFF, static_cast<std::uint32_t>((GetRValue(back) << 16) | (GetGValue(back) << 8) | GetBValue(back)));
    }
    icon->SetUseAccentColor(true);
    // With the accent switched on, the colour fixed by the icon type no longer applies.
    EXPECT_EQ(icon->DiscColor(), icon->DrawColors().Accent());
}

TEST_F(StandardIcon, CheckMarkStrokeIsDrawnInTheForeground) {
    auto* icon = Add();
    Form->Show();
    Ui::App().ProcessMessages();
    // The polyline (w/4.9, h/1.9) -> (w/2.5, h/1.4): its middle is near (18, 36) for 60 x 60.
    const Ui::Bitmap shown = Presented(icon);
    // The stroke runs from about (12, 32) to (24, 43), so this point lies on it or right beside
    // it.
    const std::uint32_t p = shown.PixelBGRA(18, 36);
    const COLORREF fg = Ui::ColorToRGB(Wisp::ThemeManager().SystemColor().ForeGround());
    // The wide tolerance of 40 allows for a smoothed edge, where the stroke blends with the disc.
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), GetRValue(fg), 40);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), GetBValue(fg), 40);
    // None draws only the background.
    icon->SetSelectedIcon(FXStandardIconType::None);
    const Ui::Bitmap none = Presented(icon);
    // With no symbol and no disc, the centre must match the corner.
    EXPECT_EQ(none.PixelBGRA(30, 30), none.PixelBGRA(1, 1));
}
