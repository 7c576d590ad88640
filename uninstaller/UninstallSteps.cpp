#include "UninstallSteps.h"
#include "Core.Errors.h"
#include "Core.Files.h"
#include "Core.Strings.h"
#include "InstallerShared.h"
#include "InstallerTransaction.h"
#include "RunLog.h"
#include "UninstallerStartup.h"
#include "Vel.Files.h"
#include "Vel.WindowsRT.AppRegistration.h"
#include "Vel.SafeDelete.h"
#include <windows.h>

namespace Uninstaller {

using namespace Installer;

Vel::TProcess RunningProcess;

namespace {

// Every error of a guarded action only marks the uninstallation as failed (and says so on a console).
void Guarded(const wchar_t* what, const std::function<void()>& action) { RunGuarded(UninstallFailed, L"<!> ", what, action); }

void DeleteShortcut(const std::wstring& folder) {
    if (folder.empty()) return;
    const std::wstring link = Core::IncludeTrailingPathDelimiter(folder) + AppInfo.AppName + L".lnk";
    if (Core::FileExists(link) && !::DeleteFileW(link.c_str()))
        throw Core::EInOutError(::GetLastError(), L"Cannot delete " + link + L": " + Core::SysErrorMessage(::GetLastError()));
}

void UnregisterAppModel() {
    Vel::TAppRegistration registration;
    registration.SetAppUserModelID(AppInfo.AppModelID);
    registration.SetAppName(AppInfo.AppName);
    if (AppInfo.UserInstall)
        registration.UnRegisterApp(false);
    else
        registration.UnRegisterAll();
}

void Prepare() {
    // A shortcut or a registration left behind is reported, but it does not fail the run: the files and
    // then the record still go, so that the record never outlives the files.
    bool leftBehind = false;
    RunGuarded(leftBehind, L"<!> ", L"Cannot remove the shortcuts", [] {
        if (AppInfo.AppModelID.empty())
            DeleteShortcut(AppInfo.UserInstall ? Vel::UserFolderPath(Vel::TUserFolder::Programs)
                                               : Vel::CommonFolderPath(Vel::TCommonFolder::Programs));
        DeleteShortcut(AppInfo.UserInstall ? Vel::UserFolderPath(Vel::TUserFolder::Desktop)
                                           : Vel::CommonFolderPath(Vel::TCommonFolder::Desktop));
        if (!AppInfo.AppModelID.empty() && AppInfo.AppModelUninstallUnregister) UnregisterAppModel();
    });
}

void DeleteFolder(const std::wstring& folder) {
    std::wstring error;
    if (!Core::DirectoryExists(folder) || Vel::DeleteFolderTree(folder, &error)) return;
    throw Core::Exception(error);
}

void DeleteFiles() {
    Guarded(L"Cannot delete the program's files", [] {
        // What an update killed in the middle left beside the install folder goes first (the installed
        // version back in its place, when it was moved aside).
        Installer::RecoverInterruptedInstall(AppInfo.InstallPath);
        // The uninstaller that started this copy waits for it, its file locked while it runs.
        MoveStarterAside();
        DeleteFolder(AppInfo.InstallPath);
        if (AppInfo.RemoveProgramData) DeleteFolder(AppInfo.AppDataPath);
    });
}

void RemoveRecords() {
    Guarded(L"Cannot delete the uninstall record",
            [] { DeleteUninstallRecord({AppInfo.RegistryRecord, AppInfo.RegistryHIVE}); });
    if (!UninstallFailed) UninstallSucceeded = true;
}

}  // namespace

void DoUninstallStep(int step) {
    if (step < 1 || step > UninstallStepCount) return;
    const bool failedBefore = UninstallFailed;
    Installer::LogStepStart(L"Uninstallation", step);
    switch (step) {
        case 1: Prepare(); break;
        case 2: DeleteFiles(); break;
        case 3: RemoveRecords(); break;
        default: break;
    }
    Installer::LogStepEnd(L"Uninstallation", step, UninstallFailed && !failedBefore);
}

bool AdvanceUninstallRun(int& step, const std::function<void()>& endRun) {
    ++step;
    const bool ended = step > UninstallStepCount || UninstallFailed;
    if (ended) endRun();
    DoUninstallStep(step);
    return ended;
}

bool ProgramIsRunning() {
    if (!AppInfo.CanBeRun) return false;
    return FindRunningProcess(AppInfo.ExeOfPath, RunningProcess);
}

}  // namespace Uninstaller
