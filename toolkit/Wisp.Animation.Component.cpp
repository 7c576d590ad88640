/*
 * Runs property animations whose timing lives on a worker thread while values and events are
 * applied on the main thread. Start checks the target, copies the timing settings into a TRun and
 * launches ExecuteAnimation, which passes each piece of work through Sync. A generation number
 * shared by controller and worker decides whether a run is still current, so raising it cuts off
 * earlier runs without waiting for them. Ended workers are set aside and destroyed later. When
 * Windows has client area animation turned off, the run is one immediate change without a worker.
 */
#include "Wisp.Animation.Component.h"
#include "Ui.Application.h"
#include "Ui.Layout.h"
#include "Ui.Threads.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <condition_variable>
#include <mutex>

namespace Wisp {

// What a worker may reach of its controller: the current generation and the controller itself
// (null once freed). Read and written on the main thread only.
struct FXAnimationController::TShared {
    FXAnimationController* Owner = nullptr;
    std::uint64_t Generation = 0;
    // Above zero in the destructor, this means the controller is being freed from inside one of
    // its own handed-off calls.
    int InSync = 0;  // handed-off calls of this controller running now
};

// One run: a snapshot of its plan and the signals its worker waits on.
struct FXAnimationController::TRun {
    // Shared ownership keeps this block alive after the controller is gone, so a late call can
    // still find Owner null.
    std::shared_ptr<TShared> Shared;
    std::uint64_t Generation = 0;
    // Timing is fixed for the whole run; setters called meanwhile affect the next one. Kind,
    // Inverse, Loop and LoopDelay are not copied and are read from the controller as the run goes.
    int TotalStep = 2;
    int SleepStep = 1;
    float Delay = 0;
    bool LatencyAdjustments = false;
    bool LatencyCanSkipSteps = true;

    // Guards Terminated and Paused; the fields above are filled in before the worker starts.
    std::mutex Lock;
    std::condition_variable Signal;
    bool Terminated = false;
    bool Paused = false;

    // Wakes the worker from a sleep or a pause alike, so ending a run does not have to wait out
    // the current step.
    void Terminate() {
        {
            std::lock_guard lock(Lock);
            Terminated = true;
            Paused = false;
        }
        Signal.notify_all();
    }
    void SetPaused(bool value) {
        {
            std::lock_guard lock(Lock);
            Paused = value;
        }
        Signal.notify_all();
    }
    // Sleeps, or less when terminated meanwhile; false when terminated.
    bool Sleep(int milliseconds) {
        std::unique_lock lock(Lock);
        // The predicate looks at Terminated alone, so the notification from SetPaused does not cut
        // a sleep short.
        Signal.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return Terminated; });
        return !Terminated;
    }
    bool WaitWhilePaused() {
        std::unique_lock lock(Lock);
        Signal.wait(lock, [this] { return Terminated || !Paused; });
        return !Terminated;
    }
    bool Stopping() {
        std::lock_guard lock(Lock);
        return Terminated;
    }
    // The delay in segments of 100, 10 or 1 ms; a pause holds it between segments.
    bool WaitDelay() {
        // A delay of 0.25 s becomes 25 segments of 10 ms, so a pause takes hold within about 10
        // ms. A zero delay has no segments and passes straight through.
        const FXDelayPlan plan = ComputeDelayPlan(Delay);
        for (int i = 0; i < plan.Count; ++i)
            if (!WaitWhilePaused() || !Sleep(plan.Segment)) return false;
        return !Stopping();
    }
};

namespace {

// Workers of controllers freed from inside their own handed-off call: they cannot be waited for
// there, so they are kept here until they have ended. Never destroyed, so nothing joins at exit.
std::vector<std::unique_ptr<TAnimationThread>>& Orphans() {
    static auto* orphans = new std::vector<std::unique_ptr<TAnimationThread>>();
    return *orphans;
}

// Destroying a worker waits for it, so unfinished ones are left in the list and the caller is not
// held up.
void ReapFinished(std::vector<std::unique_ptr<TAnimationThread>>& workers) {
    std::erase_if(workers, [](const std::unique_ptr<TAnimationThread>& w) { return w->Finished(); });
}

}  // namespace

