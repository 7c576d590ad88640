#pragma once
// The package this program carries: the PACKAGE resource that VelsPack writes into both programs (its
// format is described in PackageValues.h). A program without one is a stub: it says so and ends.
#include "PackageValues.h"
#include "UninstallRecord.h"
#include "Vel.Version.h"
#include <string>
#include <string_view>

namespace Installer {

// The package of this program, read and checked once. Without a PACKAGE resource, or with a damaged one,
// the program says so (a console line when started from a console, else a dialog; nothing in a silent
// run) and ends with ExitDamagedProgram.
const Package::Values& ProgramPackage();

// The message of a program that carries no package.
std::wstring NoPackageMessage();

}  // namespace Installer

// What a value of each Type of the key table becomes in the programs' records: texts in UTF-16, paths with
// their placeholders expanded, choices as the enumerator at the same position.
namespace PackageLoad {
std::wstring LoadText(const Package::Values& values, Package::Key key);
std::wstring LoadPath(const Package::Values& values, Package::Key key);
bool LoadBoolean(const Package::Values& values, Package::Key key);
Vel::TVersion LoadVersion(const Package::Values& values, Package::Key key);
Installer::TInstallSupport LoadTInstallSupport(const Package::Values& values, Package::Key key);
}  // namespace PackageLoad

// record.key := the package's value of key, as the programs hold it. For the programs' loaders, which
// expand VELS_PACKAGE_KEYS into one of these per key that goes to their records.
#define VELS_PACKAGE_ASSIGN(values, record, key, type) \
    record.key = ::PackageLoad::Load##type(values, ::Package::Key::key);
