#pragma once
// Routines the installer and the uninstaller share word for word.
#include "UninstallRecord.h"
#include "Vel.Languages.AppLocalizations.Global.h"
#include "Vel.SysUtils.h"
#include "Vel.Windows.h"
#include <functional>
#include <string>

namespace Installer {

// The standard message-dialog buttons, bit 0 for Yes.
enum TDialogButton : uint32_t {
    mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3, mbAbort = 1u << 4, mbRetry = 1u << 5,
    mbIgnore = 1u << 6, mbAll = 1u << 7, mbNoToAll = 1u << 8, mbYesToAll = 1u << 9, mbHelp = 1u << 10,
    mbClose = 1u << 11,
};
using TDialogButtons = uint32_t;
inline constexpr TDialogButtons mbOKOnly = mbOK;                     // 4
inline constexpr TDialogButtons mbYesNo = mbYes | mbNo;              // 3
inline constexpr TDialogButtons mbYesNoCancel = mbYes | mbNo | mbCancel;  // 11

// The standard modal results.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

// Exit codes of a hand-over to a new copy of the program.
inline constexpr int ExitElevatedRestart = 3;
inline constexpr int ExitPlainRestart = 4;

// A program whose own resources are damaged ends as a failed run.
inline constexpr int ExitDamagedProgram = 2;

// The global language manager for the language chosen at start-up; a damaged language pack ends the
// process with a message and ExitDamagedProgram.
void InitializeLanguageOrExit();
// The languages of the program's packs and the one chosen at start-up (empty list before).
const Vel::TLanguageSetup& ProgramLanguages();
// Pages are read when a text is first needed, so damage can also show later: the program entries run
// their work through this, which ends the process the same way when it does.
void RunWithLanguagePacks(const std::function<void()>& work);

// A modal message dialog; parented to the main window when that exists and is visible. A silent run
// shows none and gets mrNone.
int ShowDialog(const std::wstring& title, const std::wstring& text, TDialogButtons buttons);

// The title of error dialogs: key "error" of section "DIALOGS", English until language packs exist.
std::wstring ErrorDialogTitle();

// Shows the message (console line when started from a console, else an error dialog) and ends the process.
[[noreturn]] void FatalExit(const std::wstring& message, int exitCode);

// Starts a new copy of this executable with extra arguments, "-force" and the current arguments, then ends
// this process with 3 (elevated) or 4.
[[noreturn]] void RestartWithForce(const std::wstring& extraArguments, bool elevated);
// The argument line RestartWithForce gives the new copy.
std::wstring RestartArguments(const std::wstring& extraArguments, const std::wstring& currentArguments);

// The first running process whose module name equals name exactly (letter case included).
bool FindRunningProcess(const std::wstring& name, Vel::TProcess& process);

// Writes one line to the parent console when started from cmd.exe or powershell.exe (tested each call).
void ConsoleNote(const std::wstring& text);

// "-help": the help text one piece per line on the console (then detached), else in a dialog titled
// "Help"; ends the process with 0.
[[noreturn]] void ShowHelpAndExit(const std::wstring& helpText);

// Starts a hidden "cmd" that waits three seconds and deletes this executable after it has ended, then
// alsoFile when one is given, then thenEmptyFolder when given and empty. shellSwitch is "/k" (the shell
// stays open, hidden) or "/c".
void StartSelfDeletion(const std::wstring& shellSwitch, const std::wstring& thenEmptyFolder = L"",
                       const std::wstring& alsoFile = L"");

// Tests run under Wine, where every process counts as elevated: VELS_TEST_ELEVATED=0 makes this process
// behave as a standard user. The variable is removed at once so that no child (an elevated restart above
// all) inherits it. It can only take rights away, never grant them.
void ApplyTestElevationOverride();

// How a run goes: the wizard from its first page, the window straight on its working page ("-start"),
// or no window at all ("-silent", which wins over "-start").
enum class TRunMode : uint8_t { Wizard, Normal, Silent };
TRunMode ReadRunMode(const Vel::TCommandLine& args);
// The run mode of this process: each program entry decides it from the command line first thing, before
// anything may ask a question, and everything after follows it (Wizard until then).
extern TRunMode RunMode;

// Runs one guarded action of an installation or uninstallation step: any error only sets the failure
// flag and, on a console, says what went wrong after the given prefix ("(!) " or "<!> ").
void RunGuarded(bool& failed, const wchar_t* notePrefix, const wchar_t* what, const std::function<void()>& action);

// Ends a run with its exit code: the main window, when it shows, is closed (the process ends when its
// message loop returns); otherwise the process ends at once.
void EndRun(int exitCode);

// The window that counts as the application's main window (none until a window exists).
void SetMainWindow(HWND window);
HWND MainWindow();

// Ends the process now with the exit code.
[[noreturn]] void EndProcess(int exitCode);

}  // namespace Installer