const Ui::ClassInfo& FXAnimationController::StaticClass() {
    using C = FXAnimationController;
    // PropertyName and Component can be set in either order, because the path is resolved in
    // Start. The lambdas narrow the double of a Float property to the setter's float.
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<C>(L"FXAnimationController", &Ui::Component::StaticClass())
            .Enumeration(L"Kind", &C::Kind, &C::SetKind)
            .Float(L"Duration", &C::Duration, [](C& c, double v) { c.SetDuration(static_cast<float>(v)); })
            .Integer(L"Steps", &C::Steps, &C::SetSteps)
            .Float(L"Delay", &C::Delay, [](C& c, double v) { c.SetDelay(static_cast<float>(v)); })
            .Integer(L"DelayMaxSegment", &C::DelayMaxSegment, &C::SetDelayMaxSegment)
            .Boolean(L"Inverse", &C::Inverse, &C::SetInverse)
            .Boolean(L"LatencyAdjustments", &C::LatencyAdjustments, &C::SetLatencyAdjustments)
            .Boolean(L"LatencyCanSkipSteps", &C::LatencyCanSkipSteps, &C::SetLatencyCanSkipSteps)
            .Boolean(L"StartFromCurrent", &C::StartFromCurrent, &C::SetStartFromCurrent)
            .Boolean(L"Loop", &C::Loop, &C::SetLoop)
            .Boolean(L"LoopInverse", &C::LoopInverse, &C::SetLoopInverse)
            .Boolean(L"LoopDelay", &C::LoopDelay, &C::SetLoopDelay)
            .String(L"PropertyName", &C::PropertyName, &C::SetPropertyName)
            .Reference(L"Component", &C::Component, &C::SetComponent)
            .Event(L"OnStart", &C::OnStart)
            .Event(L"OnFinish", &C::OnFinish)
            .Event(L"OnLoop", &C::OnLoop)
            .Event(L"OnStep", &C::OnStep)
            .Build();
    return info;
}

FXAnimationController::FXAnimationController(Ui::Component* Owner)
    : Ui::Component(Owner), FShared(std::make_shared<TShared>()) {
    FShared->Owner = this;
}

FXAnimationController::~FXAnimationController() {
    // Has to be read before the wait below, which can run further handed-off calls.
    const bool insideOwnCall = FShared->InSync > 0;
    // Cleared before waiting, so calls that arrive during the wait have no controller to touch.
    FShared->Owner = nullptr;
    EndRun();
    if (insideOwnCall && !FRetired.empty()) {
        // The newest worker is the one waiting for the call this destructor runs in.
        Orphans().push_back(std::move(FRetired.back()));
        FRetired.pop_back();
    }
    // Each worker's destructor waits for it, running handed-off calls meanwhile; those find no
    // owner and return at once.
    FRetired.clear();
    ReapFinished(Orphans());
}

// A run in progress is not restarted: its next step writes to the new target. With null, FXIntAnim
// goes on computing values but writes none.
void FXAnimationController::SetComponent(Ui::Component* Value) {
    if (Value == FComponent) return;
    if (FComponent) RemoveFreeNotification(FComponent);
    FComponent = Value;
    if (FComponent) FreeNotification(FComponent);
}

void FXAnimationController::Notification(Ui::Component* AComponent, Ui::Operation Operation) {
    Ui::Component::Notification(AComponent, Operation);
    if (Operation == Ui::Operation::Remove && AComponent == FComponent) {
        // A run started without a target does not depend on this component and continues.
        if (FComponentBased) Stop();
        FComponent = nullptr;
    }
}

