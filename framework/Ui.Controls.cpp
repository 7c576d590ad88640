#include "Ui.Controls.h"
#include "Core.Errors.h"
#include "Core.Handles.h"
#include "Ui.Accessible.h"
#include "Core.Strings.h"
#include "Ui.Application.h"
#include "Ui.Forms.h"
#include <oleacc.h>
#include <windowsx.h>
#include <algorithm>
#include <cmath>

namespace Ui {

// Declared ahead because the window class registration needs its address.
LRESULT CALLBACK SharedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace {

constexpr wchar_t ControlClassName[] = L"VelsControl";
constexpr wchar_t FormClassName[] = L"VelsForm";
// The window property holding the Control pointer (in this process only).
constexpr wchar_t ControlObjectProperty[] = L"VelsControlObject";

void RegisterWindowClasses() {
    // The static initializer runs once. If it throws, the static stays uninitialized and the next
    // call tries again, which is why a class that already exists is accepted.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = SharedWindowProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = nullptr;  // controls paint everything themselves
        wc.lpszClassName = ControlClassName;
        if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) Core::RaiseLastOSError();
        // Forms redraw completely when resized and carry the program's icon.
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.hIcon = ::LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
        wc.lpszClassName = FormClassName;
        if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) Core::RaiseLastOSError();
        return true;
    }();
    (void)registered;
}

}  // namespace

// --- Enumerations ---------------------------------------------------------------------------------

const EnumInfo& EnumInfoOf(Align) {
    static const EnumInfo info(L"Align", {L"None", L"Top", L"Bottom", L"Left", L"Right", L"Client"});
    return info;
}
const EnumInfo& EnumInfoOf(Cursor) {
    // The names stand in the same order as the cursor table under WM_SETCURSOR, which is indexed
    // by the enumerator's value. A new cursor needs its entry at the same position in both.
    static const EnumInfo info(L"Cursor", {L"Default", L"Arrow", L"IBeam", L"Wait", L"Cross", L"Hand", L"SizeAll", L"SizeNS",
                                           L"SizeWE", L"SizeNWSE", L"SizeNESW", L"No", L"AppStarting", L"Help"});
    return info;
}
const EnumInfo& EnumInfoOf(MouseButton) {
    static const EnumInfo info(L"MouseButton", {L"Left", L"Right", L"Middle"});
    return info;
}
const EnumInfo& EnumInfoOf(ShiftKey) {
    static const EnumInfo info(L"ShiftKey", {L"Shift", L"Alt", L"Ctrl", L"Left", L"Right", L"Middle", L"Double"});
    return info;
}

// GetKeyState returns a negative value while a key is down. It reflects the keyboard as of the
// last message taken from the queue, so it fits the message being handled.
ShiftState KeyboardShiftState() {
    ShiftState s;
    if (::GetKeyState(VK_SHIFT) < 0) s.Include(ShiftKey::Shift);
    if (::GetKeyState(VK_MENU) < 0) s.Include(ShiftKey::Alt);
    if (::GetKeyState(VK_CONTROL) < 0) s.Include(ShiftKey::Ctrl);
    return s;
}

namespace {
// The buttons, Shift and Ctrl come from the flags in the message. Alt has no flag there and is
// asked from the keyboard.
ShiftState MouseShiftState(WPARAM w) {
    ShiftState s;
    if (w & MK_SHIFT) s.Include(ShiftKey::Shift);
    if (w & MK_CONTROL) s.Include(ShiftKey::Ctrl);
    if (w & MK_LBUTTON) s.Include(ShiftKey::Left);
    if (w & MK_RBUTTON) s.Include(ShiftKey::Right);
    if (w & MK_MBUTTON) s.Include(ShiftKey::Middle);
    if (::GetKeyState(VK_MENU) < 0) s.Include(ShiftKey::Alt);
    return s;
}
}  // namespace

// --- Margins --------------------------------------------------------------------------------------

const ClassInfo& Margins::StaticClass() {
    static const ClassInfo info = ClassBuilder<Margins>(L"Margins", &Persistent::StaticClass())
                                      .Integer(L"Left", &Margins::Left, &Margins::SetLeft)
                                      .Integer(L"Top", &Margins::Top, &Margins::SetTop)
                                      .Integer(L"Right", &Margins::Right, &Margins::SetRight)
                                      .Integer(L"Bottom", &Margins::Bottom, &Margins::SetBottom)
                                      .Build();
    return info;
}

// Sets all four sides with a single OnChange, so the control's layout is redone once and not four
// times.
void Margins::SetBounds(int left, int top, int right, int bottom) {
    if (left == FLeft && top == FTop && right == FRight && bottom == FBottom) return;
    FLeft = left;
    FTop = top;
    FRight = right;
    FBottom = bottom;
    if (OnChange) OnChange(this);
}

// --- Window procedure -----------------------------------------------------------------------------

LRESULT CALLBACK SharedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Control* control = Control::FromHandle(window);
    if (!control) {
        // WM_NCCREATE carries the pointer given to CreateWindowExW, so the control is attached in
        // time to handle this message itself. What arrives earlier, such as WM_GETMINMAXINFO for a
        // top-level window, goes to the default procedure.
        if (message == WM_NCCREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
            control = static_cast<Control*>(cs->lpCreateParams);
            if (control) control->AttachHandle(window);
        }
        if (!control) return ::DefWindowProcW(window, message, wParam, lParam);
    }
    // Held by value, so the flag can still be read after WndProc has freed the control.
    const auto alive = control->AliveToken();
    try {
        LRESULT result = control->WndProc(message, wParam, lParam);
        // WM_NCDESTROY is the last message of a window. This covers windows that go down with
        // their parent's window; a control that has already let go of this window, or has a new
        // one, is left alone.
        if (message == WM_NCDESTROY && *alive && Control::FromHandle(window) == control) control->DetachHandle();
        return result;
    } catch (...) {
        // An exception must not travel through the system's code that called this procedure. The
        // sender is null when the control is gone.
        App().HandleException(*alive ? control : nullptr);
        return 0;
    }
}

