/*
 * Shows popup menus with nested submenus, each open level being a borderless layered window with a
 * surface that draws the rows. ShowAt creates the window on first use, has PaintItems paint and
 * measure the rows, then places and animates it; the row rectangles left by painting serve the
 * pointer's hit test and the position of submenus. A submenu is an item with items of its own,
 * linked to its opener by FParentPopup, and closing runs along that chain in either direction.
 * FHoverOver is the one highlight shared by pointer, keyboard and accessibility. While a root menu
 * is open, two thread hooks close it on outside clicks and send menu keys to its deepest level.
 */
#include "Wisp.PopupMenu.h"
#include <windows.h>
#include <oleacc.h>
#include "Wisp.Animation.Component.h"
#include "Wisp.BlurMaterial.h"
#include "Wisp.Graphics.h"
#include "Wisp.IconGlyphs.h"
#include "Wisp.ThemeManager.h"
#include "Ui.Application.h"
#include "Ui.Forms.h"
#include "Ui.Layout.h"
#include <algorithm>
#include <cmath>

namespace Wisp {

namespace {

// In design units: the layout passes these sizes through Px, so at twice the design scale a row
// takes 70 pixels.
constexpr int RowHeight = 35;
constexpr int MinimumMenuWidth = 215;
// Pixels of this colour become transparent: they round the window's corners.
constexpr FXColor ColorKey = 0x00FF0083;  // #8300FF
constexpr FXColor DisabledText = 0x808080;
constexpr wchar_t RadioGlyph = 0xE915, CheckGlyph = 0xE73E, ChevronGlyph = 0xE76C;

RECT VirtualDesktop() {
    // The origin can be negative, when a monitor lies left of or above the primary one, so the
    // right and bottom edges are origin plus size.
    const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN), y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

RECT WorkArea() {
    RECT r{};
    // This is the primary monitor's area without the taskbar; if the query fails, that monitor's
    // full size stands in.
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) r = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    return r;
}

// An item with a submenu has no check state, even if Checked is set: a click on it opens the
// submenu instead of toggling it.
bool HasCheckState(const FXPopupContainer& item) {
    return item.Items().Count() == 0 && (item.AutoCheck() || item.Checked() || item.RadioItem());
}

// Items the keyboard and the pointer can land on.
bool Selectable(const FXPopupContainer& item) { return item.Visible() && item.Enabled() && !item.IsSeparatorText(); }

// Open root menus. While any is open, a mouse hook of this thread closes a menu chain when a button
// goes down on a window outside it: without a window manager (Wine under plain X) clicking another
// window of the program does not move the activation, so focus loss alone would keep the menu open.
std::vector<FXPopupComponent*>& OpenRoots() {
    // The list and the two hook handles below are plain statics without a lock, and the hooks are
    // installed for the calling thread, so menus have to be opened and closed on one thread.
    static std::vector<FXPopupComponent*> roots;
    return roots;
}
HHOOK& MouseHook() {
    static HHOOK hook = nullptr;
    return hook;
}
HHOOK& KeyboardHook() {
    static HHOOK hook = nullptr;
    return hook;
}

}  // namespace

// --- The menu window ----------------------------------------------------------------------------------------

class FXPopupComponent::MenuWindow : public Ui::Form {
public:
    // The menu owns the window. The size given here is a placeholder until ShowAt has measured the
    // rows; alpha blending is on from the start because opening begins fully transparent.
    explicit MenuWindow(FXPopupComponent* Menu) : Ui::Form(Menu), FMenu(Menu) {
        SetCaption(L"Popup Menu");
        SetBorderStyle(Ui::BorderStyle::None);
        SetPosition(Ui::FormPosition::Designed);
        SetAlphaBlend(true);
        Font().SetName(ThemeManager().FormFont());
        Font().SetHeight(ThemeManager().FormFontHeight());
        SetBounds(0, 0, MinimumMenuWidth, 10);
    }
    void SetAlpha(int Value) {
        SetAlphaBlendValue(Value);
        ApplyKey();
    }
    // The form's own alpha handling knows no colour key: it is put back after every change.
    void ApplyKey() {
        // Without a handle there is nothing to set; ShowAt calls this again once the window is up.
        if (!HandleAllocated()) return;
        // Must equal ColorKey, the colour PaintItems draws the corners with. A COLORREF holds red
        // in its low byte, so these three parts give 0x00FF0083; if the two differed, the corners
        // would show in that colour.
        const COLORREF key = RGB(0x83, 0x00, 0xFF);
        ::SetLayeredWindowAttributes(Handle(), key, static_cast<BYTE>(AlphaBlendValue()), LWA_ALPHA | LWA_COLORKEY);
    }
    bool DialogKey(WORD, Ui::ShiftState) override { return false; }

    // A popup menu whose rows are its simple elements; the highlighted row has the keyboard.
    int AccessibleChildCount() override { return FMenu->Items().Count(); }
    // Index counts from 0 here, whereas NotifyAccessible is given the index plus 1, since
    // accessibility child number 0 means the window itself. An index out of range yields an empty
    // element.
    Ui::AccessibleElement AccessibleChild(int Index) override {
        Ui::AccessibleElement element;
        if (Index < 0 || Index >= FMenu->Items().Count()) return element;
        const FXPopupItem& item = *FMenu->Items()[Index];
        if (item.IsSeparatorText()) {
            element.Role = ROLE_SYSTEM_SEPARATOR;
        } else {
            element.Name = item.Text();
            element.Role = ROLE_SYSTEM_MENUITEM;
            element.State = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
            if (!item.Enabled()) element.State |= STATE_SYSTEM_UNAVAILABLE;
            if (item.Checked()) element.State |= STATE_SYSTEM_CHECKED;
            if (item.Items().Count() > 0) element.State |= STATE_SYSTEM_HASPOPUP;
            // The window itself holds the real keyboard focus, so the highlighted row is reported
            // as the focused one.
            if (Index == FMenu->FHoverOver) element.State |= STATE_SYSTEM_FOCUSED | STATE_SYSTEM_HOTTRACKED;
            element.DefaultAction = item.Items().Count() > 0 ? L"Open" : L"Execute";
        }
        if (!item.Visible()) element.State |= STATE_SYSTEM_INVISIBLE;
        element.Bounds = item.Bounds();
        return element;
    }
    // Does what DefaultAction announces: a row with a submenu opens it, another one is activated.
    // Both calls check again that the row can be used.
    void AccessibleDoChildAction(int Index) override {
        if (Index < 0 || Index >= FMenu->Items().Count()) return;
        if (FMenu->Items()[Index]->Items().Count() > 0)
            FMenu->OpenItem(Index);
        else
            FMenu->ActivateItem(Index);
    }
    int AccessibleFocusedChild() override { return FMenu->FHoverOver; }

