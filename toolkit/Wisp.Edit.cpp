/*
 * Implements a single-line text edit that keeps its own caret, selection, undo history and
 * scrolling and paints them itself. Keys, mouse and clipboard end up in InsertText,
 * DeleteSelection or MoveCaret; user edits go on through UserSetText, which records an undo step
 * and sets FUserChange while the text is replaced. TextChanged reads that flag to tell an edit
 * from a text set by code, which clears the history. The caret and anchor are text indexes, and
 * Widths turns them into pixels for painting, hit testing and scrolling. That cache must be
 * invalidated before ScrollToCaret runs whenever text, font or mask changes.
 */
#include "Wisp.Edit.h"
#include <windows.h>
#include <oleacc.h>
#include "Wisp.PopupMenu.h"
#include "Wisp.ThemeManager.h"
#include "Ui.Clipboard.h"
#include "Ui.Layout.h"
#include <windows.h>
#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace Wisp {

const Ui::EnumInfo& EnumInfoOf(TEditCharCase) {
    static const Ui::EnumInfo info(L"TEditCharCase", {L"ecNormal", L"ecUpperCase", L"ecLowerCase"});
    return info;
}

namespace {

// The classes that word movement and double-click selection work with: a run of characters of one
// kind counts as one word.
enum class CharKind { Blank, Word, Sign };

CharKind KindOf(wchar_t c) {
    if (std::iswspace(c)) return CharKind::Blank;
    // The underscore counts as a letter, so an identifier such as "my_name" is crossed in one
    // step.
    if (std::iswalnum(c) || c == L'_') return CharKind::Word;
    return CharKind::Sign;
}

// ASCII digits only, so digits of other scripts, a minus sign and separators are all refused under
// NumbersOnly.
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

}  // namespace

// Skips blanks to the left, then the run of one kind before them. In "foo  bar" position 5 goes
// back over both blanks to 3 and then to 0; in "a+b" position 3 stops at 2, because "+" is of
// another kind.
int PreviousWordStart(std::wstring_view Text, int Pos) {
    Pos = std::clamp(Pos, 0, static_cast<int>(Text.size()));
    while (Pos > 0 && KindOf(Text[Pos - 1]) == CharKind::Blank) --Pos;
    // Only blanks lay before the position; without this return the next line would read before the
    // start of the text.
    if (Pos == 0) return 0;
    const CharKind kind = KindOf(Text[Pos - 1]);
    while (Pos > 0 && KindOf(Text[Pos - 1]) == kind) --Pos;
    return Pos;
}

// The mirror of PreviousWordStart, but it stops at the start of the next word and not at the end
// of this one: in "foo  bar" position 0 leaves "foo" at 3 and skips the blanks to 5. At the end of
// the text it returns the length.
int NextWordStart(std::wstring_view Text, int Pos) {
    const int n = static_cast<int>(Text.size());
    Pos = std::clamp(Pos, 0, n);
    // A position already on a blank skips this step and just runs to the next non-blank character.
    if (Pos < n && KindOf(Text[Pos]) != CharKind::Blank) {
        const CharKind kind = KindOf(Text[Pos]);
        while (Pos < n && KindOf(Text[Pos]) == kind) ++Pos;
    }
    while (Pos < n && KindOf(Text[Pos]) == CharKind::Blank) ++Pos;
    return Pos;
}

// --- FXCustomEdit -----------------------------------------------------------------------------------

const Ui::ClassInfo& FXCustomEdit::StaticClass() {
    // Built at the first call and shared by later ones. The base class information is an argument
    // of the builder, so it is ready before this one is made.
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXCustomEdit>(L"FXCustomEdit", &FXWindowsControl::StaticClass())
            .Object(L"CustomColors", [](FXCustomEdit& c) { return &c.CustomColors(); })
            .Object(L"CustomEditColors", [](FXCustomEdit& c) { return &c.CustomEditColors(); })
            .Boolean(L"HandleUpDown", &FXCustomEdit::HandleUpDown, &FXCustomEdit::SetHandleUpDown)
            .Event(L"OnChange", &FXCustomEdit::OnChange)
            .Event(L"OnChangeValue", &FXCustomEdit::OnChangeValue)
            .String(L"Text", &FXCustomEdit::Text, &FXCustomEdit::SetText)
            .String(L"PasswordChar", &FXCustomEdit::PasswordChar, &FXCustomEdit::SetPasswordChar)
            .Int64(L"Value", &FXCustomEdit::Value, &FXCustomEdit::SetValue)
            .Integer(L"Position", &FXCustomEdit::Position, &FXCustomEdit::SetPosition)
            .Integer(L"SelectionLength", &FXCustomEdit::SelectionLength, &FXCustomEdit::SetSelectionLength)
            .Enumeration(L"Layout", &FXCustomEdit::Layout, &FXCustomEdit::SetLayout)
            .Enumeration(L"LayoutHorizontal", &FXCustomEdit::LayoutHorizontal, &FXCustomEdit::SetLayoutHorizontal)
            .String(L"TextHint", &FXCustomEdit::TextHint, &FXCustomEdit::SetTextHint)
            .Boolean(L"ClearSelectionOnExit", &FXCustomEdit::ClearSelectionOnExit, &FXCustomEdit::SetClearSelectionOnExit)
            .Boolean(L"CanUndo", &FXCustomEdit::CanUndo, &FXCustomEdit::SetCanUndo)
            .Enumeration(L"CharCase", &FXCustomEdit::CharCase, &FXCustomEdit::SetCharCase)
            .Boolean(L"NumbersOnly", &FXCustomEdit::NumbersOnly, &FXCustomEdit::SetNumbersOnly)
            .Boolean(L"ReadOnly", &FXCustomEdit::ReadOnly, &FXCustomEdit::SetReadOnly)
            .Boolean(L"EnableSelection", &FXCustomEdit::EnableSelection, &FXCustomEdit::SetEnableSelection)
            .Boolean(L"AutoSize", &FXCustomEdit::AutoSize, &FXCustomEdit::SetAutoSize)
            .Integer(L"LineSize", &FXCustomEdit::LineSize, &FXCustomEdit::SetLineSize)
            .Integer(L"Roundness", &FXCustomEdit::Roundness, &FXCustomEdit::SetRoundness)
            .Integer(L"TextMarginX", &FXCustomEdit::TextMarginX, &FXCustomEdit::SetTextMarginX)
            .Integer(L"TextMarginY", &FXCustomEdit::TextMarginY, &FXCustomEdit::SetTextMarginY)
            .Enumeration(L"Detail", &FXCustomEdit::Detail, &FXCustomEdit::SetDetail)
            .Build();
    return info;
}

