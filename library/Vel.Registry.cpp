/*
 * Reads, writes, copies and deletes registry keys and values addressed by one text such as
 * "HKCU\Software\App". Resolve splits that text into a hive and a relative path, ViewFlag adds the
 * 32-bit or 64-bit view, and the helpers in the unnamed namespace do the Windows calls. Helpers
 * report an expected failure as a code and raise the others through Fail; Guarded then either lets
 * the error out or replaces it with a fallback, depending on FSilenceErrors. Renaming and moving
 * are a full copy followed by a delete, so the order of these two steps protects the data.
 * TQuickReg offers the common calls on a temporary TWinRegistry.
 */
#include "Vel.Registry.h"
#include "Core.Errors.h"
#include "Core.Handles.h"
#include "Core.Strings.h"
#include <climits>
#include <cmath>
#include <cstring>

namespace Vel {

namespace {

// The bit from ViewFlag is added to these masks wherever a key is opened or created; leaving it
// out in one place would mix the two views of a 64-bit Windows.
constexpr REGSAM ReadAccess = KEY_READ;
constexpr REGSAM WriteAccess = KEY_WRITE;
constexpr REGSAM FullAccess = KEY_ALL_ACCESS;

// Spare name slots are null, and the search in StringToHiveEx has to skip them.
struct HiveNames {
    HKEY Hive;
    const wchar_t* Names[3];
};

// In the order a name is tested; the first name of a row is the canonical one.
const HiveNames Hives[] = {
    {HKEY_CLASSES_ROOT, {L"HKEY_CLASSES_ROOT", L"HKCR", L"HKEY_CLASSES"}},
    {HKEY_CURRENT_USER, {L"HKEY_CURRENT_USER", L"HKCU", L"HKEY_USER"}},
    {HKEY_LOCAL_MACHINE, {L"HKEY_LOCAL_MACHINE", L"HKLM", L"HKEY_MACHINE"}},
    {HKEY_USERS, {L"HKEY_USERS", L"HKU", nullptr}},
    {HKEY_CURRENT_CONFIG, {L"HKEY_CURRENT_CONFIG", L"HKCC", L"HKEY_CONFIG"}},
    {HKEY_PERFORMANCE_DATA, {L"HKEY_PERFORMANCE_DATA", L"HKPD", nullptr}},
    {HKEY_DYN_DATA, {L"HKEY_DYN_DATA", L"HKEY_DD", nullptr}},
};

// Predefined hives are fixed handle values, so comparing the handles is enough.
bool IsPredefined(HKEY key) {
    for (const auto& row : Hives)
        if (row.Hive == key) return true;
    return false;
}

// An open key. Opening a predefined hive with an empty path may hand back the hive handle itself,
// which is not ours to close.
class OpenKey {
public:
    // Each OpenKey here takes at most one handle, so only one of the two fields is set and the
    // order of this choice does not matter.
    HKEY Get() const { return FOwned ? FOwned.Get() : FBorrowed; }
    explicit operator bool() const { return Get() != nullptr; }
    // Sorts the handle by who must close it: a real key goes to the owning field, a hive to the
    // plain one that is never closed.
    void Take(HKEY key) {
        if (IsPredefined(key)) FBorrowed = key;
        else FOwned.Reset(key);
    }
private:
    Core::unique_hkey FOwned;
    HKEY FBorrowed = nullptr;
};

// Leaves the key empty on failure and returns the Windows code, so each caller can decide whether
// a missing key is an error or an ordinary answer.
LONG Open(HKEY root, const std::wstring& path, REGSAM access, OpenKey& key) {
    HKEY handle = nullptr;
    const LONG rc = ::RegOpenKeyExW(root, path.c_str(), 0, access, &handle);
    if (rc == ERROR_SUCCESS) key.Take(handle);
    return rc;
}

// Opens the key if it exists already and makes it otherwise, including missing keys along the
// path. Success therefore does not tell whether something new was made.
LONG Create(HKEY root, const std::wstring& path, REGSAM access, OpenKey& key) {
    HKEY handle = nullptr;
    const LONG rc = ::RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                      &handle, nullptr);
    if (rc == ERROR_SUCCESS) key.Take(handle);
    return rc;
}

// Puts the code both into the exception and, as text, into its message. Never returns, so callers
// need no code after it.
[[noreturn]] void Fail(LONG code, const std::wstring& what) {
    throw Core::ERegistryError(static_cast<DWORD>(code), what + L": " + Core::SysErrorMessage(static_cast<DWORD>(code)));
}

// Any failure to open for reading counts as absence, a refusal of access included. An empty name
// opens the parent itself and gives true.
bool ChildExists(HKEY parent, const std::wstring& name, REGSAM view) {
    OpenKey child;
    return Open(parent, name, ReadAccess | view, child) == ERROR_SUCCESS;
}

// Returns a finished list, so callers may delete or add subkeys while they walk through it.
std::vector<std::wstring> SubkeyNames(HKEY key) {
    std::vector<std::wstring> names;
    std::wstring buffer(256, L'\0');  // key names are at most 255 characters
    for (DWORD index = 0;; ++index) {
        // The call overwrites length with the characters it stored, so the full capacity must be
        // set again for every subkey.
        DWORD length = static_cast<DWORD>(buffer.size());
        const LONG rc = ::RegEnumKeyExW(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc == ERROR_MORE_DATA) {
            buffer.resize(buffer.size() * 2);
            // Undoes the loop's increment so the same subkey is asked for again with the larger
            // buffer. At index 0 the unsigned value wraps round and the increment brings it back
            // to 0.
            --index;
            continue;
        }
        if (rc != ERROR_SUCCESS) Fail(rc, L"Failed to list the subkeys");
        // On success length leaves out the terminator, so the name is cut exactly.
        names.emplace_back(buffer.data(), length);
    }
    return names;
}

// Value names can be far longer than key names, so the buffer is sized from the longest one the
// key reports.
std::vector<std::wstring> ValueNames(HKEY key) {
    std::vector<std::wstring> names;
    DWORD longest = 0;
    LONG rc = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest,
                                 nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) Fail(rc, L"Failed to query the key");
    // The reported length does not count the terminator, which the enumeration call needs room
    // for.
    std::wstring buffer(longest + 1, L'\0');
    for (DWORD index = 0;; ++index) {
        DWORD length = static_cast<DWORD>(buffer.size());
        rc = ::RegEnumValueW(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc == ERROR_MORE_DATA) {  // a longer name was added meanwhile
            buffer.resize(buffer.size() * 2 + 256);
            --index;
            continue;
        }
        if (rc != ERROR_SUCCESS) Fail(rc, L"Failed to list the values");
        names.emplace_back(buffer.data(), length);
    }
    return names;
}

