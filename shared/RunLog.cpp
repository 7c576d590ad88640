/*
 * Keeps one append handle for the whole process and writes the run's log through it. Text reaches
 * the file through LogLine, which does nothing while the handle is empty, so callers need not ask
 * whether a log is open. Opening writes a heading line, and a failed write closes the log for the
 * rest of the run. The start time of a step is shared state too, so steps must not overlap.
 */
#include "RunLog.h"
#include "Core.Errors.h"
#include "Core.Files.h"
#include "Core.Handles.h"
#include "Core.Strings.h"
#include "InstallerShared.h"
#include "Vel.SysUtils.h"
#include <windows.h>
#include <cwchar>

namespace Installer {

namespace {

Core::unique_file GLog;
ULONGLONG GStepStart = 0;

std::wstring Timestamp() {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    wchar_t text[64] = {};
    std::swprintf(text, 64, L"%04u-%02u-%02u %02u:%02u:%02u.%03u [%lu] ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond, t.wMilliseconds, ::GetCurrentProcessId());
    return text;
}

}  // namespace

bool OpenRunLog(const std::wstring& path) {
    // Appending only: the log never overwrites what a file holds. Others may read and append too (the
    // uninstaller's copy writes into its starter's log).
    GLog.Reset(::CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!GLog) {
        // Read at once: building the message below could change the thread's last error.
        const DWORD error = ::GetLastError();
        ConsoleNote(L"(!) The log " + path + L" cannot be written: " + Core::SysErrorMessage(error));
        return false;
    }
    LogLine(L"Log of " + Core::ModuleFileName() + L" " + Vel::GetParameters());
    return true;
}

void OpenRunLogFromCommandLine() {
    try {
        const Vel::TCommandLine args = Vel::ProcessCommandLine();
        if (!args.Has(L"log")) return;
        const std::wstring path = args.Value(L"log");
        // A value that starts like a switch is refused, so "-log -silent" never creates a file
        // named "-silent".
        if (path.empty() || path[0] == L'-' || path[0] == L'/') {
            ConsoleNote(L"(!) -log needs a file name");
            return;
        }
        OpenRunLog(path);
    } catch (...) {
        // No log, the run goes on.
    }
}

bool RunLogOpen() { return static_cast<bool>(GLog); }

void CloseRunLog() { GLog.Reset(); }

void LogLine(const std::wstring& text) {
    if (!GLog) return;
    // Stamp, text and line end go out in one write, so lines of processes sharing the file don't
    // mix.
    const std::string line = Core::ToUtf8(Timestamp() + text + L"\r\n");
    DWORD written = 0;
    if (!::WriteFile(GLog.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
        const DWORD error = ::GetLastError();
        // Closed before the note: if the note is itself logged, LogLine returns at once instead of
        // failing again.
        GLog.Reset();
        ConsoleNote(L"(!) The log cannot be written any more: " + Core::SysErrorMessage(error));
    }
}

void LogStepStart(const wchar_t* program, int step) {
    GStepStart = ::GetTickCount64();
    LogLine(std::wstring(program) + L" step " + std::to_wstring(step) + L" started");
}

void LogStepEnd(const wchar_t* program, int step, bool failed) {
    // Needs the LogStepStart of the same step before it: a start at tick 5000 and an end at 7350
    // give "2350 ms".
    LogLine(std::wstring(program) + L" step " + std::to_wstring(step) + (failed ? L" failed after " : L" ended after ") +
            std::to_wstring(::GetTickCount64() - GStepStart) + L" ms");
}

void LogExit(int exitCode) { LogLine(L"Exit code " + std::to_wstring(exitCode)); }

void LogError(const std::wstring& what, const std::wstring& message, unsigned long windowsError) {
    std::wstring line = L"Error: " + what + L": " + message;
    // Zero means that no Windows call was involved; 5 adds " (Windows error 5)".
    if (windowsError != 0) line += L" (Windows error " + std::to_wstring(windowsError) + L")";
    LogLine(line);
}

}  // namespace Installer
