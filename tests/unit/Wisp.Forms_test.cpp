/*
 * Exercises the toolkit's windows through real window handles: title bar colours, theme switches,
 * hit tests, modal dialogs, tooltips and display scaling. The first two tests call plain colour
 * and geometry functions, while the rest run on a fixture that initialises the application and
 * pins the theme to light, because theme state carries over from test to test. A typical test
 * builds a form in a unique_ptr, shows it, sends window messages or switches the theme, pumps the
 * queue, and then compares colours and pixel positions. Child controls are raw pointers whose
 * owner is the form.
 */
#include <gtest/gtest.h>
#include "Core.Strings.h"
#include "Ui.Application.h"
#include "Ui.Layout.h"
#include "Ui.Timers.h"
#include "Wisp.Button.h"
#include "Wisp.Checkbox.h"
#include "Wisp.Edit.h"
#include "Wisp.Forms.h"
#include "Wisp.IconView.h"
#include "Wisp.Layouts.h"
#include "Wisp.Lists.h"
#include "Wisp.Progress.h"
#include "Wisp.RadioButton.h"
#include "Wisp.Registration.h"
#include "Wisp.ThemeManager.h"
#include "Wisp.TextBox.h"
#include "Wisp.TitlebarPanel.h"
#include "Wisp.ToolTip.h"
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Wisp;

class WispForms : public ::testing::Test {
protected:
    // Initialize comes before any form is made. The light theme is forced because expected colours
    // such as 0xF3F3F3 hold for that theme only.
    void SetUp() override {
        Ui::App().Initialize();
        ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
    }
    void TearDown() override {
        // Forms held in a test's local pointers are already destroyed here. A test may have left
        // the theme dark, and pumping the queue keeps leftover messages out of the next test.
        ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
        Ui::App().ProcessMessages();
    }
};

struct TitleBarCase {
    FXColor Background, Foreground;
    FXColor Hover, Pressed, HoverFore, InactiveFore;
};

TEST(WispFormsGeometry, TitleBarShadesMoveAwayFromTheBackground) {
    // Each channel moves by 15 for hover and 30 for pressed, and the two backgrounds go opposite
    // ways. Dark: 0x20 - 0x0F = 0x11 and 0x20 + 0x1E = 0x3E. Light: 0xF3 + 0x0F would pass 0xFF,
    // so it stops there, and 0xF3 - 0x1E = 0xD5. Text only moves towards the background: 0xFF
    // gives 0xF0, then 0xE1.
    const TitleBarCase cases[] = {
        // Dark theme: #202020 with white text.
        {0x202020, 0xFFFFFF, 0x111111, 0x3E3E3E, 0xF0F0F0, 0xE1E1E1},
        // Light theme: #F3F3F3 with #1A1B1B text (0x00BBGGRR: 1B 1B 1A).
        {0xF3F3F3, 0x1B1B1A, 0xFFFFFF, 0xD5D5D5, 0x2A2A29, 0x393938},
    };
    for (const auto& c : cases) {
        const FXTitleBarColors t = ComputeTitleBarColors(c.Background, c.Foreground);
        EXPECT_EQ(t.BackgroundColor, c.Background);
        EXPECT_EQ(t.InactiveBackgroundColor, c.Background);
        EXPECT_EQ(t.ButtonBackgroundColor, c.Background);
        EXPECT_EQ(t.ButtonHoverBackgroundColor, c.Hover) << std::hex << c.Background;
        EXPECT_EQ(t.ButtonPressedBackgroundColor, c.Pressed) << std::hex << c.Background;
        EXPECT_EQ(t.ForegroundColor, c.Foreground);
        EXPECT_EQ(t.ButtonHoverForegroundColor, c.HoverFore) << std::hex << c.Background;
        EXPECT_EQ(t.InactiveForegroundColor, c.InactiveFore) << std::hex << c.Background;
        EXPECT_EQ(t.ButtonPressedForegroundColor, c.InactiveFore);
    }
}