Control* Control::FromHandle(HWND window) {
    if (!window) return nullptr;
    return static_cast<Control*>(::GetPropW(window, ControlObjectProperty));
}

// --- Control --------------------------------------------------------------------------------------

const ClassInfo& Control::StaticClass() {
    static const ClassInfo info =
        ClassBuilder<Control>(L"Control", &Component::StaticClass())
            .Integer(L"Left", &Control::Left, &Control::SetLeft)
            .Integer(L"Top", &Control::Top, &Control::SetTop)
            .Integer(L"Width", &Control::Width, &Control::SetWidth)
            .Integer(L"Height", &Control::Height, &Control::SetHeight)
            .Boolean(L"Visible", &Control::Visible, &Control::SetVisible)
            .Boolean(L"Enabled", &Control::Enabled, &Control::SetEnabled)
            .Enumeration(L"Align", &Control::Align, &Control::SetAlign)
            .Boolean(L"AlignWithMargins", &Control::AlignWithMargins, &Control::SetAlignWithMargins)
            .Object(L"Margins", &Control::MarginsObject)
            .Object(L"Padding", &Control::PaddingObject)
            .Object(L"Font", &Control::FontObject)
            .Enumeration(L"Cursor", &Control::Cursor, &Control::SetCursor)
            .String(L"Hint", &Control::Hint, &Control::SetHint)
            .Boolean(L"ShowHint", &Control::ShowHint, &Control::SetShowHint)
            .Boolean(L"TabStop", &Control::TabStop, &Control::SetTabStop)
            .Integer(L"TabOrder", &Control::TabOrder, &Control::SetTabOrder)
            .String(L"AccessibleName", &Control::ExplicitAccessibleName, &Control::SetAccessibleName)
            .Event(L"OnClick", &Control::OnClick)
            .Event(L"OnDblClick", &Control::OnDblClick)
            .Event(L"OnResize", &Control::OnResize)
            .Event(L"OnEnter", &Control::OnEnter)
            .Event(L"OnExit", &Control::OnExit)
            .Event(L"OnMouseEnter", &Control::OnMouseEnter)
            .Event(L"OnMouseLeave", &Control::OnMouseLeave)
            .Event(L"OnMouseDown", &Control::OnMouseDown)
            .Event(L"OnMouseUp", &Control::OnMouseUp)
            .Event(L"OnMouseMove", &Control::OnMouseMove)
            .Event(L"OnMouseWheel", &Control::OnMouseWheel)
            .Event(L"OnKeyDown", &Control::OnKeyDown)
            .Event(L"OnKeyUp", &Control::OnKeyUp)
            .Event(L"OnKeyPress", &Control::OnKeyPress)
            .Build();
    return info;
}

// Margins lie outside the control and concern the parent's layout; padding lies inside and
// concerns its own.
Control::Control(Component* owner) : Component(owner) {
    FMargins.OnChange = [this](Ui::Margins*) { RequestParentAlign(); };
    FPadding.OnChange = [this](Ui::Margins*) { Realign(); };
    FFont.OnChange = [this](Ui::Font*) { FontChanged(); };
}

Control::~Control() {
    DestroyChildrenAndWindow();
    // The parent link is cut after the window and children are gone, because
    // DestroyChildrenAndWindow needs it to find the form. Leaving the parent closes the gap in its
    // layout.
    if (FParent) {
        Control* parent = FParent;
        parent->RemoveControl(this);
    }
}

// Each child's destructor takes it out of FControls through RemoveControl, which is what ends the
// loop over the children. A second call finds no children and no window and has nothing left to
// free.
void Control::DestroyChildrenAndWindow() {
    *FAlive = false;
    if (Form* form = ParentForm(); form && form != this) form->ControlGone(this);
    while (!FControls.empty()) delete FControls.back();
    if (FHandle) {
        HWND window = FHandle;
        // Detached before the window is destroyed, so the messages sent by DestroyWindow no longer
        // reach this object.
        DetachHandle();
        ::DestroyWindow(window);
    }
}

// --- Tree

