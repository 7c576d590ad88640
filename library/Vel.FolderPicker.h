#pragma once
// The system's folder picker (the common item dialog in folder mode).
#include <windows.h>
#include <optional>
#include <string>

namespace Vel {

// Shows the picker modally over owner, opened at the nearest existing folder of startFolder. The chosen
// folder's file-system path, or nothing when the user cancelled or the dialog could not be shown.
std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& title, const std::wstring& startFolder);

// The deepest folder of path that exists ("C:\Apps\New\Sub" gives "C:\Apps" when only that exists);
// empty when not even the drive does.
std::wstring NearestExistingFolder(const std::wstring& path);

}  // namespace Vel
