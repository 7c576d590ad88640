#pragma once
// Windowed controls. Every control is a real window (a child window, or a top-level one for forms);
// one shared window procedure finds the control object of a window and calls its WndProc, catching
// every exception there and handing it to the application's exception hook.
//
// Windows are made when first needed: a form's when it is shown, a child's together with its
// parent's (or when it is put on a parent that already has one). Until then the properties live in
// the object, so layouts can be read before any window exists.
//
// Alignment: children with Align Top, Bottom, Left, Right or Client are placed in that order inside
// the parent's client area less its Padding, each group in the order of its current position, each
// child keeping its Margins free around it when AlignWithMargins is on.
//
// Outside view: each control's window carries its component name in the window property
// ControlNameProperty ("VelsName") as a global atom, so a test driver in another process finds it
// with FindControlByName, or reads it with GlobalGetAtomNameW(GetPropW(hwnd, L"VelsName")).
#include "Ui.Components.h"
#include "Ui.Graphics.h"
#include <windows.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ui {

class Form;

// The resolution layouts and code give their lengths in (100 % display scale).
inline constexpr int DesignPixelsPerInch = 96;

enum class Align { None, Top, Bottom, Left, Right, Client };
const EnumInfo& EnumInfoOf(Align);
enum class Cursor { Default, Arrow, IBeam, Wait, Cross, Hand, SizeAll, SizeNS, SizeWE, SizeNWSE, SizeNESW, No, AppStarting, Help };
const EnumInfo& EnumInfoOf(Cursor);
enum class MouseButton { Left, Right, Middle };
const EnumInfo& EnumInfoOf(MouseButton);
enum class ShiftKey { Shift, Alt, Ctrl, Left, Right, Middle, Double };
const EnumInfo& EnumInfoOf(ShiftKey);
using ShiftState = EnumSet<ShiftKey>;
// The keyboard's shift keys now.
ShiftState KeyboardShiftState();

using NotifyEvent = std::function<void(Component* Sender)>;
using MouseEvent = std::function<void(Component* Sender, MouseButton Button, ShiftState Shift, int X, int Y)>;
using MouseMoveEvent = std::function<void(Component* Sender, ShiftState Shift, int X, int Y)>;
using MouseWheelEvent = std::function<void(Component* Sender, ShiftState Shift, int WheelDelta, POINT MousePos, bool& Handled)>;
using KeyEvent = std::function<void(Component* Sender, WORD& Key, ShiftState Shift)>;
using KeyPressEvent = std::function<void(Component* Sender, wchar_t& Key)>;

// Four side values: a control's Margins (kept free around it when aligned) or Padding (kept free
// inside it for its aligned children). Published: Left, Top, Right, Bottom.
class Margins : public Persistent {
public:
    explicit Margins(int all = 0) : FLeft(all), FTop(all), FRight(all), FBottom(all) {}
    static const ClassInfo& StaticClass();
    const ClassInfo& GetClass() const override { return StaticClass(); }

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Right() const { return FRight; }
    int Bottom() const { return FBottom; }
    void SetLeft(int v) { SetBounds(v, FTop, FRight, FBottom); }
    void SetTop(int v) { SetBounds(FLeft, v, FRight, FBottom); }
    void SetRight(int v) { SetBounds(FLeft, FTop, v, FBottom); }
    void SetBottom(int v) { SetBounds(FLeft, FTop, FRight, v); }
    void SetBounds(int left, int top, int right, int bottom);
    void Assign(const Margins& source) { SetBounds(source.FLeft, source.FTop, source.FRight, source.FBottom); }

    // Raised after every change.
    std::function<void(Margins*)> OnChange;

private:
    int FLeft, FTop, FRight, FBottom;
};

// The window property that carries a control's name (a global atom).
inline constexpr wchar_t ControlNameProperty[] = L"VelsName";

// What CreateWindowEx gets; controls adjust it in Control::CreateParams.
struct CreateParams {
    // Empty: the framework's own window class. Anything else (a system class such as "EDIT") is
    // created as it is and subclassed.
    std::wstring ClassName;
    std::wstring Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    HWND Parent = nullptr;
};

