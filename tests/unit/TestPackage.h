/*
 * Builds one ready-made set of package values for tests: a table of key and text pairs is stored
 * with Set, then the filled set goes through Encode and Decode, and the decoded copy is what the
 * caller gets. A test that uses it therefore depends on the codec as well as on the table.
 */
#pragma once
// The demo package's values (resources/package/package.json) as the programs receive them: through the
// PACKAGE resource format, encoded and decoded again.
#include "PackageValues.h"
#include <utility>

inline Package::Values DemoPackage() {
    using K = Package::Key;
    // The switches and the version are plain text like the rest, and folder variables such as
    // %APPDATA% are stored unexpanded.
    const std::pair<K, const char*> values[] = {
        {K::AppName, "Fennik Grab"},
        {K::AppDescription, "Fennik Media Grab"},
        {K::AppFullName, "Fennik Media Grabber"},
        {K::AppDataPath, "%APPDATA%\\Veltrin Software\\Fennik Grabber"},
        {K::ExeOfPath, "FennikGrab.exe"},
        {K::AppModelID, ""},
        {K::AppModelCustomIcon, ""},
        {K::AppModelShowSettings, "false"},
        {K::AppModelUninstallUnregister, "true"},
        {K::ProgramVersion, "1.3.0.0"},
        {K::Publisher, "Veltrin Software"},
        {K::HelpLink, "https://veltrin.example/fennik-grab"},
        {K::UpdateLink, "https://veltrin.example/fennik-grab"},
        {K::SupportLink, "https://veltrin.example/contact"},
        {K::InstallPathAll, "%PROGRAMFILES%\\Veltrin Software\\Fennik Grabber"},
        {K::InstallPathUser, "%LOCALAPPDATA%\\Veltrin Software\\Fennik Grabber"},
        {K::EnableUninstaller, "true"},
        {K::AddRecordToRegistry, "true"},
        {K::InstallSupport, "Both"},
        {K::CanBeRun, "true"},
        {K::HasEULA, "true"},
        {K::AllowCreateShortcut, "true"},
        {K::AllowCustomPath, "true"},
        {K::AllowExtensions, "false"},
        {K::AllowOptions, "false"},
        {K::Compression, "deflate"},
    };
    Package::Values package;
    for (const auto& [key, text] : values) package.Set(key, text);
    // Returning the decoded copy, not package itself, lets a value lost or changed by the codec
    // show up in the test that reads it.
    return Package::Decode(Package::Encode(package));
}
