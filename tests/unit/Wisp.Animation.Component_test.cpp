/*
 * Runs the animation controllers against a real form and child window, and checks the values
 * written, the events raised, their order and their thread. A worker times the steps and hands its
 * writes and events to the main thread, so a normal run advances only while the test pumps
 * messages. Stage supplies the form with its Probe, the Probe logs changes of its left edge, and
 * Events logs what the handlers receive. With reduced motion the whole run happens inside Start,
 * with no pumping.
 */
#include "Wisp.Animation.Component.h"
#include "ReducedMotion.h"
#include "Ui.Application.h"
#include "Ui.Forms.h"
#include "Ui.Layout.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace Wisp;

namespace {

// Returns true as soon as done() holds and false once the time is up. The condition is tested
// before the clock, so one that has just become true still counts as success. The wait at the end
// of each pass lasts at most 2 ms, so done() is tested again even when no message arrives.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Ui::App().ProcessMessages();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
    }
    return true;
}
// The condition is never true, so this pumps for the full time, and the false that PumpUntil
// returns is expected. Tests use it to give a late write or event the chance to show up.
void PumpFor(int ms) { PumpUntil([] { return false; }, ms); }

// A real child window that records every move: the value and the thread that made it.
class Probe : public Ui::Panel {
public:
    using Ui::Panel::Panel;
    // Only a change of the left edge is logged. Writing the value the probe already has leaves no
    // entry, which is why several expected lists lack the first step of a run. The comparison must
    // come before the base call, because afterwards Left() would already equal the new value.
    void SetBounds(int left, int top, int width, int height) override {
        if (left != Left()) {
            lefts.push_back(left);
            threads.push_back(::GetCurrentThreadId());
        }
        Ui::Panel::SetBounds(left, top, width, height);
    }
    std::vector<int> lefts;
    // Filled together with lefts, so entry i is the thread that made move i.
    std::vector<DWORD> threads;
};

// A form with one probe on it, windows made.
struct Stage {
    Ui::Form* form;
    Probe* probe;
    Stage() {
        Ui::App().Initialize();
        form = new Ui::Form(nullptr);
        form->SetBounds(0, 0, 400, 200);
        probe = new Probe(form);
        probe->SetName(L"Page");
        probe->SetParent(form);
        probe->SetBounds(0, 0, 50, 50);
        form->HandleNeeded();
        // Placing the probe and making the windows may have logged moves, so both logs are emptied
        // and a test sees only what its animation does.
        probe->lefts.clear();
        probe->threads.clear();
    }
    ~Stage() { delete form; }
    // The probe's position as its window has it.
    int WindowLeft() const {
        // Left() is the value the control holds, while this asks Windows where the window really
        // is. GetWindowRect gives screen coordinates, which are mapped to the client area of the
        // form. A RECT is laid out as two POINTs, hence the count of 2.
        RECT r;
        ::GetWindowRect(probe->Handle(), &r);
        ::MapWindowPoints(nullptr, form->Handle(), reinterpret_cast<POINT*>(&r), 2);
        return r.left;
    }
};

// Everything an animation reports, with the thread it came on.
struct Events {
    std::vector<std::string> names;
    std::vector<DWORD> threads;
    std::vector<std::pair<int, int>> steps;
    std::vector<float> percents;
    // The handlers keep a pointer to this object and the step handler also a reference to the
    // controller, so neither may move or go away while events can still come. Percent is read
    // inside the step handler, since it changes with the steps and could not be recovered after
    // the run.
    void Attach(FXAnimationController& a) {
        a.OnStart = [this](Ui::Component*) { Note("start"); };
        a.OnFinish = [this](Ui::Component*) { Note("finish"); };
        a.OnLoop = [this](Ui::Component*) { Note("loop"); };
        a.OnStep = [this, &a](Ui::Component*, int step, int total) {
            Note("step");
            steps.emplace_back(step, total);
            percents.push_back(a.Percent());
        };
    }
    void Note(const char* name) {
        names.emplace_back(name);
        threads.push_back(::GetCurrentThreadId());
    }
    int Count(const std::string& name) const { return static_cast<int>(std::count(names.begin(), names.end(), name)); }
};