// One simple element inside a control (an item of a list, a row of a menu) as assistive technology
// sees it: MSAA role and state (oleacc.h constants), its rectangle in the control's client area.
struct AccessibleElement {
    std::wstring Name;
    long Role = 0;
    long State = 0;
    RECT Bounds{};
    std::wstring DefaultAction;
};

class AccessibleObject;

enum class ControlFlag { CaptureMouse, ClickEvents };
using ControlFlags = EnumSet<ControlFlag>;

class Control : public Component {
public:
    explicit Control(Component* owner);
    ~Control() override;

    static const ClassInfo& StaticClass();
    const ClassInfo& GetClass() const override { return StaticClass(); }

    // --- Tree ---
    Control* Parent() const { return FParent; }
    virtual void SetParent(Control* parent);
    const std::vector<Control*>& Controls() const { return FControls; }
    int ControlCount() const { return static_cast<int>(FControls.size()); }
    // The form this control sits on (itself for a form), or null.
    Form* ParentForm() const;
    bool ContainsControl(const Control* control) const;
    // Above or below its siblings (order of the Controls list and of the windows).
    void BringToFront();
    void SendToBack();

    // --- Bounds: relative to the parent's client area (a form's to the screen) ---
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
    void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
    void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
    void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    RECT BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
    void SetBoundsRect(const RECT& r) { SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top); }
    virtual int ClientWidth() const;
    virtual int ClientHeight() const;
    virtual void SetClientWidth(int value);
    virtual void SetClientHeight(int value);
    RECT ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }

    // --- Display scale ---
    // Lengths (bounds, font, margins, padding and what derived controls keep) are in pixels at
    // PixelsPerInch: DesignPixelsPerInch for layouts and code, the display's once a form is shown.
    int PixelsPerInch() const { return FPixelsPerInch; }
    // A length written at DesignPixelsPerInch, at this control's resolution.
    int Scaled(int value) const { return ::MulDiv(value, FPixelsPerInch, DesignPixelsPerInch); }
    // Multiplies every length of this control and of its children by M / D; ScaleChanged lets derived
    // controls scale what they keep.
    void ScaleBy(int M, int D);
    // ScaleBy(dpi, PixelsPerInch()).
    void ScaleToPixelsPerInch(int dpi);
    // Derived lengths of the control after ScaleBy; the default scales the font.
    virtual void ScaleChanged(float Scaling);

    // --- State ---
    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // While hidden, the control has no window (nor have its children): it is made when the control is
    // first shown or its window is asked for. For parts that are rarely shown at once, such as the
    // pages of a wizard: a form then opens with the windows of what it shows.
    void SetWindowWhenShown(bool value) { FWindowWhenShown = value; }
    // Visible here and in every parent, with a window.
    bool Showing() const;
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool value);
    const std::wstring& Text() const { return FText; }
    void SetText(const std::wstring& text);
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    Ui::Font& Font() { return FFont; }
    const Ui::Font& Font() const { return FFont; }
    Ui::Font* FontObject() { return &FFont; }
    Ui::Cursor Cursor() const { return FCursor; }
    void SetCursor(Ui::Cursor cursor) { FCursor = cursor; }
    const std::wstring& Hint() const { return FHint; }
    void SetHint(const std::wstring& hint) { FHint = hint; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value) { FShowHint = value; }
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool value);
    // Tab order among the siblings: lower first; -1 (the start value) keeps creation order.
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int value) { FTabOrder = value; }

    // --- Alignment ---
    Ui::Align Align() const { return FAlign; }
    void SetAlign(Ui::Align align);
    bool AlignWithMargins() const { return FAlignWithMargins; }
    void SetAlignWithMargins(bool value);
    Ui::Margins& Margins() { return FMargins; }
    Ui::Margins* MarginsObject() { return &FMargins; }
    Ui::Margins& Padding() { return FPadding; }
    Ui::Margins* PaddingObject() { return &FPadding; }
    // Places the aligned children again (postponed while loading or while alignment is disabled).
    void Realign();
    void DisableAlign() { ++FAlignLevel; }
    void EnableAlign();

    // --- Window ---
    // The window, made when first needed; throws Core::Exception for a control without parent.
    HWND Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded() { Handle(); }
    // The control of a window made by this framework (in this process), or null.
    static Control* FromHandle(HWND window);
    // Sends a message to the window (or straight to WndProc before the window exists).
    LRESULT Perform(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // --- Focus and painting ---
    bool Focused() const;
    bool CanFocus() const;
    void SetFocus();
    void Invalidate();
    void Update();
    void Repaint() { Invalidate(); Update(); }

    // Whether the control takes this key itself rather than letting its form handle it (Tab and the
    // arrow keys move the focus, Enter presses the default button, Escape the cancel button). The
    // default asks the window class (WM_GETDLGCODE).
    virtual bool WantsKey(WORD key);
    // A push button that Enter anywhere on its form presses (unless a control that takes Enter itself
    // has the focus), or that Escape presses.
    virtual bool IsDefaultButton() const { return false; }
    virtual bool IsCancelButton() const { return false; }

    // The window procedure of this control: handle what you need, pass the rest to the base class.
    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

    // --- Events (published) ---
    NotifyEvent OnClick, OnDblClick, OnResize, OnEnter, OnExit, OnMouseEnter, OnMouseLeave;
    MouseEvent OnMouseDown, OnMouseUp;
    MouseMoveEvent OnMouseMove;
    MouseWheelEvent OnMouseWheel;
    KeyEvent OnKeyDown, OnKeyUp;
    KeyPressEvent OnKeyPress;

    void SetName(const std::wstring& name) override;
    void Loaded() override;

    // --- Accessibility ---
    // What a screen reader hears of the control (WM_GETOBJECT is answered by Ui.Accessible). An
    // explicit name or role (published AccessibleName; AccessibleRole 0 = the class's own) wins
    // over what the control kind says.
    std::wstring AccessibleName();
    const std::wstring& ExplicitAccessibleName() const { return FAccessibleName; }
    void SetAccessibleName(const std::wstring& name);
    long AccessibleRole();
    void SetAccessibleRole(long role) { FAccessibleRole = role; }
    // The base states (unavailable, invisible, focusable, focused) plus the kind's own.
    virtual long AccessibleState();
    // The value of an edit or a progress bar; none for a control without one.
    virtual std::optional<std::wstring> AccessibleValue() { return std::nullopt; }
    // The verb of the default action ("" when there is none) and the action itself, run from the
    // message loop (never inside the screen reader's call).
    virtual std::wstring AccessibleDefaultAction() { return {}; }
    virtual void AccessibleDoDefaultAction() {}
    // Simple elements (child ids 1..n for a screen reader, 0-based here).
    virtual int AccessibleChildCount() { return 0; }
    virtual AccessibleElement AccessibleChild(int index) { (void)index; return {}; }
    virtual void AccessibleDoChildAction(int index) { (void)index; }
    // The element that has the keyboard within the control, or -1.
    virtual int AccessibleFocusedChild() { return -1; }
    // Tells listening assistive technology about a change (NotifyWinEvent on the client object).
    void NotifyAccessible(DWORD event, long childId = 0);

protected:
    virtual std::wstring DefaultAccessibleName() { return FText; }
    // ROLE_SYSTEM_CLIENT unless the kind says better.
    virtual long DefaultAccessibleRole();
    virtual void CreateParams(Ui::CreateParams& params);
    // The window of the parent for CreateParams (a form overrides this: its owner window).
    virtual HWND ParentWindow();
    // After the window and those of the children exist.
    virtual void HandleCreated() {}
    // The window procedure of the window class: DefWindowProc, or a system class's own.
    LRESULT DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam);

    virtual void Resize();
    virtual void Moved() {}
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(MouseButton button, ShiftState shift, int x, int y);
    virtual void MouseUp(MouseButton button, ShiftState shift, int x, int y);
    virtual void MouseMove(ShiftState shift, int x, int y);
    virtual void MouseEnter();
    virtual void MouseLeave();
    // True when handled; the default raises OnMouseWheel.
    virtual bool MouseWheel(ShiftState shift, int wheelDelta, POINT mousePos);
    virtual void KeyDown(WORD& key, ShiftState shift);
    virtual void KeyUp(WORD& key, ShiftState shift);
    virtual void KeyPress(wchar_t& key);
    virtual void DoEnter();
    virtual void DoExit();
    virtual void VisibleChanged() {}
    virtual void EnabledChanged() {}
    virtual void TextChanged() {}
    virtual void FontChanged();
    virtual void ColorChanged() { Invalidate(); }
    // Places the aligned children inside rect (the client area less the padding).
    virtual void AlignControls(RECT& rect);
    // On every parent, after a control inside it took the keyboard focus or lost it.
    virtual void DescendantFocusChanged(Control* control, bool focused) { (void)control, (void)focused; }
    // On every parent, after the keyboard (Tab, the arrow keys) moved the focus to a control inside it:
    // a scrolling parent brings it into view.
    virtual void BringIntoView(Control* control) { (void)control; }
    // On the parent, after a child was put on it, taken off it, moved or resized (aligned or not).
    virtual void ChildBoundsChanged(Control* child) { (void)child; }
    // A notification (WM_COMMAND, WM_NOTIFY) that a system-class child sent to this parent.
    virtual LRESULT ReflectedCommand(WORD /*code*/) { return 0; }
    virtual LRESULT ReflectedNotify(NMHDR* /*header*/) { return 0; }

    bool MouseInControl() const { return FMouseInControl; }
    ControlFlags Flags() const { return FFlags; }
    void SetFlags(ControlFlags flags) { FFlags = flags; }
    // Shared with callbacks that may free this control: false once it is being destroyed.
    std::shared_ptr<const bool> AliveToken() const { return FAlive; }
    // Frees the child controls and the window now (destructors of derived classes may want this
    // before their own members go).
    void DestroyChildrenAndWindow();
    // Applies style changes to an existing window (frame recalculated).
    void UpdateWindowStyles();

