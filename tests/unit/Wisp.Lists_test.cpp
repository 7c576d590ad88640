/*
 * Checks how list items are placed in lines, and how a list of strings handles selection, keys,
 * hiding and the wheel. The placement tests call the layout function on plain rectangles and need
 * no window. The other tests share a shown list of 20 lines and send messages directly to its
 * window, with scroll animation off so that values can be read straight away. Selection events are
 * counted, because some changes must raise exactly one.
 */
#include "Wisp.Lists.h"
#include "Wisp.ThemeManager.h"
#include "Ui.Application.h"
#include "Ui.Forms.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

using Wisp::FXContentJustify;
using Wisp::FXOrientation;

namespace {

// RECT has no comparison of its own. As text, two rectangles can be compared, and a failure shows
// all four edges.
std::string Text(const RECT& r) {
    char text[80];
    std::snprintf(text, sizeof text, "(%ld, %ld, %ld, %ld)", r.left, r.top, r.right, r.bottom);
    return text;
}

// LineItems is how many items fit on a line, not how many are there: the centred case has two
// items and still expects 3.
struct LayoutCase {
    const char* Name;
    FXOrientation Orientation;
    FXContentJustify Justify;
    bool FullLine;
    RECT Client;
    int ItemWidth, ItemHeight;
    int Count;
    std::vector<RECT> Expected;
    int LineItems;
};

}  // namespace

// Items per line, the free space and how each justification spends it.
TEST(WispLists, LinearLayoutPlacesAndJustifiesTheItems) {
    const RECT wide{0, 0, 500, 400};
    // In the 500 wide cases three items fit: 3 * 150 + 2 * 8 = 466, while a fourth would need 624.
    // The 34 pixels left are spent by the justification. Center leads with 17 and Ending with 34;
    // SpaceEvenly adds 34 / 4 = 8 before each item; SpaceBetween widens each gap by 17; Stretch
    // widens each item by 34 / 3 = 11, leaving one pixel over. The free space is that of a full
    // line even when fewer items are present, which is why two centred items start at 17.
    const std::vector<LayoutCase> cases = {
        {"strings list defaults", FXOrientation::Vertical, FXContentJustify::Start, true, {0, 0, 400, 300}, 150, 40, 3,
         {{0, 0, 400, 40}, {0, 48, 400, 88}, {0, 96, 400, 136}}, 1},
        {"start wraps after three", FXOrientation::Vertical, FXContentJustify::Start, false, wide, 150, 100, 4,
         {{0, 0, 150, 100}, {158, 0, 308, 100}, {316, 0, 466, 100}, {0, 108, 150, 208}}, 3},
        {"space evenly: lead and gap 8", FXOrientation::Vertical, FXContentJustify::SpaceEvenly, false, wide, 150, 100, 4,
         {{8, 0, 158, 100}, {174, 0, 324, 100}, {340, 0, 490, 100}, {8, 108, 158, 208}}, 3},
        {"center", FXOrientation::Vertical, FXContentJustify::Center, false, wide, 150, 100, 2,
         {{17, 0, 167, 100}, {175, 0, 325, 100}}, 3},
        {"ending", FXOrientation::Vertical, FXContentJustify::Ending, false, wide, 150, 100, 1, {{34, 0, 184, 100}}, 3},
        {"space between", FXOrientation::Vertical, FXContentJustify::SpaceBetween, false, wide, 150, 100, 3,
         {{0, 0, 150, 100}, {175, 0, 325, 100}, {350, 0, 500, 100}}, 3},
        {"space around", FXOrientation::Vertical, FXContentJustify::SpaceAround, false, wide, 150, 100, 3,
         {{6, 0, 156, 100}, {175, 0, 325, 100}, {344, 0, 494, 100}}, 3},
        {"stretch grows the items", FXOrientation::Vertical, FXContentJustify::Stretch, false, wide, 150, 100, 3,
         {{0, 0, 161, 100}, {169, 0, 330, 100}, {338, 0, 499, 100}}, 3},
        {"columns wrap to the right", FXOrientation::Horizontal, FXContentJustify::Start, false, {0, 0, 500, 250}, 150, 100, 3,
         {{0, 0, 150, 100}, {0, 108, 150, 208}, {158, 0, 308, 100}}, 2},
        {"offset client", FXOrientation::Vertical, FXContentJustify::Start, true, {10, 20, 110, 200}, 150, 30, 2,
         {{10, 20, 110, 50}, {10, 58, 110, 88}}, 1},
        {"unsized full line: one per line", FXOrientation::Vertical, FXContentJustify::Start, true, {0, 0, 0, 0}, 150, 40, 2,
         {{0, 0, 0, 40}, {0, 48, 0, 88}}, 1},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Wisp::FXLinearLayout layout;
        layout.Orientation = c.Orientation;
        layout.JustifyContent = c.Justify;
        layout.FullLine = c.FullLine;
        layout.ItemWidth = c.ItemWidth;
        layout.ItemHeight = c.ItemHeight;
        // The function writes into the caller's vector, so it is sized beforehand, with one
        // visibility flag for each rectangle.
        std::vector<RECT> rects(static_cast<size_t>(c.Count));
        const auto result = Wisp::LayoutLinearItems(layout, c.Client, std::vector<bool>(rects.size(), true), rects);
        EXPECT_EQ(result.LineItemCount, c.LineItems);
        // Horizontal orientation fills a column downwards and then starts the next one to the
        // right, so its lines are columns.
        EXPECT_EQ(result.LineIsColumn, c.Orientation == FXOrientation::Horizontal);
        for (size_t i = 0; i < rects.size(); ++i) EXPECT_EQ(Text(rects[i]), Text(c.Expected[i])) << "item " << i;
    }
}

