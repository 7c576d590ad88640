#pragma once
// The toolkit's context and drop-down menu. A menu and each of its items are popup components: an
// item's own Items are its sub-menu. Popping a level up opens a borderless, always-on-top window of
// its own whose surface is a blur material (the screen behind it, blurred), and paints the items on
// it: 35-pixel rows with optional check and icon columns, the caption, a right-aligned shortcut text
// and a chevron for sub-menus. Windows open with a 0.15 s animation, keep rounded corners through a
// colour key, scroll with the wheel when the screen is too short, and close when an item is chosen
// or the focus leaves the chain of open menus.
//
// Keys: Up/Down move the highlight (skipping separators), Enter or Space choose, Right opens a
// sub-menu, Left closes a sub-menu, Escape closes the level.
#include "Wisp.Colors.h"
#include "Wisp.Controls.h"
#include <windows.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class Form;
}

namespace Wisp {

class FXBlurMaterial;
class FXIntAnim;
class FXPopupItem;
class FXPopupComponent;
class FXPopupMenu;
class FXPopupContainer;

// The item list of a popup container (its sub-menu). The list does not own the items: they are
// components owned by the container.
class FXPopupItems : public FXPersistent {
public:
    explicit FXPopupItems(FXPopupContainer* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    int Count() const { return static_cast<int>(FItems.size()); }
    FXPopupItem* Item(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
    FXPopupItem* operator[](int Index) const { return Item(Index); }
    // The first item whose Text equals, else -1.
    int IndexOf(const std::wstring& Text) const;
    int IndexOf(const FXPopupItem* Item) const;
    // Appends the item; the list's owner becomes its owner.
    void Add(FXPopupItem* Item);
    // A new item owned by the list's owner, appended.
    FXPopupItem* AddNew();
    void Delete(int Index, bool AndFree);
    // With AndFree every item is deleted and freed, last first; without, nothing happens.
    void Clear(bool AndFree = true);

private:
    friend class FXPopupContainer;
    FXPopupContainer* FContainer;
    std::vector<FXPopupItem*> FItems;
};

// The item data shared by menus and items.
class FXPopupContainer : public FXComponent {
public:
    explicit FXPopupContainer(Ui::Component* Owner);
    ~FXPopupContainer() override;
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    const std::wstring& Text() const { return FText; }
    void SetText(const std::wstring& Value) { FText = Value; }
    const std::wstring& Hint() const { return FHint; }
    void SetHint(const std::wstring& Value) { FHint = Value; }
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool Value) { FAutoCheck = Value; }
    bool Checked() const { return FChecked; }
    // A checked radio item unchecks the radio items next to it (up to the first non-radio item).
    void SetChecked(bool Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    bool IsDefault() const { return FDefault; }
    void SetIsDefault(bool Value) { FDefault = Value; }
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool Value) { FRadioItem = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    FXIconSelect& Image() { return FImage; }
    const FXIconSelect& Image() const { return FImage; }
    FXPopupItems& Items() { return FItems; }
    const FXPopupItems& Items() const { return FItems; }
    const std::wstring& Shortcut() const { return FShortCut; }
    void SetShortcut(const std::wstring& Value) { FShortCut = Value; }
    // The row in the menu window from the last layout; empty when not drawn.
    RECT Bounds() const { return FBounds; }
    bool IsSeparatorText() const { return FText == L"-"; }

    int GetMenuItemCount() const { return FItems.Count(); }
    FXPopupItem* GetMenuItem(int Index) const { return FItems.Item(Index); }

    Ui::NotifyEvent OnClick, OnHover, OnCheck;

    void SetName(const std::wstring& Name) override;

protected:
    friend class FXPopupComponent;
    // An item freed on its own leaves the list.
    void Notification(Ui::Component* AComponent, Ui::Operation Operation) override;
    RECT FBounds{};

private:
    std::wstring FText;
    std::wstring FHint;
    bool FAutoCheck = false;
    bool FChecked = false;
    bool FEnabled = true;
    bool FDefault = false;
    bool FRadioItem = false;
    bool FVisible = true;
    bool FNamedText = true;  // Text still follows the name given at creation
    FXIconSelect FImage{this};
    FXPopupItems FItems{this};
    std::wstring FShortCut;
};

// The run-time state of one menu level: its window, surface, animation and layout.
class FXPopupComponent : public FXPopupContainer {
public:
    explicit FXPopupComponent(Ui::Component* Owner);
    ~FXPopupComponent() override;
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXAnimateSelection AnimType() const { return FAnimType; }
    void SetAnimType(FXAnimateSelection Value) { FAnimType = Value; }
    bool AnimGoesUpwards() const { return FAnimGoesUpwards; }
    int MinimumWidth() const { return FMinimumWidth; }
    void SetMinimumWidth(int Value) { FMinimumWidth = Value; }
    bool CanCloseWhenLoseFocus() const { return FCanCloseWhenLoseFocus; }
    FXPopupComponent* ParentPopup() const { return FParentPopup; }
    FXPopupMenu* ParentMenu() const { return FParentMenu; }
    int NormalHeight() const { return FNormalHeight; }
    int NormalWidth() const { return FNormalWidth; }
    POINT DropPoint() const { return FDropPoint; }
    // The menu window (null before the first opening) and its surface.
    Ui::Form* Form() const { return FForm; }
    FXBlurMaterial* GlassBlur() const { return FGlassBlur; }
    FXColorSet& DrawColors() { return *FDrawColors; }
    int HoverOver() const { return FHoverOver; }
    void SetHoverOver(int Value) { FHoverOver = Value; }
    int ScrollOffset() const { return FScrollOffset; }
    bool ScrollVisible() const { return FScrollVisible; }
    int MaxVisibleItems() const { return FMaxVisibleItems; }
    bool FlatMenu() const { return FFlatMenu; }
    void SetFlatMenu(bool Value) { FFlatMenu = Value; }
    bool EnableRadius() const { return FEnableRadius; }
    void SetEnableRadius(bool Value) { FEnableRadius = Value; }
    bool EnableBorder() const { return FEnableBorder; }
    void SetEnableBorder(bool Value) { FEnableBorder = Value; }
    // Whether this level's window exists and is shown.
    bool IsOpen() const;

    // With FreeMem the window (and its surface) is freed; an open window is hidden.
    void CloseMenu(bool FreeMem);
    // This level, then every level up to the root.
    void CloseWindowsBackwards();
    // This level (when CloseSelf), then the open sub-menus below it.
    void CloseWindowsForward(bool CloseSelf);
    void UpdateTheme(bool UpdateChildren) override;

    // Chooses item Index as a click or Enter does (nothing for items with sub-items).
    void ActivateItem(int Index);
    // Opens the sub-menu of item Index to the right of this level.
    void OpenItem(int Index);
    // The window of the item whose sub-menu is open, or -1.
    int OpenItemIndex() const;

protected:
    // Shows this level at a screen point.
    void ShowAt(POINT Point);
    FXColorSets& OwnColors() { return FCustomColors; }

private:
    class MenuWindow;
    friend class MenuWindow;
    friend class FXPopupMenu;
    static LRESULT CALLBACK WatchMouse(int Code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK WatchKeys(int Code, WPARAM wParam, LPARAM lParam);
    void WatchOutsideClicks(bool Watch);
    void CreateWindowOnce();
    void DecideScrollMode();
    void Place();
    void StartAnimation();
    void AnimationStep();
    void PaintItems(Ui::Canvas& Canvas, int Width, int Height);
    void PointerMove(int X, int Y);
    void PointerUp();
    void KeyDown(WORD Key);
    void Wheel(int Delta);
    void Deactivated(HWND Activated);
    bool ChainHasWindow(HWND Window) const;
    FXPopupComponent* OpenChild() const;
    FXPopupComponent* Root();
    // The resolution of the window the menu belongs to; a design length at the menu window's.
    int OwnerPixelsPerInch();
    int Px(int Value) const;
    bool RowShown(int Index) const;
    void RepaintSurface();

    FXIntAnim* FAnimation = nullptr;  // owned as a component
    FXAnimateSelection FAnimType = FXAnimateSelection::Linear;
    bool FAnimGoesUpwards = false;
    int FMinimumWidth = 0;
    bool FCanCloseWhenLoseFocus = false;
    FXPopupComponent* FParentPopup = nullptr;
    FXPopupMenu* FParentMenu = nullptr;
    int FNormalHeight = 0, FNormalWidth = 0;
    POINT FDropPoint{};
    Ui::Form* FForm = nullptr;  // owned as a component
    FXBlurMaterial* FGlassBlur = nullptr;
    FXColorSets FCustomColors{this};
    std::shared_ptr<FXColorSet> FDrawColors;
    int FHoverOver = 0;
    int FScrollOffset = 0;
    bool FScrollVisible = false;
    int FMaxVisibleItems = 10;
    bool FItemPressed = false;
    bool FPointerKnown = false;
    POINT FLastPointer{};
    bool FFlatMenu = false;
    bool FEnableRadius = true, FEnableBorder = true;
};

class FXPopupItem : public FXPopupComponent {
public:
    explicit FXPopupItem(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    bool IsSeparator() const { return IsSeparatorText(); }
    // True makes the item a separator; false does nothing.
    void SetIsSeparator(bool Value);
    // Position in the owner's item list, or -1.
    int MenuIndex() const;
};

using TOnBeforePopup = std::function<void(Ui::Component* Sender, bool& CanPopup, POINT Point)>;
using TOnItemClick = std::function<void(Ui::Component* Sender, FXPopupComponent* Item, int Index)>;

class FXPopupMenu : public FXPopupComponent, public IFXPopupMenu {
public:
    explicit FXPopupMenu(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXColorSets& CustomColors() { return OwnColors(); }
    FXAnimateSelection AnimationType() const { return AnimType(); }
    void SetAnimationType(FXAnimateSelection Value) { SetAnimType(Value); }
    bool CloseOnCheck = false;
    bool CloseOnExecute = true;
    bool CloseOnNoExecuteClick = true;

    void Popup(int X, int Y) { PopupAtPoint(POINT{X, Y}); }
    void PopupAtCursor();
    void PopupAtPoint(POINT ScreenPoint) override;

    Ui::NotifyEvent OnPopup;
    TOnBeforePopup OnBeforePopup;
    TOnItemClick OnItemClick;
};

void RegisterPopupMenuClasses();

}  // namespace Wisp
