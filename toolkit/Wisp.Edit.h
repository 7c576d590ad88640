#pragma once
// FXEdit: a single-line edit field drawn by the toolkit: caret, selection by mouse and keys,
// word jumps, clipboard, undo, a hint while empty, password masking and number-only input. The text
// scrolls sideways so that the caret stays visible.
#include "Wisp.Colors.h"
#include "Wisp.Controls.h"
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Wisp {

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
const Ui::EnumInfo& EnumInfoOf(TEditCharCase);

// Word jumps (Ctrl+Left/Right, Ctrl+Backspace/Delete). Characters fall into blanks, word characters
// (letters, digits, '_') and other signs; a word is a run of one kind. Left: over the blanks before
// Pos, then over the run before that. Right: over the run at Pos, then over the blanks after it.
int PreviousWordStart(std::wstring_view Text, int Pos);
int NextWordStart(std::wstring_view Text, int Pos);

class FXPopupMenu;

class FXCustomEdit : public FXWindowsControl {
public:
    explicit FXCustomEdit(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    // --- Properties ---
    FXCompleteColorSets& CustomColors() { return FCustomColors; }
    FXSingleColorStateSets& CustomEditColors() { return FCustomEditColors; }
    bool HandleUpDown() const { return FHandleUpDown; }
    void SetHandleUpDown(bool Value) { FHandleUpDown = Value; }
    std::wstring PasswordChar() const { return FPasswordChar ? std::wstring(1, FPasswordChar) : std::wstring(); }
    void SetPasswordChar(const std::wstring& Value);
    // The text as a whole number (0 when it is not one); setting writes the number.
    std::int64_t Value() const;
    void SetValue(std::int64_t Value);
    // The caret's index; setting it collapses the selection there.
    int Position() const { return FCaret; }
    void SetPosition(int Value);
    // The selection runs from SelectionStart; setting a length selects from SelectionStart on.
    int SelectionLength() const { return SelectionEnd() - SelectionStart(); }
    void SetSelectionLength(int Value);
    TLayout Layout() const { return FLayout; }
    void SetLayout(TLayout Value);
    TLayout LayoutHorizontal() const { return FLayoutHorizontal; }
    void SetLayoutHorizontal(TLayout Value);
    const std::wstring& TextHint() const { return FTextHint; }
    void SetTextHint(const std::wstring& Value);
    bool ClearSelectionOnExit() const { return FClearSelectionOnExit; }
    void SetClearSelectionOnExit(bool Value) { FClearSelectionOnExit = Value; }
    // Whether changes are remembered for Undo.
    bool CanUndo() const { return FCanUndo; }
    void SetCanUndo(bool Value);
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase Value);
    bool NumbersOnly() const { return FNumbersOnly; }
    void SetNumbersOnly(bool Value) { FNumbersOnly = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool EnableSelection() const { return FEnableSelection; }
    void SetEnableSelection(bool Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    int LineSize() const { return FLineSize; }
    void SetLineSize(int Value);
    int Roundness() const { return FRoundness; }
    void SetRoundness(int Value);
    int TextMarginX() const { return FTextMarginX; }
    void SetTextMarginX(int Value);
    int TextMarginY() const { return FTextMarginY; }
    void SetTextMarginY(int Value);
    FXDetailType Detail() const { return FDetail; }
    void SetDetail(FXDetailType Value);

    // --- Editing ---
    void SelectAll();
    // Collapses the selection at the caret.
    void ClearSelection();
    void DeleteSelection();
    void Clear();
    // Back to the text before the last change (no effect without history).
    void Undo();
    // Clipboard failures are ignored.
    void CopyToClipBoard();
    void CutToClipBoard();
    void PasteFromClipBoard();
    int SelectionStart() const { return std::min(FAnchor, FCaret); }
    int SelectionEnd() const { return std::max(FAnchor, FCaret); }
    bool HasSelection() const { return FAnchor != FCaret; }
    int TextLength() const { return static_cast<int>(Text().size()); }
    std::wstring SelectedText() const { return Text().substr(SelectionStart(), SelectionLength()); }
    // Whether the selection's moving end is its left end.
    bool SelectionGrowsLeft() const { return FCaret < FAnchor; }
    // Characters typed by the user go through here: case, number filter, selection replaced.
    void InsertText(const std::wstring& Value);
    int UndoCount() const { return static_cast<int>(FUndo.size()); }
    // How far the text is scrolled to the left, in pixels.
    int ScrollOffset() const { return FCutOffset; }
    RECT TextRect() const { return FTextRect; }
    // The text index nearest to a point's x in the control.
    int IndexAt(int X);
    // Where the caret of index I is drawn (x in the control).
    int CaretX(int Index);

    // A user change of the text.
    Ui::NotifyEvent OnChange;
    // Any change of the text.
    Ui::NotifyEvent OnChangeValue;
    Ui::NotifyEvent OnEnterPressed;

    void Loaded() override;
    bool WantsKey(WORD Key) override;

    // Editable text named by its label (else its placeholder text); its value is the text (masked
    // for a password).
    long AccessibleState() override;
    std::optional<std::wstring> AccessibleValue() override;

protected:
    std::wstring DefaultAccessibleName() override;
    long DefaultAccessibleRole() override;
    void UpdateColors() override;
    void RecalculateRects() override;
    void PaintBuffer() override;
    void TextChanged() override;
    void FontChanged() override;
    void HandleKeyDown(bool& CanHandle, WORD Key, Ui::ShiftState Shift) override;
    void KeyPress(wchar_t& Key) override;
    // The default menu's items are enabled for what can be done right now.
    void OpenPopupMenu(int X, int Y) override;
    void MouseDown(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) override;
    void MouseMove(Ui::ShiftState Shift, int X, int Y) override;
    void MouseUp(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) override;
    void DoEnter() override;
    void DoExit() override;
    void ComponentCreated() override;
    void InnerMarginsChanged() override;
    void PaddingChanged() override;

private:
    // The system caret: created while focused, never shown (the edit draws its own), and moved with the
    // drawn one, so the on-screen keyboard, magnifiers and screen readers find the insertion point.
    void PlaceSystemCaret(int X, int Y, int Height);
    SIZE FSystemCaret{0, 0};

    enum class UndoKind { Other, Typing };
    std::wstring ShownText() const;
    // Prefix widths of the shown text: Widths[i] is the width of its first i characters.
    const std::vector<int>& Widths();
    int TextOrigin();
    void ScrollToCaret();
    void Remember(UndoKind Kind);
    void UserSetText(const std::wstring& Value, int Caret, UndoKind Kind);
    void MoveCaret(int Caret, bool Extend);
    void UpdateAutoSize();
    void CreateDefaultMenu();

    // Cut, Copy, Paste, Undo and Select All: the menu of the right button, the menu key and Shift+F10
    // unless another menu is set.
    FXPopupMenu* FDefaultMenu = nullptr;
    FXCompleteColorSets FCustomColors{this};
    FXSingleColorStateSets FCustomEditColors{this};
    bool FHandleUpDown = true;
    wchar_t FPasswordChar = 0;
    TLayout FLayout = TLayout::Center;
    TLayout FLayoutHorizontal = TLayout::Beginning;
    std::wstring FTextHint;
    bool FClearSelectionOnExit = true;
    bool FCanUndo = true;
    TEditCharCase FCharCase = TEditCharCase::ecNormal;
    bool FNumbersOnly = false;
    bool FReadOnly = false;
    bool FEnableSelection = true;
    bool FAutoSize = true;
    int FLineSize = 2;
    int FRoundness = 10;
    int FTextMarginX = 5;
    int FTextMarginY = 5;
    FXDetailType FDetail = FXDetailType::Underline;

    int FCaret = 0;
    int FAnchor = 0;
    int FCutOffset = 0;
    bool FMouseSelecting = false;
    bool FUserChange = false;
    UndoKind FLastUndoKind = UndoKind::Other;
    std::vector<std::pair<std::wstring, int>> FUndo;
    std::vector<int> FWidths;
    bool FWidthsValid = false;

    FXCompleteColorSet FDrawColors;
    FXSingleColorStateSet FFaceColors;
    FXColor FLineColor = 0;
    RECT FDrawRect{}, FMainRect{}, FLineRect{}, FTextRect{};
};

class FXEdit : public FXCustomEdit {
public:
    using FXCustomEdit::FXCustomEdit;
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
};

void RegisterEditClasses();

}  // namespace Wisp
