/*
 * Exercises the button from its pure caption layout up to a live control on a form. The layout
 * tests fill an input record and compare the returned rectangles and flags, without a window. The
 * other tests run on a fixture that forces the light theme, creates a form and collects exceptions
 * reaching the application; they add buttons, show the form, and then drive them by clicks, key
 * messages or timed message pumping. Since theme mode and application are shared, TearDown resets
 * both, and any collected exception fails the test there.
 */
#include <gtest/gtest.h>
#include "Core.Strings.h"
#include "Ui.Application.h"
#include "Ui.Forms.h"
#include "Ui.Layout.h"
#include "Wisp.Button.h"
#include "Wisp.Colors.h"
#include "Wisp.IconGlyphs.h"
#include "Wisp.Registration.h"
#include "Wisp.ThemeManager.h"
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Wisp::FXButton;
using Wisp::FXButtonKind;
using Wisp::FXControlState;
using Wisp::FXDrawLayout;
using Wisp::FXTextFlag;
using Wisp::TLayout;

// Resolves the colour to plain RGB first, so that system colours compare as well. The buffer fits
// exactly: one '#', six digits and the terminator.
std::wstring Hex(Wisp::FXColor c) {
    const COLORREF v = Ui::ColorToRGB(c);
    wchar_t text[8];
    swprintf(text, 8, L"#%02X%02X%02X", GetRValue(v), GetGValue(v), GetBValue(v));
    return text;
}

// What the control shows in its window.
Ui::Bitmap Presented(Wisp::FXWindowsControl* c) {
    // Same size as the control, so a client coordinate is also the bitmap coordinate. Pixels the
    // control does not paint stay black.
    Ui::Bitmap b(c->Width(), c->Height());
    b.Clear(0xFF000000);
    ::SendMessageW(c->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(b.DC()), PRF_CLIENT);
    return b;
}

class Menu : public Ui::Component, public Wisp::IFXPopupMenu {
public:
    using Ui::Component::Component;
    static const Ui::ClassInfo& StaticClass() {
        // Built once, on the first call, and shared afterwards. Publishing MinimumWidth makes it
        // reachable by name for code that does not know this class.
        static const Ui::ClassInfo info = Ui::ClassBuilder<Menu>(L"ButtonTestMenu", &Ui::Component::StaticClass())
                                              .Integer(L"MinimumWidth", &Menu::MinimumWidth, &Menu::SetMinimumWidth)
                                              .Build();
        return info;
    }
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
    int MinimumWidth() const { return Width; }
    void SetMinimumWidth(int v) { Width = v; }
    void PopupAtPoint(POINT p) override { Opened.push_back(p); }
    std::vector<POINT> Opened;
    int Width = 0;
};

// A form that stands for the themed one: buttons sit on it directly.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        Ui::App().Initialize();
        Wisp::ThemeManager().SetDarkThemeMode(Wisp::FXDarkSetting::ForceLight);
        // Keeps the message of an exception that reaches the application, so it fails the test in
        // TearDown instead of passing unnoticed. The lambda holds this, hence it must be removed
        // before the fixture is destroyed.
        Ui::App().OnException = [this](Ui::Component*, const std::exception_ptr& e) { Errors.push_back(Ui::ExceptionMessage(e)); };
        Form = new Ui::Form(nullptr);
        Form->SetBorderStyle(Ui::BorderStyle::None);
        Form->SetBounds(60, 60, 400, 300);
        // Comes after the theme mode is forced, because the background colour is taken from the
        // current theme.
        Form->SetColor(Wisp::ThemeManager().SystemColor().BackGround());
    }
    void TearDown() override {
        delete Form;
        // Drains what the deleted form left behind while the exception handler is still installed,
        // so late errors are counted too.
        Ui::App().ProcessMessages();
        Ui::App().OnException = nullptr;
        Wisp::ThemeManager().SetDarkThemeMode(Wisp::FXDarkSetting::ForceLight);
        EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Core::ToUtf8(Errors.front()));
    }
    // Switches animation off so that a state change shows its final colours at once; the fade test
    // turns it on again. The fixed 140 x 35 size is what the expected rectangles and the menu
    // position are worked out from.
    FXButton* Add(const wchar_t* name, FXButtonKind kind, int x = 10, int y = 10) {
        auto* b = new FXButton(Form);
        b->SetName(name);
        b->SetButtonKind(kind);
        b->SetAnimation(false);
        b->SetBounds(x, y, 140, 35);
        b->SetParent(Form);
        return b;
    }
    void Show() {
        Form->Show();
        Ui::App().ProcessMessages();
    }
    // Lets timers and handed-off animation steps run for a while.
    static void Pump(int milliseconds) {
        // Measures against a steady clock, so a change of the system time cannot shorten or
        // stretch the wait. It lasts at least the given time and may overrun it by one round of
        // messages.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            Ui::App().ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    Ui::Form* Form = nullptr;
    std::vector<std::wstring> Errors;
};

}  // namespace

