/*
 * Turns placeholder paths and shell folder members into real paths, and adds helpers for
 * application-data folders, folder sizes and file names. ExpandPath is the centre: the registry
 * lookups, the folder listing and most application-data bases end in it, and it resolves shell:
 * names before %NAME% variables. Two name tables, indexed by the header's enumerations, lead from
 * a member to its registry value. Nothing is cached, so each call reads the registry and
 * environment afresh. A placeholder that cannot be resolved stays in the text, and EnsureFolder
 * then refuses to create such a relative path.
 */
#include "Vel.Files.h"
#include "Core.Errors.h"
#include "Core.Files.h"
#include "Core.Handles.h"
#include "Core.Strings.h"
#include "Vel.Registry.h"
#include "Vel.Windows.h"
#include <windows.h>
#include <shlobj.h>
#include <iterator>
#include <vector>

namespace Vel {

namespace {

bool IsTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// Calls visit(name, type, text) for each value of the key, if it opens: text is a string value's text up to
// its first NUL, empty for any other type. The values are read with their data in one pass.
template <typename Visit>
void ForEachKeyValue(HKEY hive, const wchar_t* subKey, Visit visit) {
    Core::unique_hkey key;
    if (::RegOpenKeyExW(hive, subKey, 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS) return;
    DWORD maxNameLength = 0, maxDataSize = 0;
    ::RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxNameLength,
                       &maxDataSize, nullptr, nullptr);
    // The reported maximum leaves out the closing NUL, hence one more character. If the query
    // failed, both sizes are still 0 and the buffers start tiny; the growth branch below then
    // enlarges them.
    std::wstring name(maxNameLength + 1, L'\0');
    std::vector<BYTE> data(maxDataSize + sizeof(wchar_t));
    for (DWORD index = 0;; ++index) {
        DWORD length = static_cast<DWORD>(name.size()), size = static_cast<DWORD>(data.size()), type = 0;
        const LSTATUS status =
            ::RegEnumValueW(key.Get(), index, name.data(), &length, nullptr, &type, data.data(), &size);
        if (status == ERROR_MORE_DATA) {  // the key grew since it was asked
            name.resize(name.size() * 2 + 256);
            data.resize(data.size() * 2 + 512);
            // Cancels the loop's increment so that the same value is read again with the larger
            // buffers. At index 0 the unsigned counter wraps round and comes back to 0.
            --index;
            continue;
        }
        // The normal end is ERROR_NO_MORE_ITEMS, but another failure also ends the walk quietly,
        // leaving the caller with the values visited so far.
        if (status != ERROR_SUCCESS) break;
        // Registry strings need not be stored with a closing NUL, so the length is bounded by the
        // bytes actually returned: 10 bytes give at most 5 characters.
        const auto* text = reinterpret_cast<const wchar_t*>(data.data());
        visit(name.substr(0, length), type,
              IsTextType(type) ? std::wstring(text, ::wcsnlen(text, size / sizeof(wchar_t))) : std::wstring());
    }
}

// Works on its own copy of the path, which the callback rewrites value by value. A later value is
// therefore matched against text that earlier ones have already inserted.
std::wstring ExpandFromShellFolderKey(HKEY hive, const wchar_t* subKey, std::wstring result) {
    ForEachKeyValue(hive, subKey, [&result](const std::wstring& name, DWORD type, const std::wstring& text) {
        const std::wstring placeholder = L"shell:" + Core::LowerCase(name);
        if (Core::LowerCase(result).find(placeholder) == std::wstring::npos) return;
        // Anything that is not a string raises, as reading it as text would.
        if (!IsTextType(type))
            throw Core::ERegistryError(ERROR_INVALID_DATATYPE, L"Invalid data type for '" + name + L"'");
        result = Core::ReplaceText(result, placeholder, text, true);
    });
    return result;
}

// Indexed by TUserFolder, so the order must follow the enumeration: Desktop is member 14 and finds
// its name at index 14. The null entry must never reach the registry lookup; UserFolderPath
// answers Profile before using the table.
const wchar_t* const UserValueNames[] = {
    nullptr,  // Profile: %USERPROFILE%
    L"{1B3EA5DC-B587-4786-B4EF-BD1DC332AEAE}",
    L"{4C5C32FF-BB9D-43B0-B5B4-2D72E54EAAA4}",
    L"{56784854-C6CB-462B-8169-88E350ACB882}",
    L"{7D1D3A04-DEBB-4115-95CF-2F29DA2920DA}",
    L"{BFB9D5E0-C6A9-404C-B2B2-AE6DB6AF4968}",
    L"{31C0DD25-9439-4F12-BF41-7FF4EDA38722}",
    L"Administrative Tools",
    L"AppData",
    L"{A520A1A4-1780-4FF6-BD18-167343C5AF16}",
    L"Local AppData",
    L"Cache",
    L"CD Burning",
    L"Cookies",
    L"Desktop",
    L"Favorites",
    L"Fonts",
    L"History",
    L"My Pictures",
    L"My Music",
    L"My Video",
    L"NetHood",
    L"Personal",
    L"PrintHood",
    L"Programs",
    L"Recent",
    L"SendTo",
    L"Start Menu",
    L"Startup",
    L"Templates",
    L"{374DE290-123F-4565-9164-39C4925E467B}",
};
// Catches a missing or extra entry, not two swapped ones. It relies on Downloads staying the last
// member: its value 30 requires 31 names.
static_assert(std::size(UserValueNames) == static_cast<size_t>(TUserFolder::Downloads) + 1);

const wchar_t* const CommonValueNames[] = {
    L"{3D644C9B-1FB8-4f30-9B45-F670235F79C0}",
    L"Common Administrative Tools",
    L"Common AppData",
    L"Common Desktop",
    L"Common Documents",
    L"Common Programs",
    L"Common Start Menu",
    L"Common Startup",
    L"Common Templates",
    L"CommonMusic",
    L"CommonPictures",
    L"CommonVideo",
    L"OEM Links",
};
// Holds as long as OEMLinks is the last member; one added after it would escape this check and be
// answered with an empty path.
static_assert(std::size(CommonValueNames) == static_cast<size_t>(TCommonFolder::OEMLinks) + 1);

// The key prefix must end with a backslash because the subkey name is appended directly. Values
// under "User Shell Folders" usually hold variables such as %USERPROFILE%, which is why the text
// still goes through ExpandPath.
std::wstring ShellFolderFromRegistry(const std::wstring& hiveExplorerKey, const wchar_t* valueName) {
    TWinRegistry registry;
    const std::wstring userShellFolders = hiveExplorerKey + L"User Shell Folders";
    const std::wstring text = registry.GetValueExists(userShellFolders, valueName)
                                  ? registry.GetStringValue(userShellFolders, valueName)
                                  : registry.GetStringValue(hiveExplorerKey + L"Shell Folders", valueName);
    return ExpandPath(text);
}

// Accepts a drive with a separator ("C:\x") or two leading separators ("\\server\share"). "C:x"
// and "\x" are refused, since they depend on the current folder or drive.
bool IsAbsolutePath(const std::wstring& path) {
    if (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) return true;
    return path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/');
}

void EnsureFolder(const std::wstring& folder) {
    if (Core::DirectoryExists(Core::ExcludeTrailingPathDelimiter(folder))) return;
    // A relative path would land in whatever the working folder happens to be.
    if (!IsAbsolutePath(folder)) throw Core::EInOutError(ERROR_BAD_PATHNAME, L"Cannot create folder " + folder);
    if (!Core::ForceDirectories(folder)) {
        // Read before the message is built, because the string work could overwrite the thread's
        // last error. A zero code is replaced so that the exception still carries an error.
        const DWORD code = ::GetLastError();
        throw Core::EInOutError(code ? code : ERROR_CANNOT_MAKE, L"Cannot create folder " + folder);
    }
}

// The folder must end with a backslash, as the search pattern and the subfolder paths are formed
// by plain appending; the recursive call keeps to this. A folder that cannot be listed counts as 0
// bytes instead of failing the whole sum.
uint64_t FolderBytes(const std::wstring& folder) {
    uint64_t total = 0;
    WIN32_FIND_DATAW entry;
    Core::unique_find find(::FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &entry,
                                              FindExSearchNameMatch, nullptr, 0));
    if (!find) return 0;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A link may point back up the tree or outside it.
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) total += FolderBytes(folder + name + L"\\");
        } else {
            // The cast has to come before the shift, since a 32-bit value cannot be shifted by 32.
            // High part 1 and low part 5 give 4294967301 bytes.
            total += (static_cast<uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
        }
    } while (::FindNextFileW(find.Get(), &entry));
    return total;
}

}  // namespace

