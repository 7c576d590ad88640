#include "Launcher.h"
#include "Core.Errors.h"
#include "Core.Files.h"
#include "Core.Handles.h"
#include "Core.PackedCode.h"
#include "Core.Resources.h"
#include "Core.Strings.h"
#include "LaunchedProgram.h"
#include "ProgramFile.h"
#include "ProgramImage.h"
#include "StartFailure.h"
#include "Vel.Console.h"
#include "Vel.PrivateFolders.h"
#include "Vel.Windows.h"
#include <windows.h>
#include <optional>
#include <string>

namespace Launcher {

namespace {

// Set by the first process for the second only (each removes them at once): the folder to unpack the
// program into, and whether the standard handles were passed on from a console.
constexpr wchar_t FolderVariable[] = L"VELS_LAUNCH_FOLDER";
constexpr wchar_t ConsoleVariable[] = L"VELS_LAUNCH_CONSOLE";
constexpr wchar_t ProgramName[] = L"VelsInstallerProgram.dll";

std::optional<std::wstring> TakeVariable(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), size));
    ::SetEnvironmentVariableW(name, nullptr);
    return value;
}

// The second process: unpacks, loads and runs the program, and ends with its exit code.
[[noreturn]] void RunProgram(const std::wstring& folder, unsigned flags) {
    if (flags & LaunchedProgram::StarterConsole) Vel::sysconsole::TakeOverStarterConsole();
    LaunchedProgram::RunFunction run = nullptr;
    try {
        const std::wstring codeName = Core::FromUtf8(ProgramImage::PackedCodeName);
        const std::optional<std::string_view> packed = Core::FindResourceBytes(RT_RCDATA, codeName.c_str());
        if (!packed) throw Core::Exception(L"it carries no program");
        // Kept for the life of the process: the file stays as it was checked.
        static std::optional<ProgramFile> file;
        {
            const std::vector<uint8_t> program =
                Core::UnpackCode({reinterpret_cast<const uint8_t*>(packed->data()), packed->size()});
            file.emplace(folder + L"\\" + ProgramName, program);
        }
        run = reinterpret_cast<LaunchedProgram::RunFunction>(
            reinterpret_cast<void*>(::GetProcAddress(file->Load(), LaunchedProgram::RunName)));
        if (!run) throw Core::Exception(L"its program has no entry");
    } catch (const Core::Exception& e) {
        FailStart(L"The installer cannot start: " + e.Message(), ExitBrokenStart);
    }
    ::ExitProcess(static_cast<UINT>(run(flags)));
}

// Deletes what the first process made: the program's file, once the second process has let go of it,
// and the folder when nothing else is in it.
void RemoveFolder(const std::wstring& folder) {
    const std::wstring program = folder + L"\\" + ProgramName;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (::DeleteFileW(program.c_str())) break;
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) break;
        ::Sleep(20);  // the ended process's image may be unmapped a moment after it is signalled
    }
    ::RemoveDirectoryW(folder.c_str());
}

// A job that ends the second process when the first one ends (killed by a deployment tool on a time
// limit, say); processes the program starts (the installed application) leave it at once. Nothing when
// the system gives none: the second process then merely outlives a killed first one.
Core::unique_handle MakeJob() {
    Core::unique_handle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    if (!::SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits))) job.Reset();
    return job;
}

// The first process: the folder, the second process, its exit code.
int StartProgramProcess() {
    std::wstring folder;
    try {
        folder = Vel::CreatePrivateFolder(Core::TempFolder(), Vel::IsAdministrator());
    } catch (const Core::Exception& e) {
        FailStart(L"The installer cannot start: no folder for its program (" + e.Message() + L")", ExitBrokenStart);
    }
    STARTUPINFOW own{};
    own.cb = sizeof(own);
    ::GetStartupInfoW(&own);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (own.dwFlags & STARTF_USESHOWWINDOW) {
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.wShowWindow = own.wShowWindow;
    }
    const bool console = Vel::sysconsole::PassStandardHandles(startup);
    ::SetEnvironmentVariableW(FolderVariable, folder.c_str());
    ::SetEnvironmentVariableW(ConsoleVariable, console ? L"1" : L"0");

    const std::wstring self = Core::ModuleFileName();
    std::wstring commandLine = ::GetCommandLineW();
    const Core::unique_handle job = MakeJob();
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, console, CREATE_SUSPENDED, nullptr,
                          nullptr, &startup, &process)) {
        const DWORD error = ::GetLastError();
        RemoveFolder(folder);
        FailStart(L"The installer cannot start " + self + L": " + Core::SysErrorMessage(error), ExitBrokenStart);
    }
    const Core::unique_handle owned(process.hProcess), thread(process.hThread);
    if (job) ::AssignProcessToJobObject(job.Get(), owned.Get());
    ::ResumeThread(thread.Get());
    // The user started this process; the program's window belongs to the other one.
    ::AllowSetForegroundWindow(process.dwProcessId);
    ::WaitForSingleObject(owned.Get(), INFINITE);
    DWORD code = ExitBrokenStart;
    if (!::GetExitCodeProcess(owned.Get(), &code)) code = ExitBrokenStart;
    RemoveFolder(folder);
    return static_cast<int>(code);
}

}  // namespace

int Run() {
    if (const std::optional<std::wstring> folder = TakeVariable(FolderVariable)) {
        const std::optional<std::wstring> console = TakeVariable(ConsoleVariable);
        RunProgram(*folder, console && *console == L"1" ? LaunchedProgram::StarterConsole : 0u);
    }
    return StartProgramProcess();
}

}  // namespace Launcher
