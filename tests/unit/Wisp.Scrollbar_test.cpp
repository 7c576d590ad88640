/*
 * Checks the value range, slider geometry and input handling of an FXScrollbar on a shown form.
 * Two counters separate the events: OnChange fires for input by the user, OnChangeValue for
 * changes made in code as well. The bar is 12 x 225, so it is vertical, and the pixel numbers in
 * the tests come from that height. Input is sent as window messages or through the form helpers,
 * and the value is read back directly afterwards.
 */
#include "WispTestForm.h"
#include "Wisp.Scrollbar.h"

namespace {

using namespace Wisp;

class WispScrollbar : public WispTest::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        Bar = Add<FXScrollbar>(20, 20, 12, 225);
        Bar->OnChange = [this](Ui::Component*) { ++UserChanges; };
        Bar->OnChangeValue = [this](Ui::Component*) { ++ValueChanges; };
        Show();
    }
    FXScrollbar* Bar = nullptr;
    int UserChanges = 0, ValueChanges = 0;
};

TEST_F(WispScrollbar, PercentageOfAValueBetweenMinAndMax) {
    struct Case {
        std::int64_t Min, Max, V;
        double Expected;
    };
    for (const Case& c : {Case{0, 100, 25, 0.25}, Case{0, 100, 100, 1}, Case{50, 150, 100, 0.5}, Case{10, 10, 10, 0},
                          Case{10, 20, 5, 0}, Case{-100, 100, 0, 0.5}}) {
        // The bar carries its range over from the previous case. Raising Max first makes room for
        // the new Min, which would otherwise push Max up, and the last call then brings Max down
        // to the wanted value.
        Bar->SetMax(std::max(c.Max, Bar->Max()));
        Bar->SetMin(c.Min);
        Bar->SetMax(c.Max);
        // An empty range (10..10) and a value below Min (5 in 10..20) both give 0, so there is no
        // division by zero and no negative share.
        EXPECT_DOUBLE_EQ(Bar->GetPercentageCustom(c.V), c.Expected) << c.Min << ".." << c.Max << " at " << c.V;
    }
}

TEST_F(WispScrollbar, ValueStaysWithinMinAndMaxAndReportsEveryChange) {
    Bar->SetValue(40);
    EXPECT_EQ(ValueChanges, 1);
    EXPECT_EQ(UserChanges, 0);
    Bar->SetValue(500);
    EXPECT_EQ(Bar->Value(), 100);
    Bar->SetMax(30);
    EXPECT_EQ(Bar->Value(), 30);
    // A Min above Max pulls Max up with it, and the value follows: 30..30 becomes 60..60.
    Bar->SetMin(60);
    EXPECT_EQ(Bar->Max(), 60);
    EXPECT_EQ(Bar->Value(), 60);
    Bar->SetValue(0);
    EXPECT_EQ(Bar->Value(), 60);  // Min = Max: the value stays at Min
    Bar->SetSmallChange(0);
    EXPECT_EQ(Bar->SmallChange(), 1);
    // Step and page size have a floor of 1, so zero and negative sizes cannot get in.
    Bar->SetPageSize(-3);
    EXPECT_EQ(Bar->PageSize(), 1);
}

TEST_F(WispScrollbar, SliderLengthFollowsThePageSize) {
    EXPECT_EQ(Bar->SliderLength(), 40);
    Bar->SetPageSize(50);
    // track = 225 - 6 - 6 - 2 x 12 (the buttons)
    EXPECT_EQ(Bar->SliderLength(), static_cast<int>(0.5 * (225 - 6 - 6 - 24)));
    Bar->SetPageSize(2);
    // 2 percent of 189 would be under 4 pixels; the slider does not shrink below 20.
    EXPECT_EQ(Bar->SliderLength(), 20);
    Bar->SetCustomScrollbarSize(70);
    // A custom size wins over the length derived from the page size.
    EXPECT_EQ(Bar->SliderLength(), 70);
    // The slider runs from just after the first button to just before the second.
    Bar->SetValue(0);
    const int top = Bar->SliderRect().top;
    Bar->SetValue(100);
    // The gap below the slider at Max equals the gap above it at Min, so both ends of the travel
    // are symmetrical.
    EXPECT_EQ(Bar->SliderRect().bottom - 225, -top);
}

TEST_F(WispScrollbar, ArrowButtonsAndKeysStepByTheSmallChange) {
    Bar->SetSmallChange(7);
    Bar->SetValue(50);
    // Setting the value to 50 has already counted as a change, so the counter restarts before the
    // input.
    ValueChanges = 0;
    const RECT down = Bar->SecondButtonRect();
    WispTest::ClickAt(Bar, (down.left + down.right) / 2, (down.top + down.bottom) / 2);
    EXPECT_EQ(Bar->Value(), 57);
    EXPECT_EQ(UserChanges, 1);
    const RECT up = Bar->FirstButtonRect();
    WispTest::ClickAt(Bar, (up.left + up.right) / 2, (up.top + up.bottom) / 2);
    EXPECT_EQ(Bar->Value(), 50);
    WispTest::Type(Bar, L"++-");
    // From 50 the keys go to 57, 64 and back to 57. With the two clicks that makes five changes,
    // all of them by the user.
    EXPECT_EQ(Bar->Value(), 57);
    EXPECT_EQ(UserChanges, 5);
    EXPECT_EQ(ValueChanges, 5);
}

TEST_F(WispScrollbar, DraggingPlacesTheValueAlongTheBar) {
    const int middle = 225 / 2;
    ::SendMessageW(Bar->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(6, middle));
    ::SendMessageW(Bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, middle));
    // One unit of tolerance covers the rounding between pixels and values.
    EXPECT_NEAR(static_cast<double>(Bar->Value()), 50, 1);
    ::SendMessageW(Bar->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(6, 224));
    // y = 224 is the last pixel row of the bar, beyond the slider's own travel, and still gives
    // exactly Max.
    EXPECT_EQ(Bar->Value(), 100);
    ::SendMessageW(Bar->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(6, 224));
    ::SendMessageW(Bar->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(6, 10));
    EXPECT_EQ(Bar->Value(), 100);  // no longer dragging
    EXPECT_GE(UserChanges, 2);
}

TEST_F(WispScrollbar, HoverExpandsAndLeavingMinimises) {
    // Without animation ExpandValue jumps between its ends, 0 and 255, so it can be checked right
    // after the message.
    Bar->SetAnimation(false);
    EXPECT_TRUE(Bar->Minimised());
    const int thin = Bar->SliderRect().right - Bar->SliderRect().left;
    ::SendMessageW(Bar->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(6, 100));
    EXPECT_FALSE(Bar->Minimised());
    EXPECT_EQ(Bar->ExpandValue(), 255);
    EXPECT_GT(Bar->SliderRect().right - Bar->SliderRect().left, thin);
    ::SendMessageW(Bar->Handle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_TRUE(Bar->Minimised());
    EXPECT_EQ(Bar->ExpandValue(), 0);
    // Animated: the track fades in over time.
    Bar->SetAnimation(true);
    Bar->SetMinimised(false);
    // On failure the message shows how far the fade got before the three seconds ran out.
    EXPECT_TRUE(WispTest::PumpUntil([&] { return Bar->ExpandValue() == 255; }, 3000)) << Bar->ExpandValue();
}

}  // namespace
