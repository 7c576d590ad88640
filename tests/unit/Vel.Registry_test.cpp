/*
 * Tests a registry wrapper class and its static short form against the real registry. A fixture
 * gives each test a scratch key named after the test and process; tests prepare data and check
 * outcomes largely with plain registry calls, so a mistake shared by the wrapper's reads and
 * writes cannot hide. Two helpers build and compare a whole key tree for the copy, rename and move
 * tests. Tests that use the machine hive need rights to write there. Several tests run with errors
 * silenced and again with errors thrown, because the outcome differs between the two modes.
 */
#include "Vel.Registry.h"
#include "Core.Errors.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using Vel::TQuickReg;
using Vel::TRegDataType;
using Vel::TRegistryMode;
using Vel::TWinRegistry;

namespace {

using Bytes = std::vector<BYTE>;

// Everything below is checked with the registry API directly, never through the class under test.
struct RawValue {
    // Holds the code of the first call that failed, or ERROR_SUCCESS. Data is meaningful only on
    // success, and a missing key and a missing value both show as ERROR_FILE_NOT_FOUND.
    LONG Result = ERROR_FILE_NOT_FOUND;
    DWORD Type = REG_NONE;
    Bytes Data;
};

// Asks twice: the first query has no buffer and yields the size in bytes, the second fetches that
// many. The view argument can add a KEY_WOW64 flag to choose the 32-bit or 64-bit side.
RawValue QueryRaw(HKEY root, const std::wstring& path, const std::wstring& name, REGSAM view = 0) {
    RawValue value;
    HKEY key = nullptr;
    value.Result = ::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key);
    if (value.Result != ERROR_SUCCESS) return value;
    DWORD size = 0;
    value.Result = ::RegQueryValueExW(key, name.c_str(), nullptr, &value.Type, nullptr, &size);
    if (value.Result == ERROR_SUCCESS) {
        value.Data.resize(size);
        value.Result = ::RegQueryValueExW(key, name.c_str(), nullptr, &value.Type, value.Data.data(), &size);
        value.Data.resize(size);
    }
    ::RegCloseKey(key);
    return value;
}

// Reports False for a failed open of whatever cause, so a refused key looks the same as an absent
// one.
bool RawKeyExists(HKEY root, const std::wstring& path, REGSAM view = 0) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

// Makes missing parents too and leaves an existing key's contents alone. A failed ASSERT here
// leaves this helper but not the test that called it.
void RawCreateKey(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS)
        << path;
    ::RegCloseKey(key);
}

// Creates the key path when needed, so one call can set up a nested tree. The write is checked
// with EXPECT so that the handle is still closed after a failure.
void RawSet(HKEY root, const std::wstring& path, const std::wstring& name, DWORD type, const Bytes& data) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS)
        << path;
    EXPECT_EQ(::RegSetValueExW(key, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
}

// Gives the value's memory as it lies, little-endian: an int32_t of 1 becomes 01 00 00 00. Naming
// the type in the call fixes the width, and T must be trivially copyable.
template <typename T>
Bytes BytesOf(const T& value) {
    Bytes data(sizeof(T));
    std::memcpy(data.data(), &value, sizeof(T));
    return data;
}

// UTF-16LE text as stored, with its terminating NUL.
Bytes TextBytes(const std::wstring& text) {
    // Counts from size(), so NULs inside the text are kept: "lit" gives (3 + 1) * 2 = 8 bytes, an
    // empty text 2.
    Bytes data((text.size() + 1) * sizeof(wchar_t));
    std::memcpy(data.data(), text.c_str(), data.size());
    return data;
}

// Works on its own copy; tests compare sorted lists so that they do not depend on the order of
// enumeration.
std::vector<std::wstring> Sorted(std::vector<std::wstring> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Widens byte by byte, which is right for ASCII; the test names passed in are plain ASCII
// identifiers.
std::wstring Widen(const char* text) { return std::wstring(text, text + std::strlen(text)); }

// A scratch key per test under HKEY_CURRENT_USER\Software\VelsTest, removed afterwards; some tests
// also use one under HKEY_LOCAL_MACHINE\SOFTWARE\VelsTest.
class Registry : public ::testing::Test {
protected:
    // Clears a key left by an earlier run that had the same process number, then starts from an
    // empty one. The result of the delete is ignored because the key is normally absent.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Name = Widen(info->name()) + L"_" + std::to_wstring(::GetCurrentProcessId());
        Rel = L"Software\\VelsTest\\" + Name;
        Loc = L"HKEY_CURRENT_USER\\" + Rel;
        ::RegDeleteTreeW(HKEY_CURRENT_USER, Rel.c_str());
        RawCreateKey(HKEY_CURRENT_USER, Rel);
    }
    void TearDown() override {
        // The class's own delete first: unlike RegDeleteTreeW it removes registry links without
        // following them. The plain API then removes whatever is left.
        TWinRegistry registry;
        // Both results are ignored: many tests have no key in the machine hive, and some have
        // already removed their own.
        registry.DeleteKey(Loc);
        registry.DeleteKey(L"HKLM\\SOFTWARE\\VelsTest\\" + Name);
        for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            // Both views are visited, since a key written through the 32-bit side of the machine
            // hive is not seen from the other. The shared parent key goes last and stays while
            // another process still has a scratch key in it.
            for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
                HKEY software = nullptr;
                if (::RegOpenKeyExW(hive, L"Software\\VelsTest", 0, KEY_ALL_ACCESS | view, &software) != ERROR_SUCCESS)
                    continue;
                ::RegDeleteTreeW(software, Name.c_str());
                ::RegCloseKey(software);
                ::RegDeleteKeyExW(hive, L"Software\\VelsTest", view, 0);  // only when empty
            }
        }
    }

    std::wstring Name;  // unique per test and process
    std::wstring Rel;   // scratch path relative to HKEY_CURRENT_USER
    std::wstring Loc;   // the same as a location
};

// ---- Location syntax -------------------------------------------------------------------------

TEST_F(Registry, LocationsNameTheirHiveByAnyAcceptedSpelling) {
    // keyBelowScratch is where the key must turn up under the scratch path, and also the text
    // written into it, so a spelling that led to the wrong key would show.
    struct Case {
        std::wstring location;
        std::wstring keyBelowScratch;
    };
    const Case cases[] = {
        {L"HKEY_CURRENT_USER\\" + Rel + L"\\Long", L"Long"},
        {L"HKCU\\" + Rel + L"\\Short\\", L"Short"},                  // trailing "\" is optional
        {L"hkcu\\" + Rel + L"\\Lower", L"Lower"},                   // upper-cased before the lookup
        {L"HKEY_USER\\" + Rel + L"\\Singular", L"Singular"},        // HKEY_USER is the current user
        {L"Computer\\HKEY_CURRENT_USER\\" + Rel + L"\\Editor", L"Editor"},
        {L"Computer\\hkcu\\" + Rel + L"\\EditorShort", L"EditorShort"},
        {Rel + L"\\NoHive", L"NoHive"},                             // relative to DefaultHive
    };
    for (const auto& c : cases) {
        TWinRegistry registry;
        EXPECT_TRUE(registry.CreateKey(c.location)) << c.location;
        EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\" + c.keyBelowScratch)) << c.location;
        registry.WriteStringValue(c.location, L"v", c.keyBelowScratch);
        EXPECT_EQ(QueryRaw(HKEY_CURRENT_USER, Rel + L"\\" + c.keyBelowScratch, L"v").Data, TextBytes(c.keyBelowScratch));
        EXPECT_EQ(registry.GetStringValue(c.location, L"v"), c.keyBelowScratch);
    }
}

