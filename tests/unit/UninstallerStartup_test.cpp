/*
 * Fills the global AppInfo from the record of a previous install, once for a single user and once
 * for the whole machine, and checks each field against its source, the shared definition or the
 * record. AppInfo is set to wrong values before each round, so no result can be left over from the
 * round before.
 */
#include "UninstallerStartup.h"
#include "Vel.Files.h"
#include <gtest/gtest.h>

using namespace Uninstaller;

namespace {

TEST(UninstallerAppInfo, TheSharedKeysAndTheRecordFillIt) {
    const std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fennik Grab";
    const struct {
        Installer::TInstallSupport kind;
        // One path lacks the closing backslash and the other has it; the exe location must hold a
        // single one in both.
        const wchar_t* installPath;
        const wchar_t* exeLocation;
        bool userInstall;
        const wchar_t* hive;
    } cases[] = {
        {Installer::TInstallSupport::ThisUser, L"C:\\Users\\me\\Grab", L"C:\\Users\\me\\Grab\\FennikGrab.exe", true,
         L"HKEY_CURRENT_USER"},
        {Installer::TInstallSupport::AllUser, L"C:\\Program Files\\Grab\\", L"C:\\Program Files\\Grab\\FennikGrab.exe",
         false, L"HKEY_LOCAL_MACHINE"},
    };
    // The flags start as the opposite of what is expected, as a bool has no third value to show
    // that it was skipped.
    for (const auto& c : cases) {
        // Each field first holds something else, so one the fill leaves alone shows.
        AppInfo = TAppInfo{.AppName = L"left",
                           .InstallPath = L"left",
                           .AppDataPath = L"left",
                           .ExeLocation = L"left",
                           .CanBeRun = false,
                           .ExeOfPath = L"left",
                           .AppModelID = L"left",
                           .AppModelUninstallUnregister = false,
                           .UserInstall = !c.userInstall,
                           .RegistryRecord = L"left",
                           .RegistryHIVE = L"left",
                           .RemoveProgramData = false};
        Installer::TPreviousInstall record;
        record.Exists = true;
        record.InstallPath = c.installPath;
        record.Kind = c.kind;
        FillAppInfo(record);

        SCOPED_TRACE(c.installPath);
        // The keys the uninstaller shares with the installer, from the demo definition.
        EXPECT_EQ(AppInfo.AppName, L"Fennik Grab");
        EXPECT_EQ(AppInfo.ExeOfPath, L"FennikGrab.exe");
        EXPECT_EQ(AppInfo.AppDataPath, Vel::ExpandPath(L"%APPDATA%\\Veltrin Software\\Fennik Grabber"));
        // Guards the check above: if the expansion did nothing, both sides would hold the same
        // unexpanded text and still match.
        EXPECT_EQ(AppInfo.AppDataPath.find(L'%'), std::wstring::npos);
        EXPECT_TRUE(AppInfo.CanBeRun);
        EXPECT_EQ(AppInfo.AppModelID, L"");
        EXPECT_TRUE(AppInfo.AppModelUninstallUnregister);
        // The rest from the record.
        EXPECT_EQ(AppInfo.InstallPath, c.installPath);
        EXPECT_EQ(AppInfo.ExeLocation, c.exeLocation);
        EXPECT_EQ(AppInfo.UserInstall, c.userInstall);
        EXPECT_EQ(AppInfo.RegistryRecord, key);
        // The hive follows the kind of install, while the key path above is the same for both.
        EXPECT_EQ(AppInfo.RegistryHIVE, c.hive);
        EXPECT_TRUE(AppInfo.RemoveProgramData);
    }
}

}  // namespace
