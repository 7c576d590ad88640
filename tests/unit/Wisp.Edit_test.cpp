/*
 * These tests drive a one-line edit through keys, typed characters and mouse messages, then read
 * back its text, caret, selection, clipboard and drawn pixels. The fixture shows two fields and
 * focuses the first; the second mostly serves as a place for the focus to go. Within a test the
 * steps build on each other, so an expected position or text follows from the lines before it and
 * inserting a step shifts the later values. The clipboard outlives a single test, so a test fills
 * it before relying on its content.
 */
#include "WispTestForm.h"
#include "Ui.Clipboard.h"
#include "Wisp.PopupMenu.h"
#include "Wisp.Edit.h"

namespace {

using namespace Wisp;
using WispTest::KeyDown;
using WispTest::Type;

// Going back skips blanks and then one run of letters or of punctuation; going forward skips the
// run at the caret and then the blanks after it. In the path, 11 is the F of Files: back passes
// the blank at 10 and stops at 3, the start of Program, while forward stops at 16, the backslash.
// Both stay within 0 and the text length.
TEST(WispEditWords, JumpsOverBlanksThenOneRunOfAKind) {
    struct Case {
        const wchar_t* Text;
        int From, Previous, Next;
    };
    const Case cases[] = {
        {L"Hello World", 11, 6, 11},
        {L"Hello World", 6, 0, 11},
        {L"Hello World", 3, 0, 6},
        {L"Hello World", 5, 0, 6},
        {L"Hello World", 0, 0, 6},
        {L"C:\\Program Files\\Fennik", 23, 17, 23},
        {L"C:\\Program Files\\Fennik", 11, 3, 16},
        {L"C:\\Program Files\\Fennik", 2, 1, 3},
        {L"one   two", 6, 0, 9},
        {L"one   two", 4, 0, 6},
        {L"", 0, 0, 0},
        {L"   ", 2, 0, 3},
    };
    for (const Case& c : cases) {
        // Names the text and the start position in a failure message, which the loop would
        // otherwise hide.
        SCOPED_TRACE(Core::ToUtf8(c.Text) + " at " + std::to_string(c.From));
        EXPECT_EQ(PreviousWordStart(c.Text, c.From), c.Previous);
        EXPECT_EQ(NextWordStart(c.Text, c.From), c.Next);
    }
}

class WispEdit : public WispTest::FormTest {
protected:
    // The base set-up comes first because Add and Show build on it. The focus is given after Show,
    // and the pump lets its messages through before the test body starts.
    void SetUp() override {
        FormTest::SetUp();
        Edit = Add<FXEdit>(20, 20, 300, 36);
        // Keeps the text after each change, so a test can check how many changes were reported as
        // well as the last one.
        Edit->OnChange = [this](Ui::Component*) { Changes.push_back(Edit->Text()); };
        Other = Add<FXEdit>(20, 80, 300, 36);
        Show();
        Edit->SetFocus();
        Ui::App().ProcessMessages();
    }
    FXEdit* Edit = nullptr;
    FXEdit* Other = nullptr;
    std::vector<std::wstring> Changes;
};

TEST_F(WispEdit, TypingInsertsAtTheCaretAndReplacesTheSelection) {
    // A new edit holds this text by itself; several tests below count their positions in it.
    ASSERT_EQ(Edit->Text(), L"Hello World!");
    Edit->SetPosition(5);
    Type(Edit, L", dear");
    EXPECT_EQ(Edit->Text(), L"Hello, dear World!");
    // The caret ends behind what was typed: 5 plus the six characters of ", dear" is 11.
    EXPECT_EQ(Edit->Position(), 11);
    Edit->SetPosition(12);
    Edit->SetSelectionLength(5);
    EXPECT_EQ(Edit->SelectedText(), L"World");
    Type(Edit, L"X");
    EXPECT_EQ(Edit->Text(), L"Hello, dear X!");
    EXPECT_FALSE(Edit->HasSelection());
    // Replacing the selection counts as one change, not as a deletion and an insertion: six for ",
    // dear" and one for X.
    EXPECT_EQ(Changes.size(), 7u);  // one per typed character
    EXPECT_EQ(Changes.back(), L"Hello, dear X!");
}

TEST_F(WispEdit, ControlCharactersAndCtrlOrAltCharactersAreNotTextButAltGrCharactersAre) {
    Edit->SetText(L"");
    Type(Edit, L"a\x01\x1b\tb");
    {
        // The keys count as held until the end of the block, so each case needs its own braces to
        // start with them released.
        WispTest::HeldKeys ctrl({VK_CONTROL});
        Type(Edit, L"q");
    }
    {
        WispTest::HeldKeys alt({VK_MENU});
        Type(Edit, L"w");
    }
    EXPECT_EQ(Edit->Text(), L"ab");
    // AltGr is Ctrl+Alt: its characters are text (a German keyboard's backslash, at sign and braces).
    {
        WispTest::HeldKeys altGr({VK_CONTROL, VK_MENU});
        Type(Edit, L"\\@{}|");
    }
    EXPECT_EQ(Edit->Text(), L"ab\\@{}|");
    Edit->SetText(L"ab");
    int entered = 0;
    // Enter raises this event instead of adding a character to the text.
    Edit->OnEnterPressed = [&](Ui::Component*) { ++entered; };
    Type(Edit, L"\r");
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(Edit->Text(), L"ab");
    // A dead key (^ on a German or French keyboard) announces itself without text; the letter after it
    // comes as the composed character.
    ::SendMessageW(Edit->Handle(), WM_DEADCHAR, L'^', 0);
    Type(Edit, L"\u00E2");
    EXPECT_EQ(Edit->Text(), L"ab\u00E2");
}

// The place where Shift was first used stays fixed as the anchor, here 3. Two steps right select 3
// to 5; three steps left shrink that to nothing and then grow it to 2 to 3, with the caret on the
// left end.
TEST_F(WispEdit, ShiftArrowsGrowAndShrinkTheSelectionOnTheSideItGrowsOn) {
    Edit->SetPosition(3);
    KeyDown(Edit, VK_RIGHT, {VK_SHIFT});
    KeyDown(Edit, VK_RIGHT, {VK_SHIFT});
    EXPECT_EQ(Edit->SelectionStart(), 3);
    EXPECT_EQ(Edit->SelectionEnd(), 5);
    KeyDown(Edit, VK_LEFT, {VK_SHIFT});
    KeyDown(Edit, VK_LEFT, {VK_SHIFT});
    KeyDown(Edit, VK_LEFT, {VK_SHIFT});
    EXPECT_EQ(Edit->SelectionStart(), 2);
    EXPECT_EQ(Edit->SelectionEnd(), 3);
    EXPECT_TRUE(Edit->SelectionGrowsLeft());
    EXPECT_EQ(Edit->Position(), 2);
    // Plain arrows collapse the selection to the side they point to.
    KeyDown(Edit, VK_RIGHT);
    EXPECT_FALSE(Edit->HasSelection());
    // The arrow only drops the selection 2 to 3 and stays at its right end, without a further step
    // to 4.
    EXPECT_EQ(Edit->Position(), 3);
    Edit->SetPosition(4);
    KeyDown(Edit, VK_LEFT, {VK_SHIFT});
    KeyDown(Edit, VK_LEFT);
    EXPECT_EQ(Edit->Position(), 3);
    // Up and Down act as Left and Right.
    KeyDown(Edit, VK_DOWN);
    EXPECT_EQ(Edit->Position(), 4);
    KeyDown(Edit, VK_UP, {VK_SHIFT});
    EXPECT_EQ(Edit->SelectionLength(), 1);
    // Without EnableSelection Shift only moves.
    Edit->SetEnableSelection(false);
    KeyDown(Edit, VK_LEFT, {VK_SHIFT});
    EXPECT_FALSE(Edit->HasSelection());
}

// The text has its C at 11, Apps at 14 to 17 and now at 19, and is 22 long. Ctrl+Left thus goes
// from 22 to 19, and with Shift on to 14, which selects "Apps " with its blank.
TEST_F(WispEdit, CtrlJumpsAndDeletesByWordsAndHomeEndSelectToTheEnds) {
    Edit->SetText(L"Install to C:\\Apps now");
    Edit->SetPosition(Edit->TextLength());
    KeyDown(Edit, VK_LEFT, {VK_CONTROL});
    EXPECT_EQ(Edit->Position(), 19);
    KeyDown(Edit, VK_LEFT, {VK_CONTROL, VK_SHIFT});
    EXPECT_EQ(Edit->SelectedText(), L"Apps ");
    KeyDown(Edit, VK_RIGHT, {VK_CONTROL});
    EXPECT_EQ(Edit->Position(), 19);
    // From 19 this removes back to 14, which leaves the caret before "now" for the Ctrl+Delete
    // that follows.
    KeyDown(Edit, VK_BACK, {VK_CONTROL});
    EXPECT_EQ(Edit->Text(), L"Install to C:\\now");
    KeyDown(Edit, VK_DELETE, {VK_CONTROL});
    EXPECT_EQ(Edit->Text(), L"Install to C:\\");
    KeyDown(Edit, VK_HOME, {VK_SHIFT});
    EXPECT_EQ(Edit->SelectionLength(), Edit->TextLength());
    KeyDown(Edit, VK_HOME);
    KeyDown(Edit, VK_END, {VK_SHIFT});
    EXPECT_EQ(Edit->SelectionLength(), Edit->TextLength());
}

TEST_F(WispEdit, BackspaceAndDeleteRemoveOneCharacterOrTheSelectionUnlessReadOnly) {
    // The caret stands after Hello: Backspace takes the o to its left, Delete then the blank to
    // its right.
    Edit->SetPosition(5);
    KeyDown(Edit, VK_BACK);
    EXPECT_EQ(Edit->Text(), L"Hell World!");
    KeyDown(Edit, VK_DELETE);
    EXPECT_EQ(Edit->Text(), L"HellWorld!");
    KeyDown(Edit, VK_RIGHT, {VK_SHIFT});
    KeyDown(Edit, VK_RIGHT, {VK_SHIFT});
    KeyDown(Edit, VK_DELETE);
    EXPECT_EQ(Edit->Text(), L"Hellrld!");
    Edit->SetPosition(0);
    KeyDown(Edit, VK_BACK);
    // Backspace at the start has nothing to its left and leaves the text alone.
    EXPECT_EQ(Edit->Text(), L"Hellrld!");
    Edit->SetReadOnly(true);
    KeyDown(Edit, VK_DELETE);
    Type(Edit, L"x");
    KeyDown(Edit, 'X', {VK_CONTROL});
    EXPECT_EQ(Edit->Text(), L"Hellrld!");
    // Moving and selecting still work.
    KeyDown(Edit, 'A', {VK_CONTROL});
    EXPECT_EQ(Edit->SelectionLength(), 8);
}

TEST_F(WispEdit, NumbersOnlyTakesDigitsAndLeavesZeroForAnEmptyField) {
    Edit->SetNumbersOnly(true);
    Edit->SetText(L"");
    Type(Edit, L"1a2-b3 ");
    EXPECT_EQ(Edit->Text(), L"123");
    EXPECT_EQ(Edit->Value(), 123);
    // Pasted text passes the same filter as typed text: the x is dropped and 45 is appended to
    // 123.
    Ui::SetClipboardText(L"4x5");
    KeyDown(Edit, 'V', {VK_CONTROL});
    EXPECT_EQ(Edit->Text(), L"12345");
    KeyDown(Edit, 'A', {VK_CONTROL});
    KeyDown(Edit, VK_BACK);
    EXPECT_EQ(Edit->Text(), L"");
    // The field may be empty while it is being edited; the zero appears only when the focus
    // leaves.
    Other->SetFocus();
    Ui::App().ProcessMessages();
    EXPECT_EQ(Edit->Text(), L"0");
}

TEST_F(WispEdit, ClipboardKeysCopyCutAndPasteOneLine) {
    Edit->SetPosition(6);
    KeyDown(Edit, VK_END, {VK_SHIFT});
    KeyDown(Edit, 'C', {VK_CONTROL});
    EXPECT_EQ(Ui::ClipboardText(), L"World!");
    // Cutting works on the same selection because copying has left it in place.
    KeyDown(Edit, 'X', {VK_CONTROL});
    EXPECT_EQ(Edit->Text(), L"Hello ");
    EXPECT_EQ(Ui::ClipboardText(), L"World!");
    KeyDown(Edit, VK_HOME);
    KeyDown(Edit, 'V', {VK_CONTROL});
    EXPECT_EQ(Edit->Text(), L"World!Hello ");
    EXPECT_EQ(Edit->Position(), 6);
    // Only the part before the line break is pasted, since the field holds a single line.
    Ui::SetClipboardText(L"first line\r\nsecond line");
    KeyDown(Edit, 'V', {VK_CONTROL});
    EXPECT_EQ(Edit->Text(), L"World!first lineHello ");
    // A password is never copied out.
    Edit->SetPasswordChar(L"*");
    // A known text goes in first, so that any copy of the password would show up as a difference.
    Ui::SetClipboardText(L"unchanged");
    KeyDown(Edit, 'A', {VK_CONTROL});
    KeyDown(Edit, 'C', {VK_CONTROL});
    EXPECT_EQ(Ui::ClipboardText(), L"unchanged");
}

// The second set of clipboard keys: Ctrl+Insert copies, Shift+Delete cuts and Shift+Insert pastes.
// With Shift, Delete must not act as the plain key that removes without copying.
TEST_F(WispEdit, InsertAndDeleteKeysReachTheClipboardToo) {
    Edit->SetPosition(6);
    KeyDown(Edit, VK_END, {VK_SHIFT});
    KeyDown(Edit, VK_INSERT, {VK_CONTROL});
    EXPECT_EQ(Ui::ClipboardText(), L"World!");
    KeyDown(Edit, VK_DELETE, {VK_SHIFT});
    EXPECT_EQ(Edit->Text(), L"Hello ");
    KeyDown(Edit, VK_HOME);
    Ui::SetClipboardText(L">");
    KeyDown(Edit, VK_INSERT, {VK_SHIFT});
    EXPECT_EQ(Edit->Text(), L">Hello ");
}

TEST_F(WispEdit, TheDefaultMenuOffersWhatCanBeDoneNow) {
    auto* menu = dynamic_cast<Wisp::FXPopupMenu*>(Edit->PopupMenu());
    ASSERT_NE(menu, nullptr);
    const struct { const wchar_t* Text; const wchar_t* Shortcut; } expected[] = {
        {L"Cut", L"Ctrl+X"}, {L"Copy", L"Ctrl+C"}, {L"Paste", L"Ctrl+V"}, {L"Undo", L"Ctrl+Z"}, {L"Select All", L"Ctrl+A"}};
    ASSERT_EQ(menu->Items().Count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(menu->Items()[i]->Text(), expected[i].Text);
        EXPECT_EQ(menu->Items()[i]->Shortcut(), expected[i].Shortcut);
    }
    // One digit per item in menu order, so "00101" means that only Paste and Select All are
    // enabled.
    auto enabled = [&] {
        std::wstring flags;
        for (int i = 0; i < 5; ++i) flags += menu->Items()[i]->Enabled() ? L'1' : L'0';
        return flags;
    };
    // Waits until the menu has really closed, so that the next opening starts afresh and its items
    // are set for the new state.
    auto close = [&] {
        menu->CloseMenu(false);
        WispTest::PumpUntil([&] { return !menu->IsOpen(); }, 2000);
    };
    // Nothing selected, nothing to undo, text on the clipboard: Paste and Select All.
    Ui::SetClipboardText(L"pasted");
    Edit->SetPosition(0);
    KeyDown(Edit, VK_APPS);  // the menu key opens it at the caret
    EXPECT_TRUE(WispTest::PumpUntil([&] { return menu->IsOpen(); }, 2000));
    EXPECT_EQ(enabled(), L"00101");
    close();
    // A selection and a change to undo: everything.
    KeyDown(Edit, VK_END, {VK_SHIFT});
    Type(Edit, L"x");
    KeyDown(Edit, VK_HOME, {VK_SHIFT});
    KeyDown(Edit, VK_APPS);
    EXPECT_EQ(enabled(), L"11111");
    close();
    // The items do what they say.
    menu->Items()[0]->OnClick(menu->Items()[0]);  // Cut
    EXPECT_EQ(Edit->Text(), L"");
    EXPECT_EQ(Ui::ClipboardText(), L"x");
    menu->Items()[2]->OnClick(menu->Items()[2]);  // Paste
    menu->Items()[2]->OnClick(menu->Items()[2]);
    EXPECT_EQ(Edit->Text(), L"xx");
    menu->Items()[4]->OnClick(menu->Items()[4]);  // Select All
    EXPECT_EQ(Edit->SelectedText(), L"xx");
    menu->Items()[3]->OnClick(menu->Items()[3]);  // Undo
    // Asks only that something was undone, without fixing whether one paste or both go in a step.
    EXPECT_NE(Edit->Text(), L"xx");
    // Read-only: only Copy and Select All.
    Edit->SetText(L"abc");
    KeyDown(Edit, 'A', {VK_CONTROL});
    Edit->SetReadOnly(true);
    KeyDown(Edit, VK_APPS);
    // Paste is off although the clipboard still holds the x, because the field is read-only.
    EXPECT_EQ(enabled(), L"01001");
    close();
}

// Typing is grouped by words: "abc def" takes two steps back, first to "abc " and then to nothing.
// The Backspace is a step of its own, and a further undo with no history left changes nothing.
TEST_F(WispEdit, UndoStepsBackOverTypedWordsAndOtherChanges) {
    Edit->SetText(L"");
    Type(Edit, L"abc def");
    KeyDown(Edit, VK_BACK);
    EXPECT_EQ(Edit->Text(), L"abc de");
    KeyDown(Edit, 'Z', {VK_CONTROL});
    EXPECT_EQ(Edit->Text(), L"abc def");
    KeyDown(Edit, 'Z', {VK_CONTROL});
    EXPECT_EQ(Edit->Text(), L"abc ");
    KeyDown(Edit, 'Z', {VK_CONTROL});
    EXPECT_EQ(Edit->Text(), L"");
    KeyDown(Edit, 'Z', {VK_CONTROL});
    EXPECT_EQ(Edit->Text(), L"");
    // A text set by code starts a new history; without CanUndo there is none.
    Type(Edit, L"x");
    Edit->SetText(L"code");
    // Without the reset, undo could bring back a text from before the one that code has set.
    EXPECT_EQ(Edit->UndoCount(), 0);
    Edit->SetCanUndo(false);
    Type(Edit, L"y");
    KeyDown(Edit, 'Z', {VK_CONTROL});
    EXPECT_EQ(Edit->Text(), L"codey");
}

TEST_F(WispEdit, CharCaseConvertsWhatIsTypedAndWhatIsThere) {
    Edit->SetText(L"Mixed");
    Edit->SetCharCase(TEditCharCase::ecUpperCase);
    EXPECT_EQ(Edit->Text(), L"MIXED");
    // The caret goes behind MIXED. It must keep its place when the case changes later, since the Z
    // is expected at the very end.
    Edit->SetPosition(5);
    Type(Edit, L"abc");
    EXPECT_EQ(Edit->Text(), L"MIXEDABC");
    Edit->SetCharCase(TEditCharCase::ecLowerCase);
    Type(Edit, L"Z");
    EXPECT_EQ(Edit->Text(), L"mixedabcz");
}

// The text has its g at 3, a blank at 11 and "this" from 12 to 16. The pointer is put one pixel
// beside the caret positions, so the edit has to pick the nearest gap between characters rather
// than an exact match.
TEST_F(WispEdit, TheMousePlacesTheCaretAndDragsASelection) {
    Edit->SetText(L"Drag across this text");
    const int y = Edit->Height() / 2;
    const int x3 = Edit->CaretX(3), x11 = Edit->CaretX(11);
    ::SendMessageW(Edit->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(x3, y));
    ::SendMessageW(Edit->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x3 + 1, y));
    EXPECT_EQ(Edit->Position(), 3);
    ::SendMessageW(Edit->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x11 - 1, y));
    ::SendMessageW(Edit->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(x11 - 1, y));
    EXPECT_EQ(Edit->SelectionStart(), 3);
    EXPECT_EQ(Edit->SelectionEnd(), 11);
    EXPECT_EQ(Edit->SelectedText(), L"g across");
    // Shift+click extends from the anchor.
    {
        // The anchor is still 3 from the drag, so a click at 16 gives 3 to 16.
        WispTest::HeldKeys shift({VK_SHIFT});
        ::SendMessageW(Edit->Handle(), WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(Edit->CaretX(16), y));
        ::SendMessageW(Edit->Handle(), WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(Edit->CaretX(16), y));
    }
    EXPECT_EQ(Edit->SelectedText(), L"g across this");
    // A double click selects the word under the pointer.
    ::SendMessageW(Edit->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(Edit->CaretX(13), y));
    ::SendMessageW(Edit->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(Edit->CaretX(13), y));
    EXPECT_EQ(Edit->SelectedText(), L"this");
}

