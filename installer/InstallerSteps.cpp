#include "InstallerSteps.h"
#include "Core.Files.h"
#include "Core.Handles.h"
#include "Core.Resources.h"
#include "Core.Strings.h"
#include "Core.PayloadArchive.h"
#include "Core.SolidArchive.h"
#include "InstallerConfig.h"
#include "InstallerStartup.h"
#include "InstallerTransaction.h"
#include "PackageValues.h"
#include "ProgramImage.h"
#include "RunLog.h"
#include "Vel.Files.h"
#include "Vel.PrivateFolders.h"
#include "Vel.SafeDelete.h"
#include "Vel.Windows.h"
#include "Vel.WindowsRT.AppRegistration.h"
#include <optional>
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

// Set once the new version is in the install folder's place: only then does discarding a failed run
// touch the install folder and the record.
bool GSwapped = false;

// The free space the payload needs: its files, the archive when it is written to the same drive, and a
// margin for the file system's own use.
constexpr uint64_t SpaceMargin = 32ull << 20;

std::wstring ExistingAncestor(std::wstring path) {
    while (!path.empty() && !Core::DirectoryExists(path)) {
        const std::wstring parent = Core::ExcludeTrailingPathDelimiter(Core::ExtractFilePath(Core::ExcludeTrailingPathDelimiter(path)));
        if (parent == path) break;
        path = parent;
    }
    return path;
}

std::wstring VolumeOf(const std::wstring& path) {
    wchar_t volume[MAX_PATH] = {};
    if (!::GetVolumePathNameW(path.c_str(), volume, MAX_PATH)) return L"";
    return volume;
}

std::wstring Megabytes(uint64_t bytes) { return std::to_wstring((bytes + (1 << 20) - 1) >> 20) + L" MB"; }

// The bytes the payload's files take once extracted; its catalogue is read once a run (10,000 entries take
// some ms).
uint64_t PayloadBytes() {
    static std::optional<uint64_t> total;
    if (!total) {
        const std::string_view payload = Core::ResourceBytes(L"program");
        uint64_t bytes = 0;
        for (const Core::PayloadItem& item : Core::PayloadArchive::FromMemory(payload.data(), payload.size()).Items())
            bytes += item.Size;
        total = bytes;
    }
    return *total;
}

// The uninstaller this installer carries: one entry, Uninstall.exe (see WriteUninstaller).
Core::SolidReader CarriedUninstaller() {
    const std::string_view bytes = Core::ResourceBytes(L"uninstall");
    Core::SolidReader archive = Core::SolidReader::FromMemory(bytes.data(), bytes.size());
    if (archive.Entries().size() != 1 || archive.Entries()[0].Name != Core::FromUtf8(Package::UninstallerEntryName))
        throw Core::Exception(L"the uninstaller in this installer is damaged");
    return archive;
}

// Refuses, before anything is touched, a drive that cannot take the new version beside the old one.
void CheckFreeSpace() {
    const std::string_view payload = Core::ResourceBytes(L"program");
    uint64_t needed = SpaceMargin + PayloadBytes();
    const std::wstring target = ExistingAncestor(Setup.InstallPath);
    const std::wstring volume = VolumeOf(target);
    if (!volume.empty() && Core::SameText(volume, VolumeOf(ExistingAncestor(WorkFolder())))) needed += payload.size();
    ULARGE_INTEGER available{};
    if (target.empty() || !::GetDiskFreeSpaceExW(target.c_str(), &available, nullptr, nullptr)) return;
    if (available.QuadPart < needed)
        throw Core::EInOutError(ERROR_DISK_FULL, L"Not enough free space on " + (volume.empty() ? target : volume) +
                                                     L": the installation needs " + Megabytes(needed) + L", " +
                                                     Megabytes(available.QuadPart) + L" are free");
}

