/*
 * Checks how worker threads hand calls to the main thread, and what becomes of those calls when
 * the main thread waits, throws or shuts down. Synchronize holds a worker until the main thread
 * has run its call or the application is finalized. The main thread must therefore keep serving
 * calls, by its message loop or inside WaitFor. Results come back through captured locals, mostly
 * read once the worker has ended.
 */
#include <gtest/gtest.h>
#include "Ui.Application.h"
#include "Ui.Threads.h"
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

class UiThreads : public ::testing::Test {
protected:
    void SetUp() override { Ui::App().Initialize(); }
};

}  // namespace

TEST_F(UiThreads, SynchronizeRunsTheCallOnTheMainThreadWhileTheWorkerWaits) {
    const DWORD mainThread = ::GetCurrentThreadId();
    // Needs no lock: with the hand-off working, the main thread both fills and reads it.
    std::vector<DWORD> ranOn;
    std::atomic<bool> workerWaited{false};
    Ui::WorkerThread worker([&](Ui::WorkerThread&) {
        int value = 0;
        Ui::Synchronize([&] {
            ranOn.push_back(::GetCurrentThreadId());
            value = 42;
        });
        // Back on the worker only after the main thread has run the call.
        workerWaited = value == 42;
    });
    worker.Start();
    // The plain message loop serves the hand-off (a posted message to the hidden window).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Finished is polled, so each wait is cut to 10 ms; the 20 second limit ends the loop if the
    // hand-off is lost.
    while (!worker.Finished() && std::chrono::steady_clock::now() < deadline) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        Ui::App().ProcessMessages();
    }
    worker.WaitFor();
    EXPECT_EQ(ranOn, (std::vector<DWORD>{mainThread}));
    EXPECT_TRUE(workerWaited);
    EXPECT_FALSE(worker.FatalException());
}

TEST_F(UiThreads, WaitForKeepsServingHandOffsSoWorkersCanFinish) {
    std::atomic<int> calls{0};
    Ui::WorkerThread worker([&](Ui::WorkerThread& self) {
        // Each round blocks until its call has run, so 25 rounds give exactly 25 counts unless the
        // thread is told to stop.
        for (int i = 0; i < 25 && !self.Terminated(); ++i) Ui::Synchronize([&] { ++calls; });
    });
    worker.Start();
    worker.WaitFor();  // no message loop here: WaitFor itself runs the calls
    EXPECT_EQ(calls, 25);
    EXPECT_TRUE(worker.Finished());
}

TEST_F(UiThreads, ExceptionsTravelBackToTheWorkerAndEndItsBodyQuietly) {
    bool caught = false;
    Ui::WorkerThread worker([&](Ui::WorkerThread&) {
        try {
            Ui::Synchronize([] { throw Core::Exception(L"main thread said no"); });
        } catch (const Core::Exception& e) {
            caught = e.Message() == L"main thread said no";
        }
        // Thrown after the first exception has been caught, so this one leaves the body and is
        // kept in FatalException instead of ending the process.
        throw std::runtime_error("worker failed");
    });
    worker.Start();
    worker.WaitFor();
    EXPECT_TRUE(caught);
    ASSERT_TRUE(worker.FatalException());
    EXPECT_EQ(Ui::ExceptionMessage(worker.FatalException()), L"worker failed");
}

TEST_F(UiThreads, OnTheMainThreadTheCallRunsDirectly) {
    EXPECT_TRUE(Ui::IsMainThread());
    int value = 0;
    Ui::Synchronize([&] { value = 7; });
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(Ui::CheckSynchronize());  // nothing queued
}

TEST_F(UiThreads, AfterFinalizeWorkersAreRefusedInsteadOfWaitingForever) {
    // A worker blocked in Synchronize while the application shuts down is released with an error.
    std::atomic<bool> entering{false};
    std::atomic<bool> refused{false};
    Ui::WorkerThread blocked([&](Ui::WorkerThread&) {
        entering = true;
        try {
            Ui::Synchronize([] {});
        } catch (const Ui::EThreadError&) {
            refused = true;
        }
    });
    blocked.Start();
    while (!entering) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The main thread handles no messages between Start and Finalize, so the queued call cannot
    // run and the worker stays blocked until Finalize releases it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let it queue its call
    Ui::App().Finalize();
    blocked.WaitFor();
    EXPECT_TRUE(refused);

    // And a worker that asks afterwards is refused at once.
    std::atomic<bool> refusedLater{false};
    Ui::WorkerThread late([&](Ui::WorkerThread&) {
        try {
            Ui::Synchronize([] {});
        } catch (const Ui::EThreadError&) {
            refusedLater = true;
        }
    });
    late.Start();
    late.WaitFor();
    EXPECT_TRUE(refusedLater);
    // Undoes the Finalize above, so tests that follow in this process find a working application.
    Ui::App().Initialize();
    EXPECT_TRUE(Ui::IsMainThread());
}

TEST_F(UiThreads, AThreadStartsOnceAndItsDestructorStopsIt) {
    // Declared outside the block so that it outlives the worker that counts in it and can be read
    // after the destructor.
    std::atomic<int> loops{0};
    {
        Ui::WorkerThread worker([&](Ui::WorkerThread& self) {
            while (!self.Terminated()) {
                ++loops;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        worker.Start();
        EXPECT_THROW(worker.Start(), Ui::EThreadError);
        while (loops == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }  // terminates and waits
    const int after = loops;
    // A loop still running would sleep about 1 ms a round, so 20 ms leave it time to change the
    // count.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(loops, after);
}