TEST_F(Registry, UnrecognisedFirstComponentsArePathsInTheDefaultHive) {
    // An open scratch key serves as the default hive, so these paths stay inside the scratch area.
    HKEY scratch = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, Rel.c_str(), 0, KEY_ALL_ACCESS, &scratch), ERROR_SUCCESS);
    struct Case {
        bool manual;
        std::wstring location;
        std::wstring expected;
    };
    const Case cases[] = {
        {false, L"computer\\HKLM\\X", L"computer\\HKLM\\X"},   // "Computer\" is removed only in this exact case
        {false, L"COMPUTER\\Y", L"COMPUTER\\Y"},
        {false, L"HKEY_LOCAL\\Z", L"HKEY_LOCAL\\Z"},            // no hive name
        {false, L"Computer\\Plain", L"Plain"},
        {true, L"HKEY_CURRENT_USER\\X", L"HKEY_CURRENT_USER\\X"},  // manual hive: hive names are key names
        {true, L"Computer\\HKLM\\M", L"HKLM\\M"},
    };
    // The same handle is used again in the next round, so a registry object must not close a hive
    // it was given.
    for (const auto& c : cases) {
        TWinRegistry registry;
        if (c.manual) {
            // Setting a manual hive also changes the default hive and switches automatic detection
            // off; setting a default hive, in the other branch, leaves detection on.
            registry.SetManualHive(scratch);
            EXPECT_FALSE(registry.AutomaticHive());
            EXPECT_EQ(registry.DefaultHive(), scratch);
        } else {
            registry.SetDefaultHive(scratch);
            EXPECT_TRUE(registry.AutomaticHive());
        }
        EXPECT_TRUE(registry.CreateKey(c.location)) << c.location;
        EXPECT_TRUE(RawKeyExists(scratch, c.expected)) << c.location;
        EXPECT_TRUE(registry.KeyExists(c.location)) << c.location;
    }
    // One manual case names HKEY_CURRENT_USER\X; had the hive name been acted on, X would have
    // appeared in the user's real hive.
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, L"X"));
    ::RegCloseKey(scratch);
}

TEST_F(Registry, ManualHiveMakesHiveNamesOrdinaryKeysOfThatHive) {
    const std::wstring lmRel = L"SOFTWARE\\VelsTest\\" + Name;
    TWinRegistry registry;
    registry.SetManualHive(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(registry.ManualHive(), HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.CreateKey(lmRel + L"\\HKEY_CURRENT_USER\\X"));
    EXPECT_TRUE(RawKeyExists(HKEY_LOCAL_MACHINE, lmRel + L"\\HKEY_CURRENT_USER\\X"));
    // The Computer prefix is still dropped with a manual hive, unlike a hive name behind it.
    EXPECT_TRUE(registry.KeyExists(L"Computer\\" + lmRel + L"\\HKEY_CURRENT_USER\\X"));
    // "HKEY_CURRENT_USER\..." with a manual hive is a key below HKEY_LOCAL_MACHINE, not the user's hive.
    EXPECT_FALSE(registry.KeyExists(L"HKEY_CURRENT_USER\\" + Rel));
}

// A hive without a path counts as an existing key, with or without a trailing backslash, and
// creating it reports success.
TEST_F(Registry, BareHiveNames) {
    TWinRegistry registry;
    for (const wchar_t* hive : {L"HKCU", L"HKEY_CURRENT_USER\\", L"HKLM", L"Computer\\HKEY_LOCAL_MACHINE", L"HKU"}) {
        EXPECT_TRUE(registry.KeyExists(hive)) << hive;
        EXPECT_TRUE(registry.CreateKey(hive)) << hive;
    }
    // A whole hive is never deleted, renamed, cloned or moved.
    EXPECT_FALSE(registry.DeleteKey(L"HKCU"));
    EXPECT_FALSE(registry.RenameKey(L"HKCU", L"Other"));
    EXPECT_EQ(registry.CloneKey(L"HKCU"), L"");
    EXPECT_FALSE(registry.MoveKey(L"HKCU", Rel + L"\\Moved", true));
    // The scratch key stands for the hive's contents here: it must survive, and the refused move
    // must not have made its destination.
    EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, Rel));
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\Moved"));
}

TEST_F(Registry, ALocationEndingInAnEmptyNameIsRefusedByEveryDestructiveCall) {
    // An empty last name makes the registry act on the key above it: on the whole hive for
    // "HKEY_CURRENT_USER\\\". The same shapes are tried here against the scratch key, as a named path and
    // with the scratch key as the default hive ("\\" resolves there as "HKEY_CURRENT_USER\\\" does in the
    // real hive), so that a failure empties only the scratch key.
    HKEY scratch = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, Rel.c_str(), 0, KEY_ALL_ACCESS, &scratch), ERROR_SUCCESS);
    // scratchHive makes the object treat the scratch key as its default hive; otherwise the
    // location names the full path.
    struct Case {
        bool scratchHive;
        std::wstring location;
    };
    const Case cases[] = {
        {true, L"\\\\"},
        {true, L"\\\\\\"},
        {true, L"Child\\\\"},
        {false, Loc + L"\\\\"},
        {false, L"HKCU\\" + Rel + L"\\\\\\"},
        {false, Loc + L"\\Child\\\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        // Written anew in each round, so a round that damaged the tree does not make the later
        // ones fail as well.
        RawSet(HKEY_CURRENT_USER, Rel + L"\\Child\\Grandchild", L"v", REG_DWORD, BytesOf<int32_t>(7));
        TWinRegistry registry;
        if (c.scratchHive) registry.SetDefaultHive(scratch);
        EXPECT_FALSE(registry.DeleteKey(c.location));
        EXPECT_FALSE(registry.RenameKey(c.location, L"Renamed"));
        EXPECT_EQ(registry.CloneKey(c.location), L"");
        EXPECT_FALSE(registry.MoveKey(c.location, Rel + L"\\Moved", true));
        EXPECT_EQ(QueryRaw(HKEY_CURRENT_USER, Rel + L"\\Child\\Grandchild", L"v").Data, BytesOf<int32_t>(7));
        // Also catches stray results: a Renamed, Moved or numbered key, or a Software key made by
        // taking the move's destination relative to the scratch hive, would join Child in the
        // list.
        EXPECT_EQ(Sorted(registry.GetKeyNames(Loc)), (std::vector<std::wstring>{L"Child"}));
    }
    // The key itself, named properly, still goes.
    EXPECT_TRUE(TWinRegistry().DeleteKey(Loc + L"\\Child\\"));
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\Child"));
    ::RegCloseKey(scratch);
}

// Name lookup is by exact spelling. Locations that start with hkcu work elsewhere because the
// location is upper-cased first, not because these functions ignore case.
TEST(RegistryHives, ClassFunctionsCompareExactly) {
    struct Case {
        const wchar_t* name;
        HKEY hive;
    };
    const Case accepted[] = {
        {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},         {L"HKCR", HKEY_CLASSES_ROOT},
        {L"HKEY_CLASSES", HKEY_CLASSES_ROOT},              {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {L"HKCU", HKEY_CURRENT_USER},                      {L"HKEY_USER", HKEY_CURRENT_USER},
        {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},       {L"HKLM", HKEY_LOCAL_MACHINE},
        {L"HKEY_MACHINE", HKEY_LOCAL_MACHINE},             {L"HKEY_USERS", HKEY_USERS},
        {L"HKU", HKEY_USERS},                              {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
        {L"HKCC", HKEY_CURRENT_CONFIG},                    {L"HKEY_CONFIG", HKEY_CURRENT_CONFIG},
        {L"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA}, {L"HKPD", HKEY_PERFORMANCE_DATA},
        {L"HKEY_DYN_DATA", HKEY_DYN_DATA},                 {L"HKEY_DD", HKEY_DYN_DATA},
    };
    for (const auto& c : accepted) {
        // Starts null, and the second function gets null as its fallback, so an unrecognised name
        // cannot look like a hit.
        HKEY hive = nullptr;
        EXPECT_TRUE(TWinRegistry::StringToHiveEx(c.name, hive)) << c.name;
        EXPECT_EQ(hive, c.hive) << c.name;
        EXPECT_EQ(TWinRegistry::StringToHive(c.name, nullptr), c.hive) << c.name;
    }
    for (const wchar_t* name : {L"hkcu", L"Hkey_Local_Machine", L"HKEY_CURRENT_USER\\", L"", L" HKCU", L"HKEY"}) {
        // The variable starts as HKEY_USERS while the fallback is HKEY_LOCAL_MACHINE, so the two
        // failure paths can be told apart.
        HKEY hive = HKEY_USERS;
        EXPECT_FALSE(TWinRegistry::StringToHiveEx(name, hive)) << name;
        EXPECT_EQ(hive, HKEY_USERS) << name;  // left unchanged
        EXPECT_EQ(TWinRegistry::StringToHive(name, HKEY_LOCAL_MACHINE), HKEY_LOCAL_MACHINE) << name;
    }
    // Several names share a handle, and the reverse direction gives back one long form: HKCC,
    // HKEY_CONFIG and HKEY_CURRENT_CONFIG come back as HKEY_CURRENT_CONFIG.
    const Case canonical[] = {
        {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},   {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {L"HKEY_USERS", HKEY_USERS},
        {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}, {L"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
        {L"HKEY_DYN_DATA", HKEY_DYN_DATA},
    };
    for (const auto& c : canonical) EXPECT_EQ(TWinRegistry::HiveToString(c.hive), c.name);
    // Predefined handles are 32-bit numbers with the top bit set, widened with their sign:
    // 0x80000005 becomes 0xFFFFFFFF80000005 in a 64-bit process. Without the cast through LONG the
    // upper half would be zero and the value would differ from HKEY_CURRENT_CONFIG.
    EXPECT_EQ(TWinRegistry::HiveToString(reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000005)))),
              L"HKEY_CURRENT_CONFIG");
    EXPECT_EQ(TWinRegistry::HiveToString(nullptr), L"Unknown");
    EXPECT_EQ(TWinRegistry::HiveToString(reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000007)))),
              L"Unknown");
}

