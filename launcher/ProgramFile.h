#pragma once
// The unpacked program as a file that nobody can change while it is loaded and running.
#include "Core.Handles.h"
#include <windows.h>
#include <span>
#include <string>

namespace Launcher {

class ProgramFile {
public:
    // Writes Bytes to a new file at Path (an existing one is never taken over), then opens it again
    // for reading only, sharing it for reading only, and checks that it holds Bytes: from then on,
    // while this object lives, the file cannot be written, renamed or deleted. Throws Core::Exception.
    ProgramFile(const std::wstring& path, std::span<const uint8_t> bytes);

    // Loads the file as a DLL; its imports come from System32 as the process's other DLLs do. Throws
    // Core::Exception.
    HMODULE Load() const;

private:
    std::wstring FPath;
    Core::unique_file FGuard;
};

}  // namespace Launcher