// CaretX already takes scrolling into account, so the position behind the 80th character must fall
// inside the text rectangle. Home brings the offset back to 0 and the first character to the left
// edge.
TEST_F(WispEdit, ALongTextScrollsSoThatTheCaretStaysVisible) {
    Edit->SetText(L"");
    Type(Edit, std::wstring(80, L'm'));
    const RECT r = Edit->TextRect();
    EXPECT_GT(Edit->ScrollOffset(), 0);
    EXPECT_LE(Edit->CaretX(Edit->Position()), r.right);
    EXPECT_GE(Edit->CaretX(Edit->Position()), r.left);
    KeyDown(Edit, VK_HOME);
    EXPECT_EQ(Edit->ScrollOffset(), 0);
    EXPECT_EQ(Edit->CaretX(0), r.left);
}

TEST_F(WispEdit, TheSystemCaretFollowsTheDrawnOneForToolsThatTrackTheInsertionPoint) {
    const auto caret = [] {
        GUITHREADINFO info{};
        // Windows requires the size to be set before the call, which fails otherwise.
        info.cbSize = sizeof(info);
        EXPECT_TRUE(::GetGUIThreadInfo(::GetCurrentThreadId(), &info));
        return info;
    };
    Edit->SetText(L"");
    Type(Edit, L"Program");
    // The messages are handled before the caret is queried, so that its position is up to date.
    Ui::App().ProcessMessages();
    GUITHREADINFO info = caret();
    EXPECT_EQ(info.hwndCaret, Edit->Handle());
    EXPECT_EQ(info.rcCaret.left, Edit->CaretX(Edit->Position()));
    // Rules out a token caret of a pixel or so: tools need the real line height.
    EXPECT_GT(info.rcCaret.bottom - info.rcCaret.top, 8);
    KeyDown(Edit, VK_HOME);
    Ui::App().ProcessMessages();
    EXPECT_EQ(caret().rcCaret.left, Edit->CaretX(0));
    // It goes with the focus: to the other field, and away from an edit altogether.
    Other->SetFocus();
    Ui::App().ProcessMessages();
    EXPECT_EQ(caret().hwndCaret, Other->Handle());
    ::SetFocus(Form->Handle());
    // The form itself has the focus now and shows no caret, so the thread must not own one any
    // more.
    Ui::App().ProcessMessages();
    EXPECT_EQ(caret().hwndCaret, nullptr);
}

