/*
 * Drives an FXProgress bar on a shown test form and checks its value, its filled rectangle and the
 * pixels in its front buffer. A value set through SetValue moves the fill by a timed slide unless
 * animations are off, so tests that read the result at once turn animations off and the others
 * pump messages until Sliding() ends. The indeterminate kind replaces the value fill with a moving
 * segment, which stands still under reduced motion. The fixture's bar is 200 x 20, and the
 * expected pixel numbers follow from that size.
 */
#include "ReducedMotion.h"
#include "WispTestForm.h"
#include "Wisp.Progress.h"
#include <algorithm>
#include <cmath>

namespace {

using namespace Wisp;

class WispProgress : public WispTest::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        // The bar is added before Show, so it is already on the form when the form appears.
        Bar = Add<FXProgress>(20, 20, 200, 20);
        Show();
    }
    int Filled() const { return Bar->FilledRect().right - Bar->FilledRect().left; }
    FXProgress* Bar = nullptr;
};

TEST_F(WispProgress, ValuesOutsideZeroToHundredAreIgnored) {
    Bar->SetAnimations(false);
    // Values out of range are dropped, not clamped: 100.5 leaves the value at 0 instead of giving
    // 100.
    for (float v : {-1.0f, 100.5f, 1000.0f}) {
        Bar->SetValue(v);
        EXPECT_EQ(Bar->Value(), 0);
    }
    Bar->SetValue(100);
    EXPECT_EQ(Bar->Value(), 100);
    // The fill scales over 199 pixels, one less than the bar's width, so a full bar measures 199
    // and not 200.
    EXPECT_EQ(Filled(), 199);
    Bar->SetValue(0);
    EXPECT_EQ(Filled(), 0);
}

TEST_F(WispProgress, AValueChangeSlidesToItsTargetInAboutAQuarterSecond) {
    Bar->SetValue(50);
    EXPECT_TRUE(Bar->Sliding());
    // Read straight after the set, the fill must still be short of its final 100 pixels, which
    // shows that the slide has begun but not jumped to the end.
    EXPECT_LT(Filled(), 100);
    ASSERT_TRUE(WispTest::PumpUntil([&] { return !Bar->Sliding(); }, 3000));
    EXPECT_EQ(Filled(), 100);  // half of 200 px
    EXPECT_DOUBLE_EQ(Bar->DisplayedValue(), 50);
    // A second change during a slide retargets the running one.
    Bar->SetValue(90);
    // Pumping for 60 ms is well short of a quarter second, so the change to 20 arrives while the
    // slide to 90 is still under way.
    WispTest::Pump(60);
    Bar->SetValue(20);
    ASSERT_TRUE(WispTest::PumpUntil([&] { return !Bar->Sliding(); }, 3000));
    // 0.2 * 199 = 39.8 rounds to 40 pixels, so the pixel at x = 10 lies in the fill and the one at
    // x = 150 outside it.
    EXPECT_EQ(Filled(), static_cast<int>(std::lround(0.2 * 199)));
    const Ui::Bitmap& b = Bar->FrontBuffer();
    EXPECT_EQ(WispTest::Px(b, 10, 10), WispTest::Rgb(Bar->BarColor()));
    EXPECT_NE(WispTest::Px(b, 150, 10), WispTest::Rgb(Bar->BarColor()));
}

TEST_F(WispProgress, TheIndeterminateSegmentMovesUntilTheKindChangesBack) {
    Bar->SetProgressKind(FXProgressKind::Intermediate);
    EXPECT_TRUE(Bar->IndeterminateRunning());
    std::vector<LONG> seen;
    for (int i = 0; i < 10; ++i) {
        WispTest::Pump(30);
        seen.push_back(Bar->FilledRect().left);
    }
    // std::unique drops adjacent duplicates only, hence the sort. More than three distinct left
    // edges in ten samples prove movement without depending on exact timing.
    std::sort(seen.begin(), seen.end());
    EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 3);
    const auto before = std::chrono::steady_clock::now();
    Bar->SetProgressKind(FXProgressKind::Normal);
    // Changing the kind has to return promptly; it may not wait for a running animation to play
    // out.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200));
    EXPECT_FALSE(Bar->IndeterminateRunning());
    const RECT still = Bar->FilledRect();
    WispTest::Pump(100);
    EXPECT_EQ(Bar->FilledRect().left, still.left);
}