// Type and bytes exactly as stored; the readers below decide how to interpret them.
struct RawValue {
    DWORD Type = REG_NONE;
    std::vector<BYTE> Data;
};

// ERROR_FILE_NOT_FOUND for a missing value.
LONG QueryRaw(HKEY key, const std::wstring& name, RawValue& value) {
    // Asks for the size, then for the data. If a value of 10 bytes grows to 20 in between, the
    // second call reports ERROR_MORE_DATA and the loop starts again with the new size.
    for (;;) {
        DWORD size = 0;
        LONG rc = ::RegQueryValueExW(key, name.c_str(), nullptr, &value.Type, nullptr, &size);
        if (rc != ERROR_SUCCESS) return rc;
        value.Data.resize(size);
        rc = ::RegQueryValueExW(key, name.c_str(), nullptr, &value.Type, value.Data.data(), &size);
        if (rc == ERROR_MORE_DATA) continue;  // grew between the two calls
        // The value may also have shrunk since its size was asked, and the spare bytes at the end
        // must not count as data.
        if (rc == ERROR_SUCCESS) value.Data.resize(size);
        return rc;
    }
}

// Types without a case, REG_NONE among them, become rdUnknown; CopyTree uses that answer to choose
// the type it writes.
TRegDataType DataType(DWORD type) {
    switch (type) {
        case REG_SZ: return rdString;
        case REG_EXPAND_SZ: return rdExpandString;
        case REG_DWORD: return rdInteger;
        case REG_BINARY: return rdBinary;
        case REG_DWORD_BIG_ENDIAN: return rdIntegerBE;
        case REG_LINK: return rdLink;
        case REG_MULTI_SZ: return rdMultiString;
        case REG_QWORD: return rdInt64;
        default: return rdUnknown;
    }
}

// Text of a string value, up to the first NUL.
std::wstring TextOf(const RawValue& value) {
    // Whole characters only: 7 bytes give 3 characters and the last byte is ignored. The bytes
    // need not end in a NUL, since the registry does not enforce one, so the length comes from the
    // data size.
    const size_t count = value.Data.size() / sizeof(wchar_t);
    std::wstring text(count, L'\0');
    if (count) std::memcpy(text.data(), value.Data.data(), count * sizeof(wchar_t));
    const size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos) text.resize(nul);
    return text;
}

// Two capital digits for each byte, separated by commas: the bytes 10 and 255 give "0A,FF".
std::wstring HexBytes(const std::vector<BYTE>& data) {
    static const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring text;
    for (size_t i = 0; i < data.size(); ++i) {
        if (i) text += L',';
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0F];
    }
    return text;
}

// Reads a value that must be one of the accepted types with exactly `size` bytes.
RawValue ReadTyped(HKEY key, const std::wstring& name, std::initializer_list<DWORD> types, size_t size) {
    // A missing value is an error here, unlike in GetStringValue. With silencing off, the number
    // readers therefore throw for a value that does not exist, where the text reader returns an
    // empty string.
    RawValue value;
    const LONG rc = QueryRaw(key, name, value);
    if (rc != ERROR_SUCCESS) Fail(rc, L"Failed to get data for '" + name + L"'");
    bool typeOk = false;
    for (DWORD type : types) typeOk = typeOk || value.Type == type;
    // Checking the size here is what allows callers to copy a fixed number of bytes out of Data.
    if (!typeOk || value.Data.size() != size)
        throw Core::ERegistryError(ERROR_INVALID_DATATYPE, L"Invalid data type for '" + name + L"'");
    return value;
}

// Reinterprets eight stored bytes as a double or a 64-bit integer. Copying with memcpy avoids
// reading the byte buffer through a pointer of another type.
template <typename T>
T ReadBinary8(HKEY key, const std::wstring& name) {
    static_assert(sizeof(T) == 8);
    const RawValue value = ReadTyped(key, name, {REG_BINARY}, sizeof(T));
    T result;
    std::memcpy(&result, value.Data.data(), sizeof(T));
    return result;
}

// Replaces an existing value of that name together with its type. The size is in bytes, so text
// callers must convert from characters and include the terminator.
void SetRaw(HKEY key, const std::wstring& name, DWORD type, const void* data, size_t size) {
    const LONG rc = ::RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data),
                                     static_cast<DWORD>(size));
    if (rc != ERROR_SUCCESS) Fail(rc, L"Failed to set data for '" + name + L"'");
}

// Windows nests keys at most this deep; a deeper walk can only be a cycle through registry links.
constexpr int MaxDepth = 512;