// Adds no properties of its own; what FXCustomEdit publishes comes through the parent information.
const Ui::ClassInfo& FXEdit::StaticClass() {
    static const Ui::ClassInfo info = Ui::ClassBuilder<FXEdit>(L"FXEdit", &FXCustomEdit::StaticClass()).Build();
    return info;
}

FXCustomEdit::FXCustomEdit(Ui::Component* Owner) : FXWindowsControl(Owner) {
    SetAutoFocusLine(false);
    SetCursor(Ui::Cursor::IBeam);
    SetBounds(Left(), Top(), 150, 35);
    // Set through SetText like any text set by code, so the caret ends behind it and no undo step
    // is left.
    SetText(L"Hello World!");
    CreateDefaultMenu();
}

// Builds the context menu from a table and makes it the control's popup menu. The edit is passed
// as the menu's owner.
void FXCustomEdit::CreateDefaultMenu() {
    FDefaultMenu = new FXPopupMenu(this);
    struct Entry {
        const wchar_t* Text;
        wchar_t Glyph;
        const wchar_t* Shortcut;
        void (FXCustomEdit::*Action)();
    };
    // The order of the entries is fixed: OpenPopupMenu enables and disables them by index, 0 for
    // Cut to 4 for Select All. A new entry in between needs those indexes changed too.
    static const Entry entries[] = {
        {L"Cut", 0xE8C6, L"Ctrl+X", &FXCustomEdit::CutToClipBoard},
        {L"Copy", 0xE8C8, L"Ctrl+C", &FXCustomEdit::CopyToClipBoard},
        {L"Paste", 0xE77F, L"Ctrl+V", &FXCustomEdit::PasteFromClipBoard},
        {L"Undo", 0xE7A7, L"Ctrl+Z", &FXCustomEdit::Undo},
        {L"Select All", 0xE8B3, L"Ctrl+A", &FXCustomEdit::SelectAll},
    };
    for (const Entry& entry : entries) {
        FXPopupItem* item = FDefaultMenu->Items().AddNew();
        item->SetText(entry.Text);
        item->SetShortcut(entry.Shortcut);
        item->Image().SetSelectSegoe(std::wstring(1, entry.Glyph));
        item->Image().SetEnabled(true);
        // Copied out of the table entry so that the handler holds the member pointer itself and
        // not a reference to the loop variable.
        const auto action = entry.Action;
        item->OnClick = [this, action](Ui::Component*) { (this->*action)(); };
    }
    SetPopupMenu(FDefaultMenu);
}

// Updates the default menu's items just before it opens, since selection, clipboard and history
// can change at any time in between. A menu assigned in its place is left as it is.
void FXCustomEdit::OpenPopupMenu(int X, int Y) {
    if (PopupMenu() == FDefaultMenu && FDefaultMenu) {
        const bool secret = FPasswordChar != 0;
        // Masked text can't be copied, so a password edit offers neither Cut nor Copy, even with a
        // selection.
        const bool selected = HasSelection() && !secret;
        FXPopupItems& items = FDefaultMenu->Items();
        items[0]->SetEnabled(selected && !FReadOnly);
        items[1]->SetEnabled(selected);
        items[2]->SetEnabled(!FReadOnly && ::IsClipboardFormatAvailable(CF_UNICODETEXT));
        items[3]->SetEnabled(!FReadOnly && FCanUndo && !FUndo.empty());
        items[4]->SetEnabled(TextLength() > 0);
    }
    FXWindowsControl::OpenPopupMenu(X, Y);
}

// --- Properties

void FXCustomEdit::SetPasswordChar(const std::wstring& Value) {
    // Only the first character of the string is used as the mask; an empty string turns masking
    // off.
    const wchar_t c = Value.empty() ? 0 : Value[0];
    if (c == FPasswordChar) return;
    FPasswordChar = c;
    // The widths are those of the shown text, so putting on, changing or removing the mask makes
    // them stale.
    FWidthsValid = false;
    RedrawIfReady();
}

// The text as a decimal number, or 0 when it is empty or anything follows the digits: "12" gives
// 12, "12a" gives 0. wcstoll skips leading blanks and returns the nearest limit of the type when a
// number is too large.
std::int64_t FXCustomEdit::Value() const {
    const std::wstring& text = Text();
    if (text.empty()) return 0;
    wchar_t* end = nullptr;
    const long long v = std::wcstoll(text.c_str(), &end, 10);
    return (end && *end == L'\0') ? v : 0;
}

