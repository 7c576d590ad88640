#pragma once
// Resources of the running program, read in place from the mapped image (never copied).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Core {

// The bytes of the RCDATA resource of this name: the running executable's, or else the one of the module
// that holds the program's code (the installer's program carries its built-in resources itself); throws
// Core::Exception when missing.
std::string_view ResourceBytes(const std::wstring& name);
bool ResourceExists(const std::wstring& name);

// The bytes of the running executable's resource of that type and name (a name, or MAKEINTRESOURCE of a
// number) in its lowest-numbered language; nothing when it is missing.
std::optional<std::string_view> FindResourceBytes(const wchar_t* type, const wchar_t* name);
// The numbers of the resources of that type that are numbered, ascending.
std::vector<uint16_t> NumberedResources(const wchar_t* type);

// Where the bytes of a resource of the running program lie in its file: the same bytes, since the file of
// a running program cannot be changed. Nothing when they are not the program's or not all in its file.
std::optional<uint64_t> ResourceFileOffset(std::string_view bytes);

// Writes a resource to a file, replacing it, in large sequential writes; throws EInOutError on failure.
void SaveResourceToFile(const std::wstring& name, const std::wstring& path);

}  // namespace Core
