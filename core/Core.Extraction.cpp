#include "Core.Extraction.h"
#include "Core.Files.h"
#include <windows.h>
#include <algorithm>

namespace Core::Extraction {

// Works on a duplicate, so the caller keeps its own handle and may close it while the mapping
// lives on.
MappedFile MappedFile::FromHandle(HANDLE file, const std::wstring& origin) {
    MappedFile mapped;
    HANDLE own = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), file, ::GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS))
        throw EInOutError(::GetLastError(), L"Cannot open " + origin);
    mapped.File.Reset(own);
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(mapped.File.Get(), &size)) throw EInOutError(::GetLastError(), L"Cannot read " + origin);
    // Windows refuses to map a file of zero length, so Data stays null and Size 0 then.
    if (size.QuadPart > 0) {
        // The mapping handle closes at the end of this block; the view alone keeps the mapping
        // alive.
        unique_handle mapping(::CreateFileMappingW(mapped.File.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
        if (!mapping) throw EInOutError(::GetLastError(), L"Cannot map " + origin);
        mapped.View.Reset(::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
        if (!mapped.View) throw EInOutError(::GetLastError(), L"Cannot map " + origin);
        mapped.Data = static_cast<const uint8_t*>(mapped.View.Get());
        mapped.Size = static_cast<size_t>(size.QuadPart);
    }
    return mapped;
}

MappedFile MappedFile::FromPath(const std::wstring& path) {
    // No write sharing: the file cannot shrink under the mapping.
    unique_file file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        // Read first, since building the message may change the thread's last error.
        const DWORD error = ::GetLastError();
        throw EInOutError(error, L"Cannot open " + path + L": " + SysErrorMessage(error));
    }
    return FromHandle(file.Get(), path);
}

// Checks each sequence before appending it; on false, out holds what was decoded before the bad
// one.
bool DecodeUtf8(std::string_view text, std::wstring& out) {
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const uint8_t lead = static_cast<uint8_t>(text[i]);
        if (lead < 0x80) { out.push_back(lead); ++i; continue; }
        size_t extra;
        uint32_t code, lowest;
        // The lead byte gives the number of continuation bytes and the smallest code that needs
        // that length: C0 80 yields 0, below 0x80, and is refused as overlong.
        if ((lead & 0xE0) == 0xC0) { extra = 1; code = lead & 0x1F; lowest = 0x80; }
        else if ((lead & 0xF0) == 0xE0) { extra = 2; code = lead & 0x0F; lowest = 0x800; }
        else if ((lead & 0xF8) == 0xF0) { extra = 3; code = lead & 0x07; lowest = 0x10000; }
        else return false;
        if (text.size() - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const uint8_t next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        if constexpr (sizeof(wchar_t) == 2) {
            if (code >= 0x10000) {
                // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
                code -= 0x10000;
                out.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
                code = 0xDC00 + (code & 0x3FF);
            }
        }
        out.push_back(static_cast<wchar_t>(code));
        i += extra + 1;
    }
    return true;
}

// The views point into the caller's text, which must outlive them. "a//b/" gives "a" and "b".
std::vector<std::wstring_view> NameParts(std::wstring_view name) {
    std::vector<std::wstring_view> parts;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of(L"/\\", start);
        if (end == std::wstring_view::npos) end = name.size();
        if (end > start) parts.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::wstring ApiPath(const std::wstring& path) {
    // CreateDirectoryW accepts less than MAX_PATH, keeping room for an 8.3 name, so the long form
    // starts at 248 characters.
    if (path.size() < MAX_PATH - 12 || path.starts_with(L"\\\\?\\")) return path;
    // \\server\share becomes \\?\UNC\server\share.
    if (path.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

std::wstring FullPath(const std::wstring& path) {
    if (path.empty()) throw EInOutError(ERROR_PATH_NOT_FOUND, L"No target folder given for the extraction");
    DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full;
    while (size > 0) {
        full.resize(size);
        const DWORD written = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
        // A call that fits returns the length without the terminator; otherwise it returns the
        // size needed with it, and the loop tries again.
        if (written < size) { full.resize(written); break; }
        size = written;
    }
    if (size == 0) throw EInOutError(::GetLastError(), L"Invalid target folder " + path);
    // Keep a root's delimiter ("C:\"), drop any other.
    while (full.size() > 3 && full.back() == L'\\') full.pop_back();
    return full;
}

void CreateFolder(const std::wstring& path) {
    // Creating first and asking only when that fails costs one call for each new folder, where asking
    // first cost three (the folder, its parent, the creation).
    const std::wstring api = ApiPath(path);
    if (::CreateDirectoryW(api.c_str(), nullptr)) return;
    DWORD error = ::GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) {
        const std::wstring parent = ExtractFileDir(path);
        if (!parent.empty() && parent.size() < path.size()) {
            CreateFolder(parent);
            if (::CreateDirectoryW(api.c_str(), nullptr)) return;
            error = ::GetLastError();
        }
    }
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) {
        // A folder that exists (a drive root answers "access denied") is fine; a file of that name is not.
        const DWORD attributes = ::GetFileAttributesW(api.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
        if (attributes != INVALID_FILE_ATTRIBUTES)
            throw EInOutError(ERROR_ALREADY_EXISTS, L"Cannot create folder " + path + L": a file of that name exists");
    }
    throw EInOutError(error, L"Cannot create folder " + path + L": " + SysErrorMessage(error));
}

unique_file CreateOutputFile(const std::wstring& path, const std::wstring& api) {
    const auto create = [&] {
        return unique_file(::CreateFileW(api.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    };
    unique_file file = create();
    if (!file && ::GetLastError() == ERROR_PATH_NOT_FOUND) {
        const std::wstring folder = ExtractFileDir(path);
        if (!folder.empty() && folder.size() < path.size()) {
            CreateFolder(folder);
            file = create();
        }
    }
    if (!file) {
        const DWORD error = ::GetLastError();
        throw EInOutError(error, L"Cannot create " + path + L": " + SysErrorMessage(error));
    }
    return file;
}

void WriteAll(HANDLE file, const uint8_t* data, size_t size, const std::wstring& path) {
    while (size > 0) {
        DWORD written = 0;
        // WriteFile counts in a DWORD, so large data goes out in pieces of at most 1 GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        if (!::WriteFile(file, data, chunk, &written, nullptr) || written == 0) {
            const DWORD error = written == 0 && ::GetLastError() == ERROR_SUCCESS ? ERROR_WRITE_FAULT : ::GetLastError();
            throw EInOutError(error, L"Cannot write " + path + L": " + SysErrorMessage(error));
        }
        data += written;
        size -= written;
    }
}

// Only builds the strings; folder is handed back so that it can be created before the file.
// "a/b.txt" below D:\out gives the folder D:\out\a and the path D:\out\a\b.txt.
std::wstring EntryPath(std::wstring_view name, bool isFolder, const std::wstring& base, std::wstring& folder) {
    const std::vector<std::wstring_view> parts = NameParts(name);
    const size_t folderParts = isFolder ? parts.size() : parts.size() - 1;
    auto append = [](std::wstring& path, std::wstring_view part) {
        if (path.back() != L'\\') path.push_back(L'\\');
        path.append(part);
    };
    folder = base;
    for (size_t i = 0; i < folderParts; ++i) append(folder, parts[i]);
    if (isFolder) return folder;
    std::wstring path = folder;
    append(path, parts.back());
    return path;
}

}  // namespace Core::Extraction