float FXAnimationController::Percent() const {
    if (!Running()) return 1;
    // With 5 steps, step 2 gives 2 / 4 = 0.5 and the last step, 4, gives 1.
    return FTotalStep > 1 ? static_cast<float>(FStepValue) / static_cast<float>(FTotalStep - 1) : 1.0f;
}

void FXAnimationController::SetRunning(bool Value) {
    if (Value && !Running()) Start();
    else if (!Value && Running()) Stop();
}

void FXAnimationController::SetPaused(bool Value) {
    if (FStatus == FXTaskStatus::Stopped || Value == Paused()) return;
    // The worker looks at the flag before a step, so a step already sleeping finishes its sleep
    // and the next write is held back.
    if (FRun) FRun->SetPaused(Value);
    FStatus = Value ? FXTaskStatus::Paused : FXTaskStatus::Running;
}

void FXAnimationController::Start() {
    if (FStatus != FXTaskStatus::Stopped) return;
    // Fixed here for the whole run, even if Component changes later.
    FComponentBased = FComponent != nullptr;
    if (!FComponentBased && FStartFromCurrent) return;
    if (FComponentBased) {
        const Ui::PropertyTarget target = Ui::TryResolvePropertyPath(*FComponent, FPropertyName);
        if (!target.Info || target.Info->IsReadOnly()) return;
        // The base class lists no kinds, so a plain FXAnimationController with a Component never
        // starts; without one it serves as a source of timed events.
        const std::vector<Ui::PropertyKind> kinds = ValueKinds();
        if (std::find(kinds.begin(), kinds.end(), target.Info->Kind()) == kinds.end()) return;
    }
    // The default 2 s with no step count gives 200 steps of 10 ms.
    const FXStepPlan plan = ComputeStepPlan(FDuration, FSteps);
    FTotalStep = plan.TotalStep;
    FSleepStep = plan.SleepStep;
    FStepValue = 0;
    if (!ClientAreaAnimation()) return RunAtOnce();

    ReapWorkers();
    // A run that finished by itself leaves its worker in FThread, since it was still executing
    // when it reported the end. Assigning over it would destroy it here and wait for it.
    if (FThread) FRetired.push_back(std::move(FThread));

    auto run = std::make_shared<TRun>();
    run->Shared = FShared;
    // Raising the number also shuts out late calls of the previous run.
    run->Generation = ++FShared->Generation;
    run->TotalStep = FTotalStep;
    run->SleepStep = FSleepStep;
    run->Delay = FDelay;
    run->LatencyAdjustments = FLatencyAdjustments;
    run->LatencyCanSkipSteps = FLatencyCanSkipSteps;
    FRun = run;
    // The lambda holds the run and not the controller, so the worker can outlast the controller.
    FThread = std::make_unique<TAnimationThread>([run](Ui::WorkerThread&) { ExecuteAnimation(run); });
    // Set before the thread starts, so that its first handed-off call finds the controller
    // running.
    FStatus = FXTaskStatus::Running;
    FThread->Start();
}

void FXAnimationController::RunAtOnce() {
    // No worker: the last step on this thread, now. A handler that stops the run ends it there; a loop
    // runs once.
    ++FShared->Generation;
    FStatus = FXTaskStatus::Running;
    BeginRun();
    if (OnStart) OnStart(this);
    // The handler may have called Stop, in which case neither the value nor OnFinish may follow.
    if (FStatus != FXTaskStatus::Running) return;
    FStepValue = FTotalStep - 1;
    DoStepValue();
    if (OnStep) OnStep(this, FStepValue, FTotalStep);
    if (FStatus != FXTaskStatus::Running) return;
    // Stopped comes before OnFinish because Start ignores a controller that is not stopped, and
    // the handler may want to start again.
    FStatus = FXTaskStatus::Stopped;
    if (OnFinish) OnFinish(this);
}