// --- Layout of the caption area ----------------------------------------------------------------------

TEST(ButtonLayout, CaptionRectanglesFollowTheIconLayoutTable) {
    // Caption 124 x 19 at (8, 8); line height 16 and scale 1.25 make a 20-pixel icon, one pixel
    // taller than the caption: centred, it starts at the top ((19 - 20) / 2 truncates to 0).
    const RECT caption{8, 8, 132, 27};
    struct Case {
        const char* name;
        int textWidth;
        bool icon;
        FXDrawLayout layout;
        TLayout horizontal, vertical;
        RECT text, image;
    };
    // The gap of 5 between icon and text is not part of the sum that places the pair. In "right at
    // the end" the pair starts at 132 - 40 - 20 = 72, the text ends at 112 and the icon runs from
    // 117 to 137, which is 5 past the caption.
    const Case cases[] = {
        // No icon: the text takes the caption rectangle.
        {"no icon", 50, false, FXDrawLayout::Left, TLayout::Center, TLayout::Center, caption, {8, 8, 8, 8}},
        // Icon only (no text), centred: the icon sits in the middle of the caption.
        {"icon only centred", 0, true, FXDrawLayout::Left, TLayout::Center, TLayout::Center, {85, 8, 85, 27}, {60, 8, 80, 28}},
        // Icon left of a 40-wide text, centred: x = 8 + round((124 - 40 - 20) / 2) = 40.
        {"left centred", 40, true, FXDrawLayout::Left, TLayout::Center, TLayout::Beginning, {65, 8, 105, 27}, {40, 8, 60, 28}},
        {"left at the start", 40, true, FXDrawLayout::Left, TLayout::Beginning, TLayout::Ending, {33, 8, 73, 27}, {8, 7, 28, 27}},
        {"right at the end", 40, true, FXDrawLayout::Right, TLayout::Ending, TLayout::Center, {72, 8, 112, 27}, {117, 8, 137, 28}},
        // Too wide beside the icon: the text gets W - f = 104 and starts at the caption's left.
        {"too wide", 300, true, FXDrawLayout::Left, TLayout::Center, TLayout::Center, {33, 8, 137, 27}, {8, 8, 28, 28}},
    };
    for (const Case& c : cases) {
        Wisp::FXButtonLayoutInput in;
        in.Caption = caption;
        in.LineHeight = 16;
        in.TextWidth = c.textWidth;
        in.HasIcon = c.icon;
        in.ImageLayout = c.layout;
        in.LayoutHorizontal = c.horizontal;
        in.LayoutVertical = c.vertical;
        const Wisp::FXButtonLayout out = Wisp::LayoutButtonCaption(in);
        // Edges are compared one by one, since RECT has no equality operator and a failure then
        // names the edge.
        EXPECT_EQ(out.Text.left, c.text.left) << c.name;
        EXPECT_EQ(out.Text.top, c.text.top) << c.name;
        EXPECT_EQ(out.Text.right, c.text.right) << c.name;
        EXPECT_EQ(out.Text.bottom, c.text.bottom) << c.name;
        EXPECT_EQ(out.Image.left, c.image.left) << c.name;
        EXPECT_EQ(out.Image.top, c.image.top) << c.name;
        EXPECT_EQ(out.Image.right, c.image.right) << c.name;
        EXPECT_EQ(out.Image.bottom, c.image.bottom) << c.name;
    }
}