// Takes the first that isn't empty of the describing label, the text hint and the control's hint.
std::wstring FXCustomEdit::DefaultAccessibleName() {
    std::wstring label = DescribingLabelText(*this);
    if (label.empty()) label = FTextHint;
    return label.empty() ? Hint() : label;
}

long FXCustomEdit::DefaultAccessibleRole() { return ROLE_SYSTEM_TEXT; }

long FXCustomEdit::AccessibleState() {
    long state = FXWindowsControl::AccessibleState();
    if (FReadOnly) state |= STATE_SYSTEM_READONLY;
    if (FPasswordChar) state |= STATE_SYSTEM_PROTECTED;
    return state;
}

// A masked edit reports the mask repeated to the length of the text, so a screen reader gets the
// same as the screen shows.
std::optional<std::wstring> FXCustomEdit::AccessibleValue() {
    if (FPasswordChar) return std::wstring(Text().size(), FPasswordChar);
    return Text();
}

void FXCustomEdit::SetValue(std::int64_t Value) { SetText(std::to_wstring(Value)); }

// Puts the caret at an index, clamped to the text, and drops the selection by moving the anchor
// with it.
void FXCustomEdit::SetPosition(int Value) {
    Value = std::clamp(Value, 0, TextLength());
    FCaret = FAnchor = Value;
    ScrollToCaret();
    RedrawIfReady();
}

// Selects from the current selection start, leaving the caret at the end. With a start of 5 in a
// text of 6 characters, a length of 3 ends at 6; a negative length counts as 0.
void FXCustomEdit::SetSelectionLength(int Value) {
    const int start = SelectionStart();
    FAnchor = start;
    FCaret = std::clamp(start + std::max(0, Value), 0, TextLength());
    // With selection disabled the caret still moves, but the anchor follows it, so nothing becomes
    // selected.
    if (!FEnableSelection) FAnchor = FCaret;
    ScrollToCaret();
    RedrawIfReady();
}

void FXCustomEdit::SetLayout(TLayout Value) {
    FLayout = Value;
    RedrawIfReady();
}

void FXCustomEdit::SetLayoutHorizontal(TLayout Value) {
    FLayoutHorizontal = Value;
    RedrawIfReady();
}

void FXCustomEdit::SetTextHint(const std::wstring& Value) {
    FTextHint = Value;
    RedrawIfReady();
}

void FXCustomEdit::SetCanUndo(bool Value) {
    FCanUndo = Value;
    // Dropped at once, so steps from before can't be undone after CanUndo is turned on again.
    if (!Value) FUndo.clear();
}

// Converts the present text as well; later input is converted by InsertText. The conversion goes
// through SetText, so it counts as a text set by code and clears the undo history.
void FXCustomEdit::SetCharCase(TEditCharCase Value) {
    FCharCase = Value;
    if (Value == TEditCharCase::ecNormal || Text().empty()) return;
    std::wstring text = Text();
    if (Value == TEditCharCase::ecUpperCase) ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    else ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    SetText(text);
}

void FXCustomEdit::SetEnableSelection(bool Value) {
    FEnableSelection = Value;
    if (!Value) ClearSelection();
}

void FXCustomEdit::SetAutoSize(bool Value) {
    FAutoSize = Value;
    UpdateAutoSize();
}

void FXCustomEdit::SetLineSize(int Value) {
    FLineSize = std::max(0, Value);
    // Before the rectangles are refreshed, because they are derived from the height that this may
    // change.
    UpdateAutoSize();
    RefreshRectsAndDraw();
}

void FXCustomEdit::SetRoundness(int Value) {
    FRoundness = std::max(0, Value);
    RedrawIfReady();
}

void FXCustomEdit::SetTextMarginX(int Value) {
    FTextMarginX = Value;
    RefreshRectsAndDraw();
}

void FXCustomEdit::SetTextMarginY(int Value) {
    FTextMarginY = Value;
    UpdateAutoSize();
    RefreshRectsAndDraw();
}

void FXCustomEdit::SetDetail(FXDetailType Value) {
    FDetail = Value;
    UpdateAutoSize();
    RefreshRectsAndDraw();
}

// --- Text and selection

std::wstring FXCustomEdit::ShownText() const {
    // One mask character for each character of the text, so indexes into the shown text and the
    // real text agree.
    return FPasswordChar ? std::wstring(Text().size(), FPasswordChar) : Text();
}

// Brings the state that depends on the text back in line with it. Caret and anchor are clamped
// because the new text may be shorter, and the widths are dropped before ScrollToCaret measures
// again.
void FXCustomEdit::TextChanged() {
    FXWindowsControl::TextChanged();
    FWidthsValid = false;
    const int length = TextLength();
    FCaret = std::min(FCaret, length);
    FAnchor = std::min(FAnchor, length);
    // A text set by code starts a new history, with the caret after it.
    if (!FUserChange) {
        FUndo.clear();
        FCaret = FAnchor = length;
    }
    ScrollToCaret();
    // The handler may destroy this control; the token lets the code after it find out without
    // touching a member.
    auto alive = AliveToken();
    if (OnChangeValue) OnChangeValue(this);
    if (*alive) RedrawIfReady();
}

// Saves the text and caret as they are before a change, so it must run before the text is
// replaced. Typing "ab cd" saves an empty text at "a" and "ab " at "c", since the character before
// the caret is then a blank; undoing gives "ab " and then the empty text.
void FXCustomEdit::Remember(UndoKind Kind) {
    if (!FCanUndo) return;
    // Typing runs into one step until a blank is typed or something else happens.
    const bool merge = Kind == UndoKind::Typing && FLastUndoKind == UndoKind::Typing && !FUndo.empty() && FCaret > 0 &&
                       !std::iswspace(Text()[FCaret - 1]);
    FLastUndoKind = Kind;
    // The step saved when this run of typing began already holds the state to go back to.
    if (merge) return;
    FUndo.emplace_back(Text(), FCaret);
    // The history is held to 100 steps; the oldest goes first.
    if (FUndo.size() > 100) FUndo.erase(FUndo.begin());
}

