/*
 * Checks the wheel distance, the colours and automatic size of a plain layout, and the scrolling
 * layout. Wheel tests that depend on the number of lines set the Windows value through an object
 * that restores it at the end of its scope. The scrolling tests share a 300 x 200 layout with one
 * child that fits, then add children that stick out and compare the range, the scroll value and
 * the children's positions. Animation is switched off where a value is checked straight after the
 * input.
 */
#include "WispTestForm.h"
#include "Wisp.Edit.h"
#include "Wisp.Layouts.h"
#include "Wisp.TextBox.h"
#include <optional>

namespace {

using namespace Wisp;

// Sets (or removes, for nullopt) the Windows wheel setting for the life of the object.
class WheelLines {
public:
    // The old value is read before the new one is written. A missing value leaves FSaved empty,
    // and the destructor then deletes the value again instead of writing a text.
    explicit WheelLines(std::optional<std::wstring> value) {
        wchar_t text[64]{};
        DWORD size = sizeof text;
        if (::RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"WheelScrollLines", RRF_RT_REG_SZ, nullptr, text,
                           &size) == ERROR_SUCCESS)
            FSaved = text;
        Apply(value);
    }
    ~WheelLines() { Apply(FSaved); }

private:
    // The size passed to the registry is in bytes and includes the terminating zero, hence the +
    // 1.
    static void Apply(const std::optional<std::wstring>& value) {
        if (value)
            ::RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"WheelScrollLines", REG_SZ, value->c_str(),
                              static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)));
        else
            ::RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"WheelScrollLines");
    }
    std::optional<std::wstring> FSaved;
};

TEST(WispWheel, AmountFollowsTheWindowsSetting) {
    struct Case {
        std::optional<std::wstring> Setting;
        int Delta, Page, Expected;
    };
    // One line is 50 pixels and a negative delta scrolls forward, so three lines give 150. Only
    // the sign of the delta counts: -60 still moves a whole line, and 240 with the setting -1
    // moves one page of 333, not two. An unreadable or missing setting counts as three lines.
    const Case cases[] = {
        {L"3", -120, 400, 150},     {L"3", 120, 400, -150},   {L"5", -120, 400, 250}, {L"-1", -120, 400, 400},
        {L"-1", 240, 333, -333},    {L"lots", -120, 400, 150}, {std::nullopt, -120, 400, 150},
        {L"3", 0, 400, 0},          {L"1", -60, 400, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Setting ? Core::ToUtf8(*c.Setting) : std::string("missing"));
        // Lives for one pass of the loop, so each case starts from the user's own setting.
        WheelLines setting(c.Setting);
        EXPECT_EQ(WheelScrollAmount(c.Delta, c.Page), c.Expected);
    }
}

class WispLayouts : public WispTest::FormTest {};

TEST_F(WispLayouts, ALayoutPaintsItsBackgroundOrContentColourAndGivesItToItsChildren) {
    auto* layout = Add<FXLayout>(10, 10, 200, 100);
    auto* label = new FXTextBox(Form);
    // With no text and a fixed size, the pixel probed in the label below can only be its
    // background.
    label->SetAutoSize(false);
    label->SetText(L"");
    label->SetBounds(10, 10, 100, 30);
    label->SetParent(layout);
    Show();
    const FXCompleteColorSet& theme = ThemeManager().SystemColor();
    // The point (150, 80) lies outside the label, which covers 10 to 110 by 10 to 40, so this is
    // the layout's own colour.
    EXPECT_EQ(WispTest::Px(layout->FrontBuffer(), 150, 80), WispTest::Rgb(theme.BackGround()));
    layout->SetBackgroundColor(FXBackgroundColor::Content);
    layout->Redraw();
    EXPECT_EQ(WispTest::Px(layout->FrontBuffer(), 150, 80), WispTest::Rgb(theme.BackGroundInterior()));
    EXPECT_EQ(layout->Background(), theme.BackGroundInterior());
    EXPECT_EQ(WispTest::Px(label->FrontBuffer(), 5, 5), WispTest::Rgb(theme.BackGroundInterior()));
    // Custom colours win over the theme's.
    layout->SetBackgroundColor(FXBackgroundColor::Background);
    layout->CustomColors().SetLightBackGround(0x2020F0);
    // No Redraw follows, unlike after the change to Content: the new colour has to reach the
    // buffer without one.
    layout->CustomColors().SetEnabled(true);
    EXPECT_EQ(WispTest::Px(layout->FrontBuffer(), 150, 80), WispTest::Rgb(0x2020F0));
}

