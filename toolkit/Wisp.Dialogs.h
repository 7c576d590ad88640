#pragma once
// The toolkit's dialogs: plain objects that build a themed dialog form when run, show it modally
// over a parent window and tell which button was clicked. FXModalDialog is the message box (title,
// text, standard buttons, a standard modal result); FXIconDialog adds a standard icon and free
// buttons. Each run builds a new form and frees it afterwards, also when showing fails.
//
// Keys: Enter clicks the Default button (unless the focus is on another button, which Enter clicks
// itself), Escape the Cancel button. A dialog closed without a button (Alt+F4, the close box) leaves
// ClickedButton at -1.
//
// The theme manager's application-error dialog and its confirmation are made here too
// (RegisterExceptionDialogs).
#include "Wisp.Forms.h"
#include "Ui.Graphics.h"
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Wisp {

class FXPanel;
class FXButton;

enum class FXDialogKind { None, Information, Error, Question, Success, Warning, Star };
const Ui::EnumInfo& EnumInfoOf(FXDialogKind);
enum class FXDialogFlag { ParentCenter, ParentSmoke, AllowMove, MoveParent, ScreenCenter, GetParentActive, GetParentMain };
using FXDialogFlags = Ui::EnumSet<FXDialogFlag>;
const Ui::EnumInfo& EnumInfoOf(FXDialogFlag);

struct FXDialogButtonInfo {
    std::wstring Text;
    std::wstring FontIcon;  // a glyph of the icon font, or empty
    bool Highlight = false;
    std::int32_t Tag = 0;
};

// The standard buttons, in this order (bit 0 of a set is Yes).
enum class TMsgDlgBtn { Yes, No, OK, Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll, Help, Close };
using TMsgDlgButtons = Ui::EnumSet<TMsgDlgBtn>;
const Ui::EnumInfo& EnumInfoOf(TMsgDlgBtn);
using TButtonLabelsArray = std::array<std::wstring, 12>;
// "Yes", "No", "Ok", "Cancel", ...
const TButtonLabelsArray& DefaultButtonLabels();
// The modal result of a standard button: Yes 6, No 7, OK 1, Cancel 2, Abort 3, Retry 4, Ignore 5,
// All 12, No to all 13, Yes to all 14, Help 9, Close 8.
Ui::ModalResult ModalResultOf(TMsgDlgBtn Button);

class FXBaseDialog;

// The form a dialog shows: a dialog form that knows its dialog. A press anywhere on it drags it.
class FXDialogComponentForm : public FXDialogForm {
public:
    FXDialogComponentForm(Ui::Component* Owner, FXBaseDialog* Dialog);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
    FXBaseDialog* Dialog() const { return FDialog; }
    LRESULT WndProc(UINT Message, WPARAM wParam, LPARAM lParam) override;

protected:
    // A dialog, named by its title bar text or else its title.
    std::wstring DefaultAccessibleName() override;
    long DefaultAccessibleRole() override;

private:
    FXBaseDialog* FDialog;
};

class FXBaseDialog {
public:
    FXBaseDialog();
    virtual ~FXBaseDialog();
    FXBaseDialog(const FXBaseDialog&) = delete;
    FXBaseDialog& operator=(const FXBaseDialog&) = delete;

    std::wstring TitlebarText;
    bool TitlebarIcon = false;
    bool TitlebarClose = false;
    // The owner window; none: resolved by the flags when run.
    Ui::Form* Parent = nullptr;
    FXDialogFlags Flags{FXDialogFlag::ParentCenter, FXDialogFlag::ParentSmoke, FXDialogFlag::MoveParent,
                        FXDialogFlag::GetParentActive};
    POINT ContentPadding{20, 5};

    // While shown: the form and the parent it was given.
    FXDialogComponentForm* Form() const { return FForm; }
    Ui::Form* ActualParent() const { return FActualParent; }

    // What a screen reader calls the dialog, and whether it is announced as an alert (errors and
    // warnings).
    virtual std::wstring AccessibleTitle() const { return TitlebarText; }
    virtual bool IsAlert() const { return false; }

protected:
    // The steps of a run, in order.
    virtual void Run();
    virtual void ResolveParent();
    virtual void BuildForm();
    virtual void ShowForm();
    virtual void AfterShow() {}
    virtual void FreeForm();
    // The size the content needs.
    virtual SIZE ContentSize();
    // Where the content goes (client coordinates).
    virtual RECT ContentRect();

    FXDialogComponentForm* FForm = nullptr;
    Ui::Form* FActualParent = nullptr;
    RECT FActualClient{};
    RECT FActualContents{};
    RECT FRemainingContents{};
};

class FXButtonedDialog : public FXBaseDialog {
public:
    void AddButton(const std::wstring& Text, const std::wstring& FontIcon = L"", bool Highlighted = false, std::int32_t Tag = 0);
    void RemoveButton(int Index);
    void ClearButtons() { FButtons.clear(); }
    int ButtonCount() const { return static_cast<int>(FButtons.size()); }
    const FXDialogButtonInfo& Button(int Index) const { return FButtons.at(static_cast<size_t>(Index)); }
    void SetButton(int Index, const FXDialogButtonInfo& Info) { FButtons.at(static_cast<size_t>(Index)) = Info; }

    int ButtonDefault = -1;
    int ButtonCancel = -1;
    int ButtonSpacing = 10;
    int ButtonWidth = 110;
    int ButtonHeight = 35;
    TLayout ButtonAlignment = TLayout::Ending;
    bool ButtonDynamicSizing = false;

    // The result of the last run: the index of the clicked button (-1 for none) and its Tag.
    int ClickedButton() const { return FClickedButton; }
    std::int32_t ClickedTag() const { return FClickedTag; }

    // The width each button gets (ButtonWidth, or sized to its caption with ButtonDynamicSizing).
    std::vector<int> ButtonWidths();
    int TotalButtonWidth();

protected:
    void BuildForm() override;
    SIZE ContentSize() override;
    virtual void ButtonClicked(int Index);
    // The size of the header (title and text) for a content width.
    virtual SIZE HeaderSize(int Width) { (void)Width; return SIZE{0, 0}; }

    FXPanel* FButtonsPanel = nullptr;

private:
    std::vector<FXDialogButtonInfo> FButtons;
    int FClickedButton = -1;
    std::int32_t FClickedTag = 0;
};

class FXHeaderedDialog : public FXButtonedDialog {
public:
    FXHeaderedDialog();
    std::wstring Title;
    std::wstring Text;
    Ui::Font& TitleFont() { return FTitleFont; }
    Ui::Font& TextFont() { return FTextFont; }
    std::wstring AccessibleTitle() const override { return TitlebarText.empty() ? Title : TitlebarText; }

protected:
    void BuildForm() override;
    SIZE HeaderSize(int Width) override;

private:
    Ui::Font FTitleFont;
    Ui::Font FTextFont;
};

class FXModalDialog : public FXHeaderedDialog {
public:
    TMsgDlgButtons Buttons{TMsgDlgBtn::OK};
    TButtonLabelsArray ButtonLabels = DefaultButtonLabels();
    TMsgDlgButtons ButtonsHighlighted;

    // Runs the dialog: the modal result of the clicked button, or mrNone when it was closed
    // without one.
    Ui::ModalResult Execute();
};

class FXIconDialog : public FXHeaderedDialog {
public:
    FXDialogKind Kind = FXDialogKind::Information;
    int IconSize = 50;

    // Runs the dialog: the index of the clicked button, -1 for none.
    int Execute();
    bool IsAlert() const override { return Kind == FXDialogKind::Error || Kind == FXDialogKind::Warning; }

protected:
    void BuildForm() override;
    SIZE HeaderSize(int Width) override;
    RECT ContentRect() override;
};

// A modal dialog over the visible active top-level form (none when there is none).
Ui::ModalResult ShowModalDialog(const std::wstring& Title, const std::wstring& Text, TMsgDlgButtons Buttons,
                                Ui::Form* Parent = nullptr);

// Makes the application-error dialog (the error icon, the message and the manager's buttons) and a
// Yes/No confirmation the dialogs of every theme manager made from now on. RegisterToolkitClasses
// calls it.
void RegisterExceptionDialogs();

}  // namespace Wisp