// The path of user edits: saves an undo step, replaces the text with FUserChange set, then scrolls
// and fires OnChange. OnChangeValue has run by then, from TextChanged.
void FXCustomEdit::UserSetText(const std::wstring& Value, int Caret, UndoKind Kind) {
    // No change of text means no undo step and no OnChange; only the caret moves and the selection
    // goes.
    if (Value == Text()) {
        MoveCaret(Caret, false);
        return;
    }
    Remember(Kind);
    FUserChange = true;
    // Set before the text, so that a handler run by TextChanged already sees the new caret. It is
    // clamped to the new text, not the present one.
    FCaret = FAnchor = std::clamp(Caret, 0, static_cast<int>(Value.size()));
    auto alive = AliveToken();
    try {
        SetText(Value);
    } catch (...) {
        // Left set, the flag would make the next text set by code look like a user edit and keep
        // the old history.
        FUserChange = false;
        throw;
    }
    FUserChange = false;
    if (!*alive) return;
    ScrollToCaret();
    if (OnChange) OnChange(this);
}

// Moves the caret to a clamped index, so callers may pass one step past either end. With Extend
// the anchor stays and the selection grows or shrinks; otherwise the two meet.
void FXCustomEdit::MoveCaret(int Caret, bool Extend) {
    FCaret = std::clamp(Caret, 0, TextLength());
    if (!Extend || !FEnableSelection) FAnchor = FCaret;
    // Ends the current run of typing: text typed after the caret was moved becomes an undo step of
    // its own.
    FLastUndoKind = UndoKind::Other;
    ScrollToCaret();
    RedrawIfReady();
}

void FXCustomEdit::SelectAll() {
    if (!FEnableSelection) return;
    FAnchor = 0;
    FCaret = TextLength();
    ScrollToCaret();
    RedrawIfReady();
}

void FXCustomEdit::ClearSelection() {
    FAnchor = FCaret;
    RedrawIfReady();
}

// Doesn't look at ReadOnly; the key handler and CutToClipBoard do that before they call it.
void FXCustomEdit::DeleteSelection() {
    if (!HasSelection()) return;
    std::wstring text = Text();
    const int start = SelectionStart();
    text.erase(start, SelectionLength());
    UserSetText(text, start, UndoKind::Other);
}

void FXCustomEdit::Clear() { SetText(L""); }

// Goes back one step. The text being replaced isn't saved anywhere, so there is no redo. ReadOnly
// is left to the callers: the key handler and the state of the menu item.
void FXCustomEdit::Undo() {
    if (FUndo.empty()) return;
    auto [text, caret] = std::move(FUndo.back());
    FUndo.pop_back();
    FLastUndoKind = UndoKind::Other;
    // Makes TextChanged keep the remaining steps and the restored caret, which it would otherwise
    // clear and move to the end.
    FUserChange = true;
    FCaret = FAnchor = std::clamp(caret, 0, static_cast<int>(text.size()));
    auto alive = AliveToken();
    SetText(text);
    if (!*alive) return;
    FUserChange = false;
    ScrollToCaret();
    if (OnChange) OnChange(this);
}

// Replaces the selection with the typed or pasted text after filtering it: control characters such
// as tabs go, and with NumbersOnly so does anything but digits, so "a1-2" inserts "12". The result
// then gets the case that CharCase asks for.
void FXCustomEdit::InsertText(const std::wstring& Value) {
    std::wstring insert;
    for (wchar_t c : Value) {
        if (c < 32) continue;
        if (FNumbersOnly && !IsDigit(c)) continue;
        insert += c;
    }
    if (FCharCase == TEditCharCase::ecUpperCase) ::CharUpperBuffW(insert.data(), static_cast<DWORD>(insert.size()));
    else if (FCharCase == TEditCharCase::ecLowerCase) ::CharLowerBuffW(insert.data(), static_cast<DWORD>(insert.size()));
    // With a selection the call goes on even when the filter left nothing, and the selected text
    // is removed.
    if (insert.empty() && !HasSelection()) return;
    std::wstring text = Text();
    const int start = SelectionStart();
    text.erase(start, SelectionLength());
    text.insert(start, insert);
    // A single character put in without a selection counts as typing and may join the previous
    // undo step. HasSelection still tells the state before the edit here, as the arguments are
    // evaluated before the call.
    UserSetText(text, start + static_cast<int>(insert.size()), insert.size() == 1 && !HasSelection() ? UndoKind::Typing : UndoKind::Other);
}

void FXCustomEdit::CopyToClipBoard() {
    if (!HasSelection() || FPasswordChar) return;
    try {
        Ui::SetClipboardText(SelectedText());
    } catch (...) {
        // The clipboard may stay locked by another program: nothing is copied then.
    }
}

void FXCustomEdit::CutToClipBoard() {
    if (FReadOnly || !HasSelection()) return;
    // Masked text is removed without being put on the clipboard.
    if (!FPasswordChar) {
        try {
            Ui::SetClipboardText(SelectedText());
        } catch (...) {
            return;  // not copied, so not removed either
        }
    }
    DeleteSelection();
}

