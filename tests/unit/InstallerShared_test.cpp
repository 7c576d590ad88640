#include "InstallerShared.h"
#include "Core.Errors.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <string>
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

bool KeyExists(const std::wstring& path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

TEST(InstallerShared, DeleteUninstallRecordDeletesOnlyANamedRecord) {
    // A throw-away key stands in for the "Uninstall" key: a record, and another program's beside it.
    const std::wstring scratch = L"Software\\VelsTest\\UninstallRecord_" + std::to_wstring(::GetCurrentProcessId());
    struct Case {
        std::wstring record;
        bool refused;
        bool recordGone;
    };
    const Case cases[] = {
        {scratch + L"\\Ours", false, true},
        {scratch + L"\\Missing", false, false},            // nothing there: no error
        {scratch + L"\\", true, false},                    // an empty program name
        {scratch + L"\\Ours\\", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        for (const wchar_t* key : {L"\\Ours\\Sub", L"\\Other"}) {
            HKEY made = nullptr;
            ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, (scratch + key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                        nullptr, &made, nullptr),
                      ERROR_SUCCESS);
            ::RegCloseKey(made);
        }
        bool refused = false;
        try {
            DeleteUninstallRecord({c.record, L"HKEY_CURRENT_USER"});
        } catch (const Core::ERegistryError& e) {
            refused = true;
            EXPECT_NE(e.Message().find(L"names no key"), std::wstring::npos) << e.Message();
        }
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(KeyExists(scratch + L"\\Ours"), !c.recordGone);
        EXPECT_EQ(KeyExists(scratch + L"\\Ours\\Sub"), !c.recordGone) << "a record goes whole or not at all";
        EXPECT_TRUE(KeyExists(scratch + L"\\Other")) << "another program's record stays";
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, scratch.c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, scratch.c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\VelsTest");  // only when empty
}

}  // namespace
