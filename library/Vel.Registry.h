#pragma once
// Registry access by one textual location, e.g. "HKCU\Software\Vendor\App" or
// "Computer\HKEY_LOCAL_MACHINE\SOFTWARE\X". Every operation resolves the location, opens the key it
// needs, acts and closes the key again: no key stays open between calls.
//
// Location syntax: a trailing '\' is optional; a leading "Computer\" (this exact case) is dropped;
// with AutomaticHive on, the first component, upper-cased, may name the hive (long or short names,
// see StringToHiveEx), otherwise the whole path is relative to DefaultHive.
//
// Registry errors are swallowed by default (SilenceErrors) and the operation returns false, 0 or an
// empty string; with SilenceErrors off they are thrown as Core::ERegistryError. A key that cannot be
// opened is never an error: the operation just acts on nothing.
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

namespace Vel {

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;
using TDate = TDateTime;
using TTime = TDateTime;

enum class TRegistryMode { Unloaded, Windows32, Windows64, Automatic };

enum TRegDataType {
    rdUnknown,       // REG_NONE, any type not listed here, or a missing value
    rdString,        // REG_SZ
    rdExpandString,  // REG_EXPAND_SZ
    rdInteger,       // REG_DWORD
    rdBinary,        // REG_BINARY
    rdIntegerBE,     // REG_DWORD_BIG_ENDIAN
    rdLink,          // REG_LINK
    rdMultiString,   // REG_MULTI_SZ
    rdInt64,         // REG_QWORD
};

class TWinRegistry {
public:
    TWinRegistry() = default;
    virtual ~TWinRegistry() = default;

    TRegistryMode RegistryMode() const { return FRegistryMode; }
    void SetRegistryMode(TRegistryMode mode) { FRegistryMode = mode; }
    bool SilenceErrors() const { return FSilenceErrors; }
    void SetSilenceErrors(bool value) { FSilenceErrors = value; }
    bool AutomaticHive() const { return FAutoHive; }
    void SetAutomaticHive(bool value) { FAutoHive = value; }
    HKEY DefaultHive() const { return FDefaultHive; }
    void SetDefaultHive(HKEY hive) { FDefaultHive = hive; }
    // Every location is then relative to this hive; hive names become ordinary key names.
    HKEY ManualHive() const { return FDefaultHive; }
    void SetManualHive(HKEY hive) { FDefaultHive = hive; FAutoHive = false; }

    // Creates the key and any missing parents; true when it exists afterwards.
    bool CreateKey(const std::wstring& keyLocation);
    bool KeyExists(const std::wstring& keyLocation);
    // Deletes the key with all its subkeys and values. A bare hive is never deleted, nor is a location
    // whose last key name is empty ("HKCU\\\", "HKCU\Software\\"): delete, rename, clone and move
    // refuse it rather than act on the key above.
    bool DeleteKey(const std::wstring& keyLocation);
    // Copies the key to a sibling "Name(k)" with the first free k >= 2 and returns that name.
    std::wstring CloneKey(const std::wstring& keyLocation);
    // True when a key named newName exists under the same parent afterwards.
    bool RenameKey(const std::wstring& keyLocation, const std::wstring& newName);
    // Copies the key tree, merging into the destination, then deletes the source when alsoDelete
    // and the copy completed. newLocation is a path without hive name in the source's hive.
    bool MoveKey(const std::wstring& keyLocation, const std::wstring& newLocation, bool alsoDelete);
    bool CopyKey(const std::wstring& keyLocation, const std::wstring& newLocation);

    std::vector<std::wstring> GetKeyNames(const std::wstring& keyLocation);
    // The default value, when set, is listed as the empty name.
    std::vector<std::wstring> GetValueNames(const std::wstring& keyLocation);

    bool GetValueExists(const std::wstring& keyLocation, const std::wstring& valueName);
    bool DeleteValue(const std::wstring& keyLocation, const std::wstring& valueName);

    // REG_SZ or REG_EXPAND_SZ (unexpanded), up to the first NUL; a missing value reads as "".
    std::wstring GetStringValue(const std::wstring& keyLocation, const std::wstring& valueName);
    // REG_DWORD (or REG_DWORD_BIG_ENDIAN, in stored byte order) of 4 bytes.
    int32_t GetIntValue(const std::wstring& keyLocation, const std::wstring& valueName);
    bool GetBooleanValue(const std::wstring& keyLocation, const std::wstring& valueName);
    // The following read REG_BINARY of exactly 8 bytes.
    double GetFloatValue(const std::wstring& keyLocation, const std::wstring& valueName);
    double GetCurrencyValue(const std::wstring& keyLocation, const std::wstring& valueName);
    TDateTime GetDateTimeValue(const std::wstring& keyLocation, const std::wstring& valueName);
    TDate GetDateValue(const std::wstring& keyLocation, const std::wstring& valueName);
    TTime GetTimeValue(const std::wstring& keyLocation, const std::wstring& valueName);