TEST(WispLists, HiddenItemsTakeNoRoomAndKeepTheirRectangles) {
    Wisp::FXLinearLayout layout;
    layout.FullLine = true;
    layout.ItemHeight = 40;
    // The odd numbers in the first rectangle show that a hidden item's rectangle is not written
    // to.
    std::vector<RECT> rects{{1, 2, 3, 4}, {}, {}};
    Wisp::LayoutLinearItems(layout, RECT{0, 0, 200, 300}, {false, true, true}, rects);
    EXPECT_EQ(Text(rects[0]), Text(RECT{1, 2, 3, 4}));
    // The first visible item takes the place at the top, with no gap for the hidden one before it.
    EXPECT_EQ(Text(rects[1]), Text(RECT{0, 0, 200, 40}));
    EXPECT_EQ(Text(rects[2]), Text(RECT{0, 48, 200, 88}));
}

namespace {

// Deleting the form in TearDown is the only clean-up; the list was created with the form as its
// owner argument.
class WispStringsList : public ::testing::Test {
protected:
    void SetUp() override {
        Ui::App().Initialize();
        Wisp::ThemeManager().SetDarkThemeMode(Wisp::FXDarkSetting::ForceLight);
        Form = new Ui::Form(nullptr);
        Form->SetBorderStyle(Ui::BorderStyle::None);
        Form->SetBounds(50, 50, 320, 230);
        List = new Wisp::FXLinearStringsList(Form);
        List->SetBounds(0, 0, 300, 212);
        List->SetScrollAnimation(false);
        List->SetParent(Form);
        std::vector<std::wstring> lines;
        for (int i = 0; i < 20; ++i) lines.push_back(L"Line " + std::to_wstring(i));
        List->SetItems(lines);
        // Set after the items, so that filling the list is not counted.
        List->OnItemSelect = [this](Ui::Component*) { ++Selects; };
        Form->Show();
        Ui::App().ProcessMessages();
    }
    void TearDown() override {
        delete Form;
        Ui::App().ProcessMessages();
    }
    void Key(WORD key) { ::SendMessageW(List->Handle(), WM_KEYDOWN, key, 0); }
    Ui::Form* Form = nullptr;
    Wisp::FXLinearStringsList* List = nullptr;
    int Selects = 0;
};

}  // namespace

