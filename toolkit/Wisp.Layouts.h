#pragma once
// Containers: FXLayout, an opaque (or transparent) box in the theme's background that pages are
// built from, and FXScrollLayout, a layout whose children live in a larger virtual area scrolled by
// two bars, the mouse wheel (animated) or code (ValueX, ValueY).
#include "Wisp.Animation.Component.h"
#include "Wisp.Colors.h"
#include "Wisp.Controls.h"
#include "Wisp.Scrollbar.h"

namespace Wisp {

class FXCustomLayout : public FXContainerWindowsControl {
public:
    explicit FXCustomLayout(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXColorSets& CustomColors() { return FCustomColors; }
    FXBackgroundColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(FXBackgroundColor Value);
    bool KeepSolid() const { return FKeepSolid; }
    void SetKeepSolid(bool Value);
    const FXCompleteColorSet& DrawColors() const { return FDrawColors; }

    FXColor Background() override;

protected:
    void UpdateColors() override;
    void PaintBuffer() override;
    void InteractionStateChanged(FXControlState) override {}

private:
    FXColorSets FCustomColors{this};
    FXBackgroundColor FBackgroundColor = FXBackgroundColor::Background;
    bool FKeepSolid = false;
    FXCompleteColorSet FDrawColors;
};

class FXLayout : public FXCustomLayout {
public:
    using FXCustomLayout::FXCustomLayout;
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    // Sizes the layout around its children that are not client-aligned.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);

protected:
    void AlignControls(RECT& Rect) override;
    void ChildBoundsChanged(Ui::Control* Child) override;

private:
    void FitChildren();
    bool FAutoSize = false;
};

// Pixels one wheel movement scrolls: 0 for Delta 0, else -sign(Delta) x WheelScrollLines x 50, or
// -sign(Delta) x Page when Windows is set to scroll a page at a time (-1); 3 lines when the setting
// is missing or unreadable.
int WheelScrollAmount(int Delta, int Page);

class FXScrollLayout : public FXCustomLayout {
public:
    explicit FXScrollLayout(Ui::Component* Owner);
    ~FXScrollLayout() override;
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    bool ShowScrollbars() const { return FShowScrollbars; }
    void SetShowScrollbars(bool Value);
    int ScrollExtendX() const { return FScrollExtendX; }
    void SetScrollExtendX(int Value);
    int ScrollExtendY() const { return FScrollExtendY; }
    void SetScrollExtendY(int Value);
    bool HandleScrolling() const { return FHandleScrolling; }
    void SetHandleScrolling(bool Value) { FHandleScrolling = Value; }
    bool EnableHorizontal() const { return FEnableHorizontal; }
    void SetEnableHorizontal(bool Value);
    bool EnableVertical() const { return FEnableVertical; }
    void SetEnableVertical(bool Value);
    bool KeepScrollClientWhenBarHidden() const { return FKeepClient; }
    void SetKeepScrollClientWhenBarHidden(bool Value);
    bool ScrollAnimation() const { return FScrollAnimation; }
    void SetScrollAnimation(bool Value) { FScrollAnimation = Value; }
    bool ResetScrollValueToTopOn() const { return FResetToTop; }
    void SetResetScrollValueToTopOn(bool Value) { FResetToTop = Value; }
    int ValueX() const;
    void SetValueX(int Value);
    int ValueY() const;
    void SetValueY(int Value);
    int RangeX() const;
    int RangeY() const;

    FXScrollViewScrollbar& HorizontalBar() { return *FHorzBar; }
    FXScrollViewScrollbar& VerticalBar() { return *FVertBar; }
    // Recomputes both ranges and places the bars.
    void UpdateScrollRanges();

    void Loaded() override;

protected:
    void AlignControls(RECT& Rect) override;
    void ChildBoundsChanged(Ui::Control* Child) override;
    void Sized() override;
    // A control inside that the keyboard moves the focus to is scrolled into view.
    void BringIntoView(Ui::Control* Control) override;
    void ComponentCreated() override;
    bool MouseWheel(Ui::ShiftState Shift, int WheelDelta, POINT MousePos) override;
    void DisableAllAnimations() override;

private:
    int ComputeRange(bool Vertical) const;
    void PlaceBars();
    void ScrollContent();
    void AnimateBy(bool Vertical, int Amount);
    bool BarShown(const FXScrollbar* Bar) const;

    bool FShowScrollbars = true;
    int FScrollExtendX = 100;
    int FScrollExtendY = 100;
    bool FHandleScrolling = true;
    bool FEnableHorizontal = true;
    bool FEnableVertical = true;
    bool FKeepClient = false;
    bool FScrollAnimation = true;
    bool FResetToTop = true;
    bool FUpdating = false;
    bool FArranging = false;
    FXScrollViewScrollbar* FHorzBar = nullptr;
    FXScrollViewScrollbar* FVertBar = nullptr;
    FXIntAnim* FAnimX = nullptr;
    FXIntAnim* FAnimY = nullptr;
    POINT FLastPosition{0, 0};
    static constexpr int BarSize = 12;
};

void RegisterLayoutClasses();

}  // namespace Wisp
