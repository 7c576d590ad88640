/*
 * Checks a popup menu's size and row positions, its radio groups, keyboard and wheel handling,
 * sub-menus and events. Tests fill the menu first and then open it, because the events before
 * opening may still refuse or rebuild it. Keys go to the window of a given menu level, so a
 * sub-menu can be driven apart from its parent. Chosen items are written to a shared log, which
 * shows both what was chosen and the order in which the handlers ran.
 */
#include "Wisp.PopupMenu.h"
#include "Wisp.ThemeManager.h"
#include "Ui.Application.h"
#include "Ui.Forms.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>

using Wisp::FXPopupItem;
using Wisp::FXPopupMenu;

namespace {

class WispPopupMenu : public ::testing::Test {
protected:
    void SetUp() override {
        Ui::App().Initialize();
        Wisp::ThemeManager().SetDarkThemeMode(Wisp::FXDarkSetting::ForceLight);
        Menu = new FXPopupMenu(nullptr);
        // With no animation, a test can check the window as soon as opening or closing has been
        // processed.
        Menu->SetAnimationType(Wisp::FXAnimateSelection::Instant);
        // The menu's handler logs with the prefix "menu" and the index; handlers on single items
        // add their own entries to the same log.
        Menu->OnItemClick = [this](Ui::Component*, Wisp::FXPopupComponent* item, int index) {
            Log.push_back(L"menu " + item->Text() + L" " + std::to_wstring(index));
        };
    }
    void TearDown() override {
        delete Menu;
        Ui::App().ProcessMessages();
    }
    // Takes any container, so the same helper fills the menu and the sub-menu of an item.
    FXPopupItem* Add(Wisp::FXPopupContainer* to, const std::wstring& text) {
        FXPopupItem* item = to->Items().AddNew();
        item->SetText(text);
        return item;
    }
    void Open(POINT at = POINT{100, 100}) {
        Menu->PopupAtPoint(at);
        Ui::App().ProcessMessages();
    }
    // The level must be open, because the key goes to the window of its form.
    static void Key(Wisp::FXPopupComponent* level, WORD key) {
        ::SendMessageW(level->Form()->Handle(), WM_KEYDOWN, key, 0);
        Ui::App().ProcessMessages();
    }
    FXPopupMenu* Menu = nullptr;
    std::vector<std::wstring> Log;
};

}  // namespace

// Rows are 35 pixels between 5 above and 5 below; a drawn separator takes 1 pixel, a leading one
// or one after another separator takes none; hidden items take nothing.
TEST_F(WispPopupMenu, RowsSeparatorsAndHiddenItemsMakeTheHeight) {
    Add(Menu, L"-");
    FXPopupItem* a = Add(Menu, L"Alpha");
    FXPopupItem* b = Add(Menu, L"Beta");
    Add(Menu, L"-");
    Add(Menu, L"-");
    FXPopupItem* c = Add(Menu, L"Gamma");
    Add(Menu, L"Hidden")->SetVisible(false);
    Open();
    ASSERT_TRUE(Menu->IsOpen());
    EXPECT_EQ(Menu->NormalHeight(), 5 + 35 + 35 + 1 + 35 + 5);
    EXPECT_EQ(a->Bounds().top, 5);
    EXPECT_EQ(b->Bounds().top, 40);
    // Two rows and one separator lie above: 5 + 35 + 35 + 1. The leading separator and the second
    // of the pair add nothing.
    EXPECT_EQ(c->Bounds().top, 76);
    EXPECT_GE(Menu->NormalWidth(), 215);
    EXPECT_EQ(Menu->Form()->Height(), Menu->NormalHeight());
    EXPECT_EQ(Menu->Form()->Left(), 100);
    EXPECT_EQ(Menu->Form()->Top(), 100);
}

TEST_F(WispPopupMenu, AMenuOfHiddenItemsIsTenPixelsHigh) {
    Add(Menu, L"One")->SetVisible(false);
    Open();
    // Only the 5 pixels above and the 5 below are left, yet the menu still opens.
    EXPECT_EQ(Menu->NormalHeight(), 10);
}

TEST_F(WispPopupMenu, ALongCaptionWidensTheWindow) {
    Add(Menu, L"Short");
    Open();
    EXPECT_EQ(Menu->NormalWidth(), 215);
    // Closed and opened again, so that the width is read for a menu shown with the new row.
    Menu->CloseMenu(false);
    Add(Menu, L"A much longer caption than the minimum width can hold in one row")->SetShortcut(L"Ctrl+Shift+L");
    Open();
    EXPECT_GT(Menu->NormalWidth(), 215);
    EXPECT_EQ(Menu->Form()->Width(), Menu->NormalWidth());
}