TEST_F(WispStringsList, KeysMoveTheSelectionAndScrollItIntoView) {
    ASSERT_EQ(List->ItemCount(), 20);
    EXPECT_GT(List->VerticalBar()->Max(), 0);  // 20 rows of 48 do not fit into 212
    EXPECT_TRUE(List->VerticalBar()->Visible());
    // With nothing selected, Down starts at the first item.
    Key(VK_DOWN);
    EXPECT_EQ(List->ItemIndex(), 0);
    for (int i = 0; i < 9; ++i) Key(VK_DOWN);
    EXPECT_EQ(List->ItemIndex(), 9);
    EXPECT_EQ(List->GetSelectedItems(), std::vector<int>{9});
    // One event for each of the ten key presses.
    EXPECT_EQ(Selects, 10);
    // Item 9 (432..472) is scrolled up to the bottom of the draw rectangle.
    const RECT shown = List->ItemDisplayRect(9);
    EXPECT_EQ(shown.bottom, List->DrawRect().bottom);
    EXPECT_TRUE(List->ItemInBounds(9));
    EXPECT_FALSE(List->ItemInBounds(0));
    Key(VK_UP);
    EXPECT_EQ(List->ItemIndex(), 8);
    // Hidden items are stepped over.
    List->SetVisibility({7}, false, false);
    Key(VK_UP);
    // Up from 8 would reach 7, which is hidden, so it goes on to 6.
    EXPECT_EQ(List->ItemIndex(), 6);
}

TEST_F(WispStringsList, EscapeClearsTheSelectionOnlyWhenDeselectingIsAllowed) {
    List->SetItemIndex(3);
    Key(VK_ESCAPE);
    EXPECT_EQ(List->ItemIndex(), 3);
    // The same key now clears the selection; before, it had to leave item 3 selected.
    List->SetCanDeselect(true);
    Key(VK_ESCAPE);
    EXPECT_EQ(List->ItemIndex(), -1);
    EXPECT_EQ(List->SelectedItemCount(), 0);
}

TEST_F(WispStringsList, ChangingTheLineCountResetsSelectionAndHidingDeselects) {
    List->SetItemIndex(5);
    List->SetVisibility({5}, false, false);
    EXPECT_EQ(List->ItemIndex(), -1);
    EXPECT_FALSE(List->ItemSelected(5));
    List->SetItemIndex(2);
    // Forgets the events so far, so that the count below belongs to SetItems alone.
    Selects = 0;
    List->SetItems({L"a", L"b"});
    EXPECT_EQ(List->ItemIndex(), -1);
    // Going from 20 lines to 2 drops the selection and reports that once, not once per line.
    EXPECT_EQ(Selects, 1);
    EXPECT_TRUE(List->ItemVisible(0) && List->ItemVisible(1));
    // The bars keep their range when the content shrinks while they are at 0.
    EXPECT_GT(List->VerticalBar()->Max(), 0);
}

TEST_F(WispStringsList, ShiftArrowsExtendTheSelectionInAMultiSelectList) {
    List->SetMultiSelect(true);
    List->SetItemIndex(2);
    BYTE keys[256]{};
    ::GetKeyboardState(keys);
    // The key message carries no Shift state, so the thread's keyboard state is changed instead;
    // the high bit means pressed. The rest of the array keeps the values just read.
    keys[VK_SHIFT] = 0x80;
    ::SetKeyboardState(keys);
    Key(VK_DOWN);
    Key(VK_DOWN);
    // Released before the checks, since the state belongs to the thread and would otherwise reach
    // later tests.
    keys[VK_SHIFT] = 0;
    ::SetKeyboardState(keys);
    EXPECT_EQ(List->ItemIndex(), 4);
    // Item 2 stays the fixed end while the current item moves to 4, so everything between them is
    // selected.
    EXPECT_EQ(List->GetSelectedItems(), (std::vector<int>{2, 3, 4}));
}

TEST_F(WispStringsList, WheelScrollsByLinesAndStopsAtTheEnd) {
    const POINT inside{60, 60};
    // WM_MOUSEWHEEL carries screen coordinates, unlike most mouse messages, so the point is
    // converted first.
    POINT screen = inside;
    ::ClientToScreen(List->Handle(), &screen);
    ::SendMessageW(List->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(List->VerticalBar()->Value(), 150);  // three lines of 50 pixels
    // Twenty more notches ask for 3000 pixels, far more than 20 rows of 48, so the value must stop
    // at the maximum.
    for (int i = 0; i < 20; ++i)
        ::SendMessageW(List->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(List->VerticalBar()->Value(), List->VerticalBar()->Max());
    ::SendMessageW(List->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    // One notch back moves the full 150 at once: the notches beyond the end were not saved up.
    EXPECT_EQ(List->VerticalBar()->Value(), List->VerticalBar()->Max() - 150);
}
