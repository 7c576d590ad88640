#include "Wisp.Animation.Main.h"
#include "ReducedMotion.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

using namespace Wisp;
using K = FXAnimationKind;

namespace {

const char* Name(K kind) {
    static const char* const names[] = {"Linear", "Exponential", "ReverseExpo", "Random", "Spring",
                                        "Sinus", "SinusArc", "Wobbly", "Pulse"};
    return names[static_cast<int>(kind)];
}

// Three steps: 0 is the start, 1 the middle (p = 0.5), 2 the end.
TEST(EaseValue, StartMiddleAndEndOfEveryCurve) {
    struct Case { K kind; double start, middle, end; };
    const double root101 = std::sqrt(101.0);
    const Case cases[] = {
        {K::Linear, 0, 50, 100},
        {K::Exponential, 0, root101 - 1, 100},
        {K::ReverseExpo, 0, 100 - (root101 - 1), 100},
        {K::Sinus, 0, 100 * std::sqrt(0.5), 100},
        {K::SinusArc, 0, 50, 100},
        {K::Wobbly, 0, 0, 0},
        {K::Pulse, 0, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Name(c.kind));
        EXPECT_NEAR(EaseValue(c.kind, 0, 3, 100), c.start, 1e-9);
        EXPECT_NEAR(EaseValue(c.kind, 1, 3, 100), c.middle, 1e-9);
        EXPECT_NEAR(EaseValue(c.kind, 2, 3, 100), c.end, 1e-9);
        // Every curve is odd in Delta: moving left mirrors moving right.
        for (int step = 0; step < 3; ++step)
            EXPECT_NEAR(EaseValue(c.kind, step, 3, -100), -EaseValue(c.kind, step, 3, 100), 1e-9) << step;
        // And no change means no movement.
        EXPECT_EQ(EaseValue(c.kind, 1, 3, 0), 0);
    }
}

TEST(EaseValue, QuarterPointsOfTheSinusArc) {
    // Five steps: p = 0.25 (first half of the arc) and p = 0.75 (second half).
    EXPECT_NEAR(EaseValue(K::SinusArc, 1, 5, 100), std::sin(0.25 * std::numbers::pi) / 2 * 100, 1e-9);
    EXPECT_NEAR(EaseValue(K::SinusArc, 3, 5, 100), (std::sin(1.75 * std::numbers::pi) / 2 + 1) * 100, 1e-9);
    EXPECT_NEAR(EaseValue(K::Wobbly, 1, 5, 100), 100, 1e-9);
    EXPECT_NEAR(EaseValue(K::Wobbly, 3, 5, 100), -100, 1e-9);
}

TEST(EaseValue, LandingCurvesReachDeltaExactlyAfterTruncation) {
    // An integer animation truncates the offset; a result a hair below Delta would stop one short.
    for (K kind : {K::Linear, K::Exponential, K::ReverseExpo, K::Sinus, K::SinusArc}) {
        for (int total : {2, 3, 7, 50, 51, 200}) {
            for (int delta = -1000; delta <= 1000; delta += 7) {
                const double last = EaseValue(kind, total - 1, total, delta);
                ASSERT_EQ(std::trunc(last), delta) << Name(kind) << " total " << total << " delta " << delta;
                ASSERT_EQ(std::trunc(EaseValue(kind, 0, total, delta)), 0) << Name(kind);
            }
        }
    }
}

TEST(EaseValue, ReturningCurvesEndWhereTheyStarted) {
    for (K kind : {K::Wobbly, K::Pulse})
        for (int delta : {-458, -1, 1, 458})
            EXPECT_EQ(std::trunc(EaseValue(kind, 49, 50, delta)), 0) << Name(kind) << " " << delta;
}

TEST(EaseValue, ReverseExpoPageSlide) {
    // The wizard's slide: 0.5 s gives 50 steps; moving fast first, settling slowly.
    const FXStepPlan plan = ComputeStepPlan(0.5f, 0);
    ASSERT_EQ(plan.TotalStep, 50);
    std::vector<int> values;
    for (int step = 0; step < plan.TotalStep; ++step)
        values.push_back(static_cast<int>(std::trunc(EaseValue(K::ReverseExpo, step, plan.TotalStep, 458))));
    EXPECT_EQ(values.front(), 0);
    EXPECT_EQ(values.back(), 458);
    EXPECT_GT(values[12], 229);  // half way there within the first quarter
    for (size_t i = 1; i < values.size(); ++i) EXPECT_GE(values[i], values[i - 1]) << i;
}

TEST(EaseValue, SpringWindsUpThenSettlesShortOfDelta) {
    // 11 steps: k = 2, t = 20, R = 120.
    EXPECT_NEAR(EaseValue(K::Spring, 0, 11, 100), 0, 1e-9);
    EXPECT_NEAR(EaseValue(K::Spring, 1, 11, 100), std::sqrt(20.0) - 20, 1e-9);
    EXPECT_NEAR(EaseValue(K::Spring, 2, 11, 100), -20, 1e-9);  // fully wound up against the travel
    EXPECT_NEAR(EaseValue(K::Spring, 10, 11, 100), 100 - std::pow(120.0, 1.0 / 9), 1e-9);
    for (int step = 2; step < 10; ++step)
        EXPECT_LT(EaseValue(K::Spring, step, 11, 100), EaseValue(K::Spring, step + 1, 11, 100)) << step;
    // Leftwards it is the mirror image, with no jump where the wind-up ends.
    for (int step = 0; step < 11; ++step)
        EXPECT_NEAR(EaseValue(K::Spring, step, 11, -100), -EaseValue(K::Spring, step, 11, 100), 1e-9) << step;
}

TEST(EaseValue, RandomStaysWithinTheTravel) {
    std::vector<bool> seen(10, false);
    for (int i = 0; i < 2000; ++i) {
        const double v = EaseValue(K::Random, 3, 10, 100);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 90);  // r / TotalSteps with r <= TotalSteps - 1
        ASSERT_DOUBLE_EQ(v, std::round(v / 10) * 10);
        seen[static_cast<size_t>(v / 10)] = true;
    }
    for (size_t r = 0; r < seen.size(); ++r) EXPECT_TRUE(seen[r]) << "r = " << r << " never drawn";
}

