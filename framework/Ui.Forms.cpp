/*
 * Turns a control into a top-level window and runs its life from creation to closing. The border
 * style yields the Win32 style bits, which feed both window creation and the size arithmetic used
 * before a handle exists. SetVisible raises OnCreate, then creates, scales and places the window
 * before showing it. Close and the ShowModal loop both go through CloseQuery and DoClose, so a
 * handler can refuse either way. FActiveControl links the focus code: showing, activation and
 * DialogKey read it, and it is cleared when its control goes away.
 */
#include "Ui.Forms.h"
#include "Core.Errors.h"
#include "Core.Handles.h"
#include "Ui.Application.h"
#include <algorithm>

namespace Ui {

namespace {
// Taken from the WM_APP range, which Windows leaves to applications, so it cannot collide with a
// system message. Release posts it and Form::WndProc answers it.
constexpr UINT WM_VELS_RELEASE = WM_APP + 0x0101;

// CreateParams and the client size methods both call this. They have to use the same bits, or a
// size worked out before the window exists would not match the frame it gets.
DWORD FormStyle(BorderStyle border) {
    switch (border) {
    case BorderStyle::None: return WS_POPUP;
    case BorderStyle::Single: return WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    case BorderStyle::Sizeable: return WS_OVERLAPPEDWINDOW;
    case BorderStyle::Dialog: return WS_POPUP | WS_CAPTION | WS_SYSMENU;
    case BorderStyle::ToolWindow: return WS_CAPTION | WS_SYSMENU;
    case BorderStyle::SizeToolWin: return WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    }
    // Reached only by a value outside the enumerators, which then gets the same frame as Sizeable.
    return WS_OVERLAPPEDWINDOW;
}

DWORD FormExStyle(BorderStyle border) {
    switch (border) {
    case BorderStyle::Dialog: return WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
    case BorderStyle::ToolWindow:
    case BorderStyle::SizeToolWin: return WS_EX_TOOLWINDOW;
    default: return 0;
    }
}

// Returns the monitor area without taskbar and docked bars, in screen coordinates. A null window
// means the monitor holding the point (0, 0), which is the primary one.
RECT WorkAreaFor(HWND window) {
    // GetMonitorInfoW fails unless the size member is filled in beforehand.
    MONITORINFO info{sizeof(info), {}, {}, 0};
    HMONITOR monitor = window ? ::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY) : ::MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (monitor && ::GetMonitorInfoW(monitor, &info)) return info.rcWork;
    RECT r{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}
}  // namespace

const EnumInfo& EnumInfoOf(BorderStyle) {
    // The names are tied to the enumerators by position alone, here and in the three tables below:
    // a new enumerator needs its name at the same place in the list.
    static const EnumInfo info(L"BorderStyle", {L"None", L"Single", L"Sizeable", L"Dialog", L"ToolWindow", L"SizeToolWin"});
    return info;
}
const EnumInfo& EnumInfoOf(FormPosition) {
    static const EnumInfo info(L"FormPosition", {L"Designed", L"ScreenCenter", L"MainFormCenter", L"OwnerFormCenter"});
    return info;
}
const EnumInfo& EnumInfoOf(WindowState) {
    static const EnumInfo info(L"WindowState", {L"Normal", L"Minimized", L"Maximized"});
    return info;
}
const EnumInfo& EnumInfoOf(CloseAction) {
    static const EnumInfo info(L"CloseAction", {L"None", L"Hide", L"Free", L"Minimize"});
    return info;
}

const ClassInfo& Form::StaticClass() {
    // Built on the first call and shared from then on. The parent class info is passed in, so the
    // properties here add to those of CustomControl.
    static const ClassInfo info = ClassBuilder<Form>(L"Form", &CustomControl::StaticClass())
                                      .String(L"Caption", &Form::Caption, &Form::SetCaption)
                                      .Color(L"Color", &Form::Color, &Form::SetColor)
                                      .Integer(L"ClientWidth", &Form::ClientWidth, &Form::SetClientWidth)
                                      .Integer(L"ClientHeight", &Form::ClientHeight, &Form::SetClientHeight)
                                      .Enumeration(L"BorderStyle", &Form::BorderStyle, &Form::SetBorderStyle)
                                      .Enumeration(L"Position", &Form::Position, &Form::SetPosition)
                                      .Enumeration(L"WindowState", &Form::WindowState, &Form::SetWindowState)
                                      .Boolean(L"KeyPreview", &Form::KeyPreview, &Form::SetKeyPreview)
                                      .Boolean(L"AlphaBlend", &Form::AlphaBlend, &Form::SetAlphaBlend)
                                      .Integer(L"AlphaBlendValue", &Form::AlphaBlendValue, &Form::SetAlphaBlendValue)
                                      .Reference(L"ActiveControl", &Form::ActiveControl, &Form::SetActiveControl)
                                      .Event(L"OnCreate", &Form::OnCreate)
                                      .Event(L"OnShow", &Form::OnShow)
                                      .Event(L"OnHide", &Form::OnHide)
                                      .Event(L"OnActivate", &Form::OnActivate)
                                      .Event(L"OnDeactivate", &Form::OnDeactivate)
                                      .Event(L"OnClose", &Form::OnClose)
                                      .Event(L"OnCloseQuery", &Form::OnCloseQuery)
                                      .Build();
    return info;
}

Form::Form(Component* owner) : CustomControl(owner) {
    // Hidden until shown; the window is top-level.
    FVisible = false;
    FFlags = ControlFlags{ControlFlag::ClickEvents};
    SetBounds(0, 0, 640, 480);
    // Paired with RemoveForm, the first step of the destructor.
    App().AddForm(this);
}

Form::~Form() {
    App().RemoveForm(this);
    if (FPopupParent) FPopupParent->RemoveFreeNotification(this);
    // Done here rather than left to a base destructor: while this body runs the object is still a
    // Form, so virtual calls made during the teardown reach Form's overrides and its members still
    // exist.
    DestroyChildrenAndWindow();
}

// Clears the raw pointers to a component that is being removed, so that ParentWindow,
// ApplyPosition and the focus code do not follow them afterwards. SetPopupParent registers for
// this notice.
void Form::Notification(Component* component, Operation operation) {
    CustomControl::Notification(component, operation);
    if (operation == Operation::Remove) {
        if (component == FPopupParent) FPopupParent = nullptr;
        if (component == FActiveControl) FActiveControl = nullptr;
    }
}

void Form::ControlGone(Control* control) {
    if (control == FActiveControl) FActiveControl = nullptr;
}

void Form::AfterConstruction() {
    if (FCreated) return;
    // Set before the handler runs: an OnCreate that shows the form comes back here through
    // SetVisible and must not raise the event again.
    FCreated = true;
    if (OnCreate) OnCreate(this);
}

// --- Appearance

void Form::CreateParams(Ui::CreateParams& p) {
    Control::CreateParams(p);
    // Assigns rather than adds, so the style bits chosen by the base class are dropped. That is
    // why WS_DISABLED has to be put back below. WS_CLIPCHILDREN keeps Paint, which fills the whole
    // client area, from drawing over child windows.
    p.Style = FormStyle(FBorderStyle) | WS_CLIPCHILDREN;
    p.ExStyle = FormExStyle(FBorderStyle);
    if (FAlphaBlend) p.ExStyle |= WS_EX_LAYERED;
    if (!FEnabled) p.Style |= WS_DISABLED;
}

// For a top-level window this handle names the owner, not a parent that contains it. An explicit
// popup parent wins over the owner component; with neither the window has no owner.
HWND Form::ParentWindow() {
    if (FPopupParent) return FPopupParent->Handle();
    if (auto* owner = dynamic_cast<Form*>(Owner())) return owner->Handle();
    return nullptr;
}

void Form::SetPopupParent(Form* form) {
    if (form == FPopupParent) return;
    // The old registration is withdrawn before the pointer is overwritten, since afterwards
    // nothing would remember whom to withdraw it from.
    if (FPopupParent) FPopupParent->RemoveFreeNotification(this);
    FPopupParent = form;
    if (form) form->FreeNotification(this);
    // On a top-level window this index changes the owner without recreating the window. It must
    // follow the assignment, because ParentWindow reads FPopupParent; passing null thus falls back
    // to the owner component.
    if (FHandle) ::SetWindowLongPtrW(FHandle, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(ParentWindow()));
}

void Form::SetBorderStyle(Ui::BorderStyle style) {
    if (style == FBorderStyle) return;
    // Keep the client size across the frame change.
    const int cw = ClientWidth(), ch = ClientHeight();
    // Both sizes are read before this assignment because, without a handle, they are worked out
    // from FBorderStyle. Read later, they would subtract the new frame from the old outer size.
    FBorderStyle = style;
    UpdateWindowStyles();
    SetClientWidth(cw);
    SetClientHeight(ch);
}

void Form::SetWindowState(Ui::WindowState state) {
    // Stored even when there is no visible window to change; SetVisible picks its show command
    // from it.
    FWindowState = state;
    if (FHandle && FVisible)
        ::ShowWindow(FHandle, state == WindowState::Maximized   ? SW_MAXIMIZE
                              : state == WindowState::Minimized ? SW_MINIMIZE
                                                                : SW_RESTORE);
}

void Form::SetAlphaBlend(bool value) {
    if (value == FAlphaBlend) return;
    FAlphaBlend = value;
    ApplyAlpha();
}

void Form::SetAlphaBlendValue(int value) {
    // Clamping precedes the comparison, so 300 on a form already at 255 changes nothing. It also
    // keeps the value within the BYTE that ApplyAlpha casts it to.
    value = std::clamp(value, 0, 255);
    if (value == FAlphaBlendValue) return;
    FAlphaBlendValue = value;
    ApplyAlpha();
}

// Does nothing without a window, so the setters may run early; SetVisible calls it again once the
// handle exists. That call matters for a window created with WS_EX_LAYERED, which stays invisible
// until its layered attributes have been set.
void Form::ApplyAlpha() {
    if (!FHandle) return;
    LONG_PTR ex = ::GetWindowLongPtrW(FHandle, GWL_EXSTYLE);
    if (FAlphaBlend) {
        ::SetWindowLongPtrW(FHandle, GWL_EXSTYLE, ex | WS_EX_LAYERED);
        ::SetLayeredWindowAttributes(FHandle, 0, static_cast<BYTE>(FAlphaBlendValue), LWA_ALPHA);
    } else if (ex & WS_EX_LAYERED) {
        ::SetWindowLongPtrW(FHandle, GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
        ::RedrawWindow(FHandle, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
    }
}

void Form::Paint(Canvas& canvas) { canvas.FillRect(ClientRect(), Color()); }

// --- Client size: a frame lies between the window and its client area

int Form::ClientWidth() const {
    if (FHandle) return Control::ClientWidth();
    // An empty client rectangle grows to exactly the frame. If the frame takes 8 pixels on each
    // side, r runs from -8 to 8, and an outer width of 640 gives a client width of 624. An outer
    // width below the frame gives 0, not a negative number.
    RECT r{0, 0, 0, 0};
    ::AdjustWindowRectEx(&r, FormStyle(FBorderStyle), FALSE, FormExStyle(FBorderStyle));
    return std::max<int>(0, Width() - (r.right - r.left));
}

int Form::ClientHeight() const {
    if (FHandle) return Control::ClientHeight();
    RECT r{0, 0, 0, 0};
    ::AdjustWindowRectEx(&r, FormStyle(FBorderStyle), FALSE, FormExStyle(FBorderStyle));
    return std::max<int>(0, Height() - (r.bottom - r.top));
}

void Form::SetClientWidth(int value) {
    if (FHandle) {
        Control::SetClientWidth(value);
        return;
    }
    // The reverse of ClientWidth: a client width of 300 with 8 pixels of frame on each side
    // becomes -8 to 308, so the outer width is set to 316.
    RECT r{0, 0, value, 0};
    ::AdjustWindowRectEx(&r, FormStyle(FBorderStyle), FALSE, FormExStyle(FBorderStyle));
    SetWidth(r.right - r.left);
}

void Form::SetClientHeight(int value) {
    if (FHandle) {
        Control::SetClientHeight(value);
        return;
    }
    // Same reckoning as for the width, but the vertical frame also includes the caption when the
    // style has one.
    RECT r{0, 0, 0, value};
    ::AdjustWindowRectEx(&r, FormStyle(FBorderStyle), FALSE, FormExStyle(FBorderStyle));
    SetHeight(r.bottom - r.top);
}

// --- Showing and closing

void Form::ApplyPosition() {
    if (FPositioned) return;
    // Placement happens once, on the first showing, so a form hidden and shown again stays where
    // the user left it. The flag is set before the switch so that Designed uses up this one chance
    // too.
    FPositioned = true;
    RECT area{};
    switch (FPosition) {
    case FormPosition::Designed: return;
    case FormPosition::ScreenCenter: area = WorkAreaFor(nullptr); break;
    case FormPosition::MainFormCenter:
    case FormPosition::OwnerFormCenter: {
        // OwnerFormCenter tries the popup parent first, then the owner component. With no form to
        // centre on, or when that form is this one, as for the main form itself, the work area is
        // used.
        Form* center = FPosition == FormPosition::MainFormCenter ? App().MainForm() : FPopupParent;
        if (!center && FPosition == FormPosition::OwnerFormCenter) center = dynamic_cast<Form*>(Owner());
        if (center && center != this) area = center->BoundsRect();
        else area = WorkAreaFor(nullptr);
        break;
    }
    }
    // With an area of 1920 by 1040 at the origin and a form of 640 by 480, the left edge is (1920
    // - 640) / 2 = 640 and the top (1040 - 480) / 2 = 280. A form larger than the area sticks out
    // equally on both sides.
    SetBounds(area.left + (area.right - area.left - Width()) / 2, area.top + (area.bottom - area.top - Height()) / 2, Width(),
              Height());
}

int Form::ExpectedPixelsPerInch() const {
    // Beside its owner when it has one, else on the main monitor.
    Form* owner = FPopupParent ? FPopupParent : dynamic_cast<Form*>(Owner());
    // An owner without a window has not landed on a monitor yet, so its resolution would say
    // nothing about where this form will appear.
    if (owner && owner != this && owner->HandleAllocated()) return owner->PixelsPerInch();
    const UINT dpi = ::GetDpiForSystem();
    return dpi ? static_cast<int>(dpi) : DesignPixelsPerInch;
}

void Form::SetVisible(bool value) {
    if (value) {
        // Comes first so that an OnCreate handler can still set size, border or position before
        // the window is made from them.
        AfterConstruction();
        // Made at the resolution it will most likely show at, then put right for the monitor the
        // window landed on.
        if (!FHandle) ScaleToPixelsPerInch(ExpectedPixelsPerInch());
        HandleNeeded();
        if (const UINT dpi = ::GetDpiForWindow(FHandle)) ScaleToPixelsPerInch(static_cast<int>(dpi));
        // Must follow the scaling, because centring uses the final Width and Height.
        ApplyPosition();
        ApplyAlpha();
    }
    // Placed after the preparation, so showing an already visible form repeats those steps but
    // sends no second show command and no VisibleChanged.
    if (value == FVisible) return;
    // Updated before ShowWindow, which sends WM_SHOWWINDOW at once: OnShow and OnHide handlers
    // already see the new state.
    FVisible = value;
    if (FHandle) {
        if (value) {
            ::ShowWindow(FHandle, FWindowState == WindowState::Maximized   ? SW_SHOWMAXIMIZED
                                  : FWindowState == WindowState::Minimized ? SW_SHOWMINIMIZED
                                                                           : SW_SHOWNORMAL);
            if (FActiveControl && FActiveControl->CanFocus()) FActiveControl->SetFocus();
        } else {
            ::ShowWindow(FHandle, SW_HIDE);
        }
    }
    VisibleChanged();
}

void Form::SetActiveControl(Control* control) {
    // A null control is accepted and clears the active control; one outside this form is refused
    // before anything changes.
    if (control && !ContainsControl(control))
        throw Core::Exception(L"The control " + control->NamePath() + L" is not on the form " + NamePath() + L".");
    FActiveControl = control;
    // On a form that is not showing the control is only remembered; SetVisible focuses it when the
    // form appears.
    if (control && Showing() && control->CanFocus()) control->SetFocus();
}

ModalResult Form::ShowModal() {
    if (FVisible || FModal) throw Core::Exception(L"The window " + NamePath() + L" is already visible and cannot be shown modally.");
    // Another window may be in the middle of a drag. It is told to cancel before the capture is
    // taken away, since it is about to be disabled and would not see the button released.
    if (::GetCapture()) ::SendMessageW(::GetCapture(), WM_CANCELMODE, 0, 0);
    ::ReleaseCapture();
    // The handle has to exist before the windows are listed, because it is how the callback
    // recognises this form and leaves it enabled.
    HandleNeeded();
    HWND previous = ::GetActiveWindow();
    // Every other window of this thread waits until the form is done.
    struct Context {
        HWND self;
        std::vector<HWND> disabled;
    } context{FHandle, {}};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM param) -> BOOL {
            auto* c = reinterpret_cast<Context*>(param);
            // Only windows that were enabled are recorded. With nested modal forms, those the
            // outer form disabled are skipped by the inner one and so stay disabled when it ends.
            if (window != c->self && ::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
                ::EnableWindow(window, FALSE);
                c->disabled.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&context));
    // Held in a local so it can still be read after a handler has deleted the form, when members
    // can no longer be touched.
    const auto alive = AliveToken();
    // Runs on each way out, exceptions included. IsWindow skips windows destroyed during the loop,
    // and FModal is written only if the form still exists.
    Core::ScopeExit restore([&] {
        for (HWND window : context.disabled)
            if (::IsWindow(window)) ::EnableWindow(window, TRUE);
        if (previous && ::IsWindow(previous)) ::SetActiveWindow(previous);
        if (*alive) FModal = false;
    });
    FModal = true;
    // A result left over from an earlier run would end the loop after its first message.
    FModalResult = mrNone;
    Show();
    Application& app = App();
    while (true) {
        app.HandleMessage();
        // Checked straight after the message is handled, before any member is read.
        if (!*alive) throw Core::Exception(L"A modal window was freed while it was shown.");
        // When the application ends, an unanswered form counts as cancelled, which takes it
        // through the closing steps below.
        if (app.Terminated() && FModalResult == mrNone) FModalResult = mrCancel;
        if (FModalResult == mrNone) continue;
        // Closing may still be refused.
        if (!CloseQuery()) {
            // A refusal cannot hold up the end of the application. Otherwise the result is reset
            // and the form goes on running.
            if (app.Terminated()) break;
            FModalResult = mrNone;
            continue;
        }
        CloseAction action = CloseAction::Hide;
        DoClose(action);
        // Any action but None leads out of the loop, and the form is then merely hidden: Free does
        // not release it on this path.
        if (action == CloseAction::None && !app.Terminated()) {
            FModalResult = mrNone;
            continue;
        }
        break;
    }
    // Copied before Hide, which can run OnHide handlers that might change the result.
    const ModalResult result = FModalResult;
    Hide();
    return result;
}

bool Form::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void Form::DoClose(CloseAction& action) {
    if (OnClose) OnClose(this, action);
}

void Form::Close() {
    // A modal form only records the answer. The ShowModal loop sees it after the current message
    // and asks CloseQuery itself, so the question is not put twice.
    if (FModal) {
        FModalResult = mrCancel;
        return;
    }
    const auto alive = AliveToken();
    // Either handler may delete the form, so the token is tested after each of them before a
    // member is used.
    if (!CloseQuery() || !*alive) return;
    CloseAction action = CloseAction::Hide;
    DoClose(action);
    if (!*alive || action == CloseAction::None) return;
    // For the main form any action but None ends the application; whether it says Hide, Free or
    // Minimize makes no difference.
    if (App().MainForm() == this) {
        App().Terminate();
        return;
    }
    switch (action) {
    case CloseAction::Hide: Hide(); break;
    case CloseAction::Minimize: SetWindowState(WindowState::Minimized); break;
    case CloseAction::Free: Release(); break;
    case CloseAction::None: break;
    }
}

// Deletion is posted, not done here, because Release is often reached from inside the form's own
// WndProc, for instance through WM_CLOSE and Close, and that code still has to return through the
// object.
void Form::Release() {
    Hide();
    ::PostMessageW(Handle(), WM_VELS_RELEASE, 0, 0);
}

// --- Keys and focus

namespace {
std::vector<Control*> SortedForTabOrder(const std::vector<Control*>& controls) {
    std::vector<Control*> sorted = controls;
    // Converting to unsigned turns -1 into the largest value: orders 2, -1, 0 become 0, 2, -1. The
    // stable sort keeps controls with equal order as they stood in the parent's list.
    std::stable_sort(sorted.begin(), sorted.end(), [](Control* a, Control* b) {
        const unsigned ta = static_cast<unsigned>(a->TabOrder()), tb = static_cast<unsigned>(b->TabOrder());  // -1 last
        return ta < tb;
    });
    return sorted;
}

// The first button shown and enabled that Enter (or Escape) presses, depth first.
Control* DialogButton(Control* parent, bool isDefault) {
    for (Control* c : parent->Controls()) {
        // Skips the whole subtree, so a button inside a hidden or disabled panel is not found even
        // if it is itself enabled.
        if (!c->Visible() || !c->Enabled()) continue;
        if (isDefault ? c->IsDefaultButton() : c->IsCancelButton()) return c;
        if (Control* found = DialogButton(c, isDefault)) return found;
    }
    return nullptr;
}

void CollectTabStops(Control* parent, bool recursive, std::vector<Control*>& list) {
    for (Control* c : SortedForTabOrder(parent->Controls())) {
        // A container goes in before its children: a panel P holding A and B, followed by C, gives
        // P, A, B, C.
        list.push_back(c);
        if (recursive) CollectTabStops(c, true, list);
    }
}
}  // namespace

Control* Form::SelectNext(Control* current, bool forward, bool checkTabStop) {
    // Tab walks the whole form; arrow keys stay among the current control's siblings.
    Control* scope = checkTabStop || !current || !current->Parent() ? this : current->Parent();
    std::vector<Control*> list;
    CollectTabStops(scope, scope == this, list);
    if (list.empty()) return nullptr;
    if (!forward) std::reverse(list.begin(), list.end());
    auto start = std::find(list.begin(), list.end(), current);
    // The search starts just after current, or at the front if current is not in the list. For A,
    // B, C with current B, first is 2 and the walk tries C, then A, then skips B. Backward the
    // list is C, B, A, so A is tried first.
    const size_t first = start == list.end() ? 0 : static_cast<size_t>(start - list.begin()) + 1;
    for (size_t i = 0; i < list.size(); ++i) {
        Control* candidate = list[(first + i) % list.size()];
        if (candidate == current) continue;
        if (checkTabStop && !candidate->TabStop()) continue;
        if (!candidate->CanFocus() || !candidate->HandleAllocated()) continue;
        candidate->SetFocus();
        // Goes from the innermost container outward, so nested scrolling areas each bring the
        // control into view.
        for (Control* parent = candidate->Parent(); parent; parent = parent->Parent()) parent->BringIntoView(candidate);
        return candidate;
    }
    return nullptr;
}

bool Form::DialogKey(WORD key, ShiftState shift) {
    if (shift.Contains(ShiftKey::Alt) || shift.Contains(ShiftKey::Ctrl)) return false;
    // The remembered control counts only while it really has the focus. Otherwise Tab starts at
    // the front of the order and the arrow keys are left unhandled.
    Control* current = FActiveControl && FActiveControl->Focused() ? FActiveControl : nullptr;
    switch (key) {
    // Reported as handled even if no control could take the focus.
    case VK_TAB: SelectNext(current, !shift.Contains(ShiftKey::Shift), true); return true;
    case VK_RETURN:
    case VK_ESCAPE:
        // Showing is tested as well, because DialogButton looks at the visibility of the controls
        // below the form, not of the form itself.
        if (Control* button = DialogButton(this, key == VK_RETURN); button && button->Showing()) {
            button->Click();
            return true;
        }
        // Escape without a cancel button does what the close box does (the form may ask first).
        if (key == VK_ESCAPE) {
            Close();
            return true;
        }
        return false;
    case VK_LEFT:
    case VK_UP:
        if (!current) return false;
        SelectNext(current, false, false);
        return true;
    case VK_RIGHT:
    case VK_DOWN:
        if (!current) return false;
        SelectNext(current, true, false);
        return true;
    default: return false;
    }
}

// --- Messages

LRESULT Form::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Not passed on, because the default handling of WM_CLOSE destroys the window whatever the
    // handlers answered.
    case WM_CLOSE: Close(); return 0;
    // The object is gone after the delete, so the case returns a constant and touches no member.
    case WM_VELS_RELEASE: delete this; return 0;
    case WM_SHOWWINDOW: {
        // The base class handles the message before the event is raised, and its result is kept in
        // a local to be returned afterwards.
        const LRESULT result = CustomControl::WndProc(message, wParam, lParam);
        if (wParam) {
            if (OnShow) OnShow(this);
        } else if (OnHide) {
            OnHide(this);
        }
        return result;
    }
    case WM_ACTIVATE: {
        const LRESULT result = CustomControl::WndProc(message, wParam, lParam);
        if (LOWORD(wParam) != WA_INACTIVE) {
            // Give the focus back to the control that had it.
            if (FActiveControl && FActiveControl->Showing() && FActiveControl->CanFocus()) ::SetFocus(FActiveControl->Handle());
            if (OnActivate) OnActivate(this);
        } else if (OnDeactivate) {
            OnDeactivate(this);
        }
        return result;
    }
    case WM_DPICHANGED: {
        // Moved to a monitor of another scale (or the scale changed): every length follows, and the
        // window takes the place Windows suggests so it stays under the mouse.
        ScaleToPixelsPerInch(LOWORD(wParam));
        // Applied after the scaling, so the suggested rectangle has the last word on the outer
        // size and position.
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(FHandle, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        Invalidate();
        return 0;
    }
    case WM_SIZE: {
        // Keeps WindowState in step when the user maximizes, minimizes or restores the window with
        // the mouse or keyboard. Size codes other than those three leave it unchanged.
        FWindowState = wParam == SIZE_MAXIMIZED ? WindowState::Maximized : wParam == SIZE_MINIMIZED ? WindowState::Minimized : FWindowState;
        if (wParam == SIZE_RESTORED) FWindowState = WindowState::Normal;
        return CustomControl::WndProc(message, wParam, lParam);
    }
    default: return CustomControl::WndProc(message, wParam, lParam);
    }
}

}  // namespace Ui
