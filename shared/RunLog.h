#pragma once
// The log of a run, asked for with "-log <file>" (deployment tools keep it for troubleshooting): every
// console note, each step with its start time and duration, every error with its Windows error code, and
// the exit code. Lines are appended (a file that holds something already keeps it), each with the local
// time and the process ID, so that the runs of a hand-over (an elevated restart, the uninstaller's copy)
// can share one file. A log that cannot be written is a note on the console, never a failed run.
#include <string>

namespace Installer {

// Opens the file named by "-log" on the command line, if any. Never raises.
void OpenRunLogFromCommandLine();
// Opens (creating or appending to) the log file; false, with a console note, when it cannot be written.
bool OpenRunLog(const std::wstring& path);
bool RunLogOpen();
void CloseRunLog();

// One line of the log (nothing without a log).
void LogLine(const std::wstring& text);

// A step's start and end, with its duration in milliseconds.
void LogStepStart(const wchar_t* program, int step);
void LogStepEnd(const wchar_t* program, int step, bool failed);

// The exit code, the last line of a run.
void LogExit(int exitCode);

// A failed action: what failed, the message and, for a Windows call, its error code.
void LogError(const std::wstring& what, const std::wstring& message, unsigned long windowsError);

}  // namespace Installer
