/*
 * Turns durations into steps and steps into values, and runs a simple animation on the thread that
 * calls it. The plan functions fix the number of steps, the sleep between them and the slices of
 * the delay, while EaseValue gives the offset from the start value for a step. FXAsyncAnim::Start
 * combines them in a loop that returns when the run has finished or was canceled. Stop and
 * SetPaused merely change flags that this loop polls, so they take effect between steps.
 */
#include "Wisp.Animation.Main.h"
#include <windows.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <thread>

namespace Wisp {

namespace {

int RandomBelow(int Limit) {
    // One generator per thread, so concurrent animations need no lock. Limit must be at least 1.
    thread_local std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, Limit - 1)(generator);
}

// The spring for a positive change; EaseValue mirrors it for negative changes.
double SpringOffset(int Step, int TotalSteps, double Magnitude) {
    // The first fifth pulls back by up to a fifth of the change before moving forward. With 11
    // steps and a change of 100, steps 0, 1 and 2 give 0, about -15.5 and -20.
    const double k = (TotalSteps - 1) / 5.0;
    const double t = Magnitude / 5.0;
    if (Step < k) return std::pow(t, 1.0 - Step / k) - t;
    const double r = Magnitude + t;
    return Magnitude - std::pow(r, 1.0 - (Step - k) / (TotalSteps - k));
}

}  // namespace

double EaseValue(FXAnimationKind Kind, int Step, int TotalSteps, double Delta) {
    using std::numbers::pi;
    // A single step is the last one.
    const double p = TotalSteps > 1 ? static_cast<double>(Step) / (TotalSteps - 1) : 1.0;
    // The power curves need a positive base, so they work on the magnitude and get the sign back
    // afterwards.
    const double s = Delta > 0 ? 1.0 : (Delta < 0 ? -1.0 : 0.0);
    const double magnitude = std::fabs(Delta);
    switch (Kind) {
        case FXAnimationKind::Linear:
            // Multiplied before dividing: p * Delta can land a hair below a whole number.
            return TotalSteps > 1 ? Step * Delta / (TotalSteps - 1) : Delta;
        case FXAnimationKind::Exponential:
            // Adding 1 and taking it off again makes the curve run from exactly 0 at p = 0. A
            // change of 99 is at 9 halfway here, and at 90 with ReverseExpo.
            return s * (std::pow(magnitude + 1, p) - 1);
        case FXAnimationKind::ReverseExpo:
            return Delta - s * (std::pow(magnitude + 1, 1 - p) - 1);
        case FXAnimationKind::Random:
            // Step is ignored: each call picks a new fraction of Delta, from 0 up to but not
            // including 1.
            return TotalSteps > 0 ? static_cast<double>(RandomBelow(TotalSteps)) / TotalSteps * Delta : 0.0;
        case FXAnimationKind::Spring:
            return s * SpringOffset(Step, std::max(TotalSteps, 2), magnitude);
        case FXAnimationKind::Sinus:
            return std::sin(p * pi / 2) * Delta;
        case FXAnimationKind::SinusArc:
            if (p <= 0.5) return std::sin(p * pi) / 2 * Delta;
            // sin((p + 1) * pi) written as -sin((1 - p) * pi): the same curve, but exactly Delta at
            // p = 1, where sin(2 * pi) in floating point is a hair below zero and a truncating caller
            // would stop one short.
            return (1 - std::sin((1 - p) * pi) / 2) * Delta;
        case FXAnimationKind::Wobbly:
            return std::sin(p * 2 * pi) * Delta;
        // Peaks at Delta halfway and comes back to the start value; Wobbly also returns there,
        // after swinging to both sides.
        case FXAnimationKind::Pulse:
            return std::sin(p * pi) * Delta;
    }
    return 0;
}

FXStepPlan ComputeStepPlan(float Duration, int Steps) {
    FXStepPlan plan;
    if (Steps > 0) {
        plan.TotalStep = std::max(Steps, 2);
        // One second in 30 steps sleeps 33 ms each. The minimum of 1 ms can stretch a run: 100
        // steps in 0.01 s take at least 100 ms.
        plan.SleepStep = std::max(1, static_cast<int>(static_cast<double>(Duration) * 1000 / plan.TotalStep));
    } else if (Duration == 0) {
        plan.TotalStep = 2;
        plan.SleepStep = 1;
    } else {
        // nearbyint rounds half to even in the default rounding mode.
        plan.TotalStep = std::max(2, static_cast<int>(std::nearbyint(static_cast<double>(Duration) * 100)));
        plan.SleepStep = 10;
    }
    return plan;
}

FXDelayPlan ComputeDelayPlan(float Delay) {
    const int total = std::max(0, static_cast<int>(std::nearbyint(static_cast<double>(Delay) * 1000)));
    FXDelayPlan plan;
    // Takes the longest segment that divides the delay evenly: 1230 ms is 123 times 10, 1234 ms is
    // 1234 times 1. The last candidate divides any total, so a plan is always found.
    for (int segment : {100, 10, 1}) {
        if (total % segment == 0) {
            plan.Segment = segment;
            plan.Count = total / segment;
            break;
        }
    }
    return plan;
}

