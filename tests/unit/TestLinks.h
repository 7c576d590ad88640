#pragma once
// Test helper: makes a link (junction or symbolic link) to an existing folder or file, by the
// first way that works where the tests run. Windows makes junctions; Wine 8 refuses junctions
// (FSCTL_SET_REPARSE_POINT: ERROR_NOT_SUPPORTED) and its CreateSymbolicLinkW reports success
// without making anything, but it shows a host symbolic link as a reparse point, and it can
// start the host's "ln".
#include "Core.Handles.h"
#include "Core.Strings.h"
#include <windows.h>
#include <winioctl.h>
#include <cstring>
#include <string>
#include <vector>

namespace TestLinks {

enum class LinkKind { None, Junction, SymbolicLink, HostSymbolicLink };

inline const char* KindName(LinkKind kind) {
    switch (kind) {
        case LinkKind::Junction: return "junction";
        case LinkKind::SymbolicLink: return "symbolic link";
        case LinkKind::HostSymbolicLink: return "host symbolic link (Wine)";
        default: return "none";
    }
}

inline bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Windows marks junctions and symbolic links as reparse points; Wine marks its host's links to
// folders so, but not those to files.
inline bool IsLink(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

inline bool MakeJunction(const std::wstring& link, const std::wstring& target) {
    if (!::CreateDirectoryW(link.c_str(), nullptr)) return false;
    Core::unique_file dir(::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    bool made = false;
    if (dir) {
        // Mount-point reparse data: tag, sizes, then "\??\target" and the printable target.
        const std::wstring substitute = L"\\??\\" + target, print = target;
        const size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
        std::vector<BYTE> buffer(8 + 8 + names, 0);
        auto put16 = [&](size_t at, size_t v) { const WORD w = static_cast<WORD>(v); std::memcpy(&buffer[at], &w, 2); };
        const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
        std::memcpy(&buffer[0], &tag, 4);
        put16(4, 8 + names);
        put16(8, 0);
        put16(10, substitute.size() * sizeof(wchar_t));
        put16(12, (substitute.size() + 1) * sizeof(wchar_t));
        put16(14, print.size() * sizeof(wchar_t));
        std::memcpy(&buffer[16], substitute.c_str(), substitute.size() * sizeof(wchar_t));
        std::memcpy(&buffer[16 + (substitute.size() + 1) * sizeof(wchar_t)], print.c_str(), print.size() * sizeof(wchar_t));
        DWORD returned = 0;
        made = ::DeviceIoControl(dir.Get(), FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                 nullptr, 0, &returned, nullptr);
    }
    dir.Reset();
    if (!made) ::RemoveDirectoryW(link.c_str());
    return made && IsLink(link);
}

inline std::string HostPath(const std::wstring& path) {
    using ToUnix = char*(CDECL*)(const WCHAR*);
    const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return {};
    char* raw = toUnix(path.c_str());
    if (!raw) return {};
    std::string result = raw;
    ::HeapFree(::GetProcessHeap(), 0, raw);
    return result;
}

inline bool UnderWine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Starts a host program under Wine and waits until done() holds (Wine gives no process to wait for).
template <typename Done>
inline bool RunHost(std::wstring command, Done done) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    Core::unique_handle processHandle(process.hProcess), threadHandle(process.hThread);
    for (int i = 0; i < 400 && !done(); ++i) ::Sleep(25);
    return done();
}

inline bool MakeHostSymbolicLink(const std::wstring& link, const std::wstring& target) {
    if (!UnderWine()) return false;
    const size_t cut = link.find_last_of(L'\\');
    const std::string parent = HostPath(link.substr(0, cut)), to = HostPath(target);
    if (parent.empty() || to.empty()) return false;
    const std::string from = parent + "/" + Core::ToUtf8(link.substr(cut + 1));
    return RunHost(L"Z:\\bin\\ln -s \"" + Core::FromUtf8(to) + L"\" \"" + Core::FromUtf8(from) + L"\"",
                   [&] { return Exists(link); });
}

// Makes link lead to target (an existing folder when folder is true, else a file).
inline LinkKind MakeLink(const std::wstring& link, const std::wstring& target, bool folder) {
    if (folder && MakeJunction(link, target)) return LinkKind::Junction;
    const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) && IsLink(link)) return LinkKind::SymbolicLink;
    if (MakeHostSymbolicLink(link, target)) return LinkKind::HostSymbolicLink;
    return LinkKind::None;
}

}  // namespace TestLinks

namespace TestLinks {

// A throw-away folder under the temporary folder, removed with everything in it (links are
// unlinked, never entered) when the object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::wstring& name) {
        wchar_t temp[MAX_PATH + 1] = {};
        ::GetTempPathW(MAX_PATH + 1, temp);
        FPath = std::wstring(temp) + L"VelsTest-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + name;
        Remove(FPath);
        ::CreateDirectoryW(FPath.c_str(), nullptr);
    }
    ~ScratchFolder() { Remove(FPath); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& Path() const { return FPath; }
    std::wstring operator/(const std::wstring& relative) const { return FPath + L"\\" + relative; }

    // Wine follows its host's symbolic links when deleting through Windows calls, so there the
    // host's "rm -rf" (which never follows one) does the work, on test folders only.
    static void Remove(const std::wstring& path) {
        if (!Exists(path)) return;
        if (UnderWine()) {
            const std::string host = HostPath(path);
            const size_t slash = host.find_last_of('/');
            if (slash != std::string::npos && host.compare(slash + 1, 4, "Vels") == 0 &&
                RunHost(L"Z:\\bin\\rm -rf \"" + Core::FromUtf8(host) + L"\"", [&] { return !Exists(path) && !IsLink(path); }))
                return;
        }
        RemoveWalk(path);
    }

    static void RemoveWalk(const std::wstring& path) {
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            if (!::RemoveDirectoryW(path.c_str())) ::DeleteFileW(path.c_str());
            return;
        }
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) { ::DeleteFileW(path.c_str()); return; }
        WIN32_FIND_DATAW data;
        std::vector<std::wstring> names;
        HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = data.cFileName;
                if (name != L"." && name != L"..") names.push_back(name);
            } while (::FindNextFileW(find, &data));
            ::FindClose(find);
        }
        for (const auto& name : names) RemoveWalk(path + L"\\" + name);
        ::RemoveDirectoryW(path.c_str());
    }

private:
    std::wstring FPath;
};

inline void WriteFile(const std::wstring& path, size_t bytes) {
    Core::unique_file file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                         nullptr));
    const std::string data(bytes, 'v');
    DWORD written = 0;
    if (file && bytes) ::WriteFile(file.Get(), data.data(), static_cast<DWORD>(bytes), &written, nullptr);
}

}  // namespace TestLinks
