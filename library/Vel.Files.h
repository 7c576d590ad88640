#pragma once
// Paths written with placeholders (%NAME% environment variables, shell:Name Explorer shell
// folders), the per-user and all-users shell folders, the application-data folder of an
// application, folder sizes and file names made safe.
#include <cstdint>
#include <string>
#include <vector>
#include <guiddef.h>

namespace Vel {

// The library's company name, the default Company of an application-data folder.
inline constexpr wchar_t CompanyName[] = L"Veltrin Software";

enum class TAppDataKind : int { Local, Roaming, LocalLow };

enum class TUserFolder : int {
    Profile, Libraries, SavedGames, Contacts, Searches, Links, Objects3D, AdministrativeTools, AppData,
    LocalAppDataLow, LocalAppData, Cache, CDBurning, Cookies, Desktop, Favorites, Fonts, History, Pictures, Music,
    Videos, NetHood, Documents, PrintHood, Programs, Recent, SendTo, StartMenu, Startup, Templates, Downloads
};

enum class TCommonFolder : int {
    PublicDownloads, AdministrativeTools, AppData, Desktop, Documents, Programs, StartMenu, Startup, Templates,
    Music, Pictures, Videos, OEMLinks
};

// shell: placeholders first, then %NAME% placeholders.
std::wstring ExpandPath(const std::wstring& Path);
// Every "shell:Name" whose Name is a value of the Explorer "Shell Folders" key, machine key first,
// then the user's. Only a path containing the lower-case marker "shell:" reads the registry.
// Throws Core::ERegistryError when a matching value is not text.
std::wstring ExpandShellFolders(const std::wstring& Path);
// Each pair of neighbouring '%' signs of Path naming a non-empty variable is replaced, once, in
// the result; text an expansion inserts is never scanned again.
std::wstring ExpandEnvironmentPlaceholders(const std::wstring& Path);
// "%SYSTEMDRIVE%" expanded, e.g. "C:".
std::wstring SystemDrive();

// Expanded path of a shell folder ("User Shell Folders" first, then "Shell Folders"); empty for
// a member outside the enumeration or a value present in neither key.
std::wstring UserFolderPath(TUserFolder Folder);
std::wstring CommonFolderPath(TCommonFolder Folder);
// Every folder the user's and the machine's shell folder keys name ("User Shell Folders" and "Shell
// Folders" of each), expanded; each key's values read in one pass. Values that are not text are left out.
std::vector<std::wstring> ShellFolderPaths();

// <app-data base>\[Company\]AppName\ with a trailing backslash. With Create, missing folders are
// made; a folder that cannot be made throws Core::EInOutError.
std::wstring GetAppDataFolder(const std::wstring& AppName, const std::wstring& Company, TAppDataKind Kind,
                              bool Create);
std::wstring GetCompanyAppDataFolder(const std::wstring& AppName, TAppDataKind Kind, bool Create);

// Bytes of every file below Folder. Linked folders (junctions, symbolic links) are not entered.
uint64_t GetFolderSize(const std::wstring& Folder);

// Text with NUL | < > \ ? " : * each replaced by '_'; '/' stays.
// The path of a Windows known folder (SHGetKnownFolderPath, not verified); empty when it has none.
std::wstring KnownFolderPath(const GUID& id);

std::wstring MakeValidFileName(const std::wstring& Text);

}  // namespace Vel
