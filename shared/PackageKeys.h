#pragma once
// The keys of a package definition, listed once. Everything that knows a key expands this table: the
// value checks and the PACKAGE resource (PackageValues.h), VelsPack's definition reader, the installer's
// LoadPackageConfig, and the uninstaller's FillAppInfo. The uninstall record is written from the
// installer's records, which this table fills.
//
// X(Key, Type, Check, Installer, Uninstaller, Default)
//   Key          the name in the definition file and of the field that receives it
//   Type         Text            a string
//                Path            a string with placeholders (Vel::ExpandPath), expanded when it is loaded
//                Boolean         true or false
//                Version         "1.3.0.0": one to four parts, each at most 65535 (a Windows file version)
//                TInstallSupport one of "Both", "AllUser", "ThisUser"
//                Compression     how the payload is compressed: "deflate" (a zip archive) or "lzma" (a solid
//                                archive of LZMA blocks, core/Core.SolidArchive.h)
//                File            a path relative to the definition file; VelsPack packs the file (or folder)
//                                into the installer, the programs get nothing of it
//   Check        Any             no rule beyond the type
//                NotEmpty        a string that must not be empty (blanks alone count as empty)
//                FileName        NotEmpty, and usable as a registry key and file name: none of \ / : * ? " < > |,
//                                no blank at either end
//                RelativePath    a path below the install folder: no drive, no leading delimiter, no "." or
//                                ".." part, every part a name Windows can hold
//                AppModelID      empty, or at most 128 characters without blanks, "..", \ / : * ? " < > |
//                Link            empty, or an http://, https:// or mailto: address without blanks
//                Folder          an absolute folder once expanded: it starts with a placeholder (%NAME% or
//                                shell:NAME) or a drive ("C:\")
//   Installer    AppInfo, Setup  the installer's record that receives the value
//                Stub            the programs read it for themselves (no record field)
//                Packed          VelsPack's business (Type File); not stored in the programs
//   Uninstaller  Uninstaller     the uninstaller's own AppInfo receives it too: both programs must agree on it
//                InstallerOnly   only the installer has it
//   Default      Required        the definition must name the key
//                "text"          the value when the definition leaves the key out
#define VELS_PACKAGE_KEYS(X)                                                                      \
    X(AppName,                     Text,            FileName,     AppInfo, Uninstaller,   Required)  \
    X(AppDescription,              Text,            Any,          AppInfo, InstallerOnly, Required)  \
    X(AppFullName,                 Text,            NotEmpty,     AppInfo, InstallerOnly, Required)  \
    X(AppDataPath,                 Path,            Any,          AppInfo, Uninstaller,   Required)  \
    X(ExeOfPath,                   Text,            RelativePath, AppInfo, Uninstaller,   Required)  \
    X(AppModelID,                  Text,            AppModelID,   AppInfo, Uninstaller,   Required)  \
    X(AppModelCustomIcon,          Text,            Any,          AppInfo, InstallerOnly, Required)  \
    X(AppModelShowSettings,        Boolean,         Any,          AppInfo, InstallerOnly, Required)  \
    X(AppModelUninstallUnregister, Boolean,         Any,          AppInfo, Uninstaller,   Required)  \
    X(ProgramVersion,              Version,         Any,          AppInfo, InstallerOnly, Required)  \
    X(Publisher,                   Text,            NotEmpty,     AppInfo, InstallerOnly, Required)  \
    X(HelpLink,                    Text,            Link,         AppInfo, InstallerOnly, Required)  \
    X(UpdateLink,                  Text,            Link,         AppInfo, InstallerOnly, Required)  \
    X(SupportLink,                 Text,            Link,         AppInfo, InstallerOnly, Required)  \
    X(InstallPathAll,              Path,            Folder,       Setup,   InstallerOnly, Required)  \
    X(InstallPathUser,             Path,            Folder,       Setup,   InstallerOnly, Required)  \
    X(EnableUninstaller,           Boolean,         Any,          Setup,   InstallerOnly, Required)  \
    X(AddRecordToRegistry,         Boolean,         Any,          Setup,   InstallerOnly, Required)  \
    X(InstallSupport,              TInstallSupport, Any,          Setup,   InstallerOnly, Required)  \
    X(CanBeRun,                    Boolean,         Any,          Setup,   Uninstaller,   Required)  \
    X(HasEULA,                     Boolean,         Any,          Setup,   InstallerOnly, Required)  \
    X(AllowCreateShortcut,         Boolean,         Any,          Setup,   InstallerOnly, Required)  \
    X(AllowCustomPath,             Boolean,         Any,          Setup,   InstallerOnly, Required)  \
    X(AllowExtensions,             Boolean,         Any,          Setup,   InstallerOnly, Required)  \
    X(AllowOptions,                Boolean,         Any,          Setup,   InstallerOnly, Required)  \
    X(Compression,                 Compression,     Any,          Stub,    InstallerOnly, "deflate") \
    X(Payload,                     File,            NotEmpty,     Packed,  InstallerOnly, Required)  \
    X(License,                     File,            Any,          Packed,  InstallerOnly, "")        \
    X(Logo,                        File,            NotEmpty,     Packed,  InstallerOnly, Required)  \
    X(Icon,                        File,            Any,          Packed,  InstallerOnly, "")        \
    X(Languages,                   File,            Any,          Packed,  InstallerOnly, "")
