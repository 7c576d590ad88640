#include "Vel.Files.h"
#include "Core.Errors.h"
#include "Core.Handles.h"
#include "Core.Strings.h"
#include "TestLinks.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <algorithm>
#include <optional>

using namespace Vel;
using TestLinks::ScratchFolder;

namespace {

// The first word names the hive and the rest the key, so UserShellFolders is "Shell Folders" under
// the current user and UserUserShellFolders is "User Shell Folders" there. Swapping the two would
// turn round the order of precedence tested below.
const wchar_t MachineShellFolders[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const wchar_t UserShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const wchar_t MachineUserShellFolders[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const wchar_t UserUserShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// 32768 characters hold the longest value Windows allows. An unset variable and an empty one both
// give an empty string here.
std::wstring Env(const wchar_t* name) {
    wchar_t buffer[32768];
    const DWORD n = ::GetEnvironmentVariableW(name, buffer, 32768);
    // On success the API returns the length without the closing null. For a value that does not
    // fit it returns the size needed instead, which would read past the buffer if used as a
    // length.
    return std::wstring(buffer, n < 32768 ? n : 0);
}

// A registry string read straight through the API, for comparison.
std::optional<std::wstring> RawString(HKEY hive, const wchar_t* key, const wchar_t* name) {
    wchar_t buffer[2048];
    DWORD size = sizeof(buffer);
    // RRF_NOEXPAND keeps %NAME% parts as they are stored. A missing value, one that is not text
    // and one larger than the buffer all give nullopt.
    if (::RegGetValueW(hive, key, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, buffer, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // RegGetValueW sees to the closing null itself, so no length is needed.
    return std::wstring(buffer);
}

// Sets environment variables for one test and restores them afterwards.
class EnvironmentTest : public ::testing::Test {
protected:
    void Set(const wchar_t* name, const wchar_t* value) {
        // Must run before the change. Asked with no buffer, the API returns the size including the
        // null: at least 1 for a set variable, even an empty one, and 0 for an unset one. Env
        // alone could not tell those two apart.
        FSaved.push_back({name, ::GetEnvironmentVariableW(name, nullptr, 0) ? std::optional(Env(name)) : std::nullopt});
        ::SetEnvironmentVariableW(name, value);
    }
    void TearDown() override {
        // Backwards, so that a variable set twice ends with its oldest value: after a change from
        // a to b to c the list holds a, b, and the restore writes b, then a. A null removes what
        // was unset before.
        for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it)
            ::SetEnvironmentVariableW(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
    }
private:
    std::vector<std::pair<std::wstring, std::optional<std::wstring>>> FSaved;
};

// ---------------------------------------------------------------- %NAME% placeholders

class EnvironmentPlaceholders : public EnvironmentTest {
protected:
    void SetUp() override {
        Set(L"VELS_A", L"alpha");
        Set(L"VELS_B", L"beta");
        Set(L"VELS_C", L"[%VELS_A%]");  // a value that itself looks like a placeholder
        Set(L"VELS_EMPTY", L"");
        // Null removes the variable, so this name is unset even if the machine has it.
        Set(L"VELS_UNSET", nullptr);
    }
};

TEST_F(EnvironmentPlaceholders, Table) {
    const std::wstring appData = Env(L"APPDATA");
    ASSERT_FALSE(appData.empty());
    struct Case { const wchar_t* in; std::wstring out; };
    // A closing sign also opens the next pair. In %VELS_A%VELS_B% the signs stand at 0, 7 and 14,
    // giving the pairs 0-7 and 7-14; the first leaves alphaVELS_B%, where %VELS_B% is no longer
    // found. In %VELS_C%;%VELS_A% the first pair gives [%VELS_A%];%VELS_A%, and the later %VELS_A%
    // pair then replaces the copy in the brackets.
    const Case cases[] = {
        {L"%APPDATA%\\X", appData + L"\\X"},
        {L"%appdata%\\X", appData + L"\\X"},
        {L"%NOSUCHVAR%\\X", L"%NOSUCHVAR%\\X"},
        {L"%VELS_UNSET%\\X", L"%VELS_UNSET%\\X"},
        {L"%VELS_EMPTY%\\X", L"%VELS_EMPTY%\\X"},       // empty value: text stays
        {L"100%", L"100%"},
        {L"%%", L"%%"},
        {L"%", L"%"},
        {L"", L""},
        {L"%VELS_A", L"%VELS_A"},
        {L"%VELS_A%%VELS_B%", L"alphabeta"},           // pairs %VELS_A%, %%, %VELS_B%
        {L"%VELS_A%\\%VELS_B%", L"alpha\\beta"},
        {L"x%vels_a%y%Vels_B%z", L"xalphaybetaz"},
        {L"%VELS_A%-%vels_a%", L"alpha-alpha"},         // each occurrence has its own pair
        {L"%VELS_A%VELS_B%", L"alphaVELS_B%"},          // second pair %VELS_B% is no text of its own
        {L"50% of %VELS_A%", L"50% of alpha"},          // "% of %" names nothing; its closing sign opens the next pair
        {L"%VELS_C%", L"[%VELS_A%]"},                    // inserted text is not scanned again
        {L"C:\\%VELS_C%\\%VELS_B%", L"C:\\[%VELS_A%]\\beta"},
        // The scan reads the input but replaces the first match in the result, which may be
        // the inserted copy.
        {L"%VELS_C%;%VELS_A%", L"[alpha];%VELS_A%"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandEnvironmentPlaceholders(c.in), c.out) << c.in;
}

TEST_F(EnvironmentPlaceholders, SystemDriveIsTheExpandedVariable) {
    EXPECT_EQ(SystemDrive(), Env(L"SYSTEMDRIVE"));
    EXPECT_EQ(SystemDrive().size(), 2u);
    EXPECT_EQ(SystemDrive()[1], L':');
    // Changed while the program runs: the next call must show it, so the drive may not be cached.
    Set(L"SYSTEMDRIVE", L"Q:");
    EXPECT_EQ(SystemDrive(), L"Q:");
}

// ---------------------------------------------------------------- shell: placeholders

// Scratch values in the real "Shell Folders" keys, removed again afterwards.
class ShellFolders : public EnvironmentTest {
protected:
    void SetUp() override { Set(L"VELS_A", L"alpha"); }
    void Write(HKEY hive, const wchar_t* key, const wchar_t* name, DWORD type, const void* data, DWORD size) {
        // Keeps a real value from being overwritten and then deleted by TearDown. As an ASSERT in
        // a helper it leaves just the helper, not the test that called it.
        ASSERT_FALSE(RawString(hive, key, name)) << "value already exists";
        ASSERT_EQ(::RegSetKeyValueW(hive, key, name, type, data, size), ERROR_SUCCESS);
        // Noted after the write has succeeded, so TearDown deletes just what was added. The
        // pointers are kept, not the text, so key and name must live until then, as literals do.
        FWritten.push_back({hive, key, name});
    }
    void WriteText(HKEY hive, const wchar_t* key, const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
        // The registry counts bytes and wants the closing null in the size: "ab" gives (2 + 1) * 2
        // = 6.
        Write(hive, key, name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    void TearDown() override {
        for (const auto& w : FWritten) ::RegDeleteKeyValueW(w.hive, w.key, w.name);
        // Called by hand, since this override replaces the one that restores the variables.
        EnvironmentTest::TearDown();
    }
private:
    struct Written { HKEY hive; const wchar_t* key; const wchar_t* name; };
    std::vector<Written> FWritten;
};

TEST_F(ShellFolders, ExistingValuesOfBothKeys) {
    const auto desktop = RawString(HKEY_CURRENT_USER, UserShellFolders, L"Desktop");
    const auto startMenu = RawString(HKEY_CURRENT_USER, UserShellFolders, L"Start Menu");
    const auto commonPrograms = RawString(HKEY_LOCAL_MACHINE, MachineShellFolders, L"Common Programs");
    // The cases dereference these, which needs them to hold a value.
    ASSERT_TRUE(desktop && startMenu && commonPrograms);
    struct Case { const wchar_t* in; std::wstring out; };
    const Case cases[] = {
        {L"shell:Desktop", *desktop},
        {L"shell:desktop", *desktop},
        {L"shell:DESKTOP\\a.lnk", *desktop + L"\\a.lnk"},
        {L"SHELL:Desktop", L"SHELL:Desktop"},  // the marker itself is lower case only
        {L"Shell:Desktop", L"Shell:Desktop"},
        {L"shell:Start Menu\\Programs", *startMenu + L"\\Programs"},
        {L"shell:Common Programs\\App", *commonPrograms + L"\\App"},
        {L"shell:desktop;shell:Desktop", *desktop + L";" + *desktop},  // every occurrence
        {L"shell:NoSuchFolder\\x", L"shell:NoSuchFolder\\x"},
        {L"C:\\plain\\path", L"C:\\plain\\path"},
        {L"shell:Desktop\\%VELS_A%", *desktop + L"\\%VELS_A%"},  // no %NAME% expansion here
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandShellFolders(c.in), c.out) << c.in;
    EXPECT_EQ(ExpandPath(L"shell:Desktop\\%VELS_A%"), *desktop + L"\\alpha");
}

TEST_F(ShellFolders, MachineKeyIsReadFirst) {
    // Writing under HKEY_LOCAL_MACHINE normally takes administrator rights; without them the
    // helper's assertion fails.
    WriteText(HKEY_LOCAL_MACHINE, MachineShellFolders, L"Vels Probe Both", L"C:\\FromMachine");
    WriteText(HKEY_CURRENT_USER, UserShellFolders, L"Vels Probe Both", L"C:\\FromUser");
    // Has no counterpart written under the machine key, so finding it takes the step on to the
    // user's key.
    WriteText(HKEY_CURRENT_USER, UserShellFolders, L"Vels Probe User", L"C:\\OnlyUser");
    EXPECT_EQ(ExpandShellFolders(L"shell:vels probe both\\x"), L"C:\\FromMachine\\x");
    EXPECT_EQ(ExpandShellFolders(L"shell:Vels Probe User"), L"C:\\OnlyUser");
}

TEST_F(ShellFolders, ShellValuesAreExpandedForVariablesOnlyByExpandPath) {
    WriteText(HKEY_CURRENT_USER, UserShellFolders, L"Vels Probe Env", L"%VELS_A%\\sub", REG_EXPAND_SZ);
    EXPECT_EQ(ExpandShellFolders(L"shell:Vels Probe Env"), L"%VELS_A%\\sub");
    // Shows the order inside ExpandPath: shell names first, then variables. The other way round,
    // the %VELS_A% that comes out of the registry would stay.
    EXPECT_EQ(ExpandPath(L"shell:Vels Probe Env"), L"alpha\\sub");
}

TEST_F(ShellFolders, NonTextValueRaisesOnlyWhenTheMarkerIsPresent) {
    const DWORD number = 7;
    Write(HKEY_CURRENT_USER, UserShellFolders, L"Vels Probe Number", REG_DWORD, &number, sizeof(number));
    // The name matches in any case, so the DWORD is found. Being no text, it raises rather than
    // counting as not found, which would have left the placeholder in place.
    EXPECT_THROW(ExpandShellFolders(L"shell:vels probe number"), Core::ERegistryError);
    EXPECT_THROW(ExpandPath(L"x;shell:Vels Probe Number"), Core::ERegistryError);
    // Without the lower-case marker the registry is not read, so the value cannot raise.
    EXPECT_EQ(ExpandShellFolders(L"C:\\Vels Probe Number"), L"C:\\Vels Probe Number");
    EXPECT_EQ(ExpandShellFolders(L"SHELL:Vels Probe Number"), L"SHELL:Vels Probe Number");
    EXPECT_EQ(ExpandPath(L"Shell:Vels Probe Number"), L"Shell:Vels Probe Number");
}

// ---------------------------------------------------------------- shell folder lookups

// Expected: what the shell reports for the known folder, when Windows keeps the member's value
// in the registry at all; Wine, for one, names the videos value "My Videos".
struct FolderRow {
    // An int, so that one table type and one check serve both folder enums; the lookup passed in
    // casts it back.
    int member;
    const wchar_t* valueName;  // only to tell whether the registry has the value
    const KNOWNFOLDERID* known;
};

// Checks each row in one of two ways: where neither key has the value, the lookup must give an
// empty path; where one has it, the path must match what the shell reports. The lookup is a plain
// function pointer, so the lambdas passed in cannot capture.
void CheckFolders(HKEY hive, const wchar_t* userShellKey, const wchar_t* shellKey, const FolderRow* rows, size_t count,
                  std::wstring (*lookup)(int)) {
    for (size_t i = 0; i < count; ++i) {
        const FolderRow& row = rows[i];
        SCOPED_TRACE(::testing::Message() << "member " << row.member << " value " << Core::ToUtf8(row.valueName));
        // Tests whether a value is there, not what it holds: an optional with an empty string
        // counts as present.
        const bool inRegistry = RawString(hive, userShellKey, row.valueName) || RawString(hive, shellKey, row.valueName);
        const std::wstring path = lookup(row.member);
        if (!inRegistry) {
            EXPECT_EQ(path, L"");
            continue;
        }
        const std::wstring expected = Vel::KnownFolderPath(*row.known);
        // Without this, an empty answer on both sides would pass as a match.
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(Core::SameText(path, expected)) << Core::ToUtf8(path) << " vs " << Core::ToUtf8(expected);
    }
}

TEST(ShellFolderLookup, UserFoldersMatchTheKnownFolders) {
    using F = TUserFolder;
    // Profile is absent here; it is checked against an environment variable in a test of its own
    // below.
    const FolderRow rows[] = {
        {int(F::SavedGames), L"{4C5C32FF-BB9D-43B0-B5B4-2D72E54EAAA4}", &FOLDERID_SavedGames},
        {int(F::Contacts), L"{56784854-C6CB-462B-8169-88E350ACB882}", &FOLDERID_Contacts},
        {int(F::Searches), L"{7D1D3A04-DEBB-4115-95CF-2F29DA2920DA}", &FOLDERID_SavedSearches},
        {int(F::Links), L"{BFB9D5E0-C6A9-404C-B2B2-AE6DB6AF4968}", &FOLDERID_Links},
        {int(F::Objects3D), L"{31C0DD25-9439-4F12-BF41-7FF4EDA38722}", &FOLDERID_Objects3D},
        {int(F::AdministrativeTools), L"Administrative Tools", &FOLDERID_AdminTools},
        {int(F::AppData), L"AppData", &FOLDERID_RoamingAppData},
        {int(F::LocalAppDataLow), L"{A520A1A4-1780-4FF6-BD18-167343C5AF16}", &FOLDERID_LocalAppDataLow},
        {int(F::LocalAppData), L"Local AppData", &FOLDERID_LocalAppData},
        {int(F::Cache), L"Cache", &FOLDERID_InternetCache},
        {int(F::CDBurning), L"CD Burning", &FOLDERID_CDBurning},
        {int(F::Cookies), L"Cookies", &FOLDERID_Cookies},
        {int(F::Desktop), L"Desktop", &FOLDERID_Desktop},
        {int(F::Favorites), L"Favorites", &FOLDERID_Favorites},
        {int(F::Fonts), L"Fonts", &FOLDERID_Fonts},
        {int(F::History), L"History", &FOLDERID_History},
        {int(F::Pictures), L"My Pictures", &FOLDERID_Pictures},
        {int(F::Music), L"My Music", &FOLDERID_Music},
        {int(F::Videos), L"My Video", &FOLDERID_Videos},
        {int(F::NetHood), L"NetHood", &FOLDERID_NetHood},
        {int(F::Documents), L"Personal", &FOLDERID_Documents},
        {int(F::PrintHood), L"PrintHood", &FOLDERID_PrintHood},
        {int(F::Programs), L"Programs", &FOLDERID_Programs},
        {int(F::Recent), L"Recent", &FOLDERID_Recent},
        {int(F::SendTo), L"SendTo", &FOLDERID_SendTo},
        {int(F::StartMenu), L"Start Menu", &FOLDERID_StartMenu},
        {int(F::Startup), L"Startup", &FOLDERID_Startup},
        {int(F::Templates), L"Templates", &FOLDERID_Templates},
        {int(F::Downloads), L"{374DE290-123F-4565-9164-39C4925E467B}", &FOLDERID_Downloads},
    };
    CheckFolders(HKEY_CURRENT_USER, UserUserShellFolders, UserShellFolders, rows, std::size(rows),
                 [](int m) { return UserFolderPath(static_cast<TUserFolder>(m)); });
    // The ones every Windows (and Wine) keeps must not come back empty.
    for (const F member : {F::Desktop, F::Documents, F::AppData, F::LocalAppData, F::Programs, F::StartMenu})
        EXPECT_FALSE(UserFolderPath(member).empty()) << int(member);
}

TEST(ShellFolderLookup, CommonFoldersMatchTheKnownFolders) {
    using F = TCommonFolder;
    const FolderRow rows[] = {
        {int(F::PublicDownloads), L"{3D644C9B-1FB8-4f30-9B45-F670235F79C0}", &FOLDERID_PublicDownloads},
        {int(F::AdministrativeTools), L"Common Administrative Tools", &FOLDERID_CommonAdminTools},
        {int(F::AppData), L"Common AppData", &FOLDERID_ProgramData},
        {int(F::Desktop), L"Common Desktop", &FOLDERID_PublicDesktop},
        {int(F::Documents), L"Common Documents", &FOLDERID_PublicDocuments},
        {int(F::Programs), L"Common Programs", &FOLDERID_CommonPrograms},
        {int(F::StartMenu), L"Common Start Menu", &FOLDERID_CommonStartMenu},
        {int(F::Startup), L"Common Startup", &FOLDERID_CommonStartup},
        {int(F::Templates), L"Common Templates", &FOLDERID_CommonTemplates},
        {int(F::Music), L"CommonMusic", &FOLDERID_PublicMusic},
        {int(F::Pictures), L"CommonPictures", &FOLDERID_PublicPictures},
        {int(F::Videos), L"CommonVideo", &FOLDERID_PublicVideos},
        {int(F::OEMLinks), L"OEM Links", &FOLDERID_CommonOEMLinks},
    };
    CheckFolders(HKEY_LOCAL_MACHINE, MachineUserShellFolders, MachineShellFolders, rows, std::size(rows),
                 [](int m) { return CommonFolderPath(static_cast<TCommonFolder>(m)); });
    for (const F member : {F::Desktop, F::Programs, F::StartMenu, F::AppData})
        EXPECT_FALSE(CommonFolderPath(member).empty()) << int(member);
}

TEST(ShellFolderLookup, ProfileAndOrdinalsOutsideTheTables) {
    EXPECT_EQ(UserFolderPath(TUserFolder::Profile), Env(L"USERPROFILE"));
    EXPECT_EQ(UserFolderPath(TUserFolder::Profile), ExpandPath(L"%USERPROFILE%"));
    // Numbers without a folder must end in an empty path, below zero as well as far above; a plain
    // array index would read out of bounds.
    for (const int ordinal : {31, 32, -1, 1000}) EXPECT_EQ(UserFolderPath(static_cast<TUserFolder>(ordinal)), L"") << ordinal;
    for (const int ordinal : {13, 14, -1, 1000})
        EXPECT_EQ(CommonFolderPath(static_cast<TCommonFolder>(ordinal)), L"") << ordinal;
}

// "User Shell Folders" wins over "Shell Folders"; tried on values that Wine does not keep.
TEST_F(ShellFolders, UserShellFoldersComeFirstThenShellFolders) {
    // Write refuses to replace an existing value, and this test needs all four absent at the
    // start, so a machine that has one is skipped.
    if (RawString(HKEY_CURRENT_USER, UserUserShellFolders, L"CD Burning") ||
        RawString(HKEY_CURRENT_USER, UserShellFolders, L"CD Burning") ||
        RawString(HKEY_LOCAL_MACHINE, MachineUserShellFolders, L"OEM Links") ||
        RawString(HKEY_LOCAL_MACHINE, MachineShellFolders, L"OEM Links"))
        GTEST_SKIP() << "the system keeps these values itself";
    // Order matters: with just the plain keys filled, the fallback is seen. The values added to
    // the other keys below must then win, with their variables expanded.
    WriteText(HKEY_CURRENT_USER, UserShellFolders, L"CD Burning", L"C:\\Burn\\Plain");
    WriteText(HKEY_LOCAL_MACHINE, MachineShellFolders, L"OEM Links", L"C:\\Oem\\Plain");
    EXPECT_EQ(UserFolderPath(TUserFolder::CDBurning), L"C:\\Burn\\Plain");
    EXPECT_EQ(CommonFolderPath(TCommonFolder::OEMLinks), L"C:\\Oem\\Plain");
    WriteText(HKEY_CURRENT_USER, UserUserShellFolders, L"CD Burning", L"%VELS_A%\\Burn", REG_EXPAND_SZ);
    WriteText(HKEY_LOCAL_MACHINE, MachineUserShellFolders, L"OEM Links", L"%VELS_A%\\Oem", REG_EXPAND_SZ);
    EXPECT_EQ(UserFolderPath(TUserFolder::CDBurning), L"alpha\\Burn");
    EXPECT_EQ(CommonFolderPath(TCommonFolder::OEMLinks), L"alpha\\Oem");
    // The user's value is not taken for the machine, nor the other way round.
    EXPECT_EQ(CommonFolderPath(TCommonFolder::PublicDownloads).find(L"Burn"), std::wstring::npos);
}

// Every value of the four keys, each of the named folders among them; values that are not text left out.
TEST_F(ShellFolders, ShellFolderPathsHoldsEveryTextValueOfTheFourKeys) {
    WriteText(HKEY_CURRENT_USER, UserUserShellFolders, L"Vels Scratch Folder", L"%VELS_A%\\Scratch", REG_EXPAND_SZ);
    WriteText(HKEY_LOCAL_MACHINE, MachineShellFolders, L"Vels Scratch Folder", L"C:\\Vels\\Machine");
    const DWORD number = 7;
    Write(HKEY_CURRENT_USER, UserShellFolders, L"Vels Scratch Number", REG_DWORD, &number, sizeof number);
    const std::vector<std::wstring> all = ShellFolderPaths();
    const auto has = [&all](const std::wstring& path) { return std::find(all.begin(), all.end(), path) != all.end(); };
    EXPECT_TRUE(has(L"alpha\\Scratch"));
    EXPECT_TRUE(has(L"C:\\Vels\\Machine"));
    EXPECT_FALSE(has(L"7"));
    for (int i = 0; i <= static_cast<int>(TUserFolder::Downloads); ++i) {
        const std::wstring path = UserFolderPath(static_cast<TUserFolder>(i));
        if (!path.empty() && static_cast<TUserFolder>(i) != TUserFolder::Profile) {
            EXPECT_TRUE(has(path)) << Core::ToUtf8(path);
        }
    }
    for (int i = 0; i <= static_cast<int>(TCommonFolder::OEMLinks); ++i) {
        const std::wstring path = CommonFolderPath(static_cast<TCommonFolder>(i));
        if (!path.empty()) {
            EXPECT_TRUE(has(path)) << Core::ToUtf8(path);
        }
    }
}

// ---------------------------------------------------------------- application-data folders

class AppDataFolders : public EnvironmentTest {
protected:
    // The process id keeps two test runs at the same time apart and makes a clash with existing
    // folders unlikely.
    std::wstring Unique(const wchar_t* stem) { return stem + std::to_wstring(::GetCurrentProcessId()); }
    void TearDown() override {
        for (auto it = FMade.rbegin(); it != FMade.rend(); ++it) ScratchFolder::Remove(*it);
        EnvironmentTest::TearDown();
    }
    // Tests enter paths here before creating them, so that a failed check still leads to their
    // removal.
    std::vector<std::wstring> FMade;
};

TEST_F(AppDataFolders, PathsWithoutCreatingAnything) {
    const std::wstring company = Unique(L"VelsCo"), app = Unique(L"VelsApp");
    struct Case { TAppDataKind kind; std::wstring base; };
    // LocalLow is built from the profile folder, the other two from variables of their own.
    const Case cases[] = {
        {TAppDataKind::Local, Env(L"LOCALAPPDATA") + L"\\"},
        {TAppDataKind::Roaming, Env(L"APPDATA") + L"\\"},
        {TAppDataKind::LocalLow, Env(L"USERPROFILE") + L"\\AppData\\LocalLow\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        EXPECT_EQ(GetAppDataFolder(app, company, c.kind, false), c.base + company + L"\\" + app + L"\\");
        EXPECT_EQ(GetAppDataFolder(app, L"", c.kind, false), c.base + app + L"\\");
        // An empty app name still brings its own backslash, hence two at the end, while an empty
        // company drops out together with its backslash.
        EXPECT_EQ(GetAppDataFolder(L"", company, c.kind, false), c.base + company + L"\\\\");
        EXPECT_EQ(GetCompanyAppDataFolder(app, c.kind, false), c.base + L"Veltrin Software\\" + app + L"\\");
        EXPECT_FALSE(TestLinks::Exists(c.base + company));
        EXPECT_FALSE(TestLinks::Exists(c.base + app));
    }
    // An unknown kind has no base; nothing is created for it either.
    EXPECT_EQ(GetAppDataFolder(app, company, static_cast<TAppDataKind>(3), false), company + L"\\" + app + L"\\");
}

TEST_F(AppDataFolders, CreateMakesCompanyAndAppFolders) {
    const std::wstring company = Unique(L"VelsCo"), app = Unique(L"VelsApp");
    const std::wstring base = Env(L"LOCALAPPDATA") + L"\\";
    // The LocalLow tree made at the end lies below base + company, so removing the first entry
    // takes it along.
    FMade = {base + company, base + app};
    const std::wstring path = GetAppDataFolder(app, company, TAppDataKind::Local, true);
    EXPECT_EQ(path, base + company + L"\\" + app + L"\\");
    // Belongs with the next check: for a missing path the API returns all bits set, which passes
    // this test too.
    EXPECT_TRUE(::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(TestLinks::Exists(base + company + L"\\" + app));
    // Existing folders are fine.
    EXPECT_EQ(GetAppDataFolder(app, company, TAppDataKind::Local, true), path);

    const std::wstring direct = GetAppDataFolder(app, L"", TAppDataKind::Local, true);
    EXPECT_EQ(direct, base + app + L"\\");
    EXPECT_TRUE(TestLinks::Exists(base + app));

    // Missing parents are made too: the LocalLow base may not exist in a fresh profile.
    Set(L"USERPROFILE", (base + company).c_str());
    // USERPROFILE now points at the company folder, so AppData and LocalLow have to be made on the
    // way down.
    const std::wstring low = GetAppDataFolder(app, company, TAppDataKind::LocalLow, true);
    EXPECT_EQ(low, base + company + L"\\AppData\\LocalLow\\" + company + L"\\" + app + L"\\");
    EXPECT_TRUE(TestLinks::Exists(low));
}

TEST_F(AppDataFolders, AFolderThatCannotBeMadeRaises) {
    const std::wstring base = Env(L"LOCALAPPDATA") + L"\\";
    const std::wstring blocker = Unique(L"VelsBlocker");
    FMade = {base + blocker};
    TestLinks::WriteFile(base + blocker, 3);  // a file where the company folder should go
    EXPECT_THROW(GetAppDataFolder(L"App", blocker, TAppDataKind::Local, true), Core::EInOutError);
    // Here the blocker is a parent folder within the app name, with no company in front of it.
    EXPECT_THROW(GetAppDataFolder(blocker + L"\\App", L"", TAppDataKind::Local, true), Core::EInOutError);
    // Without creation the same arguments raise nothing: the path is put together, not made.
    EXPECT_NO_THROW(GetAppDataFolder(L"App", blocker, TAppDataKind::Local, false));
    // No base: a relative folder would land in the working folder, so it is refused.
    EXPECT_THROW(GetAppDataFolder(L"App", Unique(L"VelsRel"), static_cast<TAppDataKind>(3), true), Core::EInOutError);
    // Looks in the working folder, where a relative path would have been made.
    EXPECT_FALSE(TestLinks::Exists(Unique(L"VelsRel")));
}

// ---------------------------------------------------------------- folder size

TEST(FolderSize, AddsEveryFileBelowTheFolder) {
    ScratchFolder scratch(L"size");
    ::CreateDirectoryW((scratch / L"empty").c_str(), nullptr);
    // An empty folder and a missing one both give 0; a caller cannot tell them apart by the size.
    EXPECT_EQ(GetFolderSize(scratch / L"empty"), 0u);
    EXPECT_EQ(GetFolderSize(scratch / L"missing"), 0u);

    ::CreateDirectoryW((scratch / L"tree").c_str(), nullptr);
    ::CreateDirectoryW((scratch / L"tree\\a").c_str(), nullptr);
    ::CreateDirectoryW((scratch / L"tree\\a\\b").c_str(), nullptr);
    ::CreateDirectoryW((scratch / L"tree\\a\\b\\c").c_str(), nullptr);
    TestLinks::WriteFile(scratch / L"tree\\zero", 0);
    TestLinks::WriteFile(scratch / L"tree\\one", 1);
    TestLinks::WriteFile(scratch / L"tree\\a\\hundred", 100);
    TestLinks::WriteFile(scratch / L"tree\\a\\b\\c\\deep", 4096);
    TestLinks::WriteFile(scratch / L"tree\\a\\b\\c\\deeper.bin", 7);
    ::SetFileAttributesW((scratch / L"tree\\a\\hundred").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    // 1 + 100 + 4096 + 7 = 4204: the empty file adds nothing, and the hidden, read-only one counts
    // like the others.
    EXPECT_EQ(GetFolderSize(scratch / L"tree"), 1u + 100 + 4096 + 7);
    // A closing backslash changes nothing, and a start further down leaves out what lies above.
    EXPECT_EQ(GetFolderSize(scratch / L"tree\\"), 1u + 100 + 4096 + 7);
    EXPECT_EQ(GetFolderSize(scratch / L"tree\\a\\b"), 4096u + 7);
    ::SetFileAttributesW((scratch / L"tree\\a\\hundred").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FolderSize, CountsBeyondFourGigabytes) {
    ScratchFolder scratch(L"size64");
    const std::wstring big = scratch / L"big.bin";
    {
        // The block closes the handle, opened without sharing, before the folder is measured.
        Core::unique_file file(::CreateFileW(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
        DWORD returned = 0;
        ::DeviceIoControl(file.Get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        LARGE_INTEGER size;
        // 5 << 30 is 5368709120, above the 4294967295 that 32 bits can hold; a 32-bit size would
        // wrap to 1073741824.
        size.QuadPart = 5LL << 30;
        ASSERT_TRUE(::SetFilePointerEx(file.Get(), size, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::SetEndOfFile(file.Get()));
    }
    TestLinks::WriteFile(scratch / L"small", 10);
    EXPECT_EQ(GetFolderSize(scratch.Path()), (5ULL << 30) + 10);
}

TEST(FolderSize, LinkedFoldersAreNotEntered) {
    ScratchFolder scratch(L"sizelink");
    ::CreateDirectoryW((scratch / L"outside").c_str(), nullptr);
    ::CreateDirectoryW((scratch / L"tree").c_str(), nullptr);
    TestLinks::WriteFile(scratch / L"outside\\data", 1000);
    TestLinks::WriteFile(scratch / L"tree\\own", 10);
    const auto kind = TestLinks::MakeLink(scratch / L"tree\\toOutside", scratch / L"outside", true);
    // Following the first link would give 1010 instead of 10, and following this one would lead
    // back into the same tree again and again.
    const auto loop = TestLinks::MakeLink(scratch / L"tree\\toSelf", scratch / L"tree", true);
    // Creating symbolic links can need a special right, so having no link means no verdict rather
    // than a failure.
    if (kind == TestLinks::LinkKind::None || loop == TestLinks::LinkKind::None) GTEST_SKIP() << "no way to make a link here";
    EXPECT_EQ(GetFolderSize(scratch / L"tree"), 10u) << TestLinks::KindName(kind);
}

// ---------------------------------------------------------------- file names

TEST(ValidFileName, EachInvalidCharacterBecomesAnUnderscore) {
    struct Case { std::wstring in, out; };
    const Case cases[] = {
        {L"a<b>:c/d", L"a_b__c/d"},
        {std::wstring(L"a\0b", 3), L"a_b"},
        {L"|<>\\?\":*", L"________"},
        {L"C:\\Program Files\\App", L"C__Program Files_App"},
        {L"what?.txt", L"what_.txt"},
        {L"say \"hi\"", L"say _hi_"},
        {L"Fennik Grab 1.3 (x64) [beta]; #1 & co's 100%!", L"Fennik Grab 1.3 (x64) [beta]; #1 & co's 100%!"},
        {L"Gr\u00fc\u00dfe \u65e5\u672c", L"Gr\u00fc\u00dfe \u65e5\u672c"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(MakeValidFileName(c.in), c.out) << Core::ToUtf8(c.in);
}

}  // namespace
