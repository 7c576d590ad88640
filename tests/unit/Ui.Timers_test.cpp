/*
 * Runs timers against the real message loop. Ticks arrive while PumpUntil handles messages, and
 * each one calls the timer's handler. An exception from a handler goes to the application's
 * OnException, which the fixture collects in Errors for the tests to read.
 */
#include <gtest/gtest.h>
#include "Ui.Application.h"
#include "Ui.Timers.h"
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

class UiTimers : public ::testing::Test {
protected:
    void SetUp() override {
        Ui::App().Initialize();
        Ui::App().OnException = [this](Ui::Component*, const std::exception_ptr& e) { Errors.push_back(Ui::ExceptionMessage(e)); };
    }
    // The handler holds the fixture's this pointer and the application outlives the fixture, so it
    // must be removed here.
    void TearDown() override { Ui::App().OnException = nullptr; }
    // Runs the message loop until the condition holds or the time is up.
    bool PumpUntil(const std::function<bool()>& done, int milliseconds = 5000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        // A condition that already holds returns without pumping; one that stays false uses up the
        // whole time, which the tests use as a quiet wait.
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            Ui::App().ProcessMessages();
        }
        // Asked once more, since the last round may have met the condition after the deadline.
        return done();
    }
    std::vector<std::wstring> Errors;
};

}  // namespace

TEST_F(UiTimers, FiresRepeatedlyWhileEnabled) {
    Ui::Component owner;
    auto* timer = new Ui::Timer(&owner);
    int ticks = 0;
    Ui::Component* sender = nullptr;
    timer->OnTimer = [&](Ui::Component* s) {
        ++ticks;
        sender = s;
    };
    timer->SetInterval(15);
    EXPECT_TRUE(timer->Active());
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }));
    EXPECT_EQ(sender, timer);

    timer->SetEnabled(false);
    EXPECT_FALSE(timer->Active());
    const int stopped = ticks;
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(ticks, stopped);

    timer->SetEnabled(true);
    EXPECT_TRUE(PumpUntil([&] { return ticks > stopped; }));
    timer->SetInterval(0);  // no interval, no timer
    EXPECT_FALSE(timer->Active());
}

TEST_F(UiTimers, ExceptionsGoToTheApplicationAndTheTimerGoesOn) {
    Ui::Timer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](Ui::Component*) {
        // The count goes up before the throw, so the second tick passes quietly.
        if (++ticks == 1) throw Core::Exception(L"step failed");
    };
    timer.SetInterval(10);
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 2; }));
    ASSERT_FALSE(Errors.empty());
    EXPECT_EQ(Errors.front(), L"step failed");
}

TEST_F(UiTimers, ATimerMayFreeItselfInItsHandler) {
    auto* timer = new Ui::Timer(nullptr);
    int ticks = 0;
    timer->OnTimer = [&](Ui::Component* self) {
        ++ticks;
        // Must come last: the handler and its captures live in the timer and go with it.
        delete self;
    };
    timer->SetInterval(10);
    EXPECT_TRUE(PumpUntil([&] { return ticks == 1; }));
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(Errors.empty());
}
