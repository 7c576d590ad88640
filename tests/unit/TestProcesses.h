#pragma once
// Helpers for tests that run real processes under Wine: where the fixture programs are, and
// running a command line with its standard output captured through a pipe.
#include "Core.Handles.h"
#include "Core.Strings.h"
#include <windows.h>
#include <cstdlib>
#include <string>

namespace TestProcesses {

// The fixture folder as a Windows path (ctest passes VELS_FIXTURES as a Unix path; Wine maps
// the Unix root to Z:).
inline std::wstring FixtureFolder() {
    const char* env = std::getenv("VELS_FIXTURES");
    std::wstring folder = env ? Core::FromUtf8(env) : std::wstring();
    if (!folder.empty() && folder[0] == L'/') folder = L"Z:" + folder;
    for (auto& c : folder)
        if (c == L'/') c = L'\\';
    if (!folder.empty() && folder.back() != L'\\') folder.push_back(L'\\');
    return folder;
}

inline std::wstring FixturePath(const std::wstring& exeName) { return FixtureFolder() + exeName; }

// A started process; ended (if still running) when the object goes.
struct Child {
    Core::unique_handle Process;
    DWORD Id = 0;
    Child() = default;
    Child(Child&&) = default;
    Child& operator=(Child&&) = default;
    ~Child() {
        if (Process && ::WaitForSingleObject(Process.Get(), 0) == WAIT_TIMEOUT) ::TerminateProcess(Process.Get(), 1);
    }
    DWORD Wait(DWORD ms = 30000) const {
        DWORD code = STILL_ACTIVE;
        if (::WaitForSingleObject(Process.Get(), ms) == WAIT_OBJECT_0) ::GetExitCodeProcess(Process.Get(), &code);
        return code;
    }
};

inline Child Start(const std::wstring& commandLine, const STARTUPINFOW* info = nullptr, bool inherit = false) {
    STARTUPINFOW plain = {};
    plain.cb = sizeof(plain);
    PROCESS_INFORMATION pi = {};
    std::wstring line = commandLine;
    Child child;
    if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit, 0, nullptr, nullptr,
                         const_cast<STARTUPINFOW*>(info ? info : &plain), &pi)) {
        ::CloseHandle(pi.hThread);
        child.Process.Reset(pi.hProcess);
        child.Id = pi.dwProcessId;
    }
    return child;
}

struct Captured {
    bool Started = false;
    DWORD ExitCode = STILL_ACTIVE;
    std::string Output;  // the raw bytes written to standard output and error
};

// Runs commandLine with standard output and error on a pipe, reads until every writer has closed
// it, and waits for the process. With closedReader the reading end is closed before the start,
// so every write fails.
inline Captured RunCaptured(const std::wstring& commandLine, bool closedReader = false) {
    Captured result;
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &sa, 0)) return result;
    Core::unique_handle reader(readEnd), writer(writeEnd);
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    if (closedReader) reader.Reset();
    STARTUPINFOW info = {};
    info.cb = sizeof(info);
    info.dwFlags = STARTF_USESTDHANDLES;
    info.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    info.hStdOutput = writeEnd;
    info.hStdError = writeEnd;
    Child child = Start(commandLine, &info, true);
    writer.Reset();
    if (!child.Process) return result;
    result.Started = true;
    if (reader) {
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(reader.Get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) result.Output.append(buffer, got);
    }
    result.ExitCode = child.Wait();
    return result;
}

}  // namespace TestProcesses
