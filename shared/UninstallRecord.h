#pragma once
// The uninstall record: the key under "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\" through which
// Windows lists the installed program and both programs find an existing installation.
#include "Vel.Version.h"
#include <cstdint>
#include <string>

namespace Installer {

// Which install kinds a package allows, and the kind an earlier installation was recorded with.
enum class TInstallSupport : uint8_t { Both, AllUser, ThisUser };

// What an earlier installation recorded.
struct TPreviousInstall {
    bool Exists = false;
    std::wstring InstallPath;
    TInstallSupport Kind = TInstallSupport::Both;
    Vel::TVersion Version;

    bool UserInstall() const { return Kind == TInstallSupport::ThisUser; }
};

inline const std::wstring UninstallKeyRoot = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

struct TUninstallKey {
    std::wstring Record;  // key path below the hive
    std::wstring Hive;    // "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE"
};
TUninstallKey GetUninstallKey(const std::wstring& appName, bool userInstall);

// Looks the record up: the current user's first (unless only all-users installs are allowed), then the
// machine's (unless only this-user installs are allowed). Never fails; a DisplayVersion that is not a
// version reads as 0.0.0.0.
TPreviousInstall GetPreviousInstall(const std::wstring& appName, TInstallSupport support);

// The values the installer writes.
struct TUninstallRecordValues {
    std::wstring DisplayIcon;
    std::wstring DisplayName;
    std::wstring DisplayVersion;
    uint32_t EstimatedSizeKiB = 0;
    std::wstring InstallLocation;
    std::wstring Publisher;
    std::wstring UninstallString;
    std::wstring QuietUninstallString;  // empty: not written
    std::wstring URLInfoAbout;          // the three links: empty ones are not written
    std::wstring HelpLink;
    std::wstring URLUpdateInfo;
};

// Writes the record in the 64-bit view, creating the key; throws Core::ERegistryError on any failure.
void WriteUninstallRecord(const TUninstallKey& key, const TUninstallRecordValues& values);

// Deletes the record (with any subkeys) when it exists; throws Core::ERegistryError when it cannot, and
// when the record's last key name is empty (an empty program name), which would name the key above it.
void DeleteUninstallRecord(const TUninstallKey& key);

}  // namespace Installer