void FXAnimationController::StartInverse() {
    // Checked before the flip: DoStepValue reads Inverse at each step, so flipping during a run
    // would make the value jump. The flip stays, so repeated calls alternate the direction.
    if (FStatus != FXTaskStatus::Stopped) return;
    FInverse = !FInverse;
    Start();
}

void FXAnimationController::Stop() {
    if (FStatus == FXTaskStatus::Stopped) return;
    EndRun();
}

// Starts over from step 0 with the full delay. The old worker may still be winding down beside the
// new one.
void FXAnimationController::Restart() {
    if (FStatus == FXTaskStatus::Stopped) return;
    Stop();
    Start();
}

void FXAnimationController::EndRun() {
    // Raised first, so whatever the old worker still hands off is refused.
    ++FShared->Generation;
    FStatus = FXTaskStatus::Stopped;
    if (FRun) FRun->Terminate();
    FRun.reset();
    if (FThread) {
        FThread->Terminate();
        // Set aside instead of destroyed: this may be running inside a call the worker is waiting
        // for, and destroying it here would wait for a thread that waits for us.
        FRetired.push_back(std::move(FThread));
    }
}

void FXAnimationController::ReapWorkers() {
    ReapFinished(FRetired);
    ReapFinished(Orphans());
}

// Blocks the worker until the main thread has run Call. The answer is true if the run was current
// both before and after it; on false the worker must end without touching anything more.
bool FXAnimationController::Sync(TRun& Run, const std::function<void(FXAnimationController&)>& Call) {
    bool current = false;
    try {
        Ui::Synchronize([&] {
            TShared& shared = *Run.Shared;
            // Stop and the destructor also act on the main thread, so this check cannot race with
            // them and needs no lock.
            if (!shared.Owner || shared.Generation != Run.Generation) return;
            ++shared.InSync;
            try {
                Call(*shared.Owner);
            } catch (...) {
                // A failing handler or property write ends the run and is reported like any other
                // error of the application, once.
                --shared.InSync;
                // Read again because the handler may have freed the controller before throwing.
                // The generation check spares a new run the handler may have started.
                FXAnimationController* owner = shared.Owner;
                if (owner && shared.Generation == Run.Generation) owner->EndRun();
                Ui::App().HandleException(owner);
                return;
            }
            --shared.InSync;
            // The call may have stopped, restarted or freed the controller.
            current = shared.Owner && shared.Generation == Run.Generation;
        });
    } catch (...) {
        // The main thread no longer takes calls (the application is finalizing).
        return false;
    }
    return current;
}

void FXAnimationController::ExecuteAnimation(const std::shared_ptr<TRun>& RunPtr) {
    TRun& run = *RunPtr;
    // Comes before the delay, so StartFromCurrent takes the value the property has now and not
    // after the wait.
    if (!Sync(run, [](FXAnimationController& c) { c.BeginRun(); })) return;
    if (!run.WaitDelay()) return;
    if (!Sync(run, [](FXAnimationController& c) { if (c.OnStart) c.OnStart(&c); })) return;

    for (;;) {
        int step = 0;
        std::int64_t stamp = AnimationClockMs();
        while (step < run.TotalStep) {
            if (!run.WaitWhilePaused()) return;
            if (!Sync(run, [step](FXAnimationController& c) {
                    c.FStepValue = step;
                    c.DoStepValue();
                }))
                return;
            // Taken after the value is written, so the measured latency is the time spent on
            // OnStep and its hand-off.
            if (run.LatencyAdjustments) stamp = AnimationClockMs();
            const int total = run.TotalStep;
            if (!Sync(run, [step, total](FXAnimationController& c) { if (c.OnStep) c.OnStep(&c, step, total); })) return;
            if (run.Stopping()) return;
            const FXStepAdvance advance = PlanStepAdvance(step, run.TotalStep, run.SleepStep, run.LatencyAdjustments,
                                                          run.LatencyCanSkipSteps, AnimationClockMs() - stamp);
            if (advance.SleepMs > 0 && !run.Sleep(advance.SleepMs)) return;
            // PlanStepAdvance leaves the last step as it is, so adding one reaches TotalStep and
            // ends the pass.
            step = advance.StepValue + 1;
        }
        if (run.Stopping()) return;

        bool again = false;
        bool loopDelay = false;
        if (!Sync(run, [&](FXAnimationController& c) {
                // Loop is read at the end of each pass, so turning it off lets the current pass
                // finish and then raises OnFinish. The raised generation makes this Sync answer
                // false, which ends the worker.
                if (!c.FLoop) {
                    // The run is over: nothing of it may reach a later run of this controller.
                    ++c.FShared->Generation;
                    c.FStatus = FXTaskStatus::Stopped;
                    c.FRun.reset();
                    if (c.OnFinish) c.OnFinish(&c);
                    return;
                }
                again = true;
                loopDelay = c.FLoopDelay;
            }))
            return;
        if (!again) return;
        if (loopDelay && !run.WaitDelay()) return;
        if (run.Stopping()) return;
        // The flip follows the loop delay, so the target rests at its end value meanwhile.
        // BeginRun is not repeated: later passes keep the start value of the first.
        if (!Sync(run, [](FXAnimationController& c) {
                if (c.FLoopInverse) c.FInverse = !c.FInverse;
                if (c.OnLoop) c.OnLoop(&c);
            }))
            return;
    }
}

