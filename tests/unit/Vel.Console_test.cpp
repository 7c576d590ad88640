#include "Vel.Console.h"
#include "Core.Files.h"
#include "Core.Handles.h"
#include "Core.Strings.h"
#include "TestProcesses.h"
#include <gtest/gtest.h>
#include <windows.h>

using Vel::sysconsole;
using TestProcesses::FixturePath;
using TestProcesses::RunCaptured;

namespace {

const std::string Text = "(!) Text=Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC\r\n";  // UTF-8 on a pipe

std::wstring Probe() { return L"\"" + FixturePath(L"vel_probe.exe") + L"\" console"; }

std::wstring SystemCmd() {
    wchar_t folder[MAX_PATH];
    ::GetSystemDirectoryW(folder, MAX_PATH);
    return Core::IncludeTrailingPathDelimiter(folder) + L"cmd.exe";
}

bool Contains(const std::string& output, const std::string& part) { return output.find(part) != std::string::npos; }

// A copy of the probe under a shell's name, in a folder of its own; its "spawn" command makes it
// the parent of the console probe. Removed with the object.
struct ShellCopy {
    std::wstring Folder, Path;
    explicit ShellCopy(const wchar_t* name) {
        Folder = Core::TempFolder() + L"vel_shell_" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
        Core::ForceDirectories(Folder);
        Path = Folder + name;
        ::CopyFileW(FixturePath(L"vel_probe.exe").c_str(), Path.c_str(), FALSE);
    }
    ~ShellCopy() {
        ::DeleteFileW(Path.c_str());
        ::RemoveDirectoryW(Folder.c_str());
    }
};

}  // namespace

TEST(ConsoleCalled, IsFalseForTheTestRunnerAndQuickOutputWritesNothing) {
    EXPECT_FALSE(sysconsole::ConsoleCalled());
    const std::wstring parent = Core::LowerCase(sysconsole::GetParentProcessName());
    EXPECT_FALSE(Core::EndsText(L"\\cmd.exe", parent));

    // Standard output goes to a pipe for the moment: nothing may arrive there.
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    Core::unique_handle reader(readEnd), writer(writeEnd);
    const HANDLE saved = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, writeEnd);
    EXPECT_NO_THROW(sysconsole::QuickOutput(L"(!) must not appear"));
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved);
    DWORD waiting = 1;
    ASSERT_TRUE(::PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr));
    EXPECT_EQ(waiting, 0u);
}

TEST(ConsoleOutput, FromCmdEveryLineArrivesAlsoAfterDisconnect) {
    const auto run = RunCaptured(L"\"" + SystemCmd() + L"\" /c \"" + Probe() + L"\"");
    ASSERT_TRUE(run.Started);
    EXPECT_TRUE(Contains(run.Output, "(!) ConsoleCalled=1\r\n")) << run.Output;
    EXPECT_TRUE(Contains(Core::ToUtf8(Core::LowerCase(Core::FromUtf8(run.Output))), "\\cmd.exe\r\n")) << run.Output;
    EXPECT_TRUE(Contains(run.Output, Text)) << run.Output;
    EXPECT_TRUE(Contains(run.Output, "(!) AfterDisconnect\r\n")) << run.Output;  // reconnects: the parent is still cmd
}

TEST(ConsoleOutput, ShellNamesAreRecognisedInAnyCaseAndNoOthers) {
    struct Case { const wchar_t* shell; bool recognised; };
    const Case cases[] = {
        {L"CMD.EXE", true}, {L"PowerShell.exe", true}, {L"pwsh.exe", false}, {L"xcmd.exe", false}, {L"cmd.com", false},
    };
    for (const auto& c : cases) {
        ShellCopy shell(c.shell);
        const auto run = RunCaptured(L"\"" + shell.Path + L"\" spawn " + Probe() + L" force");
        const std::string name = Core::ToUtf8(c.shell);
        ASSERT_TRUE(run.Started) << name;
        EXPECT_TRUE(Contains(run.Output, Core::ToUtf8(L"(!) Parent=" + shell.Path + L"\r\n"))) << name << run.Output;
        EXPECT_TRUE(Contains(run.Output, c.recognised ? "(!) ConsoleCalled=1\r\n" : "(!) ConsoleCalled=0\r\n"))
            << name << run.Output;
        // After Disconnect only a recognised shell connects again.
        EXPECT_EQ(Contains(run.Output, "(!) AfterDisconnect\r\n"), c.recognised) << name << run.Output;
    }
}

TEST(ConsoleOutput, AnotherParentGetsNothingUnlessForced) {
    const auto plain = RunCaptured(Probe());
    ASSERT_TRUE(plain.Started);
    EXPECT_EQ(plain.ExitCode, 0u);  // not called from a shell, no connection
    EXPECT_EQ(plain.Output, "");

    const auto forced = RunCaptured(Probe() + L" force");
    EXPECT_EQ(forced.ExitCode, 2u);  // the first Connect connected, the second found it connected
    EXPECT_TRUE(Contains(forced.Output, "(!) ConsoleCalled=0\r\n")) << forced.Output;
    EXPECT_TRUE(Contains(forced.Output, Core::ToUtf8(L"(!) Parent=" + Core::ModuleFileName() + L"\r\n")))
        << forced.Output;
    EXPECT_TRUE(Contains(forced.Output, Text)) << forced.Output;
    EXPECT_FALSE(Contains(forced.Output, "AfterDisconnect")) << forced.Output;  // no reconnection without a shell
}

TEST(ConsoleOutput, AWriteFailureRaisesTheInOutError) {
    const auto run = RunCaptured(Probe() + L" force", /*closedReader=*/true);
    ASSERT_TRUE(run.Started);
    EXPECT_EQ(run.ExitCode, 99u);
}

TEST(ConsoleOutput, AParentThatHasEndedGivesNoName) {
    // "start" hands the probe on and ends; the probe looks a second later.
    const auto run = RunCaptured(L"\"" + SystemCmd() + L"\" /c start \"\" /b " + Probe() + L" force delay");
    ASSERT_TRUE(run.Started);
    EXPECT_TRUE(Contains(run.Output, "(!) ConsoleCalled=0\r\n")) << run.Output;
    EXPECT_TRUE(Contains(run.Output, "(!) Parent=\r\n")) << run.Output;
}