void Prepare() {
    const TUninstallKey key = GetUninstallKey(AppInfo.AppName, Setup.InstallPick == TInstallPick::User);
    Setup.RegistryRecord = key.Record;
    Setup.RegistryHIVE = key.Hive;
    GSwapped = false;
    Guarded(L"Cannot prepare the install folder", [] {
        if (Core::ExcludeTrailingPathDelimiter(Setup.InstallPath).empty()) throw Core::Exception(L"no install folder is set");
        // The folder is replaced as a whole: never one of the system's own.
        if (Vel::IsProtectedFolder(Setup.InstallPath))
            throw Core::Exception(L"the install folder is a protected folder: " + Setup.InstallPath);
        CheckFreeSpace();
        // A run killed in the middle of an update: the version that was complete comes back first.
        RecoverInterruptedInstall(Setup.InstallPath);
        // The new files go beside the install folder; the installed version stays until they are complete.
        CreateStagingFolder(Setup.InstallPath);
    });
}

void Export() {
    Guarded(L"Cannot write the program archive", [] {
        RemoveArchive();
        GArchive.Folder = Vel::CreatePrivateFolder(WorkFolder(), IsElevated);
        const std::wstring path = GArchive.Path();
        // A temporary file: Windows keeps it in memory when it can instead of writing it out to the disk,
        // since it is gone again before the installation ends.
        GArchive.File.Reset(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_TEMPORARY, nullptr));
        if (!GArchive.File) {
            const DWORD error = ::GetLastError();
            throw Core::EInOutError(error, L"Cannot create " + path + L": " + Core::SysErrorMessage(error));
        }
        // From the installer's own file, which holds the same bytes: under Wine, touching the pages of the
        // mapped resource instead made the export about nine times slower. From the mapping when the file
        // cannot be read.
        const std::string_view payload = Core::ResourceBytes(L"program");
        const std::optional<uint64_t> offset = Core::ResourceFileOffset(payload);
        if (!offset || !Core::TryCopyFileRange(Core::ModuleFileName(), *offset, payload.size(), GArchive.File.Get(), path)) {
            LARGE_INTEGER start{};
            if (!::SetFilePointerEx(GArchive.File.Get(), start, nullptr, FILE_BEGIN) || !::SetEndOfFile(GArchive.File.Get()))
                throw Core::EInOutError(::GetLastError(), L"Cannot write " + path);
            Core::WriteAllBytes(GArchive.File.Get(), payload, path);
        }
    });
}

void Extract() {
    Guarded(L"Cannot extract the program", [] {
        if (!GArchive.File) throw Core::Exception(L"the program archive is missing");
        Core::PayloadArchive::FromHandle(GArchive.File.Get(), GArchive.Path()).ExtractAll(StagingFolder(Setup.InstallPath));
    });
}

