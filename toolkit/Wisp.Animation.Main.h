#pragma once
// Stepped animations: an easing curve sampled at a fixed number of steps with a fixed sleep between
// them. FXAsyncAnim runs the whole animation on the calling thread through callbacks; the component
// flavour (Wisp.Animation.Component) runs it on a worker and writes a property on the UI thread.
#include "Wisp.Types.h"
#include <atomic>
#include <cstdint>
#include <functional>

namespace Wisp {

// Offset from the start value at Step (0..TotalSteps-1) for a total change of Delta.
double EaseValue(FXAnimationKind Kind, int Step, int TotalSteps, double Delta);

struct FXStepPlan {
    int TotalStep = 2;
    int SleepStep = 1;  // milliseconds between steps
};
// Steps > 0 fixes the count; otherwise 100 steps per second of Duration at a 10 ms cadence.
FXStepPlan ComputeStepPlan(float Duration, int Steps);

struct FXDelayPlan {
    int Segment = 100;  // milliseconds: 100, 10 or 1, the largest that divides the delay
    int Count = 0;
};
FXDelayPlan ComputeDelayPlan(float Delay);

struct FXStepAdvance {
    int SleepMs = 0;
    int StepValue = 0;  // after skipping, before the regular +1
};
// The pause after a step. With latency adjustment the time spent in the step notification (ElapsedMs)
// is taken off the sleep and, when allowed and two periods behind, whole steps are skipped (never the
// last one).
FXStepAdvance PlanStepAdvance(int StepValue, int TotalStep, int SleepStep, bool LatencyAdjustments,
                              bool LatencyCanSkipSteps, std::int64_t ElapsedMs);

// Whether Windows shows animations in windows (SPI_GETCLIENTAREAANIMATION; on when it cannot be read).
// Off ("reduced motion"), every animation of the toolkit is an immediate change: no delay, the end
// value applied at once, and the start, step and finish handlers still called, in that order.
bool ClientAreaAnimation();

// Milliseconds of a monotonic clock, for the latency stamps.
std::int64_t AnimationClockMs();

class FXAsyncAnim {
public:
    using TCall = std::function<void()>;

    FXAsyncAnim() = default;
    virtual ~FXAsyncAnim() = default;
    FXAsyncAnim(const FXAsyncAnim&) = delete;
    FXAsyncAnim& operator=(const FXAsyncAnim&) = delete;

    // Runs the whole animation on this thread and returns when it has ended. Must not be started from
    // a thread that the callbacks wait for. With FreeOnFinish the object (made with new) deletes
    // itself after a completed run.
    void Start();
    // May be called from a callback or another thread; the loop ends at its next check without OnFinish.
    void Stop();

    bool Running() const { return Status() != FXTaskStatus::Stopped; }
    void SetRunning(bool Value);
    bool Paused() const { return Status() == FXTaskStatus::Paused; }
    void SetPaused(bool Value);
    FXTaskStatus Status() const { return FStatus.load(); }
    // StepValue / TotalStep while running, else 1.
    float Percent() const;

    bool FreeOnFinish = false;
    FXAnimationKind Kind = FXAnimationKind::Linear;
    float Delay = 0;
    int DelayMaxSegment() const { return FDelayMaxSegment; }
    void SetDelayMaxSegment(int Value) { if (Value >= 0) FDelayMaxSegment = Value; }
    float Duration() const { return FDuration; }
    void SetDuration(float Value) { if (Value >= 0) FDuration = Value; }
    int Steps() const { return FSteps; }
    void SetSteps(int Value) { if (Value >= 1) FSteps = Value; }
    bool Inverse = false;
    bool LatencyAdjustments = false;
    bool LatencyCanSkipSteps = true;

    TCall OnStart;
    TCall OnStep;
    TCall OnFinish;

protected:
    virtual void BeforeRun() {}
    virtual void DoStepValue() {}

    int StepValue() const { return FStepValue.load(); }
    int TotalStep() const { return FTotalStep; }

private:
    // Sleeps one delay in segments; false when canceled meanwhile.
    bool WaitDelay();

    std::atomic<FXTaskStatus> FStatus{FXTaskStatus::Stopped};
    std::atomic<bool> FCanceled{false};
    std::atomic<int> FStepValue{0};
    int FTotalStep = 2;
    int FSleepStep = 1;
    int FDelayMaxSegment = 2;
    float FDuration = 2.0f;
    int FSteps = 0;
};

class FXAsyncIntAnim : public FXAsyncAnim {
public:
    using TValueCall = std::function<void(std::int32_t)>;

    std::int32_t StartValue = 0;
    std::int32_t EndValue = 0;
    std::int32_t CurrentValue() const { return FCurrentValue.load(); }

    TValueCall OnValue;

protected:
    void BeforeRun() override;
    void DoStepValue() override;

private:
    std::atomic<std::int32_t> FCurrentValue{0};
    std::int64_t FDelta = 0;
};

}  // namespace Wisp
