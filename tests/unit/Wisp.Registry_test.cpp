/*
 * Checks FXRegistry and the static FXQuickReg helpers against the real registry, inside a scratch
 * key under HKEY_CURRENT_USER. The Raw functions go straight to the Windows API, so a result is
 * confirmed by something other than the class under test. Errors do not come back as exceptions:
 * they go to a shared reporter function, which the fixture swaps for one that collects the
 * messages in Shown. The scratch key is deleted before and after each test.
 */
#include "Wisp.Registry.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>

using Wisp::FXQuickReg;
using Wisp::FXRegistry;

namespace {

// Holds no hive name, so the same text serves the raw calls and, behind a prefix, the paths given
// to the class.
const std::wstring Root = L"Software\\VelsTests\\WispRegistry";

bool RawKeyExists(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    // Any failure to open counts as absent, including a key that exists but may not be read.
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

void RawSet(const std::wstring& path, const std::wstring& name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    // A failed ASSERT leaves this helper only, not the test that called it.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    ::RegCloseKey(key);
}

class WispRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, Root.c_str());
        // ErrorReporter() yields a reference to the shared function, so assigning to it replaces
        // the reporter for the whole process.
        Saved = FXRegistry::ErrorReporter();
        FXRegistry::ErrorReporter() = [this](const std::wstring& text) { Shown.push_back(text); };
    }
    void TearDown() override {
        // The collecting lambda holds this fixture's pointer, so it must be gone from the shared
        // reporter before the fixture is destroyed.
        FXRegistry::ErrorReporter() = Saved;
        ::RegDeleteTreeW(HKEY_CURRENT_USER, Root.c_str());
    }
    std::function<void(const std::wstring&)> Saved;
    std::vector<std::wstring> Shown;
};

}  // namespace

// Only the five long hive names count, exactly as written; anything else is a path in DefaultHive.
TEST_F(WispRegistry, OnlyTheLongHiveNamesWrittenExactlyNameAHive) {
    struct Case {
        std::wstring Prefix;
        bool NamesHive;  // true: the key lands at HKCU\Root; false: at HKCU\<prefix>\Root
    };
    // The "Computer\" prefix is accepted in front of a hive name. The short form, the lower-case
    // form and the misspelt HKEY_USER each become an ordinary first key of the path.
    const Case cases[] = {
        {L"HKEY_CURRENT_USER\\", true},
        {L"Computer\\HKEY_CURRENT_USER\\", true},
        {L"HKCU\\", false},
        {L"hkey_current_user\\", false},
        {L"HKEY_USER\\", false},
    };
    for (const Case& c : cases) {
        // Copying wide characters into a narrow string works here because the prefixes are plain
        // ASCII.
        SCOPED_TRACE(std::string(c.Prefix.begin(), c.Prefix.end()));
        FXRegistry registry;
        ASSERT_TRUE(registry.CreateKey(c.Prefix + Root + L"\\Made"));
        EXPECT_EQ(RawKeyExists(HKEY_CURRENT_USER, Root + L"\\Made"), c.NamesHive);
        if (!c.NamesHive) {
            // Cuts the trailing backslash, so "HKCU\" becomes the key name "HKCU". That whole key
            // is deleted after the check, because it lies outside Root and the fixture would not
            // clean it up.
            const std::wstring component = c.Prefix.substr(0, c.Prefix.size() - 1);
            EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, component + L"\\" + Root + L"\\Made"));
            ::RegDeleteTreeW(HKEY_CURRENT_USER, component.c_str());
        }
        ::RegDeleteTreeW(HKEY_CURRENT_USER, Root.c_str());
    }
    EXPECT_TRUE(Shown.empty());
}

TEST_F(WispRegistry, TheOtherLongHiveNamesResolve) {
    FXRegistry registry;
    EXPECT_TRUE(registry.KeyExists(L"HKEY_LOCAL_MACHINE\\SOFTWARE"));
    EXPECT_TRUE(registry.KeyExists(L"HKEY_CLASSES_ROOT\\CLSID"));
    EXPECT_TRUE(registry.KeyExists(L"HKEY_USERS\\.DEFAULT"));
    // A bare hive is the hive itself.
    EXPECT_TRUE(registry.KeyExists(L"HKEY_CURRENT_CONFIG"));
    // HKLM is taken as a key name below the default hive, where no such path exists, so the answer
    // is false even though the machine hive has SOFTWARE.
    EXPECT_FALSE(registry.KeyExists(L"HKLM\\SOFTWARE"));
}