TEST(WispFormsGeometry, DialogsCentreOnTheirParentTruncatingTowardZero) {
    struct Case {
        RECT Parent;
        int Width, Height;
        POINT Expected;
    } cases[] = {
        {{100, 100, 900, 700}, 400, 200, {300, 300}},
        {{100, 100, 901, 701}, 400, 200, {300, 300}},  // odd difference: rounds down
        {{100, 100, 300, 200}, 401, 201, {0, 50}},     // -201 / 2 = -100, not -101
        {{-500, 0, -100, 300}, 100, 100, {-350, 100}},
    };
    for (const auto& c : cases) {
        // First case: the parent is 800 wide and the dialog 400, so x = 100 + 400 / 2 = 300. In
        // the third the dialog is the larger one, so x = 100 - 100 = 0, which lies left of the
        // parent.
        const POINT p = CenterOnRect(c.Parent, c.Width, c.Height);
        EXPECT_EQ(p.x, c.Expected.x);
        EXPECT_EQ(p.y, c.Expected.y);
        // Moving the dialog by (dx, dy) moves the parent so that it stays centred under it.
        const RECT moved{p.x + 37, p.y - 11, p.x + 37 + c.Width, p.y - 11 + c.Height};
        // The way back must drop the same half pixel as the centring did. In the third case the
        // dialog moves to x = 37 and the parent must land on 137; rounding differently would leave
        // it one pixel off.
        const POINT parent = ParentPositionFollowing(moved, c.Parent);
        EXPECT_EQ(parent.x, c.Parent.left + 37);
        EXPECT_EQ(parent.y, c.Parent.top - 11);
    }
}

TEST_F(WispForms, ThemeChangesRepaintInOneStepAndTellWhetherTheBackgroundChanged) {
    std::unique_ptr<FXForm> form(Ui::MakeForm<FXForm>(nullptr));
    form->Show();
    std::vector<FXThemeType> seen;
    form->OnThemeChange = [&](Ui::Component* sender, FXThemeType type) {
        EXPECT_EQ(sender, form.get());
        seen.push_back(type);
    };
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceDark);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], FXThemeType::AppTheme);
    EXPECT_EQ(form->Color(), 0x202020);
    EXPECT_EQ(form->Background(), 0x202020);
    EXPECT_EQ(form->TitleBarColors().ButtonHoverBackgroundColor, 0x111111);
    // The theme is already dark, so this update changes no background and must be reported as
    // Redraw instead of AppTheme.
    form->UpdateTheme(true);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], FXThemeType::Redraw);
}

TEST_F(WispForms, ContentBackgroundUsesTheInteriorColour) {
    std::unique_ptr<FXDialogForm> form(Ui::MakeForm<FXDialogForm>(nullptr));
    // The form remembers this choice and resolves it again on a theme change, so 0xFBFBFB becomes
    // 0x2B2B2B without a second call.
    form->SetBackgroundColor(FXBackgroundColor::Content);
    EXPECT_EQ(form->Color(), 0xFBFBFB);
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceDark);
    EXPECT_EQ(form->Color(), 0x2B2B2B);
    form->SetBackgroundColor(FXBackgroundColor::Background);
    EXPECT_EQ(form->Color(), 0x202020);
}

TEST_F(WispForms, CustomColoursWinOverTheTheme) {
    std::unique_ptr<FXForm> form(Ui::MakeForm<FXForm>(nullptr));
    form->CustomColors().SetLightBackGround(0x123456);
    form->CustomColors().SetLightForeGround(0x00FF00);
    form->CustomColors().SetEnabled(true);
    EXPECT_EQ(form->Color(), 0x123456);
    EXPECT_EQ(form->DrawColors().ForeGround(), 0x00FF00);
    // The title bar keeps the theme's colours unless it has its own.
    EXPECT_EQ(form->TitleBarColors().BackgroundColor, 0xF3F3F3);
}

