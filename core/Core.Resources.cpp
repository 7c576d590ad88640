#include "Core.Resources.h"
#include "Core.Errors.h"
#include "Core.Files.h"
#include <windows.h>
#include <algorithm>

namespace Core {

namespace {

struct Found {
    HMODULE Module = nullptr;
    HRSRC Info = nullptr;
};

// In the running executable (what VelsPack wrote into it), then in the module of the program's code when
// that is another file: the installer's program, which its launcher unpacks, carries its built-in
// resources itself, packed with its code.
Found FindData(const std::wstring& name) {
    const HMODULE code = CodeModule();
    const HMODULE executable = ::GetModuleHandleW(nullptr);
    if (HRSRC info = ::FindResourceW(executable, name.c_str(), MAKEINTRESOURCEW(10))) return {executable, info};
    if (code && code != executable)
        if (HRSRC info = ::FindResourceW(code, name.c_str(), MAKEINTRESOURCEW(10))) return {code, info};
    return {};
}

}  // namespace

bool ResourceExists(const std::wstring& name) { return FindData(name).Info != nullptr; }

std::optional<std::string_view> FindResourceBytes(const wchar_t* type, const wchar_t* name) {
    // FindResource would pick the language by the user's preferences; the lowest is the one to be had
    // wherever the program runs.
    struct Lowest {
        WORD Language = 0xFFFF;
        bool Any = false;
    } lowest;
    ::EnumResourceLanguagesW(
        nullptr, type, name,
        [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR context) -> BOOL {
            Lowest& seen = *reinterpret_cast<Lowest*>(context);
            if (!seen.Any || language < seen.Language) seen.Language = language;
            seen.Any = true;
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&lowest));
    if (!lowest.Any) return std::nullopt;
    HRSRC info = ::FindResourceExW(nullptr, type, name, lowest.Language);
    HGLOBAL loaded = info ? ::LoadResource(nullptr, info) : nullptr;
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data) return std::nullopt;
    return std::string_view(static_cast<const char*>(data), ::SizeofResource(nullptr, info));
}

std::optional<uint64_t> ResourceFileOffset(std::string_view bytes) {
    const auto* base = reinterpret_cast<const uint8_t*>(::GetModuleHandleW(nullptr));
    if (!base) return std::nullopt;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const auto* at = reinterpret_cast<const uint8_t*>(bytes.data());
    if (at < base || static_cast<uint64_t>(at - base) >= nt->OptionalHeader.SizeOfImage) return std::nullopt;
    const uint64_t rva = static_cast<uint64_t>(at - base);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        if (rva < section->VirtualAddress || rva - section->VirtualAddress >= section->Misc.VirtualSize) continue;
        const uint64_t inside = rva - section->VirtualAddress;
        if (inside + bytes.size() > section->SizeOfRawData) return std::nullopt;  // partly zero-filled
        return section->PointerToRawData + inside;
    }
    return std::nullopt;
}

std::vector<uint16_t> NumberedResources(const wchar_t* type) {
    std::vector<uint16_t> numbers;
    ::EnumResourceNamesW(
        nullptr, type,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR context) -> BOOL {
            if (IS_INTRESOURCE(name))
                reinterpret_cast<std::vector<uint16_t>*>(context)->push_back(static_cast<uint16_t>(reinterpret_cast<ULONG_PTR>(name)));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&numbers));
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::string_view ResourceBytes(const std::wstring& name) {
    const Found found = FindData(name);
    if (!found.Info) throw Exception(L"The resource " + name + L" is missing from this program.");
    HGLOBAL loaded = ::LoadResource(found.Module, found.Info);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data) throw Exception(L"The resource " + name + L" cannot be read.");
    return {static_cast<const char*>(data), ::SizeofResource(found.Module, found.Info)};
}

void SaveResourceToFile(const std::wstring& name, const std::wstring& path) { WriteFileBytes(path, ResourceBytes(name)); }

}  // namespace Core
