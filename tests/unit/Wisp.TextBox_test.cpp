/*
 * Checks how FXTextBox sizes itself around its text, how its layout properties turn into text
 * flags, and how it paints. Expected sizes are measured with the control's own font on a small
 * probe bitmap, so the tests hold whatever font metrics the machine has. Auto size works against
 * three limits: the edge the horizontal layout keeps, the sides that alignment dictates, and the
 * fixed width of wrapped text. The last test reaches the properties by name, as a stored layout
 * does.
 */
#include "WispTestForm.h"
#include "Ui.Layout.h"
#include "Wisp.Registration.h"
#include "Wisp.TextBox.h"

namespace {

using namespace Wisp;
using WispTest::FormTest;

class WispTextBox : public FormTest {
protected:
    // The width the control font gives a one-line text.
    int TextWidth(FXTextBox* box, const std::wstring& text) {
        // One pixel is enough, because the bitmap only supplies a canvas on which the font can be
        // measured.
        Ui::Bitmap probe(1, 1);
        probe.Canvas().Font().Assign(box->Font());
        return probe.Canvas().TextWidth(text);
    }
};

TEST_F(WispTextBox, AutoSizeGrowsAroundTheEdgeItsLayoutKeeps) {
    struct Case {
        TLayout Layout;
        const char* Kept;
    };
    for (const Case& c : {Case{TLayout::Beginning, "left"}, Case{TLayout::Center, "centre"}, Case{TLayout::Ending, "right"}}) {
        SCOPED_TRACE(c.Kept);
        auto* box = Add<FXTextBox>(200, 100, 60, 30);
        box->SetLayoutHorizontal(c.Layout);
        box->SetText(L"Short");
        Show();
        // The edges are taken after Show, when the box has already shrunk or grown to the first
        // text, so what is compared later is the second resize alone.
        const int left = box->Left(), right = box->Left() + box->Width(), centre = left + box->Width() / 2;
        EXPECT_EQ(box->Width(), TextWidth(box, L"Short"));

        box->SetText(L"A much longer text than before");
        EXPECT_EQ(box->Width(), TextWidth(box, L"A much longer text than before"));
        if (c.Layout == TLayout::Beginning) {
            EXPECT_EQ(box->Left(), left);
        } else if (c.Layout == TLayout::Ending) {
            EXPECT_EQ(box->Left() + box->Width(), right);
        } else {
            // The centre is computed with whole-number halves, so an odd width can shift it by one
            // pixel.
            EXPECT_NEAR(box->Left() + box->Width() / 2, centre, 1);
        }
        // The box is removed before the next layout gets its own at the same place.
        delete box;
    }
}

TEST_F(WispTextBox, AutoSizeKeepsTheSideThatAlignmentGivesAndLeavesClientAlignmentAlone) {
    auto* client = Add<FXTextBox>(0, 0, 120, 40);
    client->SetAlign(Ui::Align::Client);
    auto* top = Add<FXTextBox>(0, 0, 120, 40);
    top->SetAlign(Ui::Align::Top);
    Show();
    // Taken after Show, when alignment has stretched the boxes. The size asked for in Add no
    // longer matters here.
    const RECT clientBefore = client->BoundsRect();
    const int topWidth = top->Width();
    client->SetText(L"Client aligned text that is long");
    top->SetText(L"Top aligned text that is also quite long");
    // A client-aligned box takes both dimensions from its parent, so a longer text may change
    // neither.
    EXPECT_EQ(client->BoundsRect().right - client->BoundsRect().left, clientBefore.right - clientBefore.left);
    EXPECT_EQ(client->BoundsRect().bottom - client->BoundsRect().top, clientBefore.bottom - clientBefore.top);
    EXPECT_EQ(top->Width(), topWidth);  // the width follows the parent, only the height is the text's
}

TEST_F(WispTextBox, WrappedAutoSizeKeepsTheWidthAndTakesTheHeightOfTheLines) {
    auto* box = Add<FXTextBox>(10, 10, 160, 30);
    box->SetWordWrap(true);
    Show();
    box->SetText(L"one two three four five six seven eight nine ten eleven twelve");
    EXPECT_EQ(box->Width(), 160);
    Ui::Bitmap probe(1, 1);
    probe.Canvas().Font().Assign(box->Font());
    const int line = probe.Canvas().TextHeight(L"one");
    // Lays the text out once more with the box's own flags and width, so the expected number of
    // lines follows the font. The rectangle's height of 100 does not limit the check: the box must
    // be as tall as all the lines found.
    const FXTextLayout layout = LayoutTextRect(probe.Canvas(), RECT{0, 0, 160, 100}, box->Text(), box->TextFlags(), 0);
    // Fewer than three lines would mean that the text hardly wrapped, and the height check would
    // prove little.
    ASSERT_GE(layout.Lines.size(), 3u);
    EXPECT_EQ(box->Height(), static_cast<int>(layout.Lines.size()) * line);
    for (const FXTextLine& l : layout.Lines) EXPECT_LE(l.Width, 160) << Core::ToUtf8(l.Text);
}

TEST_F(WispTextBox, InnerMarginAndMarginsFillAreRoomAroundTheAutoSizedText) {
    auto* box = Add<FXTextBox>(10, 10, 50, 30);
    box->SetText(L"Margins");
    box->SetInnerMargin(6);
    box->InnerMarginsFill().SetAround(4);
    Show();
    Ui::Bitmap probe(1, 1);
    probe.Canvas().Font().Assign(box->Font());
    const SIZE size = probe.Canvas().TextExtent(L"Margins");
    // Both margins count on either side, so the text gains 2 * 6 + 2 * 4 = 20 pixels in each
    // direction.
    EXPECT_EQ(box->Width(), size.cx + 2 * 6 + 2 * 4);
    EXPECT_EQ(box->Height(), size.cy + 2 * 6 + 2 * 4);
    // Switching auto size off keeps whatever size is set.
    box->SetAutoSize(false);
    box->SetBounds(10, 10, 300, 80);
    EXPECT_EQ(box->Width(), 300);
}

TEST_F(WispTextBox, LayoutPropertiesBecomeTextFlags) {
    auto* box = Add<FXTextBox>(10, 10, 100, 30);
    struct Case {
        TLayout H, V;
        bool Wrap, Ellipsis, Accel;
        FXTextFlags Expected;
    };
    const Case cases[] = {
        {TLayout::Beginning, TLayout::Center, false, false, false, {FXTextFlag::Left, FXTextFlag::VerticalCenter}},
        {TLayout::Center, TLayout::Beginning, true, false, false,
         {FXTextFlag::Center, FXTextFlag::Top, FXTextFlag::WordWrap, FXTextFlag::NoClip}},
        {TLayout::Ending, TLayout::Ending, false, true, true,
         {FXTextFlag::Right, FXTextFlag::Bottom, FXTextFlag::TrimCutoff, FXTextFlag::ShowAccelChar}},
    };
    // All five properties are set in every pass, so nothing is left over from the case before.
    for (const Case& c : cases) {
        box->SetLayoutHorizontal(c.H);
        box->SetLayoutVertical(c.V);
        box->SetWordWrap(c.Wrap);
        box->SetElipsis(c.Ellipsis);
        box->SetShowAccelChar(c.Accel);
        // The sets are compared whole, so an extra flag fails as well. Word wrap brings NoClip
        // along with it, as the second case shows.
        EXPECT_EQ(box->TextFlags(), c.Expected);
    }
}

TEST_F(WispTextBox, PaintsItsTextInTheForegroundOrAccentOverWhatIsBehind) {
    auto* box = Add<FXTextBox>(10, 10, 100, 30);
    box->SetText(L"WWWW");
    // A negative font height is the GDI way of giving the character height without internal
    // leading. Large, heavy letters leave enough solid pixels to count.
    box->Font().SetHeight(-28);
    Show();
    const Ui::Bitmap& front = box->FrontBuffer();
    const FXColor fore = ThemeManager().SystemColor().ForeGround();
    EXPECT_GT(WispTest::CountNear(front, box->TextRect(), fore), 20);
    // The top right corner is free of text, so it shows what lies behind the box.
    EXPECT_EQ(WispTest::Px(front, box->Width() - 1, 0), WispTest::Rgb(ThemeManager().SystemColor().BackGround()));
    box->SetUseAccentAsForeground(true);
    EXPECT_GT(WispTest::CountNear(box->FrontBuffer(), box->TextRect(), ThemeManager().AccentColor()), 20);
    // No pixel near the old foreground may remain, which shows that the text was repainted and not
    // drawn over.
    EXPECT_EQ(WispTest::CountNear(box->FrontBuffer(), box->TextRect(), fore, 8), 0);
}

TEST_F(WispTextBox, PublishedForLayouts) {
    auto* box = Add<FXTextBox>(10, 10, 100, 30);
    Ui::SetPropertyText(*box, L"LayoutHorizontal", L"Ending");
    Ui::SetPropertyText(*box, L"Text", L"From a layout");
    // The dotted name reaches a property of the nested colour object.
    Ui::SetPropertyText(*box, L"CustomColors.Enabled", L"True");
    EXPECT_EQ(box->LayoutHorizontal(), TLayout::Ending);
    EXPECT_EQ(box->Text(), L"From a layout");
    EXPECT_TRUE(box->CustomColors().Enabled());
    Wisp::RegisterToolkitClasses();
    EXPECT_NE(Ui::FindClass(L"FXTextBox"), nullptr);
}

}  // namespace