// An empty list also gives true, so a test needs another check that something was logged at all.
bool AllOn(const std::vector<DWORD>& threads, DWORD thread) {
    return std::all_of(threads.begin(), threads.end(), [thread](DWORD t) { return t == thread; });
}

TEST(IntAnim, DrivesLeftOfARealControlOnTheMainThread) {
    Stage stage;
    FXIntAnim anim(nullptr);
    Events events;
    events.Attach(anim);
    anim.SetComponent(stage.probe);
    anim.SetPropertyName(L"Left");
    anim.SetDuration(0.2f);  // 20 steps of 10 ms
    anim.SetStartValue(0);
    anim.SetEndValue(190);
    anim.Start();
    EXPECT_EQ(anim.Status(), FXTaskStatus::Running);
    ASSERT_TRUE(PumpUntil([&] { return !anim.Running(); }, 5000));

    // The value at step i is 190 * i / 19, which is 10 * i, so step 1 writes 10 and step 19 writes
    // 190.
    std::vector<int> expected;
    for (int i = 1; i < 20; ++i) expected.push_back(i * 10);  // the first step writes 0, no move
    EXPECT_EQ(stage.probe->lefts, expected);
    EXPECT_EQ(stage.probe->Left(), 190);
    EXPECT_EQ(stage.WindowLeft(), 190);
    EXPECT_EQ(anim.CurrentValue(), 190);
    const DWORD main = ::GetCurrentThreadId();
    EXPECT_TRUE(AllOn(stage.probe->threads, main)) << "a property write came from the worker";
    EXPECT_TRUE(AllOn(events.threads, main)) << "an event came from the worker";
    // One start, 20 steps and one finish make 22.
    ASSERT_EQ(events.names.size(), 22u);
    EXPECT_EQ(events.names.front(), "start");
    EXPECT_EQ(events.names.back(), "finish");
    EXPECT_EQ(events.steps.front(), std::make_pair(0, 20));
    EXPECT_EQ(events.steps.back(), std::make_pair(19, 20));
    EXPECT_FLOAT_EQ(events.percents.back(), 1.0f);  // step / (total - 1)
    EXPECT_FLOAT_EQ(events.percents[1], 1.0f / 19);
    EXPECT_EQ(anim.Percent(), 1.0f);
}

// Covers two runs of one controller: first an eased slide that takes its start value from the
// control, then a linear run from end to start.
TEST(IntAnim, PageSlideWithInverseAndStartFromCurrent) {
    Stage stage;
    FXIntAnim anim(nullptr);
    anim.SetComponent(stage.probe);
    anim.SetPropertyName(L"Left");
    anim.SetKind(FXAnimationKind::ReverseExpo);
    anim.SetDuration(0.1f);
    anim.SetLatencyAdjustments(true);
    anim.SetStartFromCurrent(true);
    stage.probe->SetLeft(40);
    stage.probe->lefts.clear();
    anim.SetEndValue(300);
    anim.Start();
    ASSERT_TRUE(PumpUntil([&] { return !anim.Running(); }, 5000));
    EXPECT_EQ(anim.StartValue(), 40) << "read from the target when the run began";
    EXPECT_EQ(stage.probe->Left(), 300);
    ASSERT_FALSE(stage.probe->lefts.empty());
    // Latency adjustments may skip steps, so the exact values depend on the machine. What must
    // hold is that the page never moves back on its way from 40 to 300.
    EXPECT_TRUE(std::is_sorted(stage.probe->lefts.begin(), stage.probe->lefts.end()));
    // The first step may write 40, where the probe already stands. That is no move, so the first
    // logged value lies beyond it.
    EXPECT_GT(stage.probe->lefts.front(), 40);

    // Inverse runs from the end back to the start. Every step, however late: with latency adjustments a
    // busy machine skips steps of a run that has no time.
    anim.SetStartFromCurrent(false);
    anim.SetLatencyAdjustments(false);
    anim.SetKind(FXAnimationKind::Linear);
    anim.SetStartValue(0);
    anim.SetEndValue(100);
    // With a duration of 0 the number of steps has to be given. Five steps divide 100 into four
    // parts of 25.
    anim.SetSteps(5);
    anim.SetDuration(0);
    stage.probe->lefts.clear();
    anim.StartInverse();
    ASSERT_TRUE(PumpUntil([&] { return !anim.Running(); }, 5000));
    EXPECT_TRUE(anim.Inverse());
    // The probe still stands at 300 from the slide before, so the first write of 100 is a move and
    // is logged too.
    EXPECT_EQ(stage.probe->lefts, (std::vector<int>{100, 75, 50, 25, 0}));
}