TEST(ButtonLayout, IconOnlyButtonCentresItsIcon) {
    Wisp::FXButtonLayoutInput in;
    in.Caption = RECT{8, 8, 127, 27};
    in.LineHeight = 15;
    in.HasIcon = true;
    const Wisp::FXButtonLayout out = Wisp::LayoutButtonCaption(in);
    const int f = 19;  // round(15 x 1.25)
    EXPECT_EQ(out.Image.right - out.Image.left, f);
    // Compares sums of edges to avoid halving. The caption is 119 wide, so 50 pixels remain on
    // each side of the icon: 58 + 77 = 135 = 8 + 127. The tolerance of 1 covers an odd remainder.
    EXPECT_LE(std::abs((out.Image.left + out.Image.right) - (in.Caption.left + in.Caption.right)), 1);
}

TEST(ButtonLayout, TextFlagsFollowTheLayouts) {
    struct Case {
        bool icon;
        FXDrawLayout layout;
        TLayout horizontal, vertical;
        bool wrap;
        Wisp::FXTextFlags flags;
    };
    // An icon beside the text fixes the horizontal flag, while the vertical one still follows
    // LayoutVertical. With the icon above or below it is the other way round: the vertical flag
    // comes from the icon's side and LayoutHorizontal decides the rest. WordWrap is simply passed
    // through.
    const Case cases[] = {
        {false, FXDrawLayout::Left, TLayout::Center, TLayout::Center, true, {FXTextFlag::WordWrap, FXTextFlag::Center, FXTextFlag::VerticalCenter}},
        {false, FXDrawLayout::Left, TLayout::Beginning, TLayout::Ending, false, {FXTextFlag::Left, FXTextFlag::Bottom}},
        {false, FXDrawLayout::Left, TLayout::Ending, TLayout::Beginning, true, {FXTextFlag::WordWrap, FXTextFlag::Right, FXTextFlag::Top}},
        // Beside an icon the text is always left-aligned in its own rectangle.
        {true, FXDrawLayout::Right, TLayout::Ending, TLayout::Ending, true, {FXTextFlag::WordWrap, FXTextFlag::Left, FXTextFlag::Bottom}},
        {true, FXDrawLayout::Top, TLayout::Center, TLayout::Center, false, {FXTextFlag::Top, FXTextFlag::Center}},
        {true, FXDrawLayout::Bottom, TLayout::Beginning, TLayout::Center, true, {FXTextFlag::WordWrap, FXTextFlag::Bottom, FXTextFlag::Left}},
    };
    int i = 0;
    for (const Case& c : cases) {
        Wisp::FXButtonLayoutInput in;
        in.Caption = RECT{0, 0, 100, 60};
        in.LineHeight = 16;
        in.TextWidth = 30;
        in.HasIcon = c.icon;
        in.ImageLayout = c.layout;
        in.LayoutHorizontal = c.horizontal;
        in.LayoutVertical = c.vertical;
        in.WordWrap = c.wrap;
        // The flags are compared as a whole set, so a superfluous flag fails the case just like a
        // missing one.
        EXPECT_TRUE(Wisp::LayoutButtonCaption(in).Flags == c.flags) << "case " << i;
        ++i;
    }
}

TEST(ButtonLayout, IconAboveTheTextStacksVertically) {
    // Caption 100 x 60, a 150-wide text needs two lines of 16: th = 32; f = 20; centred:
    // y = (60 - 32 - 20) / 2 = 4.
    Wisp::FXButtonLayoutInput in;
    in.Caption = RECT{0, 0, 100, 60};
    in.LineHeight = 16;
    in.TextWidth = 150;
    in.HasIcon = true;
    in.ImageLayout = FXDrawLayout::Top;
    Wisp::FXButtonLayout out = Wisp::LayoutButtonCaption(in);
    EXPECT_EQ(out.Image.top, 4);
    EXPECT_EQ(out.Image.bottom, 24);
    EXPECT_EQ(out.Image.left, 40);
    // Icon bottom 24 plus the gap of 5 gives 29, and two lines of 16 end at 61. As the gap is not
    // counted when centring, the text ends one pixel below the caption.
    EXPECT_EQ(out.Text.top, 29);
    EXPECT_EQ(out.Text.bottom, 61);
    EXPECT_EQ(out.Text.left, 0);
    EXPECT_EQ(out.Text.right, 100);
    // Below: the text first, the icon 5 pixels under it.
    in.ImageLayout = FXDrawLayout::Bottom;
    out = Wisp::LayoutButtonCaption(in);
    EXPECT_EQ(out.Text.top, 4);
    EXPECT_EQ(out.Image.top, 4 + 32 + 5);
    // Too little height: the text keeps H - f.
    in.Caption = RECT{0, 0, 100, 40};
    // 400 pixels of text in a width of 100 need four lines, or 64 pixels, which do not fit above a
    // 20-pixel icon in a height of 40. The text is cut to 40 - 20 = 20.
    in.TextWidth = 400;
    out = Wisp::LayoutButtonCaption(in);
    EXPECT_EQ(out.Text.top, 0);
    EXPECT_EQ(out.Text.bottom, 20);
}