    LRESULT WndProc(UINT Message, WPARAM wParam, LPARAM lParam) override {
        switch (Message) {
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                // The base form finishes its own handling first, because Deactivated may close the
                // whole chain. For a window losing activation, lParam holds the one that gains it.
                const LRESULT result = Ui::Form::WndProc(Message, wParam, lParam);
                FMenu->Deactivated(reinterpret_cast<HWND>(lParam));
                return result;
            }
            // When a level becomes active again, the submenus opened from it close, while the
            // level itself stays.
            if (FMenu->OpenChild()) FMenu->CloseWindowsForward(false);
            break;
        // Activates the window and still delivers the click, so a single press is enough to use a
        // row.
        case WM_MOUSEACTIVATE: return MA_ACTIVATE;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // The keys end here. Passing them on would let the default window procedure act on
            // system keys, such as Alt+F4 closing the window.
            FMenu->KeyDown(static_cast<WORD>(wParam));
            return 0;
        case WM_MOUSEWHEEL:
            FMenu->Wheel(GET_WHEEL_DELTA_WPARAM(wParam));
            return 0;
        default: break;
        }
        return Ui::Form::WndProc(Message, wParam, lParam);
    }

protected:
    std::wstring DefaultAccessibleName() override { return {}; }
    long DefaultAccessibleRole() override { return ROLE_SYSTEM_MENUPOPUP; }
    void CreateParams(Ui::CreateParams& Params) override {
        Ui::Form::CreateParams(Params);
        // The style is replaced outright, which drops any frame the form would have had, while the
        // extended styles are added. WS_EX_LAYERED is required for the alpha and the colour key,
        // and WS_EX_TOOLWINDOW keeps the menu off the taskbar.
        Params.Style = WS_POPUP | WS_CLIPCHILDREN;
        Params.ExStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED;
    }

private:
    FXPopupComponent* FMenu;
};

// --- FXPopupItems ---------------------------------------------------------------------------------------------

FXPopupItems::FXPopupItems(FXPopupContainer* Owner) : FXPersistent(Owner), FContainer(Owner) {}

const Ui::ClassInfo& FXPopupItems::StaticClass() {
    // Count has a getter and no setter here, because it follows from the list.
    static const Ui::ClassInfo info = Ui::ClassBuilder<FXPopupItems>(L"FXPopupItems", &FXPersistent::StaticClass())
                                          .Integer(L"Count", &FXPopupItems::Count)
                                          .Build();
    return info;
}

int FXPopupItems::IndexOf(const std::wstring& Text) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Text() == Text) return static_cast<int>(i);
    return -1;
}

int FXPopupItems::IndexOf(const FXPopupItem* Item) const {
    const auto found = std::find(FItems.begin(), FItems.end(), Item);
    return found == FItems.end() ? -1 : static_cast<int>(found - FItems.begin());
}

void FXPopupItems::Add(FXPopupItem* Item) {
    // A null or an item already in the list is ignored, so one item cannot appear twice.
    if (!Item || IndexOf(Item) >= 0) return;
    // The container becomes the owner as well, in line with its destructor, which deletes the
    // listed items.
    if (Item->Owner() != FContainer) FContainer->InsertComponent(Item);
    FItems.push_back(Item);
}

FXPopupItem* FXPopupItems::AddNew() {
    // The item gets the container as its owner at once, and being new it needs no search for
    // duplicates.
    auto* item = new FXPopupItem(FContainer);
    FItems.push_back(item);
    return item;
}

void FXPopupItems::Delete(int Index, bool AndFree) {
    if (Index < 0 || Index >= Count()) return;
    FXPopupItem* item = FItems[static_cast<size_t>(Index)];
    // Taken off the list before it is deleted, so the list does not hold a dangling pointer while
    // the item's destructor runs. Without AndFree the item lives on, off the list but with its
    // owner unchanged.
    FItems.erase(FItems.begin() + Index);
    if (AndFree) delete item;
}

void FXPopupItems::Clear(bool AndFree) {
    if (!AndFree) return;
    // From the end backwards, so that a removal does not shift the indexes still to come.
    for (int i = Count() - 1; i >= 0; --i) Delete(i, true);
}

// --- FXPopupContainer ------------------------------------------------------------------------------------------

FXPopupContainer::FXPopupContainer(Ui::Component* Owner) : FXComponent(Owner) {}

// The items go while FItems still exists; each deletion takes its entry off that list.
FXPopupContainer::~FXPopupContainer() { FItems.Clear(true); }

const Ui::ClassInfo& FXPopupContainer::StaticClass() {
    using C = FXPopupContainer;
    static const Ui::ClassInfo info = Ui::ClassBuilder<C>(L"FXPopupContainer", &FXComponent::StaticClass())
                                          .String(L"Text", &C::Text, &C::SetText)
                                          .String(L"Hint", &C::Hint, &C::SetHint)
                                          .Boolean(L"AutoCheck", &C::AutoCheck, &C::SetAutoCheck)
                                          .Boolean(L"Checked", &C::Checked, &C::SetChecked)
                                          .Boolean(L"Enabled", &C::Enabled, &C::SetEnabled)
                                          .Boolean(L"IsDefault", &C::IsDefault, &C::SetIsDefault)
                                          .Boolean(L"RadioItem", &C::RadioItem, &C::SetRadioItem)
                                          .Boolean(L"Visible", &C::Visible, &C::SetVisible)
                                          .Object(L"Image", [](C& c) { return &c.Image(); })
                                          .Object(L"Items", [](C& c) { return &c.Items(); })
                                          .String(L"Shortcut", &C::Shortcut, &C::SetShortcut)
                                          .Event(L"OnClick", &C::OnClick)
                                          .Event(L"OnHover", &C::OnHover)
                                          .Event(L"OnCheck", &C::OnCheck)
                                          .Build();
    return info;
}

// Catches items that are destroyed by someone other than Delete; their pointers would otherwise
// stay in the list and be painted. The comparison is by address alone, so a component that is no
// item matches nothing.
void FXPopupContainer::Notification(Ui::Component* AComponent, Ui::Operation Operation) {
    FXComponent::Notification(AComponent, Operation);
    if (Operation != Ui::Operation::Remove) return;
    auto& list = FItems.FItems;
    list.erase(std::remove(list.begin(), list.end(), AComponent), list.end());
}

void FXPopupContainer::SetName(const std::wstring& Name) {
    // Read before the base call replaces it; afterwards a caption that merely mirrors the name
    // could not be told from one set on purpose.
    const std::wstring old = this->Name();
    FXComponent::SetName(Name);
    // The caption starts as the name and follows it until it is set otherwise.
    if (FText.empty() || FText == old) FText = Name;
}