// Merges every value and subkey of source into dest, depth-first. Both name lists are taken before
// anything is copied.
void CopyTree(HKEY source, HKEY dest, REGSAM view, int depth = 0) {
    // The top call has depth 0, so 512 further levels are allowed and the call with depth 513
    // stops the copy.
    if (depth > MaxDepth) Fail(ERROR_CANTREAD, L"Key tree nested too deeply");
    // Taking the lists first keeps the loops from seeing keys or values that the copy itself adds.
    // What is already in dest stays, except values of the same name, which are overwritten.
    const std::vector<std::wstring> values = ValueNames(source);
    const std::vector<std::wstring> subkeys = SubkeyNames(source);
    for (const auto& name : values) {
        RawValue value;
        // A value that vanished or cannot be read is left out and the copy goes on, while a subkey
        // that cannot be opened ends the whole copy with an error.
        if (QueryRaw(source, name, value) != ERROR_SUCCESS) continue;
        // A type that DataType does not know is stored as REG_NONE; its bytes are copied
        // unchanged.
        const DWORD type = DataType(value.Type) == rdUnknown ? REG_NONE : value.Type;
        SetRaw(dest, name, type, value.Data.data(), value.Data.size());
    }
    for (const auto& name : subkeys) {
        OpenKey from, to;
        LONG rc = Open(source, name, ReadAccess | view, from);
        if (rc != ERROR_SUCCESS) Fail(rc, L"Failed to open key '" + name + L"'");
        rc = Create(dest, name, FullAccess | view, to);
        if (rc != ERROR_SUCCESS) Fail(rc, L"Failed to create key '" + name + L"'");
        // An error deeper down passes through all levels and leaves what was copied so far in
        // dest. Callers that delete the source must do so only after the outermost call has
        // returned.
        CopyTree(from.Get(), to.Get(), view, depth + 1);
    }
}

// Deletes an open key itself. Going through the handle matters for a registry link opened with
// REG_OPTION_OPEN_LINK: the link is removed, while RegDeleteKeyExW would follow it and delete the
// key it points to.
LONG DeleteOpenKey(HKEY parent, const std::wstring& name, HKEY key, REGSAM view) {
    using NtDeleteKeyFn = LONG(NTAPI*)(HANDLE);
    using RtlNtStatusToDosErrorFn = ULONG(NTAPI*)(LONG);
    // The module handle and both function addresses are looked up on the first call and kept, as
    // ntdll stays loaded for the life of the process.
    static const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    static const auto deleteKey = reinterpret_cast<NtDeleteKeyFn>(
        reinterpret_cast<void (*)()>(ntdll ? ::GetProcAddress(ntdll, "NtDeleteKey") : nullptr));
    static const auto toDosError = reinterpret_cast<RtlNtStatusToDosErrorFn>(
        reinterpret_cast<void (*)()>(ntdll ? ::GetProcAddress(ntdll, "RtlNtStatusToDosError") : nullptr));
    // Without the two ntdll functions the key is deleted by name, and the view has to be passed
    // along to hit the right one.
    if (!deleteKey || !toDosError) return ::RegDeleteKeyExW(parent, name.c_str(), view, 0);
    const LONG status = deleteKey(key);
    // Negative status values are failures. The others count as success, and failures are
    // translated so that callers deal in one kind of error code.
    return status >= 0 ? ERROR_SUCCESS : static_cast<LONG>(toDosError(status));
}

// Deletes parent\name with all its subkeys, deepest first. Links are removed, never followed.
void DeleteTree(HKEY parent, const std::wstring& name, REGSAM view) {
    HKEY handle = nullptr;
    // Opens a link as a key in its own right. Without this option the handle would belong to the
    // link's target, and the loop below would empty that key.
    LONG rc = ::RegOpenKeyExW(parent, name.c_str(), REG_OPTION_OPEN_LINK, KEY_READ | DELETE | view, &handle);
    if (rc != ERROR_SUCCESS) Fail(rc, L"Failed to open key '" + name + L"'");
    OpenKey key;
    key.Take(handle);
    // Windows refuses to delete a key that still has subkeys, so the children go first. Their
    // names are collected before the first deletion, since removing keys during the enumeration
    // would shift the indexes. An error part way leaves the children already handled deleted.
    for (const auto& child : SubkeyNames(key.Get())) DeleteTree(key.Get(), child, view);
    rc = DeleteOpenKey(parent, name, key.Get(), view);
    if (rc != ERROR_SUCCESS) Fail(rc, L"Failed to delete key '" + name + L"'");
}

// Whether path lies at or below base (registry names compare without case).
bool SameOrBelow(const std::wstring& path, const std::wstring& base) {
    // An empty base is the hive itself, and every path lies below it.
    if (base.empty()) return true;
    // The added separator keeps neighbours apart: "Software\AppTools" begins with "Software\App"
    // but does not lie below it.
    return Core::SameText(path, base) || Core::StartsText(base + L"\\", path);
}

}  // namespace

// The result of Resolve: one key as hive and path. Parent and Name split it at the last separator,
// because deleting, cloning, renaming and moving work on a child within an open parent.
struct TWinRegistry::Location {
    HKEY Hive = nullptr;
    std::wstring Path;  // relative to Hive, no trailing '\'; empty for the hive itself