// The mode starts as Unloaded, and WinModeLoaded() is what detects it: the same getter gives
// Unloaded before that call and Windows64 after.
TEST(RegistrySettings, InitialValuesAndViewDetection) {
    TWinRegistry registry;
    EXPECT_EQ(registry.RegistryMode(), TRegistryMode::Unloaded);
    EXPECT_EQ(registry.DefaultHive(), HKEY_CURRENT_USER);
    EXPECT_TRUE(registry.AutomaticHive());
    EXPECT_TRUE(registry.SilenceErrors());
    EXPECT_TRUE(registry.WinModeLoaded());
    EXPECT_EQ(registry.RegistryMode(), TRegistryMode::Windows64);  // a 64-bit process
    registry.SetRegistryMode(TRegistryMode::Windows32);
    EXPECT_TRUE(registry.WinModeLoaded());
    EXPECT_EQ(registry.RegistryMode(), TRegistryMode::Windows32);  // only an unloaded mode is detected
    // A reset detects again at once instead of going back to Unloaded.
    registry.ResetRegistryMode();
    EXPECT_EQ(registry.RegistryMode(), TRegistryMode::Windows64);
}

// Uses HKEY_LOCAL_MACHINE\SOFTWARE because Windows keeps separate 32-bit and 64-bit copies of it,
// while HKEY_CURRENT_USER\Software is shared by both.
TEST_F(Registry, Windows32ModeUsesThe32BitView) {
    const std::wstring lmRel = L"SOFTWARE\\VelsTest\\" + Name;
    TWinRegistry registry;
    registry.SetRegistryMode(TRegistryMode::Windows32);
    ASSERT_TRUE(registry.CreateKey(L"HKLM\\" + lmRel + L"\\View"));
    registry.WriteIntValue(L"HKLM\\" + lmRel + L"\\View", L"bits", 32);
    EXPECT_EQ(QueryRaw(HKEY_LOCAL_MACHINE, lmRel + L"\\View", L"bits", KEY_WOW64_32KEY).Data, BytesOf<int32_t>(32));
    EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, lmRel + L"\\View", KEY_WOW64_64KEY));

    TWinRegistry native;  // Unloaded: the process's own, 64-bit view
    EXPECT_FALSE(native.KeyExists(L"HKLM\\" + lmRel + L"\\View"));
    native.SetRegistryMode(TRegistryMode::Windows64);
    EXPECT_FALSE(native.KeyExists(L"HKLM\\" + lmRel + L"\\View"));
    EXPECT_TRUE(registry.KeyExists(L"HKLM\\" + lmRel + L"\\View"));
    EXPECT_TRUE(registry.DeleteKey(L"HKLM\\" + lmRel));
    EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, lmRel, KEY_WOW64_32KEY));
}

// ---- Values ----------------------------------------------------------------------------------

TEST_F(Registry, EveryValueKindIsStoredWithItsTypeAndSize) {
    // Three passes: write through the class, compare type and bytes with the raw API, then read
    // back through the class. A reader and writer that shared a wrong format would pass the last
    // step but not the second.
    TWinRegistry registry;
    registry.WriteStringValue(Loc, L"str", L"Grüße");
    registry.WriteStringValue(Loc, L"empty", L"");
    // C++ prefers turning a pointer into bool over building a std::wstring from it, so a literal
    // needs its own handling in WriteValue or it would be stored as 1.
    registry.WriteValue(Loc, L"literal", L"lit");  // a literal is a string, not a Boolean
    registry.WriteIntValue(Loc, L"int", -5);
    registry.WriteValue(Loc, L"intv", 70000);
    registry.WriteBooleanValue(Loc, L"yes", true);
    registry.WriteValue(Loc, L"no", false);
    registry.WriteFloatValue(Loc, L"float", 3.25);
    registry.WriteValue(Loc, L"floatv", -0.5);
    // The whole part counts days and the fraction is the share of a day: 0.75 * 24 = 18 hours.
    registry.WriteDateTimeValue(Loc, L"when", 45000.75);  // 2023-03-15 18:00
    registry.WriteDate(Loc, L"date", 45000.0);
    registry.WriteTime(Loc, L"time", 0.5);
    // Currency is stored as a 64-bit count of ten-thousandths: 12.3456 * 10000 = 123456.
    registry.WriteCurrency(Loc, L"money", 12.3456);
    // Scaled by 10000 this is -900719925474099, still below 2^53 in size, so a double can carry it
    // without losing the last digit.
    registry.WriteCurrency(Loc, L"debt", -90071992547.4099);
    registry.WriteStringValue(Loc, L"", L"default");

    struct Case {
        const wchar_t* name;
        DWORD type;
        Bytes data;
    };
    const Case cases[] = {
        {L"str", REG_SZ, TextBytes(L"Grüße")},
        {L"empty", REG_SZ, TextBytes(L"")},
        {L"literal", REG_SZ, TextBytes(L"lit")},
        {L"int", REG_DWORD, BytesOf<int32_t>(-5)},
        {L"intv", REG_DWORD, BytesOf<int32_t>(70000)},
        {L"yes", REG_DWORD, BytesOf<int32_t>(1)},
        {L"no", REG_DWORD, BytesOf<int32_t>(0)},
        {L"float", REG_BINARY, BytesOf(3.25)},
        {L"floatv", REG_BINARY, BytesOf(-0.5)},
        {L"when", REG_BINARY, BytesOf(45000.75)},
        {L"date", REG_BINARY, BytesOf(45000.0)},
        {L"time", REG_BINARY, BytesOf(0.5)},
        {L"money", REG_BINARY, BytesOf<int64_t>(123456)},
        {L"debt", REG_BINARY, BytesOf<int64_t>(-900719925474099)},
        {L"", REG_SZ, TextBytes(L"default")},
    };
    for (const auto& c : cases) {
        const RawValue raw = QueryRaw(HKEY_CURRENT_USER, Rel, c.name);
        ASSERT_EQ(raw.Result, ERROR_SUCCESS) << c.name;
        EXPECT_EQ(raw.Type, c.type) << c.name;
        EXPECT_EQ(raw.Data, c.data) << c.name;
    }

    EXPECT_EQ(registry.GetStringValue(Loc, L"str"), L"Grüße");
    EXPECT_EQ(registry.GetStringValue(Loc, L"empty"), L"");
    EXPECT_EQ(registry.GetStringValue(Loc, L""), L"default");
    EXPECT_EQ(registry.GetIntValue(Loc, L"int"), -5);
    EXPECT_EQ(registry.GetIntValue(Loc, L"intv"), 70000);
    EXPECT_TRUE(registry.GetBooleanValue(Loc, L"yes"));
    EXPECT_FALSE(registry.GetBooleanValue(Loc, L"no"));
    EXPECT_TRUE(registry.GetBooleanValue(Loc, L"int"));  // any non-zero
    EXPECT_EQ(registry.GetFloatValue(Loc, L"float"), 3.25);
    EXPECT_EQ(registry.GetDateTimeValue(Loc, L"when"), 45000.75);
    EXPECT_EQ(registry.GetDateValue(Loc, L"date"), 45000.0);
    EXPECT_EQ(registry.GetTimeValue(Loc, L"time"), 0.5);
    // Exact comparison holds because 123456 / 10000 rounds to the same double as the literal
    // 12.3456.
    EXPECT_EQ(registry.GetCurrencyValue(Loc, L"money"), 12.3456);
    EXPECT_EQ(registry.GetCurrencyValue(Loc, L"debt"), -90071992547.4099);
}