TEST(EaseValue, UnknownKindAndSingleStep) {
    EXPECT_EQ(EaseValue(static_cast<K>(42), 1, 3, 100), 0);
    // A plan never has fewer than two steps; a lone step is taken as the last one instead of dividing by zero.
    EXPECT_EQ(EaseValue(K::Linear, 0, 1, 100), 100);
}

TEST(StepPlan, DurationsAndFixedStepCounts) {
    struct Case { float duration; int steps; int total, sleep; };
    const Case cases[] = {
        {0.0f, 0, 2, 1},       // nothing to animate: start and end, 1 ms apart
        {0.5f, 0, 50, 10},     // 100 steps per second at 10 ms
        {2.0f, 0, 200, 10},
        {0.125f, 0, 12, 10},   // 12.5 rounds half to even
        {0.375f, 0, 38, 10},   // 37.5 rounds half to even
        {0.001f, 0, 2, 10},    // never fewer than two steps
        {2.0f, -3, 200, 10},   // a negative count means "derive"
        {1.0f, 1, 2, 500},     // one step is taken as two
        {1.0f, 4, 4, 250},
        {0.001f, 10, 10, 1},   // at least 1 ms
        {0.0f, 5, 5, 1},
        {1.0f, 3, 3, 333},     // truncated
    };
    for (const auto& c : cases) {
        const FXStepPlan plan = ComputeStepPlan(c.duration, c.steps);
        EXPECT_EQ(plan.TotalStep, c.total) << c.duration << "s, " << c.steps << " steps";
        EXPECT_EQ(plan.SleepStep, c.sleep) << c.duration << "s, " << c.steps << " steps";
    }
}

TEST(DelayPlan, LargestSegmentThatDividesTheDelay) {
    struct Case { float delay; int segment, count; };
    const Case cases[] = {
        {0.25f, 10, 25}, {0.3f, 100, 3}, {0.001f, 1, 1}, {0.0f, 100, 0},
        {1.234f, 1, 1234}, {0.05f, 10, 5}, {2.0f, 100, 20}, {-1.0f, 100, 0},
    };
    for (const auto& c : cases) {
        const FXDelayPlan plan = ComputeDelayPlan(c.delay);
        EXPECT_EQ(plan.Segment, c.segment) << c.delay;
        EXPECT_EQ(plan.Count, c.count) << c.delay;
    }
}