// Checking a radio item clears the others of its group, and a group is an unbroken run of radio
// items in the same list. With radio items A and B, a separator, then C and D, checking B clears A
// and stops at the separator, so C and D keep their state. No event is raised here; ActivateItem
// raises OnCheck.
void FXPopupContainer::SetChecked(bool Value) {
    FChecked = Value;
    // Clearing a radio item leaves its neighbours alone, so code can leave a group with nothing
    // checked.
    if (!FRadioItem || !Value) return;
    auto* container = dynamic_cast<FXPopupContainer*>(Owner());
    auto* self = dynamic_cast<FXPopupItem*>(this);
    if (!container || !self) return;
    const FXPopupItems& list = container->Items();
    const int index = list.IndexOf(self);
    if (index < 0) return;
    // Writes the field directly: going through SetChecked is not needed to clear a neighbour and
    // would add nothing.
    for (int k = index - 1; k >= 0 && list[k]->RadioItem(); --k) list[k]->FChecked = false;
    for (int k = index + 1; k < list.Count() && list[k]->RadioItem(); ++k) list[k]->FChecked = false;
}

// --- FXPopupComponent ------------------------------------------------------------------------------------------

FXPopupComponent::FXPopupComponent(Ui::Component* Owner) : FXPopupContainer(Owner), FDrawColors(std::make_shared<FXColorSet>()) {
    FAnimation = new FXIntAnim(this);
    FAnimation->SetKind(FXAnimationKind::ReverseExpo);
    FAnimation->SetDuration(0.15f);
    FAnimation->SetLatencyAdjustments(true);
    FAnimation->SetLatencyCanSkipSteps(true);
    // The range for fading, where the value is the window's alpha. StartAnimation sets the range
    // anew for each opening, since the growing kinds run over heights instead.
    FAnimation->SetStartValue(0);
    FAnimation->SetEndValue(255);
    FAnimation->OnStep = [this](Ui::Component*, int, int) { AnimationStep(); };
}

FXPopupComponent::~FXPopupComponent() {
    // First of all, so that neither hook can reach this object through the list of open roots
    // while it is being taken apart.
    WatchOutsideClicks(false);
    // The window calls back into this object: it goes before the members do.
    FAnimation->Stop();
    delete FForm;
    FForm = nullptr;
    // The surface was created with the window as its owner and went with it, so the pointer is
    // just cleared.
    FGlassBlur = nullptr;
    delete FAnimation;
    FAnimation = nullptr;
}

const Ui::ClassInfo& FXPopupComponent::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXPopupComponent>(L"FXPopupComponent", &FXPopupContainer::StaticClass()).Build();
    return info;
}

bool FXPopupComponent::IsOpen() const { return FForm && FForm->HandleAllocated() && FForm->Visible(); }

// An FXPopupMenu is its own FParentMenu, and OpenItem hands that pointer down to submenus. The
// climb covers chains whose top is not an FXPopupMenu, where FParentMenu stays null.
FXPopupComponent* FXPopupComponent::Root() {
    if (FParentMenu) return FParentMenu;
    FXPopupComponent* level = this;
    while (level->FParentPopup) level = level->FParentPopup;
    return level;
}

// Asks the items themselves instead of keeping a pointer, so the answer stays right however a
// submenu was closed. Null means this is the deepest open level.
FXPopupComponent* FXPopupComponent::OpenChild() const {
    for (int i = 0; i < Items().Count(); ++i)
        if (Items()[i]->IsOpen()) return Items()[i];
    return nullptr;
}

int FXPopupComponent::OpenItemIndex() const {
    for (int i = 0; i < Items().Count(); ++i)
        if (Items()[i]->IsOpen()) return i;
    return -1;
}

LRESULT CALLBACK FXPopupComponent::WatchMouse(int Code, WPARAM wParam, LPARAM lParam) {
    // Copied before any menu closes: closing the last root removes the hook and clears the static
    // handle.
    const HHOOK hook = MouseHook();
    if (Code == HC_ACTION) {
        switch (wParam) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN: {
            const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
            // The hook reports the innermost window under the pointer, while the chain is made of
            // top-level windows. A null target belongs to no chain and so closes the menus.
            const HWND target = info && info->hwnd ? ::GetAncestor(info->hwnd, GA_ROOT) : nullptr;
            try {
                // Closing a menu takes it off the live list, so the loop runs over a copy.
                const std::vector<FXPopupComponent*> roots = OpenRoots();
                for (FXPopupComponent* root : roots) {
                    // Closing an earlier root may have removed this one, or even destroyed it, so
                    // it is looked up in the live list before it is used.
                    if (std::find(OpenRoots().begin(), OpenRoots().end(), root) == OpenRoots().end()) continue;
                    if (!root->IsOpen() || root->ChainHasWindow(target)) continue;
                    // CloseWindowsBackwards climbs from where it starts, so it is started at the
                    // deepest level to take in the whole chain.
                    FXPopupComponent* deepest = root;
                    while (FXPopupComponent* child = deepest->OpenChild()) deepest = child;
                    deepest->CloseWindowsBackwards();
                }
            } catch (...) {
                // An exception must not travel through the system code that called the hook.
                Ui::App().HandleException(nullptr);
            }
            break;
        }
        default: break;
        }
    }
    // The click is passed on, so it closes the menu and still reaches the window it was aimed at.
    return ::CallNextHookEx(hook, Code, wParam, lParam);
}

// While a menu is open its keys belong to it, as with the system's menus, whichever window of the
// thread has the keyboard focus (without a window manager the focus may stay with the window below).
LRESULT CALLBACK FXPopupComponent::WatchKeys(int Code, WPARAM wParam, LPARAM lParam) {
    const HHOOK hook = KeyboardHook();
    // Bit 31 of lParam is clear while a key goes down and set when it is released.
    const bool down = (static_cast<DWORD>(lParam) & 0x80000000u) == 0;
    // Codes other than HC_ACTION include messages that are just being peeked at; acting on those
    // would handle one key press twice.
    if (Code == HC_ACTION && !OpenRoots().empty()) {
        switch (wParam) {
        case VK_UP:
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_RETURN:
        case VK_SPACE:
        case VK_ESCAPE:
            try {
                // The root opened last gets the keys, and within it the deepest open level.
                FXPopupComponent* level = OpenRoots().back();
                if (level->IsOpen()) {
                    while (FXPopupComponent* child = level->OpenChild()) level = child;
                    if (down) level->KeyDown(static_cast<WORD>(wParam));
                    // A nonzero result swallows the key, so neither the focused window nor the
                    // menu window's own WM_KEYDOWN handling sees it again. Releases are swallowed
                    // too, or the window below would get a key-up without its key-down.
                    return 1;
                }
            } catch (...) {
                Ui::App().HandleException(nullptr);
                return 1;
            }
            break;
        default: break;
        }
    }
    return ::CallNextHookEx(hook, Code, wParam, lParam);
}

