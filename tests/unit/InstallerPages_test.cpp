#include "Core.Files.h"
#include "Core.Strings.h"
#include "InstallerConfig.h"
#include "InstallerPages.h"
#include "PackageSheet.h"
#include "TestPackage.h"
#include "Vel.Files.h"
#include "Vel.Languages.AppLocalizations.Global.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>

using namespace Installer;

namespace {

// Restores the package configuration a test changes.
class InstallerPages : public ::testing::Test {
protected:
    // The copies are taken after ApplyPackage, so TearDown returns both globals to their state
    // with the demo package applied, not to what they held before SetUp.
    void SetUp() override {
        ApplyPackage(DemoPackage());
        // The qualifier is needed: ::testing::Test declares a private member called Setup to catch
        // a misspelt SetUp, and an unqualified name inside the fixture would find that one first.
        SavedSetup = Installer::Setup;
        SavedPrevious = PreviousInstall;
    }
    void TearDown() override {
        Installer::Setup = SavedSetup;
        PreviousInstall = SavedPrevious;
    }
    InstallOptions SavedSetup;
    TPreviousInstall SavedPrevious;
};

// GetTempPathW ends its result with a backslash, so callers append a folder name directly.
std::wstring TempFolder() {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    return temp;
}

}  // namespace

// The licence page follows the eula flag alone. The settings page needs a custom path, extensions
// or options, or else shortcut and canRun together: the fifth row has a shortcut but nothing to
// run and expects no page, the sixth has both and expects one.
TEST_F(InstallerPages, LicenceAndSettingsPagesExistOnlyWhenTheyHaveSomethingToShow) {
    struct Case {
        bool eula, path, extensions, options, shortcut, canRun;
        bool license, settings;
    } cases[] = {
        {true, true, false, false, true, true, true, true},
        {false, false, false, false, false, true, false, false},
        {false, false, true, false, false, false, false, true},
        {false, false, false, true, false, false, false, true},
        {false, false, false, false, true, false, false, false},  // shortcuts of nothing runnable
        {false, false, false, false, true, true, false, true},
    };
    // All six flags are written on each pass, so no row inherits a value from the one before.
    for (const Case& c : cases) {
        Installer::Setup.HasEULA = c.eula;
        Installer::Setup.AllowCustomPath = c.path;
        Installer::Setup.AllowExtensions = c.extensions;
        Installer::Setup.AllowOptions = c.options;
        Installer::Setup.AllowCreateShortcut = c.shortcut;
        Installer::Setup.CanBeRun = c.canRun;
        EXPECT_EQ(PageAvailable(PageLicense), c.license);
        EXPECT_EQ(PageAvailable(PageSettings), c.settings);
        // These pages must be available under every flag combination in the table. The cast makes
        // a failure print a number, since a uint8_t would be streamed as a character.
        for (uint8_t page : {1, 2, 3, 6, 7, 8, 9}) EXPECT_TRUE(PageAvailable(page)) << int(page);
    }
}

// Page 0 is its own predecessor, and page 4 leads back to 2, not 3. PreviousPage answers even
// where the button is off: page 7 gives 6 although its back flag is false.
TEST_F(InstallerPages, WayBackAndButtonBarPerPage) {
    struct Case {
        uint8_t page, previous;
        bool language, back, next;
        const wchar_t* caption;
    } cases[] = {
        {0, 0, false, false, false, L"btn_next"},       {1, 0, true, false, true, L"btn_next"},
        {2, 0, true, false, true, L"btn_next"},         {3, 2, false, true, true, L"btn_next"},
        {4, 2, false, true, true, L"btn_next"},         {5, 4, false, true, true, L"btn_next"},
        {6, 5, false, true, true, L"btn_install"},      {7, 6, false, false, false, L"btn_next"},
        {8, 7, false, false, true, L"btn_close"},       {9, 8, false, false, true, L"btn_close"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PreviousPage(c.page), c.previous) << int(c.page);
        const TPageButtons b = ButtonsOfPage(c.page);
        EXPECT_EQ(b.Language, c.language) << int(c.page);
        EXPECT_EQ(b.Previous, c.back) << int(c.page);
        EXPECT_EQ(b.Next, c.next) << int(c.page);
        // Captions are C strings, so they are compared by content; EXPECT_EQ would compare the
        // pointers.
        EXPECT_STREQ(b.NextCaption, c.caption) << int(c.page);
    }
}

