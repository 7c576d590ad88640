#pragma once
// The package identity both programs are built with. The values come from the package definition file,
// turned into C++ by the build (one generated source per package); nothing here is edited by hand.
#include <cstdint>

namespace PackageDefinition {

extern const wchar_t* const AppName;
extern const wchar_t* const AppDescription;
extern const wchar_t* const AppFullName;
extern const wchar_t* const AppDataPath;
extern const wchar_t* const ExeOfPath;
extern const wchar_t* const AppModelID;
extern const wchar_t* const AppModelCustomIcon;
extern const wchar_t* const Publisher;
extern const wchar_t* const HelpLink;
extern const wchar_t* const UpdateLink;
extern const wchar_t* const SupportLink;
extern const wchar_t* const InstallPathAll;
extern const wchar_t* const InstallPathUser;

extern const bool AppModelShowSettings;
extern const bool AppModelUninstallUnregister;
extern const bool EnableUninstaller;
extern const bool AddRecordToRegistry;
extern const bool CanBeRun;
extern const bool HasEULA;
extern const bool AllowCreateShortcut;
extern const bool AllowCustomPath;
extern const bool AllowExtensions;
extern const bool AllowOptions;

extern const uint32_t ProgramVersion[4];
extern const int InstallSupportOrdinal;  // 0 Both, 1 AllUser, 2 ThisUser

}  // namespace PackageDefinition
