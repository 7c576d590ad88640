/*
 * Draws a progress bar from a few numbers: the amount shown is FValue plus FExtra, and FExtra
 * shrinks to 0 while a value change slides in. RecalculateRects turns those numbers, or the offset
 * and length of the indeterminate segment, into rectangles, and PaintBuffer only paints these. The
 * two workers do nothing but wait between steps; the steps run through Ui::Synchronize, so the
 * animation fields need no lock. Both workers capture the control, so they must have ended before
 * it is destroyed.
 */
#include "Wisp.Progress.h"
#include "Wisp.Animation.Main.h"
#include <windows.h>
#include <oleacc.h>
#include "Wisp.ThemeManager.h"
#include "Ui.Layout.h"
#include <windows.h>
#include <algorithm>
#include <cmath>

namespace Wisp {

namespace {

// At one step per 10 ms this gives the slide of about 250 ms. FSlidePosition counts up to it, and
// a position equal to it means the slide is over.
constexpr int SlideSteps = 25;

// The body of both workers: one handed-off step every 10 ms until the step says it is done or the
// thread is told to end. A step that cannot be handed over (the application is ending) ends it too.
void StepLoop(Ui::WorkerThread& thread, const std::function<bool()>& step) {
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_LOWEST);
    while (!thread.Terminated()) {
        bool done = true;
        // Terminated is asked again inside the call, since the request to end may arrive while the
        // step waits for its turn.
        Ui::Synchronize([&] { done = thread.Terminated() || step(); });
        if (done) return;
        ::Sleep(10);
    }
}

}  // namespace

const Ui::ClassInfo& FXProgress::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXProgress>(L"FXProgress", &FXWindowsControl::StaticClass())
            .Float(L"Value", [](const FXProgress& c) { return static_cast<double>(c.Value()); },
                   [](FXProgress& c, double v) { c.SetValue(static_cast<FXPercent>(v)); })
            .Boolean(L"Animations", &FXProgress::Animations, &FXProgress::SetAnimations)
            .Enumeration(L"Orientation", &FXProgress::Orientation, &FXProgress::SetOrientation)
            .Enumeration(L"ProgressKind", &FXProgress::ProgressKind, &FXProgress::SetProgressKind)
            .Integer(L"ProgressActiveLineSize", &FXProgress::ProgressActiveLineSize, &FXProgress::SetProgressActiveLineSize)
            .Integer(L"ProgressLineSize", &FXProgress::ProgressLineSize, &FXProgress::SetProgressLineSize)
            .Object(L"CustomColors", [](FXProgress& c) { return &c.CustomColors(); })
            .Object(L"CustomOtherColors", [](FXProgress& c) { return &c.CustomOtherColors(); })
            .Build();
    return info;
}

FXProgress::FXProgress(Ui::Component* Owner) : FXWindowsControl(Owner) {
    SetAutoFocusLine(true);
    SetTabStop(false);
    SetBounds(Left(), Top(), 200, 20);
}

// The steps use this object's fields, so the workers have to be gone before the members are
// destroyed.
FXProgress::~FXProgress() { DisableAllAnimations(); }

// FEnding goes up first, so a step that still gets its turn returns at once instead of drawing.
// Each worker is then told to end and waited for. The flag is lowered last, which lets the control
// animate again later.
void FXProgress::DisableAllAnimations() {
    FEnding = true;
    FSlidePosition = SlideSteps;
    if (FValueThread) {
        FValueThread->Terminate();
        FValueThread->WaitFor();
    }
    FSlideActive = false;
    FExtra = 0;
    StopIndeterminate();
    FEnding = false;
}

// FValue takes the new value before StartSlide, which measures the distance to it; the old value
// has to be kept aside for that. Only the drawing lags behind: Value() and the accessible value
// give the target at once.
void FXProgress::SetValue(FXPercent Value) {
    if (Value == FValue || !(Value >= 0 && Value <= 100)) return;
    const FXPercent old = FValue;
    FValue = Value;
    if (FAnimations && ClientAreaAnimation() && !Loading()) StartSlide(old);
    RefreshRectsAndDraw();
    NotifyAccessible(EVENT_OBJECT_VALUECHANGE);
}