void Control::SetParent(Control* parent) {
    if (parent == FParent) return;
    // Refusing a descendant as parent keeps the tree free of cycles; the loops that walk up
    // FParent would otherwise not end.
    if (parent == this || (parent && ContainsControl(parent)))
        throw Core::Exception(L"A control cannot be its own parent: " + NamePath() + L".");
    Control* old = FParent;
    if (old) old->RemoveControl(this);
    // A control made at one resolution and put on a parent at another takes the parent's.
    if (parent && parent->FPixelsPerInch != FPixelsPerInch) ScaleToPixelsPerInch(parent->FPixelsPerInch);
    if (parent) parent->InsertControl(this);
    if (FHandle) {
        if (parent && parent->HandleAllocated()) {
            ::SetParent(FHandle, parent->FHandle);
            ::SetWindowPos(FHandle, nullptr, FLeft, FTop, FWidth, FHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            // No window to live in: the window goes and is made again when needed. The children's
            // windows go with it (their WM_NCDESTROY detaches them).
            HWND window = FHandle;
            DetachHandle();
            ::DestroyWindow(window);
        }
    } else if (parent && parent->HandleAllocated() && (FVisible || !FWindowWhenShown)) {
        // A hidden control with FWindowWhenShown set gets no window here; SetVisible makes it
        // later.
        CreateHandle();
    }
    if (old) old->Realign();
    RequestParentAlign();
    if (old && !old->Destroying() && *old->FAlive) old->ChildBoundsChanged(this);
    if (FParent && !FParent->Destroying()) FParent->ChildBoundsChanged(this);
}

void Control::InsertControl(Control* child) {
    FControls.push_back(child);
    child->FParent = this;
}

void Control::RemoveControl(Control* child) {
    std::erase(FControls, child);
    child->FParent = nullptr;
    // A child without alignment took no room from the others, so its leaving needs no new layout.
    if (!Destroying() && *FAlive && child->FAlign != Ui::Align::None) Realign();
}

// The search starts at the control itself, so a form gets itself back. Callers that mean an
// enclosing form therefore also test form != this.
Form* Control::ParentForm() const {
    for (const Control* c = this; c; c = c->FParent)
        if (auto* form = dynamic_cast<const Form*>(c)) return const_cast<Form*>(form);
    return nullptr;
}

// A control counts as containing itself.
bool Control::ContainsControl(const Control* control) const {
    for (const Control* c = control; c; c = c->FParent)
        if (c == this) return true;
    return false;
}

void Control::BringToFront() {
    if (FParent) {
        std::erase(FParent->FControls, this);
        FParent->FControls.push_back(this);
    }
    if (FHandle) ::SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Control::SendToBack() {
    if (FParent) {
        std::erase(FParent->FControls, this);
        FParent->FControls.insert(FParent->FControls.begin(), this);
    }
    if (FHandle) ::SetWindowPos(FHandle, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// --- Bounds

void Control::SetBounds(int left, int top, int width, int height) {
    // Negative sizes become 0, so a width of -5 is stored as 0.
    width = std::max(width, 0);
    height = std::max(height, 0);
    const bool sized = width != FWidth || height != FHeight;
    const bool moved = left != FLeft || top != FTop;
    if (!sized && !moved) return;
    // The fields are set before the window moves. The WM_WINDOWPOSCHANGED that SetWindowPos sends
    // then finds equal values in BoundsFromWindow and reports nothing twice; if the system chose
    // another size, that method takes over the real one.
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    if (FHandle) ::SetWindowPos(FHandle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // Children are laid out even without a window, but the Resize and Moved hooks wait until there
    // is one.
    if (sized) {
        Realign();
        if (FHandle) Resize();
    }
    if (moved && FHandle) Moved();
    // While the parent is placing this control itself, its FAligning flag makes this request do
    // nothing.
    RequestParentAlign();
    if (FParent && !FParent->Destroying()) FParent->ChildBoundsChanged(this);
}

void Control::BoundsFromWindow() {
    // A minimized window reports a place that is not its real one, so the last normal bounds are
    // kept.
    if (!FHandle || ::IsIconic(FHandle)) return;
    RECT r{};
    ::GetWindowRect(FHandle, &r);
    // Converts both corners from screen to the parent's client coordinates, the system in which
    // FLeft and FTop are kept. Without a parent window they stay in screen coordinates.
    if (FParent && FParent->FHandle) ::MapWindowPoints(HWND_DESKTOP, FParent->FHandle, reinterpret_cast<POINT*>(&r), 2);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const bool sized = w != FWidth || h != FHeight;
    const bool moved = r.left != FLeft || r.top != FTop;
    if (!sized && !moved) return;
    FLeft = r.left;
    FTop = r.top;
    FWidth = w;
    FHeight = h;
    if (sized) {
        Realign();
        Resize();
    }
    if (moved) Moved();
    RequestParentAlign();
}

// Without a window there is no frame to subtract, so the full width is returned. A client
// rectangle starts at 0, which makes its right edge the width.
int Control::ClientWidth() const {
    if (FHandle) {
        RECT r{};
        ::GetClientRect(FHandle, &r);
        return r.right;
    }
    return FWidth;
}

int Control::ClientHeight() const {
    if (FHandle) {
        RECT r{};
        ::GetClientRect(FHandle, &r);
        return r.bottom;
    }
    return FHeight;
}

// The difference between outer and client width is the frame, and it is kept. With a width of 416
// and a client width of 400, asking for 500 sets 416 - 400 + 500 = 516.
void Control::SetClientWidth(int value) { SetWidth(FWidth - ClientWidth() + value); }
void Control::SetClientHeight(int value) { SetHeight(FHeight - ClientHeight() + value); }

// --- Display scale

void Control::ScaleBy(int M, int D) {
    // Scales the control and its children by M/D; ratios that are not positive are ignored. MulDiv
    // rounds to the nearest integer: from 96 to 144 a width of 185 gives 277.5 and becomes 278.
    if (M == D || M <= 0 || D <= 0) return;
    // The layout is held back until the children are scaled too; otherwise it would mix old and
    // new sizes. EnableAlign at the end then does one pass if any was asked for.
    DisableAlign();
    const auto scale = [M, D](int v) { return ::MulDiv(v, M, D); };
    if (dynamic_cast<Form*>(this)) {
        // A form keeps its place; its client area scales (the frame is the system's).
        SetClientWidth(scale(ClientWidth()));
        SetClientHeight(scale(ClientHeight()));
    } else {
        SetBounds(scale(FLeft), scale(FTop), scale(FWidth), scale(FHeight));
    }
    FMargins.SetBounds(scale(FMargins.Left()), scale(FMargins.Top()), scale(FMargins.Right()), scale(FMargins.Bottom()));
    FPadding.SetBounds(scale(FPadding.Left()), scale(FPadding.Top()), scale(FPadding.Right()), scale(FPadding.Bottom()));
    // The resolution is scaled like a length: ScaleToPixelsPerInch(144) on a control at 96 gives
    // 96 * 144 / 96 = 144.
    FPixelsPerInch = scale(FPixelsPerInch);
    ScaleChanged(static_cast<float>(M) / static_cast<float>(D));
    // A copy keeps the loop valid when code run by a child's scaling changes the list.
    const std::vector<Control*> children = FControls;
    for (Control* child : children) child->ScaleBy(M, D);
    EnableAlign();
}

// The target becomes a ratio against this control's own resolution, and the whole subtree is
// scaled by that ratio.
void Control::ScaleToPixelsPerInch(int dpi) {
    if (dpi <= 0 || dpi == FPixelsPerInch) return;
    ScaleBy(dpi, FPixelsPerInch);
}

void Control::ScaleChanged(float Scaling) {
    // The sign of the height survives, and halves round away from zero: -11 at a scaling of 1.5
    // gives -16.5 and becomes -17.
    FFont.SetHeight(static_cast<int>(std::lround(FFont.Height() * Scaling)));
}

// --- State

bool Control::Showing() const {
    // Unlike CanFocus, this also needs a window on each level up to the top.
    for (const Control* c = this; c; c = c->FParent)
        if (!c->FVisible || !c->FHandle) return false;
    return true;
}

void Control::SetVisible(bool value) {
    if (value == FVisible) return;
    // Set before any window call, because CreateParams reads it to decide on WS_VISIBLE when the
    // window is made just below. An existing window is shown without being activated.
    FVisible = value;
    if (FHandle) ::ShowWindow(FHandle, value ? SW_SHOWNOACTIVATE : SW_HIDE);
    else if (value && FWindowWhenShown && FParent && FParent->HandleAllocated()) CreateHandle();
    VisibleChanged();
    // The parent's layout gives room to visible children alone, so showing or hiding one moves its
    // aligned siblings.
    RequestParentAlign();
}

void Control::SetEnabled(bool value) {
    if (value == FEnabled) return;
    FEnabled = value;
    if (FHandle) ::EnableWindow(FHandle, value);
    EnabledChanged();
    Invalidate();
}

void Control::SetText(const std::wstring& text) {
    if (text == FText) return;
    // The text is stored even without a window; CreateParams uses it as the caption later.
    FText = text;
    if (FHandle) ::SetWindowTextW(FHandle, FText.c_str());
    TextChanged();
    Invalidate();
    // The text of an edit is its value; of anything else, its name.
    if (FHandle) NotifyAccessible(AccessibleValue() ? EVENT_OBJECT_VALUECHANGE : EVENT_OBJECT_NAMECHANGE);
}

void Control::SetColor(TColor color) {
    if (color == FColor) return;
    FColor = color;
    ColorChanged();
}

void Control::SetTabStop(bool value) {
    FTabStop = value;
    if (FHandle) {
        // Changes one bit of the live style, so the window matches what CreateParams would ask for
        // if it were made anew.
        LONG_PTR style = ::GetWindowLongPtrW(FHandle, GWL_STYLE);
        ::SetWindowLongPtrW(FHandle, GWL_STYLE, value ? style | WS_TABSTOP : style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    }
}

void Control::FontChanged() {
    if (FHandle && FDefWndProc) ::SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Handle()), TRUE);
    Invalidate();
}

void Control::SetName(const std::wstring& name) {
    // The base method throws for a bad or duplicate name, and then the window property stays as it
    // was.
    Component::SetName(name);
    UpdateNameProperty();
}

// Publishes the name as a global atom in a window property. Unlike a pointer, an atom can be read
// by another process, and ControlNameOf does so.
void Control::UpdateNameProperty() {
    if (!FHandle) return;
    const ATOM atom = Name().empty() ? 0 : ::GlobalAddAtomW(Name().c_str());
    if (atom) ::SetPropW(FHandle, ControlNameProperty, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(atom)));
    else ::RemovePropW(FHandle, ControlNameProperty);
    // Global atoms are counted, so each added one must be deleted again. The old one goes after
    // the property holds the new value, so the property does not name a deleted atom.
    if (FNameAtom) ::GlobalDeleteAtom(FNameAtom);
    FNameAtom = atom;
}

// --- Alignment

void Control::SetAlign(Ui::Align align) {
    if (align == FAlign) return;
    FAlign = align;
    RequestParentAlign();
}

void Control::SetAlignWithMargins(bool value) {
    if (value == FAlignWithMargins) return;
    FAlignWithMargins = value;
    RequestParentAlign();
}

// Calls nest: a layout held back runs when the outermost level ends, and just when one was asked
// for.
void Control::EnableAlign() {
    if (FAlignLevel > 0 && --FAlignLevel == 0 && FAlignPending) Realign();
}

// A control without alignment does not influence its siblings, and a parent in the middle of a
// layout is already placing this one.
void Control::RequestParentAlign() {
    if (FParent && FAlign != Ui::Align::None && !FParent->FAligning) FParent->Realign();
}

void Control::Realign() {
    // The request is remembered rather than lost. EnableAlign and CreateHandle look at the pending
    // flag, and Loaded lays out again once a layout has been read.
    if (FAlignLevel > 0 || Loading() || Destroying() || !*FAlive) {
        FAlignPending = true;
        return;
    }
    FAlignPending = false;
    // A request that comes from within the control's own layout is dropped, which stops the
    // recursion through the children's SetBounds.
    if (FAligning) return;
    RECT rect = ClientRect();
    rect.left += FPadding.Left();
    rect.top += FPadding.Top();
    rect.right -= FPadding.Right();
    rect.bottom -= FPadding.Bottom();
    FAligning = true;
    try {
        AlignControls(rect);
    } catch (...) {
        FAligning = false;
        throw;
    }
    FAligning = false;
}

void Control::AlignControls(RECT& r) {
    using enum Ui::Align;
    // Each group takes its strip from what the earlier ones left. In 400 x 300, a Top of height 40
    // gets the full width, a Bottom of height 30 starts at 270, a Left of width 100 runs from 40
    // to 270, and Client gets the remaining 300 x 230 at (100, 40).
    for (Ui::Align group : {Top, Bottom, Left, Right, Client}) {
        std::vector<Control*> list;
        for (Control* c : FControls)
            if (c->FVisible && c->FAlign == group) list.push_back(c);
        if (list.empty()) continue;
        // Each group keeps the order of its members' current places.
        std::stable_sort(list.begin(), list.end(), [group](Control* a, Control* b) {
            // Top and Left start with the member nearest the upper or left edge. Bottom and Right
            // compare the far edges instead, so the member nearest the border is placed first and
            // stays outermost.
            switch (group) {
            case Top: return a->FTop < b->FTop;
            case Bottom: return a->FTop + a->FHeight > b->FTop + b->FHeight;
            case Left: return a->FLeft < b->FLeft;
            case Right: return a->FLeft + a->FWidth > b->FLeft + b->FWidth;
            default: return false;
            }
        });
        for (Control* c : list) {
            // The margins count as zero unless the control asks for them with AlignWithMargins.
            int ml = 0, mt = 0, mr = 0, mb = 0;
            if (c->FAlignWithMargins) {
                ml = c->FMargins.Left();
                mt = c->FMargins.Top();
                mr = c->FMargins.Right();
                mb = c->FMargins.Bottom();
            }
            // When the strips have used up the area, the rest would be negative; it becomes 0.
            const int availableWidth = std::max<int>(0, r.right - r.left - ml - mr);
            const int availableHeight = std::max<int>(0, r.bottom - r.top - mt - mb);
            switch (group) {
            case Top:
                c->SetBounds(r.left + ml, r.top + mt, availableWidth, c->FHeight);
                // Uses the height the control has after SetBounds, in case it did not take the one
                // asked for. With r.top at 0, margins of 3 and a height of 20, the control sits at
                // 3 and the next starts at 26.
                r.top += c->FHeight + mt + mb;
                break;
            case Bottom:
                c->SetBounds(r.left + ml, r.bottom - mb - c->FHeight, availableWidth, c->FHeight);
                r.bottom -= c->FHeight + mt + mb;
                break;
            case Left:
                c->SetBounds(r.left + ml, r.top + mt, c->FWidth, availableHeight);
                r.left += c->FWidth + ml + mr;
                break;
            case Right:
                c->SetBounds(r.right - mr - c->FWidth, r.top + mt, c->FWidth, availableHeight);
                r.right -= c->FWidth + ml + mr;
                break;
            default:
                // The rectangle is not reduced here, so several Client controls lie on top of each
                // other in the same place.
                c->SetBounds(r.left + ml, r.top + mt, availableWidth, availableHeight);
                break;
            }
        }
    }
}

void Control::Loaded() {
    Component::Loaded();
    // Requests made while the layout was being read were just marked as pending; this call catches
    // up on them.
    Realign();
}

// --- Window

void Control::CreateParams(Ui::CreateParams& p) {
    // Fills the creation data from the fields. A class that leaves ClassName empty gets one of the
    // two own window classes, and any other name is treated as a system class to subclass.
    p.Caption = FText;
    p.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (FVisible) p.Style |= WS_VISIBLE;
    if (!FEnabled) p.Style |= WS_DISABLED;
    if (FTabStop) p.Style |= WS_TABSTOP;
    p.X = FLeft;
    p.Y = FTop;
    p.Width = FWidth;
    p.Height = FHeight;
    // May make the parent's window first, which in turn makes its children's windows, this one
    // possibly included. CreateHandle therefore tests FHandle again after this call.
    p.Parent = ParentWindow();
}

HWND Control::ParentWindow() {
    if (!FParent) throw Core::Exception(L"The control " + NamePath() + L" has no parent window.");
    return FParent->Handle();
}

// Makes the window on demand, and through ParentWindow those of the parents as well. Code that
// must not create one tests FHandle instead.
HWND Control::Handle() {
    if (!FHandle) CreateHandle();
    return FHandle;
}

void Control::CreateHandle() {
    if (FHandle) return;
    RegisterWindowClasses();
    Ui::CreateParams p;
    CreateParams(p);
    if (FHandle) return;  // made while the parent's window was made
    // An own class receives this object as creation parameter and is attached during WM_NCCREATE.
    // A system class gets null, since its own procedure handles the creation messages.
    const bool own = p.ClassName.empty();
    const wchar_t* className = own ? (p.Style & WS_CHILD ? ControlClassName : FormClassName) : p.ClassName.c_str();
    HWND window = ::CreateWindowExW(p.ExStyle, className, p.Caption.c_str(), p.Style, p.X, p.Y, p.Width, p.Height, p.Parent,
                                    nullptr, ::GetModuleHandleW(nullptr), own ? this : nullptr);
    if (!window) Core::RaiseLastOSError();
    if (!own) {
        // The order matters: AttachHandle sets FDefWndProc to DefWindowProcW, and the next
        // statement replaces it by the system class's procedure, which DefaultHandler then calls.
        AttachHandle(window);
        FDefWndProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SharedWindowProc)));
        ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Handle()), FALSE);
    }
    // The children need this window as their parent, so theirs are made after it. Hidden ones with
    // FWindowWhenShown wait until they are shown.
    for (Control* child : FControls)
        if (child->FVisible || !child->FWindowWhenShown) child->CreateHandle();
    PlaceInZOrder();
    HandleCreated();
    // A layout held back earlier can now work with the real client area and the children's
    // windows.
    if (FAlignPending) Realign();
}