// FXIntAnim

const Ui::ClassInfo& FXIntAnim::StaticClass() {
    static const Ui::ClassInfo info = Ui::ClassBuilder<FXIntAnim>(L"FXIntAnim", &FXAnimationController::StaticClass())
                                          .Integer(L"StartValue", &FXIntAnim::StartValue, &FXIntAnim::SetStartValue)
                                          .Integer(L"EndValue", &FXIntAnim::EndValue, &FXIntAnim::SetEndValue)
                                          .Build();
    return info;
}

FXIntAnim::FXIntAnim(Ui::Component* Owner) : FXAnimationController(Owner) {}

std::vector<Ui::PropertyKind> FXIntAnim::ValueKinds() const {
    return {Ui::PropertyKind::Integer, Ui::PropertyKind::Int64};
}

void FXIntAnim::BeginRun() {
    if (StartFromCurrent() && ComponentBased() && Component()) {
        const std::int64_t current = Ui::GetPropertyValue(*Component(), PropertyName()).AsInt64();
        // An Int64 property can exceed the 32-bit range: 5,000,000,000 is taken as 2,147,483,647.
        // The result replaces StartValue for later runs too.
        FStartValue = static_cast<std::int32_t>(std::clamp<std::int64_t>(current, std::numeric_limits<std::int32_t>::min(),
                                                                          std::numeric_limits<std::int32_t>::max()));
    }
    // Widened first, since going from -2,000,000,000 to 2,000,000,000 is a change of
    // 4,000,000,000.
    FDelta = static_cast<std::int64_t>(FEndValue) - FStartValue;
}

// Truncation pulls toward the base value. Linear from 10 to 20 in 5 steps gives 10, 12, 15, 17,
// 20; inverse starts at 20 with a change of -10 and gives 20, 18, 15, 13, 10.
void FXIntAnim::DoStepValue() {
    const std::int64_t base = Inverse() ? FEndValue : FStartValue;
    const double delta = static_cast<double>(Inverse() ? -FDelta : FDelta);
    const auto offset = static_cast<std::int64_t>(std::trunc(EaseValue(Kind(), StepValue(), TotalStep(), delta)));
    FCurrentValue = static_cast<std::int32_t>(base + offset);
    if (ComponentBased() && Component()) Ui::SetPropertyValue(*Component(), PropertyName(), FCurrentValue);
}

void RegisterAnimationClasses() {
    Ui::RegisterClass<FXAnimationController>();
    Ui::RegisterClass<FXIntAnim>();
}

}  // namespace Wisp
