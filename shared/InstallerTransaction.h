#pragma once
// Updates that never lose the working program. A new version is extracted into a staging folder beside
// the install folder; only when it is complete does the install folder move aside and the staging folder
// take its place, and the previous version is deleted last:
//
//   <install folder>.~new   the staging folder of a run, marked by a file StagingMark while it is one
//   <install folder>.~old   the previous version during the swap, marked by a file RetiredMark
//
// A run killed at any moment leaves the previous version complete, or the new one; the next run of either
// program puts things right (RecoverInterruptedInstall). Only folders that carry their mark are ever
// moved back or deleted: a folder of that name made by someone else stays as it is.
#include <string>

namespace Installer {

inline constexpr const wchar_t* StagingMark = L".vels-staging";
inline constexpr const wchar_t* RetiredMark = L".vels-retired";

std::wstring StagingFolder(const std::wstring& installPath);
std::wstring RetiredFolder(const std::wstring& installPath);

// What a killed run left beside installPath: a marked previous version goes back into place when the
// install folder is missing (the run was killed in the middle of the swap) and is deleted when the new
// version is in place; a marked staging folder is deleted; marks left in the install folder go. Never
// raises; what cannot be cleared stays for a later run.
void RecoverInterruptedInstall(const std::wstring& installPath);

// Makes a new, empty, marked staging folder (and the folders above it). A marked one of an earlier run
// is deleted first; an unmarked folder of that name is refused. Throws Core::Exception.
std::wstring CreateStagingFolder(const std::wstring& installPath);

// Deletes the staging folder when it carries its mark (a failed run). Never raises.
void DiscardStagingFolder(const std::wstring& installPath);

// Puts the staging folder in the install folder's place: the install folder (when there is one) moves
// aside as the marked previous version, the staging folder is renamed, its mark removed. On a failure
// the previous version is put back and the exception raised (Core::EInOutError): nothing has changed.
void SwapInStagingFolder(const std::wstring& installPath);

// Deletes the previous version moved aside by the swap. Throws Core::Exception when a part of it stays
// (a later run deletes the rest).
void DeleteRetiredFolder(const std::wstring& installPath);

}  // namespace Installer
