#pragma once
// How a program says that it cannot start at all, before its own windows and texts are there.
#include <windows.h>
#include <string>

// Exit code of a program that cannot run as built (the same as for damaged resources of its own).
inline constexpr UINT ExitBrokenStart = 2;

// Says it the simplest way there is (the program's own dialogs may need the very DLL that failed): a
// console line when started from a console, a system message box otherwise, nothing in a silent run.
// Then ends the process with the exit code.
[[noreturn]] void FailStart(const std::wstring& message, UINT exitCode);