// Text ends at the first NUL or, without one, at the stored size: ab NUL cd reads as ab, and the
// four bytes h 0 i 0 read as hi. A value of zero bytes reads as an empty string.
TEST_F(Registry, ReadsAcceptTheDocumentedStoredForms) {
    RawSet(HKEY_CURRENT_USER, Rel, L"expand", REG_EXPAND_SZ, TextBytes(L"%SystemRoot%\\x"));
    RawSet(HKEY_CURRENT_USER, Rel, L"nul", REG_SZ, TextBytes(std::wstring(L"ab\0cd", 5)));
    RawSet(HKEY_CURRENT_USER, Rel, L"unterminated", REG_SZ, Bytes{'h', 0, 'i', 0});
    RawSet(HKEY_CURRENT_USER, Rel, L"be", REG_DWORD_BIG_ENDIAN, Bytes{0x01, 0x00, 0x00, 0x00});
    RawSet(HKEY_CURRENT_USER, Rel, L"emptysz", REG_SZ, Bytes{});

    TWinRegistry registry;
    EXPECT_EQ(registry.GetStringValue(Loc, L"expand"), L"%SystemRoot%\\x");  // not expanded
    EXPECT_EQ(registry.GetStringValue(Loc, L"nul"), L"ab");
    EXPECT_EQ(registry.GetStringValue(Loc, L"unterminated"), L"hi");
    // Read as big-endian these bytes would be 0x01000000, or 16777216; taken as they lie they give
    // 1.
    EXPECT_EQ(registry.GetIntValue(Loc, L"be"), 1);  // stored byte order, not swapped
    EXPECT_EQ(registry.GetStringValue(Loc, L"emptysz"), L"");
}

// REG_NONE and REG_RESOURCE_LIST map to rdUnknown, the same answer as for a missing value or a
// missing key, so rdUnknown alone does not tell a caller that the value is absent.
TEST_F(Registry, ValueTypes) {
    struct Case {
        const wchar_t* name;
        DWORD type;
        Bytes data;
        TRegDataType expected;
    };
    const Case cases[] = {
        {L"none", REG_NONE, {1}, Vel::rdUnknown},
        {L"sz", REG_SZ, TextBytes(L"a"), Vel::rdString},
        {L"expand", REG_EXPAND_SZ, TextBytes(L"a"), Vel::rdExpandString},
        {L"dword", REG_DWORD, BytesOf<int32_t>(1), Vel::rdInteger},
        {L"binary", REG_BINARY, {1, 2}, Vel::rdBinary},
        {L"be", REG_DWORD_BIG_ENDIAN, BytesOf<int32_t>(1), Vel::rdIntegerBE},
        {L"link", REG_LINK, TextBytes(L"x"), Vel::rdLink},
        {L"multi", REG_MULTI_SZ, TextBytes(std::wstring(L"a\0", 2)), Vel::rdMultiString},
        {L"qword", REG_QWORD, BytesOf<int64_t>(1), Vel::rdInt64},
        {L"resource", REG_RESOURCE_LIST, {1, 2, 3}, Vel::rdUnknown},
    };
    for (const auto& c : cases) RawSet(HKEY_CURRENT_USER, Rel, c.name, c.type, c.data);
    TWinRegistry registry;
    for (const auto& c : cases) EXPECT_EQ(registry.GetValueType(Loc, c.name), c.expected) << c.name;
    EXPECT_EQ(registry.GetValueType(Loc, L"missing"), Vel::rdUnknown);
    EXPECT_EQ(registry.GetValueType(Loc + L"\\NoKey", L"sz"), Vel::rdUnknown);
}

TEST_F(Registry, WrongKindsAndMissingValuesGiveDefaultsOrThrowWhenNotSilenced) {
    // Though the text holds digits, an integer read goes by the stored type and does not parse the
    // string.
    RawSet(HKEY_CURRENT_USER, Rel, L"text", REG_SZ, TextBytes(L"12"));
    RawSet(HKEY_CURRENT_USER, Rel, L"four", REG_BINARY, {1, 2, 3, 4});
    RawSet(HKEY_CURRENT_USER, Rel, L"dword", REG_DWORD, BytesOf<int32_t>(7));
    // The type is REG_DWORD but two bytes are stored, so the size has to be checked besides the
    // type.
    RawSet(HKEY_CURRENT_USER, Rel, L"short", REG_DWORD, {7, 0});
    RawSet(HKEY_CURRENT_USER, Rel, L"qword", REG_QWORD, BytesOf<int64_t>(7));
    // A float needs exactly 8 bytes; the values of 4 and 9 bytes sit on either side.
    RawSet(HKEY_CURRENT_USER, Rel, L"nine", REG_BINARY, Bytes(9, 1));

    struct Case {
        const char* what;
        std::function<bool(TWinRegistry&)> readsDefault;
    };
    const Case failing[] = {
        {"int of REG_SZ", [&](TWinRegistry& r) { return r.GetIntValue(Loc, L"text") == 0; }},
        {"bool of REG_SZ", [&](TWinRegistry& r) { return !r.GetBooleanValue(Loc, L"text"); }},
        {"int of 2-byte DWORD", [&](TWinRegistry& r) { return r.GetIntValue(Loc, L"short") == 0; }},
        {"int of QWORD", [&](TWinRegistry& r) { return r.GetIntValue(Loc, L"qword") == 0; }},
        {"int of missing", [&](TWinRegistry& r) { return r.GetIntValue(Loc, L"missing") == 0; }},
        {"float of 4 bytes", [&](TWinRegistry& r) { return r.GetFloatValue(Loc, L"four") == 0.0; }},
        {"float of 9 bytes", [&](TWinRegistry& r) { return r.GetFloatValue(Loc, L"nine") == 0.0; }},
        {"float of DWORD", [&](TWinRegistry& r) { return r.GetFloatValue(Loc, L"dword") == 0.0; }},
        {"date of REG_SZ", [&](TWinRegistry& r) { return r.GetDateTimeValue(Loc, L"text") == 0.0; }},
        {"currency of 4 bytes", [&](TWinRegistry& r) { return r.GetCurrencyValue(Loc, L"four") == 0.0; }},
        {"string of DWORD", [&](TWinRegistry& r) { return r.GetStringValue(Loc, L"dword").empty(); }},
        {"string of binary", [&](TWinRegistry& r) { return r.GetStringValue(Loc, L"four").empty(); }},
    };
    // The same call is made in both modes: silenced it gives the default, otherwise it throws, and
    // then the value it would have returned plays no part.
    for (const auto& c : failing) {
        TWinRegistry silenced;
        EXPECT_TRUE(c.readsDefault(silenced)) << c.what;
        TWinRegistry loud;
        loud.SetSilenceErrors(false);
        EXPECT_THROW(c.readsDefault(loud), Core::ERegistryError) << c.what;
    }

    // Neither a missing string value nor a missing key is an error.
    const Case quiet[] = {
        {"string of missing", [&](TWinRegistry& r) { return r.GetStringValue(Loc, L"missing").empty(); }},
        {"int in missing key", [&](TWinRegistry& r) { return r.GetIntValue(Loc + L"\\No", L"dword") == 0; }},
        {"float in missing key", [&](TWinRegistry& r) { return r.GetFloatValue(Loc + L"\\No", L"x") == 0.0; }},
        {"names of missing key", [&](TWinRegistry& r) { return r.GetValueNames(Loc + L"\\No").empty(); }},
        {"exists of missing key", [&](TWinRegistry& r) { return !r.GetValueExists(Loc + L"\\No", L"x"); }},
        {"key of missing parent", [&](TWinRegistry& r) { return !r.KeyExists(Loc + L"\\No\\Deeper"); }},
        {"delete in missing parent", [&](TWinRegistry& r) { return !r.DeleteKey(Loc + L"\\No\\Deeper"); }},
        {"rename of missing", [&](TWinRegistry& r) { return !r.RenameKey(Loc + L"\\No\\Deeper", L"New"); }},
        {"copy from missing parent",
         [&](TWinRegistry& r) { return !r.CopyKey(Loc + L"\\No\\Deeper", Rel + L"\\Dst"); }},
        {"missing value deleted", [&](TWinRegistry& r) { return !r.DeleteValue(Loc, L"missing"); }},
    };
    // A missing value is an error for GetIntValue and not for GetStringValue, but a missing key is
    // quiet for the integer and float reads too. gaveDefault starts False, so a call that throws
    // fails the second check as well.
    for (const auto& c : quiet) {
        TWinRegistry loud;
        loud.SetSilenceErrors(false);
        bool gaveDefault = false;
        EXPECT_NO_THROW(gaveDefault = c.readsDefault(loud)) << c.what;
        EXPECT_TRUE(gaveDefault) << c.what;
    }
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\No"));
    // With the source's parent missing, CopyKey gives up without making the destination.
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\Dst"));
}

