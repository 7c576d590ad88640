/*
 * Puts error reporting around the registry class it derives from: a failed operation shows a
 * message and yields a harmless result instead of an exception. The methods hand their work to
 * Reported, either directly or through a sibling such as GetIntValue, so one failure is reported
 * once. The reporter is shared by all instances, including the temporary ones FXQuickReg makes for
 * its calls.
 */
#include "Wisp.Registry.h"
#include "Core.Errors.h"
#include <windows.h>

namespace Wisp {

namespace {

// The user sees one of these fixed texts, chosen by the kind of operation; the text of the
// exception itself is dropped.
const wchar_t* const AccessDenied = L"Windows Registry Error: Access Denied";
const wchar_t* const KeyNoExist = L"Windows Registry Error: The specified key does not exist";
const wchar_t* const ReadError = L"Windows Registry Error: Cannot read from the Windows Registry";

struct HiveName {
    HKEY Hive;
    const wchar_t* Name;
};
// Names are compared exactly, including case, so short forms such as HKLM are not found.
const HiveName HiveNames[] = {
    {HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT"},   {HKEY_CURRENT_USER, L"HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE"}, {HKEY_USERS, L"HKEY_USERS"},
    {HKEY_CURRENT_CONFIG, L"HKEY_CURRENT_CONFIG"},
};

}  // namespace

// Reported learns of a failure only through an exception, so errors must not be silenced in the
// base class.
FXRegistry::FXRegistry() { SetSilenceErrors(false); }

FXRegistry::~FXRegistry() = default;

// Handed out by reference, so a program can put its own reporter in place for the whole process;
// an empty function turns messages off. The default is a message box, which holds up the calling
// thread until it is closed.
std::function<void(const std::wstring&)>& FXRegistry::ErrorReporter() {
    static std::function<void(const std::wstring&)> reporter = [](const std::wstring& text) {
        ::MessageBoxW(nullptr, text.c_str(), nullptr, MB_OK | MB_ICONERROR);
    };
    return reporter;
}

// Hive is written only when the name is found; on false it keeps what the caller had in it.
bool FXRegistry::HiveFromName(const std::wstring& Component, HKEY& Hive) const {
    for (const auto& row : HiveNames)
        if (Component == row.Name) {
            Hive = row.Hive;
            return true;
        }
    return false;
}

// Runs Body and returns its result, or Fallback after a std::exception. Exceptions of other types
// pass through to the caller. R is taken from Fallback, which is why the callers spell out its
// type, as in std::int32_t(0).
template <typename R, typename F>
R FXRegistry::Reported(const wchar_t* Message, R Fallback, F&& Body) {
    try {
        return Body();
    } catch (const std::exception&) {
        // A reporter that throws must not undo the protection: its exception is swallowed and the
        // caller still gets the fallback.
        try {
            if (ErrorReporter()) ErrorReporter()(Message);
        } catch (...) {
        }
        return Fallback;
    }
}

using Base = Vel::TWinRegistry;

// The Base:: prefix matters here and in the methods below: without it the lambda would call this
// same method again, without end.
bool FXRegistry::CreateKey(const std::wstring& K) { return Reported(AccessDenied, false, [&] { return Base::CreateKey(K); }); }
// False means either that the key is missing or that the check failed; only the reporter tells the
// two apart.
bool FXRegistry::KeyExists(const std::wstring& K) { return Reported(ReadError, false, [&] { return Base::KeyExists(K); }); }
bool FXRegistry::DeleteKey(const std::wstring& K) { return Reported(AccessDenied, false, [&] { return Base::DeleteKey(K); }); }
std::wstring FXRegistry::CloneKey(const std::wstring& K) {
    return Reported(AccessDenied, std::wstring(), [&] { return Base::CloneKey(K); });
}
bool FXRegistry::RenameKey(const std::wstring& K, const std::wstring& N) {
    // Whatever goes wrong in a rename is reported as a missing key.
    return Reported(KeyNoExist, false, [&] { return Base::RenameKey(K, N); });
}
bool FXRegistry::MoveKey(const std::wstring& K, const std::wstring& N, bool AlsoDelete) {
    return Reported(AccessDenied, false, [&] { return Base::MoveKey(K, N, AlsoDelete); });
}
bool FXRegistry::CopyKey(const std::wstring& K, const std::wstring& N) {
    return Reported(AccessDenied, false, [&] { return Base::CopyKey(K, N); });
}
std::vector<std::wstring> FXRegistry::GetKeyNames(const std::wstring& K) {
    return Reported(ReadError, std::vector<std::wstring>(), [&] { return Base::GetKeyNames(K); });
}
std::vector<std::wstring> FXRegistry::GetValueNames(const std::wstring& K) {
    return Reported(ReadError, std::vector<std::wstring>(), [&] { return Base::GetValueNames(K); });
}
bool FXRegistry::GetValueExists(const std::wstring& K, const std::wstring& V) {
    return Reported(ReadError, false, [&] { return Base::GetValueExists(K, V); });
}
bool FXRegistry::DeleteValue(const std::wstring& K, const std::wstring& V) {
    return Reported(AccessDenied, false, [&] { return Base::DeleteValue(K, V); });
}
std::wstring FXRegistry::GetStringValue(const std::wstring& K, const std::wstring& V) {
    return Reported(ReadError, std::wstring(), [&] { return Base::GetStringValue(K, V); });
}
// A failed read gives 0, the same as a stored 0. Where that matters, ask GetValueExists first.
std::int32_t FXRegistry::GetIntValue(const std::wstring& K, const std::wstring& V) {
    return Reported(ReadError, std::int32_t(0), [&] { return Base::GetIntValue(K, V); });
}
// Built on this class's GetIntValue, which has already reported a failure, so no second wrapper is
// needed. Any number but 0 counts as true, and a failed read as false.
bool FXRegistry::GetBooleanValue(const std::wstring& K, const std::wstring& V) { return GetIntValue(K, V) != 0; }
double FXRegistry::GetFloatValue(const std::wstring& K, const std::wstring& V) {
    return Reported(ReadError, 0.0, [&] { return Base::GetFloatValue(K, V); });
}
double FXRegistry::GetCurrencyValue(const std::wstring& K, const std::wstring& V) {
    return Reported(ReadError, 0.0, [&] { return Base::GetCurrencyValue(K, V); });
}
// Dates and times are read as plain floating-point numbers, so a failed read gives the date value
// 0.
Vel::TDateTime FXRegistry::GetDateTimeValue(const std::wstring& K, const std::wstring& V) { return GetFloatValue(K, V); }
Vel::TDate FXRegistry::GetDateValue(const std::wstring& K, const std::wstring& V) { return GetFloatValue(K, V); }
Vel::TTime FXRegistry::GetTimeValue(const std::wstring& K, const std::wstring& V) { return GetFloatValue(K, V); }
TRegDataType FXRegistry::GetValueType(const std::wstring& K, const std::wstring& V) {
    return Reported(ReadError, Vel::rdUnknown, [&] { return Base::GetValueType(K, V); });
}
std::wstring FXRegistry::GetValueAsString(const std::wstring& K, const std::wstring& V) {
    return Reported(ReadError, std::wstring(), [&] { return Base::GetValueAsString(K, V); });
}
std::wstring FXRegistry::GetValueAsStringEx(const std::wstring& K, const std::wstring& V) {
    return Reported(ReadError, std::wstring(), [&] { return Base::GetValueAsStringEx(K, V); });
}

void FXRegistry::WriteStringValue(const std::wstring& K, const std::wstring& I, const std::wstring& Value) {
    // The write has no result, but Reported must return something, so the lambda returns a 0 that
    // is ignored. A caller hears of a failed write only through the reporter.
    Reported(AccessDenied, 0, [&] { Base::WriteStringValue(K, I, Value); return 0; });
}
void FXRegistry::WriteIntValue(const std::wstring& K, const std::wstring& I, std::int32_t Value) {
    Reported(AccessDenied, 0, [&] { Base::WriteIntValue(K, I, Value); return 0; });
}
void FXRegistry::WriteBooleanValue(const std::wstring& K, const std::wstring& I, bool Value) {
    // Stored as the integer 1 or 0, the form GetBooleanValue reads back.
    WriteIntValue(K, I, Value ? 1 : 0);
}
void FXRegistry::WriteFloatValue(const std::wstring& K, const std::wstring& I, double Value) {
    Reported(AccessDenied, 0, [&] { Base::WriteFloatValue(K, I, Value); return 0; });
}
void FXRegistry::WriteCurrency(const std::wstring& K, const std::wstring& I, double Value) {
    Reported(AccessDenied, 0, [&] { Base::WriteCurrency(K, I, Value); return 0; });
}
void FXRegistry::WriteDateTimeValue(const std::wstring& K, const std::wstring& I, Vel::TDateTime Value) {
    // Goes through WriteFloatValue, the counterpart of reading dates with GetFloatValue; changing
    // one side alone would break reading back.
    WriteFloatValue(K, I, Value);
}
void FXRegistry::WriteDate(const std::wstring& K, const std::wstring& I, Vel::TDate Value) { WriteFloatValue(K, I, Value); }
void FXRegistry::WriteTime(const std::wstring& K, const std::wstring& I, Vel::TTime Value) { WriteFloatValue(K, I, Value); }

// Each of these calls makes an FXRegistry that lives until the end of the statement, so nothing
// carries over from one call to the next. For a series of operations, one FXRegistry object saves
// making it anew each time.
bool FXQuickReg::CreateKey(const std::wstring& K) { return FXRegistry().CreateKey(K); }
bool FXQuickReg::KeyExists(const std::wstring& K) { return FXRegistry().KeyExists(K); }
bool FXQuickReg::DeleteKey(const std::wstring& K) { return FXRegistry().DeleteKey(K); }
bool FXQuickReg::RenameKey(const std::wstring& K, const std::wstring& N) { return FXRegistry().RenameKey(K, N); }
std::wstring FXQuickReg::GetStringValue(const std::wstring& K, const std::wstring& V) {
    return FXRegistry().GetStringValue(K, V);
}
bool FXQuickReg::GetValueExists(const std::wstring& K, const std::wstring& V) { return FXRegistry().GetValueExists(K, V); }
bool FXQuickReg::DeleteValue(const std::wstring& K, const std::wstring& V) { return FXRegistry().DeleteValue(K, V); }

}  // namespace Wisp