// Adds or removes this root; repeated calls with the same value change nothing, which the closing
// paths rely on, as several of them may run for one menu. The hooks come with the first open root
// and go with the last.
void FXPopupComponent::WatchOutsideClicks(bool Watch) {
    auto& roots = OpenRoots();
    const auto found = std::find(roots.begin(), roots.end(), this);
    if (Watch && found == roots.end()) roots.push_back(this);
    if (!Watch && found != roots.end()) roots.erase(found);
    HHOOK& hook = MouseHook();
    HHOOK& keys = KeyboardHook();
    // A null module is right here because the procedure lies in this process and the hook is
    // limited to the current thread.
    if (!roots.empty() && !hook) hook = ::SetWindowsHookExW(WH_MOUSE, &FXPopupComponent::WatchMouse, nullptr, ::GetCurrentThreadId());
    if (!roots.empty() && !keys) keys = ::SetWindowsHookExW(WH_KEYBOARD, &FXPopupComponent::WatchKeys, nullptr, ::GetCurrentThreadId());
    if (roots.empty() && hook) {
        ::UnhookWindowsHookEx(hook);
        hook = nullptr;
    }
    if (roots.empty() && keys) {
        ::UnhookWindowsHookEx(keys);
        keys = nullptr;
    }
}

// Closes this level and the ones below it, but not its openers. The window is normally just hidden
// and reused at the next opening; FreeMem destroys it along with its surface.
void FXPopupComponent::CloseMenu(bool FreeMem) {
    if (!FParentPopup) WatchOutsideClicks(false);
    // The deeper levels go first, while this window is still visible and its items can still be
    // asked which of them is open.
    CloseWindowsForward(false);
    FAnimation->Stop();
    // Sent before hiding or deleting, since the event needs a window that still exists.
    if (FForm && FForm->Visible()) FForm->NotifyAccessible(EVENT_SYSTEM_MENUPOPUPEND);
    if (FreeMem && FForm) {
        delete FForm;
        FForm = nullptr;
        FGlassBlur = nullptr;
    }
    if (FForm && FForm->Visible()) FForm->Hide();
}

// Closes this level, then its opener, and so on up to the root. Started at the deepest level, it
// ends the whole menu.
void FXPopupComponent::CloseWindowsBackwards() {
    CloseMenu(false);
    if (FParentPopup) FParentPopup->CloseWindowsBackwards();
}

// Walks down the chain. With CloseSelf false this level stays and the deeper ones close, as when
// the pointer moves to another row; the recursion passes true, so each deeper level hides itself.
void FXPopupComponent::CloseWindowsForward(bool CloseSelf) {
    if (CloseSelf) {
        if (!FParentPopup) WatchOutsideClicks(false);
        FAnimation->Stop();
        if (FForm && FForm->Visible()) {
            FForm->NotifyAccessible(EVENT_SYSTEM_MENUPOPUPEND);
            FForm->Hide();
        }
    }
    if (FXPopupComponent* child = OpenChild()) child->CloseWindowsForward(true);
}

void FXPopupComponent::UpdateTheme(bool UpdateChildren) {
    // A submenu takes over its owner's colour object by pointer, not by value. The levels then
    // share one set, and reloading it at the root reaches them without copying.
    if (auto* owner = dynamic_cast<FXPopupComponent*>(Owner())) {
        FAnimType = owner->FAnimType;
        FDrawColors = owner->FDrawColors;
    } else {
        const bool dark = ThemeManager().DarkTheme();
        if (FCustomColors.Enabled()) {
            FDrawColors->LoadFrom(FCustomColors, dark);
            if (FGlassBlur) FGlassBlur->SetCustomColors(FCustomColors);
        } else {
            FDrawColors->LoadFrom(ThemeManager().SystemColorSet(), dark);
        }
    }
    if (FGlassBlur) {
        FGlassBlur->UpdateTheme(true);
        if (!Loading()) RepaintSurface();
    }
    // Closed submenus are not visited; OpenItem updates an item's theme just before showing it.
    if (IsOpen() && UpdateChildren)
        for (int i = 0; i < Items().Count(); ++i) Items()[i]->UpdateTheme(UpdateChildren);
}

// Uses the scale of the nearest control that owns the root menu, directly or through other
// components. Without one, the system's value applies, and after that the design value.
int FXPopupComponent::OwnerPixelsPerInch() {
    for (Ui::Component* c = Root()->Owner(); c; c = c->Owner())
        if (auto* control = dynamic_cast<Ui::Control*>(c)) return control->PixelsPerInch();
    const UINT dpi = ::GetDpiForSystem();
    return dpi ? static_cast<int>(dpi) : Ui::DesignPixelsPerInch;
}

// Scaling is the window's, so before CreateWindowOnce and ScaleToPixelsPerInch have run the result
// is not yet the final pixel size.
int FXPopupComponent::Px(int Value) const { return FForm ? FForm->Scaled(Value) : Value; }

void FXPopupComponent::CreateWindowOnce() {
    // The window survives closing, so later openings reuse it and its event handlers.
    if (FForm) return;
    auto* window = new MenuWindow(this);
    FForm = window;
    FNormalHeight = FNormalWidth = 0;
    FXPopupComponent* root = Root();
    FGlassBlur = new FXBlurMaterial(window);
    FGlassBlur->SetAlign(Ui::Align::Client);
    FGlassBlur->SetVersion(root->FFlatMenu ? FXBlurVersion::None : FXBlurVersion::Screenshot);
    FGlassBlur->SetCustomColors(root->FCustomColors);
    // The surface shows a still picture of the screen behind it, which ShowAt takes at each
    // opening.
    FGlassBlur->SetRefreshMode(FXGlassRefreshMode::Manual);
    FGlassBlur->SetTransparent(false);
    FGlassBlur->Font().SetName(ThemeManager().FormFont());
    FGlassBlur->Font().SetHeight(ThemeManager().FormFontHeight());
    FGlassBlur->SetFocusFlags(FXFocusFlags{FXFocusFlag::CatchLeft, FXFocusFlag::CatchUp, FXFocusFlag::CatchRight, FXFocusFlag::CatchDown});
    FGlassBlur->SetParent(window);
    // Run after the surface exists, because UpdateTheme passes the colours on to it.
    UpdateTheme(false);
    // Each repaint of the surface lays the rows out again, so a change of the items needs no more
    // than RepaintSurface.
    FGlassBlur->OnPaintBuffer = [this](Ui::Component*) {
        if (FGlassBlur) PaintItems(FGlassBlur->Buffer(), FGlassBlur->Width(), FGlassBlur->Height());
    };
    FGlassBlur->OnMouseMove = [this](Ui::Component*, Ui::ShiftState, int X, int Y) { PointerMove(X, Y); };
    FGlassBlur->OnMouseDown = [this](Ui::Component*, Ui::MouseButton, Ui::ShiftState, int, int) {
        FItemPressed = true;
        RepaintSurface();
    };
    FGlassBlur->OnMouseUp = [this](Ui::Component*, Ui::MouseButton, Ui::ShiftState, int, int) { PointerUp(); };
    // A press that was dragged out and released elsewhere sends no release here; without this the
    // row would still look pressed on return.
    FGlassBlur->OnMouseEnter = [this](Ui::Component*) {
        FItemPressed = false;
        RepaintSurface();
    };
    FGlassBlur->OnKeyDown = [this](Ui::Component*, WORD& Key, Ui::ShiftState) {
        const WORD key = Key;
        // Marks the key as used before it is handled, because KeyDown may close the menu or run a
        // click handler.
        Key = 0;
        KeyDown(key);
    };
    FGlassBlur->OnMouseWheel = [this](Ui::Component*, Ui::ShiftState, int Delta, POINT, bool& Handled) {
        Handled = true;
        Wheel(Delta);
    };
    // The handle is needed before the first showing: ShowAt paints, and thereby measures, while
    // the window is still hidden.
    window->HandleNeeded();
}

