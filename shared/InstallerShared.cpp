#include "InstallerShared.h"
#include "RunLog.h"
#include "Core.Errors.h"
#include "Core.Files.h"
#include "Core.Strings.h"
#include "Vel.Files.h"
#include "Vel.Console.h"
#include "Vel.Languages.AppLocalizations.Global.h"
#include "Vel.SysUtils.h"
#include "Ui.Application.h"
#include "Wisp.Dialogs.h"
#include <windows.h>

namespace Installer {

TRunMode RunMode = TRunMode::Wizard;

namespace {
HWND GMainWindow = nullptr;
}

void SetMainWindow(HWND window) { GMainWindow = window; }
HWND MainWindow() { return GMainWindow; }

void EndProcess(int exitCode) {
    LogExit(exitCode);
    ::ExitProcess(static_cast<UINT>(exitCode));
}

std::wstring ErrorDialogTitle() {
    std::wstring title;
    try {
        title = Vel::LangStr(L"error", L"DIALOGS");
    } catch (const Core::Exception&) {
        // A damaged page: the message about it still needs a title.
    }
    // Without readable language packs the placeholder comes back; English is better than that.
    return title.empty() || title.rfind(L"[[", 0) == 0 ? std::wstring(L"Error") : title;
}

namespace {

[[noreturn]] void DamagedLanguagePacksExit(const std::wstring& detail) {
    FatalExit(L"The language packs of this program are damaged: " + detail, ExitDamagedProgram);
}

}  // namespace

namespace {
Vel::TLanguageSetup& LanguageSetupStore() {
    static Vel::TLanguageSetup setup;
    return setup;
}
}  // namespace

const Vel::TLanguageSetup& ProgramLanguages() { return LanguageSetupStore(); }

void InitializeLanguageOrExit() {
    try {
        LanguageSetupStore() = Vel::InitializeProgramLanguage();
    } catch (const Core::Exception& e) {
        DamagedLanguagePacksExit(e.Message());
    } catch (const std::exception& e) {
        DamagedLanguagePacksExit(Core::FromUtf8(e.what()));
    }
}

void RunWithLanguagePacks(const std::function<void()>& work) {
    try {
        work();
    } catch (const Vel::ELanguageError& e) {
        DamagedLanguagePacksExit(e.Message());
    }
}

int ShowDialog(const std::wstring& title, const std::wstring& text, TDialogButtons buttons) {
    // Nobody is there to answer during a silent run: no dialog may wait for one.
    if (RunMode == TRunMode::Silent) return mrNone;
    Ui::App().Initialize();
    // Also before the wizard is there, an error in a handler shows the toolkit's error dialog.
    Wisp::RegisterExceptionDialogs();
    Wisp::FXModalDialog dialog;
    dialog.Title = title;
    dialog.Text = text;
    dialog.Buttons = Wisp::TMsgDlgButtons::FromBits(buttons & 0xFFF);
    HWND owner = (GMainWindow && ::IsWindowVisible(GMainWindow)) ? GMainWindow : nullptr;
    dialog.Parent = owner ? dynamic_cast<Ui::Form*>(Ui::Control::FromHandle(owner)) : nullptr;
    if (!dialog.Parent) {
        // Before the main window exists the dialog stands alone in the middle of the screen.
        dialog.Flags.Exclude(Wisp::FXDialogFlag::GetParentActive);
        dialog.Flags.Include(Wisp::FXDialogFlag::ScreenCenter);
    }
    return dialog.Execute();
}

namespace {

// A silent run started by a tool that reads its standard error (a deployment agent, a script with
// redirection) finds the message there.
void WriteToStandardError(const std::wstring& message) {
    HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    const std::string line = Core::ToUtf8(message + L"\r\n");
    DWORD written = 0;
    ::WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

void FatalExit(const std::wstring& message, int exitCode) {
    LogLine(L"Fatal: " + message);
    try {
        if (Vel::sysconsole::ConsoleCalled())
            Vel::sysconsole::QuickOutput(message);
        else if (RunMode == TRunMode::Silent)
            WriteToStandardError(message);
        else
            ShowDialog(ErrorDialogTitle(), message, mbOKOnly);
    } catch (...) {
        // The message is lost; the exit code stays.
    }
    EndProcess(exitCode);
}

std::wstring RestartArguments(const std::wstring& extraArguments, const std::wstring& currentArguments) {
    std::wstring extra = extraArguments;
    if (!extra.empty()) extra += L' ';
    return extra + L"-force " + currentArguments;
}

void RestartWithForce(const std::wstring& extraArguments, bool elevated) {
    Vel::ShellRun(Core::ModuleFileName(), true, RestartArguments(extraArguments, Vel::GetParameters()), elevated, L"");
    // Let the new copy start while this one still holds its single-instance guard.
    ::Sleep(500);
    EndProcess(elevated ? ExitElevatedRestart : ExitPlainRestart);
}

void ConsoleNote(const std::wstring& text) {
    if (!text.empty()) LogLine(text);
    try {
        if (Vel::sysconsole::ConsoleCalled()) Vel::sysconsole::QuickOutput(text);
    } catch (...) {
        // A console that cannot be written to must not stop the run.
    }
}

void ShowHelpAndExit(const std::wstring& helpText) {
    if (Vel::sysconsole::ConsoleCalled()) {
        try {
            for (const auto& piece : Core::Split(helpText, L'\r')) Vel::sysconsole::QuickOutput(piece);
        } catch (...) {
        }
        Vel::sysconsole::Disconnect();
    } else {
        ShowDialog(L"Help", helpText, mbOKOnly);
    }
    EndProcess(0);
}

void StartSelfDeletion(const std::wstring& shellSwitch, const std::wstring& thenEmptyFolder, const std::wstring& alsoFile) {
    std::wstring command = L"timeout /t 3 && del \"" + Core::ModuleFileName() + L"\"";
    if (!alsoFile.empty()) command += L" & del \"" + alsoFile + L"\"";
    // "rd" without "/s" removes only an empty folder: whatever else is in it stays.
    if (!thenEmptyFolder.empty()) command += L" & rd \"" + thenEmptyFolder + L"\"";
    Vel::ShellRun(L"cmd", false, shellSwitch + L" \"" + command + L"\"", false, Vel::ExpandPath(L"%SYSTEMROOT%"));
}

void ApplyTestElevationOverride() {
    wchar_t value[8] = {};
    if (::GetEnvironmentVariableW(L"VELS_TEST_ELEVATED", value, 8) == 0) return;
    ::SetEnvironmentVariableW(L"VELS_TEST_ELEVATED", nullptr);
    if (value[0] == L'0' && value[1] == 0) Vel::SetAdministratorOverride(false);
}

TRunMode ReadRunMode(const Vel::TCommandLine& args) {
    TRunMode mode = TRunMode::Wizard;
    if (args.Has(L"start")) mode = TRunMode::Normal;
    if (args.Has(L"silent")) mode = TRunMode::Silent;
    return mode;
}

void RunGuarded(bool& failed, const wchar_t* notePrefix, const wchar_t* what, const std::function<void()>& action) {
    try {
        action();
    } catch (const Core::Exception& e) {
        failed = true;
        const auto* windows = dynamic_cast<const Core::EOSError*>(&e);
        LogError(what, e.Message(), windows ? windows->Code() : 0);
        ConsoleNote(std::wstring(notePrefix) + what + L": " + e.Message());
    } catch (const std::exception& e) {
        failed = true;
        LogError(what, Core::FromUtf8(e.what()), 0);
        ConsoleNote(std::wstring(notePrefix) + what + L": " + Core::FromUtf8(e.what()));
    }
}

void EndRun(int exitCode) {
    HWND window = GMainWindow;
    if (window && ::IsWindowVisible(window)) {
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        return;
    }
    EndProcess(exitCode);
}

bool FindRunningProcess(const std::wstring& name, Vel::TProcess& process) {
    process = Vel::TProcess{};
    if (name.empty()) return false;
    try {
        for (const auto& candidate : Vel::GetProcessSnapshot())
            if (candidate.Module == name) {
                process = candidate;
                process.FileName = Vel::ProcessFileName(candidate.PID);
                return true;
            }
    } catch (...) {
        // An unreadable process list means the program does not run.
    }
    return false;
}

}  // namespace Installer