// Writing to a missing key does nothing and raises no error even in the throwing mode. TQuickReg
// reports it through its result, which is False for text, integers and Booleans alike.
TEST_F(Registry, WritesNeverCreateTheKey) {
    const std::wstring missing = Loc + L"\\Missing";
    TWinRegistry loud;
    loud.SetSilenceErrors(false);
    EXPECT_NO_THROW(loud.WriteStringValue(missing, L"s", L"x"));
    EXPECT_NO_THROW(loud.WriteIntValue(missing, L"i", 1));
    EXPECT_NO_THROW(loud.WriteFloatValue(missing, L"f", 1.0));
    EXPECT_NO_THROW(loud.WriteCurrency(missing, L"c", 1.0));
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\Missing"));
    EXPECT_FALSE(TQuickReg::WriteValue(missing, L"s", L"x"));
    EXPECT_FALSE(TQuickReg::WriteValue(missing, L"s", std::wstring(L"x")));
    EXPECT_FALSE(TQuickReg::WriteValue(missing, L"i", 5));
    EXPECT_FALSE(TQuickReg::WriteValue(missing, L"b", true));
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\Missing"));
}

// The empty name is the key's default value. It does not exist until something is written to it,
// and then it is listed as an ordinary empty name and can be deleted like the others.
TEST_F(Registry, ValueNamesExistenceAndDeletion) {
    TWinRegistry registry;
    EXPECT_TRUE(registry.GetValueNames(Loc).empty());
    registry.WriteStringValue(Loc, L"b", L"1");
    registry.WriteIntValue(Loc, L"a", 1);
    EXPECT_EQ(Sorted(registry.GetValueNames(Loc)), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_FALSE(registry.GetValueExists(Loc, L""));
    registry.WriteStringValue(Loc, L"", L"default");
    EXPECT_TRUE(registry.GetValueExists(Loc, L""));
    EXPECT_EQ(Sorted(registry.GetValueNames(Loc)), (std::vector<std::wstring>{L"", L"a", L"b"}));

    EXPECT_TRUE(registry.GetValueExists(Loc, L"A"));  // registry names ignore case
    EXPECT_TRUE(registry.DeleteValue(Loc, L"a"));
    EXPECT_FALSE(registry.GetValueExists(Loc, L"a"));
    EXPECT_EQ(QueryRaw(HKEY_CURRENT_USER, Rel, L"a").Result, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(registry.DeleteValue(Loc, L"a"));
    EXPECT_TRUE(registry.DeleteValue(Loc, L""));
    EXPECT_EQ(registry.GetValueNames(Loc), (std::vector<std::wstring>{L"b"}));
}

// GetValueAsStringEx turns a stored kind without a text form of its own into two-digit hex bytes
// joined by commas: the bytes 0A FF 10 become "0A,FF,10". GetValueAsString gives text for REG_SZ,
// REG_EXPAND_SZ and REG_DWORD in this table and an empty string for the rest.
TEST_F(Registry, ValuesAsText) {
    struct Case {
        const wchar_t* name;
        DWORD type;
        Bytes data;
        std::wstring ex;     // GetValueAsStringEx
        std::wstring plain;  // GetValueAsString
    };
    // The bytes 00 00 01 00 read little-endian are 0x00010000 = 65536, and 0xFFFFFFFF read as a
    // signed number is -1. The REG_MULTI_SZ row is shown as raw bytes, not as separate strings.
    const Case cases[] = {
        {L"binary", REG_BINARY, {0x0A, 0xFF, 0x10}, L"0A,FF,10", L""},
        {L"minus", REG_DWORD, BytesOf<uint32_t>(0xFFFFFFFF), L"-1", L"-1"},
        {L"dword", REG_DWORD, BytesOf<int32_t>(123456), L"123456", L"123456"},
        {L"be", REG_DWORD_BIG_ENDIAN, {0x00, 0x00, 0x01, 0x00}, L"65536", L""},  // read little-endian
        {L"qword", REG_QWORD, BytesOf<int64_t>(-5000000000), L"-5000000000", L""},
        {L"sz", REG_SZ, TextBytes(std::wstring(L"one\0two", 7)), L"one", L"one"},
        {L"expand", REG_EXPAND_SZ, TextBytes(L"%TEMP%"), L"%TEMP%", L"%TEMP%"},
        {L"link", REG_LINK, Bytes{'L', 0, 'k', 0}, L"Lk", L""},
        {L"multi", REG_MULTI_SZ, Bytes{'a', 0, 0, 0, 0, 0}, L"61,00,00,00,00,00", L""},
        {L"none", REG_NONE, {0xDE, 0xAD}, L"DE,AD", L""},
        {L"resource", REG_RESOURCE_LIST, {0x01}, L"01", L""},
        {L"emptybin", REG_BINARY, {}, L"", L""},
        {L"emptynone", REG_NONE, {}, L"", L""},
    };
    for (const auto& c : cases) RawSet(HKEY_CURRENT_USER, Rel, c.name, c.type, c.data);
    TWinRegistry registry;
    for (const auto& c : cases) {
        EXPECT_EQ(registry.GetValueAsStringEx(Loc, c.name), c.ex) << c.name;
        EXPECT_EQ(registry.GetValueAsString(Loc, c.name), c.plain) << c.name;
    }
    // An empty result can thus mean a missing value, a missing key, empty data or, from the plain
    // form, a kind it does not turn into text.
    EXPECT_EQ(registry.GetValueAsStringEx(Loc, L"missing"), L"");
    EXPECT_EQ(registry.GetValueAsString(Loc, L"missing"), L"");
    EXPECT_EQ(registry.GetValueAsStringEx(Loc + L"\\NoKey", L"binary"), L"");
}

// ---- Keys ------------------------------------------------------------------------------------

TEST_F(Registry, CreateKeyMakesMissingParentsAndDeleteKeyRemovesTheWholeTree) {
    TWinRegistry registry;
    EXPECT_FALSE(registry.KeyExists(Loc + L"\\A"));
    ASSERT_TRUE(registry.CreateKey(Loc + L"\\A\\B"));
    EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\A"));
    EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\A\\B"));
    EXPECT_TRUE(registry.CreateKey(Loc + L"\\A\\B"));  // already present
    EXPECT_TRUE(registry.KeyExists(Loc + L"\\A\\B\\"));

    RawSet(HKEY_CURRENT_USER, Rel + L"\\A", L"v", REG_SZ, TextBytes(L"x"));
    // One raw write makes C and D as well, so the later delete has to descend several levels.
    RawSet(HKEY_CURRENT_USER, Rel + L"\\A\\B\\C\\D", L"deep", REG_DWORD, BytesOf<int32_t>(1));
    RawCreateKey(HKEY_CURRENT_USER, Rel + L"\\AB");  // a sibling sharing the prefix survives
    EXPECT_EQ(Sorted(registry.GetKeyNames(Loc)), (std::vector<std::wstring>{L"A", L"AB"}));
    EXPECT_EQ(registry.GetKeyNames(Loc + L"\\A\\B"), (std::vector<std::wstring>{L"C"}));

    // False means nothing was there to delete; creation differs and reports success for a key
    // already present.
    EXPECT_FALSE(registry.DeleteKey(Loc + L"\\Nothing\\A"));  // parent missing
    EXPECT_FALSE(registry.DeleteKey(Loc + L"\\Nothing"));     // key missing
    EXPECT_TRUE(registry.DeleteKey(Loc + L"\\A"));
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\A"));
    EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\AB"));
    EXPECT_FALSE(registry.KeyExists(Loc + L"\\A"));
    EXPECT_TRUE(registry.GetKeyNames(Loc + L"\\A").empty());
    EXPECT_EQ(registry.GetKeyNames(Loc), (std::vector<std::wstring>{L"AB"}));
}

// A small tree with values of several kinds, to be compared after a copy.
void FillTree(HKEY root, const std::wstring& path) {
    // The values here must match the table in ExpectTreeCopy. The set covers the default value, a
    // number wider than 32 bits (1 << 40), zero-length data, nesting two levels deep and a key
    // with no values, which a copy that walks values alone would lose.
    RawSet(root, path, L"", REG_SZ, TextBytes(L"default"));
    RawSet(root, path, L"sz", REG_SZ, TextBytes(L"text"));
    RawSet(root, path, L"expand", REG_EXPAND_SZ, TextBytes(L"%TEMP%"));
    RawSet(root, path, L"dword", REG_DWORD, BytesOf<int32_t>(-2));
    RawSet(root, path, L"qword", REG_QWORD, BytesOf<int64_t>(1LL << 40));
    // As characters this is a NUL b NUL NUL: two strings and the empty one that ends the list.
    RawSet(root, path, L"multi", REG_MULTI_SZ, Bytes{'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0});
    RawSet(root, path, L"bin", REG_BINARY, Bytes{});
    RawSet(root, path + L"\\Sub", L"inner", REG_DWORD, BytesOf<int32_t>(9));
    RawSet(root, path + L"\\Sub\\Leaf", L"leaf", REG_BINARY, Bytes{1, 2, 3});
    RawCreateKey(root, path + L"\\Empty");
}

// Checks that the listed values and the key Empty are there with the same type and bytes. It does
// not look for extras, which lets the merge test use it on a destination that also holds other
// values.
void ExpectTreeCopy(HKEY root, const std::wstring& path) {
    struct Expected {
        std::wstring key;
        const wchar_t* name;
        DWORD type;
        Bytes data;
    };
    const Expected values[] = {
        {L"", L"", REG_SZ, TextBytes(L"default")},
        {L"", L"sz", REG_SZ, TextBytes(L"text")},
        {L"", L"expand", REG_EXPAND_SZ, TextBytes(L"%TEMP%")},
        {L"", L"dword", REG_DWORD, BytesOf<int32_t>(-2)},
        {L"", L"qword", REG_QWORD, BytesOf<int64_t>(1LL << 40)},
        {L"", L"multi", REG_MULTI_SZ, Bytes{'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
        {L"", L"bin", REG_BINARY, Bytes{}},
        {L"\\Sub", L"inner", REG_DWORD, BytesOf<int32_t>(9)},
        {L"\\Sub\\Leaf", L"leaf", REG_BINARY, Bytes{1, 2, 3}},
    };
    for (const auto& v : values) {
        const RawValue raw = QueryRaw(root, path + v.key, v.name);
        EXPECT_EQ(raw.Result, ERROR_SUCCESS) << path << v.key << " " << v.name;
        EXPECT_EQ(raw.Type, v.type) << path << v.key << " " << v.name;
        EXPECT_EQ(raw.Data, v.data) << path << v.key << " " << v.name;
    }
    EXPECT_TRUE(RawKeyExists(root, path + L"\\Empty")) << path;
}

// Numbering starts at 2: A(2) is taken, so the first clone is A(3) and the next A(4). The result
// is the new name alone, not a full location.
TEST_F(Registry, CloneKeyTakesTheFirstFreeNumberedName) {
    FillTree(HKEY_CURRENT_USER, Rel + L"\\A");
    RawSet(HKEY_CURRENT_USER, Rel + L"\\A(2)", L"own", REG_DWORD, BytesOf<int32_t>(2));
    TWinRegistry registry;
    EXPECT_EQ(registry.CloneKey(Loc + L"\\A"), L"A(3)");
    ExpectTreeCopy(HKEY_CURRENT_USER, Rel + L"\\A(3)");
    ExpectTreeCopy(HKEY_CURRENT_USER, Rel + L"\\A");  // the original stays
    EXPECT_EQ(QueryRaw(HKEY_CURRENT_USER, Rel + L"\\A(2)", L"sz").Result, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(registry.CloneKey(Loc + L"\\A\\"), L"A(4)");
    EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\A(4)\\Sub\\Leaf"));

    // A missing key still gives the name it would have had, and nothing is created.
    EXPECT_EQ(registry.CloneKey(Loc + L"\\Ghost"), L"Ghost(2)");
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\Ghost(2)"));
    // The empty result is what tells this case apart from the Ghost above, whose parent exists.
    EXPECT_EQ(registry.CloneKey(Loc + L"\\NoParent\\Ghost"), L"");
}

// RenameKey takes a location and a new name beneath the same parent. True does not prove that a
// rename took place, because a taken name also gives True; here False comes from a missing source
// or from a name inside the key itself.
TEST_F(Registry, RenameKeyMovesTheTreeUnlessTheNameIsTaken) {
    FillTree(HKEY_CURRENT_USER, Rel + L"\\Old");
    TWinRegistry registry;
    EXPECT_TRUE(registry.RenameKey(Loc + L"\\Old", L"New"));
    ExpectTreeCopy(HKEY_CURRENT_USER, Rel + L"\\New");
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\Old"));

    // Taken name: True, and both keys stay as they were.
    RawSet(HKEY_CURRENT_USER, Rel + L"\\Other", L"mine", REG_SZ, TextBytes(L"other"));
    EXPECT_TRUE(registry.RenameKey(Loc + L"\\Other", L"New"));
    EXPECT_EQ(QueryRaw(HKEY_CURRENT_USER, Rel + L"\\Other", L"mine").Data, TextBytes(L"other"));
    EXPECT_EQ(QueryRaw(HKEY_CURRENT_USER, Rel + L"\\New", L"mine").Result, ERROR_FILE_NOT_FOUND);
    ExpectTreeCopy(HKEY_CURRENT_USER, Rel + L"\\New");

    EXPECT_FALSE(registry.RenameKey(Loc + L"\\Ghost", L"Spirit"));  // missing source
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\Spirit"));

    // A new name inside the key itself would copy the key into its own tree.
    EXPECT_FALSE(registry.RenameKey(Loc + L"\\Other", L"Other\\Inner"));
    // Registry names ignore case, so the overlap check has to as well; a plain comparison would
    // let other\Inner through.
    EXPECT_FALSE(registry.RenameKey(Loc + L"\\Other", L"other\\Inner"));
    EXPECT_EQ(QueryRaw(HKEY_CURRENT_USER, Rel + L"\\Other", L"mine").Data, TextBytes(L"other"));
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\Other\\Inner"));

    EXPECT_TRUE(TQuickReg::RenameKey(Loc + L"\\Other", L"Third"));
    EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\Third"));
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\Other"));
}

// The first argument is a location with its hive, the second a path within that same hive. Values
// with equal names are replaced, type included, and what the destination had besides them stays.
TEST_F(Registry, CopyKeyMergesIntoTheDestinationAndKeepsTheSource) {
    FillTree(HKEY_CURRENT_USER, Rel + L"\\Src");
    RawSet(HKEY_CURRENT_USER, Rel + L"\\Src", L"odd", REG_RESOURCE_LIST, Bytes{5, 6});
    RawSet(HKEY_CURRENT_USER, Rel + L"\\Dst", L"sz", REG_DWORD, BytesOf<int32_t>(1));  // replaced
    RawSet(HKEY_CURRENT_USER, Rel + L"\\Dst", L"keep", REG_SZ, TextBytes(L"kept"));
    RawSet(HKEY_CURRENT_USER, Rel + L"\\Dst\\Sub", L"also", REG_SZ, TextBytes(L"kept too"));

    TWinRegistry registry;
    EXPECT_TRUE(registry.CopyKey(Loc + L"\\Src", Rel + L"\\Dst"));
    ExpectTreeCopy(HKEY_CURRENT_USER, Rel + L"\\Dst");
    ExpectTreeCopy(HKEY_CURRENT_USER, Rel + L"\\Src");
    EXPECT_EQ(QueryRaw(HKEY_CURRENT_USER, Rel + L"\\Dst", L"keep").Data, TextBytes(L"kept"));
    EXPECT_EQ(QueryRaw(HKEY_CURRENT_USER, Rel + L"\\Dst\\Sub", L"also").Data, TextBytes(L"kept too"));
    // The bytes survive the copy, but REG_RESOURCE_LIST arrives as REG_NONE.
    const RawValue odd = QueryRaw(HKEY_CURRENT_USER, Rel + L"\\Dst", L"odd");
    EXPECT_EQ(odd.Type, static_cast<DWORD>(REG_NONE));  // a type outside the known list
    EXPECT_EQ(odd.Data, (Bytes{5, 6}));

    // A leading "\" is ignored; missing keys on the way are created.
    EXPECT_TRUE(registry.CopyKey(L"Computer\\HKCU\\" + Rel + L"\\Src\\Sub", L"\\" + Rel + L"\\Deep\\Er\\Sub"));
    EXPECT_EQ(QueryRaw(HKEY_CURRENT_USER, Rel + L"\\Deep\\Er\\Sub\\Leaf", L"leaf").Data, (Bytes{1, 2, 3}));
}

// The last argument decides whether the source is deleted after the copy; with False the call is a
// plain copy.
TEST_F(Registry, MoveKeyDeletesTheSourceOnlyAfterACompleteCopy) {
    FillTree(HKEY_CURRENT_USER, Rel + L"\\Src");
    TWinRegistry registry;
    EXPECT_TRUE(registry.MoveKey(Loc + L"\\Src", Rel + L"\\Moved", false));
    EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\Src"));
    EXPECT_TRUE(registry.MoveKey(Loc + L"\\Src", Rel + L"\\Target", true));
    ExpectTreeCopy(HKEY_CURRENT_USER, Rel + L"\\Target");
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\Src"));

    // A missing source copies nothing: the destination is created empty and the result is False.
    EXPECT_FALSE(registry.MoveKey(Loc + L"\\Ghost", Rel + L"\\FromGhost", true));
    // Here the source's parent exists and the source itself does not; unlike with a missing
    // parent, the destination is there although the move reports failure.
    EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\FromGhost"));
    EXPECT_TRUE(registry.GetKeyNames(Loc + L"\\FromGhost").empty());
    EXPECT_TRUE(registry.GetValueNames(Loc + L"\\FromGhost").empty());
}

// An overlap could make the copy read what it has just written, or make the final delete remove
// the result with the source. CopyKey refuses the same list, though it deletes nothing.
TEST_F(Registry, MoveKeyRefusesDestinationsThatOverlapTheSource) {
    FillTree(HKEY_CURRENT_USER, Rel + L"\\Src");
    const std::wstring destinations[] = {
        Rel + L"\\Src", Rel + L"\\src", L"\\" + Rel + L"\\Src\\",  // the source itself
        Rel + L"\\Src\\Sub", Rel + L"\\SRC\\New\\Deeper",           // inside it
        Rel, L"Software\\VelsTest", L"", L"\\",                         // its parents, up to the hive
    };
    // Errors are thrown here, so the expected False shows that a refusal is a result and not an
    // exception.
    TWinRegistry loud;
    loud.SetSilenceErrors(false);
    for (const auto& dest : destinations) {
        EXPECT_FALSE(loud.MoveKey(Loc + L"\\Src", dest, true)) << dest;
        EXPECT_FALSE(loud.CopyKey(Loc + L"\\Src", dest)) << dest;
        ExpectTreeCopy(HKEY_CURRENT_USER, Rel + L"\\Src");
    }
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\Src\\New"));
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\Src\\Src"));
    EXPECT_EQ(QueryRaw(HKEY_CURRENT_USER, Rel, L"sz").Result, ERROR_FILE_NOT_FOUND);  // nothing merged upwards
    EXPECT_EQ(QueryRaw(HKEY_CURRENT_USER, L"", L"sz").Result, ERROR_FILE_NOT_FOUND);
}

// Returns the SID of the process's user as text, or an empty string when a call fails. The
// registry's internal path to the current user's hive contains this SID, and link targets need
// that form.
std::wstring CurrentUserSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    std::vector<BYTE> buffer(512);
    DWORD size = 0;
    std::wstring result;
    // The TOKEN_USER structure points to a SID stored behind it in the same buffer, so the buffer
    // must outlive the conversion to text.
    if (::GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &size)) {
        wchar_t* text = nullptr;
        if (::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
            result = text;
            ::LocalFree(text);
        }
    }
    ::CloseHandle(token);
    return result;
}

// Tree contains a link to Target, a key beside it. If a delete followed the link it would empty
// Target; the value keep under Target\Child is the witness.
TEST_F(Registry, RegistryLinksAreRemovedNotFollowedWhenDeleting) {
    RawSet(HKEY_CURRENT_USER, Rel + L"\\Target\\Child", L"keep", REG_SZ, TextBytes(L"safe"));
    RawSet(HKEY_CURRENT_USER, Rel + L"\\Tree", L"own", REG_DWORD, BytesOf<int32_t>(1));
    HKEY tree = nullptr, link = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, (Rel + L"\\Tree").c_str(), 0, KEY_ALL_ACCESS, &tree), ERROR_SUCCESS);
    ASSERT_EQ(::RegCreateKeyExW(tree, L"Link", 0, nullptr, REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS | KEY_CREATE_LINK,
                                nullptr, &link, nullptr),
              ERROR_SUCCESS);
    // A link target is an absolute internal path beginning with \Registry, not one with a hive
    // name.
    const std::wstring target = L"\\Registry\\User\\" + CurrentUserSid() + L"\\" + Rel + L"\\Target";
    // The size leaves out the terminating NUL, which must not be part of a link target.
    EXPECT_EQ(::RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.data()),
                               static_cast<DWORD>(target.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    ::RegCloseKey(link);
    ::RegCloseKey(tree);
    // Reading through the link shows whether links work on this system; without that, the checks
    // below would prove nothing.
    if (QueryRaw(HKEY_CURRENT_USER, Rel + L"\\Tree\\Link\\Child", L"keep").Result != ERROR_SUCCESS)
        GTEST_SKIP() << "registry links do not resolve here";

    TWinRegistry registry;
    registry.SetSilenceErrors(false);
    // A move copies what the link shows, then removes the link itself.
    EXPECT_TRUE(registry.MoveKey(Loc + L"\\Tree", Rel + L"\\Moved", true));
    EXPECT_EQ(QueryRaw(HKEY_CURRENT_USER, Rel + L"\\Moved\\Link\\Child", L"keep").Data, TextBytes(L"safe"));
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\Tree"));
    EXPECT_EQ(QueryRaw(HKEY_CURRENT_USER, Rel + L"\\Target\\Child", L"keep").Data, TextBytes(L"safe"));

    // A link named directly is removed as well, and its target stays.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, (Rel + L"\\Link2").c_str(), 0, nullptr, REG_OPTION_CREATE_LINK,
                                KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.data()),
                     static_cast<DWORD>(target.size() * sizeof(wchar_t)));
    ::RegCloseKey(link);
    EXPECT_TRUE(registry.DeleteKey(Loc + L"\\Link2"));
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\Link2"));
    EXPECT_EQ(QueryRaw(HKEY_CURRENT_USER, Rel + L"\\Target\\Child", L"keep").Data, TextBytes(L"safe"));
}

// Loop points back to Src, so Src\Loop\Loop and so on can be followed without end, and a copy that
// follows links needs a limit.
TEST_F(Registry, ALinkCycleEndsTheCopyWithAnErrorAndKeepsTheSource) {
    RawSet(HKEY_CURRENT_USER, Rel + L"\\Src", L"v", REG_SZ, TextBytes(L"x"));
    HKEY link = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, (Rel + L"\\Src\\Loop").c_str(), 0, nullptr, REG_OPTION_CREATE_LINK,
                                KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr),
              ERROR_SUCCESS);
    const std::wstring target = L"\\Registry\\User\\" + CurrentUserSid() + L"\\" + Rel + L"\\Src";
    ::RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.data()),
                     static_cast<DWORD>(target.size() * sizeof(wchar_t)));
    ::RegCloseKey(link);
    // Two steps through the link prove that the cycle really resolves.
    if (QueryRaw(HKEY_CURRENT_USER, Rel + L"\\Src\\Loop\\Loop", L"v").Result != ERROR_SUCCESS)
        GTEST_SKIP() << "registry links do not resolve here";

    TWinRegistry registry;
    // Since the copy did not finish, the source is not deleted, though the call asked for it.
    EXPECT_FALSE(registry.MoveKey(Loc + L"\\Src", Rel + L"\\Dst", true));
    EXPECT_EQ(QueryRaw(HKEY_CURRENT_USER, Rel + L"\\Src", L"v").Data, TextBytes(L"x"));
    EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\Src\\Loop"));
    TWinRegistry loud;
    loud.SetSilenceErrors(false);
    // The same failure seen in the throwing mode; with errors silenced it shows only as False.
    EXPECT_THROW(loud.CopyKey(Loc + L"\\Src", Rel + L"\\Dst"), Core::ERegistryError);
    // Deleting the link removes it, not what it points to.
    EXPECT_TRUE(registry.DeleteKey(Loc + L"\\Src\\Loop"));
    EXPECT_EQ(QueryRaw(HKEY_CURRENT_USER, Rel + L"\\Src", L"v").Data, TextBytes(L"x"));
    // True here shows that the broken-off copies left a partial Dst behind: a failed copy is not
    // undone.
    EXPECT_TRUE(registry.DeleteKey(Loc + L"\\Dst"));
}