void FXPopupComponent::RepaintSurface() {
    if (FGlassBlur && FGlassBlur->HandleAllocated()) FGlassBlur->Redraw();
}

// The order matters: scaling comes first because Px depends on it, then the scroll decision, which
// PaintItems reads, then the forced paint that yields the normal size, and after that bounds,
// placement and animation, which use that size. The highlight is not reset, so a row marked at the
// last closing is marked again.
void FXPopupComponent::ShowAt(POINT Point) {
    FDropPoint = Point;
    FScrollOffset = 0;
    CreateWindowOnce();
    auto* window = static_cast<MenuWindow*>(FForm);
    // At the scale of the window it belongs to.
    window->ScaleToPixelsPerInch(OwnerPixelsPerInch());
    DecideScrollMode();
    // A fresh screen image, and the layout of the items as they are now (NormalWidth/Height).
    if (FGlassBlur) {
        FGlassBlur->SetVersion(Root()->FFlatMenu ? FXBlurVersion::None : FXBlurVersion::Screenshot);
        // Taken before the window is shown, so that the menu does not appear in its own
        // background.
        FGlassBlur->SyncroniseImage();
        FGlassBlur->Redraw(FXRedrawFlags{FXRedrawFlag::RedrawBuffer, FXRedrawFlag::Force});
    }
    FCanCloseWhenLoseFocus = true;
    // Invisible until the animation's first step, or the window would flash at its unplaced
    // position.
    window->SetAlpha(0);
    window->SetBounds(Point.x, Point.y, std::max(FNormalWidth, Px(MinimumMenuWidth)), window->Height());
    window->Show();
    // Showing may have put the form's own alpha settings back, without the colour key.
    window->ApplyKey();
    ::SetForegroundWindow(window->Handle());
    Place();
    StartAnimation();
    // Submenus are covered by the root's entry, since the hooks follow the chain down from there.
    if (!FParentPopup) WatchOutsideClicks(true);
    window->NotifyAccessible(EVENT_SYSTEM_MENUPOPUPSTART);
    // Event numbers start at 1 for the first row, hence the plus 1.
    if (FHoverOver >= 0 && FHoverOver < Items().Count()) window->NotifyAccessible(EVENT_OBJECT_FOCUS, FHoverOver + 1);
}

// Compares the room between the drop point and the edge of the work area with the height of the
// visible rows plus 10 for the margins. At design scale, 30 rows need 1060; with 940 available the
// menu scrolls and shows (940 - 10) / 35 = 26 rows. A separator counts as a full row here, so the
// estimate errs on the high side.
void FXPopupComponent::DecideScrollMode() {
    int visible = 0;
    for (int i = 0; i < Items().Count(); ++i)
        if (Items()[i]->Visible()) ++visible;
    const RECT area = WorkArea();
    const int available = FAnimGoesUpwards ? FDropPoint.y - area.top : area.bottom - FDropPoint.y;
    FScrollVisible = available < visible * Px(RowHeight) + Px(10);
    // At least one row, even when the drop point sits right at the edge.
    if (FScrollVisible) FMaxVisibleItems = std::max(1, (available - Px(10)) / Px(RowHeight));
}

// Keeps the menu on the desktop using its full size, not the window's present one, which may still
// have to grow. A menu that would cross the right or bottom edge is moved so that this edge lies
// at the pointer: with the desktop ending at 1920, a 215 wide menu at 1800 and the pointer at
// 1805, left becomes 1590.
void FXPopupComponent::Place() {
    const RECT desktop = VirtualDesktop();
    int left = FForm->Left(), top = FForm->Top();
    if (left < desktop.left) left = desktop.left;
    if (top < desktop.top) top = desktop.top;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    if (left + FNormalWidth > desktop.right) left = cursor.x - FNormalWidth;
    if (top + FNormalHeight > desktop.bottom) top = cursor.y - FNormalHeight;
    FForm->SetBounds(left, top, FForm->Width(), FForm->Height());
}

void FXPopupComponent::StartAnimation() {
    FAnimation->Stop();
    const int width = std::max(FNormalWidth, 1), height = std::max(FNormalHeight, 1);
    switch (FAnimType) {
    // These two have their full size from the start and differ in alpha alone: Opacity follows the
    // value, Instant turns opaque at the first step.
    case FXAnimateSelection::Instant:
    case FXAnimateSelection::Opacity:
        FForm->SetBounds(FForm->Left(), FForm->Top(), width, height);
        FAnimation->SetStartValue(0);
        FAnimation->SetEndValue(255);
        break;
    case FXAnimateSelection::Linear:
    case FXAnimateSelection::Square:
        // Place may have lifted the window above the drop point; it then has to grow upwards from
        // there.
        FAnimGoesUpwards = FForm->Top() < FDropPoint.y;
        // The value is now a height: a menu 400 high grows from 50 to 400.
        FAnimation->SetStartValue(height / 8);
        FAnimation->SetEndValue(height);
        FForm->SetBounds(FForm->Left(), FForm->Top(), FAnimType == FXAnimateSelection::Square ? 50 : width, std::max(height / 8, 1));
        break;
    }
    RepaintSurface();
    FAnimation->Start();
    if (!FAnimation->Running()) {  // nothing to animate: the final state at once
        FForm->SetBounds(FForm->Left(), FForm->Top(), width, height);
        static_cast<MenuWindow*>(FForm)->SetAlpha(255);
    }
}

// Applies the animation's current value, which is an alpha for Opacity and a height for Linear and
// Square. Opacity returns early, because the last line would make the window opaque at once.
void FXPopupComponent::AnimationStep() {
    if (!FForm) return;
    auto* window = static_cast<MenuWindow*>(FForm);
    const int value = FAnimation->CurrentValue();
    switch (FAnimType) {
    case FXAnimateSelection::Instant: break;
    case FXAnimateSelection::Opacity: window->SetAlpha(std::clamp(value, 0, 255)); return;
    case FXAnimateSelection::Linear:
    case FXAnimateSelection::Square: {
        int width = window->Width();
        // Width grows in proportion to height, from 50 up to the normal width. For a menu of 300
        // by 400 at value 200, half of 250 plus 50 gives 175; at 400 it reaches 300.
        if (FAnimType == FXAnimateSelection::Square && FNormalHeight > 0)
            width = static_cast<int>(std::trunc(static_cast<double>(value) / FNormalHeight * (FNormalWidth - Px(50)))) + Px(50);
        // Growing upwards keeps the bottom edge on the drop point, so top moves up as the height
        // increases.
        const int top = FAnimGoesUpwards ? FDropPoint.y - value : window->Top();
        window->SetBounds(window->Left(), top, width, value);
        break;
    }
    }
    window->SetAlpha(255);
}

