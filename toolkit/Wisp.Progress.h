#pragma once
// FXProgress: a thin track with a filled bar. A value change slides the bar over about 250 ms, and
// the indeterminate kind (Intermediate) runs a segment back and forth; both step on a low-priority
// worker thread that hands every layout and redraw to the main thread.
#include "Wisp.Colors.h"
#include "Wisp.Controls.h"
#include "Ui.Threads.h"
#include <memory>

namespace Wisp {

class FXProgress : public FXWindowsControl {
public:
    explicit FXProgress(Ui::Component* Owner);
    ~FXProgress() override;
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXPercent Value() const { return FValue; }
    // Ignored when unchanged or outside 0..100.
    void SetValue(FXPercent Value);
    bool Animations() const { return FAnimations; }
    void SetAnimations(bool Value) { FAnimations = Value; }
    FXOrientation Orientation() const { return FOrientation; }
    void SetOrientation(FXOrientation Value);
    FXProgressKind ProgressKind() const { return FProgressKind; }
    void SetProgressKind(FXProgressKind Value);
    int ProgressActiveLineSize() const { return FActiveLineSize; }
    void SetProgressActiveLineSize(int Value);
    int ProgressLineSize() const { return FLineSize; }
    void SetProgressLineSize(int Value);
    FXCompleteColorSets& CustomColors() { return FCustomColors; }
    FXColorSets& CustomOtherColors() { return FCustomOtherColors; }

    // Stops the indeterminate run; value, slide and segment back to 0.
    void Reset();

    // What the bar shows now: Value plus what is left of a slide.
    double DisplayedValue() const { return FValue + FExtra; }
    bool Sliding() const { return FSlideActive; }
    bool IndeterminateRunning() const { return FIndeterminateThread && !FIndeterminateThread->Finished(); }
    RECT FilledRect() const { return FFilledRect; }
    RECT LineRect() const { return FLineRect; }
    FXColor BarColor() const;
    FXColor TrackColor() const { return FDrawColors.BackGroundInterior(); }

    // A progress bar named by its label; its value is the percentage.
    long AccessibleState() override;
    std::optional<std::wstring> AccessibleValue() override;

protected:
    std::wstring DefaultAccessibleName() override;
    long DefaultAccessibleRole() override;
    void UpdateColors() override;
    void RecalculateRects() override;
    void PaintBuffer() override;
    void DisableAllAnimations() override;

private:
    void StartSlide(double From);
    bool SlideStep();
    void StartIndeterminate();
    void StopIndeterminate();
    bool IndeterminateStep();

    FXPercent FValue = 0;
    bool FAnimations = true;
    FXOrientation FOrientation = FXOrientation::Horizontal;
    FXProgressKind FProgressKind = FXProgressKind::Normal;
    int FActiveLineSize = 4;
    int FLineSize = 2;
    FXCompleteColorSets FCustomColors{this};
    FXColorSets FCustomOtherColors{this};

    RECT FDrawRect{}, FFilledRect{}, FLineRect{};
    FXCompleteColorSet FDrawColors;
    FXColorSet FOtherColors;
    // Main thread only; the workers reach these through Ui::Synchronize.
    int FOffset = 0;
    int FSegment = 0;
    int FLengthState = 0;
    bool FStillSegment = false;  // indeterminate with reduced motion: a segment that does not move
    int FSlidePosition = 25;
    double FExtra = 0;
    double FExtraMax = 0;
    bool FEnding = false;
    bool FSlideActive = false;
    std::unique_ptr<Ui::WorkerThread> FValueThread;
    std::unique_ptr<Ui::WorkerThread> FIndeterminateThread;
};

void RegisterProgressClasses();

}  // namespace Wisp