TEST_F(WispEdit, LeavingClearsTheSelectionAndTheUnderlineFollowsTheFocus) {
    Edit->SelectAll();
    const Ui::Bitmap& focused = Edit->FrontBuffer();
    const FXColor accent = ThemeManager().SystemColor().Accent();
    // A strip 40 wide and 2 high at the middle of the bottom edge, 80 pixels in all, of which more
    // than 30 must have the accent colour.
    const RECT line{Edit->Width() / 2 - 20, Edit->Height() - 2, Edit->Width() / 2 + 20, Edit->Height()};
    EXPECT_GT(WispTest::CountNear(focused, line, accent, 10), 30);
    // The selection is filled with the accent colour.
    const RECT text = Edit->TextRect();
    EXPECT_GT(WispTest::CountNear(focused, text, accent, 10), 100);
    Other->SetFocus();
    Ui::App().ProcessMessages();
    EXPECT_FALSE(Edit->HasSelection());
    // The buffer is fetched again here, after the focus change, so that the count sees the new
    // drawing.
    EXPECT_EQ(WispTest::CountNear(Edit->FrontBuffer(), line, accent, 10), 0);
    // Without ClearSelectionOnExit the selection stays.
    Edit->SetClearSelectionOnExit(false);
    // Leaving has cleared the first selection, so the field is focused and selected again for the
    // second case.
    Edit->SetFocus();
    Edit->SelectAll();
    Other->SetFocus();
    Ui::App().ProcessMessages();
    EXPECT_TRUE(Edit->HasSelection());
}