TEST_F(Registry, LocalMachineScratchKeyWorksAndMovesStayInItsHive) {
    const std::wstring lmRel = L"SOFTWARE\\VelsTest\\" + Name;
    const std::wstring lmLoc = L"HKEY_LOCAL_MACHINE\\" + lmRel;
    TWinRegistry registry;
    registry.SetSilenceErrors(false);
    ASSERT_TRUE(registry.CreateKey(lmLoc + L"\\Src"));
    registry.WriteStringValue(lmLoc + L"\\Src", L"where", L"machine");
    // Three spellings of the hive (long, short and with Computer in front) reach the same key.
    registry.WriteIntValue(L"HKLM\\" + lmRel + L"\\Src", L"n", 3);
    EXPECT_EQ(QueryRaw(HKEY_LOCAL_MACHINE, lmRel + L"\\Src", L"where").Data, TextBytes(L"machine"));
    EXPECT_EQ(registry.GetIntValue(L"Computer\\HKEY_LOCAL_MACHINE\\" + lmRel + L"\\Src", L"n"), 3);

    // The destination names no hive: it is taken in the source's hive, so the key must appear
    // under HKEY_LOCAL_MACHINE and not under the current user.
    EXPECT_TRUE(registry.MoveKey(lmLoc + L"\\Src", lmRel + L"\\Dst", true));
    EXPECT_EQ(QueryRaw(HKEY_LOCAL_MACHINE, lmRel + L"\\Dst", L"where").Data, TextBytes(L"machine"));
    EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, lmRel + L"\\Src"));
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, lmRel + L"\\Dst"));

    EXPECT_TRUE(registry.DeleteKey(lmLoc));
    EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, lmRel));
}