void Control::PlaceInZOrder() {
    // A new child window goes below its siblings: made in the siblings' order, the first is on top.
    // One made later (it was hidden) is moved to where it would have been: right below the nearest
    // earlier sibling that has a window.
    if (!FParent || !FHandle) return;
    const auto& siblings = FParent->FControls;
    const auto at = std::find(siblings.begin(), siblings.end(), this);
    if (at == siblings.end()) return;
    const auto made = [](const Control* c) { return c->FHandle != nullptr; };
    if (std::find_if(std::next(at), siblings.end(), made) == siblings.end()) return;  // already in place
    // A window without WS_CHILD is not part of the siblings' stacking order.
    if (!(::GetWindowLongW(FHandle, GWL_STYLE) & WS_CHILD)) return;
    // Stays in force when no earlier sibling has a window; otherwise the loop walks back to the
    // nearest one that does.
    HWND after = HWND_TOP;
    for (auto before = at; before != siblings.begin();)
        if (made(*--before)) {
            after = (*before)->FHandle;
            break;
        }
    ::SetWindowPos(FHandle, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Control::AttachHandle(HWND window) {
    FHandle = window;
    FDefWndProc = nullptr;
    ::SetPropW(window, ControlObjectProperty, this);
    UpdateNameProperty();
}

void Control::DetachHandle() {
    if (!FHandle) return;
    DisconnectAccessible();
    ::RemovePropW(FHandle, ControlObjectProperty);
    ::RemovePropW(FHandle, ControlNameProperty);
    if (FNameAtom) ::GlobalDeleteAtom(FNameAtom);
    FNameAtom = 0;
    // A subclassed system window gets its own procedure back for the rest of its life.
    if (FDefWndProc)
        ::SetWindowLongPtrW(FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FDefWndProc));
    FHandle = nullptr;
    FMouseInControl = false;
}

void Control::UpdateWindowStyles() {
    if (!FHandle) return;
    Ui::CreateParams p;
    CreateParams(p);
    // These bits are the window's current state, changed by the system and by ShowWindow or
    // EnableWindow, so they are taken from the live window and not from CreateParams.
    // WS_EX_LAYERED is kept likewise, as clearing it would drop the layer attributes. The closing
    // SetWindowPos makes the system apply the new frame.
    const DWORD keep = WS_VISIBLE | WS_DISABLED | WS_MAXIMIZE | WS_MINIMIZE;
    const DWORD current = static_cast<DWORD>(::GetWindowLongPtrW(FHandle, GWL_STYLE));
    ::SetWindowLongPtrW(FHandle, GWL_STYLE, (p.Style & ~keep) | (current & keep));
    const DWORD currentEx = static_cast<DWORD>(::GetWindowLongPtrW(FHandle, GWL_EXSTYLE));
    ::SetWindowLongPtrW(FHandle, GWL_EXSTYLE, p.ExStyle | (currentEx & WS_EX_LAYERED));
    ::SetWindowPos(FHandle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// With a window the message takes the normal way through SharedWindowProc, which catches
// exceptions. Without one WndProc is called directly, exceptions reach the caller, and
// DefaultHandler answers 0.
LRESULT Control::Perform(UINT message, WPARAM wParam, LPARAM lParam) {
    if (FHandle) return ::SendMessageW(FHandle, message, wParam, lParam);
    return WndProc(message, wParam, lParam);
}

LRESULT Control::DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!FHandle) return 0;
    if (FDefWndProc) return ::CallWindowProcW(FDefWndProc, FHandle, message, wParam, lParam);
    return ::DefWindowProcW(FHandle, message, wParam, lParam);
}

// --- Focus and painting

bool Control::Focused() const { return FHandle && ::GetFocus() == FHandle; }

// Looks at the visible and enabled state up the parents, not at windows, so it can be true before
// any window is made.
bool Control::CanFocus() const {
    for (const Control* c = this; c; c = c->FParent)
        if (!c->FVisible || !c->FEnabled) return false;
    return true;
}

// The form is told in any case, even when the control is not showing yet; the system focus moves
// just when it is.
void Control::SetFocus() {
    if (Form* form = ParentForm(); form && form != this) form->ControlFocused(this);
    if (Showing()) ::SetFocus(FHandle);
}

void Control::Invalidate() {
    // No background erase is requested, since the controls paint their whole area themselves.
    if (FHandle) ::InvalidateRect(FHandle, nullptr, FALSE);
}

void Control::Update() {
    if (FHandle) ::UpdateWindow(FHandle);
}

// Says whether the control keeps a key for itself or leaves it to the form's DialogKey. The system
// class answers through WM_GETDLGCODE: a single-line edit asks for the arrows but not for Tab, so
// Tab goes to the form.
bool Control::WantsKey(WORD key) {
    const LRESULT code = FHandle ? DefaultHandler(WM_GETDLGCODE, key, 0) : 0;
    if (code & DLGC_WANTALLKEYS) return true;
    switch (key) {
    case VK_TAB: return (code & DLGC_WANTTAB) != 0;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: return (code & DLGC_WANTARROWS) != 0;
    case VK_RETURN: return (code & (DLGC_WANTMESSAGE | DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
    case VK_ESCAPE: return (code & DLGC_WANTMESSAGE) != 0;
    // Keys without a meaning in dialogs count as wanted, so DialogKey sees Tab, the arrows, Enter
    // and Escape at most.
    default: return true;
    }
}

// --- Accessibility

std::wstring Control::AccessibleName() { return FAccessibleName.empty() ? DefaultAccessibleName() : FAccessibleName; }

void Control::SetAccessibleName(const std::wstring& name) {
    if (name == FAccessibleName) return;
    FAccessibleName = name;
    NotifyAccessible(EVENT_OBJECT_NAMECHANGE);
}

// A role of 0 means that none was set.
long Control::AccessibleRole() { return FAccessibleRole ? FAccessibleRole : DefaultAccessibleRole(); }

long Control::DefaultAccessibleRole() { return ROLE_SYSTEM_CLIENT; }

long Control::AccessibleState() {
    long state = 0;
    if (!FEnabled) state |= STATE_SYSTEM_UNAVAILABLE;
    if (!Showing()) state |= STATE_SYSTEM_INVISIBLE;
    if (FTabStop && CanFocus()) state |= STATE_SYSTEM_FOCUSABLE;
    // A control that holds the focus is reported as focusable even when it is not a tab stop.
    if (Focused()) state |= STATE_SYSTEM_FOCUSED | STATE_SYSTEM_FOCUSABLE;
    return state;
}

void Control::NotifyAccessible(DWORD event, long childId) {
    if (FHandle) ::NotifyWinEvent(event, FHandle, OBJID_CLIENT, childId);
}

LRESULT Control::AnswerGetObject(WPARAM wParam, LPARAM lParam) {
    // Other object ids (the window frame, the caret) are the system's.
    if (static_cast<LONG>(static_cast<DWORD>(lParam)) != OBJID_CLIENT) return DefaultHandler(WM_GETOBJECT, wParam, lParam);
    // A system class that answers for itself (the rich-text box on Windows) keeps its answer; one that
    // does not (the same box under Wine) would be an anonymous client area, and gets ours.
    if (FDefWndProc)
        if (const LRESULT own = DefaultHandler(WM_GETOBJECT, wParam, lParam)) return own;
    // Marshalling the object needs an apartment on the window's thread; it stays for the thread's life.
    static thread_local Core::ComScope apartment;
    if (!FAccessible) FAccessible = AccessibleObject::Create(*this, FHandle);
    return ::LresultFromObject(__uuidof(IAccessible), wParam, FAccessible);
}

void Control::DisconnectAccessible() {
    if (!FAccessible) return;
    // A client may hold on to the object after this reference is released, so it is disconnected
    // from the control first.
    FAccessible->Disconnect();
    FAccessible->Release();
    FAccessible = nullptr;
}

// --- Hooks

void Control::Resize() {
    if (OnResize) OnResize(this);
}
void Control::Click() {
    if (OnClick) OnClick(this);
}
void Control::DblClick() {
    if (OnDblClick) OnDblClick(this);
}
void Control::MouseDown(MouseButton button, ShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}
void Control::MouseUp(MouseButton button, ShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}
void Control::MouseMove(ShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}
void Control::MouseEnter() {
    if (OnMouseEnter) OnMouseEnter(this);
}
void Control::MouseLeave() {
    if (OnMouseLeave) OnMouseLeave(this);
}
// Returns false when there is no handler or it does not set handled; WndProc then lets the default
// procedure pass the wheel on.
bool Control::MouseWheel(ShiftState shift, int wheelDelta, POINT mousePos) {
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
    return handled;
}
// The key is passed by reference: a handler may replace it, or set it to 0 to stop
// HandleKeyMessage from going further. KeyUp and KeyPress work the same way.
void Control::KeyDown(WORD& key, ShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}
void Control::KeyUp(WORD& key, ShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
}
void Control::KeyPress(wchar_t& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}
void Control::DoEnter() {
    auto alive = FAlive;
    if (OnEnter) OnEnter(this);
    // After the control's own event the parents are told from the nearest outward; true means the
    // focus came in, and DoExit passes false.
    for (Control* parent = FParent; parent && *alive; parent = parent->FParent) parent->DescendantFocusChanged(this, true);
}
void Control::DoExit() {
    auto alive = FAlive;
    if (OnExit) OnExit(this);
    for (Control* parent = FParent; parent && *alive; parent = parent->FParent) parent->DescendantFocusChanged(this, false);
}

// --- Messages

LRESULT Control::HandleKeyMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // A key passes up to four stations: the form if it previews keys, the control, the form's
    // DialogKey for keys the control does not want, and the default procedure. Each of the first
    // three can end the journey, and the flag is tested because a handler may free the control.
    auto alive = FAlive;
    Form* form = ParentForm();
    const ShiftState shift = KeyboardShiftState();
    WORD key = static_cast<WORD>(wParam);
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    if (form && form != this && form->KeyPreview()) {
        down ? form->KeyDown(key, shift) : form->KeyUp(key, shift);
        if (!key || !*alive) return 0;
    }
    down ? KeyDown(key, shift) : KeyUp(key, shift);
    if (!key || !*alive) return 0;
    if (down && form && !WantsKey(key) && form->DialogKey(key, shift)) return 0;
    if (!*alive) return 0;
    // Passes on the key as the handlers left it, which may differ from wParam.
    return DefaultHandler(message, key, lParam);
}

LRESULT Control::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    if (message == AccessibleObject::ActionMessage()) {
        if (!FEnabled) return 0;
        if (wParam == 0)
            AccessibleDoDefaultAction();
        else
            AccessibleDoChildAction(static_cast<int>(wParam) - 1);
        return 0;
    }
    switch (message) {
    case WM_GETOBJECT: return AnswerGetObject(wParam, lParam);
    case WM_DESTROY:
        DisconnectAccessible();
        return DefaultHandler(message, wParam, lParam);
    case WM_WINDOWPOSCHANGED: {
        const LRESULT result = DefaultHandler(message, wParam, lParam);
        BoundsFromWindow();
        return result;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
        auto alive = FAlive;
        const MouseButton button = (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)   ? MouseButton::Left
                                   : (message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK) ? MouseButton::Right
                                                                                                : MouseButton::Middle;
        const bool dbl = message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
        if (FFlags.Contains(ControlFlag::CaptureMouse)) ::SetCapture(FHandle);
        if (button == MouseButton::Left) FClicked = FFlags.Contains(ControlFlag::ClickEvents);
        ShiftState shift = MouseShiftState(wParam);
        if (dbl) shift.Include(ShiftKey::Double);
        MouseDown(button, shift, x, y);
        if (dbl && button == MouseButton::Left && *alive) DblClick();
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        auto alive = FAlive;
        const MouseButton button = message == WM_LBUTTONUP   ? MouseButton::Left
                                   : message == WM_RBUTTONUP ? MouseButton::Right
                                                             : MouseButton::Middle;
        if (FFlags.Contains(ControlFlag::CaptureMouse) && ::GetCapture() == FHandle && !(wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)))
            ::ReleaseCapture();
        if (button == MouseButton::Left && FClicked) {
            FClicked = false;
            if (x >= 0 && y >= 0 && x < FWidth && y < FHeight) Click();
        }
        if (*alive) MouseUp(button, MouseShiftState(wParam), x, y);
        return 0;
    }
    case WM_MOUSEMOVE: {
        auto alive = FAlive;
        if (!FMouseInControl) {
            FMouseInControl = true;
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, FHandle, 0};
            ::TrackMouseEvent(&track);
            MouseEnter();
            if (!*alive) return 0;
        }
        MouseMove(MouseShiftState(wParam), x, y);
        return 0;
    }
    case WM_MOUSELEAVE:
        FMouseInControl = false;
        MouseLeave();
        return 0;
    case WM_MOUSEWHEEL:
        if (MouseWheel(MouseShiftState(GET_KEYSTATE_WPARAM(wParam)), GET_WHEEL_DELTA_WPARAM(wParam), POINT{x, y})) return 0;
        return DefaultHandler(message, wParam, lParam);  // passes it on to the parent
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: return HandleKeyMessage(message, wParam, lParam);
    case WM_CHAR: {
        wchar_t key = static_cast<wchar_t>(wParam);
        // A Tab that moved the focus must not also arrive as a character.
        if (key == L'\t' && !WantsKey(VK_TAB)) return 0;
        KeyPress(key);
        if (!key) return 0;
        return DefaultHandler(message, key, lParam);
    }
    case WM_SETFOCUS: {
        if (Form* form = ParentForm(); form && form != this) form->ControlFocused(this);
        const LRESULT result = DefaultHandler(message, wParam, lParam);
        auto alive = FAlive;
        DoEnter();
        if (*alive && !FDefWndProc && ::GetFocus() == FHandle)
            NotifyAccessible(EVENT_OBJECT_FOCUS, AccessibleFocusedChild() + 1);
        return result;
    }
    case WM_KILLFOCUS: {
        const LRESULT result = DefaultHandler(message, wParam, lParam);
        DoExit();
        return result;
    }
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && FCursor != Ui::Cursor::Default && reinterpret_cast<HWND>(wParam) == FHandle) {
            static const LPCWSTR ids[] = {IDC_ARROW,  IDC_ARROW,  IDC_IBEAM,  IDC_WAIT,     IDC_CROSS, IDC_HAND,        IDC_SIZEALL,
                                         IDC_SIZENS, IDC_SIZEWE, IDC_SIZENWSE, IDC_SIZENESW, IDC_NO,    IDC_APPSTARTING, IDC_HELP};
            ::SetCursor(::LoadCursorW(nullptr, ids[static_cast<int>(FCursor)]));
            return TRUE;
        }
        return DefaultHandler(message, wParam, lParam);
    case WM_COMMAND:
        if (lParam) {
            if (Control* child = FromHandle(reinterpret_cast<HWND>(lParam)); child && child != this)
                return child->ReflectedCommand(HIWORD(wParam));
        }
        return DefaultHandler(message, wParam, lParam);
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (Control* child = FromHandle(header->hwndFrom); child && child != this) return child->ReflectedNotify(header);
        return DefaultHandler(message, wParam, lParam);
    }
    default: return DefaultHandler(message, wParam, lParam);
    }
}