void FXCustomEdit::PasteFromClipBoard() {
    if (FReadOnly) return;
    std::wstring text;
    try {
        text = Ui::ClipboardText();
    } catch (...) {
        return;
    }
    // One line: a pasted line break ends what is taken.
    const size_t end = text.find_first_of(L"\r\n");
    // "abc" followed by a line break and "def" pastes "abc". A text that starts with a line break
    // becomes empty and is then not inserted, so the selection stays.
    if (end != std::wstring::npos) text.resize(end);
    if (!text.empty()) InsertText(text);
}

// --- Geometry

const std::vector<int>& FXCustomEdit::Widths() {
    if (FWidthsValid) return FWidths;
    // Measures the mask instead of the text in a password edit, so that caret and hits match what
    // is painted.
    const std::wstring shown = ShownText();
    // Entry i is the x of the gap before character i, with one more entry for the end: three
    // characters 7, 7 and 6 wide give 0, 7, 14, 20. Even an empty text has the entry 0, so back()
    // is always valid.
    FWidths.assign(shown.size() + 1, 0);
    if (!shown.empty()) {
        // A bitmap's canvas serves for measuring, so the widths can be had before the control has
        // a window.
        Ui::Bitmap probe(1, 1);
        Ui::Canvas& c = probe.Canvas();
        c.Font().Assign(Font());
        c.TextExtent(L"|");  // selects the font
        std::vector<INT> dx(shown.size());
        SIZE size{};
        ::GetTextExtentExPointW(c.Handle(), shown.c_str(), static_cast<int>(shown.size()), 0, nullptr, dx.data(), &size);
        for (size_t i = 0; i < shown.size(); ++i) FWidths[i + 1] = dx[i];
    }
    FWidthsValid = true;
    return FWidths;
}

// Where the text starts (x of index 0) in the control.
int FXCustomEdit::TextOrigin() {
    const int full = Widths().back();
    const int room = RectWidth(FTextRect);
    if (full <= room && FLayoutHorizontal != TLayout::Beginning) {
        // Text that fits is placed by LayoutHorizontal and ignores the scroll offset: with a room
        // of 100 and a text of 40 it starts 30 to the right when centered and 60 at Ending.
        const int spare = room - full;
        return FTextRect.left + (FLayoutHorizontal == TLayout::Center ? spare / 2 : spare);
    }
    return FTextRect.left - FCutOffset;
}

int FXCustomEdit::CaretX(int Index) {
    const auto& w = Widths();
    return TextOrigin() + w[std::clamp(Index, 0, static_cast<int>(w.size()) - 1)];
}

// Finds the gap nearest to x, not the character under it. With widths 0, 10, 20 an offset of 14
// gives 1 and 16 gives 2; at 15 the strict comparison keeps the lower index. Points outside the
// text give the first or last index.
int FXCustomEdit::IndexAt(int X) {
    const auto& w = Widths();
    const int x = X - TextOrigin();
    int best = 0;
    for (int i = 1; i < static_cast<int>(w.size()); ++i)
        if (std::abs(w[i] - x) < std::abs(w[best] - x)) best = i;
    return best;
}

// Changes the scroll offset just enough to bring the caret into view. With a room of 100, a text
// of 250 and the caret at 180, an offset of 0 becomes 80. If the text then shrinks to 120, the
// final clamp brings the offset down to 20.
void FXCustomEdit::ScrollToCaret() {
    const auto& w = Widths();
    // One pixel less than the text area, which leaves space for the caret at the right edge.
    const int room = std::max(1, RectWidth(FTextRect) - 1);
    const int full = w.back();
    const int caret = w[std::clamp(FCaret, 0, static_cast<int>(w.size()) - 1)];
    if (caret - FCutOffset > room) FCutOffset = caret - room;
    if (caret - FCutOffset < 0) FCutOffset = caret;
    // No blank room after the end while text is hidden on the left.
    FCutOffset = std::clamp(FCutOffset, 0, std::max(0, full - room));
}

// --- Keys and mouse

bool FXCustomEdit::WantsKey(WORD Key) {
    switch (Key) {
    case VK_LEFT:
    case VK_RIGHT: return true;
    case VK_UP:
    case VK_DOWN: return FHandleUpDown || FXWindowsControl::WantsKey(Key);
    default: return FXWindowsControl::WantsKey(Key);
    }
}