TEST_F(WispForms, TheThemeReachesEveryOwnedToolkitControl) {
    std::unique_ptr<FXForm> form(Ui::MakeForm<FXForm>(nullptr));
    auto* nested = new FXTitleBarPanel(form.get());  // any IFXComponent owned by the form
    nested->SetParent(form.get());
    nested->SetBounds(0, 100, 200, 30);
    form->Show();
    EXPECT_EQ(nested->Background(), 0xF3F3F3);
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceDark);
    EXPECT_EQ(nested->Background(), 0x202020);
    EXPECT_EQ(form->TitleBarPanel()->Background(), 0x202020);
}

TEST_F(WispForms, TheCustomTitleBarTakesTheTopOfTheWholeWindow) {
    std::unique_ptr<FXForm> form(Ui::MakeForm<FXForm>(nullptr));
    form->SetBounds(50, 50, 500, 300);
    auto* content = new Ui::Panel(form.get());
    content->SetParent(form.get());
    content->SetAlign(Ui::Align::Client);
    form->Show();
    Ui::App().ProcessMessages();
    // No system frame: the client area is the window.
    EXPECT_EQ(form->ClientWidth(), 500);
    EXPECT_EQ(form->ClientHeight(), 300);
    FXTitleBarPanel* bar = form->TitleBarPanel();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Top(), 0);
    EXPECT_EQ(bar->Width(), 500);
    EXPECT_EQ(bar->Height(), form->GetTitlebarHeight());
    EXPECT_EQ(content->Top(), form->GetTitlebarHeight());
    EXPECT_EQ(content->Height(), 300 - form->GetTitlebarHeight());
    // Minimize, maximize and close on a sizeable window; only close on a dialog without them.
    EXPECT_EQ(bar->CaptionButtons().size(), 3u);
    const RECT close = bar->CaptionButtonRect(FXCaptionButton::Close);
    EXPECT_EQ(close.right, 500);
    EXPECT_EQ(close.left, 500 - FXTitleBarPanel::CaptionButtonWidth);
    // Close depends on SystemMenu: with that icon alone the other two buttons go, and with an
    // empty set no button is left.
    form->SetBorderIcons(FXBorderIcons{FXBorderIcon::SystemMenu});
    EXPECT_EQ(bar->CaptionButtons(), std::vector<FXCaptionButton>{FXCaptionButton::Close});
    form->SetBorderIcons(FXBorderIcons{});
    EXPECT_TRUE(bar->CaptionButtons().empty());

    // The window answers hit tests itself: caption above, borders at the edges, client inside.
    RECT w{};
    ::GetWindowRect(form->Handle(), &w);
    // WM_NCHITTEST carries screen coordinates, so the window's origin is added to each point. With
    // the window at 50, 50 the point 200, 15 is sent as 250, 65.
    auto hit = [&](int x, int y) { return ::SendMessageW(form->Handle(), WM_NCHITTEST, 0, MAKELPARAM(w.left + x, w.top + y)); };
    EXPECT_EQ(hit(200, 15), HTCAPTION);
    EXPECT_EQ(hit(1, 150), HTLEFT);
    EXPECT_EQ(hit(499, 299), HTBOTTOMRIGHT);
    // Over the panel's empty part the panel lets the form answer: the caption drags the window.
    POINT onBar{w.left + 200, w.top + 15};
    // HTTRANSPARENT makes Windows ask the window beneath in the same thread, here the form. If the
    // panel answered as client area, the click would stay in it and the caption could not be
    // dragged.
    EXPECT_EQ(::SendMessageW(bar->Handle(), WM_NCHITTEST, 0, MAKELPARAM(onBar.x, onBar.y)), HTTRANSPARENT);

    // Disabling the custom title bar gives the client area back to the system frame.
    form->SetDisableCustomTitlebar(true);
    Ui::App().ProcessMessages();
    EXPECT_EQ(form->GetTitlebarHeight(), 0);
    EXPECT_FALSE(bar->Visible());
    EXPECT_EQ(content->Top(), 0);
}

