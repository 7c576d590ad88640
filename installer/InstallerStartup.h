#pragma once
// The installer's spine: process-wide run state, the command line, console notes and how the run ends.
#include "InstallerShared.h"
#include "Vel.SysUtils.h"
#include <string>
#include <vector>

namespace Installer {

enum class TAfterInstall : uint8_t { Nothing, Close, Execute };

// Exit codes of the installer process.
enum InstallerExit : int {
    ExitSucceeded = 0,
    ExitNotFinished = 1,
    ExitFailed = 2,
    ExitElevated = 3,
    ExitHandedOver = 4,
    ExitOtherInstance = 5,
    ExitInvalidPath = 11,
};

extern bool IsElevated;
extern bool ForceMode;
extern bool AutoDelete;
extern TAfterInstall AfterInstall;
extern uint8_t StartPage;
extern std::wstring CaptionSuffix;
extern bool Finishing;
extern bool InstallSucceeded;
extern bool InstallFailed;
extern const std::wstring HelpText;

// A Boolean text: false for "false" in any letter case or exactly "0"; true otherwise (empty included).
bool BooleanText(const std::wstring& text);

// Whether "-installpath" may name this folder: its parent folder (after cutting a trailing delimiter) exists.
bool InstallPathParentExists(const std::wstring& expandedPath);

// Whether a windowless or direct installation may use this folder: not a protected folder, and missing,
// empty, the folder of this program's recorded installation, or one holding only its leftovers.
bool InstallFolderAcceptable(const std::wstring& folder);

// Whether the folder holds "Uninstall.exe" and the program (exeOfPath) and nothing but files and folders
// an installation of the payload with these entry names writes (names compared without letter case);
// a link inside refuses it.
bool HoldsOnlyProductLeftovers(const std::wstring& folder, const std::vector<std::wstring>& payloadEntries,
                               const std::wstring& exeOfPath);

// The after-installation action that the options ask for ("auto-execute" wins over "auto-close").
TAfterInstall ReadAfterInstall(const Vel::TCommandLine& args);

// Applies the command line; may end the process. Returns the run mode the window starts in.
TRunMode HandleCommandLine();

// Restarts elevated with "-alluser" when an all-users installation lacks administrator rights.
bool NeedsElevation();

void AfterInstallAction();
void FinishInstaller();
// The exit code FinishInstaller chose (1 until it ran).
int InstallerExitCode();

}  // namespace Installer
