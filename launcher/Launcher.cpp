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
#include "Vel.PrivateFolders.h"
#include "Vel.Windows.h"
#include <windows.h>
#include <cwctype>
#include <optional>
#include <string>

namespace Launcher {

namespace {

// Set for the cleaning process only (and taken out of the environment at once):
// "<process ID> <its creation time> <folder>".
constexpr wchar_t CleanerVariable[] = L"VELS_LAUNCH_CLEANUP";
constexpr wchar_t ProgramName[] = L"VelsInstallerProgram.dll";

std::optional<std::wstring> TakeVariable(const wchar_t* name) {
    std::optional<std::wstring> value = Core::EnvironmentVariable(name);
    if (value) ::SetEnvironmentVariableW(name, nullptr);
    return value;
}

// A folder the launcher makes: 32 hexadecimal digits, right in the temporary folder.
bool IsLaunchFolder(const std::wstring& folder) {
    const std::wstring temp = Core::TempFolder();
    if (folder.size() != temp.size() + 32 || !Core::SameText(folder.substr(0, temp.size()), temp)) return false;
    for (size_t i = temp.size(); i < folder.size(); ++i)
        if (!std::iswxdigit(folder[i])) return false;
    return true;
}

// Deletes the program's file, once the process that ran it has let go of it, and the folder when nothing
// else is in it.
void RemoveFolder(const std::wstring& folder) {
    const std::wstring program = folder + L"\\" + ProgramName;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (::DeleteFileW(program.c_str())) break;
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) break;
        ::Sleep(20);  // an ended process's image may be unmapped a moment after the process is signalled
    }
    ::RemoveDirectoryW(folder.c_str());
}

// The cleaning process: waits for the launcher that started it, then removes its folder. False, having
// done nothing, when the order is not one a launcher gives.
bool Clean(const std::wstring& order) {
    const size_t first = order.find(L' '), second = first == std::wstring::npos ? first : order.find(L' ', first + 1);
    if (second == std::wstring::npos) return false;
    const DWORD id = static_cast<DWORD>(std::wcstoul(order.c_str(), nullptr, 10));
    const ULONGLONG created = std::wcstoull(order.c_str() + first + 1, nullptr, 10);
    const std::wstring folder = order.substr(second + 1);
    if (id == 0 || !IsLaunchFolder(folder)) return false;
    // Gone already, or its ID taken by a later process: there is nothing to wait for.
    const Core::unique_handle launcher(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    if (launcher && Vel::ProcessCreationTime(launcher.Get()) == created) ::WaitForSingleObject(launcher.Get(), INFINITE);
    RemoveFolder(folder);
    return true;
}

// Starts the cleaning process for the folder; false when the system would not start it.
bool StartCleaner(const std::wstring& folder) {
    const std::wstring self = Core::ModuleFileName();
    const std::wstring order = Core::DecimalText(::GetCurrentProcessId()) + L" " +
                               Core::DecimalText(Vel::ProcessCreationTime(::GetCurrentProcess()).value_or(0)) + L" " +
                               folder;
    std::wstring commandLine = L"\"" + self + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ::SetEnvironmentVariableW(CleanerVariable, order.c_str());
    // From the temporary folder: the cleaner keeps no other folder in use (a removable drive, a share).
    const BOOL started = ::CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                          Core::TempFolder().c_str(), &startup, &process);
    ::SetEnvironmentVariableW(CleanerVariable, nullptr);
    if (!started) return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

// The program's file, kept for the life of the process: the file stays as it was checked. (At namespace
// scope: a static of a function would link the runtime's guard of thread-safe initialisation.)
std::optional<ProgramFile> RunningProgram;

// StartCleaner on a thread of its own, or in turn when there is no thread to be had.
class CleanerStart {
public:
    explicit CleanerStart(const std::wstring& folder) : FFolder(folder) {
        FThread.Reset(::CreateThread(nullptr, 0, &CleanerStart::Start, this, 0, nullptr));
        if (!FThread) StartCleaner(FFolder);
    }
    ~CleanerStart() { Wait(); }
    CleanerStart(const CleanerStart&) = delete;
    CleanerStart& operator=(const CleanerStart&) = delete;

    void Wait() {
        if (FThread) ::WaitForSingleObject(FThread.Get(), INFINITE);
        FThread.Reset();
    }

private:
    static DWORD WINAPI Start(void* self) {
        try {
            StartCleaner(static_cast<CleanerStart*>(self)->FFolder);
        } catch (...) {
            // No cleaner: the folder stays.
        }
        return 0;
    }

    const std::wstring FFolder;
    Core::unique_handle FThread;
};

// Unpacks, loads and runs the program; its exit code.
int RunProgram() {
    std::wstring folder;
    try {
        folder = Vel::CreatePrivateFolder(Core::TempFolder(), Vel::IsAdministrator());
    } catch (const Core::Exception& e) {
        FailStart(L"The installer cannot start: no folder for its program (" + e.Message() + L")", ExitBrokenStart);
    }
    // Without it the folder stays after the run, which is better than no installation. Starting a
    // process takes Wine about 15 ms: on a thread of its own, while the program is unpacked.
    CleanerStart cleaner(folder);
    LaunchedProgram::RunFunction run = nullptr;
    try {
        const std::wstring codeName = Core::FromUtf8(ProgramImage::PackedCodeName);
        const std::optional<std::string_view> packed = Core::FindResourceBytes(RT_RCDATA, codeName.c_str());
        if (!packed) throw Core::Exception(L"it carries no program");
        {
            const std::vector<uint8_t> program =
                Core::UnpackCode({reinterpret_cast<const uint8_t*>(packed->data()), packed->size()});
            RunningProgram.emplace(folder + L"\\" + ProgramName, program);
        }
        run = reinterpret_cast<LaunchedProgram::RunFunction>(
            reinterpret_cast<void*>(::GetProcAddress(RunningProgram->Load(), LaunchedProgram::RunName)));
        if (!run) throw Core::Exception(L"its program has no entry");
    } catch (const Core::Exception& e) {
        cleaner.Wait();  // under Wine, ending the process while the thread starts the cleaner hung
        FailStart(L"The installer cannot start: " + e.Message(), ExitBrokenStart);
    }
    // The cleaner's order is in this process's environment while it starts: gone before the program runs
    // (and starts programs of its own).
    cleaner.Wait();
    return run();
}

}  // namespace

int Run() {
    // A variable of that name that no launcher set (left in an environment by hand) is ignored.
    if (const std::optional<std::wstring> order = TakeVariable(CleanerVariable); order && Clean(*order)) return 0;
    return RunProgram();
}

}  // namespace Launcher