FXStepAdvance PlanStepAdvance(int StepValue, int TotalStep, int SleepStep, bool LatencyAdjustments,
                              bool LatencyCanSkipSteps, std::int64_t ElapsedMs) {
    FXStepAdvance advance{0, StepValue};
    // Nothing follows the last step, so it needs no sleep. A SleepStep of 0 also leaves here,
    // before the division below.
    if (StepValue >= TotalStep - 1 || SleepStep <= 0) return advance;
    std::int64_t ms = SleepStep;
    if (LatencyAdjustments) {
        const std::int64_t e = std::max<std::int64_t>(0, ElapsedMs);
        ms = std::max<std::int64_t>(0, ms - e);
        // With 10 ms steps, 4 ms of latency shortens the sleep to 6. At 35 ms on step 4 there is
        // no sleep and 4 + 3 - 1 = 6 is returned, so the caller goes on with 7. The cap of
        // TotalStep - 2 makes sure the last step is still shown.
        if (LatencyCanSkipSteps && e >= 2 * static_cast<std::int64_t>(SleepStep)) {
            const std::int64_t skipped = StepValue + e / SleepStep - 1;
            advance.StepValue = static_cast<int>(std::min<std::int64_t>(skipped, TotalStep - 2));
        }
    }
    advance.SleepMs = static_cast<int>(ms);
    return advance;
}

std::int64_t AnimationClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// FXAsyncAnim

void FXAsyncAnim::SetRunning(bool Value) {
    if (Value && !Running()) Start();
    else if (!Value && Running()) Stop();
}

void FXAsyncAnim::SetPaused(bool Value) {
    FXTaskStatus current = FStatus.load();
    if (current == FXTaskStatus::Stopped) return;
    // Swaps only if the status is still the one just read, so a run that ends in between is not
    // brought back from Stopped.
    FStatus.compare_exchange_strong(current, Value ? FXTaskStatus::Paused : FXTaskStatus::Running);
}

float FXAsyncAnim::Percent() const {
    if (!Running()) return 1;
    // Divides by the full count, unlike the controller: the last of 5 steps reads 0.8, and 1
    // appears once the run has stopped.
    return static_cast<float>(FStepValue.load()) / FTotalStep;
}

void FXAsyncAnim::Stop() {
    if (Running()) FCanceled = true;
}

bool FXAsyncAnim::WaitDelay() {
    const FXDelayPlan plan = ComputeDelayPlan(Delay);
    for (int i = 0; i < plan.Count; ++i) {
        ::Sleep(plan.Segment);
        // A cancel is noticed after the current segment, at most about 100 ms later.
        if (FCanceled) return false;
    }
    return !FCanceled;
}

bool ClientAreaAnimation() {
    BOOL on = TRUE;
    // If the setting cannot be read, motion counts as enabled.
    if (!::SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &on, 0)) return true;
    return on != FALSE;
}

void FXAsyncAnim::Start() {
    if (Status() != FXTaskStatus::Stopped) return;
    const FXStepPlan plan = ComputeStepPlan(FDuration, FSteps);
    const bool motion = ClientAreaAnimation();
    FTotalStep = plan.TotalStep;
    // Zero makes PlanStepAdvance return without a sleep.
    FSleepStep = motion ? plan.SleepStep : 0;
    FCanceled = false;
    FStepValue = 0;
    FStatus = FXTaskStatus::Running;
    BeforeRun();

    // A canceled run ends Stopped too, so the object can be started again.
    auto canceledEnd = [this] { FStatus = FXTaskStatus::Stopped; };
    if (motion && !WaitDelay()) return canceledEnd();
    if (OnStart) OnStart();
    // Without motion the run is its last step.
    if (!motion) FStepValue = FTotalStep - 1;

    std::int64_t stamp = AnimationClockMs();
    for (;;) {
        if (FStepValue >= FTotalStep) {
            if (FCanceled) return canceledEnd();
            FStatus = FXTaskStatus::Stopped;
            if (OnFinish) OnFinish();
            // Needs an object created with new, and nothing may touch it afterwards. Canceled runs
            // return earlier and are not deleted, so they stay with their owner.
            if (FreeOnFinish) delete this;
            return;
        }
        if (FCanceled) return canceledEnd();
        // Tested after the cancel flag, so a paused run can still be stopped.
        if (FStatus == FXTaskStatus::Paused) {
            std::this_thread::yield();
            continue;
        }
        DoStepValue();
        if (LatencyAdjustments) stamp = AnimationClockMs();
        if (OnStep) OnStep();
        if (FCanceled) return canceledEnd();
        const FXStepAdvance advance = PlanStepAdvance(FStepValue, FTotalStep, FSleepStep, LatencyAdjustments,
                                                      LatencyCanSkipSteps, AnimationClockMs() - stamp);
        if (advance.SleepMs > 0) ::Sleep(advance.SleepMs);
        FStepValue = advance.StepValue + 1;
    }
}

// FXAsyncIntAnim

void FXAsyncIntAnim::BeforeRun() {
    FDelta = static_cast<std::int64_t>(EndValue) - StartValue;
}

void FXAsyncIntAnim::DoStepValue() {
    const std::int64_t base = Inverse ? EndValue : StartValue;
    const double delta = static_cast<double>(Inverse ? -FDelta : FDelta);
    const double offset = std::trunc(EaseValue(Kind, StepValue(), TotalStep(), delta));
    FCurrentValue = static_cast<std::int32_t>(base + static_cast<std::int64_t>(offset));
    // Called on the thread that called Start.
    if (OnValue) OnValue(FCurrentValue);
}

}  // namespace Wisp
