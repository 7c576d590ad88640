/*
 * Checks where an icon view puts its icon, and which pixels and colours it then paints. The layout
 * test calls the rectangle arithmetic directly and needs no window. The fixture tests place a view
 * on a real form, show it and drain the message queue; the drawing checks then have the control
 * paint into a bitmap, whose pixels are counted against the corner colour or compared with an
 * expected colour.
 */
#include <gtest/gtest.h>
#include "Ui.Application.h"
#include "Ui.Forms.h"
#include "Wisp.IconView.h"
#include "Wisp.ImageList.h"
#include "Wisp.ThemeManager.h"

namespace {

using Wisp::TLayout;

// Sends WM_PRINTCLIENT, so the control paints its client area straight into the bitmap's DC before
// the call returns; what covers the window on screen does not matter. The bitmap starts opaque
// black, so a spot the control leaves unpainted stays black.
Ui::Bitmap Presented(Wisp::FXWindowsControl* c) {
    Ui::Bitmap b(c->Width(), c->Height());
    b.Clear(0xFF000000);
    ::SendMessageW(c->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(b.DC()), PRF_CLIENT);
    return b;
}

// Pixels of a part of the bitmap that differ from the colour at (0, 0).
int Marked(const Ui::Bitmap& b, RECT r) {
    // The corner pixel stands for the background, so the icon must keep clear of (0, 0). The mask
    // drops the alpha byte, which GDI drawing does not keep meaningful.
    const std::uint32_t back = b.PixelBGRA(0, 0) & 0xFFFFFF;
    int n = 0;
    // Right and bottom are exclusive: a rectangle from 0 to 19 covers columns 0 to 18.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += (b.PixelBGRA(x, y) & 0xFFFFFF) != back;
    return n;
}

}  // namespace

TEST(IconViewLayout, IconRectangleIsScaledSquaredAndPlaced) {
    struct Case {
        const char* name;
        RECT client;
        double scale;
        TLayout h, v;
        RECT expected;
    };
    // The side is the smaller client side times the scale. For 60 x 40 at 0.5 that is 20, centred
    // at (60 - 20) / 2 = 20 and (40 - 20) / 2 = 10. With margins the client is 50 x 50, the side
    // 50 * 0.8 = 40, and the position 5 + (50 - 40) / 2 = 10.
    const Case cases[] = {
        {"half of 60 x 40, centred", {0, 0, 60, 40}, 0.5, TLayout::Center, TLayout::Center, {20, 10, 40, 30}},
        {"whole, square from the smaller side", {0, 0, 60, 40}, 1.0, TLayout::Center, TLayout::Center, {10, 0, 50, 40}},
        {"at the start", {0, 0, 60, 40}, 1.0, TLayout::Beginning, TLayout::Beginning, {0, 0, 40, 40}},
        {"at the end", {0, 0, 60, 40}, 0.5, TLayout::Ending, TLayout::Ending, {40, 20, 60, 40}},
        {"inside margins", {5, 5, 55, 55}, 0.8, TLayout::Center, TLayout::Center, {10, 10, 50, 50}},
    };
    for (const Case& c : cases) {
        const RECT r = Wisp::IconViewRect(c.client, c.scale, c.h, c.v);
        EXPECT_EQ(r.left, c.expected.left) << c.name;
        EXPECT_EQ(r.top, c.expected.top) << c.name;
        EXPECT_EQ(r.right, c.expected.right) << c.name;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.name;
    }
}

// The tests pass the form to each control's constructor and delete nothing themselves; only the
// form is deleted, in TearDown.
class IconView : public ::testing::Test {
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
        // Drains what is still queued, so the next test starts with an empty queue.
        Ui::App().ProcessMessages();
    }
    Ui::Form* Form = nullptr;
};

