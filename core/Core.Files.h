#pragma once
// Path and file helpers of the runtime layer (Windows paths, UTF-16).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct HINSTANCE__;  // HMODULE, declared without all of <windows.h>

namespace Core {

constexpr wchar_t PathDelim = L'\\';

std::wstring IncludeTrailingPathDelimiter(std::wstring_view path);
std::wstring ExcludeTrailingPathDelimiter(std::wstring_view path);
// Folder part with its trailing delimiter ("C:\a\b.txt" -> "C:\a\"); empty when there is none.
std::wstring ExtractFilePath(std::wstring_view path);
// Folder part without the trailing delimiter ("C:\a\b.txt" -> "C:\a").
std::wstring ExtractFileDir(std::wstring_view path);
// After the last delimiter or drive colon.
std::wstring ExtractFileName(std::wstring_view path);
std::wstring ExtractFileExt(std::wstring_view path);

// The absolute form of a path (GetFullPathName), without a trailing delimiter except for a root.
std::wstring AbsolutePath(const std::wstring& path);
// Whether two paths name the same place: full paths compared without regard to letter case.
bool SamePath(const std::wstring& a, const std::wstring& b);

bool FileExists(const std::wstring& path);       // an existing file, not a folder
bool DirectoryExists(const std::wstring& path);  // an existing folder
// Creates the folder and its missing parents; true when it exists afterwards.
bool ForceDirectories(const std::wstring& path);

// The full path of the running executable.
std::wstring ModuleFileName();
// The module whose code is running: a DLL's when this code was linked into one (the installer's program,
// which its stub unpacks and loads), else the executable's; nothing when the system does not say.
HINSTANCE__* CodeModule();
// The full path of that module's file.
std::wstring CodeFileName();
// The Windows temporary folder, with a trailing delimiter.
std::wstring TempFolder();
// The process's environment variable of that name; nothing when it is not set, is empty or the name is.
std::optional<std::wstring> EnvironmentVariable(const std::wstring& name);

// Reads or writes a whole file (throws EInOutError on failure).
std::string ReadFileBytes(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, std::string_view bytes);
// Writes all bytes at the position of an open file; path names it in the error. Throws EInOutError.
void WriteAllBytes(void* file, std::string_view bytes, const std::wstring& path);
// Copies size bytes from offset of the file source to the position of the open file target (path names
// it in the error), through a small buffer. False when source cannot be opened or read that far (what
// was copied stays written); throws EInOutError when target cannot be written.
bool TryCopyFileRange(const std::wstring& source, uint64_t offset, uint64_t size, void* target, const std::wstring& path);

}  // namespace Core
