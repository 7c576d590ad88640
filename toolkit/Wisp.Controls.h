#pragma once
// The toolkit's control base. Every visible toolkit control is an FXWindowsControl: a real child
// window that Windows never paints. The control draws itself into an off-screen back buffer
// (PaintBuffer), the buffers swap, and the window only ever shows the front buffer, so a repaint
// never shows a half-drawn state. A Transparent control first copies what lies behind it into its
// background: the part of the parent's front buffer under it, then the toolkit siblings created
// before it (they are below it), each at its effective opacity. That is how rounded and
// semi-transparent controls look transparent although each one is an opaque window.
//
// Redraw protocol: Redraw(Flags) paints the back buffer, swaps, presents, and then redraws the
// transparent children and the transparent controls above (in creation order), because their
// backgrounds contain this control's pixels. Opaque controls are skipped: nothing shows through.
//
// What a concrete control does:
//   UpdateColors       load its draw colours (ThemeManager().SystemColor(), or CustomColors)
//   RecalculateRects   compute its layout rectangles from ClientRect()/ContentRect()
//   PaintBuffer        SetColor(background); PaintBackground(false); draw into Buffer();
//                      then FXWindowsControl::PaintBuffer() (raises OnPaintBuffer)
//   setters            RedrawIfReady(), RefreshRectsAndDraw() or RefreshColorsAndDraw()
//   StaticClass        publish its properties on top of FXWindowsControl::StaticClass()
//
// Glyph icons are drawn by Wisp.IconGlyphs.
#include "Wisp.Graphics.h"
#include "Wisp.Linker.h"
#include "Wisp.Types.h"
#include "Ui.Controls.h"
#include <windows.h>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Wisp {

class FXWindowsControl;

// Set on the window of a control whose text did not fit its place when last drawn (scaled displays,
// long translations), so a check from outside can find it; removed once the text fits again.
inline constexpr wchar_t TextCutProperty[] = L"VelsTextCut";
void NoteTextFit(Ui::Control& Control, bool Fits);

// The text of the label that describes a control without a caption of its own (an edit, a progress
// bar): the nearest visible static text before it, among its siblings and their contents, then among
// its parent's siblings (two levels up); "" when there is none.
std::wstring DescribingLabelText(Ui::Control& Control);
// The first visible static text inside a container (a page's heading), or "".
std::wstring HeadingText(Ui::Control& Container);

using FXPersistentNotify = std::function<void(Ui::Persistent* Sender)>;

// A published object with the object that publishes it (may be null).
class FXPersistent : public Ui::Persistent {
public:
    explicit FXPersistent(Ui::Persistent* Owner = nullptr) : FOwner(Owner) {}
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
    Ui::Persistent* Owner() const { return FOwner; }

private:
    Ui::Persistent* FOwner;
};

class FXAssignPersistent : public FXPersistent {
public:
    using FXPersistent::FXPersistent;
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
    // Copies the published properties this object shares with Source, through the setters.
    virtual void Assign(const Ui::Persistent& Source);
};

// Seven side values: Top, Left, Bottom, Right, plus Horizontal (both sides), Vertical (top and
// bottom) and Around (all four). Published: the seven values and OnChange.
class FXSideValues : public FXAssignPersistent {
public:
    explicit FXSideValues(Ui::Persistent* Owner = nullptr) : FXAssignPersistent(Owner) {}
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    int Top() const { return FTop; }
    int Left() const { return FLeft; }
    int Bottom() const { return FBottom; }
    int Right() const { return FRight; }
    int Around() const { return FAround; }
    int Horizontal() const { return FHorizontal; }
    int Vertical() const { return FVertical; }
    void SetTop(int Value) { Change(FTop, Value); }
    void SetLeft(int Value) { Change(FLeft, Value); }
    void SetBottom(int Value) { Change(FBottom, Value); }
    void SetRight(int Value) { Change(FRight, Value); }
    void SetAround(int Value) { Change(FAround, Value); }
    void SetHorizontal(int Value) { Change(FHorizontal, Value); }
    void SetVertical(int Value) { Change(FVertical, Value); }

    int AbsoluteLeft() const { return FLeft + FHorizontal + FAround; }
    int AbsoluteRight() const { return FRight + FHorizontal + FAround; }
    int AbsoluteTop() const { return FTop + FVertical + FAround; }
    int AbsoluteBottom() const { return FBottom + FVertical + FAround; }
    // Horizontal, Vertical and Around counted once here.
    int AbsoluteHorizontal() const { return FLeft + FRight + FHorizontal + FAround; }
    int AbsoluteVertical() const { return FTop + FBottom + FVertical + FAround; }