TEST_F(WispProgress, WithReducedMotionTheIndeterminateSegmentStandsStill) {
    ReducedMotion reduced;
    // The setting has to be in force before the kind changes, because the check for a running
    // animation follows that change directly.
    ASSERT_TRUE(reduced.Set());
    Bar->SetProgressKind(FXProgressKind::Intermediate);
    EXPECT_FALSE(Bar->IndeterminateRunning());
    const RECT still = Bar->FilledRect();
    // 200 / 3 is 66 in whole pixels, so the segment covers 66 to 132: x = 100 is inside it and x =
    // 10 is outside.
    EXPECT_EQ(still.right - still.left, 200 / 3);
    EXPECT_EQ(still.left, 200 / 3);
    WispTest::Pump(150);
    EXPECT_EQ(Bar->FilledRect().left, still.left);
    EXPECT_EQ(Bar->FilledRect().right, still.right);
    const Ui::Bitmap& b = Bar->FrontBuffer();
    EXPECT_EQ(WispTest::Px(b, 100, 10), WispTest::Rgb(Bar->BarColor()));
    EXPECT_NE(WispTest::Px(b, 10, 10), WispTest::Rgb(Bar->BarColor()));
    // Back to a normal bar, the value shows again.
    Bar->SetAnimations(false);
    Bar->SetProgressKind(FXProgressKind::Normal);
    Bar->SetValue(100);
    EXPECT_EQ(Filled(), 199);
}

TEST_F(WispProgress, PausedAndErrorBarsTakeTheirOwnColours) {
    Bar->SetAnimations(false);
    Bar->SetValue(80);
    EXPECT_EQ(Bar->BarColor(), ThemeManager().SystemColor().Accent());
    Bar->SetProgressKind(FXProgressKind::Paused);
    EXPECT_EQ(WispTest::Rgb(Bar->BarColor()), 0x9D5D00u);
    Bar->SetProgressKind(FXProgressKind::Error);
    EXPECT_EQ(WispTest::Rgb(Bar->BarColor()), 0xC42B1Cu);
    EXPECT_EQ(WispTest::Px(Bar->FrontBuffer(), 10, 10), 0xC42B1Cu);
    EXPECT_EQ(WispTest::Rgb(Bar->TrackColor()), 0x2B2B2Bu);
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceDark);
    // UpdateTheme is called directly, so the new colours can be read without waiting for messages.
    Bar->UpdateTheme(false);
    EXPECT_EQ(WispTest::Rgb(Bar->BarColor()), 0xFF99A4u);
    EXPECT_EQ(WispTest::Rgb(Bar->TrackColor()), 0xFBFBFBu);
    // The theme manager is shared by the whole process, so the light mode is put back for the
    // tests that follow.
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
}

TEST_F(WispProgress, ResetStopsEverythingAtZero) {
    Bar->SetValue(70);
    Bar->SetProgressKind(FXProgressKind::Intermediate);
    Bar->Reset();
    EXPECT_FALSE(Bar->IndeterminateRunning());
    EXPECT_EQ(Bar->Value(), 0);
    EXPECT_DOUBLE_EQ(Bar->DisplayedValue(), 0);
    // A slide or segment animation that survived Reset would move the displayed value during these
    // 100 ms.
    WispTest::Pump(100);
    EXPECT_DOUBLE_EQ(Bar->DisplayedValue(), 0);
}

TEST_F(WispProgress, AVerticalBarFillsFromTheBottom) {
    Bar->SetAnimations(false);
    Bar->SetOrientation(FXOrientation::Vertical);
    EXPECT_EQ(Bar->Width(), 20);
    EXPECT_EQ(Bar->Height(), 200);
    Bar->SetValue(50);
    EXPECT_EQ(Bar->FilledRect().bottom, 200);
    // Half of the bar is 0.5 * 199 = 99.5, rounded to 100, so the fill runs from y = 100 down to y
    // = 200.
    EXPECT_EQ(Bar->FilledRect().bottom - Bar->FilledRect().top, 100);
}

}  // namespace