    // "Software\App" gives "Software"; a single name gives an empty path, which opens the hive.
    std::wstring Parent() const {
        const size_t slash = Path.rfind(L'\\');
        return slash == std::wstring::npos ? std::wstring() : Path.substr(0, slash);
    }
    // "Software\App" gives "App", and a path without a separator is a name as a whole.
    std::wstring Name() const {
        const size_t slash = Path.rfind(L'\\');
        return slash == std::wstring::npos ? Path : Path.substr(slash + 1);
    }
    // No key of its own to act on: the hive itself, or a path whose last name is empty
    // ("HKCU\\\", "HKCU\Software\\"), which the registry reads as its parent key.
    bool NamesNoKey() const { return Name().empty(); }
};

// Takes "Computer\HKCU\Software\App" through these steps: a separator is added at the end, the
// Computer prefix goes, HKCU sets the hive and is cut off, and the added separator is removed,
// leaving "Software\App". A location without a hive name keeps its whole path and uses
// FDefaultHive.
TWinRegistry::Location TWinRegistry::Resolve(const std::wstring& keyLocation) const {
    std::wstring path = keyLocation;
    // With a separator at the end, a hive named alone, such as "HKCU", is found by the same search
    // as one followed by a path.
    if (path.empty() || path.back() != L'\\') path += L'\\';
    static const std::wstring computer = L"Computer\\";
    if (path.compare(0, computer.size(), computer) == 0) path.erase(0, computer.size());

    Location result;
    result.Hive = FDefaultHive;
    if (FAutoHive) {
        const size_t slash = path.find(L'\\');
        // The hive is changed only on a match. An unknown first part, as in "Software\App",
        // therefore stays in the path under the default hive.
        if (HiveFromName(path.substr(0, slash), result.Hive)) path.erase(0, slash + 1);
    }
    if (!path.empty()) path.pop_back();  // the '\' added above, unless only a hive was named
    result.Path = std::move(path);
    return result;
}

// StringToHiveEx compares exactly against capital names, so raising the case here lets "hkcu"
// match.
bool TWinRegistry::HiveFromName(const std::wstring& component, HKEY& hive) const {
    return StringToHiveEx(Core::AsciiUpper(component), hive);
}

// Any other mode, such as Unloaded, adds no flag and leaves the choice of view to Windows.
REGSAM TWinRegistry::ViewFlag() const {
    switch (FRegistryMode) {
        case TRegistryMode::Windows32: return KEY_WOW64_32KEY;
        case TRegistryMode::Windows64: return KEY_WOW64_64KEY;
        default: return 0;
    }
}

// Registry errors become the fallback result unless SilenceErrors is off. The body's keys are closed
// by the time the error reaches the caller.
template <typename R, typename F>
R TWinRegistry::Guarded(R fallback, F&& body) const {
    try {
        return body();
    } catch (const Core::Exception&) {
        // Rethrows the original object, so its type and error code survive. Exceptions that do not
        // derive from Core::Exception, such as a failed allocation, pass through whatever the
        // setting is.
        if (!FSilenceErrors) throw;
        return fallback;
    }
}

// Gives true also for a key that existed before, since creating it then just opens it.
bool TWinRegistry::CreateKey(const std::wstring& keyLocation) {
    const Location at = Resolve(keyLocation);
    return Guarded(false, [&] {
        OpenKey parent;
        // Making the parent first creates any missing keys above it, and lets the message name the
        // level that failed.
        LONG rc = Create(at.Hive, at.Parent(), WriteAccess | ViewFlag(), parent);
        if (rc != ERROR_SUCCESS) Fail(rc, L"Failed to create key '" + at.Parent() + L"'");
        OpenKey key;
        rc = Create(parent.Get(), at.Name(), WriteAccess | ViewFlag(), key);
        if (rc != ERROR_SUCCESS) Fail(rc, L"Failed to create key '" + at.Path + L"'");
        return true;
    });
}

// Never reports why a key could not be found: every standard exception becomes false, whatever
// FSilenceErrors says.
bool TWinRegistry::KeyExists(const std::wstring& keyLocation) {
    try {
        const Location at = Resolve(keyLocation);
        OpenKey parent;
        if (Open(at.Hive, at.Parent(), ReadAccess | ViewFlag(), parent) != ERROR_SUCCESS) return false;
        // For a bare hive the name is empty and the parent opens itself, so an accessible hive
        // counts as existing.
        return ChildExists(parent.Get(), at.Name(), ViewFlag());
    } catch (const std::exception&) {
        return false;
    }
}

bool TWinRegistry::DeleteKey(const std::wstring& keyLocation) {
    const Location at = Resolve(keyLocation);
    if (at.NamesNoKey()) return false;  // never a whole hive, nor a parent through an empty name
    return Guarded(false, [&] {
        OpenKey parent;
        if (Open(at.Hive, at.Parent(), FullAccess | ViewFlag(), parent) != ERROR_SUCCESS) return false;
        // Answers a missing key with a plain false; DeleteTree would raise an error for it.
        if (!ChildExists(parent.Get(), at.Name(), ViewFlag())) return false;
        DeleteTree(parent.Get(), at.Name(), ViewFlag());
        return true;
    });
}

// Copies the key beside itself under the first free numbered name and returns that name alone,
// without the parent path.
std::wstring TWinRegistry::CloneKey(const std::wstring& keyLocation) {
    const Location at = Resolve(keyLocation);
    if (at.NamesNoKey()) return {};
    return Guarded(std::wstring(), [&] {
        OpenKey parent;
        // The lambda's return type is deduced, so each return has to name the type; an empty pair
        // of braces would not compile here.
        if (Open(at.Hive, at.Parent(), FullAccess | ViewFlag(), parent) != ERROR_SUCCESS) return std::wstring();
        const std::wstring name = at.Name();
        std::wstring candidate;
        // For "App" this tries "App(2)", then "App(3)" and so on, and stops at the first name not
        // in use.
        for (int k = 2; k < INT_MAX; ++k) {
            candidate = name + L"(" + std::to_wstring(k) + L")";
            if (!ChildExists(parent.Get(), candidate, ViewFlag())) break;
        }
        OpenKey source;
        if (Open(parent.Get(), name, ReadAccess | ViewFlag(), source) == ERROR_SUCCESS) {
            OpenKey copy;
            const LONG rc = Create(parent.Get(), candidate, FullAccess | ViewFlag(), copy);
            if (rc != ERROR_SUCCESS) Fail(rc, L"Failed to create key '" + candidate + L"'");
            CopyTree(source.Get(), copy.Get(), ViewFlag());
        }
        return candidate;
    });
}

