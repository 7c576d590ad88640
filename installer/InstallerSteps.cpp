#include "InstallerSteps.h"
#include "Core.Files.h"
#include "Core.Resources.h"
#include "Core.Strings.h"
#include "Core.Zip.h"
#include "InstallerConfig.h"
#include "InstallerStartup.h"
#include "Vel.Files.h"
#include "Vel.SafeDelete.h"
#include "Vel.Windows.h"
#include "Vel.WindowsRT.AppRegistration.h"
#include <windows.h>

namespace Installer {

namespace {

std::wstring GWorkFolder;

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
    Guarded(L"Cannot write the program archive", [] { Core::SaveResourceToFile(L"program", ArchivePath()); });
}

void Extract() {
    Guarded(L"Cannot extract the program", [] {
        if (!Core::FileExists(ArchivePath())) throw Core::Exception(L"the program archive is missing");
        Core::ZipReader::FromFile(ArchivePath()).ExtractAll(Setup.InstallPath);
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
    Guarded(L"Cannot delete the program archive", [] {
        if (Core::FileExists(ArchivePath()) && !::DeleteFileW(ArchivePath().c_str()))
            throw Core::EInOutError(::GetLastError(), L"Cannot delete " + ArchivePath());
    });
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

std::wstring ArchivePath() { return WorkFolder() + L"\\program.zip"; }

void PrepareWorkFolder() {
    try {
        Core::ForceDirectories(WorkFolder());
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
        if (Core::FileExists(ArchivePath())) ::DeleteFileW(ArchivePath().c_str());
    } catch (...) {
    }
    if (Core::DirectoryExists(Setup.InstallPath)) Vel::DeleteFolderTree(Setup.InstallPath, nullptr);
    try {
        DeleteUninstallRecord(RecordKey());
    } catch (...) {
    }
}

}  // namespace Installer