    // Each side of R moved inward (Inflate) or outward (Expand) by its absolute value.
    RECT RectangleInflate(RECT R) const;
    RECT RectangleExpand(RECT R) const;
    // Every value := trunc(value x Scaling); one OnChange.
    void ScaleChanged(float Scaling);
    // Copies the seven values from another FXSideValues (one OnChange), else by property names.
    void Assign(const Ui::Persistent& Source) override;

    FXPersistentNotify OnChange;

private:
    void Change(int& Field, int Value);
    int FTop = 0, FLeft = 0, FBottom = 0, FRight = 0, FAround = 0, FHorizontal = 0, FVertical = 0;
};

// Corner sizes of a rounded window region. Published: RoundWidth, RoundHeight.
class FXRoundEllipseSettings : public FXAssignPersistent {
public:
    explicit FXRoundEllipseSettings(Ui::Persistent* Owner = nullptr) : FXAssignPersistent(Owner) {}
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
    int RoundWidth() const { return FRoundWidth; }
    int RoundHeight() const { return FRoundHeight; }
    void SetRoundWidth(int Value);
    void SetRoundHeight(int Value);
    void ScaleChanged(float Scaling);
    FXPersistentNotify OnChange;

private:
    int FRoundWidth = 0, FRoundHeight = 0;
};

// X/Y views of a control's Width/Height ("Size.X") and Left/Top ("Position.X").
class FXControlSize : public FXPersistent {
public:
    explicit FXControlSize(FXWindowsControl* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
    int X() const;
    int Y() const;
    void SetX(int Value);
    void SetY(int Value);

private:
    FXWindowsControl* FControl;
};

class FXControlPosition : public FXPersistent {
public:
    explicit FXControlPosition(FXWindowsControl* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
    int X() const;
    int Y() const;
    void SetX(int Value);
    void SetY(int Value);
    POINT Point() const { return POINT{X(), Y()}; }
    void SetPoint(POINT Value);

private:
    FXWindowsControl* FControl;
};

// What the control base needs of a popup menu and of an image list; the menu and image-list
// components implement these. PopupMenu and SelectImageList only take components that do.
class IFXPopupMenu {
public:
    virtual void PopupAtPoint(POINT ScreenPoint) = 0;

protected:
    ~IFXPopupMenu() = default;
};
class IFXImageList {
public:
    virtual int ImageCount() const = 0;
    // Null or an empty bitmap when there is nothing to draw.
    virtual const Ui::Bitmap* ImageAt(int Index) const = 0;

protected:
    ~IFXImageList() = default;
};

// What an icon is: a picture, a bitmap, an image of an image list, or icon-font glyphs.
// Published: Enabled, IconType, SelectSegoe, SelectImageIndex, SelectImageList.
class FXIconSelect : public FXAssignPersistent {
public:
    explicit FXIconSelect(Ui::Persistent* Owner = nullptr);
    ~FXIconSelect() override;
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    // False means IconType None; enabling restores the last type in use (first time SegoeIcon).
    bool Enabled() const { return FIconType != FXIconType::None; }
    void SetEnabled(bool Value);
    FXIconType IconType() const { return FIconType; }
    void SetIconType(FXIconType Value);
    const Ui::Bitmap& SelectPicture() const { return FPicture; }
    void SetSelectPicture(const Ui::Bitmap& Value);
    const Ui::Bitmap& SelectBitmap() const { return FBitmap; }
    void SetSelectBitmap(const Ui::Bitmap& Value);
    const std::wstring& SelectSegoe() const { return FSegoe; }
    void SetSelectSegoe(const std::wstring& Value);
    int SelectImageIndex() const { return FImageIndex; }
    void SetSelectImageIndex(int Value);
    // A component implementing IFXImageList, or null; forgotten when that component is freed.
    Ui::Component* SelectImageList() const { return FImageList; }
    void SetSelectImageList(Ui::Component* Value);

    // IconType := Type when Enabled, else None (Type is remembered for enabling later).
    void SetTo(FXIconType Type, bool Enabled);
    // Drops the picture or bitmap that the current type does not use.
    void FreeUnusedAssets();
    // Copies type, picture, bitmap, glyph text, index and list from another FXIconSelect.
    void Assign(const Ui::Persistent& Source) override;
    // Draws the icon fitted and centred into Rect (glyphs in the canvas font's colour). Never throws
    // for missing images.
    void DrawIcon(Ui::Canvas& Canvas, const RECT& Rect) const;

