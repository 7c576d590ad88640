#include "InstallerSteps.h"
#include "Core.Files.h"
#include "Core.Handles.h"
#include "Core.Resources.h"
#include "Core.Strings.h"
#include "Core.Zip.h"
#include "InstallerConfig.h"
#include "InstallerStartup.h"
#include "Vel.Files.h"
#include "Vel.PrivateFolders.h"
#include "Vel.SafeDelete.h"
#include "Vel.Windows.h"
#include "Vel.WindowsRT.AppRegistration.h"
#include <windows.h>

namespace Installer {

namespace {

std::wstring GWorkFolder;

constexpr wchar_t ArchiveName[] = L"program.zip";

// The payload archive from its writing to the end of its extraction. It is written into a new folder
// that only this account (elevated: only administrators) can change, held open without write or delete
// sharing, and extracted through that same handle: what is extracted is what was written, whatever
// another program of the user does in the work folder meanwhile.
struct PayloadArchive {
    std::wstring Folder;  // empty until written
    Core::unique_file File;
    std::wstring Path() const { return Folder.empty() ? std::wstring() : Folder + L"\\" + ArchiveName; }
};
PayloadArchive GArchive;

// Deletes the archive through its own handle (never whatever file bears its name by now), then its
// folder when empty. Throws EInOutError when the file cannot be deleted.
void RemoveArchive() {
    if (GArchive.File) {
        FILE_DISPOSITION_INFO disposition{TRUE};
        if (!::SetFileInformationByHandle(GArchive.File.Get(), FileDispositionInfo, &disposition, sizeof(disposition)))
            throw Core::EInOutError(::GetLastError(), L"Cannot delete " + GArchive.Path());
        GArchive.File.Reset();
    }
    if (!GArchive.Folder.empty()) ::RemoveDirectoryW(GArchive.Folder.c_str());
    GArchive.Folder.clear();
}

// Folders of archives that a killed run left in the work folder: a name of 32 hexadecimal digits
// holding nothing but the archive. One that another installer still holds open stays.
void RemoveLeftArchives() {
    WIN32_FIND_DATAW found{};
    const std::wstring work = WorkFolder();
    Core::unique_find search(::FindFirstFileW((work + L"*").c_str(), &found));
    if (!search) return;
    do {
        const std::wstring name = found.cFileName;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            name.size() != 32 || name.find_first_not_of(L"0123456789abcdef") != std::wstring::npos)
            continue;
        const std::wstring folder = work + name;
        ::DeleteFileW((folder + L"\\" + ArchiveName).c_str());
        ::RemoveDirectoryW(folder.c_str());  // only when empty
    } while (::FindNextFileW(search.Get(), &found));
}

// Every error of a guarded action only marks the installation as failed (and says so on a console).
void Guarded(const wchar_t* what, const std::function<void()>& action) { RunGuarded(InstallFailed, L"(!) ", what, action); }

TUninstallKey RecordKey() { return {Setup.RegistryRecord, Setup.RegistryHIVE}; }

void Prepare() {
    const TUninstallKey key = GetUninstallKey(AppInfo.AppName, Setup.InstallPick == TInstallPick::User);
    Setup.RegistryRecord = key.Record;
    Setup.RegistryHIVE = key.Hive;
    Guarded(L"Cannot prepare the install folder", [] {
        if (Core::DirectoryExists(Setup.InstallPath)) {
            std::wstring error;
            if (!Vel::DeleteFolderTree(Setup.InstallPath, &error)) throw Core::Exception(error);
        }
        if (!Core::ForceDirectories(Setup.InstallPath))
            throw Core::EInOutError(::GetLastError(), L"Cannot create the folder " + Setup.InstallPath);
    });
}

void Export() {
    Guarded(L"Cannot write the program archive", [] {
        RemoveArchive();
        GArchive.Folder = Vel::CreatePrivateFolder(WorkFolder(), IsElevated);
        const std::wstring path = GArchive.Path();
        GArchive.File.Reset(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!GArchive.File) {
            const DWORD error = ::GetLastError();
            throw Core::EInOutError(error, L"Cannot create " + path + L": " + Core::SysErrorMessage(error));
        }
        Core::WriteAllBytes(GArchive.File.Get(), Core::ResourceBytes(L"program"), path);
    });
}

void Extract() {
    Guarded(L"Cannot extract the program", [] {
        if (!GArchive.File) throw Core::Exception(L"the program archive is missing");
        Core::ZipReader::FromHandle(GArchive.File.Get(), GArchive.Path()).ExtractAll(Setup.InstallPath);
    });
}

void RegisterAppModel() {
    Vel::TAppRegistration registration;
    registration.SetAppUserModelID(AppInfo.AppModelID);
    registration.SetAppExecutable(AppInfo.ExeLocation());
    registration.SetAppName(AppInfo.AppName);
    registration.SetAppIconPath(ExpandInstallDir(AppInfo.AppModelCustomIcon));
    registration.SetAppDescription(AppInfo.AppDescription);
    registration.SetAppLaunchArguments(AppInfo.AppLaunchArguments);
    registration.SetAppShowInSettings(AppInfo.AppModelShowSettings ? Vel::TWinBoolean::WinTrue : Vel::TWinBoolean::WinFalse);
    registration.SetRegistrationOptions(Vel::AllRegistrationOptions);
    registration.RegisterApp(Setup.InstallPick == TInstallPick::AllUser);
}

void CreateShortcut(const std::wstring& folder) {
    Guarded(L"Cannot create a shortcut", [&] {
        if (folder.empty()) throw Core::Exception(L"the shortcut folder is unknown");
        const std::wstring link = Core::IncludeTrailingPathDelimiter(folder) + AppInfo.AppName + L".lnk";
        Core::ForceDirectories(folder);
        Vel::CreateShellLink(AppInfo.ExeLocation(), link, AppInfo.AppDescription, AppInfo.AppLaunchArguments);
        // Saving a link reports nothing; an installation without its shortcut is not complete.
        if (!Core::FileExists(link)) throw Core::Exception(L"the shortcut was not written: " + link);
    });
}

std::wstring UninstallerPath() { return Core::IncludeTrailingPathDelimiter(Setup.InstallPath) + L"Uninstall.exe"; }

void WriteRecord() {
    TUninstallRecordValues values;
    values.DisplayIcon = AppInfo.ExeLocation();
    values.DisplayName = AppInfo.AppFullName;
    values.DisplayVersion = AppInfo.ProgramVersion.ToString();
    values.EstimatedSizeKiB = static_cast<uint32_t>(Vel::GetFolderSize(Setup.InstallPath) / 1024);
    values.InstallLocation = Setup.InstallPath;
    values.Publisher = AppInfo.Publisher;
    values.UninstallString = Setup.EnableUninstaller ? UninstallerPath() : AppInfo.ExeLocation();
    // Deployment tools look for a command that uninstalls without questions.
    if (Setup.EnableUninstaller) values.QuietUninstallString = L"\"" + UninstallerPath() + L"\" -silent";
    values.URLInfoAbout = AppInfo.HelpLink;
    values.HelpLink = AppInfo.SupportLink;
    values.URLUpdateInfo = AppInfo.UpdateLink;
    WriteUninstallRecord(RecordKey(), values);
}

void Write() {
    Guarded(L"Cannot delete the program archive", [] { RemoveArchive(); });
    const bool forUser = Setup.InstallPick == TInstallPick::User;
    if (Setup.CreateStartMenu)
        CreateShortcut(forUser ? Vel::UserFolderPath(Vel::TUserFolder::Programs)
                               : Vel::CommonFolderPath(Vel::TCommonFolder::Programs));
    if (Setup.CreateDesktop)
        CreateShortcut(forUser ? Vel::UserFolderPath(Vel::TUserFolder::Desktop)
                               : Vel::CommonFolderPath(Vel::TCommonFolder::Desktop));
    if (AppInfo.HasAppModelID()) Guarded(L"Cannot register the application identity", [] { RegisterAppModel(); });
    if (Setup.EnableUninstaller)
        Guarded(L"Cannot write the uninstaller", [] { Core::SaveResourceToFile(L"uninstall", UninstallerPath()); });
    if (Setup.AddRecordToRegistry) Guarded(L"Cannot write the uninstall record", [] { WriteRecord(); });
}

void Verify() {
    if (!Core::DirectoryExists(Setup.InstallPath)) InstallFailed = true;
    if (Setup.CanBeRun) {
        const std::wstring exe = AppInfo.ExeLocation();
        if (!Core::FileExists(exe) && !Core::DirectoryExists(exe)) InstallFailed = true;
    }
    if (!InstallFailed) InstallSucceeded = true;
}

}  // namespace

std::wstring WorkFolder() {
    if (GWorkFolder.empty())
        GWorkFolder = Vel::GetCompanyAppDataFolder(L"Veltrin Installer", Vel::TAppDataKind::Local, true) + L"Temp\\";
    return GWorkFolder;
}

std::wstring ArchivePath() { return GArchive.Path(); }

void PrepareWorkFolder() {
    try {
        Core::ForceDirectories(WorkFolder());
        RemoveLeftArchives();
    } catch (...) {
        // A work folder that cannot be made shows up as a failed export.
    }
}

void DoInstallStep(int step) {
    switch (step) {
        case 1: Prepare(); break;
        case 2: Export(); break;
        case 3: Extract(); break;
        case 4: Write(); break;
        case 5: Verify(); break;
        default: break;
    }
}

void DiscardInstallation() {
    // Best effort: each part is tried whatever happened to the one before.
    try {
        RemoveArchive();
    } catch (...) {
    }
    if (Core::DirectoryExists(Setup.InstallPath)) Vel::DeleteFolderTree(Setup.InstallPath, nullptr);
    try {
        DeleteUninstallRecord(RecordKey());
    } catch (...) {
    }
}

}  // namespace Installer