TEST(StepAdvance, SleepsAndSkipsBehindSchedule) {
    struct Case { int step, total, sleep; bool latency, canSkip; int elapsed; int sleepMs, newStep; };
    const Case cases[] = {
        {0, 10, 10, false, true, 50, 10, 0},   // without adjustment the notification time is ignored
        {9, 10, 10, false, true, 0, 0, 9},     // no sleep after the last step
        {0, 10, 0, true, true, 0, 0, 0},       // nothing to sleep
        {0, 10, 10, true, true, 3, 7, 0},      // the notification's time comes off the sleep
        {0, 10, 10, true, true, 19, 0, 0},     // behind, but less than two periods: no skip
        {0, 10, 10, true, true, 25, 0, 1},     // two periods behind: one step skipped
        {0, 10, 10, true, false, 25, 0, 0},    // skipping not allowed
        {5, 10, 10, true, true, 100, 0, 8},    // never skips the last step
        {8, 10, 10, true, true, 100, 0, 8},
    };
    for (const auto& c : cases) {
        const FXStepAdvance a = PlanStepAdvance(c.step, c.total, c.sleep, c.latency, c.canSkip, c.elapsed);
        EXPECT_EQ(a.SleepMs, c.sleepMs) << "step " << c.step << " elapsed " << c.elapsed;
        EXPECT_EQ(a.StepValue, c.newStep) << "step " << c.step << " elapsed " << c.elapsed;
    }
}

// Records the callbacks of one run.
struct Recorder {
    std::vector<std::string> events;
    std::vector<int> values;
    void Attach(FXAsyncIntAnim& anim) {
        anim.OnStart = [this] { events.push_back("start"); };
        anim.OnStep = [this] { events.push_back("step"); };
        anim.OnFinish = [this] { events.push_back("finish"); };
        anim.OnValue = [this](std::int32_t v) { values.push_back(v); };
    }
};

TEST(AsyncIntAnim, RunsEveryStepOnTheCallingThreadInOrder) {
    struct Case { int steps; bool inverse; K kind; std::vector<int> values; };
    const Case cases[] = {
        {5, false, K::Linear, {0, 25, 50, 75, 100}},
        {5, true, K::Linear, {100, 75, 50, 25, 0}},   // inverse: from the end back to the start
        {0, false, K::Linear, {0, 100}},              // Duration 0, Steps 0: two steps
        {3, false, K::Pulse, {0, 100, 0}},
    };
    for (const auto& c : cases) {
        FXAsyncIntAnim anim;
        Recorder r;
        r.Attach(anim);
        anim.SetDuration(0);
        if (c.steps) anim.SetSteps(c.steps);
        anim.Inverse = c.inverse;
        anim.Kind = c.kind;
        anim.StartValue = 0;
        anim.EndValue = 100;
        anim.Start();
        EXPECT_EQ(r.values, c.values) << c.steps << (c.inverse ? " inverse" : "");
        ASSERT_FALSE(r.events.empty());
        EXPECT_EQ(r.events.front(), "start");
        EXPECT_EQ(r.events.back(), "finish");
        EXPECT_EQ(r.events.size(), c.values.size() + 2);
        EXPECT_EQ(anim.Status(), FXTaskStatus::Stopped);
        EXPECT_EQ(anim.CurrentValue(), c.values.back());
        EXPECT_EQ(anim.Percent(), 1.0f);
    }
}