    FXPersistentNotify OnChange;

private:
    class ListWatch;
    void Changed();
    FXIconType FIconType = FXIconType::None;
    FXIconType FLastType = FXIconType::SegoeIcon;
    Ui::Bitmap FPicture;
    Ui::Bitmap FBitmap;
    std::wstring FSegoe = std::wstring(1, wchar_t(0xE734));
    int FImageIndex = -1;
    Ui::Component* FImageList = nullptr;
    std::unique_ptr<ListWatch> FWatch;
};

// A non-visual toolkit component: a theme update runs ApplyTheme, then (with UpdateChildren)
// reaches every owned component that follows the theme.
class FXComponent : public Ui::Component, public IFXComponent {
public:
    explicit FXComponent(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
    void UpdateTheme(bool UpdateChildren) override;

protected:
    virtual void ApplyTheme() {}
};

// The framework's custom-drawn windowed control, as the toolkit names it.
class FXCustomControl : public Ui::CustomControl {
public:
    explicit FXCustomControl(Ui::Component* Owner) : Ui::CustomControl(Owner) {}
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
};

class FXWindowsControl : public FXCustomControl, public IFXComponent, public IFXControl {
public:
    explicit FXWindowsControl(Ui::Component* Owner);
    ~FXWindowsControl() override;
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    // --- Appearance ---
    // Own opacity 0..100; values outside that range and unchanged values are ignored.
    FXPercent Opacity() const { return FOpacity; }
    void SetOpacity(FXPercent Value);
    bool Invisible() const { return FOpacity == 0; }
    void SetInvisible(bool Value) { SetOpacity(Value ? 0.0f : 100.0f); }
    // Own opacity times the parent's (its effective one when it is Transparent, else its own) / 100.
    FXPercent EffectiveOpacity() const;
    // 0..255 from EffectiveOpacity.
    BYTE EffectiveAlpha() const;
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // False makes the control click-through: the window below gets the mouse.
    bool HitTest() const { return FHitTest; }
    void SetHitTest(bool Value) { FHitTest = Value; }
    bool BufferedComponent() const { return FBufferedComponent; }
    void SetBufferedComponent(bool Value) { FBufferedComponent = Value; }
    bool AutoFocusLine() const { return FAutoFocusLine; }
    void SetAutoFocusLine(bool Value) { FAutoFocusLine = Value; }
    bool HasEnteredTab() const { return FHasEnteredTab; }
    FXFocusFlags FocusFlags() const { return FFocusFlags; }
    void SetFocusFlags(FXFocusFlags Value) { FFocusFlags = Value; }
    // A component implementing IFXPopupMenu, opened on right-button release; or null.
    Ui::Component* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(Ui::Component* Value);

    FXControlState InteractionState() const { return FInteractionState; }
    // A new value keeps the old one as PreviousInteractionState and calls InteractionStateChanged.
    void SetInteractionState(FXControlState Value);
    FXControlState PreviousInteractionState() const { return FPreviousInteraction; }

    FXSideValues& InnerMarginsFill() { return FInnerMarginsFill; }
    FXSideValues& MarginsFill() { return FMarginsFill; }
    FXSideValues& PaddingFill() { return FPaddingFill; }
    FXControlSize& Size() { return FSize; }
    FXControlPosition& Position() { return FPosition; }

    // (0, 0, Width, Height); ClientRect is that less InnerMarginsFill; ContentRect less PaddingFill too.
    RECT AbsoluteRect() const { return RECT{0, 0, Width(), Height()}; }
    RECT ClientRect() const;
    RECT ContentRect() const { return GetContentRect(); }
    RECT FocusRect() const { return FFocusRect; }

    // --- Buffers ---
    // The canvas of the back buffer (throws while it is empty).
    Ui::Canvas& Buffer();
    const Ui::Bitmap& FrontBuffer() const { return FSecondary ? FBuffer2 : FBuffer1; }
    const Ui::Bitmap& BackBuffer() const { return FSecondary ? FBuffer1 : FBuffer2; }
    const Ui::Bitmap& BackgroundBitmap() const { return FBackground; }
    bool Created() const { return FCreated; }
    std::chrono::steady_clock::time_point LastDraw() const { return FLastDraw; }

    // --- Redrawing ---
    void Redraw() override { Redraw(true); }
    void Redraw(bool RedrawAbove);
    void Redraw(FXRedrawFlags Flags);
    void RedrawChildren();
    void RedrawControlsAbove();
    // Presents the front buffer at once, then asks Windows for a paint.
    void Invalidate();
    // Not being read from a layout, has a parent, has a window.
    bool IsReadyToDraw() const;
    void RedrawIfReady();
    void RefreshRectsAndDraw();
    void RefreshColorsAndDraw();

    // --- Toolkit interfaces ---
    void UpdateTheme(bool UpdateChildren) override;
    bool IsContainer() override { return false; }
    FXColor Background() override { return Color(); }

    // The front buffer (and, recursively, the visible toolkit children) drawn onto another canvas at
    // the effective opacity; the second form draws only the part Client of the control.
    void DrawTo(Ui::Canvas& Canvas, const RECT& Destination);
    void DrawTo(const RECT& Client, Ui::Canvas& Canvas, const RECT& Destination);

