/*
 * Holds the wizard's decisions as functions that know nothing of its window. PageAvailable depends
 * on Setup, while PreviousPage and ButtonsOfPage go by the page number alone and rely on the order
 * of TWizardPage. CheckSettingsFolder gives a verdict on a folder, and VerdictTextKey turns a
 * rejection into a message key. Of these functions only CheckSettingsFolder may change the disk,
 * when it creates a missing parent.
 */
#include "InstallerPages.h"
#include "Core.Errors.h"
#include "Core.Files.h"
#include "Core.Strings.h"
#include "InstallerConfig.h"
#include "Vel.Files.h"
#include "Vel.SafeDelete.h"
#include <windows.h>
#include <shlwapi.h>

namespace Installer {

bool PageAvailable(uint8_t Page) {
    switch (Page) {
        case PageLicense:
            return Setup.HasEULA;
        case PageSettings:
            return Setup.AllowCustomPath || Setup.AllowExtensions || Setup.AllowOptions ||
                   (Setup.AllowCreateShortcut && Setup.CanBeRun);
        default:
            return true;
    }
}

// Does not ask PageAvailable: from PageReady (6) it gives PageSettings (5) even when the package
// has no such page, so skipping it is up to the caller.
uint8_t PreviousPage(uint8_t Page) {
    switch (Page) {
        case PageNone:
        case PageWelcome:
            return PageNone;
        case PageLicense:
            return PageWelcome;  // the processes page is only ever passed forwards
        default:
            return static_cast<uint8_t>(Page - 1);
    }
}

// The ranges follow the page numbers. PageInstalling (7) lies outside both, so it shows neither
// Previous nor Next, although NextCaption is still filled.
TPageButtons ButtonsOfPage(uint8_t Page) {
    TPageButtons buttons{};
    buttons.Language = Page == PageInstallPick || Page == PageWelcome;
    buttons.Previous = Page >= PageProcesses && Page <= PageReady;
    buttons.Next = (Page >= PageInstallPick && Page <= PageReady) || Page == PageSuccess || Page == PageError;
    buttons.NextCaption = Page == PageSuccess || Page == PageError ? L"btn_close"
                          : Page == PageReady                      ? L"btn_install"
                                                                   : L"btn_next";
    return buttons;
}

TFolderVerdict CheckSettingsFolder(const std::wstring& Folder, bool Elevated) {
    // A relative folder would land wherever the installer happens to run from.
    if (Folder.empty() || ::PathIsRelativeW(Folder.c_str())) return TFolderVerdict::Invalid;
    // The folders that are refused by name are checked before anything is created, so a refused
    // folder leaves nothing behind.
    const std::wstring lower = Core::LowerCase(Folder);
    const std::wstring programFiles = Core::LowerCase(Vel::ExpandEnvironmentPlaceholders(L"%PROGRAMFILES%"));
    // The text may match anywhere in the path, so with C:\Program Files the folder C:\Program
    // Files (x86)\App is caught too. The test for empty matters because an empty string is found
    // in every path.
    if (!programFiles.empty() && lower.find(programFiles) != std::wstring::npos && !Elevated)
        return TFolderVerdict::AdminRequired;
    const std::wstring windows = Core::LowerCase(Vel::ExpandEnvironmentPlaceholders(L"%SYSTEMROOT%"));
    if (!windows.empty() && lower.find(windows) != std::wstring::npos) return TFolderVerdict::WindowsFolder;

    const std::wstring parent = Core::ExtractFileDir(Core::ExcludeTrailingPathDelimiter(Folder));
    if (parent.empty() || parent.size() >= Core::ExcludeTrailingPathDelimiter(Folder).size())
        return TFolderVerdict::Invalid;  // a drive root has no parent to install below
    // The installation empties its folder first, which is never done to these.
    if (Vel::IsProtectedFolder(Folder)) return TFolderVerdict::ProtectedFolder;
    // Only the parent is created here; the chosen folder itself is left to the installation.
    if (!Core::DirectoryExists(parent)) {
        try {
            Core::ForceDirectories(parent);
        } catch (const Core::Exception&) {
            return TFolderVerdict::Invalid;
        }
        if (!Core::DirectoryExists(parent)) return TFolderVerdict::Invalid;
    }
    return TFolderVerdict::Accepted;
}

// Meant for rejections only: Accepted would fall to the default and give the text for an invalid
// folder.
const wchar_t* VerdictTextKey(TFolderVerdict Verdict) {
    switch (Verdict) {
        case TFolderVerdict::AdminRequired:
            return L"cantinstall_txt_adminrequired";
        case TFolderVerdict::WindowsFolder:
            return L"cantinstall_txt_windowswillnotlikethat";
        case TFolderVerdict::ProtectedFolder:
            return L"cantinstall_txt_protectedfolder";
        default:
            return L"cantinstall_txt_invalid";
    }
}

std::wstring SubfolderFor(const std::wstring& Folder, const std::wstring& AppName) {
    return Core::IncludeTrailingPathDelimiter(Folder) + Vel::MakeValidFileName(AppName);
}

}  // namespace Installer