// Runs the editing keys. A key dealt with here sets CanHandle to false and doesn't reach the base
// class; any other key is passed on.
void FXCustomEdit::HandleKeyDown(bool& CanHandle, WORD Key, Ui::ShiftState Shift) {
    const bool ctrl = Shift.Contains(Ui::ShiftKey::Ctrl);
    const bool shift = Shift.Contains(Ui::ShiftKey::Shift);
    // Comes first because AltGr is reported as Ctrl+Alt: an AltGr character must not run the Ctrl
    // shortcuts below.
    if (Shift.Contains(Ui::ShiftKey::Alt)) {
        FXWindowsControl::HandleKeyDown(CanHandle, Key, Shift);
        return;
    }
    // Translated before the switch, so Shift and Ctrl work with Up and Down just as with Left and
    // Right.
    if (FHandleUpDown && Key == VK_UP) Key = VK_LEFT;
    if (FHandleUpDown && Key == VK_DOWN) Key = VK_RIGHT;
    bool handled = true;
    switch (Key) {
    case VK_BACK:
        // Leaves the switch with handled still true: a read-only edit swallows the key instead of
        // passing it on.
        if (FReadOnly) break;
        if (HasSelection()) DeleteSelection();
        else if (FCaret > 0) {
            // Ctrl+Backspace with the caret at the end of "foo bar" removes from index 4 and
            // leaves "foo ".
            const int from = ctrl ? PreviousWordStart(Text(), FCaret) : FCaret - 1;
            std::wstring text = Text();
            text.erase(from, FCaret - from);
            UserSetText(text, from, UndoKind::Other);
        }
        break;
    case VK_DELETE:
        if (FReadOnly) break;
        if (shift && !ctrl && HasSelection()) CutToClipBoard();  // Shift+Delete cuts
        else if (HasSelection()) DeleteSelection();
        else if (FCaret < TextLength()) {
            // Ctrl+Delete also takes the blanks after the word: at the start of "foo bar" it
            // removes up to index 4 and leaves "bar".
            const int to = ctrl ? NextWordStart(Text(), FCaret) : FCaret + 1;
            std::wstring text = Text();
            text.erase(FCaret, to - FCaret);
            UserSetText(text, FCaret, UndoKind::Other);
        }
        break;
    case VK_LEFT:
    case VK_RIGHT: {
        const bool right = Key == VK_RIGHT;
        const bool extend = shift && FEnableSelection;
        // Steps by words from the caret itself, whichever end of a selection it is at. The plain
        // arrow keys below instead drop a selection by going to its left or right end, without a
        // further step.
        if (ctrl) MoveCaret(right ? NextWordStart(Text(), FCaret) : PreviousWordStart(Text(), FCaret), extend);
        else if (extend) MoveCaret(FCaret + (right ? 1 : -1), true);
        else if (HasSelection()) MoveCaret(right ? SelectionEnd() : SelectionStart(), false);
        else MoveCaret(FCaret + (right ? 1 : -1), false);
        break;
    }
    case VK_INSERT:
        // The older clipboard keys: Shift+Insert pastes, Ctrl+Insert copies.
        if (shift && !ctrl) PasteFromClipBoard();
        else if (ctrl && !shift) CopyToClipBoard();
        else handled = false;
        break;
    case VK_APPS:
    case VK_F10:
        // The menu key and Shift+F10 open the context menu below the caret.
        if (Key == VK_F10 && !shift) {
            handled = false;
            break;
        }
        OpenPopupMenu(CaretX(FCaret), Height());
        break;
    case VK_HOME: MoveCaret(0, shift); break;
    case VK_END: MoveCaret(TextLength(), shift); break;
    default:
        handled = false;
        if (ctrl) {
            handled = true;
            switch (Key) {
            case 'A': SelectAll(); break;
            case 'C': CopyToClipBoard(); break;
            case 'V': PasteFromClipBoard(); break;
            case 'X': CutToClipBoard(); break;
            case 'Z':
                if (!FReadOnly) Undo();
                break;
            default: handled = false; break;
            }
        }
        break;
    }
    if (handled) CanHandle = false;
    else FXWindowsControl::HandleKeyDown(CanHandle, Key, Shift);
}

// Takes typed characters after the base class and its OnKeyPress. Key is set to 0 for whatever is
// used or refused here, so nothing further acts on it.
void FXCustomEdit::KeyPress(wchar_t& Key) {
    const wchar_t c = Key;
    auto alive = AliveToken();
    FXWindowsControl::KeyPress(Key);  // OnKeyPress may change or swallow it
    if (!*alive || Key == 0) return;
    if (Key == L'\r') {
        // Cleared before the handler runs, since the handler may destroy the control.
        Key = 0;
        if (OnEnterPressed) OnEnterPressed(this);
        return;
    }
    (void)c;
    // A character typed with Ctrl or with Alt belongs to a shortcut. With both it is AltGr (Windows
    // reports AltGr as Ctrl+Alt): the "\", "@", "[" or "{" of German, French or Spanish keyboards.
    const Ui::ShiftState shift = Ui::KeyboardShiftState();
    const bool shortcut = shift.Contains(Ui::ShiftKey::Ctrl) != shift.Contains(Ui::ShiftKey::Alt);
    // 127 is the character Windows sends for Ctrl+Backspace, whose work HandleKeyDown has already
    // done.
    if (Key < 32 || Key == 127 || shortcut) {
        Key = 0;
        return;
    }
    const wchar_t typed = Key;
    Key = 0;
    if (FReadOnly) return;
    if (FNumbersOnly && !IsDigit(typed)) return;
    InsertText(std::wstring(1, typed));
}

// A single click places the caret and starts a drag selection, or extends the selection with
// Shift. A double click selects the run of characters of one kind around the click.
void FXCustomEdit::MouseDown(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) {
    auto alive = AliveToken();
    FXWindowsControl::MouseDown(Button, Shift, X, Y);
    if (!*alive || Button != Ui::MouseButton::Left) return;
    if (Shift.Contains(Ui::ShiftKey::Double) && FEnableSelection) {
        const int at = IndexAt(X);
        const int n = TextLength();
        int start = at, end = at;
        if (n > 0) {
            // Behind the last character there is none to look at, so the last one decides the
            // kind.
            const wchar_t probe = Text()[std::min(at, n - 1)];
            const CharKind kind = KindOf(probe);
            while (start > 0 && KindOf(Text()[start - 1]) == kind) --start;
            while (end < n && KindOf(Text()[end]) == kind) ++end;
        }
        FAnchor = start;
        FCaret = end;
        // Moving the mouse with the button still down after a double click must not change the
        // selected word.
        FMouseSelecting = false;
        ScrollToCaret();
        Redraw();
        return;
    }
    MoveCaret(IndexAt(X), Shift.Contains(Ui::ShiftKey::Shift));
    FMouseSelecting = FEnableSelection;
}