    // Toolkit siblings created after this one (above it) that overlap it, lowest first.
    std::vector<FXWindowsControl*> GetControlsAbove() const;
    std::vector<Ui::Control*> GetChildControls() const;
    std::vector<Ui::Control*> GetChildControlsRecursively() const;
    std::vector<Ui::Component*> GetChildComponents() const;
    // The parent's Background when the parent is a toolkit control, else Default.
    FXColor GetParentBackgroundColor(FXColor Default) const;

    void CenterInParent();
    void Inflate(int ALeft, int ATop, int AWidth, int AHeight);
    // The window of this control and of every toolkit child, recursively.
    void AllocateHandles();
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    bool WantsKey(WORD Key) override;
    LRESULT WndProc(UINT Message, WPARAM wParam, LPARAM lParam) override;
    void Loaded() override;
    // A child that is no toolkit control (a system control such as the rich-text box) gets its focus
    // ring drawn by its toolkit parent, around it.
    void DescendantFocusChanged(Ui::Control* Control, bool Focused) override;

    // Raised after the front buffer reached the window, and after PaintBuffer.
    FXControlOnPaint OnPaint;
    FXControlOnPaint OnPaintBuffer;

    // Whether one control lies below another (created before it).
    static bool IsBelow(const Ui::Control* A, const Ui::Control* B);

protected:
    // Copies the front buffer to the window; the window paint does the same.
    virtual void PresentBuffer();
    // Draw into Buffer(), then call this (raises OnPaintBuffer).
    virtual void PaintBuffer();
    virtual void RecalculateRects() {}
    virtual void UpdateColors() {}
    virtual void Sized();
    void Moved() override {}
    virtual void InnerMarginsChanged();
    virtual void PaddingChanged();
    virtual void BoundsChanged() { Redraw(); }
    // Fills Bitmap with Color(); when Transparent and not NoParent adds what lies behind the control.
    virtual void DrawBackground(Ui::Bitmap& Bitmap, bool NoParent);
    // DrawBackground into the background bitmap, copied into the back buffer.
    void PaintBackground(bool NoParent);
    virtual void ComponentCreated();
    virtual void UpdateFocusRect();
    void FontChanged() override { Redraw(); }
    virtual void OpenPopupMenu(int X, int Y);
    // The font, the three side-value sets and the rectangles follow a new display scale.
    void ScaleChanged(float Scaling) override;
    virtual void HandleKeyDown(bool& CanHandle, WORD Key, Ui::ShiftState Shift);
    virtual void HandleKeyUp(bool& CanHandle, WORD Key, Ui::ShiftState Shift);
    virtual void TabFocusChanged(bool Entered);
    virtual RECT GetContentRect() const;
    virtual void InteractionStateChanged(FXControlState State);
    virtual void DisableAllAnimations() {}

    // Framework hooks.
    void HandleCreated() override;
    void Paint(Ui::Canvas& Canvas) override;
    void Resize() override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) override;
    void MouseUp(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) override;
    void DoEnter() override;
    void DoExit() override;
    void EnabledChanged() override;
    void VisibleChanged() override;
    void ColorChanged() override {}
    void AlignControls(RECT& Rect) override;
    void Notification(Ui::Component* AComponent, Ui::Operation Operation) override;

    bool DoubleClickInProgress() const { return FDoubleClick; }
    RECT FFocusRect{};

private:
    Ui::Bitmap& BackBitmap() { return FSecondary ? FBuffer1 : FBuffer2; }
    void PresentTo(Ui::Canvas& Canvas);
    bool FocusLineDue() const;
    void RedrawList(std::vector<FXWindowsControl*> List);

    Ui::Component* FPopupMenu = nullptr;
    bool FBufferedComponent = true;
    bool FAutoFocusLine = false;
    bool FHasEnteredTab = false;
    FXControlState FInteractionState = FXControlState::None;
    FXControlState FPreviousInteraction = FXControlState::None;
    bool FCreated = false;
    FXPercent FOpacity = 100;
    Ui::Bitmap FBackground;
    FXFocusFlags FFocusFlags;
    bool FHitTest = true;
    bool FTransparent = true;
    bool FDoubleClick = false;
    FXSideValues FInnerMarginsFill{this};
    FXSideValues FMarginsFill{this};
    FXSideValues FPaddingFill{this};
    FXControlSize FSize{this};
    FXControlPosition FPosition{this};
    std::chrono::steady_clock::time_point FLastDraw{};
    Ui::Bitmap FBuffer1;
    Ui::Bitmap FBuffer2;
    bool FSecondary = false;
};

// A control that holds other controls: no tab stop, opaque, publishes PaddingFill.
class FXContainerWindowsControl : public FXWindowsControl {
public:
    explicit FXContainerWindowsControl(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
    bool IsContainer() override { return true; }
};

}  // namespace Wisp