TEST_F(WispForms, TheCloseButtonClosesTheWindow) {
    std::unique_ptr<FXForm> form(Ui::MakeForm<FXForm>(nullptr));
    form->SetBounds(50, 50, 400, 300);
    bool closed = false;
    // The CloseAction is left alone, so the default action applies. It hides the form and the
    // object stays alive for the checks below.
    form->OnClose = [&](Ui::Component*, Ui::CloseAction&) { closed = true; };
    form->Show();
    Ui::App().ProcessMessages();
    FXTitleBarPanel* bar = form->TitleBarPanel();
    const RECT close = bar->CaptionButtonRect(FXCaptionButton::Close);
    // Mouse button messages carry client coordinates, so the panel's own button rectangle is used
    // without conversion. Press and release share this point to make one click.
    const LPARAM at = MAKELPARAM((close.left + close.right) / 2, (close.top + close.bottom) / 2);
    ::SendMessageW(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(bar->Handle(), WM_LBUTTONUP, 0, at);
    Ui::App().ProcessMessages();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(form->Visible());
}

TEST_F(WispForms, ADialogSmokesItsParentForItsWholeLifeEvenWhenShowingFails) {
    // Declared before both dialogs and so destroyed after them, since each dialog refers to it as
    // its ParentForm.
    std::unique_ptr<FXForm> parent(Ui::MakeForm<FXForm>(nullptr));
    parent->SetBounds(100, 100, 600, 400);
    parent->Show();
    Ui::App().ProcessMessages();
    EXPECT_FALSE(parent->SmokeEffect());

    std::unique_ptr<FXDialogForm> dialog(Ui::MakeForm<FXDialogForm>(parent.get()));
    EXPECT_EQ(dialog->ParentForm(), parent.get());
    dialog->SetBounds(0, 0, 300, 200);
    bool smokedWhileShown = false;
    RECT shownAt{};
    // ShowModal does not return until a modal result is set, so this handler starts a 50 ms timer
    // that sets one from inside the modal loop.
    dialog->OnShow = [&](Ui::Component*) {
        smokedWhileShown = parent->SmokeEffect();
        auto* timer = new Ui::Timer(dialog.get());
        timer->SetInterval(50);
        // The timer pointer is captured by value because that local is gone once OnShow returns.
        // The test's own variables outlive the modal loop, so references to them stay valid.
        timer->OnTimer = [&, timer](Ui::Component*) {
            timer->SetEnabled(false);
            shownAt = dialog->BoundsRect();
            dialog->SetModalResult(Ui::mrOk);
        };
        timer->SetEnabled(true);
    };
    EXPECT_EQ(dialog->ShowModal(), Ui::mrOk);
    EXPECT_TRUE(smokedWhileShown);
    EXPECT_FALSE(parent->SmokeEffect());
    // Centred on the parent.
    EXPECT_EQ(shownAt.left, 100 + (600 - 300) / 2);
    EXPECT_EQ(shownAt.top, 100 + (400 - 200) / 2);

    std::unique_ptr<FXDialogForm> failing(Ui::MakeForm<FXDialogForm>(parent.get()));
    failing->OnShow = [&](Ui::Component*) {
        smokedWhileShown = parent->SmokeEffect();
        throw std::runtime_error("broken dialog");
    };
    // Cleared because the first dialog left it true; otherwise the check after the second run
    // would pass even if OnShow had not run.
    smokedWhileShown = false;
    // A handler error is reported through the application; the modal loop then ends normally.
    auto previous = Ui::App().OnException;
    // Nothing else in this test gives the failing dialog a modal result, so this handler is what
    // lets ShowModal return.
    Ui::App().OnException = [&](Ui::Component*, const std::exception_ptr&) { failing->SetModalResult(Ui::mrAbort); };
    EXPECT_EQ(failing->ShowModal(), Ui::mrAbort);
    // Put back before the failing dialog goes out of scope, because the temporary handler refers
    // to that local variable.
    Ui::App().OnException = previous;
    EXPECT_TRUE(smokedWhileShown);
    EXPECT_FALSE(parent->SmokeEffect());
}

TEST_F(WispForms, WhileSmokedTheParentKeepsItsSize) {
    std::unique_ptr<FXForm> form(Ui::MakeForm<FXForm>(nullptr));
    form->SetBounds(100, 100, 600, 400);
    form->Show();
    form->SetSmokeEffect(true);
    MINMAXINFO info{};
    ::SendMessageW(form->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // The smoke pins the tracking limits to the current 600 by 400, so the window can be neither
    // shrunk nor enlarged.
    EXPECT_EQ(info.ptMinTrackSize.x, 600);
    EXPECT_EQ(info.ptMaxTrackSize.y, 400);
    form->SetSmokeEffect(false);
    form->SetDefaultConstraints(true);
    ::SendMessageW(form->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 500);
    EXPECT_EQ(info.ptMinTrackSize.y, 325);
}

TEST_F(WispForms, MicaBlendingIsDroppedWhenTheFormMayClose) {
    std::unique_ptr<FXForm> form(Ui::MakeForm<FXForm>(nullptr));
    EXPECT_TRUE(form->MicaEffect());
    EXPECT_TRUE(form->AlphaBlend());
    EXPECT_EQ(form->AlphaBlendValue(), 251);
    bool allow = false;
    form->OnCloseQuery = [&](Ui::Component*, bool& can) { can = allow; };
    // A refused close keeps the window open, so its blending must stay. The handler reads allow by
    // reference, which lets it refuse now and agree later.
    EXPECT_FALSE(form->CloseQuery());
    EXPECT_TRUE(form->AlphaBlend());
    allow = true;
    EXPECT_TRUE(form->CloseQuery());
    EXPECT_FALSE(form->AlphaBlend());
    form->SetMicaEffect(false);
    EXPECT_EQ(form->AlphaBlendValue(), 255);
}

TEST_F(WispForms, LayoutsCreateTheFormClassesByName) {
    RegisterToolkitClasses();
    for (const wchar_t* name : {L"FXForm", L"FXDialogForm", L"FXTitleBarPanel"}) {
        const Ui::ClassInfo* info = Ui::FindClass(name);
        ASSERT_NE(info, nullptr) << Core::ToUtf8(name);
    }
}

TEST_F(WispForms, TooltipsMeasureTheirTextWithBordersAndFollowTheTheme) {
    FXLightTooltip light;
    EXPECT_EQ(light.BackColor, ThemeManager().SystemToolTip().LightBackGround());
    // The theme is still light here, so the dark tooltip gets its colours from its class and not
    // from the current theme.
    FXDarkTooltip dark;
    EXPECT_EQ(dark.BorderColor, ThemeManager().SystemToolTip().DarkBackGroundInterior());
    const RECT one = light.CalcHintRect(300, L"Short");
    const RECT wrapped = light.CalcHintRect(60, L"A much longer hint that has to wrap over lines");
    EXPECT_GT(one.right, 2 * 2 * 2);
    EXPECT_LE(wrapped.right, 60 + 2 * (2 + 1 + 4) + 1);
    // A second line adds text but no second frame, so the bound is 20 less than two single hints.
    // If one line is 26 high, the wrapped hint must exceed 32.
    EXPECT_GT(wrapped.bottom, 2 * one.bottom - 2 * (2 + 1 + 2) * 2);
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceDark);
    std::unique_ptr<FXForm> form(Ui::MakeForm<FXForm>(nullptr));
    EXPECT_TRUE(HintWindowDark());
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
    EXPECT_FALSE(HintWindowDark());
}

}  // namespace

