#include "UninstallerStartup.h"
#include "Core.Errors.h"
#include "Core.Files.h"
#include "Core.Handles.h"
#include "Core.Strings.h"
#include "ProgramPackage.h"
#include "UninstallSteps.h"
#include "UninstallerPages.h"
#include "Vel.Console.h"
#include "Vel.Files.h"
#include "Vel.SafeDelete.h"
#include "Vel.Languages.AppLocalizations.Global.h"
#include "Vel.PrivateFolders.h"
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
    L"-r <filename> -> Load installer report\r"
    L"-log <filename> -> Append a log of the run to a file\r";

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
    const Package::Values& package = ProgramPackage();
    const TPreviousInstall record =
        GetPreviousInstall(PackageLoad::LoadText(package, Package::Key::AppName), TInstallSupport::Both);
    if (!record.Exists) FatalExit(Vel::LangStr(L"noversioninstalled_text", L"DIALOGS"), ExitNoInstallation);
    FillAppInfo(package, record);
}

void FillAppInfo(const Package::Values& package, const TPreviousInstall& record) {
    // The keys the uninstaller shares with the installer, as the key table names them.
#define UNINSTALLER_LOAD_Uninstaller(key, type) VELS_PACKAGE_ASSIGN(package, AppInfo, key, type)
#define UNINSTALLER_LOAD_InstallerOnly(key, type)
#define UNINSTALLER_LOAD(key, type, check, installer, uninstaller, fallback) UNINSTALLER_LOAD_##uninstaller(key, type)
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
    if (Core::AsciiLower(Core::IncludeTrailingPathDelimiter(exeFolder)) ==
        Core::AsciiLower(Core::IncludeTrailingPathDelimiter(installPath)))
        return true;
    // Started through another spelling of the folder (a subst drive, a short name, another drive letter
    // for the same place): still the install folder, which the uninstaller deletes with itself in it.
    return Vel::SamePlace(exeFolder, installPath);
}

namespace {

// The copy in the temporary folder is started by the uninstaller in the install folder, which waits for
// it to end. Windows deletes no file of a running program but renames one: the copy moves the starter's
// file into its own folder before it deletes the install folder, and its self-deletion removes it there
// once the starter has ended too.
std::wstring GStarterFile;
std::wstring GStarterMoved;

void NoteStarterInInstallFolder() {
    const DWORD self = ::GetCurrentProcessId();
    try {
        const auto processes = Vel::GetProcessSnapshot();
        DWORD parent = 0;
        for (const auto& p : processes)
            if (static_cast<DWORD>(p.PID) == self) parent = static_cast<DWORD>(p.ParentPID);
        for (const auto& p : processes) {
            if (parent == 0 || static_cast<DWORD>(p.PID) != parent) continue;
            const std::wstring file = Vel::ProcessFileName(p.PID);
            if (file.empty() || !RunsFromInstallFolder(Core::ExtractFilePath(file), AppInfo.InstallPath)) return;
            GStarterFile = file;
            return;
        }
    } catch (...) {
        // Without a process list the starter's file is left to the folder step as it is.
    }
}

// The folder of the copy in the temporary folder, once it is known to be private: it goes with the
// copy's self-deletion.
std::wstring GCopyFolder;

// The copy runs with the rights of whoever starts it (administrator rights, for an installation for all
// users) from a folder it takes to hold nothing but itself; that holds only while no other account can
// change the folder. Its owner and access list are checked, not its name.
void CheckCopyFolder(const std::wstring& self) {
    if (!Core::SameText(Core::ExtractFileName(self), RelocatedName)) return;
    const std::wstring folder = Core::ExcludeTrailingPathDelimiter(Core::ExtractFilePath(self));
    std::wstring why = Vel::WhyNotPrivate(folder);
    if (why.empty() && !(why = Vel::WhyNotPrivate(self)).empty()) why = L"the copy itself: " + why;
    if (!why.empty())
        FatalExit(L"The uninstaller's temporary copy runs only from a folder that no other account can change; " +
                      folder + L" is not one (" + why + L").",
                  ExitUnsafeCopy);
    GCopyFolder = folder;
}

}  // namespace

