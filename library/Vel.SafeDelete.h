#pragma once
// Recursive folder deletion with two guards: it refuses the folders that Windows and the user
// keep (a drive or share root, the Windows folder, the Program Files roots, the user profile, the
// known shell folders, and every folder above one of them), and it never follows a junction or
// symbolic link: a linked folder is unlinked, never emptied.
#include <string>

namespace Vel {

// True for an empty or relative path, a device path, a drive or share root, one of the folders
// named above or a folder that contains one. Paths are compared in full form (".." resolved,
// no trailing delimiter, without regard to case), as long names and, for existing folders, as
// the place they finally lead to through links.
bool IsProtectedFolder(const std::wstring& path);

// True when the two paths name the same existing file or folder, whatever their spelling: letter case,
// a trailing delimiter, a short (8.3) name, another drive letter or a link that leads there. Compared as
// in IsProtectedFolder. False when either path is empty, relative or does not exist.
bool SamePlace(const std::wstring& one, const std::wstring& other);

// Deletes the folder and everything below it. A path that does not exist counts as deleted.
// Read-only files and folders are made writable first. A protected folder or a path that is a
// file is refused. A file or folder that cannot be deleted (locked, denied) does not stop the
// run: everything else is still deleted, and the result is false with the first failure in
// *error.
bool DeleteFolderTree(const std::wstring& path, std::wstring* error = nullptr);

}  // namespace Vel
