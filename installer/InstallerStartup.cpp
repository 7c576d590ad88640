/*
 * Turns the command line into installer settings and decides how the run continues.
 * HandleCommandLine expects Setup and PreviousInstall to be filled already; it settles the kind of
 * installation, then elevation, then the folder, since each depends on the one before. The wizard
 * gets control back at that point, while the other modes must first pass InstallFolderAcceptable,
 * because nobody can be asked about a folder with foreign data. A silent run does its steps here
 * and ends through AfterInstallAction and FinishInstaller, which sets the exit code.
 */
#include "InstallerStartup.h"
#include "Core.Files.h"
#include "Core.Handles.h"
#include "Core.Resources.h"
#include "Core.Strings.h"
#include "Core.PayloadArchive.h"
#include "InstallerConfig.h"
#include "InstallerPages.h"
#include "InstallerSteps.h"
#include "Vel.Console.h"
#include "Vel.Files.h"
#include "Vel.SafeDelete.h"
#include "Vel.SysUtils.h"
#include "Vel.Windows.h"
#include <windows.h>
#include <algorithm>
#include <set>

namespace Installer {

bool IsElevated = false;
bool ForceMode = false;
bool AutoDelete = false;
TAfterInstall AfterInstall = TAfterInstall::Nothing;
uint8_t StartPage = PageWelcome;
std::wstring CaptionSuffix;
bool Finishing = false;
bool InstallSucceeded = false;
bool InstallFailed = false;

const std::wstring HelpText =
    L"Avalabile Parameters:\r"
    L"\r"
    L"------------------------\r"
    L"-help -- Shows this information\r"
    L"-language <id> -- Select language\r"
    L"-silent -- Installs the program in the background with no GUI\r"
    L"-start -- Starts the GUI install immediately\r"
    L"-force -- Permit multiple instances of the installer and bypass dialog confirmations\r"
    L"-auto-delete -- Auto-delete installer when closed\r"
    L"\r"
    L"-auto-execute -- Close installer and execute the app after installation\r"
    L"-auto-close -- Close the installer after installation\r"
    L"\r"
    L"-user -- Install application for this user\r"
    L"-alluser -- Install application for all users\r"
    L"-installpath <PATH> -- Set the install path\r"
    L"-option-<ID> <BOOLEAN> --  Set one of the 3 options to a specified boolean value\r"
    L"-log <FILE> -- Append a log of the run to a file\r";

namespace {

// Changed only by FinishInstaller, so until then InstallerExitCode reports a run that did not
// finish.
int GExitCode = ExitNotFinished;

void RunSilentInstallation() {
    ConsoleNote(L"(!) Installation type: silent");
    // Polls once a second without a limit. A package that cannot be run passes at once, because
    // ProgramIsRunning is then false.
    for (int attempt = 1; ProgramIsRunning(); ++attempt) {
        ConsoleNote(L"Waiting for program to quit (" + std::to_wstring(attempt) + L")...");
        ::Sleep(1000);
    }
    PrepareWorkFolder();
    for (int step = 1; step <= InstallStepCount; ++step) DoInstallStep(step);
    ConsoleNote(InstallSucceeded ? L"(!) Installation successfull" : L"(!) Installation has failed");
    // AfterInstallAction returns without ending the run for Nothing. A silent run has no window
    // left to close, so it is turned into Close.
    if (AfterInstall == TAfterInstall::Nothing) AfterInstall = TAfterInstall::Close;
    AfterInstallAction();
}

}  // namespace

// Only "false" in any letter case and "0" mean false; other text, such as "no" or an empty value,
// counts as true.
bool BooleanText(const std::wstring& text) { return !(Core::AsciiLower(text) == L"false" || text == L"0"); }

bool InstallPathParentExists(const std::wstring& expandedPath) {
    const std::wstring folder = Core::ExcludeTrailingPathDelimiter(expandedPath);
    const std::wstring parent = Core::ExtractFileDir(folder);
    // A path without a parent (empty, a bare drive, a relative name) has no folder to install into.
    if (parent.empty() || parent == folder) return false;
    return Core::DirectoryExists(parent);
}

// Stops at the first entry other than the two dot names. A folder that does not exist counts as
// empty.
bool FolderIsEmpty(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    Core::unique_find find(::FindFirstFileW((Core::IncludeTrailingPathDelimiter(folder) + L"*").c_str(), &data));
    if (!find) return true;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") return false;
    } while (::FindNextFileW(find.Get(), &data));
    return true;
}