// PaintItems empties each rectangle before it lays out the row, so an empty one means hidden,
// scrolled out or a separator.
bool FXPopupComponent::RowShown(int Index) const {
    const RECT& b = Items()[Index]->FBounds;
    return b.right > b.left && b.bottom > b.top;
}

// Paints and measures in one pass. Besides drawing, it stores each row's FBounds for hit testing
// and leaves the size the menu wants in FNormalWidth and FNormalHeight. ShowAt depends on that, so
// the wanted width is added up from the left and not from the Width passed in, which may still be
// a placeholder.
void FXPopupComponent::PaintItems(Ui::Canvas& Canvas, int Width, int Height) {
    const auto px = [this](int v) { return Px(v); };
    const FXColorSet& colors = *FDrawColors;
    const FXColor fore = colors.ForeGround();
    const bool dark = ThemeManager().DarkTheme();
    // Pressing swaps the two strengths: the highlight gets fainter on a dark theme and stronger on
    // a light one.
    const BYTE hoverAlpha = dark ? (FItemPressed ? 20 : 40) : (FItemPressed ? 40 : 20);
    Canvas.Font().Assign(FGlassBlur->Font());
    Canvas.Font().SetColor(fore);
    Canvas.Pen().SetColor(fore);
    Canvas.Brush().SetColor(fore);
    const int baseHeight = Canvas.Font().Height();

    // A first pass over the items, since one icon or check mark anywhere shifts the captions of
    // all rows.
    bool iconColumn = false, checkColumn = false;
    for (int i = 0; i < Items().Count(); ++i) {
        const FXPopupItem& item = *Items()[i];
        iconColumn = iconColumn || item.Image().Enabled();
        checkColumn = checkColumn || HasCheckState(item);
    }

    int y = px(5), rowsCounted = 0, widest = px(MinimumMenuWidth);
    bool drawnAny = false, lastWasSeparator = false;
    for (int i = 0; i < Items().Count(); ++i) {
        FXPopupItem& item = *Items()[i];
        // Cleared before the checks below skip the row, so a row that is not drawn cannot be hit
        // by the pointer at its old place.
        item.FBounds = RECT{};
        if (!item.Visible()) continue;
        const bool separator = item.IsSeparatorText();
        // A separator at the top or after another one is not drawn and takes no room.
        if (separator && (!drawnAny || lastWasSeparator)) continue;
        if (FScrollVisible) {
            const int j = rowsCounted++;
            // With an offset of 2 and room for 10 rows, those numbered 2 to 11 are drawn.
            // Separators that are drawn count as rows too.
            if (j < FScrollOffset || j >= FScrollOffset + FMaxVisibleItems) continue;
        }
        if (separator) {
            GPFillRect(Canvas, RECT{px(10), y, Width - px(10), y + px(1)}, fore, 100);
            y += px(1);
            lastWasSeparator = true;
            // Leaves FBounds empty, so the pointer cannot land on a separator.
            continue;
        }
        if (i == FHoverOver) GPRoundRect(Canvas, RECT{px(10), y + px(2), Width - px(10), y + px(33)}, FXCorners(px(15)), GPBrush{fore, hoverAlpha}, std::nullopt);
        Canvas.Brush().SetStyle(Ui::BrushStyle::Clear);
        const FXColor text = item.Enabled() ? fore : DisabledText;
        Canvas.Font().SetColor(text);
        const bool hasSub = item.Items().Count() > 0;
        int x = px(20);
        if (HasCheckState(item) && item.Checked())
            DrawIconGlyphs(Canvas, RECT{px(20), y + px(7), px(40), y + px(28)}, std::wstring(1, item.RadioItem() ? RadioGlyph : CheckGlyph));
        // With both columns in use the caption starts at 20 + 35 + 35 = 90 design units, with
        // neither at 20.
        if (checkColumn) x += px(35);
        if (item.Image().Enabled()) item.Image().DrawIcon(Canvas, RECT{x, y, x + px(20), y + px(RowHeight)});
        // Every caption starts after the icon column, so captions line up with and without icons.
        if (iconColumn) x += px(35);

        Ui::FontStyles style = Canvas.Font().Style();
        // Set before TextWidth, because bold text is wider and the measured width decides the
        // caption's rectangle.
        if (item.IsDefault()) style.Include(Ui::FontStyle::Bold);
        else style.Exclude(Ui::FontStyle::Bold);
        Canvas.Font().SetStyle(style);
        const UINT format = DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX;
        const int captionWidth = Canvas.TextWidth(item.Text());
        RECT caption{x, y, x + captionWidth, y + px(RowHeight)};
        Canvas.TextRect(caption, item.Text(), format);
        x += captionWidth + px(20);
        style.Exclude(Ui::FontStyle::Bold);
        Canvas.Font().SetStyle(style);

        int extent = x;
        // The shortcut and the submenu arrow share the right edge, so a row with a submenu shows
        // just the arrow.
        if (!item.Shortcut().empty() && !hasSub) {
            Canvas.Font().SetHeight(static_cast<int>(std::lround(baseHeight * 2.5 / 3)));
            const int w = Canvas.TextWidth(item.Shortcut());
            RECT r{Width - w - px(20), y, Width - px(20), y + px(RowHeight)};
            Canvas.TextRect(r, item.Shortcut(), format);
            Canvas.Font().SetHeight(baseHeight);
            extent += w + px(20);
        }
        if (hasSub) {
            // Font heights may be negative, hence abs. The factors come to 0.7 of the height, so
            // 20 gives an arrow of 14.
            const int side = static_cast<int>(std::lround(std::abs(baseHeight) * 2.8 / 3 * 0.75));
            DrawIconGlyphs(Canvas, RECT{Width - px(20) - side, y + (px(RowHeight) - side) / 2, Width - px(20), y + (px(RowHeight) + side) / 2},
                           std::wstring(1, ChevronGlyph));
            extent += side + px(20);
        }
        // At design scale, a caption 100 wide with a shortcut of 40 needs 20 + 100 + 20 + 40 + 20
        // = 200, and the minimum of 215 wins.
        widest = std::max(widest, extent);
        item.FBounds = RECT{px(10), y, Width, y + px(RowHeight)};
        y += px(RowHeight);
        drawnAny = true;
        lastWasSeparator = false;
    }
    // Three rows and a separator at design scale give 5 + 105 + 1 + 5 = 116.
    FNormalHeight = y + px(5);

    Canvas.Brush().SetStyle(Ui::BrushStyle::Clear);
    Canvas.Pen().SetWidth(1);
    const RECT all{0, 0, Width, Height};
    if (FEnableRadius) {
        Canvas.Pen().SetColor(ColorKey);
        // Outlines with growing corner radius fill the area outside the rounded corners with the
        // colour key, which makes it transparent. They share the same straight edges, so the
        // accent border has to be drawn after them.
        for (int c = 0; c <= px(18); ++c) Canvas.RoundRect(all, c, c);
        if (FEnableBorder) {
            Canvas.Pen().SetColor(colors.Accent());
            Canvas.RoundRect(all, px(19), px(19));
        }
    } else if (FEnableBorder) {
        Canvas.Pen().SetColor(colors.Accent());
        Canvas.Rectangle(all);
    }
    FNormalWidth = std::max(widest, px(FMinimumWidth));
}