// The path leads through the Margins object to its Left property. The probe's own position is not
// involved, so the moves are caught by the OnChange of the margins. Four steps from 10 to 40 are
// 30 / 3 = 10 apart.
TEST(IntAnim, DrivesADottedPath) {
    Stage stage;
    std::vector<int> lefts;
    std::vector<DWORD> threads;
    stage.probe->Margins().OnChange = [&](Ui::Margins* m) {
        lefts.push_back(m->Left());
        threads.push_back(::GetCurrentThreadId());
    };
    FXIntAnim anim(nullptr);
    anim.SetComponent(stage.probe);
    anim.SetPropertyName(L"Margins.Left");
    anim.SetSteps(4);
    anim.SetDuration(0);
    anim.SetStartValue(10);
    anim.SetEndValue(40);
    anim.Start();
    ASSERT_TRUE(PumpUntil([&] { return !anim.Running(); }, 5000));
    EXPECT_EQ(lefts, (std::vector<int>{10, 20, 30, 40}));
    EXPECT_TRUE(AllOn(threads, ::GetCurrentThreadId()));
    EXPECT_EQ(stage.probe->Margins().Left(), 40);
}

TEST(IntAnim, StopEndsAtTheLastWrittenValueWithoutFinish) {
    Stage stage;
    FXIntAnim anim(nullptr);
    Events events;
    events.Attach(anim);
    anim.SetComponent(stage.probe);
    anim.SetPropertyName(L"Left");
    anim.SetSteps(1000);
    anim.SetDuration(2.0f);  // 2 ms a step: the worker is nearly always waiting for the main thread
    anim.SetEndValue(1000);
    anim.Start();
    ASSERT_TRUE(PumpUntil([&] { return stage.probe->lefts.size() >= 10; }, 5000));
    anim.Stop();
    EXPECT_EQ(anim.Status(), FXTaskStatus::Stopped);
    // Both counts are taken right after Stop, before any more messages are handled. A write or
    // event still on its way from the worker would be delivered during the pumping below and
    // change them.
    const size_t writes = stage.probe->lefts.size();
    const size_t events_ = events.names.size();
    const int left = stage.probe->Left();
    PumpFor(300);
    EXPECT_EQ(stage.probe->lefts.size(), writes) << "a stopped worker wrote again";
    EXPECT_EQ(events.names.size(), events_);
    EXPECT_EQ(events.Count("finish"), 0);
    EXPECT_EQ(stage.probe->Left(), left);
    // Percent is 1 after a stop as well, so it does not tell how far the run got.
    EXPECT_EQ(anim.Percent(), 1.0f);
    // Stopping again, pausing or restarting a stopped animation does nothing.
    anim.Stop();
    anim.SetPaused(true);
    anim.Restart();
    EXPECT_EQ(anim.Status(), FXTaskStatus::Stopped);
}