    TRegDataType GetValueType(const std::wstring& keyLocation, const std::wstring& valueName);
    // Strings as read, REG_DWORD as signed decimal, anything else "".
    std::wstring GetValueAsString(const std::wstring& keyLocation, const std::wstring& valueName);
    // Any value: text, signed decimal of DWORD/QWORD, or bytes as upper-case hex joined by ",".
    std::wstring GetValueAsStringEx(const std::wstring& keyLocation, const std::wstring& valueName);

    // Writes never create the key.
    void WriteStringValue(const std::wstring& keyLocation, const std::wstring& itemName, const std::wstring& value);
    void WriteIntValue(const std::wstring& keyLocation, const std::wstring& itemName, int32_t value);
    void WriteBooleanValue(const std::wstring& keyLocation, const std::wstring& itemName, bool value);
    void WriteFloatValue(const std::wstring& keyLocation, const std::wstring& itemName, double value);
    // Stored as a signed 64-bit count of ten-thousandths.
    void WriteCurrency(const std::wstring& keyLocation, const std::wstring& itemName, double value);
    void WriteDateTimeValue(const std::wstring& keyLocation, const std::wstring& itemName, TDateTime value);
    void WriteDate(const std::wstring& keyLocation, const std::wstring& itemName, TDate value);
    void WriteTime(const std::wstring& keyLocation, const std::wstring& itemName, TTime value);

    void WriteValue(const std::wstring& keyLocation, const std::wstring& itemName, const std::wstring& value) {
        WriteStringValue(keyLocation, itemName, value);
    }
    // Without this a string literal would pick the bool overload.
    void WriteValue(const std::wstring& keyLocation, const std::wstring& itemName, const wchar_t* value) {
        WriteStringValue(keyLocation, itemName, value);
    }
    void WriteValue(const std::wstring& keyLocation, const std::wstring& itemName, int32_t value) {
        WriteIntValue(keyLocation, itemName, value);
    }
    void WriteValue(const std::wstring& keyLocation, const std::wstring& itemName, bool value) {
        WriteBooleanValue(keyLocation, itemName, value);
    }
    // Doubles, dates and times share one storage.
    void WriteValue(const std::wstring& keyLocation, const std::wstring& itemName, double value) {
        WriteFloatValue(keyLocation, itemName, value);
    }

    // Windows64 on 64-bit Windows (also for a WOW64 process), else Windows32.
    void ResetRegistryMode();
    bool WinModeLoaded();

    // Canonical name of one of the seven predefined hives, else "Unknown".
    static std::wstring HiveToString(HKEY hive);
    // Exact, case-sensitive match against every accepted hive name; hive is left alone on no match.
    static bool StringToHiveEx(const std::wstring& text, HKEY& hive);
    static HKEY StringToHive(const std::wstring& text, HKEY defaultHive);

protected:
    // Whether the first component of a location names a hive (AutomaticHive on): here any accepted
    // name of StringToHiveEx after upper-casing. Variants with other hive names override it.
    virtual bool HiveFromName(const std::wstring& component, HKEY& hive) const;

private:
    struct Location;
    Location Resolve(const std::wstring& keyLocation) const;
    REGSAM ViewFlag() const;
    template <typename R, typename F>
    R Guarded(R fallback, F&& body) const;

    TRegistryMode FRegistryMode = TRegistryMode::Unloaded;
    HKEY FDefaultHive = HKEY_CURRENT_USER;
    bool FAutoHive = true;
    bool FSilenceErrors = true;
};

// One-call helpers, each over a TWinRegistry with the default settings.
class TQuickReg {
public:
    TQuickReg() = delete;

    static bool CreateKey(const std::wstring& keyLocation);
    static bool KeyExists(const std::wstring& keyLocation);
    static bool DeleteKey(const std::wstring& keyLocation);
    static bool RenameKey(const std::wstring& keyLocation, const std::wstring& newName);
    static std::wstring GetStringValue(const std::wstring& keyLocation, const std::wstring& valueName);
    static int32_t GetIntValue(const std::wstring& keyLocation, const std::wstring& valueName);
    static bool GetBoolValue(const std::wstring& keyLocation, const std::wstring& valueName);
    // Each returns whether the value exists after writing.
    static bool WriteValue(const std::wstring& keyLocation, const std::wstring& valueName, const std::wstring& value);
    static bool WriteValue(const std::wstring& keyLocation, const std::wstring& valueName, const wchar_t* value);
    static bool WriteValue(const std::wstring& keyLocation, const std::wstring& valueName, int32_t value);
    static bool WriteValue(const std::wstring& keyLocation, const std::wstring& valueName, bool value);
    static bool ValueExists(const std::wstring& keyLocation, const std::wstring& valueName);
    static bool DeleteValue(const std::wstring& keyLocation, const std::wstring& valueName);
};

}  // namespace Vel
