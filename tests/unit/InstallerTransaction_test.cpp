/*
 * Runs the folder swap behind an installation on real folders. New files gather in a staging
 * folder beside the install folder, SwapInStagingFolder renames the installed version to the
 * retired folder and the staging folder into its place, and DeleteRetiredFolder ends the run. Mark
 * files inside the two neighbours tell the installer's own folders from others of the same name,
 * and RecoverInterruptedInstall relies on them to finish or undo a run that was killed.
 */
#include <gtest/gtest.h>
#include "Core.Errors.h"
#include "Core.Files.h"
#include "InstallerTransaction.h"
#include <windows.h>
#include <string>
#include <vector>

namespace {

// A throw-away folder in the temporary folder, holding the install folder "App" and its neighbours.
class InstallerTransaction : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        FRoot = std::wstring(temp) + L"vels-transaction-" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(FRoot.c_str(), nullptr);
        // Only the path is set. App itself is not created, so each test starts as before a first
        // installation.
        FApp = FRoot + L"\\App";
    }
    void TearDown() override { RemoveTree(FRoot); }

    static void RemoveTree(const std::wstring& folder) {
        WIN32_FIND_DATAW found{};
        HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName, path = folder + L"\\" + name;
                // In a do-while loop, continue jumps to the condition, so FindNextFileW still
                // moves on to the next entry.
                if (name == L"." || name == L"..") continue;
                ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(path);
                else
                    ::DeleteFileW(path.c_str());
            } while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
        ::RemoveDirectoryW(folder.c_str());
    }
    // Makes one level only, so the parent must exist. A folder that is already there is kept and
    // just gets the files added.
    static void Folder(const std::wstring& path, const std::vector<std::wstring>& files) {
        ::CreateDirectoryW(path.c_str(), nullptr);
        for (const auto& name : files) Core::WriteFileBytes(path + L"\\" + name, "x");
    }
    static bool Has(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    std::wstring FRoot, FApp;
};

TEST_F(InstallerTransaction, RecoveryPutsBackWhatAKilledRunLeft) {
    using namespace Installer;
    const std::wstring staging = StagingFolder(FApp), retired = RetiredFolder(FApp);
    EXPECT_EQ(staging, FRoot + L"\\App.~new");
    EXPECT_EQ(RetiredFolder(FApp + L"\\"), FRoot + L"\\App.~old");

    // Killed between the renames: the previous version goes back into place, the new files go.
    Folder(retired, {L"old.txt", RetiredMark});
    Folder(staging, {L"new.txt", StagingMark});
    // App does not exist at this point, which is what tells this case from the next one.
    RecoverInterruptedInstall(FApp);
    EXPECT_TRUE(Has(FApp + L"\\old.txt"));
    EXPECT_FALSE(Has(FApp + L"\\" + RetiredMark));
    EXPECT_FALSE(Has(retired));
    EXPECT_FALSE(Has(staging));

    // Killed after the swap: the new version stays, the previous one and the marks go.
    Folder(retired, {L"old.txt", RetiredMark});
    // The staging folder is renamed whole, so its mark arrives inside App and shows that the swap
    // took place.
    Core::WriteFileBytes(FApp + L"\\" + StagingMark, "");
    RecoverInterruptedInstall(FApp);
    EXPECT_TRUE(Has(FApp + L"\\old.txt"));
    EXPECT_FALSE(Has(FApp + L"\\" + StagingMark));
    EXPECT_FALSE(Has(retired));

    // Folders of those names without their mark are someone else's: untouched.
    Folder(retired, {L"mine.txt"});
    Folder(staging, {L"mine.txt"});
    // With App gone, a marked retired folder would be moved back as in the first case, so the
    // missing mark alone must prevent it here.
    RemoveTree(FApp);
    RecoverInterruptedInstall(FApp);
    EXPECT_TRUE(Has(retired + L"\\mine.txt"));
    EXPECT_TRUE(Has(staging + L"\\mine.txt"));
    EXPECT_FALSE(Has(FApp));
    // A foreign folder holds the staging name, so both steps must refuse rather than use or clear
    // it.
    EXPECT_THROW(CreateStagingFolder(FApp), Core::Exception);
    EXPECT_THROW(SwapInStagingFolder(FApp), Core::Exception);
    EXPECT_TRUE(Has(staging + L"\\mine.txt"));
}

TEST_F(InstallerTransaction, TheSwapPutsTheNewVersionInPlaceOrChangesNothing) {
    using namespace Installer;
    Folder(FApp, {L"old.txt"});
    CreateStagingFolder(FApp);
    Core::WriteFileBytes(StagingFolder(FApp) + L"\\new.txt", "x");
    // A file of the installed version held open without delete sharing: nothing moves.
    HANDLE held = ::CreateFileW((FApp + L"\\old.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // Without the open handle the swap would succeed and the test would prove nothing.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_THROW(SwapInStagingFolder(FApp), Core::EInOutError);
    ::CloseHandle(held);
    EXPECT_TRUE(Has(FApp + L"\\old.txt"));
    EXPECT_FALSE(Has(FApp + L"\\" + RetiredMark));
    // The staged files outlast the failure, so the same swap can simply be called again below once
    // the handle is closed.
    EXPECT_TRUE(Has(StagingFolder(FApp) + L"\\new.txt"));

    SwapInStagingFolder(FApp);
    EXPECT_TRUE(Has(FApp + L"\\new.txt"));
    EXPECT_FALSE(Has(FApp + L"\\" + StagingMark));
    // The previous version is kept until DeleteRetiredFolder is called.
    EXPECT_TRUE(Has(RetiredFolder(FApp) + L"\\old.txt"));
    DeleteRetiredFolder(FApp);
    EXPECT_FALSE(Has(RetiredFolder(FApp)));

    // A first installation: nothing to move aside.
    RemoveTree(FApp);
    CreateStagingFolder(FApp);
    SwapInStagingFolder(FApp);
    EXPECT_TRUE(Has(FApp));
    EXPECT_FALSE(Has(RetiredFolder(FApp)));
}

}  // namespace