std::wstring FXProgress::DefaultAccessibleName() {
    const std::wstring label = DescribingLabelText(*this);
    return label.empty() ? Hint() : label;
}

long FXProgress::DefaultAccessibleRole() { return ROLE_SYSTEM_PROGRESSBAR; }

long FXProgress::AccessibleState() {
    long state = FXWindowsControl::AccessibleState() | STATE_SYSTEM_READONLY;
    if (FProgressKind == FXProgressKind::Intermediate) state |= STATE_SYSTEM_BUSY;
    return state;
}

// Rounded to a whole percentage, so 49.5 is read out as 50%. It uses FValue and not the sliding
// amount, so a screen reader hears no in-between values.
std::optional<std::wstring> FXProgress::AccessibleValue() {
    return std::to_wstring(static_cast<int>(std::lround(FValue))) + L"%";
}

// From 20 to 60, FExtra starts at -40, so the bar still shows 60 - 40 = 20. FExtraMax keeps the
// full distance, from which each step works out its share.
void FXProgress::StartSlide(double From) {
    FExtra = From - FValue;
    FExtraMax = FExtra;
    FSlidePosition = 0;
    // A running slide picks the new target up on its next step.
    if (Sliding() || !IsReadyToDraw()) {
        // With nothing to draw on there is no slide; dropping the remainder makes the bar show the
        // final value straight away.
        if (!IsReadyToDraw()) FExtra = 0;
        return;
    }
    // Set before the worker starts, so a value change that comes before the first step finds a
    // slide running and only gives it a new target.
    FSlideActive = true;
    FValueThread = std::make_unique<Ui::WorkerThread>([this](Ui::WorkerThread& thread) { StepLoop(thread, [this] { return SlideStep(); }); });
    FValueThread->Start();
}

// Returns true when the slide is over, which ends StepLoop. The last call sets FExtra to exactly
// 0, so no rounding remainder is left in the bar.
bool FXProgress::SlideStep() {
    if (FEnding) {
        FSlideActive = false;
        return true;
    }
    if (FSlidePosition >= SlideSteps) {
        FSlideActive = false;
        FExtra = 0;
        RecalculateRects();
        Redraw();
        return true;
    }
    // Linear in the steps left: with FExtraMax -40, position 5 gives 20/25 * -40 = -32, so a bar
    // on its way to 60 shows 28.
    FExtra = static_cast<double>(SlideSteps - FSlidePosition) / SlideSteps * FExtraMax;
    RecalculateRects();
    Redraw();
    ++FSlidePosition;
    return false;
}

void FXProgress::SetOrientation(FXOrientation Value) {
    if (Value == FOrientation) return;
    FOrientation = Value;
    // Swaps width and height, so a bar of 200 by 20 becomes 20 by 200. While a layout loads, the
    // bounds stay as they are.
    if (!Loading()) SetBounds(Left(), Top(), Height(), Width());
    RefreshRectsAndDraw();
}

void FXProgress::SetProgressKind(FXProgressKind Value) {
    if (Value == FProgressKind) return;
    // Must be stored before the run starts, because IndeterminateStep ends its worker when the
    // kind is anything but Intermediate.
    FProgressKind = Value;
    if (Value == FXProgressKind::Intermediate) StartIndeterminate();
    else StopIndeterminate();
    RefreshRectsAndDraw();
}

void FXProgress::SetProgressActiveLineSize(int Value) {
    FActiveLineSize = Value;
    RefreshRectsAndDraw();
}

void FXProgress::SetProgressLineSize(int Value) {
    FLineSize = Value;
    RefreshRectsAndDraw();
}

