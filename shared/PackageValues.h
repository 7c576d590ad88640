#pragma once
// A package's values: the keys of PackageKeys.h, the checks every value passes, and the PACKAGE resource
// that carries them inside both programs. Plain C++ and zlib, no Windows: VelsPack, which writes the
// resource, is built from this file for Linux too; the programs read the resource with the same code.
//
// The PACKAGE resource (RCDATA), numbers little-endian:
//    0  4 bytes "VPKG"
//    4  u16     format version (FormatVersion); a program refuses any other
//    6  u16     number of values that follow
//    8  u32     size of the whole resource in bytes
//   12  u32     CRC-32 (zlib's) of the bytes from offset 16 to the end
//   16  the values, one per stored key, in the order of the key table:
//         u8  length of the key name, the key name (ASCII)
//         u32 length of the value, the value (UTF-8, canonical form below)
// Stored are the keys the programs read (Installer AppInfo, Setup or Stub), each exactly once; the files
// (Packed) are not. Canonical forms: Text and Path the text itself; Boolean "true" or "false"; Version
// four parts ("1.3.0.0"); a choice its name ("Both", "deflate").
#include "PackageKeys.h"
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Package {

#define VELS_PACKAGE_KEY_ID(key, type, check, installer, uninstaller, fallback) key,
enum class Key : uint8_t { VELS_PACKAGE_KEYS(VELS_PACKAGE_KEY_ID) };
#undef VELS_PACKAGE_KEY_ID
#define VELS_PACKAGE_KEY_COUNT(key, type, check, installer, uninstaller, fallback) +1
inline constexpr size_t KeyCount = 0 VELS_PACKAGE_KEYS(VELS_PACKAGE_KEY_COUNT);
#undef VELS_PACKAGE_KEY_COUNT

inline constexpr uint16_t FormatVersion = 1;
inline constexpr char ResourceName[] = "PACKAGE";
// The installer's uninstaller resource is a payload archive of this one entry, written out under this name.
inline constexpr char UninstallerEntryName[] = "Uninstall.exe";
// Longest value of any key, in bytes: a guard against damage, far above any real name, path or link.
inline constexpr size_t MaxValueBytes = 2048;

enum class Type : uint8_t { Text, Path, Boolean, Version, Choice, File };
enum class Check : uint8_t { Any, NotEmpty, FileName, RelativePath, AppModelID, Link, Folder };
enum class Place : uint8_t { AppInfo, Setup, Stub, Packed };

// The names a choice type allows; a value is stored as its name, read as its position in this list.
inline constexpr std::string_view InstallSupportNames[] = {"Both", "AllUser", "ThisUser"};
inline constexpr std::string_view CompressionNames[] = {"deflate", "lzma"};

struct KeyInfo {
    std::string_view Name;
    Type ValueType;
    std::span<const std::string_view> Choices;  // for Type::Choice
    Check Rule;
    Place Installer;
    bool Uninstaller;  // the uninstaller receives it too
    const char* Default;  // nullptr: required

    bool Stored() const { return Installer != Place::Packed; }
    bool Required() const { return Default == nullptr; }
};

const KeyInfo& Info(Key key);
std::span<const KeyInfo> Keys();  // in table order; Keys()[i] is the key with the value i
std::optional<Key> FindKey(std::string_view name);  // exact name

struct Version {
    std::array<uint32_t, 4> Parts{};
    std::string Text() const;  // "1.3.0.0"
    bool operator==(const Version&) const = default;
};
// One to four parts of decimal digits separated by dots, each at most 65535; missing parts are 0.
std::optional<Version> ParseVersion(std::string_view text);

// Why the canonical text is not a value of the key, or empty when it is one. The reason does not name
// the key; callers put it in front ("AppName: must not be empty").
std::string ValueProblem(Key key, std::string_view text);

// Why a file or folder name cannot be held by Windows (reserved device name, trailing dot or blank, a
// forbidden character, a control character, empty), or empty when it can.
std::string WindowsNameProblem(std::string_view name);

// Whether the text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view text);

// The number of UTF-16 code units of a UTF-8 text (what Windows counts in a path length).
size_t Utf16Length(std::string_view text);

// A damaged, foreign or invalid package; the message is UTF-8 and names the key where there is one.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The values of one package, as canonical texts. Typed reads of a value that is not set, or not of that
// type, throw Error.
class Values {
public:
    void Set(Key key, std::string text) { FTexts[static_cast<size_t>(key)] = std::move(text); }
    bool Has(Key key) const { return FTexts[static_cast<size_t>(key)].has_value(); }
    const std::string& Text(Key key) const;
    bool Boolean(Key key) const;
    Version VersionOf(Key key) const;
    size_t Choice(Key key) const;  // position among the key's choice names

private:
    std::array<std::optional<std::string>, KeyCount> FTexts;
};

// The PACKAGE resource of the values; every stored key must be set and valid, or Error names it.
std::string Encode(const Values& values);
// The values of a PACKAGE resource, every stored key present and valid; Error says what is wrong.
Values Decode(std::string_view bytes);

}  // namespace Package
