/*
 * Finds, writes and deletes the registry key that records an installation. GetUninstallKey gives
 * the hive and path that WriteUninstallRecord and DeleteUninstallRecord take, while
 * GetPreviousInstall searches by program name and puts the hive in front of the path itself.
 * Writing and deleting call the Windows API directly and turn a failing status into an
 * ERegistryError.
 */
#include "UninstallRecord.h"
#include "Core.Errors.h"
#include "Core.Handles.h"
#include "Vel.Registry.h"
#include <windows.h>

namespace Installer {

namespace {

// Without the 64-bit flag a 32-bit process would be redirected to its own branch of the machine's
// hive. Writing and deleting must use the same view, or the record would not be found again.
constexpr REGSAM FullAccess64 = KEY_ALL_ACCESS | KEY_WOW64_64KEY;

HKEY RootOf(const TUninstallKey& key) { return Vel::TWinRegistry::StringToHive(key.Hive, HKEY_CURRENT_USER); }

// Registry functions return their error code and don't set the last error, so the status must be
// passed in.
void Check(LSTATUS status, const std::wstring& what) {
    if (status != ERROR_SUCCESS) throw Core::ERegistryError(static_cast<DWORD>(status), what + L": " + Core::SysErrorMessage(static_cast<DWORD>(status)));
}

void WriteString(HKEY key, const wchar_t* name, const std::wstring& value) {
    // The size is in bytes and includes the closing null: "1.2" takes (3 + 1) * 2 = 8.
    Check(::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
          std::wstring(L"Cannot write the registry value ") + name);
}

void WriteDword(HKEY key, const wchar_t* name, uint32_t value) {
    Check(::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)),
          std::wstring(L"Cannot write the registry value ") + name);
}

}  // namespace

TUninstallKey GetUninstallKey(const std::wstring& appName, bool userInstall) {
    return {UninstallKeyRoot + appName, userInstall ? L"HKEY_CURRENT_USER" : L"HKEY_LOCAL_MACHINE"};
}

// With Both, a record of the current user hides one of the machine. When neither exists, Kind
// still names the last place searched (AllUser for Both), so test Exists before relying on it.
TPreviousInstall GetPreviousInstall(const std::wstring& appName, TInstallSupport support) {
    TPreviousInstall result;
    Vel::TWinRegistry registry;
    std::wstring location;
    if (support != TInstallSupport::AllUser) {
        location = L"HKEY_CURRENT_USER\\" + UninstallKeyRoot + appName;
        result.Exists = registry.KeyExists(location);
        result.Kind = TInstallSupport::ThisUser;
    }
    if (!result.Exists && support != TInstallSupport::ThisUser) {
        location = L"HKEY_LOCAL_MACHINE\\" + UninstallKeyRoot + appName;
        result.Exists = registry.KeyExists(location);
        result.Kind = TInstallSupport::AllUser;
    }
    if (registry.GetValueExists(location, L"InstallLocation"))
        result.InstallPath = registry.GetStringValue(location, L"InstallLocation");
    if (registry.GetValueExists(location, L"DisplayVersion")) {
        // A tampered or foreign record must not stop the start-up: an unreadable version counts as none.
        try {
            result.Version.Parse(registry.GetStringValue(location, L"DisplayVersion"));
        } catch (const Core::EConvertError&) {
            // Drops whatever Parse may have stored before it failed.
            result.Version.Clear();
        }
    }
    return result;
}

void WriteUninstallRecord(const TUninstallKey& key, const TUninstallRecordValues& values) {
    Core::unique_hkey record;
    // Opens the key if it is already there, so installing again overwrites the values below and
    // leaves others as they were. A failure part way keeps the values written so far.
    Check(::RegCreateKeyExW(RootOf(key), key.Record.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, FullAccess64, nullptr,
                            record.Put(), nullptr),
          L"Cannot create the uninstall record " + key.Hive + L"\\" + key.Record);
    const HKEY k = record.Get();
    WriteString(k, L"DisplayIcon", values.DisplayIcon);
    WriteString(k, L"DisplayName", values.DisplayName);
    WriteString(k, L"DisplayVersion", values.DisplayVersion);
    WriteDword(k, L"EstimatedSize", values.EstimatedSizeKiB);
    WriteString(k, L"InstallLocation", values.InstallLocation);
    // These two make Windows offer neither Change nor Repair for the program.
    WriteDword(k, L"NoModify", 1);
    WriteDword(k, L"NoRepair", 1);
    WriteString(k, L"Publisher", values.Publisher);
    WriteString(k, L"UninstallString", values.UninstallString);
    if (!values.QuietUninstallString.empty()) WriteString(k, L"QuietUninstallString", values.QuietUninstallString);
    if (!values.URLInfoAbout.empty()) WriteString(k, L"URLInfoAbout", values.URLInfoAbout);
    if (!values.HelpLink.empty()) WriteString(k, L"HelpLink", values.HelpLink);
    if (!values.URLUpdateInfo.empty()) WriteString(k, L"URLUpdateInfo", values.URLUpdateInfo);
}

void DeleteUninstallRecord(const TUninstallKey& key) {
    Core::unique_hkey parent;
    // RegDeleteTree removes a key completely only when it is named below an open parent. So
    // "SOFTWARE\...\Uninstall\MyApp" is split into the path up to "Uninstall" and the name
    // "MyApp". A record without a backslash lies directly below the hive, which the empty parent
    // path opens.
    const size_t split = key.Record.rfind(L'\\');
    const std::wstring parentPath = split == std::wstring::npos ? std::wstring() : key.Record.substr(0, split);
    const std::wstring name = split == std::wstring::npos ? key.Record : key.Record.substr(split + 1);
    // With an empty name RegDeleteTree would empty the parent key: every other program's record.
    if (name.empty())
        throw Core::ERegistryError(ERROR_INVALID_PARAMETER, L"Refusing to delete the uninstall record " + key.Hive +
                                                                L"\\" + key.Record + L": it names no key");
    const LSTATUS opened = ::RegOpenKeyExW(RootOf(key), parentPath.c_str(), 0, FullAccess64, parent.Put());
    // A missing parent means there is no record either: the goal is reached, and deleting twice is
    // no error.
    if (opened == ERROR_FILE_NOT_FOUND) return;
    Check(opened, L"Cannot open " + key.Hive + L"\\" + parentPath);
    const LSTATUS deleted = ::RegDeleteTreeW(parent.Get(), name.c_str());
    // The same holds when only the record itself is gone.
    if (deleted == ERROR_FILE_NOT_FOUND) return;
    Check(deleted, L"Cannot delete the uninstall record " + key.Hive + L"\\" + key.Record);
}

}  // namespace Installer
