#pragma once
// The five installation steps, run by the silent installation in a row and by the window one per tick.
#include <string>

namespace Installer {

inline constexpr int InstallStepCount = 5;

// The installer's work folder (ends with a delimiter), and the payload archive written into a private
// folder of its own in it (empty before the export step and after the archive is deleted).
std::wstring WorkFolder();
std::wstring ArchivePath();

// Makes the installer's own work folder ready (where the payload archive is written).
void PrepareWorkFolder();

// Runs one step (1..5); any other number does nothing. Never raises: a failure sets InstallFailed.
void DoInstallStep(int step);

// After a run that ended failed before its write step: the archive and the new files beside the install
// folder go; the install folder and the record stay as they are. Never raises.
void ClearFailedRun();

// Removes what a failed run left: the archive, the install folder and the uninstall record.
void DiscardInstallation();

}  // namespace Installer
