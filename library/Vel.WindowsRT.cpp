/*
 * Reads and sets the process's App User Model ID through the shell API; when no ID can be read,
 * the executable's file name stands in.
 */
#include "Vel.WindowsRT.h"
#include "Core.Files.h"
#include <windows.h>
#include <shobjidl.h>

namespace Vel {

std::wstring GetCurrentProcessAppUserModelID() {
    PWSTR id = nullptr;
    std::wstring result;
    if (SUCCEEDED(::GetCurrentProcessExplicitAppUserModelID(&id)) && id) result = id;
    // The shell allocates this string, so it must be freed here after the copy.
    if (id) ::CoTaskMemFree(id);
    if (result.empty()) result = Core::ExtractFileName(CurrentExecutablePath());
    return result;
}

void SetCurrentProcessAppUserModelID(const std::wstring& id) { ::SetCurrentProcessExplicitAppUserModelID(id.c_str()); }

std::wstring CurrentExecutablePath() { return Core::ModuleFileName(); }

}  // namespace Vel
