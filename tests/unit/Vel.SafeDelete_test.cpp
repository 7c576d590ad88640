/*
 * Runs the protected-folder check, the same-place comparison and the tree deletion against the
 * real file system. Paths of the machine itself, taken from the environment and the known folders,
 * are only asked about; deletion is tried on scratch folders and on paths the guard has to refuse
 * before it touches anything. The deletion tests share one contract: the result is false if
 * anything is left behind, the error text then tells why, and success empties that text. Two
 * fixtures prepare state first: one moves a protected root into scratch through an environment
 * variable, the other builds an outside folder that links lead to. Link tests branch on the kind
 * of link the machine could make, since the outcome differs under Wine.
 */
#include "Vel.SafeDelete.h"
#include "Core.Files.h"
#include "Core.Handles.h"
#include "Core.Strings.h"
#include "TestLinks.h"
#include "Vel.Files.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <optional>

using Vel::DeleteFolderTree;
using Vel::IsProtectedFolder;
using TestLinks::Exists;
using TestLinks::LinkKind;
using TestLinks::ScratchFolder;
using TestLinks::WriteFile;

namespace {

// Gives an empty string for an unset variable. On success the call returns the length without the
// terminator; for a value that does not fit it returns the size needed, which is at least 32768
// here and is turned into 0 too.
std::wstring Env(const wchar_t* name) {
    wchar_t buffer[32768];
    const DWORD n = ::GetEnvironmentVariableW(name, buffer, 32768);
    return std::wstring(buffer, n < 32768 ? n : 0);
}

// The length returned leaves out the terminator, so it serves directly as the string's length. A
// failed call returns 0 and so gives an empty string, which the first caller asserts against.
std::wstring WindowsFolder() {
    wchar_t buffer[MAX_PATH];
    return std::wstring(buffer, ::GetWindowsDirectoryW(buffer, MAX_PATH));
}

// The path from GetTempPathW ends in a backslash, so callers append a name without a separator.
// The extra character in the buffer is there because that path can be MAX_PATH + 1 long.
std::wstring TempRoot() {
    wchar_t buffer[MAX_PATH + 1];
    return std::wstring(buffer, ::GetTempPathW(MAX_PATH + 1, buffer));
}

// The parent has to exist and the folder must not. ASSERT_TRUE leaves only this helper: a failure
// is recorded, but the calling test runs on.
void MakeDir(const std::wstring& path) { ASSERT_TRUE(::CreateDirectoryW(path.c_str(), nullptr)) << Core::ToUtf8(path); }

// ---------------------------------------------------------------- protected folders

TEST(ProtectedFolder, SystemAndUserFoldersAndEveryFolderAboveThem) {
    const std::wstring windows = WindowsFolder();
    const std::wstring profile = Env(L"USERPROFILE");
    ASSERT_FALSE(windows.empty());
    ASSERT_FALSE(profile.empty());
    std::vector<std::wstring> paths = {
        L"C:\\", L"c:/", L"C:\\\\", L"C:\\.", L"C:\\Windows\\..", L"\\\\?\\C:\\", L"Q:\\", L"z:\\",
        L"\\\\server\\share", L"\\\\server\\share\\", L"\\\\server", L"\\\\?\\UNC\\server\\share\\",
        windows, windows + L"\\", Core::AsciiUpper(windows), Core::AsciiLower(windows), windows + L"\\.",
        windows + L"\\system32\\..", windows + L".", L"\\\\?\\" + windows, Core::ReplaceAll(windows, L"\\", L"/"),
        windows + L"\\System32",
        Env(L"ProgramFiles"), Env(L"ProgramFiles(x86)"), Env(L"ProgramW6432"), Env(L"ProgramFiles") + L"\\",
        profile, profile + L"\\", Env(L"APPDATA"), Env(L"LOCALAPPDATA"), Env(L"ProgramData"), Env(L"PUBLIC"),
        TempRoot(),
        Core::ExtractFileDir(profile),  // holds every profile
        Core::ExtractFileDir(Env(L"APPDATA")),
    };
    // Each id adds two paths, the folder as reported and an upper-case form with a trailing
    // backslash, so a comparison that minds case or the last separator fails here.
    for (const KNOWNFOLDERID* id : {&FOLDERID_Desktop, &FOLDERID_Documents, &FOLDERID_Downloads, &FOLDERID_Music,
                                    &FOLDERID_Pictures, &FOLDERID_Videos, &FOLDERID_RoamingAppData,
                                    &FOLDERID_LocalAppData, &FOLDERID_LocalAppDataLow, &FOLDERID_ProgramData,
                                    &FOLDERID_PublicDesktop, &FOLDERID_PublicDocuments, &FOLDERID_StartMenu,
                                    &FOLDERID_Programs, &FOLDERID_CommonStartMenu, &FOLDERID_CommonPrograms,
                                    &FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86}) {
        const std::wstring known = Vel::KnownFolderPath(*id);
        // A folder that cannot be resolved stops the test instead of quietly shortening the list.
        ASSERT_FALSE(known.empty());
        paths.push_back(known);
        paths.push_back(Core::AsciiUpper(known) + L"\\");
    }
    // The 8.3 spelling, where the file system has one.
    wchar_t shortName[MAX_PATH] = {};
    // Without an 8.3 name the call hands back the long path, which is in the list already. A
    // result of 0 means failure and leaves nothing to add.
    if (::GetShortPathNameW(Env(L"ProgramFiles").c_str(), shortName, MAX_PATH) && shortName != Env(L"ProgramFiles"))
        paths.push_back(shortName);
    for (const auto& path : paths) {
        // An empty path counts as protected as well, so an unset variable would otherwise pass for
        // the wrong reason.
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(IsProtectedFolder(path)) << Core::ToUtf8(path);
    }
}

// What these paths mean depends on the current folder or drive, or they name a device. C:relative,
// for instance, starts at the current folder of drive C. The check answers true for them, so a
// caller that deletes only on false leaves them alone.
TEST(ProtectedFolder, EmptyRelativeAndDevicePathsAreRefused) {
    for (const wchar_t* path : {L"", L"relative", L"relative\\sub", L".\\x", L"..", L"C:", L"C:relative",
                                L"\\rootrelative", L"/rootrelative", L"\\\\.\\C:\\x", L"\\\\?\\Volume{0}\\x"})
        EXPECT_TRUE(IsProtectedFolder(path)) << Core::ToUtf8(path);
}

TEST(ProtectedFolder, OrdinaryFoldersBelowThemAreNot) {
    const std::wstring windows = WindowsFolder();
    // The folders need not exist. An unset variable cannot make a case pass by accident: it would
    // leave \Vendor or a bare relative name, and the test above expects both to be protected.
    const std::vector<std::wstring> paths = {
        Env(L"ProgramFiles") + L"\\Vendor\\App",
        Env(L"ProgramFiles(x86)") + L"\\Vendor",
        Env(L"LOCALAPPDATA") + L"\\Programs\\Fennik Grab",
        Env(L"APPDATA") + L"\\Vels",
        Vel::KnownFolderPath(FOLDERID_Desktop) + L"\\Folder",
        Vel::KnownFolderPath(FOLDERID_Documents) + L"\\My App\\",
        Vel::KnownFolderPath(FOLDERID_CommonPrograms) + L"\\Fennik Grab",
        TempRoot() + L"VelsTest-not-there",
        L"C:\\VelsNotThere",
        windows + L"2",                    // text prefix, not a parent
        Env(L"ProgramFiles") + L" Extra",
        L"\\\\server\\share\\folder",
        L"\\\\?\\C:\\VelsNotThere\\x",
    };
    for (const auto& path : paths) EXPECT_FALSE(IsProtectedFolder(path)) << Core::ToUtf8(path);
}

// The uninstaller asks whether it runs from the install folder however it was started.
TEST(SamePlace, OneFolderInEverySpellingAndNoOtherFolder) {
    ScratchFolder scratch(L"same-place");
    // Long and with spaces, so that an 8.3 spelling, where the volume keeps them, differs from it.
    const std::wstring folder = scratch / L"Install Folder With A Long Name";
    MakeDir(folder);
    // The sibling really exists, so its false below comes from being another folder and not from
    // being missing.
    MakeDir(scratch / L"Install Folder With A Long Name 2");
    wchar_t shortName[MAX_PATH] = {};
    ::GetShortPathNameW(folder.c_str(), shortName, MAX_PATH);
    std::wstring upper = folder;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(::towupper(c));
    struct Case {
        std::wstring Other;
        bool Same;
    };
    // Eight fixed cases; the spellings that depend on the machine are added after them. The
    // relative name is expected to differ although its text is the folder's own last part.
    std::vector<Case> cases = {
        {folder, true},
        {upper + L"\\", true},
        {scratch.Path() + L"\\.\\Install Folder With A Long Name", true},
        {folder + L" 2", false},
        {scratch.Path(), false},
        {folder + L"\\missing", false},
        {L"Install Folder With A Long Name", false},
        {L"", false},
    };
    // The short name stays empty if the call failed and equals the long one where the volume has
    // no 8.3 names; neither would be a new spelling.
    if (std::wstring(shortName) != folder && shortName[0]) cases.push_back({shortName, true});
    // Under Wine, the same folder through the drive that maps the host's root.
    const std::wstring prefix = Env(L"WINEPREFIX");
    // With the prefix /p and the folder C:\T\x this builds Z:/p\drive_c\T\x, and the loop turns it
    // into Z:\p\drive_c\T\x. The size and colon tests make sure there is a drive letter to lower
    // and a rest to take from position 2.
    if (!prefix.empty() && folder.size() > 3 && folder[1] == L':') {
        std::wstring host = L"Z:" + prefix + L"\\drive_" + static_cast<wchar_t>(::towlower(folder[0])) + folder.substr(2);
        for (wchar_t& c : host)
            if (c == L'/') c = L'\\';
        // Added only if the path can be reached, as Z: need not be mapped to the host's root.
        if (::GetFileAttributesW(host.c_str()) != INVALID_FILE_ATTRIBUTES) cases.push_back({host, true});
    }
    // Asked both ways round, because the answer must not depend on which argument is the odd
    // spelling.
    for (const Case& c : cases) {
        EXPECT_EQ(Vel::SamePlace(folder, c.Other), c.Same) << Core::ToUtf8(c.Other);
        EXPECT_EQ(Vel::SamePlace(c.Other, folder), c.Same) << Core::ToUtf8(c.Other);
    }
    // Eight cases are fixed, so nine means at least one of the two extra spellings was there. On a
    // volume without short names and outside Wine this expectation fails.
    EXPECT_GE(cases.size(), 9u) << "the short name or the host drive's spelling was tried";
}

TEST(ProtectedFolder, APathThroughALinkIsJudgedByWhereItLeads) {
    ScratchFolder scratch(L"protlink");
    const std::wstring windows = WindowsFolder();
    const LinkKind kind = TestLinks::MakeLink(scratch / L"win", windows, true);
    if (kind == LinkKind::None) GTEST_SKIP() << "no way to make a link here";
    SCOPED_TRACE(TestLinks::KindName(kind));
    // The link's own text lies in the scratch folder, so only following it can give true. The
    // third path leads to a missing folder below Windows, which is ordinary like other folders
    // there.
    EXPECT_TRUE(IsProtectedFolder(scratch / L"win"));
    EXPECT_TRUE(IsProtectedFolder(scratch / L"win\\system32"));
    EXPECT_FALSE(IsProtectedFolder(scratch / L"win\\VelsNotThere"));
    // The folder holding the link is no parent of what the link leads to.
    EXPECT_FALSE(IsProtectedFolder(scratch.Path()));
}

// ---------------------------------------------------------------- deletion

TEST(DeleteTree, RemovesEverythingIncludingReadOnlyAndHiddenEntries) {
    ScratchFolder scratch(L"plain");
    const std::wstring tree = scratch / L"tree";
    MakeDir(tree);
    MakeDir(tree + L"\\a");
    MakeDir(tree + L"\\a\\b");
    MakeDir(tree + L"\\empty");
    WriteFile(tree + L"\\top.txt", 10);
    // Windows refuses to delete a read-only file, so the deletion has to clear that attribute
    // first. The next file and its folder carry it too, along with hidden and system on the file.
    WriteFile(tree + L"\\a\\readonly.txt", 10);
    WriteFile(tree + L"\\a\\b\\hidden.sys", 10);
    ::SetFileAttributesW((tree + L"\\a\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    ::SetFileAttributesW((tree + L"\\a\\b\\hidden.sys").c_str(),
                         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
    ::SetFileAttributesW((tree + L"\\a\\b").c_str(), FILE_ATTRIBUTE_READONLY);
    // Filled beforehand to show that a successful run empties the text and does not merely leave
    // it alone.
    std::wstring error = L"stale";
    EXPECT_TRUE(DeleteFolderTree(tree + L"\\", &error));
    EXPECT_EQ(error, L"");
    EXPECT_FALSE(Exists(tree));
    // The trailing backslash on the argument must not move the deletion up to the parent.
    EXPECT_TRUE(Exists(scratch.Path()));
}

TEST(DeleteTree, MissingFolderIsSuccessAndAFileIsRefused) {
    ScratchFolder scratch(L"missing");
    std::wstring error;
    EXPECT_TRUE(DeleteFolderTree(scratch / L"nothing", &error));
    EXPECT_TRUE(DeleteFolderTree(scratch / L"no\\such\\parent", &error));
    // Checked after both calls: neither a missing folder nor a missing parent may leave a message.
    EXPECT_EQ(error, L"");
    WriteFile(scratch / L"file.txt", 5);
    // A path to a file is an error, unlike a missing one, and the message has to name it.
    EXPECT_FALSE(DeleteFolderTree(scratch / L"file.txt", &error));
    EXPECT_NE(error.find(L"file.txt"), std::wstring::npos) << Core::ToUtf8(error);
    EXPECT_TRUE(Exists(scratch / L"file.txt"));
    // Also runs without the error argument, which is optional. The scratch folder itself goes
    // here, so nothing after this may use it.
    EXPECT_TRUE(DeleteFolderTree(Core::ReplaceAll(scratch.Path(), L"\\", L"/")));  // slashes are fine too
    EXPECT_FALSE(Exists(scratch.Path()));
}

// The guard, tried on folders of the test's own: a Program Files root moved into the scratch
// folder through the environment, as a real one would be refused.
class GuardedFolder : public ::testing::Test {
protected:
    // The old value has to be read before it is replaced. This works only as long as the guard
    // reads the variable on each call; a value kept from an earlier test would leave the scratch
    // folder unprotected.
    void SetUp() override {
        FSaved = Env(L"ProgramW6432");
        // Asked with no buffer, the call returns the size including the terminator: 1 for a
        // variable that is set but empty, 0 for one that is not set. FSaved is empty in both cases
        // and could not tell them apart.
        FHad = ::GetEnvironmentVariableW(L"ProgramW6432", nullptr, 0) != 0;
        ::SetEnvironmentVariableW(L"ProgramW6432", (FScratch / L"guarded").c_str());
    }
    // A null value removes the variable, which restores the unset state. It runs before FScratch
    // is destroyed, so the guard is back to normal by then.
    void TearDown() override { ::SetEnvironmentVariableW(L"ProgramW6432", FHad ? FSaved.c_str() : nullptr); }
    ScratchFolder FScratch{L"guard"};
    std::wstring FSaved;
    bool FHad = false;
};

TEST_F(GuardedFolder, ProtectedFolderAndItsParentsAreRefusedAndKeepTheirFiles) {
    MakeDir(FScratch / L"guarded");
    MakeDir(FScratch / L"guarded\\Vendor");
    WriteFile(FScratch / L"guarded\\canary.txt", 3);
    WriteFile(FScratch / L"guarded\\Vendor\\app.exe", 3);
    // The root itself, the same with a trailing backslash, and the folder above it, whose deletion
    // would take the root along.
    for (const std::wstring& path : {FScratch / L"guarded", FScratch / L"guarded\\", FScratch.Path()}) {
        std::wstring error;
        EXPECT_FALSE(DeleteFolderTree(path, &error)) << Core::ToUtf8(path);
        // The word shows that the guard refused, and not that the deletion started and then failed
        // on some file.
        EXPECT_NE(error.find(L"protected"), std::wstring::npos) << Core::ToUtf8(error);
        // Looked at after each path, so the message points at the spelling that got through.
        EXPECT_TRUE(Exists(FScratch / L"guarded\\canary.txt"));
    }
    // An application folder below it is ordinary.
    EXPECT_TRUE(DeleteFolderTree(FScratch / L"guarded\\Vendor"));
    EXPECT_FALSE(Exists(FScratch / L"guarded\\Vendor"));
    EXPECT_TRUE(Exists(FScratch / L"guarded\\canary.txt"));
}

TEST(DeleteTree, RootsEmptyAndRelativePathsAreRefusedWithoutTouchingAnything) {
    // A missing folder counts as success elsewhere, so false for a drive or folder that is not
    // there can only come from the guard.
    for (const wchar_t* path : {L"", L"Q:\\", L"relative-vels-folder", L"\\\\?\\Q:\\"}) {
        std::wstring error;
        EXPECT_FALSE(DeleteFolderTree(path, &error)) << Core::ToUtf8(path);
        EXPECT_FALSE(error.empty());
    }
}

TEST(DeleteTree, ALockedFileFailsTheRunButTheRestIsDeleted) {
    ScratchFolder scratch(L"locked");
    const std::wstring tree = scratch / L"tree";
    MakeDir(tree);
    MakeDir(tree + L"\\a");
    MakeDir(tree + L"\\b");
    MakeDir(tree + L"\\c");
    WriteFile(tree + L"\\a\\x.txt", 4);
    WriteFile(tree + L"\\b\\locked.txt", 4);
    WriteFile(tree + L"\\b\\other.txt", 4);
    WriteFile(tree + L"\\c\\y.txt", 4);
    WriteFile(tree + L"\\z.txt", 4);
    // Share mode 0 makes other opens of the file fail, including one for deletion, as long as the
    // handle is open.
    Core::unique_file lock(::CreateFileW((tree + L"\\b\\locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                         0, nullptr));
    ASSERT_TRUE(lock);
    std::wstring error;
    EXPECT_FALSE(DeleteFolderTree(tree, &error));
    EXPECT_NE(error.find(L"locked.txt"), std::wstring::npos) << Core::ToUtf8(error);
    EXPECT_TRUE(Exists(tree + L"\\b\\locked.txt"));
    // Folder b has to stay because the locked file is in it, but its other file still goes, as do
    // the folders on both sides.
    for (const wchar_t* gone : {L"\\a", L"\\c", L"\\z.txt", L"\\b\\other.txt"}) EXPECT_FALSE(Exists(tree + gone)) << Core::ToUtf8(gone);
    // Once the handle is closed the same call finishes the job, so a failed run can simply be
    // repeated.
    lock.Reset();
    EXPECT_TRUE(DeleteFolderTree(tree, &error)) << Core::ToUtf8(error);
    EXPECT_FALSE(Exists(tree));
}

// Files go on several threads at once; the failure reported is still the first in the walk's order.
TEST(DeleteTree, ManyFilesAreAllDeletedAndTheFirstFailureInWalkOrderIsReported) {
    ScratchFolder scratch(L"many");
    const std::wstring tree = scratch / L"tree";
    MakeDir(tree);
    // Makes 8 folders with 40 files each and 5 more one level down, 360 files in all, enough to
    // keep several threads busy.
    for (int f = 0; f < 8; ++f) {
        const std::wstring folder = tree + L"\\f" + std::to_wstring(f);
        MakeDir(folder);
        MakeDir(folder + L"\\deeper");
        for (int i = 0; i < 40; ++i) WriteFile(folder + L"\\file" + std::to_wstring(i) + L".bin", 64);
        for (int i = 0; i < 5; ++i) WriteFile(folder + L"\\deeper\\more" + std::to_wstring(i) + L".txt", 8);
        ::SetFileAttributesW((folder + L"\\file7.bin").c_str(), FILE_ATTRIBUTE_READONLY);
    }
    // The folders in the order the walk meets them.
    std::vector<std::wstring> order;
    // The order in which a folder lists its entries belongs to the file system, so it is read here
    // and not assumed to be f0 to f7. The test relies on the deletion meeting the folders in this
    // same order.
    WIN32_FIND_DATAW data;
    Core::unique_find find(::FindFirstFileExW((tree + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                              nullptr, 0));
    ASSERT_TRUE(find);
    do {
        // Skips the . and .. entries; the folders made above all begin with f.
        if (data.cFileName[0] != L'.') order.push_back(data.cFileName);
    } while (::FindNextFileW(find.Get(), &data));
    // An open search keeps a handle on the tree folder and could stop its removal later on.
    find.Reset();
    ASSERT_EQ(order.size(), 8u);
    // One locked file in the second folder met and one in the seventh; the earlier one is reported.
    const std::wstring first = tree + L"\\" + order[1] + L"\\file39.bin";
    // Taken from a later folder but with a low file number, so threads may well fail on it before
    // the earlier one. The report must not depend on which failure happens first.
    const std::wstring later = tree + L"\\" + order[6] + L"\\file0.bin";
    // Holds both handles open across the deletion; they are released together by the clear further
    // down.
    std::vector<Core::unique_file> locks;
    for (const std::wstring& path : {first, later}) {
        locks.emplace_back(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(locks.back());
    }
    std::wstring error;
    EXPECT_FALSE(DeleteFolderTree(tree, &error));
    // The folder name is part of the search, since every folder has a file39.bin.
    EXPECT_NE(error.find(L"\\" + order[1] + L"\\file39.bin"), std::wstring::npos) << Core::ToUtf8(error);
    for (const std::wstring& path : {first, later}) EXPECT_TRUE(Exists(path));
    for (int f = 0; f < 8; ++f) {
        const std::wstring folder = tree + L"\\" + order[f];
        EXPECT_FALSE(Exists(folder + L"\\deeper")) << Core::ToUtf8(folder);
        EXPECT_FALSE(Exists(folder + L"\\file7.bin")) << Core::ToUtf8(folder);
        // Here f is a position in the listing, not the number in the name. Only positions 1 and 6
        // hold a locked file, so those two folders stay with one file each, while their subfolder
        // and read-only file are gone.
        EXPECT_EQ(Exists(folder), f == 1 || f == 6) << Core::ToUtf8(folder);
    }
    locks.clear();
    EXPECT_TRUE(DeleteFolderTree(tree, &error)) << Core::ToUtf8(error);
    EXPECT_FALSE(Exists(tree));
}

TEST(DeleteTree, PathsLongerThanMaxPath) {
    ScratchFolder scratch(L"long");
    std::wstring path = L"\\\\?\\" + scratch.Path() + L"\\tree";
    MakeDir(path);
    const std::wstring segment(60, L'd');
    for (int i = 0; i < 6; ++i) {
        path += L"\\" + segment;
        MakeDir(path);
    }
    WriteFile(path + L"\\deep.txt", 8);
    // Six segments of 60 characters with their separators make 366 on their own, well past
    // MAX_PATH at 260.
    ASSERT_GT(path.size(), 300u);
    ASSERT_TRUE(Exists(path + L"\\deep.txt"));
    std::wstring error;
    // Passed without the prefix and still short. The paths grow too long only during the walk, so
    // the deletion has to cope with that by itself.
    EXPECT_TRUE(DeleteFolderTree(scratch / L"tree", &error)) << Core::ToUtf8(error);
    EXPECT_FALSE(Exists(scratch / L"tree"));
}

// Links inside the tree and the tree itself as a link: what they lead to survives untouched.
class LinkedTree : public ::testing::Test {
protected:
    // Builds the outside part that must survive and the victim tree that is deleted. Two outside
    // files are read-only, so that a deletion which clears the attribute through a link leaves a
    // trace even if the file survives.
    void SetUp() override {
        MakeDir(FScratch / L"outside");
        MakeDir(FScratch / L"outside\\sub");
        MakeDir(FScratch / L"outside\\empty");
        WriteFile(FScratch / L"outside\\keep.txt", 6);
        WriteFile(FScratch / L"outside\\sub\\deep.txt", 6);
        WriteFile(FScratch / L"outside-file.txt", 6);
        WriteFile(FScratch / L"outside-plain.txt", 6);
        ::SetFileAttributesW((FScratch / L"outside\\sub\\deep.txt").c_str(), FILE_ATTRIBUTE_READONLY);
        ::SetFileAttributesW((FScratch / L"outside-file.txt").c_str(), FILE_ATTRIBUTE_READONLY);
        MakeDir(FScratch / L"victim");
        MakeDir(FScratch / L"victim\\nested");
        WriteFile(FScratch / L"victim\\own.txt", 6);
        WriteFile(FScratch / L"victim\\nested\\own2.txt", 6);
    }
    // Call it after the deletion. The empty folder matters because removing a folder succeeds only
    // on an empty one, so it is the one outside folder that could vanish through a link in a
    // single call.
    void ExpectOutsideIntact() {
        for (const wchar_t* kept : {L"outside\\keep.txt", L"outside\\sub\\deep.txt", L"outside-file.txt",
                                    L"outside-plain.txt", L"outside\\empty"})
            EXPECT_TRUE(Exists(FScratch / kept)) << Core::ToUtf8(kept);
        // Existence alone would miss a target whose read-only attribute was cleared on the way.
        EXPECT_TRUE(::GetFileAttributesW((FScratch / L"outside\\sub\\deep.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
        EXPECT_TRUE(::GetFileAttributesW((FScratch / L"outside-file.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    }
    ScratchFolder FScratch{L"links"};
};

TEST_F(LinkedTree, LinksInsideTheTreeAreNeverFollowed) {
    const LinkKind kind = TestLinks::MakeLink(FScratch / L"victim\\toOutside", FScratch / L"outside", true);
    if (kind == LinkKind::None) GTEST_SKIP() << "no way to make a link here";
    SCOPED_TRACE(TestLinks::KindName(kind));
    // The first link shows that links can be made here, so from now on a failure is an error and
    // no reason to skip.
    ASSERT_NE(TestLinks::MakeLink(FScratch / L"victim\\nested\\toSub", FScratch / L"outside\\sub", true), LinkKind::None);
    ASSERT_NE(TestLinks::MakeLink(FScratch / L"victim\\nested\\toEmpty", FScratch / L"outside\\empty", true), LinkKind::None);
    ASSERT_NE(TestLinks::MakeLink(FScratch / L"victim\\toFile.txt", FScratch / L"outside-file.txt", false), LinkKind::None);
    // Wine deletes a plain file's link target too, not only a read-only one's.
    ASSERT_NE(TestLinks::MakeLink(FScratch / L"victim\\toPlain.txt", FScratch / L"outside-plain.txt", false), LinkKind::None);
    // Proves that the link really leads outside; with a dead link the survival checks would say
    // nothing.
    ASSERT_TRUE(Exists(FScratch / L"victim\\toOutside\\keep.txt"));

    std::wstring error;
    // The result is kept and judged later because it depends on the kind of link, while the
    // outside part has to be intact whatever the kind.
    const bool deleted = DeleteFolderTree(FScratch / L"victim", &error);
    ExpectOutsideIntact();
    // The tree's own files go even where links are left behind, so a link does not end the run
    // early.
    EXPECT_FALSE(Exists(FScratch / L"victim\\own.txt"));
    EXPECT_FALSE(Exists(FScratch / L"victim\\nested\\own2.txt"));
    if (kind == LinkKind::HostSymbolicLink) {
        // Wine deletes through its host's links whatever the flags say, so they are left and reported.
        EXPECT_FALSE(deleted);
        EXPECT_NE(error.find(L"leads to"), std::wstring::npos) << Core::ToUtf8(error);
    } else {
        EXPECT_TRUE(deleted) << Core::ToUtf8(error);
        EXPECT_FALSE(Exists(FScratch / L"victim"));
    }
}

TEST_F(LinkedTree, TheFolderItselfAsALinkIsUnlinkedOnly) {
    const LinkKind kind = TestLinks::MakeLink(FScratch / L"victimLink", FScratch / L"outside", true);
    if (kind == LinkKind::None) GTEST_SKIP() << "no way to make a link here";
    SCOPED_TRACE(TestLinks::KindName(kind));
    std::wstring error;
    const bool deleted = DeleteFolderTree(FScratch / L"victimLink", &error);
    ExpectOutsideIntact();
    if (kind == LinkKind::HostSymbolicLink) {
        EXPECT_FALSE(deleted);
        // Where the link cannot be removed without reaching its target, it stays in place and the
        // call reports failure.
        EXPECT_TRUE(Exists(FScratch / L"victimLink"));
    } else {
        EXPECT_TRUE(deleted) << Core::ToUtf8(error);
        EXPECT_FALSE(Exists(FScratch / L"victimLink"));
    }
    // A link to an empty folder: Wine would remove the empty target through the link.
    const LinkKind emptyKind = TestLinks::MakeLink(FScratch / L"emptyLink", FScratch / L"outside\\empty", true);
    ASSERT_NE(emptyKind, LinkKind::None);
    // The result is ignored, as it differs by kind of link; what counts is that the empty target
    // is still there.
    DeleteFolderTree(FScratch / L"emptyLink", &error);
    EXPECT_TRUE(Exists(FScratch / L"outside\\empty"));
}

}  // namespace