TEST(IntAnim, RestartNeverInterleavesTheOldRun) {
    Stage stage;
    FXIntAnim anim(nullptr);
    Events events;
    events.Attach(anim);
    anim.SetComponent(stage.probe);
    anim.SetPropertyName(L"Left");
    anim.SetSteps(400);
    anim.SetDuration(0.4f);
    anim.SetEndValue(4000);
    for (int round = 0; round < 5; ++round) {
        // From the main thread, while the worker waits to hand over its next write...
        anim.SetInverse(false);
        // Restart does nothing on a stopped animation, and every round begins with the animation
        // idle, so it is the Start below that sets the run going.
        anim.Restart();
        if (!anim.Running()) anim.Start();
        ASSERT_TRUE(PumpUntil([&] { return stage.probe->lefts.size() >= 5; }, 5000));
        anim.Stop();
        anim.SetInverse(true);
        stage.probe->lefts.clear();
        anim.Start();
        ASSERT_TRUE(PumpUntil([&] { return stage.probe->lefts.size() >= 20; }, 5000));
        anim.Stop();
        // ...the new (inverse) run only ever moves left: one write of the old run would go right.
        EXPECT_TRUE(std::is_sorted(stage.probe->lefts.rbegin(), stage.probe->lefts.rend())) << "round " << round;
        // One step is 4000 / 399, about 10, so the limit of 3900 lets the log begin up to nine
        // steps after the end value, but not with a leftover low value of the forward run.
        EXPECT_GT(stage.probe->lefts.front(), 3900) << "round " << round;
        stage.probe->lefts.clear();
    }
    // And from inside its own step handler.
    int restarts = 0;
    anim.SetInverse(false);
    anim.OnStep = [&](Ui::Component*, int step, int) {
        // The counter lets the handler restart the animation only once, whatever step numbers the
        // new run reports.
        if (step == 3 && restarts == 0) {
            ++restarts;
            anim.Stop();
            anim.SetInverse(true);
            // Cleared between Stop and Start, so the log holds moves of the inverse run alone.
            stage.probe->lefts.clear();
            anim.Start();
        }
    };
    anim.Start();
    ASSERT_TRUE(PumpUntil([&] { return stage.probe->lefts.size() >= 20; }, 5000));
    anim.Stop();
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(std::is_sorted(stage.probe->lefts.rbegin(), stage.probe->lefts.rend()));
    EXPECT_EQ(events.Count("finish"), 0);
}

// A paused animation still counts as running: Status tells Paused from Running, while Running()
// stays true for both. Waiting for the end of a run with Running() therefore waits through a pause
// too.
TEST(IntAnim, PauseHoldsTheWorker) {
    Stage stage;
    FXIntAnim anim(nullptr);
    anim.SetComponent(stage.probe);
    anim.SetPropertyName(L"Left");
    anim.SetSteps(30);
    anim.SetDuration(0.3f);
    anim.SetEndValue(290);
    anim.Start();
    ASSERT_TRUE(PumpUntil([&] { return stage.probe->lefts.size() >= 5; }, 5000));
    anim.SetPaused(true);
    EXPECT_EQ(anim.Status(), FXTaskStatus::Paused);
    EXPECT_TRUE(anim.Running());
    PumpFor(60);  // a write already handed over may still land
    const size_t held = stage.probe->lefts.size();
    // 300 ms is the length of the whole run, so a worker that ignored the pause would have moved
    // the probe in this time.
    PumpFor(300);
    EXPECT_EQ(stage.probe->lefts.size(), held);
    anim.SetPaused(false);
    EXPECT_EQ(anim.Status(), FXTaskStatus::Running);
    ASSERT_TRUE(PumpUntil([&] { return !anim.Running(); }, 5000));
    EXPECT_EQ(stage.probe->Left(), 290);
}