void FXProgress::StartIndeterminate() {
    FOffset = 0;
    FLengthState = 0;
    if (ThemeManager().Designing()) return;
    if (!ClientAreaAnimation()) {
        // The user asked for reduced motion: a still segment in the middle says "busy" without moving.
        FStillSegment = true;
        RecalculateRects();
        Redraw();
        return;
    }
    // A worker that is still running is kept; it carries on from the offset and length state reset
    // above.
    if (IndeterminateRunning()) return;
    FIndeterminateThread =
        std::make_unique<Ui::WorkerThread>([this](Ui::WorkerThread& thread) { StepLoop(thread, [this] { return IndeterminateStep(); }); });
    FIndeterminateThread->Start();
}

// The still segment has no worker, so its flag is cleared before the early return. After WaitFor
// no further step can run, and only then is the worker released.
void FXProgress::StopIndeterminate() {
    FStillSegment = false;
    if (!FIndeterminateThread) return;
    FIndeterminateThread->Terminate();
    FIndeterminateThread->WaitFor();
    FIndeterminateThread.reset();
}

// Moves the segment on by one step. For a length of 200 the first pass moves ceil(200/30) = 7
// pixels a step with a segment of 67; the next moves 10 with a segment of 91, and the passes
// alternate. A bar without length keeps its worker and waits for room.
bool FXProgress::IndeterminateStep() {
    if (FEnding || FProgressKind != FXProgressKind::Intermediate) return true;
    const bool vertical = FOrientation == FXOrientation::Vertical;
    const int length = vertical ? RectHeight(FDrawRect) : RectWidth(FDrawRect);
    if (length <= 0) return false;
    FOffset += static_cast<int>(std::ceil(length / (FLengthState == 0 ? 30.0 : 20.0)));
    bool restarted = false;
    if (FOffset >= length) {
        FLengthState = 1 - FLengthState;
        restarted = true;
    }
    FSegment = static_cast<int>(std::ceil(length / (FLengthState == 0 ? 3.0 : 2.2)));
    // The new pass starts just outside the near edge, so the segment glides in. This needs the
    // length of the new pass, hence the state change before FSegment is worked out.
    if (restarted) FOffset = -FSegment;
    RecalculateRects();
    Redraw();
    return false;
}

// Writes the fields directly, so there is no slide and no accessibility event. A slide still
// running finds its position at the end and finishes on its next step. The kind is left as it is.
void FXProgress::Reset() {
    StopIndeterminate();
    FValue = 0;
    FExtra = 0;
    FExtraMax = 0;
    FSlidePosition = SlideSteps;
    FOffset = 0;
    FSegment = 0;
    RecalculateRects();
    Redraw();
}

// FOtherColors serves as a pair here: its foreground is the paused colour and its background the
// error colour.
FXColor FXProgress::BarColor() const {
    switch (FProgressKind) {
    case FXProgressKind::Paused: return FOtherColors.ForeGround();
    case FXProgressKind::Error: return FOtherColors.BackGround();
    default: return FDrawColors.Accent();
    }
}

void FXProgress::UpdateColors() {
    const bool dark = ThemeManager().DarkTheme();
    if (FCustomColors.Enabled()) {
        FDrawColors.LoadFrom(FCustomColors, dark);
    } else {
        FDrawColors.LoadFrom(ThemeManager().SystemColorSet(), dark);
        FDrawColors.SetBackGroundInterior(dark ? 0xFBFBFB : 0x2B2B2B);
    }
    if (FCustomOtherColors.Enabled()) {
        FOtherColors.LoadFrom(FCustomOtherColors, dark);
    } else {
        FOtherColors.SetBackGround(dark ? MakeColor(0xFF, 0x99, 0xA4) : MakeColor(0xC4, 0x2B, 0x1C));
        FOtherColors.SetForeGround(dark ? MakeColor(0xFC, 0xE1, 0x00) : MakeColor(0x9D, 0x5D, 0x00));
    }
    // Comes after either source has been loaded, or loading would overwrite it. Paused and error
    // bars take their colour from FOtherColors and so do not change when disabled.
    if (!Enabled()) FDrawColors.SetAccent(8421504);
}