// --- Colours -----------------------------------------------------------------------------------------

TEST_F(ButtonTest, FaceColoursPerKindAndTheme) {
    auto* normal = Add(L"Normal", FXButtonKind::Normal);
    auto* toggle = Add(L"Toggle", FXButtonKind::Toggle, 10, 60);
    Show();
    struct Case {
        bool dark;
        Wisp::FXButton* button;
        const wchar_t *none, *hover, *press;
    };
    for (const Case& c : {Case{false, normal, L"#FFFFFF", L"#F5F5F5", L"#FFFFFF"}, Case{true, normal, L"#262626", L"#303030", L"#212121"},
                          Case{false, toggle, L"#FFFFFF", L"#F5F5F5", L"#FFFFFF"}}) {
        // The mode is global, but the button is told explicitly to take over its colours; without
        // UpdateTheme the checks could read those of the previous case.
        Wisp::ThemeManager().SetDarkThemeMode(c.dark ? Wisp::FXDarkSetting::ForceDark : Wisp::FXDarkSetting::ForceLight);
        c.button->UpdateTheme(false);
        // In GetColor, false asks for the face and true for the text.
        const auto& colours = c.button->ButtonColors();
        EXPECT_EQ(Hex(colours.GetColor(false, FXControlState::None)), c.none) << Core::ToUtf8(c.button->Name()) << " dark " << c.dark;
        EXPECT_EQ(Hex(colours.GetColor(false, FXControlState::Hover)), c.hover);
        EXPECT_EQ(Hex(colours.GetColor(false, FXControlState::Press)), c.press);
    }
    // A checked toggle is drawn as an accent button: face in the accent colour, text in the background.
    Wisp::ThemeManager().SetDarkThemeMode(Wisp::FXDarkSetting::ForceLight);
    // No UpdateTheme follows: checking the button has to recompute its colours by itself.
    toggle->SetChecked(true);
    const auto& system = Wisp::ThemeManager().SystemColor();
    // Compared with the theme's own values and not with fixed hex codes, because the accent colour
    // can differ between machines.
    EXPECT_EQ(Hex(toggle->ButtonColors().GetColor(false, FXControlState::None)), Hex(system.Accent()));
    EXPECT_EQ(Hex(toggle->ButtonColors().GetColor(true, FXControlState::None)), Hex(system.BackGround()));
    EXPECT_EQ(toggle->BorderWidth(), 1.0f);
}

TEST_F(ButtonTest, LinkAndFlatKindsHaveNoBorderAndLinksTheHandCursor) {
    auto* link = Add(L"Link", FXButtonKind::Link);
    auto* flat = Add(L"Flat", FXButtonKind::Flat, 10, 60);
    auto* normal = Add(L"Normal", FXButtonKind::Normal, 10, 110);
    Show();
    EXPECT_EQ(link->BorderWidth(), 0.0f);
    EXPECT_EQ(flat->BorderWidth(), 0.0f);
    EXPECT_EQ(normal->BorderWidth(), 1.0f);
    EXPECT_EQ(link->Cursor(), Ui::Cursor::Hand);
    EXPECT_EQ(normal->Cursor(), Ui::Cursor::Default);
    // Link text is the accent colour on the background.
    const auto& system = Wisp::ThemeManager().SystemColor();
    EXPECT_EQ(Hex(link->ButtonColors().GetColor(true, FXControlState::None)), Hex(system.Accent()));
    EXPECT_EQ(Hex(link->ButtonColors().GetColor(false, FXControlState::None)), Hex(system.BackGround()));
    // A flat toggle is flat until checked.
    flat->SetButtonKind(FXButtonKind::FlatToggle);
    EXPECT_EQ(flat->BorderWidth(), 0.0f);
    flat->SetChecked(true);
    EXPECT_EQ(flat->BorderWidth(), 1.0f);
}

