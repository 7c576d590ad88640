/*
 * Checks FXRadioButton as a group member, as an input target and as a drawing. The buttons of one
 * parent form a group: checking one unchecks its siblings and leaves other parents alone. Radio()
 * builds a tagged button whose OnCheck appends it to Checks, so the tests can tell which buttons
 * reported a check and how often.
 */
#include "WispTestForm.h"
#include "Wisp.Layouts.h"
#include "Wisp.RadioButton.h"

namespace {

using namespace Wisp;

class WispRadioButton : public WispTest::FormTest {
protected:
    FXRadioButton* Radio(Ui::Control* parent, int top, std::int64_t tag) {
        auto* r = Add<FXRadioButton>(10, top, 200, 30, parent);
        r->SetTag(tag);
        r->OnCheck = [this, r](Ui::Component*) { Checks.push_back(r); };
        return r;
    }
    std::vector<FXRadioButton*> Checks;
};

TEST_F(WispRadioButton, CheckingOneUnchecksTheOthersOfTheSameParentOnly) {
    auto* groupA = Add<FXLayout>(0, 0, 250, 200);
    auto* groupB = Add<FXLayout>(300, 0, 250, 200);
    auto* a1 = Radio(groupA, 10, 1);
    auto* a2 = Radio(groupA, 50, 2);
    auto* a3 = Radio(groupA, 90, 3);
    auto* b1 = Radio(groupB, 10, 4);
    Show();
    EXPECT_EQ(a1->GetCheckedTag(), 1);  // none checked: its own tag
    a1->SetChecked(true);
    b1->SetChecked(true);
    // Drops the reports of the two setup checks, so the single entry expected below comes from a2
    // alone; a1 being unchecked by it reports nothing.
    Checks.clear();
    a2->SetChecked(true);
    EXPECT_FALSE(a1->Checked());
    EXPECT_TRUE(a2->Checked());
    EXPECT_FALSE(a3->Checked());
    EXPECT_TRUE(b1->Checked());
    ASSERT_EQ(Checks.size(), 1u);
    EXPECT_EQ(Checks[0], a2);
    // An unchecked button answers with the tag of the checked one in its group, here 2 from a2.
    EXPECT_EQ(a3->GetCheckedTag(), 2);
    EXPECT_EQ(b1->GetCheckedTag(), 4);
}

TEST_F(WispRadioButton, ClickSpaceAndEnterCheckAndACheckedOneStaysChecked) {
    auto* r1 = Radio(Root, 10, 1);
    auto* r2 = Radio(Root, 50, 2);
    Show();
    WispTest::ClickAt(r1, 10, 15);
    EXPECT_TRUE(r1->Checked());
    WispTest::ClickAt(r1, 10, 15);
    EXPECT_TRUE(r1->Checked());
    // The second click on a checked button neither unchecks it nor reports again.
    EXPECT_EQ(Checks.size(), 1u);
    WispTest::Type(r2, L" ");
    EXPECT_TRUE(r2->Checked());
    EXPECT_FALSE(r1->Checked());
    WispTest::Type(r1, L"\r");
    EXPECT_TRUE(r1->Checked());
    // Three reports in all: the click on r1, the space on r2 and the Enter on r1.
    EXPECT_EQ(Checks.size(), 3u);
    r2->SetEnabled(false);
    WispTest::ClickAt(r2, 10, 15);
    EXPECT_FALSE(r2->Checked());
}

TEST_F(WispRadioButton, ACheckedButtonShowsTheAccentDot) {
    auto* r = Radio(Root, 10, 1);
    // Without a caption the button has no text that could add to the pixels counted in the icon.
    r->SetText(L"");
    Show();
    const FXColor accent = ThemeManager().SystemColor().Accent();
    const RECT icon = r->Rects().Icon;
    EXPECT_EQ(WispTest::CountNear(r->FrontBuffer(), icon, accent, 30), 0);
    r->SetChecked(true);
    EXPECT_GT(WispTest::CountNear(r->FrontBuffer(), icon, accent, 30), 40);
    const int cx = (icon.left + icon.right) / 2, cy = (icon.top + icon.bottom) / 2;
    // The middle of the icon has the background colour, so the accent pixels counted above lie
    // around the centre and not on it.
    EXPECT_EQ(WispTest::Px(r->FrontBuffer(), cx, cy), WispTest::Rgb(ThemeManager().SystemColor().BackGround()));
}

}  // namespace