TEST(AsyncIntAnim, StartValueAboveEndAndPercent) {
    FXAsyncIntAnim anim;
    anim.SetDuration(0);
    anim.SetSteps(4);
    anim.StartValue = 300;
    anim.EndValue = 0;
    std::vector<int> values;
    std::vector<float> percents;
    anim.OnValue = [&](std::int32_t v) { values.push_back(v); };
    anim.OnStep = [&] { percents.push_back(anim.Percent()); };
    anim.Start();
    EXPECT_EQ(values, (std::vector<int>{300, 200, 100, 0}));
    // Divided by the step count, not by the last index.
    EXPECT_EQ(percents, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
}

TEST(AsyncIntAnim, StopEndsWithoutFinishAndCanStartAgain) {
    FXAsyncIntAnim anim;
    Recorder r;
    r.Attach(anim);
    anim.SetDuration(0);
    anim.SetSteps(10);
    anim.EndValue = 90;
    anim.OnStep = [&] {
        r.events.push_back("step");
        if (r.values.size() == 3) anim.Stop();
    };
    anim.Start();
    EXPECT_EQ(r.values, (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(r.events, (std::vector<std::string>{"start", "step", "step", "step"}));
    EXPECT_EQ(anim.Status(), FXTaskStatus::Stopped);

    // A stopped animation is not stuck: it runs again from the start.
    r.events.clear();
    r.values.clear();
    anim.OnStep = nullptr;
    anim.Start();
    EXPECT_EQ(r.values.size(), 10u);
    EXPECT_EQ(r.events.back(), "finish");
}

TEST(AsyncIntAnim, StopDuringTheDelaySkipsEverything) {
    FXAsyncIntAnim anim;
    Recorder r;
    r.Attach(anim);
    anim.Delay = 0.5f;  // 5 segments of 100 ms
    anim.SetDuration(0);
    std::thread stopper([&] {
        ::Sleep(120);
        anim.Stop();
    });
    const auto t0 = AnimationClockMs();
    anim.Start();
    const auto elapsed = AnimationClockMs() - t0;
    stopper.join();
    EXPECT_TRUE(r.events.empty());
    EXPECT_TRUE(r.values.empty());
    EXPECT_LT(elapsed, 450);  // left at the next segment, not after the whole delay
    EXPECT_EQ(anim.Status(), FXTaskStatus::Stopped);
}

TEST(AsyncIntAnim, DelayComesBeforeOnStart) {
    FXAsyncIntAnim anim;
    anim.Delay = 0.15f;
    anim.SetDuration(0);
    std::int64_t startedAt = 0;
    anim.OnStart = [&] { startedAt = AnimationClockMs(); };
    const auto t0 = AnimationClockMs();
    anim.Start();
    EXPECT_GE(startedAt - t0, 140);
}

TEST(AsyncIntAnim, PauseHoldsTheRunUntilResumed) {
    FXAsyncIntAnim anim;
    anim.SetSteps(20);
    anim.SetDuration(0.2f);  // 10 ms per step
    anim.EndValue = 19;
    std::atomic<int> count{0};
    anim.OnValue = [&](std::int32_t) { ++count; };
    std::atomic<bool> wasPaused{false};
    int duringPause = -1;
    std::thread controller([&] {
        while (count < 3) ::Sleep(1);
        anim.SetPaused(true);
        wasPaused = anim.Status() == FXTaskStatus::Paused;
        ::Sleep(50);  // let a step in flight finish
        const int before = count;
        ::Sleep(200);
        duringPause = count - before;
        anim.SetPaused(false);
    });
    anim.Start();
    controller.join();
    EXPECT_TRUE(wasPaused);
    EXPECT_EQ(duringPause, 0);
    EXPECT_EQ(count, 20);
    EXPECT_EQ(anim.CurrentValue(), 19);
}

TEST(AsyncIntAnim, SettersIgnoreOutOfRangeValues) {
    FXAsyncIntAnim anim;
    EXPECT_EQ(anim.Duration(), 2.0f);
    anim.SetDuration(-1);
    EXPECT_EQ(anim.Duration(), 2.0f);
    EXPECT_EQ(anim.Steps(), 0);
    anim.SetSteps(0);
    EXPECT_EQ(anim.Steps(), 0);
    anim.SetSteps(7);
    anim.SetSteps(-2);
    EXPECT_EQ(anim.Steps(), 7);
    EXPECT_EQ(anim.DelayMaxSegment(), 2);
    anim.SetDelayMaxSegment(-1);
    EXPECT_EQ(anim.DelayMaxSegment(), 2);
    // Pausing or stopping a stopped animation does nothing.
    anim.SetPaused(true);
    anim.Stop();
    EXPECT_EQ(anim.Status(), FXTaskStatus::Stopped);
}

TEST(AsyncIntAnim, FreeOnFinishDeletesAfterACompletedRun) {
    struct Tracked : FXAsyncIntAnim {
        bool* freed;
        explicit Tracked(bool* f) : freed(f) {}
        ~Tracked() override { *freed = true; }
    };
    bool freed = false;
    auto* anim = new Tracked(&freed);
    anim->FreeOnFinish = true;
    anim->SetDuration(0);
    bool finished = false;
    anim->OnFinish = [&] { finished = true; };
    anim->Start();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(freed);
}

TEST(AsyncIntAnim, ReducedMotionIsOneImmediateLastStep) {
    EXPECT_TRUE(ClientAreaAnimation());
    ReducedMotion reduced;
    ASSERT_TRUE(reduced.Set());
    EXPECT_FALSE(ClientAreaAnimation());
    for (bool inverse : {false, true}) {
        SCOPED_TRACE(inverse ? "inverse" : "forward");
        FXAsyncIntAnim anim;
        Recorder r;
        r.Attach(anim);
        anim.SetDuration(5.0f);  // 500 steps with motion, after the delay
        anim.Delay = 3.0f;
        anim.Inverse = inverse;
        anim.StartValue = 0;
        anim.EndValue = 100;
        anim.Start();
        EXPECT_EQ(r.events, (std::vector<std::string>{"start", "step", "finish"}));
        EXPECT_EQ(r.values, std::vector<int>{inverse ? 0 : 100});
        EXPECT_EQ(anim.Status(), FXTaskStatus::Stopped);
    }
}

}  // namespace