void FXPopupComponent::PointerMove(int X, int Y) {
    // Windows repeats the last move when a window appears or grows under a resting pointer; only a
    // real move takes the highlight from the keyboard.
    POINT screen{X, Y};
    // Compared in screen coordinates, because client coordinates change under a resting pointer
    // when the window moves or grows.
    if (FGlassBlur && FGlassBlur->HandleAllocated()) ::ClientToScreen(FGlassBlur->Handle(), &screen);
    if (FPointerKnown && screen.x == FLastPointer.x && screen.y == FLastPointer.y) return;
    FPointerKnown = true;
    FLastPointer = screen;
    int found = -1;
    const POINT p{X, Y};
    for (int i = 0; i < Items().Count(); ++i) {
        const FXPopupItem& item = *Items()[i];
        if (item.Visible() && item.Enabled() && !item.IsSeparatorText() && ::PtInRect(&item.FBounds, p)) {
            found = i;
            break;
        }
    }
    const bool changed = found != FHoverOver;
    // Set to -1 over a gap, a separator or a disabled row, which removes the highlight.
    FHoverOver = found;
    if (changed && found != -1 && FForm) FForm->NotifyAccessible(EVENT_OBJECT_FOCUS, found + 1);
    if (changed && found != -1 && FForm) {
        FXPopupComponent* root = Root();
        // Moving activation between the menu's own windows looks like losing focus to Deactivated,
        // which would close the chain. The flags are turned off for that time and put back to
        // their earlier values, not simply to true.
        const bool ownFlag = FCanCloseWhenLoseFocus, rootFlag = root->FCanCloseWhenLoseFocus;
        FCanCloseWhenLoseFocus = false;
        root->FCanCloseWhenLoseFocus = false;
        ::SetForegroundWindow(FForm->Handle());
        FXPopupItem* item = Items()[found];
        // The submenu of the row just left closes before the new row's one opens.
        if (FXPopupComponent* open = OpenChild(); open && open != item) open->CloseWindowsForward(true);
        if (item->OnHover) item->OnHover(item);
        if (item->Items().Count() > 0 && !item->IsOpen()) OpenItem(found);
        // If no submenu opened, this level takes the keyboard again, even if the hover handler or
        // the closing moved it elsewhere.
        if (!OpenChild() && FForm) ::SetForegroundWindow(FForm->Handle());
        FCanCloseWhenLoseFocus = ownFlag;
        root->FCanCloseWhenLoseFocus = rootFlag;
    }
    RepaintSurface();
}

void FXPopupComponent::PointerUp() {
    FItemPressed = false;
    RepaintSurface();
    // Acts on the row under the pointer at release, so a press can be dragged to another row, or
    // off the rows to cancel it.
    const int index = FHoverOver;
    if (index < 0 || index >= Items().Count()) return;
    FXPopupItem* item = Items()[index];
    if (item->Items().Count() > 0) {
        if (!item->IsOpen()) OpenItem(index);
        return;
    }
    ActivateItem(index);
}

// Runs an item for pointer, keyboard and accessibility alike: it updates the check mark, decides
// whether the menu closes, then calls the handlers. The handlers come last, so they run with the
// menu already hidden if it closes.
void FXPopupComponent::ActivateItem(int Index) {
    if (Index < 0 || Index >= Items().Count()) return;
    FXPopupItem* item = Items()[Index];
    // Nothing the user cannot see or may not use is run.
    if (item->Items().Count() > 0 || !Selectable(*item)) return;
    if (item->AutoCheck()) {
        const bool before = item->Checked();
        // A plain item toggles. A radio item can just be turned on here, as clicking the checked
        // one must not leave its group empty.
        if (!item->RadioItem()) item->SetChecked(!before);
        else if (!before) item->SetChecked(true);
        if (item->Checked() != before && item->OnCheck) item->OnCheck(item);
    }
    auto* root = dynamic_cast<FXPopupMenu*>(Root());
    // The first match decides: an item with a click handler follows CloseOnExecute even if it is
    // also AutoCheck. A chain whose root is not an FXPopupMenu has no such settings and closes.
    const bool close = !root ? true
                       : item->OnClick    ? root->CloseOnExecute
                       : item->AutoCheck() ? root->CloseOnCheck
                                          : root->CloseOnNoExecuteClick;
    if (close) CloseWindowsBackwards();
    else RepaintSurface();  // the check marks may have moved
    // Copied because the menu-wide handler, called first, may delete the item together with its
    // OnClick.
    const Ui::NotifyEvent click = item->OnClick;
    if (root && root->OnItemClick) root->OnItemClick(root, item, Index);
    // The click handler may have rebuilt the list.
    if (click && Index < Items().Count() && Items()[Index] == item) click(item);
}

void FXPopupComponent::OpenItem(int Index) {
    if (Index < 0 || Index >= Items().Count() || !FForm) return;
    FXPopupItem* item = Items()[Index];
    item->FEnableRadius = FEnableRadius;
    item->FEnableBorder = FEnableBorder;
    if (item->Items().Count() == 0 || !Selectable(*item)) return;
    // Takes over this level's colours and animation type, which may have changed while the submenu
    // was closed.
    item->UpdateTheme(false);
    // Both links must be in place before ShowAt, which finds the root's scale and flat setting
    // through them.
    item->FParentPopup = this;
    item->FParentMenu = dynamic_cast<FXPopupMenu*>(Root());
    // The submenu overlaps this window by 10 design units and starts level with its row: a menu at
    // 100 that is 215 wide opens it at 305.
    item->ShowAt(POINT{FForm->Left() + FForm->Width() - Px(10), FForm->Top() + item->FBounds.top});
}