// The uninstaller travels compressed, as the one entry of a solid archive coded against the resources
// both programs carry and this program's file (the one the stub unpacked and runs, see ProgramImage.h);
// it is expanded, CRC-32 checked, into Folder.
void WriteUninstaller(const std::wstring& folder) {
    Core::SolidReader archive = CarriedUninstaller();
    std::string preset;  // kept until the uninstaller is written
    if (archive.NeedsPreset()) {
        for (uint16_t number : Core::NumberedResources(MAKEINTRESOURCEW(ProgramImage::SharedIconType)))
            if (const auto bytes = Core::FindResourceBytes(MAKEINTRESOURCEW(ProgramImage::SharedIconType), MAKEINTRESOURCEW(number)))
                preset += *bytes;
        for (const char* name : ProgramImage::SharedRcDataNames)
            if (const auto bytes = Core::FindResourceBytes(RT_RCDATA, Core::FromUtf8(name).c_str())) preset += *bytes;
        const Core::Extraction::MappedFile self = Core::Extraction::MappedFile::FromPath(Core::CodeFileName());
        preset.append(reinterpret_cast<const char*>(self.Data), self.Size);
        archive.UsePreset({reinterpret_cast<const uint8_t*>(preset.data()), preset.size()});
    }
    archive.ExtractAll(folder);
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
    // The new folder holds the payload's files and the uninstaller, nothing else: their sizes add up to
    // its size without listing every file of it once more (a second for 10,000 files).
    const uint64_t written = PayloadBytes() + (Setup.EnableUninstaller ? CarriedUninstaller().Entries()[0].Size : 0);
    values.EstimatedSizeKiB = static_cast<uint32_t>(written / 1024);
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

// The new version complete in the staging folder: its program is there (every file's CRC was checked as
// it was extracted).
void CheckStagingFolder() {
    if (!Setup.CanBeRun) return;
    const std::wstring exe = Core::IncludeTrailingPathDelimiter(StagingFolder(Setup.InstallPath)) + AppInfo.ExeOfPath;
    if (!Core::FileExists(exe) && !Core::DirectoryExists(exe))
        throw Core::Exception(L"the program is missing from the new files: " + AppInfo.ExeOfPath);
}

void Write() {
    Guarded(L"Cannot delete the program archive", [] { RemoveArchive(); });
    // After a failed step the installed version, its shortcuts and its record stay as they are.
    if (InstallFailed) {
        DiscardStagingFolder(Setup.InstallPath);
        return;
    }
    if (Setup.EnableUninstaller)
        Guarded(L"Cannot write the uninstaller", [] { WriteUninstaller(StagingFolder(Setup.InstallPath)); });
    if (!InstallFailed)
        Guarded(L"Cannot put the new version in place", [] {
            CheckStagingFolder();
            SwapInStagingFolder(Setup.InstallPath);
            GSwapped = true;
        });
    if (!GSwapped) {
        DiscardStagingFolder(Setup.InstallPath);
        return;
    }
    const bool forUser = Setup.InstallPick == TInstallPick::User;
    if (Setup.CreateStartMenu)
        CreateShortcut(forUser ? Vel::UserFolderPath(Vel::TUserFolder::Programs)
                               : Vel::CommonFolderPath(Vel::TCommonFolder::Programs));
    if (Setup.CreateDesktop)
        CreateShortcut(forUser ? Vel::UserFolderPath(Vel::TUserFolder::Desktop)
                               : Vel::CommonFolderPath(Vel::TCommonFolder::Desktop));
    if (AppInfo.HasAppModelID()) Guarded(L"Cannot register the application identity", [] { RegisterAppModel(); });
    if (Setup.AddRecordToRegistry) Guarded(L"Cannot write the uninstall record", [] { WriteRecord(); });
    // Last: the previous version. What stays of it (a file in use) goes at the next run; the new version
    // is complete either way.
    try {
        DeleteRetiredFolder(Setup.InstallPath);
    } catch (const Core::Exception& e) {
        ConsoleNote(L"(!) The previous version is not deleted completely: " + e.Message());
    }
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
    if (step < 1 || step > InstallStepCount) return;
    const bool failedBefore = InstallFailed;
    LogStepStart(L"Installation", step);
    switch (step) {
        case 1: Prepare(); break;
        case 2: Export(); break;
        case 3: Extract(); break;
        case 4: Write(); break;
        case 5: Verify(); break;
        default: break;
    }
    LogStepEnd(L"Installation", step, InstallFailed && !failedBefore);
}

void ClearFailedRun() {
    // Best effort: each part is tried whatever happened to the one before.
    try {
        RemoveArchive();
    } catch (...) {
    }
    DiscardStagingFolder(Setup.InstallPath);
}

void DiscardInstallation() {
    ClearFailedRun();
    // The install folder and the record are this run's only once the new version took their place; before
    // that they are the installed version's, which a failed run leaves as it was.
    if (!GSwapped) return;
    if (Core::DirectoryExists(Setup.InstallPath)) Vel::DeleteFolderTree(Setup.InstallPath, nullptr);
    try {
        DeleteUninstallRecord(RecordKey());
    } catch (...) {
    }
}

}  // namespace Installer