// Adjacent radio items form one group; a non-radio item ends it.
TEST_F(WispPopupMenu, RadioItemsUncheckTheirGroupOnly) {
    // The items get the indexes 0 to 4. Plain, at 3, separates the group of 0 to 2 from the radio
    // item at 4.
    std::vector<FXPopupItem*> r;
    for (const wchar_t* t : {L"R1", L"R2", L"R3", L"Plain", L"R4"}) {
        r.push_back(Add(Menu, t));
        r.back()->SetRadioItem(std::wstring(t) != L"Plain");
        r.back()->SetAutoCheck(true);
    }
    r[0]->SetChecked(true);
    r[4]->SetChecked(true);
    // Takes the check from R1, in the same group, but not from R4 behind the plain item.
    r[2]->SetChecked(true);
    EXPECT_FALSE(r[0]->Checked());
    EXPECT_FALSE(r[1]->Checked());
    EXPECT_TRUE(r[2]->Checked());
    EXPECT_TRUE(r[4]->Checked());
    int checks = 0;
    // Attached after the checks above, so it counts only what choosing the item does. The menu is
    // not opened in this test; ActivateItem works without a window.
    r[2]->OnCheck = [&](Ui::Component*) { ++checks; };
    // Choosing the checked radio item keeps it checked; choosing another moves the check.
    Menu->ActivateItem(2);
    EXPECT_TRUE(r[2]->Checked());
    EXPECT_EQ(checks, 0);
    Menu->ActivateItem(1);
    EXPECT_TRUE(r[1]->Checked());
    EXPECT_FALSE(r[2]->Checked());
    // A plain auto-check item toggles.
    Menu->ActivateItem(3);
    EXPECT_TRUE(r[3]->Checked());
    Menu->ActivateItem(3);
    EXPECT_FALSE(r[3]->Checked());
}

TEST_F(WispPopupMenu, KeysMoveOverSeparatorsAndEnterChoosesInOrder) {
    Add(Menu, L"First");
    Add(Menu, L"-");
    FXPopupItem* second = Add(Menu, L"Second");
    Add(Menu, L"Off")->SetEnabled(false);
    Add(Menu, L"Last");
    second->OnClick = [this](Ui::Component*) { Log.push_back(L"item Second"); };
    // Gives the keys a known starting point, which opening the menu must keep.
    Menu->SetHoverOver(0);
    Open();
    Key(Menu, VK_DOWN);
    // Indexes count separators as well, so Second is 2 and Last is 4.
    EXPECT_EQ(Menu->HoverOver(), 2);
    Key(Menu, VK_DOWN);
    EXPECT_EQ(Menu->HoverOver(), 4);  // the disabled item is stepped over
    Key(Menu, VK_DOWN);
    EXPECT_EQ(Menu->HoverOver(), 4);  // the end
    // Two steps up go from 4 to 2 to 0, passing the disabled item and the separator.
    Key(Menu, VK_UP);
    Key(Menu, VK_UP);
    EXPECT_EQ(Menu->HoverOver(), 0);
    Key(Menu, VK_DOWN);
    Key(Menu, VK_RETURN);
    // The menu's handler runs before the item's own.
    EXPECT_EQ(Log, (std::vector<std::wstring>{L"menu Second 2", L"item Second"}));
    EXPECT_FALSE(Menu->IsOpen());
}

TEST_F(WispPopupMenu, WithoutCloseOnExecuteTheMenuStaysOpen) {
    Add(Menu, L"Run")->OnClick = [this](Ui::Component*) { Log.push_back(L"run"); };
    Menu->CloseOnExecute = false;
    Menu->SetHoverOver(0);
    Open();
    // Space chooses an item just as Enter does.
    Key(Menu, VK_SPACE);
    EXPECT_TRUE(Menu->IsOpen());
    EXPECT_EQ(Log, (std::vector<std::wstring>{L"menu Run 0", L"run"}));
    // CloseOnExecute only concerns choosing; Escape still closes the menu.
    Key(Menu, VK_ESCAPE);
    EXPECT_FALSE(Menu->IsOpen());
}

TEST_F(WispPopupMenu, RightOpensASubMenuAndEscapeClosesOnlyIt) {
    FXPopupItem* more = Add(Menu, L"More");
    FXPopupItem* inner = Add(more, L"Inner");
    Add(Menu, L"Plain");
    Menu->SetHoverOver(0);
    Open();
    Key(Menu, VK_RETURN);  // an item with a sub-menu is not chosen
    EXPECT_TRUE(Log.empty());
    EXPECT_TRUE(Menu->IsOpen());
    Key(Menu, VK_RIGHT);
    ASSERT_TRUE(more->IsOpen());
    EXPECT_EQ(more->ParentPopup(), Menu);
    // The sub-menu overlaps its parent's right edge by 10 pixels, and its top is level with the
    // row that opened it.
    EXPECT_EQ(more->Form()->Left(), Menu->Form()->Left() + Menu->Form()->Width() - 10);
    EXPECT_EQ(more->Form()->Top(), Menu->Form()->Top() + more->Bounds().top);
    Key(more, VK_ESCAPE);
    EXPECT_FALSE(more->IsOpen());
    EXPECT_TRUE(Menu->IsOpen());
    // Choosing in the sub-menu closes the whole chain and reports the sub-menu's item.
    Key(Menu, VK_RIGHT);
    more->SetHoverOver(0);
    Key(more, VK_RETURN);
    // The handler of the top menu reports the choice, but the index is the item's place in its own
    // sub-menu.
    EXPECT_EQ(Log, (std::vector<std::wstring>{L"menu Inner 0"}));
    EXPECT_FALSE(more->IsOpen());
    EXPECT_FALSE(Menu->IsOpen());
    (void)inner;
}