TEST_F(Registry, SilenceErrorsOffThrowsRegistryErrorsFromKeyOperations) {
    // A value name longer than the registry allows makes the write itself fail.
    const std::wstring tooLong(20000, L'n');
    // Value names may have at most 16383 characters, so 20000 makes the write fail although the
    // key exists and opens.
    TWinRegistry silenced;
    EXPECT_NO_THROW(silenced.WriteStringValue(Loc, tooLong, L"x"));
    TWinRegistry loud;
    loud.SetSilenceErrors(false);
    EXPECT_THROW(loud.WriteStringValue(Loc, tooLong, L"x"), Core::ERegistryError);
    EXPECT_THROW(loud.WriteIntValue(Loc, tooLong, 1), Core::ERegistryError);
    // The key was closed on the way out: it can still be deleted and recreated.
    EXPECT_EQ(::RegDeleteTreeW(HKEY_CURRENT_USER, Rel.c_str()), ERROR_SUCCESS);
    EXPECT_TRUE(loud.CreateKey(Loc));
}

// ---- TQuickReg -------------------------------------------------------------------------------

TEST_F(Registry, QuickRegWritesReportWhetherTheValueExists) {
    // These static functions silence errors; the result says whether the value is there after the
    // write.
    EXPECT_TRUE(TQuickReg::WriteValue(Loc, L"s", L"text"));
    EXPECT_TRUE(TQuickReg::WriteValue(Loc, L"i", -9));
    EXPECT_TRUE(TQuickReg::WriteValue(Loc, L"b", true));
    EXPECT_TRUE(TQuickReg::WriteValue(Loc, L"f", false));
    // A Boolean is stored as REG_DWORD, 1 for true and 0 for false, just as through the class.
    const RawValue b = QueryRaw(HKEY_CURRENT_USER, Rel, L"b");
    EXPECT_EQ(b.Type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(b.Data, BytesOf<int32_t>(1));
    EXPECT_EQ(QueryRaw(HKEY_CURRENT_USER, Rel, L"f").Data, BytesOf<int32_t>(0));
    EXPECT_EQ(QueryRaw(HKEY_CURRENT_USER, Rel, L"s").Data, TextBytes(L"text"));

    EXPECT_EQ(TQuickReg::GetStringValue(L"hkcu\\" + Rel, L"s"), L"text");
    EXPECT_EQ(TQuickReg::GetIntValue(Loc, L"i"), -9);
    EXPECT_TRUE(TQuickReg::GetBoolValue(Loc, L"b"));
    EXPECT_FALSE(TQuickReg::GetBoolValue(Loc, L"f"));
    EXPECT_FALSE(TQuickReg::GetBoolValue(Loc, L"s"));  // wrong kind, silenced
    EXPECT_TRUE(TQuickReg::ValueExists(Loc, L"s"));
    EXPECT_TRUE(TQuickReg::DeleteValue(Loc, L"s"));
    EXPECT_FALSE(TQuickReg::ValueExists(Loc, L"s"));
    EXPECT_FALSE(TQuickReg::DeleteValue(Loc, L"s"));
}

// No object is passed between these calls, so what one creates the next finds through the registry
// itself. Deleting K takes L with it.
TEST_F(Registry, QuickRegKeys) {
    EXPECT_FALSE(TQuickReg::KeyExists(Loc + L"\\K\\L"));
    EXPECT_TRUE(TQuickReg::CreateKey(Loc + L"\\K\\L"));
    EXPECT_TRUE(TQuickReg::KeyExists(Loc + L"\\K\\L"));
    EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\K\\L"));
    EXPECT_TRUE(TQuickReg::DeleteKey(Loc + L"\\K"));
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Rel + L"\\K"));
    EXPECT_FALSE(TQuickReg::DeleteKey(Loc + L"\\K"));
}

}  // namespace