// Copies the key to a new sibling and deletes the old one afterwards. newName is taken relative to
// the same parent, not as a full location.
bool TWinRegistry::RenameKey(const std::wstring& keyLocation, const std::wstring& newName) {
    const Location at = Resolve(keyLocation);
    if (at.NamesNoKey() || newName.empty()) return false;
    return Guarded(false, [&] {
        OpenKey parent;
        if (Open(at.Hive, at.Parent(), FullAccess | ViewFlag(), parent) != ERROR_SUCCESS) return false;
        const std::wstring name = at.Name();
        // A new name below the key itself would copy the key into its own tree.
        if (!SameOrBelow(newName, name) && !ChildExists(parent.Get(), newName, ViewFlag())) {
            // Set only after the complete copy. An error in CopyTree leaves the lambda before the
            // delete, so the old key survives a failed rename.
            bool copied = false;
            {
                // The inner scope closes both keys before the delete. Windows keeps a deleted key
                // around until the last handle to it is closed, so the source should not still be
                // open.
                OpenKey source;
                if (Open(parent.Get(), name, ReadAccess | ViewFlag(), source) == ERROR_SUCCESS) {
                    OpenKey target;
                    const LONG rc = Create(parent.Get(), newName, FullAccess | ViewFlag(), target);
                    if (rc != ERROR_SUCCESS) Fail(rc, L"Failed to create key '" + newName + L"'");
                    CopyTree(source.Get(), target.Get(), ViewFlag());
                    copied = true;
                }
            }
            if (copied) DeleteTree(parent.Get(), name, ViewFlag());
        }
        // Answers whether a key of the new name is there in the end, which is also the case when
        // it existed before and the copy was passed over.
        return ChildExists(parent.Get(), newName, ViewFlag());
    });
}

// Merges the key into newLocation and, if asked, deletes the original. newLocation does not go
// through Resolve: it is a path within the source's hive, and a hive name in front of it would be
// taken as an ordinary key name.
bool TWinRegistry::MoveKey(const std::wstring& keyLocation, const std::wstring& newLocation, bool alsoDelete) {
    const Location at = Resolve(keyLocation);
    // The destination lies in the source's hive, so a key is never moved between hives by accident.
    std::wstring dest = newLocation;
    // Removes one separator in front and all at the end, so the tree comparison below works on a
    // plain path like the one Resolve returns.
    if (!dest.empty() && dest.front() == L'\\') dest.erase(0, 1);
    while (!dest.empty() && dest.back() == L'\\') dest.pop_back();
    // Copying into the key's own tree, or into one of its parents, would write into the source while
    // it is being read and, on a move, delete what was just copied.
    if (at.NamesNoKey() || dest.empty() || SameOrBelow(dest, at.Path) || SameOrBelow(at.Path, dest)) return false;
    return Guarded(false, [&] {
        OpenKey parent;
        if (Open(at.Hive, at.Parent(), FullAccess | ViewFlag(), parent) != ERROR_SUCCESS) return false;
        {
            OpenKey target;
            // Keys missing along the destination path are made here; an existing destination is
            // kept and merged into.
            LONG rc = Create(at.Hive, dest, FullAccess | ViewFlag(), target);
            if (rc != ERROR_SUCCESS) Fail(rc, L"Failed to create key '" + dest + L"'");
            OpenKey source;
            rc = Open(parent.Get(), at.Name(), ReadAccess | ViewFlag(), source);
            if (rc != ERROR_SUCCESS) return false;  // nothing to copy, nothing to delete
            CopyTree(source.Get(), target.Get(), ViewFlag());
        }
        // Reached only when the copy ended without an error, and with source and target closed by
        // the end of the block above.
        if (alsoDelete) DeleteTree(parent.Get(), at.Name(), ViewFlag());
        return true;
    });
}

// The same checks as for a move apply, so a key cannot be copied into its own tree or into a key
// above it.
bool TWinRegistry::CopyKey(const std::wstring& keyLocation, const std::wstring& newLocation) {
    return MoveKey(keyLocation, newLocation, false);
}

// A missing key and a key without subkeys both give an empty list. A failure during the listing
// itself is an error and goes through Guarded.
std::vector<std::wstring> TWinRegistry::GetKeyNames(const std::wstring& keyLocation) {
    const Location at = Resolve(keyLocation);
    return Guarded(std::vector<std::wstring>(), [&] {
        OpenKey key;
        if (Open(at.Hive, at.Path, ReadAccess | ViewFlag(), key) != ERROR_SUCCESS) return std::vector<std::wstring>();
        return SubkeyNames(key.Get());
    });
}

// Answers like GetKeyNames for a missing key. An unnamed default value that has been set appears
// as an empty name.
std::vector<std::wstring> TWinRegistry::GetValueNames(const std::wstring& keyLocation) {
    const Location at = Resolve(keyLocation);
    return Guarded(std::vector<std::wstring>(), [&] {
        OpenKey key;
        if (Open(at.Hive, at.Path, ReadAccess | ViewFlag(), key) != ERROR_SUCCESS) return std::vector<std::wstring>();
        return ValueNames(key.Get());
    });
}