// Moves only the caret during a drag; the anchor stays where MouseDown put it, so the selection
// can grow to either side.
void FXCustomEdit::MouseMove(Ui::ShiftState Shift, int X, int Y) {
    FXWindowsControl::MouseMove(Shift, X, Y);
    if (!FMouseSelecting) return;
    const int at = IndexAt(X);
    // Most small movements stay at the same index and need no repaint.
    if (at == FCaret) return;
    FCaret = at;
    ScrollToCaret();
    Redraw();
}

void FXCustomEdit::MouseUp(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) {
    FMouseSelecting = false;
    FXWindowsControl::MouseUp(Button, Shift, X, Y);
}

void FXCustomEdit::DoEnter() {
    FXWindowsControl::DoEnter();
    // The line color depends on the focus, so the colors are worked out again here and in DoExit.
    UpdateColors();
    RedrawIfReady();
}

void FXCustomEdit::DoExit() {
    // A NumbersOnly edit isn't left empty. This goes through SetText, so OnChangeValue fires but
    // OnChange doesn't, and the undo history is cleared.
    if (FNumbersOnly && Text().empty()) SetText(L"0");
    // Its own context menu taking the focus keeps the selection: Cut and Copy act on it.
    const bool toOwnMenu = FDefaultMenu && PopupMenu() == FDefaultMenu && FDefaultMenu->IsOpen();
    if (FClearSelectionOnExit && !toOwnMenu) FAnchor = FCaret;
    FMouseSelecting = false;
    // A height other than 0 means that PlaceSystemCaret made a caret. The size is reset so that
    // the next focus creates a new one.
    if (FSystemCaret.cy != 0) {
        ::DestroyCaret();
        FSystemCaret = {0, 0};
    }
    UpdateColors();
    RedrawIfReady();
    FXWindowsControl::DoExit();
}

// Keeps a system caret at the place of the painted one, for programs such as magnifiers that
// follow it. CreateCaret makes it hidden and it is never shown here; the visible caret is drawn by
// PaintBuffer.
void FXCustomEdit::PlaceSystemCaret(int X, int Y, int Height) {
    if (!HandleAllocated()) return;
    const SIZE size{std::max(1, Scaled(1)), Height};
    if (size.cx != FSystemCaret.cx || size.cy != FSystemCaret.cy) {
        // On failure the stored size stays as it was, so the next paint tries again.
        if (!::CreateCaret(Handle(), nullptr, size.cx, size.cy)) return;
        FSystemCaret = size;
    }
    ::SetCaretPos(X, Y);
}

// --- Drawing

void FXCustomEdit::UpdateColors() {
    const bool dark = ThemeManager().DarkTheme();
    const FXCompleteColorSet& theme = ThemeManager().SystemColor();
    FDrawColors.Assign(theme);
    if (FCustomColors.Enabled()) FDrawColors.LoadFrom(FCustomColors, dark);
    else FDrawColors.SetBackGroundInterior(ShiftColorLightness(theme.BackGroundInterior(), dark ? 40 : -40));
    if (FCustomEditColors.Enabled()) {
        FFaceColors.LoadColors(FCustomEditColors, dark);
    } else {
        const FXColor none = ShiftColorLightness(theme.BackGroundInterior(), 10);
        FFaceColors.LoadColors(none, ShiftColorLightness(none, 10), theme.BackGround());
    }
    FLineColor = Focused() ? FDrawColors.Accent() : FDrawColors.BackGroundInterior();
}

// Splits the control into face, line and text areas. With a content height of 35 from the top,
// TextMarginY 5 and LineSize 3, the text area runs from 5 to 24 with Underline and from 8 to 24
// with Outline. UpdateAutoSize counts the same parts, so a change here needs one there.
void FXCustomEdit::RecalculateRects() {
    FDrawRect = ClientRect();
    FMainRect = ContentRect();
    FLineRect = FMainRect;
    FLineRect.top = Height() - FLineSize;
    FTextRect = FMainRect;
    FTextRect.left += FTextMarginX;
    FTextRect.right -= FTextMarginX;
    FTextRect.top += FTextMarginY;
    FTextRect.bottom -= FTextMarginY;
    FTextRect.bottom -= FDetail == FXDetailType::Underline ? 2 * FLineSize : FLineSize;
    if (FDetail == FXDetailType::Outline) ::InflateRect(&FTextRect, -FLineSize, -FLineSize);
    // Margins larger than the control would turn the rectangle inside out; it becomes empty
    // instead, and its width and height never go negative.
    if (FTextRect.right < FTextRect.left) FTextRect.right = FTextRect.left;
    if (FTextRect.bottom < FTextRect.top) FTextRect.bottom = FTextRect.top;
    FWidthsValid = false;
    ScrollToCaret();
}

// Fits the height to the font. Left, Right and Client alignment are skipped, as the height isn't
// the control's own choice there.
void FXCustomEdit::UpdateAutoSize() {
    if (!FAutoSize || Loading() || Align() == Ui::Align::Left || Align() == Ui::Align::Right || Align() == Ui::Align::Client)
        return;
    Ui::Bitmap probe(1, 1);
    probe.Canvas().Font().Assign(Font());
    const int text = probe.Canvas().TextHeight(L"Ag|");
    // The number of line sizes RecalculateRects takes off the height: two for Underline, one at
    // the bottom and two more from the inset for Outline, otherwise one. A text height of 16 with
    // margin 5 and line size 3 gives 16 + 10 + 9 = 35 for Outline.
    const int lines = FDetail == FXDetailType::Underline ? 2 : FDetail == FXDetailType::Outline ? 3 : 1;
    // The last term is what lies outside the content rectangle, so padding and margins are added
    // on top of the text's needs.
    const int height = text + 2 * FTextMarginY + lines * FLineSize + (Height() - RectHeight(ContentRect()));
    if (height != Height()) SetBounds(Left(), Top(), Width(), height);
}