TEST_F(ButtonTest, DisabledAccentButtonIsDrawnInGrey) {
    auto* accent = Add(L"Accent", FXButtonKind::Accent);
    accent->SetEnabled(false);
    Show();
    // Turned into plain RGB so the channel macros are valid; three equal channels mean grey,
    // whatever the accent was.
    const Wisp::FXColor face = Ui::ColorToRGB(accent->ButtonColors().GetColor(false, FXControlState::None));
    EXPECT_EQ(GetRValue(face), GetGValue(face));
    EXPECT_EQ(GetGValue(face), GetBValue(face));
    // And on the screen: a pixel of the face between the border and the caption.
    const Ui::Bitmap shown = Presented(accent);
    // At (20, 5) the sample lies below the one-pixel border and above the caption, which starts at
    // 8, so neither border nor text can colour it.
    const std::uint32_t p = shown.PixelBGRA(20, 5) & 0xFFFFFF;
    EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);
    EXPECT_EQ((p >> 8) & 0xFF, (p >> 16) & 0xFF);
    // Enabled again it has colour.
    accent->SetEnabled(true);
    const Wisp::FXColor again = Ui::ColorToRGB(accent->ButtonColors().GetColor(false, FXControlState::None));
    // Unequal red and blue are enough to rule out grey; this presumes an accent colour whose red
    // and blue differ.
    EXPECT_NE(GetRValue(again), GetBValue(again));
}

TEST_F(ButtonTest, CustomButtonColoursReplaceTheKindColours) {
    auto* b = Add(L"Custom", FXButtonKind::Accent);
    b->CustomButtonColors().SetByIndex(0, Ui::MakeColor(1, 2, 3));  // light background none
    b->CustomButtonColors().SetByIndex(3, Ui::MakeColor(4, 5, 6));  // light foreground none
    b->CustomButtonColors().SetEnabled(true);
    Show();
    // The kind is Accent, whose face would otherwise be the accent colour, so reading 1, 2, 3
    // shows that the custom value took its place.
    EXPECT_EQ(b->ButtonColors().GetColor(false, FXControlState::None), Ui::MakeColor(1, 2, 3));
    EXPECT_EQ(b->ButtonColors().GetColor(true, FXControlState::None), Ui::MakeColor(4, 5, 6));
}

// --- Rectangles of a real button ------------------------------------------------------------------

TEST_F(ButtonTest, DropdownTakesTheIndicatorFromTheCaption) {
    auto* b = Add(L"Drop", FXButtonKind::Dropdown);
    Show();
    const RECT caption = b->CaptionRect(), indicator = b->IndicatorRect();
    // 140 wide, inset by LineWidth 3 + 5 on each side: 8..132, the indicator takes max(lh, 30) = 30.
    EXPECT_EQ(indicator.right, 132);
    EXPECT_EQ(indicator.right - indicator.left, 30);
    // Worked through: the indicator spans 102 to 132, and after the gap of 5 the caption ends at
    // 97.
    EXPECT_EQ(indicator.left, caption.right + 5);
    EXPECT_EQ(caption.left, 8);
}

TEST_F(ButtonTest, StateTextReplacesTheCaptionAndItsIcon) {
    auto* b = Add(L"Copy", FXButtonKind::Normal);
    b->SetText(L"Copy");
    b->SetStateText(L"Success");
    b->StateImage().SetTo(Wisp::FXIconType::SegoeIcon, true);
    // With a duration of 0 the state does not run out, so the checks after SetStateEnabled do not
    // race a timer.
    b->SetStateDuration(0);
    Show();
    EXPECT_EQ(b->ShownText(), L"Copy");
    EXPECT_EQ(b->ImageRect().right - b->ImageRect().left, 0);  // no main icon
    b->SetStateEnabled(true);
    EXPECT_EQ(b->ShownText(), L"Success");
    EXPECT_GT(b->ImageRect().right - b->ImageRect().left, 10);  // the state icon is laid out
    // The state icon sits left of the text, and the text keeps at least the usual gap of 5 from
    // it.
    EXPECT_GE(b->TextRect().left, b->ImageRect().right + 5);
}

// --- Clicks -----------------------------------------------------------------------------------------