// A themed form moved to a monitor at twice the scale (while it is shown, as a page would be): every
// kind of control doubles its bounds, its font and what it keeps of its own, and the title bar with it.
TEST_F(WispForms, EveryKindOfControlFollowsADisplayScaleChangeWhileShown) {
    std::unique_ptr<FXForm> form(new FXForm(nullptr));
    form->SetBounds(20, 20, 500, 400);
    form->SetCustomTitleBarHeight(30);
    // Own is a function because it is read both before and after the scale change. Kinds that
    // return 0 pass that comparison trivially, as 0 * 2 is 0.
    struct Kind {
        const char* Name;
        FXWindowsControl* Control;
        std::function<double()> Own;  // a length of the kind's own, or 0
    };
    auto* button = new FXButton(form.get());
    button->SetMargin(6);
    auto* check = new FXCheckBox(form.get());
    check->SetTextSpacing(5);
    auto* radio = new FXRadioButton(form.get());
    auto* list = new FXLinearStringsList(form.get());
    list->SetItemHeight(30);
    auto* text = new FXTextBox(form.get());
    text->SetAutoSize(false);
    const std::vector<Kind> kinds = {
        {"button", button, [&] { return button->Margin(); }},
        {"check box", check, [&] { return check->TextSpacing(); }},
        {"radio button", radio, [] { return 0.0; }},
        {"edit", new FXEdit(form.get()), [] { return 0.0; }},
        {"text box", text, [] { return 0.0; }},
        {"progress", new FXProgress(form.get()), [] { return 0.0; }},
        {"icon view", new FXIconView(form.get()), [] { return 0.0; }},
        {"layout", new FXLayout(form.get()), [] { return 0.0; }},
        {"list", list, [&] { return list->ItemHeight(); }},
    };
    struct Before {
        RECT Bounds;
        int Font;
        double Own;
    };
    std::vector<Before> before;
    int top = 40;
    // Rows are 34 apart for controls 30 high, so none overlap. The nine tops run from 40 to 312,
    // below the title bar and inside the 400-high form.
    for (const Kind& k : kinds) {
        k.Control->SetParent(form.get());
        k.Control->SetBounds(10, top, 120, 30);
        top += 34;
    }
    form->Show();
    Ui::App().ProcessMessages();
    const int ppi = form->PixelsPerInch();
    // Taken after the form is shown, so scaling done while showing is already in the numbers.
    // Entries follow the order of kinds and are paired by index later.
    for (const Kind& k : kinds) before.push_back({k.Control->BoundsRect(), k.Control->Font().Height(), k.Own()});
    const int titleBar = form->GetTitlebarHeight();

    // WM_DPICHANGED passes the new resolution in both halves of wParam and the proposed window
    // rectangle in lParam. From 96 this sends 192 twice and a rectangle of 1000 by 800.
    RECT suggested{0, 0, form->Width() * 2, form->Height() * 2};
    ::SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(ppi * 2, ppi * 2), reinterpret_cast<LPARAM>(&suggested));
    Ui::App().ProcessMessages();
    EXPECT_EQ(form->PixelsPerInch(), ppi * 2);
    EXPECT_EQ(form->GetTitlebarHeight(), titleBar * 2);
    for (size_t i = 0; i < kinds.size(); ++i) {
        const Kind& k = kinds[i];
        SCOPED_TRACE(k.Name);
        EXPECT_EQ(k.Control->PixelsPerInch(), ppi * 2);
        EXPECT_EQ(k.Control->Left(), before[i].Bounds.left * 2);
        EXPECT_EQ(k.Control->Top(), before[i].Bounds.top * 2);
        EXPECT_EQ(k.Control->Width(), (before[i].Bounds.right - before[i].Bounds.left) * 2);
        EXPECT_EQ(k.Control->Font().Height(), before[i].Font * 2);
        EXPECT_EQ(k.Own(), before[i].Own * 2);
        // Drawn again at the new size.
        EXPECT_EQ(k.Control->FrontBuffer().Width(), k.Control->Width());
    }
}
