#include "Core.Files.h"
#include "Core.Errors.h"
#include "Core.Handles.h"
#include "Core.Strings.h"
#include <windows.h>

namespace Core {

static bool IsDelimiter(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring IncludeTrailingPathDelimiter(std::wstring_view path) {
    std::wstring result(path);
    if (result.empty() || result.back() != PathDelim) result.push_back(PathDelim);
    return result;
}

// Removes one delimiter without sparing a root: "C:\" becomes "C:".
std::wstring ExcludeTrailingPathDelimiter(std::wstring_view path) {
    std::wstring result(path);
    if (!result.empty() && result.back() == PathDelim) result.pop_back();
    return result;
}

static size_t LastDelimiterOrColon(std::wstring_view path) {
    // The test comes before the decrement, so index 0 is still looked at and an empty path gives
    // npos.
    for (size_t i = path.size(); i-- > 0;)
        if (path[i] == L'\\' || path[i] == L':') return i;
    return std::wstring_view::npos;
}

std::wstring ExtractFilePath(std::wstring_view path) {
    const size_t i = LastDelimiterOrColon(path);
    return i == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, i + 1));
}

// "C:\a\b" gives "C:\a", "C:\a" gives "C:\", "C:a" gives "C:", and a name alone gives an empty
// string.
std::wstring ExtractFileDir(std::wstring_view path) {
    const size_t i = LastDelimiterOrColon(path);
    if (i == std::wstring_view::npos) return {};
    // Keep the delimiter of a root such as "C:\".
    if (i > 0 && path[i] == L'\\' && path[i - 1] != L':' && !IsDelimiter(path[i - 1])) return std::wstring(path.substr(0, i));
    return std::wstring(path.substr(0, i + 1));
}

std::wstring ExtractFileName(std::wstring_view path) {
    const size_t i = LastDelimiterOrColon(path);
    return std::wstring(i == std::wstring_view::npos ? path : path.substr(i + 1));
}

// Searches the name only, so a dot in a folder's name is not taken: "a.b\c" has no extension. The
// result includes the dot.
std::wstring ExtractFileExt(std::wstring_view path) {
    const std::wstring name = ExtractFileName(path);
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

std::wstring AbsolutePath(const std::wstring& path) {
    if (path.empty()) return {};
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    // A result below the buffer size is the length written; otherwise it is the size needed, so a
    // second call follows.
    if (n >= buffer.size()) {
        buffer.resize(n + 1);
        n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    }
    // On failure the path comes back as it was given.
    if (n == 0) return path;
    buffer.resize(n);
    if (buffer.size() > 3 && buffer.back() == PathDelim) buffer.pop_back();
    return buffer;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    if (a.empty() || b.empty()) return a.empty() && b.empty();
    return SameText(AbsolutePath(a), AbsolutePath(b));
}

bool FileExists(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Also false when the attributes cannot be read, for instance for lack of access.
bool DirectoryExists(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ForceDirectories(const std::wstring& path) {
    // With its trailing delimiter, "C:\a\" would have "C:\a" as its parent, which is the folder
    // itself.
    const std::wstring folder = ExcludeTrailingPathDelimiter(path);
    if (folder.empty()) return false;
    if (DirectoryExists(folder)) return true;
    const std::wstring parent = ExtractFileDir(folder);
    // A drive is its own parent; comparing the two ends the recursion there.
    if (!parent.empty() && parent != folder && !DirectoryExists(parent) && !ForceDirectories(parent)) return false;
    return ::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

namespace {

std::wstring ModuleFileName(HMODULE module) {
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        const DWORD n = ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n < buffer.size()) { buffer.resize(n); return buffer; }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::wstring ModuleFileName() { return ModuleFileName(nullptr); }

HMODULE CodeModule() {
    HMODULE self = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(&CodeModule), &self))
        return nullptr;
    return self;
}

std::wstring CodeFileName() {
    const HMODULE code = CodeModule();
    return code ? ModuleFileName(code) : std::wstring();
}

std::optional<std::wstring> EnvironmentVariable(const std::wstring& name) {
    if (name.empty()) return std::nullopt;
    std::wstring value(64, L'\0');
    while (true) {
        const DWORD n = ::GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) return std::nullopt;
        if (n < value.size()) { value.resize(n); return value; }
        value.resize(n);  // n includes the terminating zero here
    }
}

std::wstring TempFolder() {
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
    return IncludeTrailingPathDelimiter(std::wstring(buffer, n));
}

std::string ReadFileBytes(const std::wstring& path) {
    // Other readers, renames and deletes are allowed but no writers, so the size taken below holds
    // while reading.
    unique_file file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw EInOutError(::GetLastError(), L"Cannot open " + path);
    LARGE_INTEGER size{};
    ::GetFileSizeEx(file.Get(), &size);
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        // ReadFile may return less than asked and counts in a DWORD, hence the loop and the 1 GiB
        // limit.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        if (!::ReadFile(file.Get(), bytes.data() + done, chunk, &read, nullptr) || read == 0)
            throw EInOutError(::GetLastError(), L"Cannot read " + path);
        done += read;
    }
    return bytes;
}

// The file is a HANDLE, passed as void* so that the header does not need windows.h.
void WriteAllBytes(void* file, std::string_view bytes, const std::wstring& path) {
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr))
            throw EInOutError(::GetLastError(), L"Cannot write " + path);
        done += written;
    }
}

bool TryCopyFileRange(const std::wstring& source, uint64_t offset, uint64_t size, void* target, const std::wstring& path) {
    unique_file input(::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER start{};
    start.QuadPart = static_cast<LONGLONG>(offset);
    if (!input || !::SetFilePointerEx(input.Get(), start, nullptr, FILE_BEGIN)) return false;
    std::string buffer(std::min<uint64_t>(size, 1u << 20), '\0');
    while (size > 0) {
        DWORD read = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<uint64_t>(size, buffer.size()));
        if (!::ReadFile(input.Get(), buffer.data(), wanted, &read, nullptr) || read == 0) return false;
        WriteAllBytes(target, std::string_view(buffer.data(), read), path);
        size -= read;
    }
    return true;
}

// CREATE_ALWAYS empties an existing file before the first byte is written, so its old content is
// gone even when a write fails.
void WriteFileBytes(const std::wstring& path, std::string_view bytes) {
    unique_file file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw EInOutError(::GetLastError(), L"Cannot create " + path);
    WriteAllBytes(file.Get(), bytes, path);
}

}  // namespace Core
