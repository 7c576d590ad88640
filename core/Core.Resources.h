#pragma once
// Resources of the running executable, read in place from the mapped image (never copied).
#include <string>
#include <string_view>

namespace Core {

// The bytes of the RCDATA resource of this name in the running module; throws Core::Exception when missing.
std::string_view ResourceBytes(const std::wstring& name);
bool ResourceExists(const std::wstring& name);

// Writes a resource to a file, replacing it, in large sequential writes; throws EInOutError on failure.
void SaveResourceToFile(const std::wstring& name, const std::wstring& path);

}  // namespace Core
