#include "InstallerShared.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <thread>

using namespace Installer;

namespace {

// Sets the process's run mode for one test and puts the old one back.
class RunModeScope {
public:
    explicit RunModeScope(TRunMode mode) : FSaved(RunMode) { RunMode = mode; }
    ~RunModeScope() { RunMode = FSaved; }

private:
    TRunMode FSaved;
};

// Closes every visible window of this process while it lives and counts them, so that a dialog that
// should not have appeared fails the test instead of waiting for an answer.
class WindowWatch {
public:
    WindowWatch() : FThread([this] { Watch(); }) {}
    ~WindowWatch() {
        FStop = true;
        FThread.join();
    }
    int Closed() const { return FClosed; }

private:
    void Watch() {
        while (!FStop) {
            ::EnumWindows(
                [](HWND window, LPARAM self) -> BOOL {
                    DWORD process = 0;
                    ::GetWindowThreadProcessId(window, &process);
                    if (process == ::GetCurrentProcessId() && ::IsWindowVisible(window)) {
                        ::PostMessageW(window, WM_CLOSE, 0, 0);
                        ++reinterpret_cast<WindowWatch*>(self)->FClosed;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(this));
            ::Sleep(200);
        }
    }

    std::atomic<bool> FStop{false};
    std::atomic<int> FClosed{0};
    std::thread FThread;
};

TEST(InstallerShared, ASilentRunAsksNoQuestion) {
    // This test program was not started with "-silent": only the mode decided at entry counts.
    ASSERT_FALSE(Vel::HasParameter(L"silent"));
    RunModeScope silent(TRunMode::Silent);
    WindowWatch watch;
    for (const TDialogButtons buttons : {mbOKOnly, mbYesNo, mbYesNoCancel})
        EXPECT_EQ(ShowDialog(L"Title", L"Text", buttons), mrNone) << buttons;
    ::Sleep(500);  // a window shown in the last call is seen
    EXPECT_EQ(watch.Closed(), 0) << "a dialog was shown";
}

}  // namespace
