#pragma once
// Folders that only the running account can change, made fresh under a folder that others may write
// to (the temporary folder, the local application data): the uninstaller's copy runs from one, and an
// elevated installer writes its payload archive into one.
//
// A private folder gets a name of 32 random hexadecimal digits and a protected access list of its own
// (nothing inherited from the folder above): full control for this account and SYSTEM, or, in an
// elevated process, for Administrators and SYSTEM only, with Administrators as owner. Files made in it
// inherit that list.
#include <windows.h>
#include <string>

namespace Vel {

// The SID of the account the process runs as, as text ("S-1-5-21-...").
std::wstring CurrentUserSid();

// The security descriptor, as SDDL, of a new private folder.
std::wstring PrivateFolderSddl(bool elevated);

// Makes parent\<random name> with that access list and returns its path (no trailing delimiter).
// Fails when the name exists already (it is never taken over). Throws Core::EInOutError.
std::wstring CreatePrivateFolder(const std::wstring& parent, bool elevated);

// Empty when only this account, Administrators and SYSTEM may change the file or folder (its access
// list, inherit-only entries included, grants no other account any right to write, delete, change
// permissions or take ownership) and one of them owns it; otherwise why not, in words. A link
// (reparse point) or a path that cannot be read is never private.
//
// Administrators and SYSTEM are trusted because they can take any folder anyway; the account itself is
// trusted also in an elevated process: Wine reports every folder as its user's, whatever was asked for.
std::wstring WhyNotPrivate(const std::wstring& path);
// The same rule on a security descriptor with owner and access list, for the account of that SID.
std::wstring WhyNotPrivate(PSECURITY_DESCRIPTOR descriptor, PSID account);

}  // namespace Vel