TEST_F(ButtonTest, TogglesFlipIndependentlyAndCheckedTagIsTheFirstCheckedInChildOrder) {
    auto* a = Add(L"A", FXButtonKind::Toggle);
    auto* b = Add(L"B", FXButtonKind::Toggle, 10, 60);
    auto* plain = Add(L"Plain", FXButtonKind::Normal, 10, 110);
    a->SetTag(1);
    b->SetTag(2);
    plain->SetTag(7);
    std::vector<std::wstring> checks;
    for (FXButton* t : {a, b})
        t->OnCheck = [&checks](Ui::Component* s) { checks.push_back(s->Name() + (static_cast<FXButton*>(s)->Checked() ? L"+" : L"-")); };
    Show();
    EXPECT_EQ(plain->GetCheckedTag(), 7);  // none checked: its own Tag
    b->Click();
    // Asked of A, which is unchecked: the answer is B's tag and not A's own, so any sibling can be
    // queried for the group.
    EXPECT_EQ(a->GetCheckedTag(), 2);
    a->Click();
    EXPECT_TRUE(a->Checked());
    EXPECT_TRUE(b->Checked());  // independent: nothing unchecks B
    EXPECT_EQ(plain->GetCheckedTag(), 1);  // A comes first among the children
    a->Click();
    EXPECT_EQ(plain->GetCheckedTag(), 2);
    EXPECT_EQ(checks, (std::vector<std::wstring>{L"B+", L"A+", L"A-"}));
    // Without AutomaticCheck the click still raises OnCheck but leaves Checked alone.
    b->SetAutomaticCheck(false);
    b->Click();
    EXPECT_TRUE(b->Checked());
    // The entry before this one was "A-", so a trailing "B+" can only come from the last click,
    // with Checked unchanged.
    EXPECT_EQ(checks.back(), L"B+");
}

TEST_F(ButtonTest, DropdownOpensItsMenuBelowTheButtonAtLeastAsWide) {
    auto* menu = new Menu(Form);
    auto* b = Add(L"Drop", FXButtonKind::Dropdown, 30, 40);
    b->SetDropDown(menu);
    int dropdowns = 0;
    b->OnDropDown = [&](Ui::Component*) { ++dropdowns; };
    Show();
    b->Click();
    ASSERT_EQ(menu->Opened.size(), 1u);
    // The left edge of the button and its height of 35 plus a gap of 5, in client coordinates; the
    // menu receives screen coordinates, hence the conversion.
    POINT expected{0, 35 + 5};
    ::ClientToScreen(b->Handle(), &expected);
    EXPECT_EQ(menu->Opened[0].x, expected.x);
    EXPECT_EQ(menu->Opened[0].y, expected.y);
    // The menu started with a width of 0, so the button passed on its own width before the check.
    EXPECT_EQ(menu->Width, 140);
    EXPECT_EQ(dropdowns, 1);
    // Without a menu the event still comes; a freed menu is forgotten.
    delete menu;
    // The menu is deleted behind the button's back; the button must drop its pointer, or the next
    // click would use freed memory.
    EXPECT_EQ(b->DropDown(), nullptr);
    b->Click();
    EXPECT_EQ(dropdowns, 2);
    // Only popup menus are taken.
    EXPECT_THROW(b->SetDropDown(Form), Ui::EPropertyError);
}

TEST_F(ButtonTest, LinkWithoutUrlStillRaisesItsEvent) {
    auto* b = Add(L"Link", FXButtonKind::Link);
    int opened = 0;
    b->OnOpenLink = [&](Ui::Component*) { ++opened; };
    Show();
    b->Click();
    // With no URL set there is nothing to open, yet the event has to come exactly once.
    EXPECT_EQ(opened, 1);
}

TEST_F(ButtonTest, ModalResultGoesToTheFormUnlessVetoed) {
    auto* ok = Add(L"Ok", FXButtonKind::Accent);
    ok->SetModalResult(Ui::mrOk);
    Show();
    bool allow = false;
    // The flag arrives as true and the handler may clear it. Since allow is captured by reference,
    // the same handler vetoes the first click and lets the second through.
    ok->OnBeforeModalResult = [&](Ui::Component* sender, bool& send) {
        EXPECT_EQ(sender, ok);
        EXPECT_TRUE(send);
        send = allow;
    };
    int clicks = 0;
    ok->OnClick = [&](Ui::Component*) { ++clicks; };
    ok->Click();
    EXPECT_EQ(Form->GetModalResult(), Ui::mrNone);
    EXPECT_EQ(clicks, 1);  // the click itself still happens
    allow = true;
    ok->Click();
    EXPECT_EQ(Form->GetModalResult(), Ui::mrOk);
    Form->SetModalResult(Ui::mrNone);
}