TEST_F(InstallerPages, SettingsFolderVerdicts) {
    const std::wstring base = TempFolder() + L"vels-pages-test";
    Core::ForceDirectories(base);
    const std::wstring programFiles = Vel::ExpandEnvironmentPlaceholders(L"%PROGRAMFILES%");
    const std::wstring windows = Vel::ExpandEnvironmentPlaceholders(L"%SYSTEMROOT%");
    // Elevation is passed in, so both outcomes can be checked whatever rights the test runs with.
    // It turns Program Files from AdminRequired into Accepted but doesn't help below the Windows
    // folder. The upper-cased row shows that letter case must not get a path past the rule.
    struct Case {
        std::wstring folder;
        bool elevated;
        TFolderVerdict verdict;
    } cases[] = {
        {base + L"\\App", false, TFolderVerdict::Accepted},
        {base + L"\\New\\Deeper\\App\\", false, TFolderVerdict::Accepted},  // parents made
        {Core::UpperCase(programFiles) + L"\\Vels Refused\\App", false, TFolderVerdict::AdminRequired},
        {programFiles + L"\\Vels Vendor\\App", true, TFolderVerdict::Accepted},
        {windows + L"\\Vels Refused\\App", true, TFolderVerdict::WindowsFolder},
        {L"relative\\App", false, TFolderVerdict::Invalid},
        {L"", false, TFolderVerdict::Invalid},
        {L"C:\\", false, TFolderVerdict::Invalid},
        {L"Q:\\nowhere\\App", false, TFolderVerdict::Invalid},  // no such drive
    };
    for (const Case& c : cases) EXPECT_EQ(CheckSettingsFolder(c.folder, c.elevated), c.verdict) << c.folder;
    EXPECT_TRUE(Core::DirectoryExists(base + L"\\New\\Deeper"));
    // Refused by name: nothing was made for it.
    EXPECT_FALSE(Core::DirectoryExists(windows + L"\\Vels Refused"));
    EXPECT_FALSE(Core::DirectoryExists(programFiles + L"\\Vels Refused"));
    EXPECT_STREQ(VerdictTextKey(TFolderVerdict::AdminRequired), L"cantinstall_txt_adminrequired");
    EXPECT_STREQ(VerdictTextKey(TFolderVerdict::WindowsFolder), L"cantinstall_txt_windowswillnotlikethat");
    EXPECT_STREQ(VerdictTextKey(TFolderVerdict::Invalid), L"cantinstall_txt_invalid");
    ::RemoveDirectoryW((base + L"\\New\\Deeper").c_str());
    ::RemoveDirectoryW((base + L"\\New").c_str());
    ::RemoveDirectoryW((programFiles + L"\\Vels Vendor").c_str());
}

TEST_F(InstallerPages, SettingsFolderRefusesTheFoldersWindowsAndTheUserKeep) {
    using Vel::TUserFolder;
    const std::wstring programFiles = Vel::ExpandEnvironmentPlaceholders(L"%PROGRAMFILES%");
    const std::wstring documents = Vel::UserFolderPath(TUserFolder::Documents);
    struct Case {
        std::wstring folder;
        TFolderVerdict verdict;
    };
    std::vector<Case> cases = {
        {programFiles, TFolderVerdict::ProtectedFolder},  // elevated below: its root is still refused
        {programFiles + L"\\", TFolderVerdict::ProtectedFolder},
        {Core::ExtractFileDir(Vel::UserFolderPath(TUserFolder::Profile)), TFolderVerdict::ProtectedFolder},  // holds it
        {Vel::CommonFolderPath(Vel::TCommonFolder::Desktop), TFolderVerdict::ProtectedFolder},
        {documents + L"\\Vels Pages Test", TFolderVerdict::Accepted},  // a folder of its own inside one is fine
    };
    // The user's folders that Wine's prefix has (it names no Videos folder).
    for (TUserFolder kept : {TUserFolder::Profile, TUserFolder::Documents, TUserFolder::Desktop, TUserFolder::Downloads,
                             TUserFolder::Music, TUserFolder::Pictures, TUserFolder::AppData, TUserFolder::LocalAppData,
                             TUserFolder::Favorites, TUserFolder::Programs})
        cases.push_back({Vel::UserFolderPath(kept), TFolderVerdict::ProtectedFolder});
    for (const Case& c : cases) {
        ASSERT_FALSE(c.folder.empty());
        EXPECT_EQ(CheckSettingsFolder(c.folder, true), c.verdict) << c.folder;
        // Seen before anything else, the Program Files rule still asks for rights first.
        if (Core::StartsText(programFiles, c.folder)) {
            EXPECT_EQ(CheckSettingsFolder(c.folder, false), TFolderVerdict::AdminRequired) << c.folder;
        }
    }
    EXPECT_STREQ(VerdictTextKey(TFolderVerdict::ProtectedFolder), L"cantinstall_txt_protectedfolder");
}

TEST_F(InstallerPages, SubfolderIsTheProgramNameMadeValid) {
    // The colon and the question mark each become an underscore while the space stays. In the next
    // case the trailing backslash must not be doubled.
    EXPECT_EQ(SubfolderFor(L"D:\\Apps", L"Fennik: Grab?"), L"D:\\Apps\\Fennik_ Grab_");
    EXPECT_EQ(SubfolderFor(L"D:\\Apps\\", L"Fennik Grab"), L"D:\\Apps\\Fennik Grab");
}