namespace {

// A relative path as the comparisons below take it: '\' between the names, no trailing one, upper case.
std::wstring NameKey(std::wstring path) {
    // Done before the trailing delimiter is cut, so that "data/" loses its slash too. Both
    // "bin/Tool.exe" and "BIN\tool.exe" become "BIN\TOOL.EXE".
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return Core::UpperCase(Core::ExcludeTrailingPathDelimiter(path));
}

// Whether everything below the folder is among the files and folders named (relative to the top);
// a link, or a folder that cannot be listed, is not.
bool HoldsOnly(const std::wstring& folder, const std::wstring& relative, const std::set<std::wstring>& files,
               const std::set<std::wstring>& folders) {
    WIN32_FIND_DATAW data;
    Core::unique_find find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find) return false;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        // Refused before any descent, so the walk cannot follow a link out of the folder or into a
        // loop.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
        const std::wstring path = relative.empty() ? name : relative + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The name is checked before descending, so an unknown folder refuses the whole tree
            // even when it is empty.
            if (!folders.count(NameKey(path)) || !HoldsOnly(folder + L"\\" + name, path, files, folders)) return false;
        } else if (!files.count(NameKey(path))) {
            return false;
        }
    } while (::FindNextFileW(find.Get(), &data));
    return true;
}

// The entry names of the payload this installer carries; none when it cannot be read.
std::vector<std::wstring> PayloadEntryNames() {
    std::vector<std::wstring> names;
    try {
        const std::string_view bytes = Core::ResourceBytes(L"program");
        for (const Core::PayloadItem& item : Core::PayloadArchive::FromMemory(bytes.data(), bytes.size()).Items())
            names.push_back(item.Name);
    } catch (const Core::Exception&) {
        // Nothing can then be recognised as ours.
    }
    return names;
}

}  // namespace

bool HoldsOnlyProductLeftovers(const std::wstring& folder, const std::vector<std::wstring>& payloadEntries,
                               const std::wstring& exeOfPath) {
    std::set<std::wstring> files{NameKey(L"Uninstall.exe")};
    std::set<std::wstring> folders;
    for (const std::wstring& entry : payloadEntries) {
        const std::wstring name = NameKey(entry);
        // Also keeps entry.back() below from being called on an empty string.
        if (name.empty()) continue;
        (entry.back() == L'/' || entry.back() == L'\\' ? folders : files).insert(name);
        // Adds the parent folders, which the payload need not list itself. For BIN\DATA\X.DLL the
        // cuts are at 8 and 3, giving BIN\DATA and BIN. The test cut > 0 keeps cut - 1 from
        // wrapping around.
        for (size_t cut = name.rfind(L'\\'); cut != std::wstring::npos && cut > 0; cut = name.rfind(L'\\', cut - 1))
            folders.insert(name.substr(0, cut));
    }
    const std::wstring exe = NameKey(exeOfPath);
    // The program must be one of the payload's files; otherwise its presence in the folder would
    // prove nothing about the package.
    if (exe.empty() || !files.count(exe)) return false;
    const std::wstring base = Core::ExcludeTrailingPathDelimiter(folder);
    // Our uninstaller and the program itself mark the folder as ours; a name the package does not
    // have marks it as someone else's.
    if (!Core::FileExists(base + L"\\Uninstall.exe") || !Core::FileExists(base + L"\\" + exeOfPath)) return false;
    return HoldsOnly(base, L"", files, folders);
}

bool InstallFolderAcceptable(const std::wstring& folder) {
    // Comes first, so a protected folder is refused even when it is empty or recorded as the
    // earlier installation.
    if (folder.empty() || Vel::IsProtectedFolder(folder)) return false;
    if (!Core::DirectoryExists(folder) || FolderIsEmpty(folder)) return true;
    // The recorded folder is accepted whatever it holds, since an update may find files there that
    // the program wrote itself.
    if (PreviousInstall.Exists && Core::SamePath(folder, PreviousInstall.InstallPath)) return true;
    // An uninstallation that failed after its record was deleted leaves files of ours and no record.
    return HoldsOnlyProductLeftovers(folder, PayloadEntryNames(), AppInfo.ExeOfPath);
}

TAfterInstall ReadAfterInstall(const Vel::TCommandLine& args) {
    TAfterInstall after = TAfterInstall::Nothing;
    if (args.Has(L"auto-close") || args.Has(L"closeafterfinish")) after = TAfterInstall::Close;
    // Tested last, so execute wins when both kinds of switch are given.
    if (args.Has(L"auto-execute") || args.Has(L"startafterfinish")) after = TAfterInstall::Execute;
    return after;
}

