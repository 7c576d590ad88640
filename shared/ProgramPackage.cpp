/*
 * Gives the program its own package: ProgramPackage decodes the resource on first use and keeps
 * it, and the PackageLoad functions turn single values into the types the program works with. A
 * missing or unreadable package ends the program through FatalExit, while a load function passes
 * on the Error of a typed read.
 */
#include "ProgramPackage.h"
#include "Core.Errors.h"
#include "Core.Resources.h"
#include "Core.Strings.h"
#include "InstallerShared.h"
#include "Vel.Files.h"
#include <optional>

namespace Installer {

// A choice is stored by name and read as its position: the names must follow the enumeration.
static_assert(Package::InstallSupportNames[static_cast<size_t>(TInstallSupport::Both)] == "Both");
// Reordering the names or the enumeration alone would silently change what a stored name means;
// these checks stop the build instead.
static_assert(Package::InstallSupportNames[static_cast<size_t>(TInstallSupport::AllUser)] == "AllUser");
static_assert(Package::InstallSupportNames[static_cast<size_t>(TInstallSupport::ThisUser)] == "ThisUser");
static_assert(std::size(Package::InstallSupportNames) == 3);

std::wstring NoPackageMessage() {
    return L"This program carries no package: it is a stub that VelsPack turns into an installer "
           L"(VelsPack <package.json> -o <installer.exe>).";
}

const Package::Values& ProgramPackage() {
    // Filled only by a successful Decode, so the returned reference stays valid and later calls
    // skip the work. The dereference at the end relies on FatalExit not returning.
    static std::optional<Package::Values> package;
    if (package) return *package;
    const std::wstring name = Core::FromUtf8(Package::ResourceName);
    if (!Core::ResourceExists(name)) FatalExit(NoPackageMessage(), ExitDamagedProgram);
    try {
        package = Package::Decode(Core::ResourceBytes(name));
    } catch (const Package::Error& e) {
        FatalExit(L"The package of this program is damaged: " + Core::FromUtf8(e.what()), ExitDamagedProgram);
    } catch (const Core::Exception& e) {
        FatalExit(L"The package of this program cannot be read: " + e.Message(), ExitDamagedProgram);
    }
    return *package;
}

}  // namespace Installer

namespace PackageLoad {

std::wstring LoadText(const Package::Values& values, Package::Key key) { return Core::FromUtf8(values.Text(key)); }

// The package keeps the text as it was packed; expansion happens at each load, on the machine that
// runs the program.
std::wstring LoadPath(const Package::Values& values, Package::Key key) {
    return Vel::ExpandPath(Core::FromUtf8(values.Text(key)));
}

bool LoadBoolean(const Package::Values& values, Package::Key key) { return values.Boolean(key); }

Vel::TVersion LoadVersion(const Package::Values& values, Package::Key key) {
    const auto parts = values.VersionOf(key).Parts;
    return Vel::TVersion::Create(parts[0], parts[1], parts[2], parts[3]);
}

Installer::TInstallSupport LoadTInstallSupport(const Package::Values& values, Package::Key key) {
    // Choice throws for a name outside the list, so the cast gets a valid position: "ThisUser" is
    // 2.
    return static_cast<Installer::TInstallSupport>(values.Choice(key));
}

}  // namespace PackageLoad