private:
    friend LRESULT CALLBACK SharedWindowProc(HWND, UINT, WPARAM, LPARAM);
    friend class Form;
    void CreateHandle();
    void PlaceInZOrder();
    void AttachHandle(HWND window);
    void DetachHandle();
    void UpdateNameProperty();
    void InsertControl(Control* child);
    void RemoveControl(Control* child);
    void RequestParentAlign();
    void BoundsFromWindow();
    LRESULT HandleKeyMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT AnswerGetObject(WPARAM wParam, LPARAM lParam);
    void DisconnectAccessible();

    Control* FParent = nullptr;
    std::vector<Control*> FControls;
    HWND FHandle = nullptr;
    // The procedure of the system window class this control subclasses; null for a window of our own class.
    WNDPROC FDefWndProc = nullptr;
    ATOM FNameAtom = 0;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    int FPixelsPerInch = DesignPixelsPerInch;
    bool FVisible = true;
    bool FWindowWhenShown = false;
    bool FEnabled = true;
    bool FTabStop = false;
    int FTabOrder = -1;
    std::wstring FText;
    TColor FColor = clBtnFace;
    Ui::Font FFont;
    Ui::Cursor FCursor = Ui::Cursor::Default;
    std::wstring FHint;
    bool FShowHint = false;
    Ui::Align FAlign = Ui::Align::None;
    bool FAlignWithMargins = false;
    Ui::Margins FMargins;
    Ui::Margins FPadding;
    int FAlignLevel = 0;
    bool FAligning = false;
    bool FAlignPending = false;
    bool FMouseInControl = false;
    bool FClicked = false;
    ControlFlags FFlags;
    std::wstring FAccessibleName;
    long FAccessibleRole = 0;
    AccessibleObject* FAccessible = nullptr;  // one reference held while the window lives
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// A control that paints itself completely: Windows never erases its background, and WM_PAINT (and
// WM_PRINTCLIENT) call Paint with a canvas over the window's DC.
class CustomControl : public Control {
public:
    explicit CustomControl(Component* owner);
    static const ClassInfo& StaticClass();
    const ClassInfo& GetClass() const override { return StaticClass(); }
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    virtual void Paint(Canvas& canvas) { (void)canvas; }
};

// A plain container filled with its Color. Published in addition: Color.
class Panel : public CustomControl {
public:
    explicit Panel(Component* owner);
    static const ClassInfo& StaticClass();
    const ClassInfo& GetClass() const override { return StaticClass(); }

protected:
    void Paint(Canvas& canvas) override;
};

// The name a window carries in ControlNameProperty, or "" (works on other processes' windows).
std::wstring ControlNameOf(HWND window);
// Root itself or the first descendant window (depth first) whose name matches, ignoring case; null
// when none.
HWND FindControlByName(HWND root, std::wstring_view name);

}  // namespace Ui