// In a client area of 200 by 20 at 50 percent, the fill is lround(0.5 * 199) = 100 pixels wide. An
// active line of 4 lies from 8 to 12 around the middle at 10, a track of 2 from 9 to 11. Taking
// the far edge as near edge plus size keeps odd sizes exact.
void FXProgress::RecalculateRects() {
    FDrawRect = ClientRect();
    const bool vertical = FOrientation == FXOrientation::Vertical;
    const double shown = std::clamp(FValue + FExtra, 0.0, 100.0);
    if (!vertical) {
        const int mid = (FDrawRect.top + FDrawRect.bottom) / 2;
        const int fill = static_cast<int>(std::lround(shown / 100.0 * (RectWidth(FDrawRect) - 1)));
        FFilledRect = RECT{FDrawRect.left, mid - FActiveLineSize / 2, FDrawRect.left + fill, mid - FActiveLineSize / 2 + FActiveLineSize};
        FLineRect = RECT{FDrawRect.left, mid - FLineSize / 2, FDrawRect.right, mid - FLineSize / 2 + FLineSize};
        // The indeterminate kind keeps the thickness computed above and replaces only the two
        // ends. The still segment takes the middle third: 66 to 132 of 200.
        if (FProgressKind == FXProgressKind::Intermediate && FStillSegment) {
            FFilledRect.left = FDrawRect.left + RectWidth(FDrawRect) / 3;
            FFilledRect.right = FFilledRect.left + RectWidth(FDrawRect) / 3;
        } else if (FProgressKind == FXProgressKind::Intermediate) {
            FFilledRect.left = FDrawRect.left + FOffset;
            FFilledRect.right = FFilledRect.left + FSegment;
        }
    } else {
        const int mid = (FDrawRect.left + FDrawRect.right) / 2;
        const int fill = static_cast<int>(std::lround(shown / 100.0 * (RectHeight(FDrawRect) - 1)));
        // A vertical bar fills from the bottom up, while its indeterminate segment travels from
        // the top down.
        FFilledRect = RECT{mid - FActiveLineSize / 2, FDrawRect.bottom - fill, mid - FActiveLineSize / 2 + FActiveLineSize, FDrawRect.bottom};
        FLineRect = RECT{mid - FLineSize / 2, FDrawRect.top, mid - FLineSize / 2 + FLineSize, FDrawRect.bottom};
        if (FProgressKind == FXProgressKind::Intermediate && FStillSegment) {
            FFilledRect.top = FDrawRect.top + RectHeight(FDrawRect) / 3;
            FFilledRect.bottom = FFilledRect.top + RectHeight(FDrawRect) / 3;
        } else if (FProgressKind == FXProgressKind::Intermediate) {
            FFilledRect.top = FDrawRect.top + FOffset;
            FFilledRect.bottom = FFilledRect.top + FSegment;
        }
    }
}

// The track goes first so that the bar covers it; the indeterminate kind has no track. Empty
// rectangles are skipped, as at value 0.
void FXProgress::PaintBuffer() {
    SetColor(FDrawColors.BackGround());
    PaintBackground(false);
    Ui::Canvas& c = Buffer();
    auto rounded = [&](const RECT& r, FXColor colour) {
        const int corner = std::min(RectWidth(r), RectHeight(r));
        if (RectWidth(r) > 0 && RectHeight(r) > 0) GPRoundRect(c, r, FXCorners(corner), GPBrush{colour, 255}, std::nullopt);
    };
    if (FProgressKind != FXProgressKind::Intermediate) rounded(FLineRect, FDrawColors.BackGroundInterior());
    rounded(FFilledRect, BarColor());
    FXWindowsControl::PaintBuffer();
}

void RegisterProgressClasses() {
    Ui::RegisterClass<FXProgress>();
}

}  // namespace Wisp
