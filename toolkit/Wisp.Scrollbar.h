/*
 * Declares the bar's settings and the working state derived from them. Setters that affect the
 * look store a value and ask for a refresh; UpdateColors and RecalculateRects then rebuild the
 * derived colours and rectangles, which PaintBuffer and the mouse methods read. Derived fields
 * should therefore be changed there and not in a setter. A user change raises OnChangeValue first
 * and OnChange after it. FXScrollViewScrollbar differs from its base in how it treats the focus.
 */
#pragma once
// FXScrollbar: a thin bar that expands while hovered, with arrow buttons, a draggable slider, and
// repeat stepping while an arrow button is held.
#include "Wisp.Animation.Component.h"
#include "Wisp.Colors.h"
#include "Wisp.Controls.h"
#include <cstdint>

namespace Ui {
// Declared ahead because the class holds just a pointer to it; the source file includes the full
// definition.
class Timer;
}

namespace Wisp {

class FXScrollbar : public FXWindowsControl {
public:
    explicit FXScrollbar(Ui::Component* Owner);
    ~FXScrollbar() override;
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXOrientation Orientation() const { return FOrientation; }
    void SetOrientation(FXOrientation Value);
    std::int64_t Value() const { return FValue; }
    void SetValue(std::int64_t Value);
    std::int64_t Min() const { return FMin; }
    void SetMin(std::int64_t Value);
    std::int64_t Max() const { return FMax; }
    void SetMax(std::int64_t Value);
    int SmallChange() const { return FSmallChange; }
    void SetSmallChange(int Value);
    int PageSize() const { return FPageSize; }
    void SetPageSize(int Value);
    int CustomScrollbarSize() const { return FCustomScrollbarSize; }
    void SetCustomScrollbarSize(int Value);
    bool EnableButtons() const { return FEnableButtons; }
    void SetEnableButtons(bool Value);
    bool Minimised() const { return FMinimised; }
    void SetMinimised(bool Value);
    bool AutoMinimise() const { return FAutoMinimise; }
    // Does not touch the present state: the flag is read at the next change of interaction state.
    void SetAutoMinimise(bool Value) { FAutoMinimise = Value; }
    bool Animation() const { return FAnimation; }
    // Read at the next change of Minimised; an animation already running goes on.
    void SetAnimation(bool Value) { FAnimation = Value; }
    bool PreferLeftSide() const { return FPreferLeftSide; }
    void SetPreferLeftSide(bool Value);
    FXCompleteColorSets& CustomColors() { return FCustomColors; }

    // How far Value lies between Min and Max, 0..1.
    double GetPercentage() const { return GetPercentageCustom(FValue); }
    double GetPercentageCustom(std::int64_t V) const;

    // The rectangles are in client coordinates and date from the last RecalculateRects. The button
    // ones are empty while the buttons are off.
    RECT SliderRect() const { return FSliderRect; }
    RECT FirstButtonRect() const { return FButton1; }
    RECT SecondButtonRect() const { return FButton2; }
    int SliderLength() const { return FSliderLength; }
    // 0 (minimised) .. 255 (expanded): how far the track shows.
    int ExpandValue() const { return FExpand; }

    // A user change (dragging, the arrow buttons, keys).
    Ui::NotifyEvent OnChange;
    // Any change of Value.
    Ui::NotifyEvent OnChangeValue;

protected:
    long DefaultAccessibleRole() override;
    void UpdateColors() override;
    void RecalculateRects() override;
    void PaintBuffer() override;
    void InteractionStateChanged(FXControlState State) override;
    void MouseDown(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) override;
    void MouseUp(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) override;
    void MouseMove(Ui::ShiftState Shift, int X, int Y) override;
    void KeyPress(wchar_t& Key) override;
    void DisableAllAnimations() override;

private:
    bool Vertical() const { return FOrientation == FXOrientation::Vertical; }
    void UserStep(std::int64_t Delta);
    void DragTo(int X, int Y);
    void RepeatTick();

    FXOrientation FOrientation = FXOrientation::Vertical;
    // SetMin and SetMax keep FMin no greater than FMax. FValue lies between them, except that
    // during loading it is taken as it comes.
    std::int64_t FValue = 0, FMin = 0, FMax = 100;
    int FSmallChange = 1;
    // Below 2 the slider gets a fixed length instead of a share of the track.
    int FPageSize = 1;
    // 0 means that the length is computed.
    int FCustomScrollbarSize = 0;
    bool FEnableButtons = true;
    bool FMinimised = true;
    bool FAutoMinimise = true;
    bool FAnimation = true;
    bool FPreferLeftSide = false;
    FXCompleteColorSets FCustomColors{this};

    // Working copy of the theme or custom colours, rebuilt by UpdateColors, so changes made
    // elsewhere are lost.
    FXCompleteColorSet FDrawColors;
    FXColor FSliderColor = 0;
    RECT FDrawRect{}, FSliderRect{}, FButton1{}, FButton2{};
    int FRoundness = 0;
    // The starting value is a placeholder that the first RecalculateRects replaces.
    int FSliderLength = 90;
    // Margin around the slider, counted twice along the length: once in shrinking the area and
    // once at each end of the track. It also sets the arrows' inset.
    int FSliderSpacing = 3;
    int FThinSize = 0;
    bool FDragging = false;
    int FPressedButton = 0;  // 1 or 2 while an arrow button is held
    // Created with the bar as owner; the destructor stops both helpers but does not delete them.
    Ui::Timer* FRepeat = nullptr;
    FXIntAnim* FAnim = nullptr;
    int FExpand = 0;
};

// The scroll bar of a scroll layout: it never takes the focus.
class FXScrollViewScrollbar : public FXScrollbar {
public:
    explicit FXScrollViewScrollbar(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
    LRESULT WndProc(UINT Message, WPARAM wParam, LPARAM lParam) override;
};

void RegisterScrollbarClasses();

}  // namespace Wisp
