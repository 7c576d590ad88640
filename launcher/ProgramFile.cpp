#include "ProgramFile.h"
#include "Core.Errors.h"
#include <algorithm>
#include <vector>

namespace Launcher {

namespace {

[[noreturn]] void Fail(const std::wstring& what, const std::wstring& path, DWORD code = ::GetLastError()) {
    throw Core::EInOutError(code, what + L" " + path + L": " + Core::SysErrorMessage(code));
}

void WriteAll(HANDLE file, std::span<const uint8_t> bytes, const std::wstring& path) {
    while (!bytes.empty()) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), piece, &written, nullptr) || written == 0) Fail(L"Cannot write", path);
        bytes = bytes.subspan(written);
    }
}

bool HoldsExactly(HANDLE file, std::span<const uint8_t> bytes) {
    std::vector<uint8_t> buffer(1u << 16);
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return false;
        if (read == 0) return bytes.empty();
        if (read > bytes.size() || !std::equal(buffer.begin(), buffer.begin() + read, bytes.begin())) return false;
        bytes = bytes.subspan(read);
    }
}

}  // namespace

ProgramFile::ProgramFile(const std::wstring& path, std::span<const uint8_t> bytes) : FPath(path) {
    {
        Core::unique_file out(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!out) Fail(L"Cannot create", path);
        WriteAll(out.Get(), bytes, path);
    }
    // Whatever was done to the file between the writing and this opening shows in its bytes; after it,
    // nothing can be done to it: no other handle may write or delete, and ours only reads.
    FGuard.Reset(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!FGuard) Fail(L"Cannot open", path);
    if (!HoldsExactly(FGuard.Get(), bytes))
        throw Core::Exception(L"The file " + path + L" was changed by another program while it was written.");
}

HMODULE ProgramFile::Load() const {
    HMODULE module = ::LoadLibraryExW(FPath.c_str(), nullptr, 0);
    if (!module) Fail(L"Cannot load", FPath);
    return module;
}

}  // namespace Launcher
