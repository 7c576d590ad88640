#pragma once
// The installer's package configuration: what is installed (AppInfo), where and how (Setup),
// and what an earlier installation recorded (PreviousInstall).
#include "InstallerShared.h"
#include "Vel.Version.h"
#include "Vel.Windows.h"
#include <string>

namespace Installer {

enum class TInstallPick : uint8_t { Unset, AllUser, User };

// The pick a support value turns into: a package that allows one kind only has it picked already.
inline TInstallPick PickOf(TInstallSupport support) {
    switch (support) {
        case TInstallSupport::Both:
            return TInstallPick::Unset;
        case TInstallSupport::AllUser:
            return TInstallPick::AllUser;
        case TInstallSupport::ThisUser:
            return TInstallPick::User;
    }
    return TInstallPick::Unset;
}

struct TAppInfo {
    std::wstring AppName;
    std::wstring AppDescription;
    std::wstring AppLaunchArguments;
    std::wstring AppFullName;
    std::wstring AppDataPath;
    std::wstring ExeOfPath;
    std::wstring AppModelID;
    std::wstring AppModelCustomIcon;
    bool AppModelShowSettings = false;
    bool AppModelUninstallUnregister = true;
    Vel::TVersion ProgramVersion;
    std::wstring Publisher;
    std::wstring HelpLink;
    std::wstring UpdateLink;
    std::wstring SupportLink;

    bool HasAppModelID() const { return !AppModelID.empty(); }
    // The main executable inside the current install folder (follows Setup.InstallPath).
    std::wstring ExeLocation() const;
};

struct InstallOptions {
    std::wstring InstallPath;
    std::wstring InstallPathAll;
    std::wstring InstallPathUser;
    std::wstring RegistryRecord;
    std::wstring RegistryHIVE;
    bool EnableUninstaller = true;
    bool AddRecordToRegistry = true;
    TInstallSupport InstallSupport = TInstallSupport::Both;
    TInstallPick InstallPick = TInstallPick::Unset;
    bool CreateStartMenu = false;
    bool CreateDesktop = false;
    bool CanBeRun = true;
    bool Option1 = false, Option2 = false, Option3 = false;
    bool Extension1 = false, Extension2 = false, Extension3 = false;
    bool HasEULA = true;
    bool AllowCreateShortcut = true;
    bool AllowCustomPath = true;
    bool AllowExtensions = false;
    bool AllowOptions = false;

    void FetchInstallPath();
};

extern TAppInfo AppInfo;
extern InstallOptions Setup;
extern TPreviousInstall PreviousInstall;
extern Vel::TProcess RunningProcess;

// Fills AppInfo and Setup from the package definition compiled into this build.
void LoadPackageConfig();

// Looks for an earlier installation; an update takes over its folder and kind. May end the process
// (4 when the user declines to install over a newer version, 3 for an elevated restart).
void CheckPreviousInstall();

// Lower-cases the text, then puts Setup.InstallPath (its own case kept) for every "%installdir%".
std::wstring ExpandInstallDir(const std::wstring& text);

// Whether a copy of the packaged program runs (exact, case-sensitive module name); remembers it.
bool ProgramIsRunning();

}  // namespace Installer
