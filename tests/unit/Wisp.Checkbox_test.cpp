/*
 * Tests a check box at two levels: functions that compute rectangles and strokes from plain
 * numbers, then a live control on a form. The live tests share a fixture that adds one box, counts
 * its two change events and shows the form before the test body runs. They drive the box by
 * clicks, keys or setters and read back state, animation progress or painted pixels, pumping
 * messages where time has to pass.
 */
#include "WispTestForm.h"
#include "Wisp.Checkbox.h"

namespace {

using namespace Wisp;

TEST(WispCheckLayout, BoxTextAndPictureForEachLayout) {
    const RECT draw{0, 0, 200, 30};
    // Both sizes scale the line height: 20 * 0.5 = 10 and 20 * 1.5 = 30. On the left the icon area
    // is the box with a gap on both sides, 10 + 2 * 6 = 22, and text begins one more gap on, at
    // 28.
    const int lh = 20, s = 6;  // box e = 10, picture c = 30
    FXCheckLayout l = ComputeCheckLayout(draw, lh, FXDrawLayout::Left, s, 0.5f, false, 1.5f);
    EXPECT_EQ(l.Icon.left, 0);
    EXPECT_EQ(l.Icon.right, 10 + 2 * s);
    EXPECT_EQ(l.Icon.bottom, 30);
    EXPECT_EQ(l.Text.left, 22 + s);
    EXPECT_EQ(l.Text.right, 200);
    EXPECT_EQ(l.TextLayout, TLayout::Beginning);
    l = ComputeCheckLayout(draw, lh, FXDrawLayout::Left, s, 0.5f, true, 1.5f);
    EXPECT_EQ(l.Image.left, 28);
    EXPECT_EQ(l.Image.right, 58);
    EXPECT_EQ(l.Text.left, 58 + s);
    // On the right the area is the box and one gap, 10 + 6 = 16, so it starts at 184; text stops
    // two gaps before that, at 172.
    l = ComputeCheckLayout(draw, lh, FXDrawLayout::Right, s, 0.5f, false, 1.5f);
    EXPECT_EQ(l.Icon.left, 200 - 16);
    EXPECT_EQ(l.Icon.right, 200);
    EXPECT_EQ(l.Text.left, 0);
    EXPECT_EQ(l.Text.right, 184 - 12);
    const RECT tall{0, 0, 100, 80};
    // Stacked layouts centre the box, (100 - 10) / 2 = 45, and leave one gap to the text: 10 + 6 =
    // 16 below it, or 70 - 6 = 64 above it.
    l = ComputeCheckLayout(tall, lh, FXDrawLayout::Top, s, 0.5f, false, 1.5f);
    EXPECT_EQ(l.Icon.left, 45);
    EXPECT_EQ(l.Icon.top, 0);
    EXPECT_EQ(l.Icon.bottom, 10);
    EXPECT_EQ(l.Text.top, 16);
    EXPECT_EQ(l.TextLayout, TLayout::Center);
    l = ComputeCheckLayout(tall, lh, FXDrawLayout::Bottom, s, 0.5f, false, 1.5f);
    EXPECT_EQ(l.Icon.bottom, 80);
    EXPECT_EQ(l.Icon.top, 70);
    EXPECT_EQ(l.Text.bottom, 64);
}

TEST(WispCheckMark, FirstStrokeOverTheFirstHalfSecondOverTheSecond) {
    const RECT icon{0, 0, 40, 60};  // made square: 40 x 40 centred at (20, 30)
    const POINT p1{20 - 10, 30 - 4}, p2{20 - 4, 30 + 4}, p3{20 + 10, 30 - 10};
    EXPECT_TRUE(CheckMarkStrokes(icon, 0).empty());
    // Progress runs from 0 to 100 and each stroke takes half, so 25 is midway along the first:
    // from (10, 26) towards (16, 34), ending at (13, 30).
    auto s = CheckMarkStrokes(icon, 25);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].Start.x, p1.x);
    EXPECT_EQ(s[0].End.x, p1.x + 3);  // half of 6
    EXPECT_EQ(s[0].End.y, p1.y + 4);  // half of 8
    s = CheckMarkStrokes(icon, 50);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].End.x, p2.x);
    EXPECT_EQ(s[0].End.y, p2.y);
    s = CheckMarkStrokes(icon, 75);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].Start.x, p2.x);
    EXPECT_EQ(s[1].End.x, p2.x + 7);   // half of 14
    EXPECT_EQ(s[1].End.y, p2.y - 7);
    s = CheckMarkStrokes(icon, 100);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].End.x, p3.x);
    EXPECT_EQ(s[1].End.y, p3.y);
    // The end point is rounded, not truncated: 5 * 30 / 100 = 1.5 gives 2.
    EXPECT_EQ(PartialEnd(POINT{0, 0}, POINT{-10, 5}, 30).x, -3);
    EXPECT_EQ(PartialEnd(POINT{0, 0}, POINT{-10, 5}, 30).y, 2);
}