bool TWinRegistry::GetValueExists(const std::wstring& keyLocation, const std::wstring& valueName) {
    const Location at = Resolve(keyLocation);
    OpenKey key;
    if (Open(at.Hive, at.Path, ReadAccess | ViewFlag(), key) != ERROR_SUCCESS) return false;
    // With null for type, data and size the call only looks the value up. Nothing here raises a
    // registry error, so FSilenceErrors has no effect and a key that cannot be opened gives false.
    return ::RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool TWinRegistry::DeleteValue(const std::wstring& keyLocation, const std::wstring& valueName) {
    const Location at = Resolve(keyLocation);
    OpenKey key;
    if (Open(at.Hive, at.Path, WriteAccess | ViewFlag(), key) != ERROR_SUCCESS) return false;
    // False when the value was not there to begin with, as well as when it could not be removed.
    return ::RegDeleteValueW(key.Get(), valueName.c_str()) == ERROR_SUCCESS;
}

// Missing keys and missing values are ordinary and give an empty string, while a value of another
// type is an error for Guarded to handle. The text of REG_EXPAND_SZ is returned as stored, with
// its environment variables not expanded.
std::wstring TWinRegistry::GetStringValue(const std::wstring& keyLocation, const std::wstring& valueName) {
    const Location at = Resolve(keyLocation);
    return Guarded(std::wstring(), [&] {
        OpenKey key;
        if (Open(at.Hive, at.Path, ReadAccess | ViewFlag(), key) != ERROR_SUCCESS) return std::wstring();
        RawValue value;
        const LONG rc = QueryRaw(key.Get(), valueName, value);
        if (rc == ERROR_FILE_NOT_FOUND) return std::wstring();
        if (rc != ERROR_SUCCESS) Fail(rc, L"Failed to get data for '" + valueName + L"'");
        if (value.Type != REG_SZ && value.Type != REG_EXPAND_SZ)
            throw Core::ERegistryError(ERROR_INVALID_DATATYPE, L"Invalid data type for '" + valueName + L"'");
        return TextOf(value);
    });
}

// Zero stands for a missing key and, while errors are silenced, also for a missing value or a
// wrong type. Callers that must tell these from a stored 0 need GetValueExists or GetValueType.
int32_t TWinRegistry::GetIntValue(const std::wstring& keyLocation, const std::wstring& valueName) {
    const Location at = Resolve(keyLocation);
    return Guarded(int32_t(0), [&] {
        OpenKey key;
        if (Open(at.Hive, at.Path, ReadAccess | ViewFlag(), key) != ERROR_SUCCESS) return int32_t(0);
        const RawValue value = ReadTyped(key.Get(), valueName, {REG_DWORD, REG_DWORD_BIG_ENDIAN}, 4);
        int32_t result;
        // The bits are taken as signed, so a stored 0xFFFFFFFF reads as -1.
        std::memcpy(&result, value.Data.data(), 4);
        return result;
    });
}

// Any number other than 0 is true, so it also accepts values that WriteBooleanValue did not write.
bool TWinRegistry::GetBooleanValue(const std::wstring& keyLocation, const std::wstring& valueName) {
    return GetIntValue(keyLocation, valueName) != 0;
}

// Expects the eight raw bytes of a double stored as REG_BINARY, which is what WriteFloatValue
// leaves. Text or a DWORD is refused, not converted.
double TWinRegistry::GetFloatValue(const std::wstring& keyLocation, const std::wstring& valueName) {
    const Location at = Resolve(keyLocation);
    return Guarded(0.0, [&] {
        OpenKey key;
        if (Open(at.Hive, at.Path, ReadAccess | ViewFlag(), key) != ERROR_SUCCESS) return 0.0;
        return ReadBinary8<double>(key.Get(), valueName);
    });
}

double TWinRegistry::GetCurrencyValue(const std::wstring& keyLocation, const std::wstring& valueName) {
    const Location at = Resolve(keyLocation);
    return Guarded(0.0, [&] {
        OpenKey key;
        if (Open(at.Hive, at.Path, ReadAccess | ViewFlag(), key) != ERROR_SUCCESS) return 0.0;
        // The amount is stored as a whole number of ten-thousandths: 123400 reads as 12.34.
        return static_cast<double>(ReadBinary8<int64_t>(key.Get(), valueName)) / 10000.0;
    });
}

// Dates and times have no registry type of their own; this getter and the two after it share the
// storage of GetFloatValue.
TDateTime TWinRegistry::GetDateTimeValue(const std::wstring& keyLocation, const std::wstring& valueName) {
    return GetFloatValue(keyLocation, valueName);
}

TDate TWinRegistry::GetDateValue(const std::wstring& keyLocation, const std::wstring& valueName) {
    return GetFloatValue(keyLocation, valueName);
}

TTime TWinRegistry::GetTimeValue(const std::wstring& keyLocation, const std::wstring& valueName) {
    return GetFloatValue(keyLocation, valueName);
}

// Gives rdUnknown for a missing key, a missing value and a type without a case in DataType, so the
// answer alone does not tell them apart.
TRegDataType TWinRegistry::GetValueType(const std::wstring& keyLocation, const std::wstring& valueName) {
    const Location at = Resolve(keyLocation);
    OpenKey key;
    if (Open(at.Hive, at.Path, ReadAccess | ViewFlag(), key) != ERROR_SUCCESS) return rdUnknown;
    DWORD type = REG_NONE;
    if (::RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
        return rdUnknown;
    return DataType(type);
}

// Covers text and plain DWORD values and gives an empty string for the other known types;
// GetValueAsStringEx renders those too. The type and the data are read by separate calls, each
// opening the key anew.
std::wstring TWinRegistry::GetValueAsString(const std::wstring& keyLocation, const std::wstring& valueName) {
    switch (GetValueType(keyLocation, valueName)) {
        // Unknown types go to the text reader on purpose of its checks: a missing value comes back
        // empty there, and an existing one of another type raises the data type error.
        case rdUnknown:
        case rdString:
        case rdExpandString: return GetStringValue(keyLocation, valueName);
        case rdInteger: return std::to_wstring(GetIntValue(keyLocation, valueName));
        default: return {};
    }
}

// Reads the value once and chooses the form by type: text up to the first NUL, numbers in decimal,
// everything else as hexadecimal bytes.
std::wstring TWinRegistry::GetValueAsStringEx(const std::wstring& keyLocation, const std::wstring& valueName) {
    const Location at = Resolve(keyLocation);
    return Guarded(std::wstring(), [&] {
        OpenKey key;
        if (Open(at.Hive, at.Path, ReadAccess | ViewFlag(), key) != ERROR_SUCCESS) return std::wstring();
        RawValue value;
        const LONG rc = QueryRaw(key.Get(), valueName, value);
        if (rc == ERROR_FILE_NOT_FOUND) return std::wstring();
        if (rc != ERROR_SUCCESS) Fail(rc, L"Failed to get data for '" + valueName + L"'");
        if (value.Data.empty()) return std::wstring();
        switch (DataType(value.Type)) {
            case rdString:
            case rdExpandString:
            case rdLink: return TextOf(value);
            case rdInteger:
            case rdIntegerBE:
                // Nothing guarantees that a value marked as a number has enough bytes. A DWORD
                // value holding only the bytes 1 and 2 skips the copy and comes out as "01,02"
                // below.
                if (value.Data.size() >= 4) {
                    int32_t number;
                    std::memcpy(&number, value.Data.data(), 4);
                    return std::to_wstring(number);
                }
                break;
            case rdInt64:
                if (value.Data.size() >= 8) {
                    int64_t number;
                    std::memcpy(&number, value.Data.data(), 8);
                    return std::to_wstring(number);
                }
                break;
            default: break;
        }
        // Reached by binary, multi-string and unknown types, and by numbers that were too short.
        return HexBytes(value.Data);
    });
}

namespace {

// Opens the key for writing (never creating it) and stores one value; a missing key writes nothing.
bool WriteAt(HKEY hive, const std::wstring& path, REGSAM view, const std::wstring& name, DWORD type,
             const void* data, size_t size) {
    OpenKey key;
    // Any failure to open gives a quiet false, even with silencing off; only a failure to store
    // the value raises an error.
    if (Open(hive, path, WriteAccess | view, key) != ERROR_SUCCESS) return false;
    SetRaw(key.Get(), name, type, data, size);
    return true;
}

}  // namespace

void TWinRegistry::WriteStringValue(const std::wstring& keyLocation, const std::wstring& itemName,
                                    const std::wstring& value) {
    const Location at = Resolve(keyLocation);
    Guarded(false, [&] {
        // The size counts bytes and includes the terminator: "abc" takes 4 characters, so 8 bytes.
        // The result of Guarded is dropped, so with errors silenced the caller must read the value
        // back to learn whether it was stored.
        return WriteAt(at.Hive, at.Path, ViewFlag(), itemName, REG_SZ, value.c_str(),
                       (value.size() + 1) * sizeof(wchar_t));
    });
}

void TWinRegistry::WriteIntValue(const std::wstring& keyLocation, const std::wstring& itemName, int32_t value) {
    const Location at = Resolve(keyLocation);
    // A negative number is stored as its bit pattern, -1 as 0xFFFFFFFF, and GetIntValue turns it
    // back.
    Guarded(false, [&] { return WriteAt(at.Hive, at.Path, ViewFlag(), itemName, REG_DWORD, &value, sizeof(value)); });
}

// Stored as a DWORD of 1 or 0, the form GetBooleanValue reads.
void TWinRegistry::WriteBooleanValue(const std::wstring& keyLocation, const std::wstring& itemName, bool value) {
    WriteIntValue(keyLocation, itemName, value ? 1 : 0);
}

void TWinRegistry::WriteFloatValue(const std::wstring& keyLocation, const std::wstring& itemName, double value) {
    const Location at = Resolve(keyLocation);
    // Stores the eight bytes of the double as they lie in memory, so the value comes back bit for
    // bit through GetFloatValue.
    Guarded(false, [&] { return WriteAt(at.Hive, at.Path, ViewFlag(), itemName, REG_BINARY, &value, sizeof(value)); });
}

void TWinRegistry::WriteCurrency(const std::wstring& keyLocation, const std::wstring& itemName, double value) {
    // Rounds instead of cutting off, because a product such as 12.34 times 10000 may come out
    // slightly below 123400 in binary and would then lose a ten-thousandth. Digits beyond the
    // fourth decimal place are not kept.
    const int64_t scaled = std::llround(value * 10000.0);
    const Location at = Resolve(keyLocation);
    Guarded(false,
            [&] { return WriteAt(at.Hive, at.Path, ViewFlag(), itemName, REG_BINARY, &scaled, sizeof(scaled)); });
}

// Uses the storage of WriteFloatValue, as do the two writers after it, and so pairs with
// GetDateTimeValue.
void TWinRegistry::WriteDateTimeValue(const std::wstring& keyLocation, const std::wstring& itemName,
                                      TDateTime value) {
    WriteFloatValue(keyLocation, itemName, value);
}

void TWinRegistry::WriteDate(const std::wstring& keyLocation, const std::wstring& itemName, TDate value) {
    WriteFloatValue(keyLocation, itemName, value);
}

void TWinRegistry::WriteTime(const std::wstring& keyLocation, const std::wstring& itemName, TTime value) {
    WriteFloatValue(keyLocation, itemName, value);
}

// Chooses the view by the Windows that is running and not by the process, so a 32-bit process on
// 64-bit Windows works in the 64-bit view.
void TWinRegistry::ResetRegistryMode() {
    BOOL wow64 = FALSE;
    if (!::IsWow64Process(::GetCurrentProcess(), &wow64)) wow64 = FALSE;
    // IsWow64Process is true only for a 32-bit process on 64-bit Windows. A 64-bit process gets
    // false and is recognised by its pointer size of 8.
    const bool windows64 = wow64 || sizeof(void*) == 8;
    FRegistryMode = windows64 ? TRegistryMode::Windows64 : TRegistryMode::Windows32;
}

bool TWinRegistry::WinModeLoaded() {
    // Acts only while no mode is set, so a mode chosen earlier is kept. The result is true in
    // either case.
    if (FRegistryMode == TRegistryMode::Unloaded) ResetRegistryMode();
    return true;
}

// Returns the long form, so "HKCU" put through StringToHive and back becomes "HKEY_CURRENT_USER".
// Handles other than the listed hives give "Unknown".
std::wstring TWinRegistry::HiveToString(HKEY hive) {
    for (const auto& row : Hives)
        if (row.Hive == hive) return row.Names[0];
    return L"Unknown";
}

// Compares exactly, with case, against the full, short and alternative names. Without a match hive
// is left untouched, which StringToHive and Resolve use to keep their default.
bool TWinRegistry::StringToHiveEx(const std::wstring& text, HKEY& hive) {
    for (const auto& row : Hives)
        for (const wchar_t* name : row.Names)
            if (name && text == name) {
                hive = row.Hive;
                return true;
            }
    return false;
}

HKEY TWinRegistry::StringToHive(const std::wstring& text, HKEY defaultHive) {
    HKEY hive = defaultHive;
    // The returned flag can be ignored, because hive already holds the default and changes only on
    // a match.
    StringToHiveEx(text, hive);
    return hive;
}

// Each call builds its own TWinRegistry with that class's initial settings, so no mode, hive or
// error setting carries over from one call to the next.
bool TQuickReg::CreateKey(const std::wstring& keyLocation) { return TWinRegistry().CreateKey(keyLocation); }

bool TQuickReg::KeyExists(const std::wstring& keyLocation) { return TWinRegistry().KeyExists(keyLocation); }

bool TQuickReg::DeleteKey(const std::wstring& keyLocation) { return TWinRegistry().DeleteKey(keyLocation); }

bool TQuickReg::RenameKey(const std::wstring& keyLocation, const std::wstring& newName) {
    return TWinRegistry().RenameKey(keyLocation, newName);
}

std::wstring TQuickReg::GetStringValue(const std::wstring& keyLocation, const std::wstring& valueName) {
    return TWinRegistry().GetStringValue(keyLocation, valueName);
}

int32_t TQuickReg::GetIntValue(const std::wstring& keyLocation, const std::wstring& valueName) {
    return TWinRegistry().GetIntValue(keyLocation, valueName);
}

// Applies the same rule as GetBooleanValue: any number but 0 is true, and the fallback 0 gives
// false.
bool TQuickReg::GetBoolValue(const std::wstring& keyLocation, const std::wstring& valueName) {
    return GetIntValue(keyLocation, valueName) != 0;
}

bool TQuickReg::WriteValue(const std::wstring& keyLocation, const std::wstring& valueName, const std::wstring& value) {
    TWinRegistry registry;
    registry.WriteStringValue(keyLocation, valueName, value);
    // The writer returns nothing, so success is judged by looking for the value afterwards. That
    // confirms the name exists, not what data it holds.
    return registry.GetValueExists(keyLocation, valueName);
}

// Needed for string literals: C++ prefers turning a pointer into bool over building a
// std::wstring, so without this overload a literal would be stored as the number 1. Null is
// written as an empty string.
bool TQuickReg::WriteValue(const std::wstring& keyLocation, const std::wstring& valueName, const wchar_t* value) {
    return WriteValue(keyLocation, valueName, std::wstring(value ? value : L""));
}

bool TQuickReg::WriteValue(const std::wstring& keyLocation, const std::wstring& valueName, int32_t value) {
    // Both calls share one object, so the check looks in the same view and hive that the write
    // used.
    TWinRegistry registry;
    registry.WriteIntValue(keyLocation, valueName, value);
    return registry.GetValueExists(keyLocation, valueName);
}

bool TQuickReg::WriteValue(const std::wstring& keyLocation, const std::wstring& valueName, bool value) {
    // The conversion to int32_t selects the number overload; passing the bool on would call this
    // function again without end.
    return WriteValue(keyLocation, valueName, int32_t(value ? 1 : 0));
}

// False also covers a key that is missing or cannot be opened.
bool TQuickReg::ValueExists(const std::wstring& keyLocation, const std::wstring& valueName) {
    return TWinRegistry().GetValueExists(keyLocation, valueName);
}

// Removes one value and leaves the key in place, even when it was the last value.
bool TQuickReg::DeleteValue(const std::wstring& keyLocation, const std::wstring& valueName) {
    return TWinRegistry().DeleteValue(keyLocation, valueName);
}

}  // namespace Vel
