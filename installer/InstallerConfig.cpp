#include "InstallerConfig.h"
#include "Core.Files.h"
#include "Core.Strings.h"
#include "PackageDefinition.h"
#include "InstallerStartup.h"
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

void LoadPackageConfig() {
    namespace P = PackageDefinition;
    AppInfo.AppName = P::AppName;
    AppInfo.AppFullName = P::AppFullName;
    AppInfo.AppDescription = P::AppDescription;
    AppInfo.AppLaunchArguments.clear();
    AppInfo.AppDataPath = Vel::ExpandPath(P::AppDataPath);
    AppInfo.Publisher = P::Publisher;
    AppInfo.ProgramVersion = Vel::TVersion::Create(P::ProgramVersion[0], P::ProgramVersion[1], P::ProgramVersion[2],
                                                   P::ProgramVersion[3]);
    AppInfo.AppModelID = P::AppModelID;
    AppInfo.AppModelCustomIcon = P::AppModelCustomIcon;
    AppInfo.AppModelShowSettings = P::AppModelShowSettings;
    AppInfo.AppModelUninstallUnregister = P::AppModelUninstallUnregister;
    AppInfo.HelpLink = P::HelpLink;
    AppInfo.SupportLink = P::SupportLink;
    AppInfo.UpdateLink = P::UpdateLink;
    AppInfo.ExeOfPath = P::ExeOfPath;

    Setup.InstallPathAll = Vel::ExpandPath(P::InstallPathAll);
    Setup.InstallPathUser = Vel::ExpandPath(P::InstallPathUser);
    Setup.InstallPath.clear();
    Setup.RegistryRecord.clear();
    Setup.RegistryHIVE.clear();

    Setup.CanBeRun = P::CanBeRun;
    Setup.EnableUninstaller = P::EnableUninstaller;
    Setup.AddRecordToRegistry = P::AddRecordToRegistry;
    Setup.HasEULA = P::HasEULA;
    Setup.AllowCreateShortcut = P::AllowCreateShortcut;
    Setup.AllowCustomPath = P::AllowCustomPath;
    Setup.AllowExtensions = P::AllowExtensions;
    Setup.AllowOptions = P::AllowOptions;
    Setup.Option1 = Setup.Option2 = Setup.Option3 = false;
    Setup.Extension1 = Setup.Extension2 = Setup.Extension3 = false;
    Setup.InstallSupport = static_cast<TInstallSupport>(P::InstallSupportOrdinal);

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
    Setup.InstallPathAll = PreviousInstall.InstallPath;
    Setup.InstallPathUser = PreviousInstall.InstallPath;
    if (Core::DirectoryExists(Setup.InstallPath)) Setup.AllowCustomPath = false;

    if (PreviousInstall.Version.NewerThan(AppInfo.ProgramVersion) && !ForceMode) {
        // Nobody can answer a question during a silent installation: decline, as No would.
        if (Vel::HasParameter(L"silent")) {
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