TEST_F(WispEdit, AnEmptyFieldShowsItsHintFaded) {
    Other->SetText(L"");
    Other->SetTextHint(L"WWWW hint");
    // Larger letters have strokes thick enough to show their full colour, not just softened edges.
    Other->Font().SetHeight(-24);
    const Ui::Bitmap& b = Other->FrontBuffer();
    const FXColor fore = ThemeManager().SystemColor().ForeGround();
    EXPECT_EQ(WispTest::CountNear(b, Other->TextRect(), fore, 6), 0);
    // Faded: between the text colour and the face.
    int faded = 0;
    for (int y = Other->TextRect().top; y < Other->TextRect().bottom; ++y)
        for (int x = Other->TextRect().left; x < Other->TextRect().right; ++x) {
            // Looks at the lowest byte of the pixel only. Values from 0x51 to 0xCF count as faded,
            // which leaves out nearly black and nearly white ones.
            const int v = WispTest::Px(b, x, y) & 0xFF;
            if (v > 0x50 && v < 0xD0) ++faded;
        }
    EXPECT_GT(faded, 20);
    // The counterpart to the zero count above: real text in the same font and place does reach the
    // full text colour, so the hint's lack of it comes from fading.
    Other->SetText(L"WWWW text");
    EXPECT_GT(WispTest::CountNear(Other->FrontBuffer(), Other->TextRect(), fore, 6), 20);
}

}  // namespace