// --- CustomControl --------------------------------------------------------------------------------

const ClassInfo& CustomControl::StaticClass() {
    static const ClassInfo info = ClassBuilder<CustomControl>(L"CustomControl", &Control::StaticClass()).Build();
    return info;
}

CustomControl::CustomControl(Component* owner) : Control(owner) {
    // These flags switch on the mouse capture and the making of clicks in the button cases of
    // Control::WndProc.
    SetFlags({ControlFlag::CaptureMouse, ControlFlag::ClickEvents});
}

LRESULT CustomControl::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Claims the background is erased, as Paint covers the whole area; erasing first would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(Handle(), &ps);
        // Runs even when Paint throws; without EndPaint the painting would stay unfinished. The
        // canvas is declared later and so is gone before the device context is given back.
        Core::ScopeExit end([&] { ::EndPaint(Handle(), &ps); });
        Canvas canvas(dc);
        Paint(canvas);
        return 0;
    }
    case WM_PRINTCLIENT: {
        // The caller supplies the device context here, so there is no BeginPaint or EndPaint.
        Canvas canvas(reinterpret_cast<HDC>(wParam));
        Paint(canvas);
        return 0;
    }
    default: return Control::WndProc(message, wParam, lParam);
    }
}

// --- Panel ----------------------------------------------------------------------------------------

