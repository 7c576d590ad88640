#include "Core.Strings.h"
#include "InstallerConfig.h"
#include "InstallerStartup.h"
#include <gtest/gtest.h>
#include <windows.h>

using namespace Installer;

namespace {

TEST(InstallerStartup, BooleanTextIsFalseOnlyForFalseAndZero) {
    const struct { const wchar_t* text; bool value; } cases[] = {
        {L"false", false}, {L"FALSE", false}, {L"fAlSe", false}, {L"0", false},
        {L"", true}, {L"no", true}, {L"00", true}, {L" 0", true}, {L"true", true}, {L"1", true},
    };
    for (const auto& c : cases) EXPECT_EQ(BooleanText(c.text), c.value) << c.text;
}

TEST(InstallerStartup, RunModeAndAfterInstallPrecedence) {
    const struct { const wchar_t* line; TRunMode mode; TAfterInstall after; } cases[] = {
        {L"s", TRunMode::Wizard, TAfterInstall::Nothing},
        {L"s -start", TRunMode::Normal, TAfterInstall::Nothing},
        {L"s -silent -start", TRunMode::Silent, TAfterInstall::Nothing},
        {L"s /START /Silent", TRunMode::Silent, TAfterInstall::Nothing},
        {L"s -auto-close", TRunMode::Wizard, TAfterInstall::Close},
        {L"s -closeafterfinish", TRunMode::Wizard, TAfterInstall::Close},
        {L"s -auto-execute -auto-close", TRunMode::Wizard, TAfterInstall::Execute},
        {L"s -auto-close -startafterfinish", TRunMode::Wizard, TAfterInstall::Execute},
    };
    for (const auto& c : cases) {
        const Vel::TCommandLine args(c.line, L"s.exe");
        EXPECT_EQ(ReadRunMode(args), c.mode) << c.line;
        EXPECT_EQ(ReadAfterInstall(args), c.after) << c.line;
    }
}

TEST(InstallerStartup, HelpTextHasEighteenPiecesSeparatedByCarriageReturns) {
    const auto pieces = Core::Split(HelpText, L'\r');
    ASSERT_EQ(pieces.size(), 18u);
    EXPECT_EQ(pieces[0], L"Avalabile Parameters:");
    EXPECT_EQ(pieces[1], L"");
    EXPECT_EQ(pieces[16], L"-option-<ID> <BOOLEAN> --  Set one of the 3 options to a specified boolean value");
    EXPECT_EQ(pieces[17], L"");
    EXPECT_EQ(HelpText.find(L'\n'), std::wstring::npos);
}

TEST(InstallerStartup, InstallPathNeedsAnExistingParentFolder) {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring existing = temp;  // ends with a backslash
    const struct { std::wstring path; bool valid; } cases[] = {
        {existing + L"NewFolder", true},
        {existing + L"NewFolder\\", true},
        {existing + L"Missing\\NewFolder", false},
        {L"", false},
        {L"C:", false},
        {L"relative", false},
    };
    for (const auto& c : cases) EXPECT_EQ(InstallPathParentExists(c.path), c.valid) << c.path;
}

TEST(PackageConfig, LoadsTheDemoPackageAndItsDerivedDefaults) {
    LoadPackageConfig();
    EXPECT_EQ(AppInfo.AppName, L"Fennik Grab");
    EXPECT_EQ(AppInfo.AppFullName, L"Fennik Media Grabber");
    EXPECT_EQ(AppInfo.ExeOfPath, L"FennikGrab.exe");
    EXPECT_EQ(AppInfo.ProgramVersion.ToString(), L"1.3.0.0");
    EXPECT_EQ(AppInfo.AppDataPath.find(L'%'), std::wstring::npos) << AppInfo.AppDataPath;
    EXPECT_TRUE(Core::EndsText(L"\\Veltrin Software\\Fennik Grabber", AppInfo.AppDataPath));
    EXPECT_TRUE(Core::EndsText(L"\\Veltrin Software\\Fennik Grabber", Installer::Setup.InstallPathUser));
    EXPECT_TRUE(Installer::Setup.InstallPath.empty());
    EXPECT_EQ(Installer::Setup.InstallSupport, TInstallSupport::Both);
    EXPECT_EQ(Installer::Setup.InstallPick, TInstallPick::Unset);
    EXPECT_TRUE(Installer::Setup.CreateDesktop);
    EXPECT_TRUE(Installer::Setup.CreateStartMenu);  // no App User Model ID in the demo package
}

TEST(PackageConfig, FetchInstallPathFollowsThePick) {
    LoadPackageConfig();
    Installer::Setup.FetchInstallPath();
    EXPECT_TRUE(Installer::Setup.InstallPath.empty());
    Installer::Setup.InstallPick = TInstallPick::AllUser;
    Installer::Setup.FetchInstallPath();
    EXPECT_EQ(Installer::Setup.InstallPath, Installer::Setup.InstallPathAll);
    Installer::Setup.InstallPick = TInstallPick::User;
    Installer::Setup.FetchInstallPath();
    EXPECT_EQ(Installer::Setup.InstallPath, Installer::Setup.InstallPathUser);
}

TEST(PackageConfig, ExeLocationAndInstallDirExpansion) {
    LoadPackageConfig();
    Installer::Setup.InstallPath = L"C:\\Apps\\Grab";
    EXPECT_EQ(AppInfo.ExeLocation(), L"C:\\Apps\\Grab\\FennikGrab.exe");
    Installer::Setup.InstallPath = L"C:\\Apps\\Grab\\";
    EXPECT_EQ(AppInfo.ExeLocation(), L"C:\\Apps\\Grab\\FennikGrab.exe");
    Installer::Setup.InstallPath = L"C:\\Apps\\Grab";
    EXPECT_EQ(ExpandInstallDir(L"%INSTALLDIR%\\App.ico"), L"C:\\Apps\\Grab\\app.ico");
}

}  // namespace