TEST(IntAnim, StartRefusesWhatItCannotDrive) {
    Stage stage;
    struct Case { const char* what; std::function<void(FXIntAnim&)> setup; };
    // Each case sets up a new animation with one thing that cannot be driven. The refusal shows at
    // Start, as a status that is still Stopped, and not as an exception. In "Left.Top" the first
    // part is an integer, which has no properties to go on to.
    const Case cases[] = {
        {"StartFromCurrent without a component", [](FXIntAnim& a) { a.SetStartFromCurrent(true); }},
        {"unknown property", [&](FXIntAnim& a) { a.SetComponent(stage.probe); a.SetPropertyName(L"Nope"); }},
        {"unknown path", [&](FXIntAnim& a) { a.SetComponent(stage.probe); a.SetPropertyName(L"Margins.Nope"); }},
        {"path through a non-object", [&](FXIntAnim& a) { a.SetComponent(stage.probe); a.SetPropertyName(L"Left.Top"); }},
        {"string property", [&](FXIntAnim& a) { a.SetComponent(stage.probe); a.SetPropertyName(L"Name"); }},
        {"Boolean property", [&](FXIntAnim& a) { a.SetComponent(stage.probe); a.SetPropertyName(L"Visible"); }},
        {"empty path", [&](FXIntAnim& a) { a.SetComponent(stage.probe); }},
    };
    for (const auto& c : cases) {
        FXIntAnim anim(nullptr);
        c.setup(anim);
        anim.Start();
        EXPECT_EQ(anim.Status(), FXTaskStatus::Stopped) << c.what;
    }
    // The base controller drives no kind of property at all.
    FXAnimationController base(nullptr);
    base.SetComponent(stage.probe);
    base.SetPropertyName(L"Left");
    base.Start();
    EXPECT_EQ(base.Status(), FXTaskStatus::Stopped);
    // Without a component it runs, raising its events only.
    Events events;
    // Attached only after the refused start, so the names below belong to the second run alone.
    events.Attach(base);
    base.SetComponent(nullptr);
    base.SetDuration(0);
    base.Start();
    ASSERT_TRUE(PumpUntil([&] { return !base.Running(); }, 5000));
    // No number of steps was set and the duration is 0, yet the run has two steps.
    EXPECT_EQ(events.names, (std::vector<std::string>{"start", "step", "step", "finish"}));
    EXPECT_TRUE(stage.probe->lefts.empty());
}

// Each pass has the values 0, 10 and 20, in turn forward and backward. A pass begins where the
// last one ended, so its first write is no move and it logs two values: 10, 20, then 10, 0, then
// 10, 20.
TEST(IntAnim, LoopsFlipInverseAndDelayRuns) {
    Stage stage;
    FXIntAnim anim(nullptr);
    Events events;
    events.Attach(anim);
    anim.SetComponent(stage.probe);
    anim.SetPropertyName(L"Left");
    anim.SetSteps(3);
    anim.SetDuration(0);
    anim.SetEndValue(20);
    anim.SetLoop(true);
    anim.SetLoopInverse(true);
    anim.SetDelay(0.1f);
    anim.SetLoopDelay(true);
    const auto t0 = std::chrono::steady_clock::now();
    anim.Start();
    ASSERT_TRUE(PumpUntil([&] { return events.Count("loop") >= 3; }, 5000));
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    anim.Stop();
    PumpFor(50);
    // Delay before the first run and before each loop.
    EXPECT_GE(elapsed, std::chrono::milliseconds(390));
    // The length is capped so that too few moves give a failed comparison and not a read past the
    // end of the log.
    std::vector<int> firstSix(stage.probe->lefts.begin(), stage.probe->lefts.begin() + std::min<size_t>(6, stage.probe->lefts.size()));
    EXPECT_EQ(firstSix, (std::vector<int>{10, 20, 10, 0, 10, 20}));
    EXPECT_EQ(events.Count("start"), 1);
    EXPECT_EQ(events.Count("finish"), 0);
    EXPECT_TRUE(AllOn(events.threads, ::GetCurrentThreadId()));
}

