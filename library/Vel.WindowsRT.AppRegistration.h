#pragma once
// Registers an installed program under an App User Model ID: a Start-menu shortcut that carries the ID,
// and the key "Software\Classes\AppUserModelId\<ID>" with its display name, icon and settings flag.
// Failures are thrown as Core::Exception with the messages below; nothing created before is undone.
#include "Core.Handles.h"
#include "Vel.WindowsRT.h"
#include <string>

namespace Vel {

enum class TRegistrationOption : unsigned { StartMenu = 1, Registry = 2 };
using TRegistrationOptions = unsigned;
inline constexpr TRegistrationOptions AllRegistrationOptions =
    static_cast<unsigned>(TRegistrationOption::StartMenu) | static_cast<unsigned>(TRegistrationOption::Registry);

class TAppRegistration {
public:
    TAppRegistration() = default;
    virtual ~TAppRegistration() = default;

    // A new icon for the registration, or none.
    virtual Core::unique_hicon GetAppIcon();

    virtual std::wstring AppName() const;
    virtual std::wstring AppUserModelID() const { return FAppUserModelID; }
    virtual std::wstring AppExecutable() const { return FAppExecutable; }
    virtual void SetAppName(const std::wstring& value) { FAppName = value; }
    virtual void SetAppUserModelID(const std::wstring& value) { FAppUserModelID = value; }
    virtual void SetAppExecutable(const std::wstring& value) { FAppExecutable = value; }

    TRegistrationOptions RegistrationOptions() const { return FRegOptions; }
    void SetRegistrationOptions(TRegistrationOptions value) { FRegOptions = value; }
    bool WantsAppIconPath() const { return FWantsAppIconPath; }
    void SetWantsAppIconPath(bool value) { FWantsAppIconPath = value; }
    // The explicit icon location, or (when wanted and none is given) a generated icon file; may write it.
    std::wstring AppIconPath();
    void SetAppIconPath(const std::wstring& value) { FAppIconPath = value; }
    std::wstring AppDescription() const { return FAppDescription; }
    void SetAppDescription(const std::wstring& value) { FAppDescription = value; }
    std::wstring AppLaunchArguments() const { return FAppLaunchArguments; }
    void SetAppLaunchArguments(const std::wstring& value) { FAppLaunchArguments = value; }
    TWinBoolean AppShowInSettings() const { return FAppShowInSettings; }
    void SetAppShowInSettings(TWinBoolean value) { FAppShowInSettings = value; }

    void RegisterApp(bool Global);
    void UnRegisterApp(bool Global);
    void UnRegisterAll();
    bool Registered(bool Global) const;
    bool RegisteredAny() const { return Registered(false) || Registered(true); }

    // Where the registration lives for one scope.
    std::wstring ShortcutPath(bool Global) const;
    std::wstring RegistryKey(bool Global) const;
    std::wstring GeneratedIconPath() const;

private:
    void CreateShortcut(bool Global);
    void WriteRegistryKey(bool Global);

    std::wstring FAppUserModelID;
    std::wstring FAppName;
    bool FWantsAppIconPath = true;
    std::wstring FAppIconPath;
    std::wstring FAppDescription;
    std::wstring FAppLaunchArguments;
    std::wstring FAppExecutable;
    TWinBoolean FAppShowInSettings = TWinBoolean::WinDefault;
    TRegistrationOptions FRegOptions = AllRegistrationOptions;
};

// The running program itself.
class TCurrentAppRegistration : public TAppRegistration {
public:
    Core::unique_hicon GetAppIcon() override;
    std::wstring AppUserModelID() const override;
    std::wstring AppExecutable() const override;
    void SetAppUserModelID(const std::wstring& value) override;
};

TCurrentAppRegistration& CurrentApp();

// Writes an icon as an .ico file (32-bit image with its mask); throws Core::EInOutError on failure.
void SaveIconToFile(HICON icon, const std::wstring& path);

}  // namespace Vel