TEST_F(WispLayouts, AnAutoSizedLayoutFitsItsChildren) {
    auto* layout = Add<FXLayout>(10, 10, 300, 300);
    for (RECT r : {RECT{5, 5, 105, 35}, RECT{40, 60, 160, 90}}) {
        auto* t = new FXTextBox(Form);
        t->SetAutoSize(false);
        t->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
        t->SetParent(layout);
    }
    // The child added last, which is the one that sets both the right and the bottom edge.
    auto* distant = static_cast<FXTextBox*>(layout->Controls().back());
    Show();
    layout->SetAutoSize(true);
    // The size is the furthest right and bottom edge of the children, max(105, 160) by max(35,
    // 90), so the layout shrinks from 300 x 300.
    EXPECT_EQ(layout->Width(), 160);
    EXPECT_EQ(layout->Height(), 90);
    // Moving a child's edges resizes the layout at once: 40 + 220 = 260 and 60 + 50 = 110.
    distant->SetBounds(40, 60, 220, 50);
    EXPECT_EQ(layout->Width(), 260);
    EXPECT_EQ(layout->Height(), 110);
}

class WispScrollLayout : public WispTest::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        Scroll = Add<FXScrollLayout>(10, 10, 300, 200);
        First = Child(0, 100);
        Show();
    }
    // A label of a fixed size (not sized to its text).
    FXTextBox* Child(int top, int height) {
        auto* t = new FXTextBox(Form);
        t->SetAutoSize(false);
        t->SetBounds(10, top, 200, height);
        t->SetParent(Scroll);
        return t;
    }
    FXScrollLayout* Scroll = nullptr;
    FXTextBox* First = nullptr;
};

TEST_F(WispScrollLayout, RangeIsWhatLiesBelowTheViewPlusTheExtension) {
    // The child ends at 100 in a view of 200. Nothing sticks out, so the extension is not added
    // either.
    EXPECT_EQ(Scroll->RangeY(), 0);
    EXPECT_FALSE(Scroll->VerticalBar().Visible());
    EXPECT_FALSE(Scroll->HorizontalBar().Visible());
    Child(300, 50);  // its bottom lies 150 px below the layout's
    EXPECT_EQ(Scroll->RangeY(), 150 + 100);
    EXPECT_TRUE(Scroll->VerticalBar().Visible());
    EXPECT_EQ(Scroll->VerticalBar().BoundsRect().left, 300 - 12);
    EXPECT_EQ(Scroll->VerticalBar().Height(), 200);
    EXPECT_EQ(Scroll->RangeX(), 0);
    // The overhang of 150 stays and the extension drops from 100 to 20. Hiding the bars further
    // down leaves this range of 170 alone.
    Scroll->SetScrollExtendY(20);
    EXPECT_EQ(Scroll->RangeY(), 170);
    Scroll->SetEnableVertical(false);
    EXPECT_FALSE(Scroll->VerticalBar().Visible());
    Scroll->SetEnableVertical(true);
    Scroll->SetShowScrollbars(false);
    EXPECT_FALSE(Scroll->VerticalBar().Visible());
    EXPECT_EQ(Scroll->RangeY(), 170);
}

TEST_F(WispScrollLayout, ScrollingMovesTheChildrenAndBack) {
    auto* low = Child(300, 50);
    auto* aligned = Child(0, 40);
    aligned->SetAlign(Ui::Align::Bottom);
    // Guards the steps below: with a shorter range the value 120 would be cut off and the
    // positions would not match.
    ASSERT_GT(Scroll->RangeY(), 120);
    const int alignedTop = aligned->Top();
    Scroll->SetValueY(120);
    EXPECT_EQ(Scroll->ValueY(), 120);
    EXPECT_EQ(First->Top(), -120);
    EXPECT_EQ(low->Top(), 180);
    // Even a child placed by its alignment moves with the content.
    EXPECT_EQ(aligned->Top(), alignedTop - 120);
    EXPECT_TRUE(Scroll->VerticalBar().Visible());
    EXPECT_EQ(Scroll->VerticalBar().Top(), 0);  // the bars do not scroll
    Scroll->SetValueY(100000);
    EXPECT_EQ(Scroll->ValueY(), Scroll->RangeY());
    // Going back must restore the exact positions, so no offset may pile up in the children.
    Scroll->SetValueY(0);
    EXPECT_EQ(First->Top(), 0);
    EXPECT_EQ(low->Top(), 300);
    EXPECT_EQ(aligned->Top(), alignedTop);
}