void MoveStarterAside() {
    if (GStarterFile.empty() || GCopyFolder.empty()) return;
    const std::wstring target = GCopyFolder + L"\\" + StarterName;
    // Fails when the temporary folder is on another drive; the folder step then reports the file.
    if (::MoveFileExW(GStarterFile.c_str(), target.c_str(), 0)) GStarterMoved = target;
    GStarterFile.clear();
}

namespace {

// Starts the copy and waits for it; its exit code. From a console, the copy gets this program's
// standard handles, so that its notes go to the same console.
int RunCopy(const std::wstring& copy, const std::wstring& arguments, const std::wstring& folder) {
    std::wstring commandLine = L"\"" + copy + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    bool inherit = false;
    if (Vel::sysconsole::ConsoleCalled()) {
        Vel::sysconsole::Connect(false);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
            if (h && h != INVALID_HANDLE_VALUE) ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        inherit = true;
    }
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, inherit, 0, nullptr, folder.c_str(),
                          &startup, &process)) {
        const DWORD error = ::GetLastError();
        FatalExit(L"Cannot start the uninstaller's copy " + copy + L": " + Core::SysErrorMessage(error), ExitFailed);
    }
    Core::unique_handle owned(process.hProcess), thread(process.hThread);
    ::WaitForSingleObject(owned.Get(), INFINITE);
    DWORD code = ExitFailed;
    if (!::GetExitCodeProcess(owned.Get(), &code)) code = ExitFailed;
    return static_cast<int>(code);
}

}  // namespace

void RelocateToTemp() {
    const std::wstring self = Core::ModuleFileName();
    if (!RunsFromInstallFolder(Core::ExtractFilePath(self), AppInfo.InstallPath)) {
        CheckCopyFolder(self);
        NoteStarterInInstallFolder();
        if (!GStarterFile.empty()) Vel::sysconsole::TakeOverStarterConsole();
        return;
    }
    // An installation for all users needs administrator rights: the elevated restart of the command-line
    // handling comes first, from here, and the elevated uninstaller makes the copy, in a folder only
    // administrators can change. (Elevating the copy instead would run it elevated from a folder of this
    // account, one that any program of the account can change.)
    if (!AppInfo.UserInstall && !IsElevated) return;

    // A new folder of its own, with a name nobody can guess, that only this account (elevated: only
    // administrators) can change: nothing else can be put beside the copy or in its place.
    const std::wstring tempFolder = Vel::ExpandPath(L"%TEMP%\\");
    std::wstring folder;
    try {
        folder = Vel::CreatePrivateFolder(tempFolder, IsElevated);
    } catch (const Core::Exception& e) {
        FatalExit(L"Cannot make a folder for the uninstaller's copy: " + e.Message(), ExitFailed);
    }
    const std::wstring copy = folder + L"\\" + RelocatedName;
    if (!::CopyFileW(self.c_str(), copy.c_str(), TRUE)) {
        const DWORD error = ::GetLastError();
        ::RemoveDirectoryW(folder.c_str());
        FatalExit(L"Cannot copy the uninstaller to " + copy + L": " + Core::SysErrorMessage(error), ExitFailed);
    }
    // The copy does the work; this program ends with its exit code, so that whoever started the
    // uninstaller (a deployment tool, a script) learns the result.
    EndProcess(RunCopy(copy, L"-auto-delete " + Vel::GetParameters(), tempFolder));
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
    if (AutoDelete) StartSelfDeletion(L"/c", GCopyFolder, GStarterMoved);
    GExitCode = UninstallSucceeded ? ExitSucceeded : UninstallFailed ? ExitFailed : ExitNotFinished;
    EndRun(GExitCode);
}

int UninstallerExitCode() { return GExitCode; }

}  // namespace Uninstaller
