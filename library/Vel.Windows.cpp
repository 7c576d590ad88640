#include "Vel.Windows.h"
#include "Core.Errors.h"
#include "Core.Files.h"
#include "Core.Strings.h"
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <objidl.h>
#include <psapi.h>
#include <tlhelp32.h>
#include <algorithm>

namespace Vel {

namespace {

std::optional<bool> AdministratorOverride;

constexpr size_t MaxPathChars = 260;

// Full path of the main module, cut at 260 characters; empty when it cannot be read.
std::wstring MainModulePath(HANDLE process) {
    wchar_t buffer[MaxPathChars + 1] = {};
    DWORD length = ::GetModuleFileNameExW(process, nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    if (length > 0) return std::wstring(buffer, std::min<size_t>(length, MaxPathChars));
    // Some processes have no readable loader data (for example while they start); the image name
    // is the same path.
    std::wstring image(32768, L'\0');
    DWORD size = static_cast<DWORD>(image.size());
    if (!::QueryFullProcessImageNameW(process, 0, image.data(), &size)) return {};
    image.resize(std::min<size_t>(size, MaxPathChars));
    return image;
}

}  // namespace

std::wstring TaskkillParameters(int32_t PID, bool Force) {
    std::wstring parameters = L"/PID \"" + std::to_wstring(PID) + L"\"";
    if (Force) parameters += L" /F";
    return parameters;
}

void TProcess::CloseProcess() const { ShellRun(L"taskkill", false, TaskkillParameters(PID, false), false, {}); }

void TProcess::KillProcess() const { ShellRun(L"taskkill", false, TaskkillParameters(PID, true), false, {}); }

Core::unique_hicon TProcess::GetIcon() const {
    Core::unique_hicon icon;
    if (FileName.empty() || !Core::FileExists(FileName)) return icon;
    LoadAssociatedIcon(FileName, icon);
    return icon;
}

void ShellRun(const std::wstring& FileName, bool Visible, const std::wstring& Parameters, bool Elevated,
              const std::wstring& Directory) {
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // NOASYNC: the start must be complete before a caller that is about to exit returns.
    // FLAG_NO_UI: a missing program has no effect rather than raising a message box.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = Elevated ? L"runas" : L"open";
    info.lpFile = FileName.c_str();
    info.lpParameters = Parameters.empty() ? nullptr : Parameters.c_str();
    info.lpDirectory = Directory.empty() ? nullptr : Directory.c_str();
    info.nShow = Visible ? SW_SHOWNORMAL : SW_HIDE;
    ::ShellExecuteExW(&info);
}

bool IsAdministrator() {
    if (AdministratorOverride) return *AdministratorOverride;
    // Only a membership that grants counts: under UAC the token of an administrator who has not elevated
    // holds the Administrators group for denying only, and CheckTokenMembership passes over it.
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size)) return false;
    BOOL member = FALSE;
    return ::CheckTokenMembership(nullptr, administrators, &member) && member;
}

void SetAdministratorOverride(std::optional<bool> Value) { AdministratorOverride = Value; }

float WindowsVersion() {
    // GetVersionEx answers 6.2 to programs without a compatibility manifest; ntdll tells the truth.
    using RtlGetVersionFn = LONG(WINAPI*)(PRTL_OSVERSIONINFOW);
    RTL_OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const auto rtlGetVersion =
        ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")))
              : nullptr;
    if (!rtlGetVersion || rtlGetVersion(&info) != 0) {
        OSVERSIONINFOW fallback = {};
        fallback.dwOSVersionInfoSize = sizeof(fallback);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        if (!::GetVersionExW(&fallback)) return 0.0f;
#pragma GCC diagnostic pop
        info.dwMajorVersion = fallback.dwMajorVersion;
        info.dwMinorVersion = fallback.dwMinorVersion;
    }
    return static_cast<float>(info.dwMajorVersion) + static_cast<float>(info.dwMinorVersion) / 10.0f;
}

std::wstring GetCurrentUserName() {
    DWORD length = 0;
    ::GetUserNameW(nullptr, &length);
    if (length == 0) return {};
    std::wstring name(length, L'\0');
    if (!::GetUserNameW(name.data(), &length)) Core::RaiseLastOSError();
    name.resize(length > 0 ? length - 1 : 0);  // the count includes the terminating zero
    return name;
}

