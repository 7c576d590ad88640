#include "InstallerConfig.h"
#include "InstallerTransaction.h"
#include "Core.Files.h"
#include "Core.Strings.h"
#include "InstallerStartup.h"
#include "ProgramPackage.h"
#include "Vel.Files.h"
#include "Vel.SysUtils.h"

namespace Installer {

TAppInfo AppInfo;
InstallOptions Setup;
TPreviousInstall PreviousInstall;
Vel::TProcess RunningProcess;

std::wstring TAppInfo::ExeLocation() const { return Core::IncludeTrailingPathDelimiter(Setup.InstallPath) + ExeOfPath; }

void InstallOptions::FetchInstallPath() {
    if (InstallPick == TInstallPick::AllUser)
        InstallPath = InstallPathAll;
    else if (InstallPick == TInstallPick::User)
        InstallPath = InstallPathUser;
}

void LoadPackageConfig() { ApplyPackage(ProgramPackage()); }

void ApplyPackage(const Package::Values& package) {
    // Every key the programs read goes to the record the key table names for it.
#define INSTALLER_LOAD_AppInfo(key, type) VELS_PACKAGE_ASSIGN(package, AppInfo, key, type)
#define INSTALLER_LOAD_Setup(key, type) VELS_PACKAGE_ASSIGN(package, Setup, key, type)
#define INSTALLER_LOAD_Stub(key, type)
#define INSTALLER_LOAD_Packed(key, type)
#define INSTALLER_LOAD(key, type, check, installer, uninstaller, fallback) INSTALLER_LOAD_##installer(key, type)
    VELS_PACKAGE_KEYS(INSTALLER_LOAD)
#undef INSTALLER_LOAD
#undef INSTALLER_LOAD_Packed
#undef INSTALLER_LOAD_Stub
#undef INSTALLER_LOAD_Setup
#undef INSTALLER_LOAD_AppInfo

    // What the package does not fix starts empty or off.
    AppInfo.AppLaunchArguments.clear();
    Setup.InstallPath.clear();
    Setup.RegistryRecord.clear();
    Setup.RegistryHIVE.clear();
    Setup.Option1 = Setup.Option2 = Setup.Option3 = false;
    Setup.Extension1 = Setup.Extension2 = Setup.Extension3 = false;

    // A program with an App User Model ID gets its Start-menu entry from that registration.
    Setup.CreateDesktop = false;
    Setup.CreateStartMenu = false;
    if (Setup.AllowCreateShortcut) {
        Setup.CreateDesktop = true;
        Setup.CreateStartMenu = !AppInfo.HasAppModelID();
    }
    Setup.InstallPick = PickOf(Setup.InstallSupport);
}

void CheckPreviousInstall() {
    PreviousInstall = GetPreviousInstall(AppInfo.AppName, Setup.InstallSupport);
    if (!PreviousInstall.Exists) return;

    // An update goes into the recorded folder, whatever kind is chosen later.
    Setup.InstallPath = PreviousInstall.InstallPath;
    // An update killed in the middle may have left the installed version moved aside: back in place first.
    RecoverInterruptedInstall(Setup.InstallPath);
    Setup.InstallPathAll = PreviousInstall.InstallPath;
    Setup.InstallPathUser = PreviousInstall.InstallPath;
    if (Core::DirectoryExists(Setup.InstallPath)) Setup.AllowCustomPath = false;

    if (PreviousInstall.Version.NewerThan(AppInfo.ProgramVersion) && !ForceMode) {
        // Nobody can answer a question during a silent installation: decline, as No would.
        if (RunMode == TRunMode::Silent) {
            ConsoleNote(L"(!) A newer version is installed; run with -force to install this one over it.");
            EndProcess(ExitHandedOver);
        }
        if (ShowDialog(L"Installed version is newer",
                       L"The version of this application you are installing is older than the present version on "
                       L"this computer. Continue anyways?",
                       mbYesNo) != mrYes)
            EndProcess(ExitHandedOver);
    }
    CaptionSuffix += L" - Update to new version";

    Setup.InstallSupport = PreviousInstall.Kind;
    if (Setup.InstallSupport == TInstallSupport::AllUser && !IsElevated) RestartWithForce(L"-alluser", true);
    Setup.InstallPick = Setup.InstallSupport == TInstallSupport::AllUser ? TInstallPick::AllUser : TInstallPick::User;
}

std::wstring ExpandInstallDir(const std::wstring& text) {
    return Core::ReplaceAll(Core::LowerCase(text), L"%installdir%", Setup.InstallPath);
}

bool ProgramIsRunning() {
    if (!Setup.CanBeRun) return false;
    return FindRunningProcess(AppInfo.ExeOfPath, RunningProcess);
}

}  // namespace Installer
