#include "UninstallerStartup.h"
#include "Core.Errors.h"
#include "Core.Files.h"
#include "Core.Handles.h"
#include "Core.Strings.h"
#include "PackageDefinition.h"
#include "UninstallSteps.h"
#include "UninstallerPages.h"
#include "Vel.Files.h"
#include "Vel.Languages.AppLocalizations.Global.h"
#include "Vel.Windows.h"
#include <windows.h>

namespace Uninstaller {

using namespace Installer;

TAppInfo AppInfo;
bool IsElevated = false;
bool AutoDelete = false;
uint8_t AfterUninstall = 0;
uint8_t StartPage = PageWelcome;
bool Finishing = false;
bool UninstallSucceeded = false;
bool UninstallFailed = false;

const std::wstring HelpText =
    L"Avalabile Parameters:\r"
    L"\r"
    L"------------------------\r"
    L"-help -> Shows this information\r"
    L"-language <id> -- Select language\r"
    L"-silent -> Installs the program in the background with no GUI\r"
    L"-start -> Starts the instalation process after opening the program\r"
    L"-auto-close -> Close the uninstaller after the operation completed\r"
    L"-keep-app-data -> Set the install path\r"
    L"-auto-delete -> Auto-delete installer when closed\r"
    L"-r <filename> -> Load installer report\r";

namespace {

int GExitCode = ExitNotFinished;

void RunSilentUninstallation() {
    ConsoleNote(L"(!) Uninstall type: silent");
    int step = 0;
    while (!AdvanceUninstallRun(step, [] {})) continue;
    ConsoleNote(UninstallSucceeded ? L"(!) Successfully uninstalled!" : L"<!> Error: an error occured");
    AfterUninstall = 1;
    AfterUninstallAction();
}

}  // namespace

void LoadAppInfo() {
    const TPreviousInstall record = GetPreviousInstall(PackageDefinition::AppName, TInstallSupport::Both);
    if (!record.Exists) FatalExit(Vel::LangStr(L"noversioninstalled_text", L"DIALOGS"), ExitNoInstallation);
    FillAppInfo(record);
}

void FillAppInfo(const TPreviousInstall& record) {
    // The keys the uninstaller shares with the installer, as the key table names them.
#define UNINSTALLER_LOAD_Uninstaller(key, type) VELS_PACKAGE_ASSIGN(AppInfo, key, type)
#define UNINSTALLER_LOAD_InstallerOnly(key, type)
#define UNINSTALLER_LOAD(key, type, check, installer, uninstaller) UNINSTALLER_LOAD_##uninstaller(key, type)
    VELS_PACKAGE_KEYS(UNINSTALLER_LOAD)
#undef UNINSTALLER_LOAD
#undef UNINSTALLER_LOAD_InstallerOnly
#undef UNINSTALLER_LOAD_Uninstaller

    // The rest comes from the uninstall record that was found.
    AppInfo.InstallPath = record.InstallPath;
    AppInfo.ExeLocation = Core::IncludeTrailingPathDelimiter(AppInfo.InstallPath) + AppInfo.ExeOfPath;
    AppInfo.UserInstall = record.UserInstall();
    const TUninstallKey key = GetUninstallKey(AppInfo.AppName, AppInfo.UserInstall);
    AppInfo.RegistryRecord = key.Record;
    AppInfo.RegistryHIVE = key.Hive;
    AppInfo.RemoveProgramData = true;
}

bool RunsFromInstallFolder(const std::wstring& exeFolder, const std::wstring& installPath) {
    return Core::AsciiLower(Core::IncludeTrailingPathDelimiter(exeFolder)) ==
           Core::AsciiLower(Core::IncludeTrailingPathDelimiter(installPath));
}

namespace {

// The copy in the temporary folder is started by the uninstaller in the install folder, which ends half a
// second later; until it has, its own file cannot be deleted. The copy keeps a handle on it, so that the
// folder step can wait for it when that file is what is left (everything else is deleted meanwhile).
Core::unique_handle GStarter;

void NoteStarterInInstallFolder() {
    const DWORD self = ::GetCurrentProcessId();
    try {
        const auto processes = Vel::GetProcessList();
        DWORD parent = 0;
        for (const auto& p : processes)
            if (static_cast<DWORD>(p.PID) == self) parent = static_cast<DWORD>(p.ParentPID);
        for (const auto& p : processes) {
            if (parent == 0 || static_cast<DWORD>(p.PID) != parent) continue;
            if (p.FileName.empty() || !RunsFromInstallFolder(Core::ExtractFilePath(p.FileName), AppInfo.InstallPath)) return;
            GStarter.Reset(::OpenProcess(SYNCHRONIZE, FALSE, parent));
            return;
        }
    } catch (...) {
        // Without a process list there is nothing to wait for.
    }
}

}  // namespace

bool WaitForStarter() {
    if (!GStarter) return false;
    ::WaitForSingleObject(GStarter.Get(), 15000);
    GStarter.Reset();
    return true;
}

void RelocateToTemp() {
    const std::wstring self = Core::ModuleFileName();
    if (!RunsFromInstallFolder(Core::ExtractFilePath(self), AppInfo.InstallPath)) {
        NoteStarterInInstallFolder();
        return;
    }

    const std::wstring tempFolder = Vel::ExpandPath(L"%TEMP%\\");
    const std::wstring copy = tempFolder + RelocatedName;
    // An earlier copy that still runs cannot be replaced: say so rather than fail without a word.
    if (Core::FileExists(copy) && !::DeleteFileW(copy.c_str()))
        FatalExit(L"Cannot replace " + copy + L": " + Core::SysErrorMessage(::GetLastError()), ExitFailed);
    if (!::CopyFileW(self.c_str(), copy.c_str(), TRUE))
        FatalExit(L"Cannot copy the uninstaller to " + copy + L": " + Core::SysErrorMessage(::GetLastError()), ExitFailed);
    Vel::ShellRun(copy, true, L"-auto-delete " + Vel::GetParameters(), false, tempFolder);
    ::Sleep(500);
    EndProcess(ExitSucceeded);
}

TRunMode HandleCommandLine() {
    const Vel::TCommandLine args = Vel::ProcessCommandLine();
    if (args.Has(L"help")) ShowHelpAndExit(HelpText);

    ConsoleNote(L"");
    AutoDelete = args.Has(L"auto-delete") || args.Has(L"ad");
    if (args.Has(L"auto-close") || args.Has(L"closeafterfinish")) AfterUninstall = 1;
    AppInfo.RemoveProgramData = !args.Has(L"keep-app-data");

    NeedsElevation();

    if (RunMode == TRunMode::Wizard) return RunMode;
    if (AppInfo.UserInstall && !IsElevated) ConsoleNote(L"(!) User Install Type: false");
    if (RunMode == TRunMode::Normal) {
        ConsoleNote(L"(!) Uninstall type: normal");
        StartPage = PageUninstall;
        return RunMode;
    }
    RunSilentUninstallation();
    return RunMode;
}

bool NeedsElevation() {
    if (!AppInfo.UserInstall && !IsElevated) RestartWithForce(L"-alluser", true);
    return false;
}

void AfterUninstallAction() {
    if (AfterUninstall == 1) FinishUninstaller();
}

void FinishUninstaller() {
    Finishing = true;
    if (AutoDelete) StartSelfDeletion(L"/c");
    GExitCode = UninstallSucceeded ? ExitSucceeded : UninstallFailed ? ExitFailed : ExitNotFinished;
    EndRun(GExitCode);
}

int UninstallerExitCode() { return GExitCode; }

}  // namespace Uninstaller