// Errors never reach the caller: the call answers its default and the message names the kind.
TEST_F(WispRegistry, ReadErrorsAreShownAndAnswerTheDefault) {
    const std::wstring key = L"HKEY_CURRENT_USER\\" + Root;
    const wchar_t text[] = L"ten";
    const DWORD number = 10;
    // sizeof counts the terminating null too: four wide characters, 8 bytes, as REG_SZ data should
    // have.
    RawSet(Root, L"Text", REG_SZ, text, sizeof text);
    RawSet(Root, L"Number", REG_DWORD, &number, sizeof number);
    FXRegistry registry;
    // Each of these three reads asks for a type the stored value does not have: a number from a
    // text, then a text and a float from a DWORD.
    EXPECT_EQ(registry.GetIntValue(key, L"Text"), 0);
    EXPECT_EQ(registry.GetStringValue(key, L"Number"), L"");
    EXPECT_EQ(registry.GetFloatValue(key, L"Number"), 0.0);
    ASSERT_EQ(Shown.size(), 3u);
    for (const auto& message : Shown) EXPECT_EQ(message, L"Windows Registry Error: Cannot read from the Windows Registry");
    // After the failures have been reported, the last error reads as none, so callers cannot
    // detect them through it.
    EXPECT_EQ(registry.LastError(), Wisp::reNone);

    // What is readable reads as in the library's layer; a missing key or value is no error.
    Shown.clear();
    EXPECT_EQ(registry.GetStringValue(key, L"Text"), L"ten");
    EXPECT_EQ(registry.GetIntValue(key, L"Number"), 10);
    EXPECT_EQ(registry.GetStringValue(key, L"Missing"), L"");
    EXPECT_EQ(registry.GetIntValue(key + L"\\NoSuchKey", L"Number"), 0);
    EXPECT_TRUE(Shown.empty());
}

TEST_F(WispRegistry, WritesNeverCreateTheKeyAndRoundTrip) {
    const std::wstring key = L"HKEY_CURRENT_USER\\" + Root;
    FXRegistry registry;
    // The key does not exist yet, so this write has no effect, and the empty Shown at the end
    // proves that it also raises no message.
    registry.WriteValue(key, L"Early", L"x");
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Root));
    ASSERT_TRUE(registry.CreateKey(key));
    registry.WriteValue(key, L"Name", L"value");
    registry.WriteValue(key, L"Count", std::int32_t(7));
    registry.WriteValue(key, L"Flag", true);
    EXPECT_EQ(registry.GetStringValue(key, L"Name"), L"value");
    EXPECT_EQ(registry.GetIntValue(key, L"Count"), 7);
    EXPECT_TRUE(registry.GetBooleanValue(key, L"Flag"));
    // Three names, since the write of Early before the key existed left nothing behind.
    EXPECT_EQ(registry.GetValueNames(key).size(), 3u);
    EXPECT_TRUE(Shown.empty());
}

TEST_F(WispRegistry, QuickHelpersUseTheSameRules) {
    const std::wstring key = L"HKEY_CURRENT_USER\\" + Root + L"\\Quick";
    ASSERT_TRUE(FXQuickReg::CreateKey(key));
    EXPECT_TRUE(FXQuickReg::KeyExists(key));
    EXPECT_FALSE(FXQuickReg::KeyExists(L"HKCU\\" + Root + L"\\Quick"));
    const wchar_t text[] = L"abc";
    RawSet(Root + L"\\Quick", L"V", REG_SZ, text, sizeof text);
    EXPECT_TRUE(FXQuickReg::GetValueExists(key, L"V"));
    EXPECT_EQ(FXQuickReg::GetStringValue(key, L"V"), L"abc");
    EXPECT_TRUE(FXQuickReg::DeleteValue(key, L"V"));
    EXPECT_FALSE(FXQuickReg::GetValueExists(key, L"V"));
    // The second argument is a bare name, not a path: Quick becomes Renamed under the same parent,
    // Root.
    EXPECT_TRUE(FXQuickReg::RenameKey(key, L"Renamed"));
    EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, Root + L"\\Renamed"));
    EXPECT_TRUE(FXQuickReg::DeleteKey(L"HKEY_CURRENT_USER\\" + Root + L"\\Renamed"));
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Root + L"\\Renamed"));
    EXPECT_TRUE(Shown.empty());
}