std::vector<TProcess> GetProcessSnapshot() {
    std::vector<TProcess> result;
    Core::unique_file snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return result;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more; more = ::Process32NextW(snapshot.Get(), &entry)) {
        TProcess& process = result.emplace_back();
        process.Module.assign(entry.szExeFile, ::wcsnlen(entry.szExeFile, MaxPathChars));
        process.PID = static_cast<int32_t>(entry.th32ProcessID);
        process.ParentPID = static_cast<int32_t>(entry.th32ParentProcessID);
        process.Modules = static_cast<int32_t>(entry.th32ModuleID);
        process.Threads = static_cast<int32_t>(entry.cntThreads);
        process.Priority = static_cast<int32_t>(entry.pcPriClassBase);
        process.Flags = static_cast<int32_t>(entry.dwFlags);
        // Command stays empty: nothing reads it, and reading another process's memory for it is not worth the risk.
    }
    return result;
}

std::optional<ULONGLONG> ProcessCreationTime(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return std::nullopt;
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

std::wstring ProcessFileName(int32_t PID) {
    Core::unique_handle handle(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, static_cast<DWORD>(PID)));
    return handle ? MainModulePath(handle.Get()) : std::wstring();
}

std::vector<TProcess> GetProcessList() {
    std::vector<TProcess> result = GetProcessSnapshot();
    for (TProcess& process : result) process.FileName = ProcessFileName(process.PID);
    return result;
}

void CreateShellLink(const std::wstring& Target, const std::wstring& LinkFile, const std::wstring& Description,
                     const std::wstring& Arguments) {
    Core::ComScope com;
    Core::ComPtr<IShellLinkW> link;
    const HRESULT hr =
        ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid());
    if (FAILED(hr) || !link) throw Core::EComError(hr, L"The shell's shortcut object cannot be created.");
    // The results of the single calls are deliberately ignored: a shortcut that cannot be saved is not an error.
    link->SetPath(Target.c_str());
    link->SetDescription(Description.c_str());
    link->SetArguments(Arguments.c_str());
    link->SetWorkingDirectory(Core::ExtractFileDir(Target).c_str());
    if (auto file = link.As<IPersistFile>()) file->Save(LinkFile.c_str(), FALSE);
}

void ParseIconLocation(const std::wstring& Location, std::wstring& FileName, int& Index) {
    FileName = Location;
    Index = 0;
    if (Core::FileExists(Location)) return;
    const size_t delimiter = Location.rfind(Core::PathDelim);
    const size_t nameStart = delimiter == std::wstring::npos ? 0 : delimiter + 1;
    const size_t comma = Location.rfind(L',');
    if (comma == std::wstring::npos || comma < nameStart) return;  // a comma in a folder name is no split
    std::wstring number = Location.substr(comma + 1);
    std::erase(number, L' ');
    int value = 0;
    if (!Core::TryStrToInt(number, value)) return;
    const std::wstring folder = Location.substr(0, nameStart);  // empty or ending in the delimiter
    FileName = folder + Location.substr(nameStart, comma - nameStart);
    Index = value;
}

bool LoadAssociatedIcon(const std::wstring& Location, Core::unique_hicon& Icon) {
    std::wstring path;
    int index = 0;
    ParseIconLocation(Location, path, index);
    if (!Core::FileExists(path)) return false;
    // The shell writes the path of the file it finally took the icon from into this buffer.
    std::wstring buffer(std::max<size_t>(path.size(), MAX_PATH) + 1, L'\0');
    std::copy(path.begin(), path.end(), buffer.begin());
    WORD number = static_cast<WORD>(std::clamp(index, 0, 0xFFFF));
    HICON icon = ::ExtractAssociatedIconW(::GetModuleHandleW(nullptr), buffer.data(), &number);
    if (!icon) {
        // A program without icons of its own: Wine finds no fallback here, the shell's file icon
        // (the generic program icon) is what Windows shows for it.
        Core::ComScope com;
        SHFILEINFOW info = {};
        if (::SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), SHGFI_ICON | SHGFI_LARGEICON)) icon = info.hIcon;
    }
    if (!icon) return false;
    Icon.Reset(icon);
    return true;
}

void OpenInExplorer(const std::wstring& Folder) { ShellRun(L"explorer.exe", true, L"\"" + Folder + L"\"", false, {}); }

}  // namespace Vel