TEST_F(WispScrollLayout, AControlTheKeyboardMovesTheFocusToIsScrolledIntoView) {
    Scroll->SetScrollAnimation(false);
    const auto edit = [this](int top, int order) {
        auto* e = new FXEdit(Form);
        e->SetBounds(10, top, 200, 30);
        e->SetTabOrder(order);
        e->SetParent(Scroll);
        return e;
    };
    auto* high = edit(20, 0);
    auto* middle = edit(100, 1);
    auto* low = edit(400, 2);  // far below the 200 px view
    Ui::App().ProcessMessages();
    high->SetFocus();
    // Sent straight to the control that has the focus, so each step is finished when the call
    // returns.
    const auto tab = [](Ui::Control* from) { ::SendMessageW(from->Handle(), WM_KEYDOWN, VK_TAB, 0); };
    tab(high);  // to one in view: nothing moves
    ASSERT_TRUE(middle->Focused());
    EXPECT_EQ(Scroll->ValueY(), 0);
    tab(middle);  // just far enough that its bottom is the view's (the edit sized itself to its font)
    ASSERT_TRUE(low->Focused());
    // The child's bottom in the content less the height of the view; a height of 30 would give
    // 230.
    EXPECT_EQ(Scroll->ValueY(), 400 + low->Height() - 200);
    EXPECT_EQ(low->Top() + low->Height(), 200);
    tab(low);  // round to the first, above the view now
    ASSERT_TRUE(high->Focused());
    // Scrolls back only as far as needed: the edit's top is at 20 in the content, so the value is
    // 20 and not 0.
    EXPECT_EQ(Scroll->ValueY(), 20);
    EXPECT_EQ(high->Top(), 0);
    // The focus coming back with the window (or set by the program) does not scroll: the user may have
    // scrolled away on purpose.
    Scroll->SetValueY(0);
    low->SetFocus();
    ::SendMessageW(Form->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    Ui::App().ProcessMessages();
    EXPECT_EQ(Scroll->ValueY(), 0);
}

TEST_F(WispScrollLayout, WheelNotchesAddUpToOneAnimatedScrollWithinTheRange) {
    WheelLines three(L"3");
    Child(900, 100);  // range 800 + 100
    // The child ends at 1000, which is 800 below the view, plus the extension of 100.
    ASSERT_EQ(Scroll->RangeY(), 900);
    // The notches arrive while the first animation still runs. Each must add to the target, 3 *
    // 150 = 450, and not to the position reached so far.
    for (int i = 0; i < 3; ++i)
        ::SendMessageW(Scroll->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(100, 100));
    EXPECT_LT(Scroll->ValueY(), 450);  // animated, not at once
    EXPECT_TRUE(WispTest::PumpUntil([&] { return Scroll->ValueY() == 450; }, 3000)) << Scroll->ValueY();
    // Waits on after the target is reached, to show that the value stays there.
    WispTest::Pump(200);
    EXPECT_EQ(Scroll->ValueY(), 450);
    EXPECT_EQ(First->Top(), -450);
    // Up past the top stops at 0; without animation the value changes at once.
    Scroll->SetScrollAnimation(false);
    // Five notches are 750 pixels, more than the 450 there are to go back.
    for (int i = 0; i < 5; ++i)
        ::SendMessageW(Scroll->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(100, 100));
    EXPECT_EQ(Scroll->ValueY(), 0);
    // With Ctrl held the wheel is not the layout's.
    Scroll->SetHandleScrolling(false);
    ::SendMessageW(Scroll->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(100, 100));
    // A notch down from 0 would have given 150 if the layout had still handled it.
    EXPECT_EQ(Scroll->ValueY(), 0);
}

TEST_F(WispScrollLayout, TheWheelScrollsSidewaysWhenThereIsNothingToScrollDown) {
    WheelLines three(L"3");
    Scroll->SetScrollAnimation(false);
    auto* wide = Child(0, 50);
    wide->SetBounds(500, 0, 200, 50);
    EXPECT_EQ(Scroll->RangeY(), 0);
    // The child's right edge at 700 less the width of 300, plus the extension of 100.
    EXPECT_EQ(Scroll->RangeX(), 700 - 300 + 100);
    ::SendMessageW(Scroll->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(100, 100));
    // An ordinary vertical wheel message, yet its three lines go to the horizontal value because
    // RangeY is 0.
    EXPECT_EQ(Scroll->ValueX(), 150);
    EXPECT_EQ(wide->Left(), 350);
}

}  // namespace
