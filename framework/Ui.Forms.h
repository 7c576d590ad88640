#pragma once
// Forms: top-level windows holding controls. A form fills itself with its Color, moves the focus
// with Tab and the arrow keys among its controls, asks OnCloseQuery before closing and can run
// modally (ShowModal disables the thread's other windows until ModalResult is set).
//
// OnCreate runs once, from AfterConstruction: Application::CreateForm and MakeForm call it after
// the constructor (and so after a layout read there); Show calls it too if nobody did.
#include "Ui.Controls.h"
#include <functional>
#include <memory>

namespace Ui {

enum class BorderStyle { None, Single, Sizeable, Dialog, ToolWindow, SizeToolWin };
const EnumInfo& EnumInfoOf(BorderStyle);
enum class FormPosition { Designed, ScreenCenter, MainFormCenter, OwnerFormCenter };
const EnumInfo& EnumInfoOf(FormPosition);
enum class WindowState { Normal, Minimized, Maximized };
const EnumInfo& EnumInfoOf(WindowState);
enum class CloseAction { None, Hide, Free, Minimize };
const EnumInfo& EnumInfoOf(CloseAction);

// Modal results (the standard dialog answers).
using ModalResult = int;
inline constexpr ModalResult mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL, mrAbort = IDABORT, mrRetry = IDRETRY,
                             mrIgnore = IDIGNORE, mrYes = IDYES, mrNo = IDNO, mrClose = IDCLOSE;

using CloseEvent = std::function<void(Component* Sender, CloseAction& Action)>;
using CloseQueryEvent = std::function<void(Component* Sender, bool& CanClose)>;

class Form : public CustomControl {
public:
    explicit Form(Component* owner);
    ~Form() override;

    static const ClassInfo& StaticClass();
    const ClassInfo& GetClass() const override { return StaticClass(); }

    const std::wstring& Caption() const { return Text(); }
    void SetCaption(const std::wstring& caption) { SetText(caption); }
    Ui::BorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(Ui::BorderStyle style);
    FormPosition Position() const { return FPosition; }
    void SetPosition(FormPosition position) { FPosition = position; }
    Ui::WindowState WindowState() const { return FWindowState; }
    void SetWindowState(Ui::WindowState state);
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool value) { FKeyPreview = value; }
    bool AlphaBlend() const { return FAlphaBlend; }
    void SetAlphaBlend(bool value);
    int AlphaBlendValue() const { return FAlphaBlendValue; }
    void SetAlphaBlendValue(int value);
    // The window that owns this one (stays below it); null: the owner component when it is a form.
    Form* PopupParent() const { return FPopupParent; }
    void SetPopupParent(Form* form);

    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientWidth(int value) override;
    void SetClientHeight(int value) override;

    // The control that has (or gets, when the form is shown) the keyboard focus.
    Control* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(Control* control);
    // Moves the focus to the next (or previous) control in tab order after current, wrapping around;
    // with checkTabStop only controls with TabStop. Returns the control focused, or null.
    Control* SelectNext(Control* current, bool forward, bool checkTabStop);

    void SetVisible(bool value) override;
    // Runs the form modally and returns its ModalResult. Throws Core::Exception for a visible form.
    ModalResult ShowModal();
    bool Modal() const { return FModal; }
    ModalResult GetModalResult() const { return FModalResult; }
    void SetModalResult(ModalResult result) { FModalResult = result; }
    // Asks OnCloseQuery, then OnClose: hides the form, or frees it (Release) when the action says so.
    // Closing the main form ends the application; closing a modal form sets ModalResult to mrCancel.
    void Close();
    // Whether the form may close (OnCloseQuery).
    virtual bool CloseQuery();
    // Frees the form once the messages already queued for it have been handled.
    void Release();
    // Raises OnCreate once.
    void AfterConstruction();

    NotifyEvent OnCreate, OnShow, OnHide, OnActivate, OnDeactivate;
    CloseEvent OnClose;
    CloseQueryEvent OnCloseQuery;

    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Keys that move the focus (Tab, arrows); true when handled. The toolkit adds its own.
    virtual bool DialogKey(WORD key, ShiftState shift);

protected:
    void CreateParams(Ui::CreateParams& params) override;
    HWND ParentWindow() override;
    void Paint(Canvas& canvas) override;
    virtual void DoClose(CloseAction& action);
    void Notification(Component* component, Operation operation) override;

private:
    friend class Control;
    void ApplyPosition();
    // The display resolution the form will most likely show at.
    int ExpectedPixelsPerInch() const;
    void ControlFocused(Control* control) { FActiveControl = control; }
    void ControlGone(Control* control);
    void ApplyAlpha();

    Ui::BorderStyle FBorderStyle = Ui::BorderStyle::Sizeable;
    FormPosition FPosition = FormPosition::Designed;
    Ui::WindowState FWindowState = Ui::WindowState::Normal;
    bool FKeyPreview = false;
    bool FAlphaBlend = false;
    int FAlphaBlendValue = 255;
    Form* FPopupParent = nullptr;
    Control* FActiveControl = nullptr;
    bool FModal = false;
    ModalResult FModalResult = mrNone;
    bool FCreated = false;
    bool FPositioned = false;
};

// new T(owner, args...), then AfterConstruction (OnCreate).
template <typename T, typename... Args>
T* MakeForm(Component* owner, Args&&... args) {
    std::unique_ptr<T> form(new T(owner, std::forward<Args>(args)...));
    form->AfterConstruction();
    return form.release();
}

}  // namespace Ui