TEST_F(ButtonTest, AutoStateToggleWithoutDurationAlternates) {
    auto* b = Add(L"State", FXButtonKind::Normal);
    b->SetStateText(L"On");
    b->SetStateDuration(0);
    b->SetAutoStateToggle(true);
    Show();
    std::vector<bool> seen;
    // Starting from off, four clicks give on, off, on, off. With no duration nothing but the click
    // ends the state, unlike the timed case below, where a click while it is on restarts it.
    for (int i = 0; i < 4; ++i) {
        b->Click();
        seen.push_back(b->StateEnabled());
    }
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
}

TEST_F(ButtonTest, StateEndsAfterItsDurationAndAClickRestartsIt) {
    auto* b = Add(L"State", FXButtonKind::Normal);
    b->SetStateText(L"Success");
    b->SetStateDuration(400);
    b->SetAutoStateToggle(true);
    int ended = 0;
    b->OnStateTimeEnded = [&](Ui::Component*) { ++ended; };
    Show();
    b->Click();
    EXPECT_TRUE(b->StateEnabled());
    Pump(250);
    b->Click();  // restarts the 400 ms
    EXPECT_TRUE(b->StateEnabled());
    // About 500 ms after the first click but only 250 after the second: without the restart the
    // state would have ended at 400.
    Pump(250);
    EXPECT_TRUE(b->StateEnabled()) << "a second click must restart the state's time";
    EXPECT_EQ(ended, 0);
    // Takes the total since the second click to about 650 ms, well past the 400, so a slow machine
    // still sees the state end, and end once.
    Pump(400);
    EXPECT_FALSE(b->StateEnabled());
    EXPECT_EQ(ended, 1);
    // No caption was set, so the default text returns, not the component name "State".
    EXPECT_EQ(b->ShownText(), L"Button");
}

// --- Keys and the fade -------------------------------------------------------------------------------

TEST_F(ButtonTest, SpaceAndEnterPressAndClick) {
    auto* b = Add(L"Key", FXButtonKind::Normal);
    int clicks = 0;
    b->OnClick = [&](Ui::Component*) { ++clicks; };
    Show();
    // The messages are sent straight to the window and pass no message loop, so no WM_CHAR is
    // generated from the key press and the test sends it itself. Each pass must leave the button
    // released, or the next key would start from Press.
    for (WORD key : {WORD(VK_SPACE), WORD(VK_RETURN)}) {
        ::SendMessageW(b->Handle(), WM_KEYDOWN, key, 0);
        EXPECT_EQ(b->InteractionState(), FXControlState::Press);
        ::SendMessageW(b->Handle(), WM_CHAR, key == VK_SPACE ? L' ' : L'\r', 0);
        ::SendMessageW(b->Handle(), WM_KEYUP, key, 0);
        EXPECT_EQ(b->InteractionState(), FXControlState::None);
    }
    EXPECT_EQ(clicks, 2);
    ::SendMessageW(b->Handle(), WM_CHAR, L'x', 0);
    // The count is still 2: a character other than space or return does not click.
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, InteractionChangesFadeToTheNewColours) {
    auto* b = Add(L"Fade", FXButtonKind::Accent);
    // Undoes the setting made by Add; without animation there would be no fade to observe.
    b->SetAnimation(true);
    Show();
    std::vector<int> positions;
    b->OnPaintBuffer = [&](Ui::Component*) {
        // Only paints during the fade are recorded, so earlier or later repaints cannot disturb
        // the order checked below.
        if (b->FadeRunning()) positions.push_back(b->AnimationPosition());
    };
    b->SetInteractionState(FXControlState::Hover);
    EXPECT_TRUE(b->FadeRunning());
    // Starts the clock for the three-second limit in the loop below, which keeps a fade that never
    // ends from hanging the test.
    const auto start = std::chrono::steady_clock::now();
    while (b->FadeRunning() && std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) Pump(10);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(b->FadeRunning());
    EXPECT_LT(took, std::chrono::milliseconds(1000));
    ASSERT_GE(positions.size(), 2u);
    EXPECT_EQ(positions.front(), 0);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // The final position must have been painted while the fade still counted as running, so the
    // last step is shown and not skipped.
    EXPECT_EQ(positions.back(), 255);
    // Once done the face shows the hover colour.
    const Ui::Bitmap shown = Presented(b);
    const COLORREF hover = Ui::ColorToRGB(b->ButtonColors().GetColor(false, FXControlState::Hover));
    const std::uint32_t p = shown.PixelBGRA(20, 5);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), GetRValue(hover), 2);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), GetGValue(hover), 2);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), GetBValue(hover), 2);
}