void FXPopupComponent::KeyDown(WORD Key) {
    const int count = Items().Count();
    switch (Key) {
    case VK_RETURN:
    case VK_SPACE:
        if (FHoverOver >= 0 && FHoverOver < count) ActivateItem(FHoverOver);
        return;
    case VK_LEFT:
    case VK_ESCAPE:
        // Left goes back one level and so does nothing in the root menu, whereas Escape closes
        // that as well.
        if (Key == VK_LEFT && !FParentPopup) return;
        // Back to the level that opened this one before this window goes.
        if (FParentPopup && FParentPopup->FForm && FParentPopup->IsOpen()) ::SetForegroundWindow(FParentPopup->FForm->Handle());
        CloseMenu(false);
        return;
    case VK_UP:
    case VK_DOWN: {
        const int step = Key == VK_UP ? -1 : 1;
        // Starting with no highlight (-1), Down tries row 0 first, while Up leaves the range at
        // once and changes nothing. The search skips rows that cannot be used and does not wrap
        // around at either end.
        int i = FHoverOver;
        do i += step;
        while (i >= 0 && i < count && !Selectable(*Items()[i]));
        if (i >= 0 && i < count) {
            FHoverOver = i;
            if (FForm) FForm->NotifyAccessible(EVENT_OBJECT_FOCUS, i + 1);
            if (FScrollVisible) {
                // Keep the highlighted row in the scrolled window.
                int row = 0;
                for (int k = 0; k < i; ++k)
                    if (Items()[k]->Visible()) ++row;
                if (row < FScrollOffset) FScrollOffset = row;
                // Scrolls just far enough to make the row the last one shown: with 10 rows in view
                // and offset 0, row 10 moves the offset to 1.
                if (row >= FScrollOffset + FMaxVisibleItems) FScrollOffset = row - FMaxVisibleItems + 1;
            }
        }
        RepaintSurface();
        return;
    }
    case VK_RIGHT:
        if (FHoverOver >= 0 && FHoverOver < count) OpenItem(FHoverOver);
        return;
    default: return;
    }
}

// One row per wheel message, whatever the size of Delta.
void FXPopupComponent::Wheel(int Delta) {
    if (Delta > 0) {
        if (FScrollOffset > 0) {
            --FScrollOffset;
            RepaintSurface();
        }
        return;
    }
    // Steps past one windowful of visible items from the offset, then looks for another beyond it.
    // With 30 visible items and room for 26, the offset stops at 4.
    int counted = 0, i = FScrollOffset;
    for (; i < Items().Count() && counted < FMaxVisibleItems; ++i)
        if (Items()[i]->Visible()) ++counted;
    bool more = false;
    for (; i < Items().Count(); ++i) more = more || Items()[i]->Visible();
    if (more) {
        ++FScrollOffset;
        RepaintSurface();
    }
}

// Checks this level and the open ones below it, so it has to be asked of the root to cover the
// whole menu. Child windows, such as the surface holding the rows, count as part of their level.
bool FXPopupComponent::ChainHasWindow(HWND Window) const {
    if (!Window) return false;
    for (const FXPopupComponent* level = this; level; level = level->OpenChild())
        if (level->FForm && level->FForm->HandleAllocated() &&
            (level->FForm->Handle() == Window || ::IsChild(level->FForm->Handle(), Window)))
            return true;
    return false;
}

void FXPopupComponent::Deactivated(HWND Activated) {
    // A level with an open submenu normally lost activation to it; closing is left to the deepest
    // level.
    if (OpenChild()) return;
    FXPopupComponent* root = Root();
    if (!root->FCanCloseWhenLoseFocus) return;
    // The focus window is asked as well, because Activated can be null, for instance when the
    // other window belongs to a different program.
    if (root->ChainHasWindow(Activated) || root->ChainHasWindow(::GetFocus())) return;
    FXPopupComponent* deepest = root;
    while (FXPopupComponent* child = deepest->OpenChild()) deepest = child;
    deepest->CloseWindowsBackwards();
}

// --- FXPopupItem ---------------------------------------------------------------------------------------------------

FXPopupItem::FXPopupItem(Ui::Component* Owner) : FXPopupComponent(Owner) {}

const Ui::ClassInfo& FXPopupItem::StaticClass() {
    static const Ui::ClassInfo info = Ui::ClassBuilder<FXPopupItem>(L"FXPopupItem", &FXPopupComponent::StaticClass())
                                          .Boolean(L"IsSeparator", &FXPopupItem::IsSeparator, &FXPopupItem::SetIsSeparator)
                                          .Integer(L"MenuIndex", &FXPopupItem::MenuIndex)
                                          .Build();
    return info;
}

void FXPopupItem::SetIsSeparator(bool Value) {
    // The text is what marks a separator, so setting another caption turns the row back into a
    // normal one.
    if (Value) SetText(L"-");
}

// Searched at each call, so it follows insertions and removals; -1 means the item is in no
// container's list.
int FXPopupItem::MenuIndex() const {
    const auto* container = dynamic_cast<const FXPopupContainer*>(Owner());
    return container ? container->Items().IndexOf(this) : -1;
}

// --- FXPopupMenu ---------------------------------------------------------------------------------------------------

FXPopupMenu::FXPopupMenu(Ui::Component* Owner) : FXPopupComponent(Owner) {
    // Makes Root end here, even before the menu has been opened for the first time.
    FParentMenu = this;
    UpdateTheme(false);
}

const Ui::ClassInfo& FXPopupMenu::StaticClass() {
    using C = FXPopupMenu;
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<C>(L"FXPopupMenu", &FXPopupComponent::StaticClass())
            .Object(L"CustomColors", [](C& c) { return &c.CustomColors(); })
            .Boolean(L"FlatMenu", &C::FlatMenu, &C::SetFlatMenu)
            .Enumeration(L"AnimationType", &C::AnimationType, &C::SetAnimationType)
            .Integer(L"MinimumWidth", &C::MinimumWidth, &C::SetMinimumWidth)
            .Boolean(L"EnableBorder", &C::EnableBorder, &C::SetEnableBorder)
            .Boolean(L"EnableRadius", &C::EnableRadius, &C::SetEnableRadius)
            .Boolean(L"CloseOnCheck", [](const C& c) { return c.CloseOnCheck; }, [](C& c, bool v) { c.CloseOnCheck = v; })
            .Boolean(L"CloseOnExecute", [](const C& c) { return c.CloseOnExecute; }, [](C& c, bool v) { c.CloseOnExecute = v; })
            .Boolean(L"CloseOnNoExecuteClick", [](const C& c) { return c.CloseOnNoExecuteClick; },
                     [](C& c, bool v) { c.CloseOnNoExecuteClick = v; })
            .Event(L"OnPopup", &C::OnPopup)
            .Event(L"OnBeforePopup", &C::OnBeforePopup)
            .Event(L"OnItemClick", &C::OnItemClick)
            .Build();
    return info;
}

void FXPopupMenu::PopupAtCursor() {
    POINT p{};
    ::GetCursorPos(&p);
    PopupAtPoint(p);
}

// A handler of OnBeforePopup can clear canPopup, and the call then ends before colours or window
// are touched. OnPopup follows as soon as the menu has been shown; nothing here waits for the
// animation or for the user's choice.
void FXPopupMenu::PopupAtPoint(POINT ScreenPoint) {
    bool canPopup = true;
    if (OnBeforePopup) OnBeforePopup(this, canPopup, ScreenPoint);
    if (!canPopup) return;
    FParentMenu = this;
    // Reloads the colours, so a theme changed since the last opening is picked up.
    UpdateTheme(false);
    ShowAt(ScreenPoint);
    if (OnPopup) OnPopup(this);
}

void RegisterPopupMenuClasses() {
    Ui::RegisterClass<FXPopupMenu>();
    Ui::RegisterClass<FXPopupItem>();
}

}  // namespace Wisp
