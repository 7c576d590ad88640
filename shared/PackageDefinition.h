#pragma once
// The package identity both programs are built with. The values come from the package definition file,
// turned into C++ by the build (one generated source per package); nothing here is edited by hand. The keys
// and where each one goes are listed once, in PackageKeys.h.
#include "PackageKeys.h"
#include "UninstallRecord.h"
#include "Vel.Files.h"
#include "Vel.Version.h"
#include <string>

namespace PackageDefinition {

// How a value of each Type of the key table is compiled in.
namespace Types {
using Text = const wchar_t*;
using Path = const wchar_t*;
using Boolean = bool;
using Version = Vel::TVersion;
using TInstallSupport = Installer::TInstallSupport;
}  // namespace Types

// One constant per compiled-in key; the Packed keys are the build's and have none.
#define VELS_PACKAGE_DECLARE_AppInfo(key, type) extern const Types::type key;
#define VELS_PACKAGE_DECLARE_Setup(key, type) extern const Types::type key;
#define VELS_PACKAGE_DECLARE_Packed(key, type)
#define VELS_PACKAGE_DECLARE(key, type, check, installer, uninstaller) VELS_PACKAGE_DECLARE_##installer(key, type)
VELS_PACKAGE_KEYS(VELS_PACKAGE_DECLARE)
#undef VELS_PACKAGE_DECLARE
#undef VELS_PACKAGE_DECLARE_Packed
#undef VELS_PACKAGE_DECLARE_Setup
#undef VELS_PACKAGE_DECLARE_AppInfo

// What a value of each Type becomes in the programs' records: paths get their placeholders expanded.
inline std::wstring LoadText(Types::Text value) { return value; }
inline std::wstring LoadPath(Types::Path value) { return Vel::ExpandPath(value); }
inline bool LoadBoolean(Types::Boolean value) { return value; }
inline Vel::TVersion LoadVersion(const Types::Version& value) { return value; }
inline Installer::TInstallSupport LoadTInstallSupport(Types::TInstallSupport value) { return value; }

}  // namespace PackageDefinition

// record.key := the compiled-in value of key, as the programs hold it. For the programs' loaders, which
// expand VELS_PACKAGE_KEYS into one of these per key that goes to their records.
#define VELS_PACKAGE_ASSIGN(record, key, type) \
    record.key = ::PackageDefinition::Load##type(::PackageDefinition::key);
