/*
 * Gives toolkit code access to registry keys and values through paths that may start with a hive
 * name. FXRegistry does the work on top of Vel.Registry; its mode and hive settings decide how a
 * path is resolved, so they are set before the operations that depend on them. Typed getters and
 * writers sit beside WriteValue overloads that pick the writer from the argument's type.
 * FXQuickReg offers some of the same calls as static functions for callers with no settings to
 * change. The error reporter is static, so replacing it affects every object.
 */
#pragma once
// The toolkit's registry access: the utility library's layer (Vel.Registry) with the toolkit's own
// rules. Only the five long hive names are recognised, exactly as written ("HKEY_CURRENT_USER\X";
// "HKCU\X" or "hkey_current_user\X" are paths in DefaultHive). Errors never reach the caller: each
// one is shown in a message box and the call returns its default (false, 0, "" or an empty list).
// A key that cannot be opened is not an error, as in Vel.Registry.
#include "Vel.Registry.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Wisp {

using Vel::TRegDataType;
// RegistryMode and SetRegistryMode cast between this enum and Vel::TRegistryMode by number, so the
// enumerators must keep the same values as the ones there. Reordering them here would still
// compile but select a different mode.
enum TRegistryMode { rmUnloaded, rmWindows32, rmWindows64, rmAutomatic };
enum TRegistryError { reNone, reAccessDenied, reKeyNoExist, reReadError };

// Private inheritance stops callers from using the base class's own operations or passing this
// object as a Vel::TWinRegistry. Outside code sees what is declared here or brought in by a using
// line, so another base setting needs its own using line.
class FXRegistry : private Vel::TWinRegistry {
public:
    FXRegistry();
    ~FXRegistry() override;

    TRegistryMode RegistryMode() const { return static_cast<TRegistryMode>(Vel::TWinRegistry::RegistryMode()); }
    void SetRegistryMode(TRegistryMode Mode) { Vel::TWinRegistry::SetRegistryMode(static_cast<Vel::TRegistryMode>(Mode)); }
    void SetNewRegistryMode(TRegistryMode Mode) { SetRegistryMode(Mode); }
    using Vel::TWinRegistry::AutomaticHive;
    using Vel::TWinRegistry::DefaultHive;
    using Vel::TWinRegistry::ManualHive;
    using Vel::TWinRegistry::SetAutomaticHive;
    using Vel::TWinRegistry::SetDefaultHive;
    using Vel::TWinRegistry::SetManualHive;
    using Vel::TWinRegistry::ResetRegistryMode;
    using Vel::TWinRegistry::WinModeLoaded;
    // Kept for callers that look at them; no operation changes LastError or reads ErrorMessage.
    TRegistryError LastError() const { return FLastError; }
    bool ErrorMessage() const { return FErrorMessage; }
    void SetErrorMessage(bool Value) { FErrorMessage = Value; }

    bool CreateKey(const std::wstring& KeyLocation);
    bool KeyExists(const std::wstring& KeyLocation);
    bool DeleteKey(const std::wstring& KeyLocation);
    // Returns text where CopyKey and MoveKey return bool, so a failure shows as an empty string.
    std::wstring CloneKey(const std::wstring& KeyLocation);
    bool RenameKey(const std::wstring& KeyLocation, const std::wstring& NewName);
    bool MoveKey(const std::wstring& KeyLocation, const std::wstring& NewLocation, bool AlsoDelete);
    bool CopyKey(const std::wstring& KeyLocation, const std::wstring& NewLocation);
    std::vector<std::wstring> GetKeyNames(const std::wstring& KeyLocation);
    std::vector<std::wstring> GetValueNames(const std::wstring& KeyLocation);
    bool GetValueExists(const std::wstring& KeyLocation, const std::wstring& ValueName);
    bool DeleteValue(const std::wstring& KeyLocation, const std::wstring& ValueName);

    // A default result is ambiguous: GetIntValue gives 0 both for a stored 0 and after an error.
    // Callers that must tell the two apart ask GetValueExists first.
    std::wstring GetStringValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    std::int32_t GetIntValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    bool GetBooleanValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    double GetFloatValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    double GetCurrencyValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    Vel::TDateTime GetDateTimeValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    Vel::TDate GetDateValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    Vel::TTime GetTimeValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    TRegDataType GetValueType(const std::wstring& KeyLocation, const std::wstring& ValueName);
    std::wstring GetValueAsString(const std::wstring& KeyLocation, const std::wstring& ValueName);
    std::wstring GetValueAsStringEx(const std::wstring& KeyLocation, const std::wstring& ValueName);

    // The writers return nothing, so a caller that must know whether the data arrived has to read
    // it back.
    void WriteStringValue(const std::wstring& KeyLocation, const std::wstring& ItemName, const std::wstring& Value);
    void WriteIntValue(const std::wstring& KeyLocation, const std::wstring& ItemName, std::int32_t Value);
    void WriteBooleanValue(const std::wstring& KeyLocation, const std::wstring& ItemName, bool Value);
    void WriteFloatValue(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value);
    void WriteCurrency(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value);
    void WriteDateTimeValue(const std::wstring& KeyLocation, const std::wstring& ItemName, Vel::TDateTime Value);
    void WriteDate(const std::wstring& KeyLocation, const std::wstring& ItemName, Vel::TDate Value);
    void WriteTime(const std::wstring& KeyLocation, const std::wstring& ItemName, Vel::TTime Value);
    void WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, const std::wstring& Value) {
        WriteStringValue(KeyLocation, ItemName, Value);
    }
    // Needed for string literals: without this overload L"abc" would convert to bool, a built-in
    // conversion that beats the one to std::wstring, and a boolean would be written. Value must
    // not be null, because a std::wstring is built from it.
    void WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, const wchar_t* Value) {
        WriteStringValue(KeyLocation, ItemName, Value);
    }
    // The argument's type decides: 5 comes here, true goes to the bool overload, 5.0 to the double
    // one. A 64-bit integer fits none of them better than the others and needs a cast to compile.
    void WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, std::int32_t Value) {
        WriteIntValue(KeyLocation, ItemName, Value);
    }
    void WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, bool Value) {
        WriteBooleanValue(KeyLocation, ItemName, Value);
    }
    void WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value) {
        WriteFloatValue(KeyLocation, ItemName, Value);
    }

    // Shows an error text; a message box unless replaced (tests replace it to watch the errors).
    static std::function<void(const std::wstring& Text)>& ErrorReporter();

protected:
    // The toolkit's stricter hive names come in here; as a virtual override it also applies to
    // calls made from base class code.
    bool HiveFromName(const std::wstring& Component, HKEY& Hive) const override;

private:
    // R is deduced from Fallback alone, so the fallback must have the exact type the caller
    // returns: std::wstring() and not L"", which would make R a pointer.
    template <typename R, typename F>
    R Reported(const wchar_t* Message, R Fallback, F&& Body);

    TRegistryError FLastError = reNone;
    bool FErrorMessage = true;
};

// One-call helpers, each over an FXRegistry with the default settings.
class FXQuickReg {
public:
    FXQuickReg() = delete;
    static bool CreateKey(const std::wstring& KeyLocation);
    static bool KeyExists(const std::wstring& KeyLocation);
    static bool DeleteKey(const std::wstring& KeyLocation);
    static bool RenameKey(const std::wstring& KeyLocation, const std::wstring& NewName);
    static std::wstring GetStringValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    static bool GetValueExists(const std::wstring& KeyLocation, const std::wstring& ValueName);
    static bool DeleteValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
};

}  // namespace Wisp