class WispCheckBox : public WispTest::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        Box = Add<FXCheckBox>(20, 20, 200, 30);
        Box->OnChange = [this](Ui::Component*) { ++UserChanges; };
        Box->OnChangeValue = [this](Ui::Component*) { ++ValueChanges; };
        Show();
    }
    FXCheckBox* Box = nullptr;
    int UserChanges = 0, ValueChanges = 0;
};

TEST_F(WispCheckBox, ClicksCycleThroughTheStatesTheBoxAllows) {
    struct Case {
        bool AllowGrayed;
        std::vector<FXCheckBoxState> After;
    };
    using enum FXCheckBoxState;
    const Case cases[] = {{false, {Checked, Unchecked, Checked, Unchecked}}, {true, {Checked, Grayed, Unchecked, Checked}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.AllowGrayed ? "AllowGrayed" : "two states");
        Box->SetAllowGrayed(c.AllowGrayed);
        Box->SetState(Unchecked);
        // Cleared for each case, as clicks from the previous one are still counted.
        UserChanges = 0;
        for (FXCheckBoxState expected : c.After) {
            WispTest::ClickAt(Box, 10, 15);
            EXPECT_EQ(Box->State(), expected);
        }
        EXPECT_EQ(UserChanges, 4);
    }
    // Grayed counts as checked, yet forbidding it drops the box to Unchecked rather than Checked.
    Box->SetState(Grayed);
    EXPECT_TRUE(Box->Checked());
    Box->SetAllowGrayed(false);
    EXPECT_EQ(Box->State(), Unchecked);
}

TEST_F(WispCheckBox, SpaceAndEnterToggleButADisabledBoxStaysAsItIs) {
    WispTest::Type(Box, L" ");
    EXPECT_EQ(Box->State(), FXCheckBoxState::Checked);
    WispTest::Type(Box, L"\r");
    EXPECT_EQ(Box->State(), FXCheckBoxState::Unchecked);
    EXPECT_EQ(UserChanges, 2);
    Box->SetEnabled(false);
    WispTest::Type(Box, L" ");
    EXPECT_EQ(Box->State(), FXCheckBoxState::Unchecked);
    // Code changes raise OnChangeValue, not OnChange.
    ValueChanges = 0;
    // The second call changes nothing and so raises nothing. The box is still disabled, which
    // stops keys but not code.
    Box->SetChecked(true);
    Box->SetChecked(true);
    EXPECT_EQ(ValueChanges, 1);
    EXPECT_EQ(UserChanges, 2);
}

TEST_F(WispCheckBox, TheMarkIsAnimatedOnlyWhenCheckingOrGraying) {
    Box->SetChecked(true);
    // Read before any message is pumped, while the mark has only begun.
    EXPECT_LT(Box->AnimationStatus(), 100);
    EXPECT_TRUE(WispTest::PumpUntil([&] { return Box->AnimationStatus() == 100; }, 3000));
    Box->SetAllowGrayed(true);
    Box->SetState(FXCheckBoxState::Grayed);
    EXPECT_LT(Box->AnimationStatus(), 100);
    Box->SetState(FXCheckBoxState::Unchecked);
    EXPECT_EQ(Box->AnimationStatus(), 100);
    Box->SetAnimationEnabled(false);
    Box->SetChecked(true);
    EXPECT_EQ(Box->AnimationStatus(), 100);
}

TEST_F(WispCheckBox, ACheckedBoxIsFilledWithTheAccentAndAnUncheckedOneIsNot) {
    Box->SetText(L"");
    const FXColor accent = ThemeManager().SystemColor().Accent();
    const RECT icon = Box->Rects().Icon;
    EXPECT_EQ(WispTest::CountNear(Box->FrontBuffer(), icon, accent, 30), 0);
    EXPECT_GT(WispTest::CountNear(Box->FrontBuffer(), icon, ThemeManager().SystemColor().ForeGround(), 60), 10);
    Box->SetChecked(true);
    ASSERT_TRUE(WispTest::PumpUntil([&] { return Box->AnimationStatus() == 100; }, 3000));
    // Status 100 is only a number; pending paint work gets time to run before pixels are counted.
    WispTest::Pump(50);
    const int filled = WispTest::CountNear(Box->FrontBuffer(), icon, accent, 30);
    EXPECT_GT(filled, 100);
    // The mark is drawn in the background colour across the middle of the box.
    const int cx = (icon.left + icon.right) / 2, cy = (icon.top + icon.bottom) / 2;
    EXPECT_GT(WispTest::CountNear(Box->FrontBuffer(), RECT{cx - 6, cy - 6, cx + 6, cy + 6},
                                  ThemeManager().SystemColor().BackGround(), 40),
              5);
    Box->SetEnabled(false);
    // No pump comes first, so the buffer must show the disabled look as soon as SetEnabled
    // returns.
    EXPECT_EQ(WispTest::CountNear(Box->FrontBuffer(), icon, accent, 30), 0);
    EXPECT_GT(WispTest::CountNear(Box->FrontBuffer(), icon, 0x808080, 30), 100);
}

}  // namespace