TRunMode HandleCommandLine() {
    const Vel::TCommandLine args = Vel::ProcessCommandLine();
    if (args.Has(L"help")) ShowHelpAndExit(HelpText);

    ConsoleNote(L"");

    AutoDelete = args.Has(L"auto-delete") || args.Has(L"ad");
    const TAfterInstall after = ReadAfterInstall(args);
    // Without a switch, a value set earlier is kept.
    if (after != TAfterInstall::Nothing) AfterInstall = after;

    // An update keeps the recorded folder and kind, so -user, -alluser and -installpath have no
    // effect then. The options below still apply.
    if (!PreviousInstall.Exists) {
        TInstallPick requested = TInstallPick::Unset;
        if (args.Has(L"user")) requested = TInstallPick::User;
        // Wins over -user when both are given.
        if (args.Has(L"alluser")) requested = TInstallPick::AllUser;
        if (requested != TInstallPick::Unset) {
            // PickOf has already settled the kind for a package that allows only one, and the
            // switch must not override it.
            if (Setup.InstallSupport != TInstallSupport::Both)
                ConsoleNote(L"(!) Installation does not allow changing install type.");
            else
                Setup.InstallPick = requested;
        }
        if (args.Has(L"installpath")) {
            Setup.InstallPath = Vel::ExpandPath(args.Value(L"installpath"));
            if (!InstallPathParentExists(Setup.InstallPath))
                FatalExit(L"The provided instalation path is invalid!", ExitInvalidPath);
        }
    }

    for (int n = 1; n <= 3; ++n) {
        const std::wstring name = L"option-" + std::to_wstring(n);
        if (!args.Has(name)) continue;
        const bool value = BooleanText(args.Value(name));
        (n == 1 ? Setup.Option1 : n == 2 ? Setup.Option2 : Setup.Option3) = value;
        ConsoleNote(L"(!) Set option " + std::to_wstring(n) + L" to " + (value ? L"true" : L"false"));
    }

    // Wizard mode may keep Unset, as the user can still choose. The other modes need a kind now:
    // if the package allows both, the current rights decide.
    if ((RunMode == TRunMode::Normal || RunMode == TRunMode::Silent) && Setup.InstallPick == TInstallPick::Unset) {
        Setup.InstallPick = PickOf(Setup.InstallSupport);
        if (Setup.InstallPick == TInstallPick::Unset)
            Setup.InstallPick = IsElevated ? TInstallPick::AllUser : TInstallPick::User;
    }

    // Has to follow the pick above, because only an installation for all users asks for elevation.
    NeedsElevation();

    // Fills the folder only if neither -installpath nor an earlier installation supplied one.
    // While the pick is Unset it stays empty.
    if (Setup.InstallPath.empty()) Setup.FetchInstallPath();

    if (RunMode == TRunMode::Wizard) return RunMode;
    // CheckPreviousInstall copied the empty path over both default folders, so FetchInstallPath
    // could not help. Caught here, the case gets its own message instead of the one about a folder
    // that is not empty.
    if (PreviousInstall.Exists && PreviousInstall.InstallPath.empty())
        FatalExit(L"The uninstall record of the earlier installation of " + AppInfo.AppName +
                      L" names no install folder to update",
                  ExitInvalidPath);
    // Without a window nobody can confirm that a folder holding other data may be emptied.
    if (!InstallFolderAcceptable(Setup.InstallPath))
        FatalExit(L"The install folder is not empty and holds no earlier installation of " + AppInfo.AppName + L": " +
                      Setup.InstallPath,
                  ExitInvalidPath);
    if (RunMode == TRunMode::Normal) {
        ConsoleNote(L"(!) Installation type: normal");
        // Skips the pages that ask questions, as the command line has settled them.
        StartPage = PageInstalling;
        return RunMode;
    }
    RunSilentInstallation();
    return RunMode;
}

// Returns only false, so the caller ignores the result; the elevated copy is started with -alluser
// to keep the pick.
bool NeedsElevation() {
    if (Setup.InstallPick == TInstallPick::AllUser && !IsElevated) RestartWithForce(L"-alluser", true);
    return false;
}

void AfterInstallAction() {
    switch (AfterInstall) {
        case TAfterInstall::Nothing:
            return;
        case TAfterInstall::Close:
            break;
        case TAfterInstall::Execute:
            if (Setup.CanBeRun) {
                const std::wstring exe = AppInfo.ExeLocation();
                // OpenInExplorer is given only the path, so launch arguments need ShellRun.
                // Without elevation there are no extra rights to shed, and ShellRun serves as
                // well.
                if (!AppInfo.AppLaunchArguments.empty() || !IsElevated)
                    Vel::ShellRun(exe, true, AppInfo.AppLaunchArguments, false, Core::ExtractFileDir(exe));
                else
                    // Through Explorer, so the program does not inherit administrator rights.
                    Vel::OpenInExplorer(exe);
                ::Sleep(500);
            }
            break;
    }
    FinishInstaller();
}

void FinishInstaller() {
    Finishing = true;
    if (AutoDelete) StartSelfDeletion(L"/k");
    // Success is tested first, and with neither flag set the run counts as not finished. Stored
    // before EndRun so that InstallerExitCode gives the same value.
    GExitCode = InstallSucceeded ? ExitSucceeded : InstallFailed ? ExitFailed : ExitNotFinished;
    EndRun(GExitCode);
}

int InstallerExitCode() { return GExitCode; }

}  // namespace Installer
