/*
 * Checks the decisions an installer run starts from: how the command line picks the run mode and
 * the action after installing, which texts and folders are accepted, and what a package puts into
 * AppInfo and Installer::Setup. Most tests walk a table of inputs and expected results, and name
 * the failing row in the message. The PackageConfig tests share those two global objects, which no
 * fixture resets, so a test that reads them calls ApplyPackage first and then changes only what it
 * needs. The folder tests work on real files below the temporary folder.
 */
#include "Core.Strings.h"
#include "InstallerConfig.h"
#include "InstallerStartup.h"
#include "Core.Files.h"
#include "TestPackage.h"
#include "Vel.Files.h"
#include "Vel.SafeDelete.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <vector>

using namespace Installer;

namespace {

// Text is false only as "false" in whatever letter case or as exactly "0". The rows "00" and " 0"
// show that the text is neither read as a number nor trimmed, and empty text counts as true.
TEST(InstallerStartup, BooleanTextIsFalseOnlyForFalseAndZero) {
    const struct { const wchar_t* text; bool value; } cases[] = {
        {L"false", false}, {L"FALSE", false}, {L"fAlSe", false}, {L"0", false},
        {L"", true}, {L"no", true}, {L"00", true}, {L" 0", true}, {L"true", true}, {L"1", true},
    };
    for (const auto& c : cases) EXPECT_EQ(BooleanText(c.text), c.value) << c.text;
}

// Silent wins over start in either order, and Execute wins over Close in either order; with none
// of these switches the result is Wizard and Nothing. Both functions read the same line, so each
// row also shows that a switch for one leaves the other at its default. Switches may begin with
// '-' or '/' and ignore letter case.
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

TEST(InstallerStartup, HelpTextHasNineteenPiecesSeparatedByCarriageReturns) {
    const auto pieces = Core::Split(HelpText, L'\r');
    // This has to be an ASSERT: with fewer pieces the indexes below, up to 18, would read past the
    // end of the vector.
    ASSERT_EQ(pieces.size(), 19u);
    EXPECT_EQ(pieces[0], L"Avalabile Parameters:");
    // An empty piece comes from two returns in a row, here the blank line after the heading. The
    // empty last piece means that the text ends with a return.
    EXPECT_EQ(pieces[1], L"");
    EXPECT_EQ(pieces[16], L"-option-<ID> <BOOLEAN> --  Set one of the 3 options to a specified boolean value");
    EXPECT_EQ(pieces[17], L"-log <FILE> -- Append a log of the run to a file");
    EXPECT_EQ(pieces[18], L"");
    EXPECT_EQ(HelpText.find(L'\n'), std::wstring::npos);
}

// Only the parent has to be there, since the install folder itself may still have to be made. A
// closing backslash must not shift the question one level down: "NewFolder\" is judged by the
// temporary folder, not by NewFolder, which the test never creates. Text that names no parent,
// such as "C:" or "relative", is refused.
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

TEST(InstallerStartup, OnlyAFolderOfTheProductsOwnFilesCountsAsItsLeftovers) {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"vels-leftovers-" + std::to_wstring(::GetCurrentProcessId());
    // The payload is written with '/' and marks a folder by a closing '/', while the folder on
    // disk is walked with '\'. The second row below therefore needs a comparison that ignores both
    // the kind of slash and the letter case.
    const std::vector<std::wstring> payload = {L"FennikGrab.exe", L"docs/", L"docs/README.txt",
                                               L"data/presets/default.json"};
    // What the folder holds: files, and folders where the name ends with '\'.
    const struct {
        // Uninstall.exe is accepted although the payload does not list it, and payload files may
        // be missing. The folder data\presets is not listed either; it belongs to the product
        // because a listed file lies below it.
        std::vector<std::wstring> entries;
        bool leftovers;
    } cases[] = {
        {{L"Uninstall.exe", L"FennikGrab.exe"}, true},
        {{L"uninstall.EXE", L"fennikgrab.exe", L"DOCS\\readme.txt", L"data\\presets\\default.json"}, true},
        {{L"Uninstall.exe", L"FennikGrab.exe", L"docs\\", L"data\\presets\\"}, true},  // emptied folders
        {{L"Uninstall.exe", L"FennikGrab.exe", L"thesis.docx"}, false},
        {{L"Uninstall.exe", L"FennikGrab.exe", L"docs\\notes.txt"}, false},  // a foreign name in our folder
        {{L"Uninstall.exe", L"FennikGrab.exe", L"Projects\\"}, false},
        {{L"Uninstall.exe", L"FennikGrab.exe", L"data\\presets\\default.json\\"}, false},  // a folder, not the file
        {{L"FennikGrab.exe", L"docs\\README.txt"}, false},                  // not without our uninstaller
        {{L"Uninstall.exe", L"docs\\README.txt"}, false},                   // nor without the program
        {{L"Uninstall.exe", L"FennikGrab.exe\\"}, false},
    };
    for (const auto& c : cases) {
        std::wstring layout;
        for (const auto& entry : c.entries) layout += entry + L" ";
        SCOPED_TRACE(layout);
        // Each row needs an empty start, or files of the row before would decide its result. On
        // the first row there is normally no folder yet, so the delete must also report success
        // when it finds nothing.
        ASSERT_TRUE(Vel::DeleteFolderTree(folder));
        Core::ForceDirectories(folder);
        for (const auto& entry : c.entries) {
            const std::wstring path = folder + L"\\" + entry;
            // The closing backslash decides what is made, so "default.json\" becomes a folder that
            // carries the name of a payload file.
            if (entry.back() == L'\\') {
                Core::ForceDirectories(path);
            } else {
                // For an entry without a subfolder this is the test folder itself, which already
                // exists; the call must accept that.
                Core::ForceDirectories(Core::ExtractFileDir(path));
                Core::WriteFileBytes(path, "x");
            }
        }
        EXPECT_EQ(HoldsOnlyProductLeftovers(folder, payload, L"FennikGrab.exe"), c.leftovers);
    }
    // The program must be one of the payload's files, and a payload that could not be read marks nothing.
    ASSERT_TRUE(Vel::DeleteFolderTree(folder));
    Core::ForceDirectories(folder);
    for (const wchar_t* name : {L"Uninstall.exe", L"FennikGrab.exe", L"Other.exe"})
        Core::WriteFileBytes(folder + L"\\" + name, "x");
    // The same three files are judged three times, so only the arguments can change the answer.
    // Here Other.exe is on disk but not in the payload, which rules it out as the program.
    EXPECT_FALSE(HoldsOnlyProductLeftovers(folder, payload, L"Other.exe"));
    // An empty payload must not be taken as "nothing foreign found", or a package that failed to
    // load would mark the folder as leftovers.
    EXPECT_FALSE(HoldsOnlyProductLeftovers(folder, {}, L"FennikGrab.exe"));
    // Once the payload lists Other.exe the same folder passes, which shows that the two refusals
    // above came from the list and not from the files.
    EXPECT_TRUE(HoldsOnlyProductLeftovers(folder, {L"FennikGrab.exe", L"Other.exe"}, L"Other.exe"));
    EXPECT_TRUE(Vel::DeleteFolderTree(folder));
}

TEST(PackageConfig, LoadsTheDemoPackageAndItsDerivedDefaults) {
    ApplyPackage(DemoPackage());
    EXPECT_EQ(AppInfo.AppName, L"Fennik Grab");
    EXPECT_EQ(AppInfo.AppFullName, L"Fennik Media Grabber");
    EXPECT_EQ(AppInfo.ExeOfPath, L"FennikGrab.exe");
    EXPECT_EQ(AppInfo.ProgramVersion.ToString(), L"1.3.0.0");
    // No percent sign may remain, so the environment variable in the path was expanded during the
    // load. The next checks compare only the end of the path, because its beginning differs from
    // user to user.
    EXPECT_EQ(AppInfo.AppDataPath.find(L'%'), std::wstring::npos) << AppInfo.AppDataPath;
    EXPECT_TRUE(Core::EndsText(L"\\Veltrin Software\\Fennik Grabber", AppInfo.AppDataPath));
    // Setup needs its namespace here: a test body is a member function of a class derived from
    // googletest's Test, which has a member named Setup that the bare name would find first.
    EXPECT_TRUE(Core::EndsText(L"\\Veltrin Software\\Fennik Grabber", Installer::Setup.InstallPathUser));
    // The package supports both kinds of installation, so the pick is still open and no install
    // path can be settled yet.
    EXPECT_TRUE(Installer::Setup.InstallPath.empty());
    EXPECT_EQ(Installer::Setup.InstallSupport, TInstallSupport::Both);
    EXPECT_EQ(Installer::Setup.InstallPick, TInstallPick::Unset);
    EXPECT_TRUE(Installer::Setup.CreateDesktop);
    EXPECT_TRUE(Installer::Setup.CreateStartMenu);  // no App User Model ID in the demo package
}

// The tables hold references to the global fields, so one row serves to spoil a field, to check it
// and to name it in the message. A field without a row is not covered, so a new key needs its row
// here.
TEST(PackageConfig, EveryKeyOfTheDemoDefinitionReachesItsField) {
    // Each field first holds something else, so one the load leaves alone shows. The fields the package
    // does not fix (the last rows) are reset by the load.
    const struct { const char* field; std::wstring& value; std::wstring expected; } texts[] = {
        {"AppName", AppInfo.AppName, L"Fennik Grab"},
        {"AppDescription", AppInfo.AppDescription, L"Fennik Media Grab"},
        {"AppFullName", AppInfo.AppFullName, L"Fennik Media Grabber"},
        {"AppDataPath", AppInfo.AppDataPath, Vel::ExpandPath(L"%APPDATA%\\Veltrin Software\\Fennik Grabber")},
        {"ExeOfPath", AppInfo.ExeOfPath, L"FennikGrab.exe"},
        {"AppModelID", AppInfo.AppModelID, L""},
        {"AppModelCustomIcon", AppInfo.AppModelCustomIcon, L""},
        {"Publisher", AppInfo.Publisher, L"Veltrin Software"},
        {"HelpLink", AppInfo.HelpLink, L"https://veltrin.example/fennik-grab"},
        {"UpdateLink", AppInfo.UpdateLink, L"https://veltrin.example/fennik-grab"},
        {"SupportLink", AppInfo.SupportLink, L"https://veltrin.example/contact"},
        {"InstallPathAll", Installer::Setup.InstallPathAll,
         Vel::ExpandPath(L"%PROGRAMFILES%\\Veltrin Software\\Fennik Grabber")},
        {"InstallPathUser", Installer::Setup.InstallPathUser,
         Vel::ExpandPath(L"%LOCALAPPDATA%\\Veltrin Software\\Fennik Grabber")},
        {"AppLaunchArguments", AppInfo.AppLaunchArguments, L""},
        {"InstallPath", Installer::Setup.InstallPath, L""},
        {"RegistryRecord", Installer::Setup.RegistryRecord, L""},
        {"RegistryHIVE", Installer::Setup.RegistryHIVE, L""},
    };
    const struct { const char* field; bool& value; bool expected; } flags[] = {
        {"AppModelShowSettings", AppInfo.AppModelShowSettings, false},
        {"AppModelUninstallUnregister", AppInfo.AppModelUninstallUnregister, true},
        {"EnableUninstaller", Installer::Setup.EnableUninstaller, true},
        {"AddRecordToRegistry", Installer::Setup.AddRecordToRegistry, true},
        {"CanBeRun", Installer::Setup.CanBeRun, true},
        {"HasEULA", Installer::Setup.HasEULA, true},
        {"AllowCreateShortcut", Installer::Setup.AllowCreateShortcut, true},
        {"AllowCustomPath", Installer::Setup.AllowCustomPath, true},
        {"AllowExtensions", Installer::Setup.AllowExtensions, false},
        {"AllowOptions", Installer::Setup.AllowOptions, false},
        {"Option1", Installer::Setup.Option1, false},
        {"Option2", Installer::Setup.Option2, false},
        {"Option3", Installer::Setup.Option3, false},
        {"Extension1", Installer::Setup.Extension1, false},
        {"Extension2", Installer::Setup.Extension2, false},
        {"Extension3", Installer::Setup.Extension3, false},
    };
    for (const auto& t : texts) t.value = L"left over";
    // The opposite of the expected value is the only start that exposes a flag the load skips; a
    // fixed start value would hide it in half of the cases.
    for (const auto& f : flags) f.value = !f.expected;
    AppInfo.ProgramVersion = Vel::TVersion::Create(9, 9, 9, 9);
    Installer::Setup.InstallSupport = TInstallSupport::ThisUser;

    ApplyPackage(DemoPackage());

    for (const auto& t : texts) EXPECT_EQ(t.value, t.expected) << t.field;
    for (const auto& f : flags) EXPECT_EQ(f.value, f.expected) << f.field;
    EXPECT_EQ(AppInfo.ProgramVersion, Vel::TVersion::Create(1, 3, 0, 0));
    EXPECT_EQ(Installer::Setup.InstallSupport, TInstallSupport::Both);
}

TEST(PackageConfig, AnotherPackageGivesItsOwnValuesAndDefaults) {
    Package::Values package = DemoPackage();
    package.Set(Package::Key::AppName, "Kestrel Notes \xC3\xA9");
    package.Set(Package::Key::AppModelID, "Kestrel.Notes");
    package.Set(Package::Key::ProgramVersion, "2.4.0.65535");
    package.Set(Package::Key::InstallSupport, "ThisUser");
    package.Set(Package::Key::InstallPathUser, "C:\\Apps\\Kestrel");
    package.Set(Package::Key::AllowCreateShortcut, "true");
    // The trip through Encode and Decode shows that the changed values survive the stored form:
    // the UTF-8 bytes C3 A9 come back as the single character U+00E9, and the version part 65535,
    // the largest 16-bit number, is not cut.
    ApplyPackage(Package::Decode(Package::Encode(package)));
    EXPECT_EQ(AppInfo.AppName, L"Kestrel Notes \u00E9");
    EXPECT_EQ(AppInfo.ProgramVersion, Vel::TVersion::Create(2, 4, 0, 65535));
    EXPECT_EQ(Installer::Setup.InstallSupport, TInstallSupport::ThisUser);
    // With only one kind supported there is nothing to ask, so the load itself sets the pick.
    EXPECT_EQ(Installer::Setup.InstallPick, TInstallPick::User);
    EXPECT_EQ(Installer::Setup.InstallPathUser, L"C:\\Apps\\Kestrel");
    EXPECT_TRUE(Installer::Setup.CreateDesktop);
    EXPECT_FALSE(Installer::Setup.CreateStartMenu) << "the App User Model registration makes the Start-menu entry";
    // Puts the demo values back for whatever test runs next. The checks above are EXPECTs, so this
    // line is reached even when one of them fails.
    ApplyPackage(DemoPackage());
}

TEST(PackageConfig, ASupportValueTurnsIntoThePickOfTheSameKind) {
    const struct { const char* name; TInstallSupport support; TInstallPick pick; } cases[] = {
        {"Both", TInstallSupport::Both, TInstallPick::Unset},
        {"AllUser", TInstallSupport::AllUser, TInstallPick::AllUser},
        {"ThisUser", TInstallSupport::ThisUser, TInstallPick::User},
    };
    for (const auto& c : cases) EXPECT_EQ(PickOf(c.support), c.pick) << c.name;
}

TEST(PackageConfig, FetchInstallPathFollowsThePick) {
    ApplyPackage(DemoPackage());
    Installer::Setup.FetchInstallPath();
    EXPECT_TRUE(Installer::Setup.InstallPath.empty());
    Installer::Setup.InstallPick = TInstallPick::AllUser;
    Installer::Setup.FetchInstallPath();
    EXPECT_EQ(Installer::Setup.InstallPath, Installer::Setup.InstallPathAll);
    // InstallPath is already filled from the step before, so this also shows that a changed pick
    // replaces an earlier path.
    Installer::Setup.InstallPick = TInstallPick::User;
    Installer::Setup.FetchInstallPath();
    EXPECT_EQ(Installer::Setup.InstallPath, Installer::Setup.InstallPathUser);
}

TEST(PackageConfig, ExeLocationAndInstallDirExpansion) {
    ApplyPackage(DemoPackage());
    Installer::Setup.InstallPath = L"C:\\Apps\\Grab";
    EXPECT_EQ(AppInfo.ExeLocation(), L"C:\\Apps\\Grab\\FennikGrab.exe");
    // With or without a closing backslash on the install path, exactly one separator must stand
    // before the program name.
    Installer::Setup.InstallPath = L"C:\\Apps\\Grab\\";
    EXPECT_EQ(AppInfo.ExeLocation(), L"C:\\Apps\\Grab\\FennikGrab.exe");
    Installer::Setup.InstallPath = L"C:\\Apps\\Grab";
    // The inserted install path keeps its capitals while the rest of the text comes back in lower
    // case: "App.ico" turns into "app.ico", but "Apps\Grab" stays.
    EXPECT_EQ(ExpandInstallDir(L"%INSTALLDIR%\\App.ico"), L"C:\\Apps\\Grab\\app.ico");
}

}  // namespace