// With 12 items and 300 pixels below the drop point, 8 rows show and the wheel moves one row.
TEST_F(WispPopupMenu, AShortScreenScrollsWithTheWheel) {
    for (int i = 0; i < 12; ++i) Add(Menu, L"Item " + std::to_wstring(i));
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // The work area leaves out the taskbar, so exactly 300 pixels remain. Less the 10 for the
    // edges, (300 - 10) / 35 gives 8 whole rows, while all 12 would need 430.
    Open(POINT{100, area.bottom - 300});
    ASSERT_TRUE(Menu->ScrollVisible());
    EXPECT_EQ(Menu->MaxVisibleItems(), 8);
    EXPECT_EQ(Menu->NormalHeight(), 5 + 8 * 35 + 5);
    // Ten notches, but the offset stops at 12 - 8 = 4, where the last row is in view.
    for (int i = 0; i < 10; ++i)
        ::SendMessageW(Menu->Form()->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(Menu->ScrollOffset(), 4);
    ::SendMessageW(Menu->Form()->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(Menu->ScrollOffset(), 3);
    Ui::App().ProcessMessages();
    // With an offset of 3, item 3 is the first row shown and takes the top place.
    EXPECT_EQ(Menu->Items()[3]->Bounds().top, 5);
    EXPECT_EQ(Menu->Items()[2]->Bounds().bottom, 0);  // not shown
}

TEST_F(WispPopupMenu, BeforePopupCanVetoOrRebuild) {
    int popups = 0;
    Menu->OnPopup = [&](Ui::Component*) { ++popups; };
    Menu->OnBeforePopup = [](Ui::Component*, bool& can, POINT) { can = false; };
    Open();
    // A refused popup does not even create its form, and OnPopup is not raised.
    EXPECT_EQ(Menu->Form(), nullptr);
    EXPECT_EQ(popups, 0);
    // Runs before each opening, so the menu is measured from the items made here. Clearing first
    // keeps the count at 3 however often the menu is opened.
    Menu->OnBeforePopup = [this](Ui::Component*, bool&, POINT) {
        Menu->Items().Clear();
        for (const wchar_t* t : {L"English", L"Deutsch", L"Français"}) {
            FXPopupItem* item = Add(Menu, t);
            item->SetRadioItem(true);
            item->SetAutoCheck(true);
        }
    };
    Open();
    // Opened a second time without closing it; that counts as a popup of its own.
    Open();
    EXPECT_EQ(popups, 2);
    EXPECT_EQ(Menu->Items().Count(), 3);
    EXPECT_EQ(Menu->Items().IndexOf(L"Deutsch"), 1);
    EXPECT_EQ(Menu->Items()[1]->MenuIndex(), 1);
    EXPECT_EQ(Menu->NormalHeight(), 5 + 3 * 35 + 5);
}

TEST_F(WispPopupMenu, ThemeManagerPassesItsMenuSettings) {
    // All three differ from the values set at the end of the test, and Square also differs from
    // the fixture's Instant, so the animation check cannot pass by itself.
    Wisp::ThemeManager().SystemMenuAnimation = Wisp::FXAnimateSelection::Square;
    Wisp::ThemeManager().SystemMenuFlat = true;
    Wisp::ThemeManager().SystemMenuEnableRadius = false;
    Wisp::ThemeManager().ProcessSystemMenu(Menu);
    EXPECT_EQ(Menu->AnimationType(), Wisp::FXAnimateSelection::Square);
    EXPECT_TRUE(Menu->FlatMenu());
    EXPECT_FALSE(Menu->EnableRadius());
    EXPECT_TRUE(Menu->EnableBorder());
    // The theme manager is shared by the tests and outlives this one, so its menu settings are set
    // again before leaving.
    Wisp::ThemeManager().SystemMenuAnimation = Wisp::FXAnimateSelection::Linear;
    Wisp::ThemeManager().SystemMenuFlat = false;
    Wisp::ThemeManager().SystemMenuEnableRadius = true;
}
