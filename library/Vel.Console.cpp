#include "Vel.Console.h"
#include "Core.Errors.h"
#include "Core.Handles.h"
#include "Core.Strings.h"
#include "Vel.Windows.h"
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

namespace Vel {

namespace {

bool Connected = false;
// Set by TakeOverStarterConsole.
bool StarterConsole = false;

std::wstring ModulePath(HANDLE process) {
    std::wstring buffer(4096, L'\0');
    DWORD length = ::GetModuleFileNameExW(process, nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
        length = static_cast<DWORD>(buffer.size());
        if (!::QueryFullProcessImageNameW(process, 0, buffer.data(), &length)) return {};
    }
    buffer.resize(length);
    buffer.resize(::wcsnlen(buffer.c_str(), buffer.size()));  // the text ends at the first zero
    return buffer;
}

bool Usable(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    // A handle left over from a console the process has since left is of no type at all.
    ::SetLastError(NO_ERROR);
    return ::GetFileType(handle) != FILE_TYPE_UNKNOWN || ::GetLastError() == NO_ERROR;
}

[[noreturn]] void RaiseOutputError(DWORD code) {
    throw Core::EInOutError(code, L"Console output failed: " + Core::SysErrorMessage(code));
}

void WriteLine(const std::wstring& line) {
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    Core::unique_file console;
    if (!Usable(out)) {
        console.Reset(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
        if (!console) RaiseOutputError(::GetLastError());
        out = console.Get();
    }
    DWORD mode = 0;
    if (::GetConsoleMode(out, &mode)) {
        const wchar_t* data = line.data();
        DWORD left = static_cast<DWORD>(line.size());
        while (left > 0) {
            DWORD written = 0;
            if (!::WriteConsoleW(out, data, left, &written, nullptr) || written == 0) RaiseOutputError(::GetLastError());
            data += written;
            left -= written;
        }
        return;
    }
    const std::string bytes = Core::ToUtf8(line);
    const char* data = bytes.data();
    DWORD left = static_cast<DWORD>(bytes.size());
    while (left > 0) {
        DWORD written = 0;
        if (!::WriteFile(out, data, left, &written, nullptr) || written == 0) RaiseOutputError(::GetLastError());
        data += written;
        left -= written;
    }
}

}  // namespace

std::wstring sysconsole::GetParentProcessName() {
    Core::unique_file snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return {};
    const DWORD self = ::GetCurrentProcessId();
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    BOOL more = ::Process32FirstW(snapshot.Get(), &entry);
    while (more && entry.th32ProcessID != self) more = ::Process32NextW(snapshot.Get(), &entry);
    if (!more) return {};
    Core::unique_handle parent(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, entry.th32ParentProcessID));
    if (!parent) return {};
    // The parent's PID may belong to a newer process once the parent has ended.
    const std::optional<ULONGLONG> parentStart = ProcessCreationTime(parent.Get());
    const std::optional<ULONGLONG> ownStart = ProcessCreationTime(::GetCurrentProcess());
    if (parentStart && ownStart && *parentStart > *ownStart) return {};
    return ModulePath(parent.Get());
}

bool sysconsole::TakeOverStarterConsole() {
    if (!Usable(::GetStdHandle(STD_OUTPUT_HANDLE))) return false;
    StarterConsole = true;
    return true;
}

bool sysconsole::ConsoleCalled() {
    if (StarterConsole) return true;
    std::wstring name = Core::LowerCase(GetParentProcessName());
    const size_t slash = name.rfind(L'\\');
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    return name == L"cmd.exe" || name == L"powershell.exe";
}

bool sysconsole::Connect(bool force) {
    if (Connected) return false;
    const bool called = ConsoleCalled();
    if (!called && !force) return false;
    // Fails when a console is already attached, or under Wine's cmd, which hands down its own
    // standard handles instead; the output finds its way either way.
    ::AttachConsole(ATTACH_PARENT_PROCESS);
    Connected = true;
    return true;
}

void sysconsole::Disconnect() {
    Connected = false;
    ::FreeConsole();
}

void sysconsole::QuickOutput(const std::wstring& text) {
    if (!Connected && !Connect(false)) return;
    WriteLine(text + L"\r\n");
}

}  // namespace Vel