// Pairs are looked for in the untouched Path while replacements go into result, so positions stay
// valid whatever the values' lengths. In "50% of %TEMP%" the first pair encloses " of ", normally
// no variable, and is left alone; the search resumes at its closing sign, which then opens %TEMP%.
std::wstring ExpandEnvironmentPlaceholders(const std::wstring& Path) {
    std::wstring result = Path;
    size_t start = 0;
    while (true) {
        const size_t open = Path.find(L'%', start);
        if (open == std::wstring::npos) break;
        const size_t close = Path.find(L'%', open + 1);
        if (close == std::wstring::npos) break;
        // An unset variable and an empty one are treated alike: the placeholder stays visible in
        // the result.
        const std::wstring value = Core::EnvironmentVariable(Path.substr(open + 1, close - open - 1)).value_or(L"");
        if (!value.empty()) result = Core::ReplaceText(result, Path.substr(open, close - open + 1), value, false);
        start = close;  // the closing sign may open the next pair
    }
    return result;
}

std::wstring ExpandShellFolders(const std::wstring& Path) {
    if (Path.find(L"shell:") == std::wstring::npos) return Path;
    std::wstring result = ExpandFromShellFolderKey(
        HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", Path);
    // Runs on the machine key's result, so for a name present under both keys the machine's folder
    // has already been put in.
    return ExpandFromShellFolderKey(HKEY_CURRENT_USER,
                                    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", result);
}

// The order matters: a shell folder's text may itself contain %NAME% and still gets expanded,
// whereas "shell:" inside a variable's value is left as it is.
std::wstring ExpandPath(const std::wstring& Path) { return ExpandEnvironmentPlaceholders(ExpandShellFolders(Path)); }

std::wstring SystemDrive() { return ExpandEnvironmentPlaceholders(L"%SYSTEMDRIVE%"); }

std::wstring UserFolderPath(TUserFolder Folder) {
    const int index = static_cast<int>(Folder);
    if (index < 0 || index >= static_cast<int>(std::size(UserValueNames))) return {};
    if (Folder == TUserFolder::Profile) return ExpandPath(L"%USERPROFILE%");
    return ShellFolderFromRegistry(L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\",
                                   UserValueNames[index]);
}

std::wstring CommonFolderPath(TCommonFolder Folder) {
    const int index = static_cast<int>(Folder);
    if (index < 0 || index >= static_cast<int>(std::size(CommonValueNames))) return {};
    return ShellFolderFromRegistry(L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\",
                                   CommonValueNames[index]);
}

// The user's folders come before the machine's. Duplicates are kept, so a folder named under both
// keys of a hive appears twice.
std::vector<std::wstring> ShellFolderPaths() {
    std::vector<std::wstring> folders;
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        for (const wchar_t* subKey : {L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                                      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"})
            ForEachKeyValue(hive, subKey, [&folders](const std::wstring&, DWORD type, const std::wstring& text) {
                if (IsTextType(type)) folders.push_back(ExpandPath(text));
            });
    return folders;
}

std::wstring GetAppDataFolder(const std::wstring& AppName, const std::wstring& Company, TAppDataKind Kind,
                              bool Create) {
    std::wstring path;
    // Before Windows Vista (6.0) the base is composed by hand and Kind makes no difference.
    if (WindowsVersion() < 6.0f) {
        path = SystemDrive() + L"\\Documents and Settings\\" + GetCurrentUserName() + L"\\Application Data\\";
    } else {
        switch (Kind) {
            case TAppDataKind::Local: path = ExpandPath(L"%LOCALAPPDATA%\\"); break;
            case TAppDataKind::Roaming: path = ExpandPath(L"%APPDATA%\\"); break;
            case TAppDataKind::LocalLow: path = ExpandPath(L"%userprofile%\\AppData\\LocalLow\\"); break;
        }
    }
    // Company "Co" and AppName "Tool" append "Co\Tool\" to the base; an empty Company leaves out
    // its level. If creating the second folder throws, the company folder made before it remains.
    if (!Company.empty()) {
        path += Company + L"\\";
        if (Create) EnsureFolder(path);
    }
    path += AppName + L"\\";
    if (Create) EnsureFolder(path);
    return path;
}

std::wstring GetCompanyAppDataFolder(const std::wstring& AppName, TAppDataKind Kind, bool Create) {
    return GetAppDataFolder(AppName, CompanyName, Kind, Create);
}

uint64_t GetFolderSize(const std::wstring& Folder) {
    // Answered here because an empty name would otherwise turn into a search pattern for a place
    // the caller never named.
    if (Folder.empty()) return 0;
    return FolderBytes(Core::IncludeTrailingPathDelimiter(Folder));
}

std::wstring MakeValidFileName(const std::wstring& Text) {
    // NUL is an ordinary element here, as a std::wstring can contain one. Each hit is replaced one
    // for one, so the length stays the same: "a:b*" becomes "a_b_".
    static constexpr wchar_t Invalid[] = {L'\0', L'|', L'<', L'>', L'\\', L'?', L'"', L':', L'*'};
    std::wstring result = Text;
    for (wchar_t& c : result)
        for (const wchar_t bad : Invalid)
            if (c == bad) { c = L'_'; break; }
    return result;
}

std::wstring KnownFolderPath(const GUID& id) {
    PWSTR raw = nullptr;
    std::wstring path;
    // The flag skips the check that the folder exists, so the path may name one not yet created.
    // The text is copied before the shell's buffer is freed, and freeing is harmless when raw is
    // still null.
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &raw)) && raw) path = raw;
    ::CoTaskMemFree(raw);
    return path;
}

}  // namespace Vel