void FXCustomEdit::FontChanged() {
    FWidthsValid = false;
    UpdateAutoSize();
    RefreshRectsAndDraw();
}

void FXCustomEdit::InnerMarginsChanged() {
    FXWindowsControl::InnerMarginsChanged();
    UpdateAutoSize();
}

void FXCustomEdit::PaddingChanged() {
    FXWindowsControl::PaddingChanged();
    UpdateAutoSize();
}

void FXCustomEdit::ComponentCreated() {
    UpdateAutoSize();
    FXWindowsControl::ComponentCreated();
}

void FXCustomEdit::Loaded() {
    FXWindowsControl::Loaded();
    // UpdateAutoSize does nothing while the control is loading, so the height is worked out after
    // the base class has handled the end of loading.
    UpdateAutoSize();
}

// Paints from back to front: face, border or line, text, selection, caret. The text goes by the
// rectangles and colors prepared in RecalculateRects and UpdateColors.
void FXCustomEdit::PaintBuffer() {
    SetColor(FDrawColors.BackGround());
    PaintBackground(false);
    Ui::Canvas& c = Buffer();
    // The focus outweighs the mouse: a focused edit keeps its pressed face whether hovered or not.
    const FXColor face = Focused() ? FFaceColors.Press() : FFaceColors.GetColor(InteractionState());
    GPRoundRect(c, FDrawRect, FXCorners(FRoundness), GPBrush{face, 255}, std::nullopt);
    if (FDetail == FXDetailType::Outline) {
        RECT r = FDrawRect;
        ::InflateRect(&r, -FLineSize, -FLineSize);
        // The radius shrinks with the inset to keep the outline parallel to the face: roundness 8
        // and line size 3 give 5, and never less than 1.
        GPRoundRect(c, r, FXCorners(std::max(1, FRoundness - FLineSize)), std::nullopt,
                    GPPen{ShiftColorLightness(FLineColor, 15), static_cast<float>(FLineSize), 255});
    } else {
        RECT r = FDrawRect;
        ::InflateRect(&r, -1, -1);
        GPRoundRect(c, r, FXCorners(std::max(1, FRoundness - 1)), std::nullopt,
                    GPPen{ShiftColorLightness(FDrawColors.BackGround(), 15), 1, 255});
    }
    if (FDetail == FXDetailType::Underline && FLineSize > 0) {
        // Kept inside the rounded corners of the face.
        RECT line = FLineRect;
        line.left += FRoundness / 2;
        line.right -= FRoundness / 2;
        GPRoundRect(c, line, FXCorners(FLineSize), GPBrush{FLineColor, 255}, std::nullopt);
    }

    c.Font().Assign(Font());
    c.Brush().SetStyle(Ui::BrushStyle::Clear);
    const std::wstring shown = ShownText();
    const int textHeight = c.TextHeight(L"Ag|");
    int y = FTextRect.top;
    // Centers the text line in the text area: an area 30 high and a text 16 high put it 7 below
    // the top.
    if (FLayout == TLayout::Center) y = FTextRect.top + (RectHeight(FTextRect) - textHeight) / 2;
    else if (FLayout == TLayout::Ending) y = FTextRect.bottom - textHeight;
    const HDC dc = c.Handle();
    // The clip below holds only for text, selection and caret; RestoreDC lifts it before the base
    // class paints. It is one pixel wider than the text area, so a caret at the right edge still
    // shows.
    const int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, FTextRect.left, FDrawRect.top, FTextRect.right + 1, FDrawRect.bottom);
    if (shown.empty()) {
        if (!FTextHint.empty()) {
            c.Font().SetColor(BlendColors(ResolveColor(FDrawColors.ForeGround()), ResolveColor(face), 100));
            // The hint starts at the left edge of the text area, whatever LayoutHorizontal says.
            c.DrawString(FTextRect.left, y, FTextHint);
        }
    } else {
        const int origin = TextOrigin();
        c.Font().SetColor(FDrawColors.ForeGround());
        c.DrawString(origin, y, shown);
        if (HasSelection()) {
            // The selected part is painted a second time over the accent color. Both ends come
            // from the same widths as the text, so the new characters land on the old ones.
            const int x0 = CaretX(SelectionStart()), x1 = CaretX(SelectionEnd());
            const FXColor accent = FDrawColors.Accent();
            c.FillRect(RECT{x0, y, x1, y + textHeight}, accent);
            c.Font().SetColor(ContrastTextColor(ResolveColor(accent)));
            c.DrawString(x0, y, shown.substr(SelectionStart(), SelectionLength()));
        }
    }
    if (Focused()) {
        // Text that just fills the area has its end at the right edge; the limit keeps the caret
        // from leaving the area.
        const int x = std::min(CaretX(FCaret), static_cast<int>(FTextRect.right));
        // The caret is drawn by inverting the pixels under it, so it has to come after the text
        // and selection. The width matches the one PlaceSystemCaret uses.
        const int width = std::max(1, Scaled(1));
        ::PatBlt(dc, x, y, width, textHeight, DSTINVERT);
        PlaceSystemCaret(x, y, textHeight);
    }
    ::RestoreDC(dc, saved);
    FXWindowsControl::PaintBuffer();
}

// Registers only FXEdit; FXCustomEdit serves as its base class.
void RegisterEditClasses() {
    Ui::RegisterClass<FXEdit>();
}

}  // namespace Wisp
