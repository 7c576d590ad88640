#pragma once
// The keys of a package definition, listed once. Everything that knows a key expands this table: the
// declarations of the compiled-in values (PackageDefinition.h), the installer's LoadPackageConfig, the
// uninstaller's LoadAppInfo, and tools/package_definition.py, which reads the rows below as text to
// check a definition file and write the values.
//
// X(Key, Type, Check, Installer, Uninstaller)
//   Key          the name in the definition file and of the field that receives it
//   Type         Text            a string
//                Path            a string with placeholders (Vel::ExpandPath), expanded when it is loaded
//                Boolean         true or false
//                Version         "1.3.0.0": one to four parts, each fitting in 32 bits
//                TInstallSupport one of that enumeration's names ("Both", "AllUser", "ThisUser")
//                File            a path relative to the definition file; the build packs the file into
//                                the installer, nothing is compiled in
//   Check        Any             no rule beyond the type
//                NotEmpty        a string that must not be empty (blanks alone count as empty)
//                FileName        NotEmpty, and usable as a registry key and file name: none of \ / : * ? " < > |
//   Installer    AppInfo, Setup  the installer's record that receives the value
//                Packed          the build's business (Type File)
//   Uninstaller  Uninstaller     the uninstaller's own AppInfo receives it too: both programs must agree on it
//                InstallerOnly   only the installer has it
//
// The script reads one row per line, "X(" and five names; keep every row on a line of its own.
#define VELS_PACKAGE_KEYS(X)                                                        \
    X(AppName,                     Text,            FileName, AppInfo, Uninstaller)   \
    X(AppDescription,              Text,            Any,      AppInfo, InstallerOnly) \
    X(AppFullName,                 Text,            Any,      AppInfo, InstallerOnly) \
    X(AppDataPath,                 Path,            Any,      AppInfo, Uninstaller)   \
    X(ExeOfPath,                   Text,            NotEmpty, AppInfo, Uninstaller)   \
    X(AppModelID,                  Text,            Any,      AppInfo, Uninstaller)   \
    X(AppModelCustomIcon,          Text,            Any,      AppInfo, InstallerOnly) \
    X(AppModelShowSettings,        Boolean,         Any,      AppInfo, InstallerOnly) \
    X(AppModelUninstallUnregister, Boolean,         Any,      AppInfo, Uninstaller)   \
    X(ProgramVersion,              Version,         Any,      AppInfo, InstallerOnly) \
    X(Publisher,                   Text,            Any,      AppInfo, InstallerOnly) \
    X(HelpLink,                    Text,            Any,      AppInfo, InstallerOnly) \
    X(UpdateLink,                  Text,            Any,      AppInfo, InstallerOnly) \
    X(SupportLink,                 Text,            Any,      AppInfo, InstallerOnly) \
    X(InstallPathAll,              Path,            NotEmpty, Setup,   InstallerOnly) \
    X(InstallPathUser,             Path,            NotEmpty, Setup,   InstallerOnly) \
    X(EnableUninstaller,           Boolean,         Any,      Setup,   InstallerOnly) \
    X(AddRecordToRegistry,         Boolean,         Any,      Setup,   InstallerOnly) \
    X(InstallSupport,              TInstallSupport, Any,      Setup,   InstallerOnly) \
    X(CanBeRun,                    Boolean,         Any,      Setup,   Uninstaller)   \
    X(HasEULA,                     Boolean,         Any,      Setup,   InstallerOnly) \
    X(AllowCreateShortcut,         Boolean,         Any,      Setup,   InstallerOnly) \
    X(AllowCustomPath,             Boolean,         Any,      Setup,   InstallerOnly) \
    X(AllowExtensions,             Boolean,         Any,      Setup,   InstallerOnly) \
    X(AllowOptions,                Boolean,         Any,      Setup,   InstallerOnly) \
    X(Payload,                     File,            Any,      Packed,  InstallerOnly) \
    X(License,                     File,            Any,      Packed,  InstallerOnly) \
    X(Logo,                        File,            Any,      Packed,  InstallerOnly)