// Covers three ways for a run to lose an object it needs: the controller deleted from outside, the
// controller deleted by its own handler, and the target deleted under a live controller.
TEST(IntAnim, FreedControllersAndTargetsStopCleanly) {
    Stage stage;
    // Freed while running: the destructor waits for the worker, which hands over nothing more.
    auto* anim = new FXIntAnim(nullptr);
    anim->SetComponent(stage.probe);
    anim->SetPropertyName(L"Left");
    anim->SetSteps(500);
    anim->SetDuration(1.0f);
    anim->SetEndValue(500);
    anim->Start();
    ASSERT_TRUE(PumpUntil([&] { return stage.probe->lefts.size() >= 3; }, 5000));
    delete anim;
    size_t writes = stage.probe->lefts.size();
    PumpFor(100);
    EXPECT_EQ(stage.probe->lefts.size(), writes);

    // Freed from its own step handler: no deadlock, nothing after.
    anim = new FXIntAnim(nullptr);
    anim->SetComponent(stage.probe);
    anim->SetPropertyName(L"Left");
    anim->SetSteps(500);
    anim->SetDuration(1.0f);
    anim->SetEndValue(-500);
    int steps = 0;
    anim->OnStep = [&](Ui::Component*, int, int) {
        // The count goes up before the delete and nothing follows it, so the handler uses none of
        // its captures once the controller is gone.
        if (++steps == 3) delete anim;
    };
    stage.probe->lefts.clear();
    anim->Start();
    ASSERT_TRUE(PumpUntil([&] { return steps >= 3; }, 5000));
    writes = stage.probe->lefts.size();
    PumpFor(150);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(stage.probe->lefts.size(), writes);

    // The target freed while running: the animation stops and forgets it.
    auto* target = new Probe(stage.form);
    target->SetParent(stage.form);
    FXIntAnim follower(nullptr);
    follower.SetComponent(target);
    follower.SetPropertyName(L"Left");
    follower.SetSteps(500);
    follower.SetDuration(1.0f);
    follower.SetEndValue(500);
    follower.Start();
    ASSERT_TRUE(PumpUntil([&] { return target->lefts.size() >= 3; }, 5000));
    delete target;
    // The target must not be touched from here on, so the checks ask only the follower.
    EXPECT_EQ(follower.Status(), FXTaskStatus::Stopped);
    EXPECT_EQ(follower.Component(), nullptr);
    PumpFor(100);
}

// An exception thrown in a step handler ends the run without a finish event and reaches the
// application's OnException, with the animation as sender.
TEST(IntAnim, AFailingHandlerEndsTheRunAndIsReportedOnce) {
    Stage stage;
    int reported = 0;
    std::wstring message;
    Ui::App().OnException = [&](Ui::Component* sender, const std::exception_ptr& e) {
        ++reported;
        message = Ui::ExceptionMessage(e);
        EXPECT_NE(dynamic_cast<FXIntAnim*>(sender), nullptr);
    };
    FXIntAnim anim(nullptr);
    anim.SetComponent(stage.probe);
    anim.SetPropertyName(L"Left");
    anim.SetSteps(50);
    anim.SetDuration(0.5f);
    anim.SetEndValue(50);
    bool finished = false;
    anim.OnFinish = [&](Ui::Component*) { finished = true; };
    anim.OnStep = [](Ui::Component*, int step, int) {
        if (step == 4) throw Core::Exception(L"step handler failed");
    };
    anim.Start();
    ASSERT_TRUE(PumpUntil([&] { return !anim.Running(); }, 5000));
    // Pumps on while the handler is still set, so a second report would be counted.
    PumpFor(100);
    // The handler refers to locals of this test, while the application object lives on after it.
    Ui::App().OnException = nullptr;
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(message, L"step handler failed");
    EXPECT_FALSE(finished);
    // The write comes before the step event. Step 4 is worth 50 * 4 / 49, about 4.08, so the probe
    // is at 4 when the handler throws. Step 3 would have left it at 3.
    EXPECT_EQ(stage.probe->Left(), 4);
}