const ClassInfo& Panel::StaticClass() {
    static const ClassInfo info =
        ClassBuilder<Panel>(L"Panel", &CustomControl::StaticClass()).Color(L"Color", &Panel::Color, &Panel::SetColor).Build();
    return info;
}

Panel::Panel(Component* owner) : CustomControl(owner) { SetBounds(0, 0, 185, 41); }

void Panel::Paint(Canvas& canvas) { canvas.FillRect(ClientRect(), Color()); }

// --- Outside view ---------------------------------------------------------------------------------

std::wstring ControlNameOf(HWND window) {
    // Works for windows of other processes too, because the property holds an atom and no pointer.
    // A window without the property gives an empty name.
    const auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(::GetPropW(window, ControlNameProperty)));
    if (!atom) return {};
    // An atom's name has at most 255 characters, so it fits together with its terminator.
    wchar_t name[256];
    const UINT length = ::GlobalGetAtomNameW(atom, name, 256);
    return std::wstring(name, length);
}

// Searches depth first, the root before its children and these from the top of the stacking order
// down, and returns the first match. Case is ignored, and an empty name finds nothing.
HWND FindControlByName(HWND root, std::wstring_view name) {
    if (!root || name.empty()) return nullptr;
    if (Core::SameText(ControlNameOf(root), name)) return root;
    for (HWND child = ::GetWindow(root, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (HWND found = FindControlByName(child, name)) return found;
    return nullptr;
}

}  // namespace Ui
