/*
 * Looks up RCDATA resources of the running executable by name and returns views of their bytes
 * where the loader mapped them.
 */
#include "Core.Resources.h"
#include "Core.Errors.h"
#include "Core.Files.h"
#include <windows.h>

namespace Core {

namespace {

// A null module means the executable itself, even when the caller is in a DLL; type 10 is
// RT_RCDATA.
HRSRC FindData(const std::wstring& name) { return ::FindResourceW(nullptr, name.c_str(), MAKEINTRESOURCEW(10)); }

}  // namespace

bool ResourceExists(const std::wstring& name) { return FindData(name) != nullptr; }

std::string_view ResourceBytes(const std::wstring& name) {
    HRSRC info = FindData(name);
    if (!info) throw Exception(L"The resource " + name + L" is missing from this program.");
    HGLOBAL loaded = ::LoadResource(nullptr, info);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data) throw Exception(L"The resource " + name + L" cannot be read.");
    // The view owns nothing and needs no release.
    return {static_cast<const char*>(data), ::SizeofResource(nullptr, info)};
}

void SaveResourceToFile(const std::wstring& name, const std::wstring& path) { WriteFileBytes(path, ResourceBytes(name)); }

}  // namespace Core
