#pragma once
// Animation components: each run steps on a short-lived worker thread (TAnimationThread) and hands
// every property write and every event to the main thread synchronously (Ui::Synchronize), so the
// target and the handlers only ever see the main thread.
//
// Stopping is final for a run: Stop (or Restart, or destruction) moves the controller to a new run
// generation on the main thread, and every handed-off call of a worker first checks, on the main
// thread, that its generation is still the current one. Once Stop has returned, the old worker never
// writes the target, the controller's step state or raises an event again; it just winds down.
#include "Wisp.Animation.Main.h"
#include "Ui.Components.h"
#include "Ui.Controls.h"
#include "Ui.Threads.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Wisp {

using TAniStepEvent = std::function<void(Ui::Component* Sender, int Step, int TotalSteps)>;

// The worker of one run.
using TAnimationThread = Ui::WorkerThread;

class FXAnimationController : public Ui::Component {
public:
    explicit FXAnimationController(Ui::Component* Owner);
    // Stops the run and waits for its worker (running handed-off calls meanwhile).
    ~FXAnimationController() override;
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXAnimationKind Kind() const { return FKind; }
    void SetKind(FXAnimationKind Value) { FKind = Value; }
    float Duration() const { return FDuration; }
    void SetDuration(float Value) { if (Value >= 0) FDuration = Value; }
    int Steps() const { return FSteps; }
    void SetSteps(int Value) { if (Value >= 0) FSteps = Value; }
    float Delay() const { return FDelay; }
    void SetDelay(float Value) { FDelay = Value; }
    int DelayMaxSegment() const { return FDelayMaxSegment; }
    void SetDelayMaxSegment(int Value) { if (Value >= 0) FDelayMaxSegment = Value; }
    bool Inverse() const { return FInverse; }
    void SetInverse(bool Value) { FInverse = Value; }
    bool LatencyAdjustments() const { return FLatencyAdjustments; }
    void SetLatencyAdjustments(bool Value) { FLatencyAdjustments = Value; }
    bool LatencyCanSkipSteps() const { return FLatencyCanSkipSteps; }
    void SetLatencyCanSkipSteps(bool Value) { FLatencyCanSkipSteps = Value; }
    bool StartFromCurrent() const { return FStartFromCurrent; }
    void SetStartFromCurrent(bool Value) { FStartFromCurrent = Value; }
    bool Loop() const { return FLoop; }
    void SetLoop(bool Value) { FLoop = Value; }
    bool LoopInverse() const { return FLoopInverse; }
    void SetLoopInverse(bool Value) { FLoopInverse = Value; }
    bool LoopDelay() const { return FLoopDelay; }
    void SetLoopDelay(bool Value) { FLoopDelay = Value; }
    // Dotted path of the property to drive on Component, e.g. "Left" or "Margins.Left".
    const std::wstring& PropertyName() const { return FPropertyName; }
    void SetPropertyName(const std::wstring& Value) { FPropertyName = Value; }
    // The target; the controller forgets it (and stops) when the target is freed.
    Ui::Component* Component() const { return FComponent; }
    void SetComponent(Ui::Component* Value);

    // StepValue / (TotalStep - 1) while running, else 1.
    float Percent() const;
    FXTaskStatus Status() const { return FStatus; }
    bool Running() const { return FStatus != FXTaskStatus::Stopped; }
    void SetRunning(bool Value);
    bool Paused() const { return FStatus == FXTaskStatus::Paused; }
    void SetPaused(bool Value);

    // Starts a run when stopped. Does nothing when the target property cannot be driven, or when
    // StartFromCurrent is set without a Component.
    void Start();
    // Flips Inverse, then Start (only when stopped).
    void StartInverse();
    // Ends the run at once, without OnFinish.
    void Stop();
    void Restart();

    Ui::NotifyEvent OnStart, OnFinish, OnLoop;
    TAniStepEvent OnStep;

protected:
    // Kinds of property this class can drive; empty here.
    virtual std::vector<Ui::PropertyKind> ValueKinds() const { return {}; }
    // Main thread, when the worker begins (before the delay).
    virtual void BeginRun() {}
    // Main thread: computes and applies the value of the current step.
    virtual void DoStepValue() {}

    bool ComponentBased() const { return FComponentBased; }
    int StepValue() const { return FStepValue; }
    int TotalStep() const { return FTotalStep; }

    void Notification(Ui::Component* AComponent, Ui::Operation Operation) override;

private:
    struct TShared;
    struct TRun;
    // The worker's loop. It touches the controller only through handed-off calls that first check
    // the run is still current, so it may outlive a controller freed from its own event handler.
    static void ExecuteAnimation(const std::shared_ptr<TRun>& Run);
    static bool Sync(TRun& Run, const std::function<void(FXAnimationController&)>& Call);
    // Ends the current run: new generation, Stopped, worker told to end and set aside.
    void EndRun();
    // The whole run as one immediate change (reduced motion).
    void RunAtOnce();
    void ReapWorkers();

    FXAnimationKind FKind = FXAnimationKind::Linear;
    float FDuration = 2.0f;
    int FSteps = 0;
    float FDelay = 0;
    int FDelayMaxSegment = 2;
    bool FInverse = false;
    bool FLatencyAdjustments = false;
    bool FLatencyCanSkipSteps = true;
    bool FStartFromCurrent = false;
    bool FLoop = false;
    bool FLoopInverse = false;
    bool FLoopDelay = false;
    std::wstring FPropertyName;
    Ui::Component* FComponent = nullptr;

    // Main thread only.
    FXTaskStatus FStatus = FXTaskStatus::Stopped;
    bool FComponentBased = false;
    int FStepValue = 0;
    int FTotalStep = 2;
    int FSleepStep = 1;
    std::shared_ptr<TShared> FShared;
    std::shared_ptr<TRun> FRun;
    std::unique_ptr<TAnimationThread> FThread;
    // Workers of stopped runs that are still winding down.
    std::vector<std::unique_ptr<TAnimationThread>> FRetired;
};

class FXIntAnim : public FXAnimationController {
public:
    explicit FXIntAnim(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    std::int32_t StartValue() const { return FStartValue; }
    void SetStartValue(std::int32_t Value) { FStartValue = Value; }
    std::int32_t EndValue() const { return FEndValue; }
    void SetEndValue(std::int32_t Value) { FEndValue = Value; }
    std::int32_t CurrentValue() const { return FCurrentValue; }

protected:
    std::vector<Ui::PropertyKind> ValueKinds() const override;
    void BeginRun() override;
    void DoStepValue() override;

private:
    std::int32_t FStartValue = 0;
    std::int32_t FEndValue = 0;
    std::int32_t FCurrentValue = 0;
    std::int64_t FDelta = 0;
};

// Makes FXAnimationController and FXIntAnim known to layouts.
void RegisterAnimationClasses();

}  // namespace Wisp