TEST(IntAnim, PropertiesByNameAndFromALayout) {
    Stage stage;
    // Comes before the layout is loaded, because the layout names FXIntAnim as a class.
    RegisterAnimationClasses();
    Ui::Form host(nullptr);
    Ui::LoadLayout(host, R"({
        "class": "Form",
        "children": [
          { "class": "Panel", "name": "Page_Welcome" },
          { "class": "FXIntAnim", "name": "PageSlide",
            "properties": { "Kind": "ReverseExpo", "Duration": 0.5, "LatencyAdjustments": true,
                            "StartFromCurrent": true, "PropertyName": "Left", "Component": "Page_Welcome",
                            "EndValue": 12, "Steps": 0 } }
        ]
    })", L"test layout");
    auto* slide = dynamic_cast<FXIntAnim*>(host.FindComponent(L"PageSlide"));
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->Kind(), FXAnimationKind::ReverseExpo);
    // 0.5 has an exact binary form, so the number read from the layout can be compared for
    // equality.
    EXPECT_EQ(slide->Duration(), 0.5f);
    EXPECT_TRUE(slide->LatencyAdjustments());
    EXPECT_TRUE(slide->StartFromCurrent());
    EXPECT_EQ(slide->Component(), host.FindComponent(L"Page_Welcome"));
    EXPECT_EQ(slide->EndValue(), 12);
    // Defaults and the setters' guards.
    FXIntAnim anim(nullptr);
    EXPECT_EQ(anim.Duration(), 2.0f);
    EXPECT_EQ(anim.Kind(), FXAnimationKind::Linear);
    EXPECT_TRUE(anim.LatencyCanSkipSteps());
    EXPECT_EQ(anim.DelayMaxSegment(), 2);
    // A negative value is not taken over: the duration stays 2, the steps stay 0 and the longest
    // delay segment stays 2.
    Ui::SetPropertyValue(anim, L"Duration", -1.0);
    Ui::SetPropertyValue(anim, L"Steps", -4);
    Ui::SetPropertyValue(anim, L"DelayMaxSegment", -1);
    EXPECT_EQ(anim.Duration(), 2.0f);
    EXPECT_EQ(anim.Steps(), 0);
    EXPECT_EQ(anim.DelayMaxSegment(), 2);
    Ui::SetPropertyText(anim, L"Kind", L"Wobbly");
    EXPECT_EQ(anim.Kind(), FXAnimationKind::Wobbly);
}

// A page slide while the user asks for reduced motion: the page is in place when Start returns,
// before any message is handled, and the handlers that follow the slide have run.
TEST(IntAnim, ReducedMotionMovesAtOnceAndStillFinishes) {
    Stage stage;
    ReducedMotion reduced;
    ASSERT_TRUE(reduced.Set());
    FXIntAnim anim(nullptr);
    Events events;
    events.Attach(anim);
    anim.SetComponent(stage.probe);
    anim.SetPropertyName(L"Left");
    anim.SetKind(FXAnimationKind::ReverseExpo);
    anim.SetDuration(2.0f);
    anim.SetDelay(1.0f);
    anim.SetStartValue(0);
    anim.SetEndValue(190);
    anim.Start();
    EXPECT_FALSE(anim.Running());
    // A single entry shows that the page jumped straight to the end value, with no steps in
    // between.
    EXPECT_EQ(stage.probe->lefts, std::vector<int>{190});
    EXPECT_EQ(stage.WindowLeft(), 190);
    EXPECT_EQ(events.names, (std::vector<std::string>{"start", "step", "finish"}));
    ASSERT_EQ(events.steps.size(), 1u);
    // The one step reported is the last of the full run. Two seconds in steps of 10 ms are 200
    // steps, counted from 0, so the last is 199.
    EXPECT_EQ(events.steps[0], std::make_pair(199, 200));
    EXPECT_TRUE(AllOn(events.threads, ::GetCurrentThreadId()));

    // Started again from a handler of the last run, inverse and looping: one more immediate run, back.
    anim.SetLoop(true);
    anim.OnFinish = [&](Ui::Component*) {
        events.Note("finish");
        anim.OnFinish = nullptr;
        anim.StartInverse();
    };
    // This run goes back to 0, and the StartInverse in its finish handler turns the direction
    // round again, which brings the page to 190. Looping does not keep either run alive, since
    // Start returns with nothing running.
    anim.SetInverse(true);
    anim.Start();
    EXPECT_FALSE(anim.Running());
    EXPECT_EQ(stage.probe->Left(), 190) << "inverse of inverse: forward again";
    EXPECT_EQ(events.Count("finish"), 2);
    // Nothing was left behind for the message loop.
    PumpFor(100);
    EXPECT_EQ(stage.probe->Left(), 190);
}

}  // namespace
