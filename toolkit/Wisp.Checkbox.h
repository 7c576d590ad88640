#pragma once
// FXCheckBox: a box drawn with icon-font glyphs beside a wrapped text, with an animated check mark
// (two strokes drawn one after the other) and an optional third, grayed state.
#include "Wisp.Colors.h"
#include "Wisp.Controls.h"
#include <optional>
#include <string>

namespace Ui {
class Timer;
}

namespace Wisp {

// Where the box, the picture and the text of a check box or radio button go.
struct FXCheckLayout {
    RECT Icon{};
    RECT Text{};
    RECT Image{};
    TLayout TextLayout = TLayout::Beginning;
};
// Draw is the control's client rectangle, LineHeight the height of a text line in its font.
FXCheckLayout ComputeCheckLayout(const RECT& Draw, int LineHeight, FXDrawLayout Layout, int TextSpacing, float IconScale,
                                 bool HasImage, float ImageScale);

// One stroke of the check mark: from Start to End (already shortened to what is drawn).
struct FXStroke {
    POINT Start{};
    POINT End{};
};
// The end of a stroke drawn to Percent of its length: Start + round(Percent / 100 x (End - Start)).
POINT PartialEnd(POINT Start, POINT End, double Percent);
// The strokes of the check mark in the icon rectangle at animation status 0..100: the first over the
// first half of the animation, the second over the second half.
std::vector<FXStroke> CheckMarkStrokes(const RECT& IconRect, int Status);

// Anti-aliased strokes with round caps, drawn onto the canvas.
void DrawStrokes(Ui::Canvas& Canvas, const std::vector<FXStroke>& Strokes, float Width, FXColor Color, bool RoundCaps = true);

class FXCheckBox : public FXWindowsControl {
public:
    explicit FXCheckBox(Ui::Component* Owner);
    ~FXCheckBox() override;
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXCheckBoxState State() const { return FState; }
    void SetState(FXCheckBoxState Value);
    // True for Checked and Grayed.
    bool Checked() const { return FState != FXCheckBoxState::Unchecked; }
    void SetChecked(bool Value);
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    int TextSpacing() const { return FTextSpacing; }
    void SetTextSpacing(int Value);
    double IconScale() const { return FIconScale; }
    void SetIconScale(double Value) { FIconScale = static_cast<float>(Value); }
    FXIconSelect& Image() { return FImage; }
    double ImageScale() const { return FImageScale; }
    void SetImageScale(double Value);
    FXDrawLayout Layout() const { return FLayout; }
    void SetLayout(FXDrawLayout Value);
    bool AnimationEnabled() const { return FAnimationEnabled; }
    void SetAnimationEnabled(bool Value) { FAnimationEnabled = Value; }
    bool AutomaticCursorPointer() const { return FAutomaticCursorPointer; }
    void SetAutomaticCursorPointer(bool Value) { FAutomaticCursorPointer = Value; }
    FXColorSets& CustomColors() { return FCustomColors; }

    // The user's toggle: Checked to Grayed (AllowGrayed) or Unchecked, Unchecked to Checked, Grayed
    // to Unchecked; then OnChange.
    void Toggle();
    // 0..100 while the mark is being drawn; 100 when still.
    int AnimationStatus() const { return FAnimationStatus; }
    const FXCheckLayout& Rects() const { return FRects; }

    // The user toggled.
    Ui::NotifyEvent OnChange;
    // Any change of State.
    Ui::NotifyEvent OnChangeValue;

protected:
    void UpdateColors() override;
    void RecalculateRects() override;
    void PaintBuffer() override;
    void TextChanged() override;
    void Click() override;
    void KeyPress(wchar_t& Key) override;
    void MouseMove(Ui::ShiftState Shift, int X, int Y) override;
    void ScaleChanged(float Scaling) override;
    void DisableAllAnimations() override;
    void FontChanged() override { RefreshRectsAndDraw(); }

private:
    void AnimationTick();

    FXCheckBoxState FState = FXCheckBoxState::Unchecked;
    bool FAllowGrayed = false;
    bool FWordWrap = true;
    int FTextSpacing = 6;
    float FIconScale = 0.5f;
    FXIconSelect FImage{this};
    float FImageScale = 1.5f;
    FXDrawLayout FLayout = FXDrawLayout::Left;
    bool FAnimationEnabled = true;
    bool FAutomaticCursorPointer = false;
    FXColorSets FCustomColors{this};

    FXCheckLayout FRects;
    FXCompleteColorSet FDrawColors;
    FXSingleColorStateSet FIconAccent;
    int FAnimationStatus = 100;
    Ui::Timer* FTimer = nullptr;
};

void RegisterCheckboxClasses();

}  // namespace Wisp
