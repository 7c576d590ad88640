#pragma once
// Small Windows Runtime-era helpers: a three-state Boolean and the process's explicit App User Model ID.
#include <string>

namespace Vel {

enum class TWinBoolean : int { WinDefault = 0, WinFalse = 1, WinTrue = 2 };

inline bool IsSet(TWinBoolean value) { return value != TWinBoolean::WinDefault; }
inline bool ToBoolean(TWinBoolean value, bool defaultValue) {
    return value == TWinBoolean::WinDefault ? defaultValue : value == TWinBoolean::WinTrue;
}

// The running process's explicit App User Model ID; the executable's file name when none is set.
std::wstring GetCurrentProcessAppUserModelID();
void SetCurrentProcessAppUserModelID(const std::wstring& id);
// The running executable's full path.
std::wstring CurrentExecutablePath();

}  // namespace Vel
