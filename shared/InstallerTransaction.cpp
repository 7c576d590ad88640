/*
 * Replaces an installed version by renaming whole folders that lie side by side, with hidden empty
 * mark files telling which of them may be moved back or deleted. The functions keep nothing in
 * memory between calls: each works out the state from the folders and marks it finds on disk, so a
 * later process can carry on. A run creates the staging folder, fills it, swaps it in and then
 * deletes the retired folder. Recovery belongs before the swap, which refuses to start while
 * anything has the retired name.
 */
#include "InstallerTransaction.h"
#include "Core.Errors.h"
#include "Core.Files.h"
#include "Vel.SafeDelete.h"
#include <windows.h>

namespace Installer {

namespace {

// Without this the suffix would land inside the folder: "C:\App\" must give "C:\App.~new", not
// "C:\App\.~new".
std::wstring Trimmed(const std::wstring& installPath) { return Core::ExcludeTrailingPathDelimiter(installPath); }

std::wstring MarkIn(const std::wstring& folder, const wchar_t* mark) {
    return Core::IncludeTrailingPathDelimiter(folder) + mark;
}

// A link or junction never counts as marked, even if its target holds the mark, so no move or
// deletion is based on it.
bool HasMark(const std::wstring& folder, const wchar_t* mark) {
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    return Core::FileExists(MarkIn(folder, mark));
}

void WriteMark(const std::wstring& folder, const wchar_t* mark) {
    Core::WriteFileBytes(MarkIn(folder, mark), "");
    ::SetFileAttributesW(MarkIn(folder, mark).c_str(), FILE_ATTRIBUTE_HIDDEN);
}

void RemoveMark(const std::wstring& folder, const wchar_t* mark) {
    const std::wstring path = MarkIn(folder, mark);
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(path.c_str());
}

// With no flags the move neither replaces an existing target nor copies to another volume: it is a
// plain rename or a failure.
void Rename(const std::wstring& from, const std::wstring& to) {
    if (!::MoveFileExW(from.c_str(), to.c_str(), 0)) {
        // Saved first, because building the message can change the last error.
        const DWORD error = ::GetLastError();
        throw Core::EInOutError(error, L"Cannot rename " + from + L" to " + to + L": " + Core::SysErrorMessage(error));
    }
}

// The first file below folder that another program holds open so that it could not be deleted (opened
// without delete sharing); empty when there is none.
std::wstring FileInUse(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    const std::wstring base = Core::IncludeTrailingPathDelimiter(folder);
    HANDLE search = ::FindFirstFileW((base + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return L"";
    std::wstring busy;
    do {
        const std::wstring name = found.cFileName, path = base + name;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Linked folders are not entered: their files lie elsewhere and do not move with this
            // folder.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) busy = FileInUse(path);
            // In a do-while loop this jumps to the condition, so a busy file found in a subfolder
            // ends the search.
            continue;
        }
        // Asks for delete access while sharing everything, so a sharing violation means that
        // another handle denies deletion. Nothing is deleted; other errors, such as denied access,
        // do not count as in use.
        HANDLE file = ::CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_SHARING_VIOLATION) busy = path;
        } else {
            ::CloseHandle(file);
        }
    } while (busy.empty() && ::FindNextFileW(search, &found));
    ::FindClose(search);
    return busy;
}

}  // namespace

std::wstring StagingFolder(const std::wstring& installPath) { return Trimmed(installPath) + L".~new"; }
std::wstring RetiredFolder(const std::wstring& installPath) { return Trimmed(installPath) + L".~old"; }

void RecoverInterruptedInstall(const std::wstring& installPath) {
    // An empty path would turn the names into ".~new" and ".~old" in the current folder.
    if (Trimmed(installPath).empty()) return;
    const std::wstring install = Trimmed(installPath), retired = RetiredFolder(installPath);
    try {
        if (HasMark(retired, RetiredMark)) {
            if (!Core::DirectoryExists(install)) {
                // Killed between the two renames of the swap: the previous version is still complete.
                if (::MoveFileExW(retired.c_str(), install.c_str(), 0)) RemoveMark(install, RetiredMark);
            } else {
                Vel::DeleteFolderTree(retired, nullptr);
            }
        }
        if (Core::DirectoryExists(install)) {
            RemoveMark(install, StagingMark);
            RemoveMark(install, RetiredMark);
        }
        // Also after the previous version was moved back: the staged files are dropped and the
        // next installation extracts them anew.
        DiscardStagingFolder(installPath);
    } catch (...) {
        // Left for a later run.
    }
}

std::wstring CreateStagingFolder(const std::wstring& installPath) {
    const std::wstring staging = StagingFolder(installPath);
    if (HasMark(staging, StagingMark)) {
        std::wstring error;
        if (!Vel::DeleteFolderTree(staging, &error)) throw Core::Exception(error);
    } else if (::GetFileAttributesW(staging.c_str()) != INVALID_FILE_ATTRIBUTES) {
        throw Core::Exception(L"A folder of the name the new files need is in the way: " + staging);
    }
    if (!Core::ForceDirectories(staging))
        throw Core::EInOutError(::GetLastError(), L"Cannot create the folder " + staging);
    WriteMark(staging, StagingMark);
    return staging;
}

void DiscardStagingFolder(const std::wstring& installPath) {
    try {
        const std::wstring staging = StagingFolder(installPath);
        if (HasMark(staging, StagingMark)) Vel::DeleteFolderTree(staging, nullptr);
    } catch (...) {
        // Left for a later run.
    }
}

void SwapInStagingFolder(const std::wstring& installPath) {
    const std::wstring install = Trimmed(installPath), staging = StagingFolder(installPath),
                       retired = RetiredFolder(installPath);
    // Even a marked folder stops the swap here, before anything has changed.
    if (::GetFileAttributesW(retired.c_str()) != INVALID_FILE_ATTRIBUTES)
        throw Core::Exception(L"A folder of the name the previous version needs is in the way: " + retired);
    const bool previous = ::GetFileAttributesW(install.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (previous) {
        // A file of the previous version in use would keep the folder from moving (or, moved, from being
        // deleted): the update waits for another run rather than leave two versions half in place.
        const std::wstring busy = FileInUse(install);
        if (!busy.empty())
            throw Core::EInOutError(ERROR_SHARING_VIOLATION, L"A file of the installed version is in use: " + busy);
        // Marked before the rename, so that a run killed right after it leaves a folder that
        // recovery recognises.
        WriteMark(install, RetiredMark);
        try {
            // Fails while a program holds a file of the folder open: the previous version then stays.
            Rename(install, retired);
        } catch (...) {
            RemoveMark(install, RetiredMark);
            throw;
        }
    }
    try {
        Rename(staging, install);
    } catch (...) {
        // If moving back fails too, the mark stays in the retired folder and recovery can try
        // again.
        if (previous && ::MoveFileExW(retired.c_str(), install.c_str(), 0)) RemoveMark(install, RetiredMark);
        throw;
    }
    RemoveMark(install, StagingMark);
}

void DeleteRetiredFolder(const std::wstring& installPath) {
    const std::wstring retired = RetiredFolder(installPath);
    // After a first installation there is no retired folder, which is no error.
    if (!HasMark(retired, RetiredMark)) return;
    std::wstring error;
    if (!Vel::DeleteFolderTree(retired, &error)) throw Core::Exception(error);
}

}  // namespace Installer
