#include "Platform.h"
#include <cstdio>
#ifdef _WIN32
#include <windows.h>
#endif

namespace Pack {

std::filesystem::path ProgramFolder() {
#ifdef _WIN32
    std::wstring path(32768, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return std::filesystem::path(path).parent_path();
#else
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : self.parent_path();
#endif
}

void Print(const std::string& text, bool error) {
#ifdef _WIN32
    // A console gets UTF-8 through its code page; a file or pipe gets the bytes as they are.
    static const bool once = [] {
        ::SetConsoleOutputCP(CP_UTF8);
        return true;
    }();
    (void)once;
#endif
    std::FILE* stream = error ? stderr : stdout;
    std::fputs(text.c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace Pack
