#pragma once
// The uninstaller's spine: what it knows of the installed program, the command line, its copy in the
// temporary folder, and how the run ends.
#include "InstallerShared.h"
#include "PackageValues.h"
#include "Vel.SysUtils.h"
#include <string>

namespace Uninstaller {

// The uninstaller's record of the installed program (from the build and the uninstall record).
struct TAppInfo {
    std::wstring AppName;
    std::wstring InstallPath;
    std::wstring AppDataPath;
    std::wstring ExeLocation;
    bool CanBeRun = true;
    std::wstring ExeOfPath;
    std::wstring AppModelID;
    bool AppModelUninstallUnregister = true;
    bool UserInstall = false;
    std::wstring RegistryRecord;
    std::wstring RegistryHIVE;
    bool RemoveProgramData = true;
};

// Exit codes of the uninstaller process.
enum UninstallerExit : int {
    ExitSucceeded = 0,
    ExitNotFinished = 1,
    ExitFailed = 2,
    ExitElevated = 3,
    ExitHandedOver = 4,
    ExitNoInstallation = 10,
    ExitUnsafeCopy = 12,
};

extern TAppInfo AppInfo;
extern bool IsElevated;
extern bool AutoDelete;
extern uint8_t AfterUninstall;
extern uint8_t StartPage;
extern bool Finishing;
extern bool UninstallSucceeded;
extern bool UninstallFailed;
extern const std::wstring HelpText;

// The name of the uninstaller's copy in the temporary folder.
inline constexpr const wchar_t* RelocatedName = L"uninstaller_temp.exe";
// The name the starter's file gets in the copy's folder (MoveStarterAside).
inline constexpr const wchar_t* StarterName = L"uninstall_starter.exe";

// Fills AppInfo from the package this program carries and the uninstall record; ends with 2 without a
// (sound) package, with 10 when no installation is recorded.
void LoadAppInfo();
// Fills AppInfo from the package values and the given record of the installation.
void FillAppInfo(const Package::Values& package, const Installer::TPreviousInstall& record);

// Whether an executable in this folder runs from the install folder: the same text (ASCII letters lowered,
// delimiters ensured) or, spelt otherwise, the same place (Vel::SamePlace).
bool RunsFromInstallFolder(const std::wstring& exeFolder, const std::wstring& installPath);

// From the install folder: copies itself into a new private folder in the temporary folder, starts the
// copy, waits for it and ends with its exit code; from a console, the copy writes into the same console.
// The copy (a program of that name) goes on only from a folder that no other account can change, and ends
// with 12 otherwise.
void RelocateToTemp();
// In the copy: moves the file of the waiting uninstaller that started it (in the install folder) into the
// copy's own folder, so that the install folder can go; its self-deletion removes it there.
void MoveStarterAside();

Installer::TRunMode HandleCommandLine();
bool NeedsElevation();
void AfterUninstallAction();
void FinishUninstaller();
int UninstallerExitCode();

}  // namespace Uninstaller