// --- Layouts ------------------------------------------------------------------------------------------

TEST_F(ButtonTest, ButtonsComeFromLayoutsWithTheirPublishedProperties) {
    // Must come before LoadLayout, which finds "FXButton" by its registered class name.
    Wisp::RegisterToolkitClasses();
    auto* root = new Ui::Form(nullptr);
    root->SetBorderStyle(Ui::BorderStyle::None);
    Ui::LoadLayout(*root, R"({
      "class": "Form",
      "properties": { "Width": 300, "Height": 200 },
      "children": [
        { "class": "FXButton", "name": "Next", "properties": {
            "Text": "Next", "ButtonKind": "Accent", "ModalResult": 1, "Roundness": 8, "StateText": "Done",
            "StateDuration": 1500, "Image.Enabled": true, "Image.SelectSegoe": "\uE76C", "ImageLayout": "Right",
            "LayoutHorizontal": "Ending", "Default": true, "Detail": "Underline", "LineWidth": 2.5 } }
      ]})",
                   L"button layout");
    // Yields null both when no component has the name and when it has another class, so the one
    // assertion below covers both.
    auto* next = dynamic_cast<FXButton*>(root->FindComponent(L"Next"));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Text(), L"Next");
    EXPECT_EQ(next->ButtonKind(), FXButtonKind::Accent);
    EXPECT_EQ(next->ModalResult(), 1);
    EXPECT_EQ(next->Roundness(), 8);
    EXPECT_EQ(next->StateText(), L"Done");
    EXPECT_EQ(next->StateDuration(), 1500);
    // The layout sets SelectSegoe but names no icon type, so this value was not read from the
    // text.
    EXPECT_EQ(next->Image().IconType(), Wisp::FXIconType::SegoeIcon);
    EXPECT_EQ(next->Image().SelectSegoe(), L"\xE76C");
    EXPECT_EQ(next->ImageLayout(), FXDrawLayout::Right);
    EXPECT_EQ(next->LayoutHorizontal(), TLayout::Ending);
    EXPECT_TRUE(next->Default());
    EXPECT_EQ(next->Detail(), Wisp::FXDetailType::Underline);
    EXPECT_DOUBLE_EQ(next->LineWidth(), 2.5);
    EXPECT_EQ(next->Width(), 140);  // the default size
    EXPECT_EQ(next->Height(), 35);
    // Reads a property of a nested object by its dotted path, the same form the layout uses for
    // "Image.Enabled".
    EXPECT_EQ(Ui::GetPropertyText(*next, L"CustomColors.Enabled"), L"False");
    delete root;
}

TEST_F(ButtonTest, ScalingGrowsLineWidthAndMargin) {
    auto* b = Add(L"Scaled", FXButtonKind::Normal);
    b->SetMargin(3);
    Show();
    // A factor of 2/1 doubles each measure: line width from its default 3 to 6, margin 3 to 6,
    // border 1 to 2 and width 140 to 280.
    b->ScaleBy(2, 1);
    EXPECT_DOUBLE_EQ(b->LineWidth(), 6);
    EXPECT_EQ(b->Margin(), 6);
    EXPECT_EQ(b->BorderWidth(), 2.0f);
    EXPECT_EQ(b->Width(), 280);
}

// Needs neither form nor fixture, as the lookup goes by character code alone. A failing glyph is
// reported by its code in hex, since the character itself would hardly be readable in a log.
TEST(ButtonGlyphs, GlyphsOfButtonsAndDialogsHaveDrawnStandIns) {
    // Without the icon font these must not vanish: the drop-down chevron, copy, halt, check mark,
    // next, close and done.
    for (wchar_t glyph : {wchar_t(0xE70D), wchar_t(0xE8C8), wchar_t(0xECE4), wchar_t(0xE73E), wchar_t(0xE76C), wchar_t(0xE8BB),
                          wchar_t(0xE930)})
        EXPECT_TRUE(Wisp::HasGlyphFallback(glyph)) << std::hex << static_cast<int>(glyph);
}