TEST_F(InstallerPages, SheetListsTheConfigurationUnderHeadingsInEnglish) {
    // English is given for both languages because the expected texts below are literal English.
    Vel::InitializeLanguageManager(Vel::ISO_en, Vel::ISO_en,
                                   std::make_unique<Vel::TLanguageManagerResourceReader>(L"localizations"));
    Installer::Setup.InstallPath = L"C:\\Apps\\Fennik";
    // Cleared so that the first sheet has no update section, which would add an eighth heading.
    PreviousInstall = {};
    auto lines = PackageSheetLines();
    std::vector<std::wstring> headings;
    for (const auto& line : lines)
        if (line.LineKind == TSheetLine::Heading) headings.push_back(line.Text);
    const std::vector<std::wstring> expected = {
        L"Program information",   L"Publisher information", L"App user model ID",     L"Executable information",
        L"Installation options",  L"Installation settings", L"Installer information"};
    EXPECT_EQ(headings, expected);
    // Index 4 is the highest one read below, so a shorter sheet must end the test before that.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[1].Text, L"Program name: " + AppInfo.AppName);
    EXPECT_EQ(lines[3].Text, L"Install path: C:\\Apps\\Fennik");
    EXPECT_EQ(lines[4].Text, L"Version: " + AppInfo.ProgramVersion.ToString());
    // Captures the vector by reference and matches a line's whole text, label included, at any
    // position.
    auto has = [&](const std::wstring& text) {
        for (const auto& line : lines)
            if (line.Text == text) return true;
        return false;
    };
    EXPECT_TRUE(has(L"Add uninstaller: " + std::wstring(Installer::Setup.EnableUninstaller ? L"true" : L"false")));
    EXPECT_TRUE(has(L"Supported installation types: " + std::to_wstring(static_cast<int>(Installer::Setup.InstallSupport))));
    EXPECT_TRUE(has(L"Version: 1.12.0.0"));
    EXPECT_TRUE(has(L"Executable path: " + AppInfo.ExeLocation()));

    // An update adds its own section before the installation settings.
    PreviousInstall.Exists = true;
    PreviousInstall.InstallPath = L"C:\\Old";
    PreviousInstall.Kind = TInstallSupport::ThisUser;
    PreviousInstall.Version = Vel::TVersion::Create(1, 2, 3, 4);
    lines = PackageSheetLines();
    size_t at = 0;
    while (at < lines.size() && lines[at].Text != L"Previous installation (UPDATE)") ++at;
    // Also covers a heading that wasn't found: at then equals the size, and at + 4 can't be below
    // it. Otherwise it guarantees the four lines read next.
    ASSERT_LT(at + 4, lines.size());
    EXPECT_EQ(lines[at].LineKind, TSheetLine::Heading);
    EXPECT_EQ(lines[at + 1].Text, L"Previous location: C:\\Old");
    EXPECT_EQ(lines[at + 2].Text, L"Previous version: 1.2.3.4");
    EXPECT_EQ(lines[at + 3].Text, L"Previous installation type: 2");
    // The next heading directly after three lines proves that the update section holds nothing
    // more.
    EXPECT_EQ(lines[at + 4].Text, L"Installation settings");
    Vel::FreeLanguageManager();
}

TEST_F(InstallerPages, SheetShowsInstallKindsByTheirNumbers) {
    Vel::InitializeLanguageManager(Vel::ISO_en, Vel::ISO_en,
                                   std::make_unique<Vel::TLanguageManagerResourceReader>(L"localizations"));
    // Pins the numeric values of the enumerators, because the sheet prints the number and not a
    // name; reordering them would fail here.
    const struct { TInstallSupport kind; const wchar_t* number; } cases[] = {
        {TInstallSupport::Both, L"0"}, {TInstallSupport::AllUser, L"1"}, {TInstallSupport::ThisUser, L"2"}};
    for (const auto& c : cases) {
        Installer::Setup.InstallSupport = c.kind;
        // Reset on each pass, then given the same kind as Setup, so both sheet lines must carry
        // the same number.
        PreviousInstall = {};
        PreviousInstall.Exists = true;
        PreviousInstall.Kind = c.kind;
        const auto lines = PackageSheetLines();
        auto has = [&](const std::wstring& text) {
            for (const auto& line : lines)
                if (line.Text == text) return true;
            return false;
        };
        EXPECT_TRUE(has(L"Supported installation types: " + std::wstring(c.number))) << c.number;
        EXPECT_TRUE(has(L"Previous installation type: " + std::wstring(c.number))) << c.number;
    }
    Vel::FreeLanguageManager();
}