TEST_F(IconView, HalfScaleIconIsDrawnCentredAndNowhereElse) {
    auto* view = new Wisp::FXIconView(Form);
    view->SetBounds(10, 10, 60, 40);
    view->SetScale(0.5);
    view->Image().SetSelectSegoe(std::wstring(1, wchar_t(0xE735)));  // filled star
    view->SetParent(Form);
    Form->Show();
    Ui::App().ProcessMessages();
    // The rectangle is relative to the view, not to the form: the view's own offset of 10 is not
    // in it.
    EXPECT_EQ(view->IconRect().left, 20);
    EXPECT_EQ(view->IconRect().top, 10);
    EXPECT_EQ(view->IconRect().right, 40);
    const Ui::Bitmap shown = Presented(view);
    EXPECT_GT(Marked(shown, RECT{20, 10, 40, 30}), 40);
    // The strips end at column 18 and start again at column 41, one column clear of the icon on
    // either side, so a smoothed glyph edge does not fail the test.
    EXPECT_EQ(Marked(shown, RECT{0, 0, 19, 40}), 0);
    EXPECT_EQ(Marked(shown, RECT{41, 0, 60, 40}), 0);
}

TEST_F(IconView, TwoGlyphsAreStackedOnTheSameCentre) {
    auto* one = new Wisp::FXIconView(Form);
    one->SetBounds(0, 0, 60, 60);
    one->Image().SetSelectSegoe(std::wstring(1, wchar_t(0xE003)));
    one->SetParent(Form);
    auto* two = new Wisp::FXIconView(Form);
    two->SetBounds(100, 0, 60, 60);
    // The braces matter: with parentheses the first value would be taken as a repeat count.
    two->Image().SetSelectSegoe(std::wstring{wchar_t(0xE003), wchar_t(0xE73E)});
    two->SetParent(Form);
    Form->Show();
    Ui::App().ProcessMessages();
    const Ui::Bitmap a = Presented(one), b = Presented(two);
    // The box outline is in both, and the check mark adds pixels inside it.
    EXPECT_GT(Marked(b, RECT{0, 0, 60, 60}), Marked(a, RECT{0, 0, 60, 60}) + 20);
    // The middle of the box is empty with one glyph, so what is marked there in the other view
    // comes from the second glyph.
    EXPECT_EQ(Marked(a, RECT{20, 20, 40, 40}), 0);
    EXPECT_GT(Marked(b, RECT{20, 20, 40, 40}), 10);
}

TEST_F(IconView, ForegroundIsAccentOrGreyWhenDisabled) {
    auto* view = new Wisp::FXIconView(Form);
    view->SetParent(Form);
    Form->Show();
    Ui::App().ProcessMessages();
    EXPECT_EQ(view->DrawColors().ForeGround(), Wisp::ThemeManager().SystemColor().ForeGround());
    view->SetEnabled(false);
    EXPECT_EQ(view->DrawColors().ForeGround(), Ui::MakeColor(0x80, 0x80, 0x80));
    view->SetEnabled(true);
    view->SetUseAccentAsForeground(true);
    view->Image().SetSelectSegoe(std::wstring(1, wchar_t(0xE735)));
    const Ui::Bitmap shown = Presented(view);
    // A point inside the filled star, where the colour is the full foreground and not a blend at
    // an edge.
    const std::uint32_t centre = shown.PixelBGRA(30, 32) & 0xFFFFFF;
    const COLORREF accent = Ui::ColorToRGB(view->DrawColors().Accent());
    // COLORREF keeps red in the low byte, the pixel keeps it in the high one, so the channels are
    // swapped first: 0x0000FF becomes 0xFF0000.
    EXPECT_EQ(centre, static_cast<std::uint32_t>((GetRValue(accent) << 16) | (GetGValue(accent) << 8) | GetBValue(accent)));
}

TEST_F(IconView, ImageListPictureIsFittedIntoTheIcon) {
    auto* list = new Wisp::FXImageList(Form);
    Ui::Bitmap red(10, 10);
    // One flat colour, so resizing the picture cannot change the colour at its centre.
    red.Clear(0xFFE01010);
    list->Pictures().AddNew(red);
    auto* view = new Wisp::FXIconView(Form);
    view->Image().SetSelectImageList(list);
    view->Image().SetSelectImageIndex(0);
    view->Image().SetIconType(Wisp::FXIconType::ImageList);
    view->SetParent(Form);
    Form->Show();
    Ui::App().ProcessMessages();
    EXPECT_EQ(Presented(view).PixelBGRA(30, 30) & 0xFFFFFF, 0xE01010u);
    // An index outside the list draws nothing.
    view->Image().SetSelectImageIndex(3);
    EXPECT_EQ(Marked(Presented(view), RECT{0, 0, 60, 60}), 0);
}
