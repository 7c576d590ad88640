#pragma once
// FXCheckBox: a box drawn with icon-font glyphs beside a wrapped text, with an animated check mark
// (two strokes drawn one after the other) and an optional third, grayed state.
#include "Wisp.CheckControl.h"
#include <optional>
#include <string>

namespace Ui {
class Timer;
}

namespace Wisp {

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

class FXCheckBox : public FXCheckControl {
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
    bool AnimationEnabled() const { return FAnimationEnabled; }
    void SetAnimationEnabled(bool Value) { FAnimationEnabled = Value; }

    // The user's toggle: Checked to Grayed (AllowGrayed) or Unchecked, Unchecked to Checked, Grayed
    // to Unchecked; then OnChange.
    void Toggle();
    // 0..100 while the mark is being drawn; 100 when still.
    int AnimationStatus() const { return FAnimationStatus; }

    // The user toggled.
    Ui::NotifyEvent OnChange;
    // Any change of State.
    Ui::NotifyEvent OnChangeValue;

    // A check box: checked, or mixed for Grayed; the default action toggles.
    long AccessibleState() override;
    std::wstring AccessibleDefaultAction() override;
    void AccessibleDoDefaultAction() override { Toggle(); }

protected:
    long DefaultAccessibleRole() override;
    void Activate() override { Toggle(); }
    void PaintBuffer() override;
    void DisableAllAnimations() override;

private:
    void AnimationTick();

    FXCheckBoxState FState = FXCheckBoxState::Unchecked;
    bool FAllowGrayed = false;
    bool FAnimationEnabled = true;

    int FAnimationStatus = 100;
    Ui::Timer* FTimer = nullptr;
};

void RegisterCheckboxClasses();

}  // namespace Wisp
