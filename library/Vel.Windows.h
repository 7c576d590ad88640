#pragma once
// Operating-system services around an installation: starting programs through the shell
// (optionally elevated), elevation and version queries, the process list with close and kill,
// shortcut files, icon locations and opening a folder in Explorer.
#include "Core.Handles.h"
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vel {

// One running process as the process snapshot reports it.
struct TProcess {
    std::wstring Module;    // executable file name without folder, as the snapshot reports it
    std::wstring FileName;  // full path of the main module; empty when the process cannot be opened
    std::wstring Command;   // never filled: nothing reads a process's command line
    int32_t PID = 0;
    int32_t ParentPID = 0;
    int32_t Modules = 0;
    int32_t Threads = 0;
    int32_t Priority = 0;
    int32_t Flags = 0;

    // Both start "taskkill" hidden and return at once; list the processes again to see the effect.
    void CloseProcess() const;
    void KillProcess() const;
    // The icon associated with FileName (number 0), owned by the caller; empty when FileName
    // does not name an existing file.
    Core::unique_hicon GetIcon() const;
};

// The taskkill parameters used by CloseProcess (Force false) and KillProcess (Force true).
std::wstring TaskkillParameters(int32_t PID, bool Force);

// Starts FileName through the shell with the verb "runas" (Elevated) or "open", the window
// shown normally or hidden, in the working folder Directory (empty: none). Reports nothing.
void ShellRun(const std::wstring& FileName, bool Visible = true, const std::wstring& Parameters = {},
              bool Elevated = false, const std::wstring& Directory = {});

// True when the process runs with administrator rights, unless an override is set.
bool IsAdministrator();
// Replaces the answer of IsAdministrator for this process (std::nullopt restores the system's).
// Wine reports every process as elevated, so tests and the programs' test switch
// (VELS_TEST_ELEVATED=0/1 in the environment) pick the answer here.
void SetAdministratorOverride(std::optional<bool> Value);

// Major + minor / 10 of the running Windows, as the system really is (10.0 on Windows 10 and 11).
float WindowsVersion();

// Logon name of the user the process runs as. Throws Core::EOSError when the system refuses it.
std::wstring GetCurrentUserName();

// Every running process, in snapshot order, none of them opened: FileName stays empty. Opening every
// process for its path costs a call to each of them (hundreds on a busy machine); ProcessFileName gives the
// path of the ones that matter.
std::vector<TProcess> GetProcessSnapshot();
// The full path of the process's main module; empty when it cannot be opened.
std::wstring ProcessFileName(int32_t PID);
// When the process (a handle with query rights) was created, in FILETIME units: a process ID can be taken
// by a later process once its own has ended. Nothing when the system does not say.
std::optional<ULONGLONG> ProcessCreationTime(HANDLE process);
// Every running process, in snapshot order, with its FileName (empty for those that cannot be opened).
std::vector<TProcess> GetProcessList();

// Writes the shortcut LinkFile that starts Target in Target's folder. Throws Core::EComError when
// the shell's shortcut object cannot be created; a failure to save passes silently.
void CreateShellLink(const std::wstring& Target, const std::wstring& LinkFile, const std::wstring& Description,
                     const std::wstring& Arguments);

// Splits an icon location such as "C:\App\app.exe,2" into path and icon number. An existing file
// is taken whole; only the file-name part is searched for the comma.
void ParseIconLocation(const std::wstring& Location, std::wstring& FileName, int& Index);

// Loads the icon of an icon location into Icon; false (Icon untouched) when the file does not
// exist or yields no icon. A negative icon number counts as 0.
bool LoadAssociatedIcon(const std::wstring& Location, Core::unique_hicon& Icon);

// Starts Explorer on Folder.
void OpenInExplorer(const std::wstring& Folder);

}  // namespace Vel
