/*
 * Registers an application for real and inspects what that leaves behind: a shortcut, a registry
 * key and a generated icon file. The fixture prepares a registration with an ID of its own; the
 * tests then change its settings, register or unregister, and read the results back through the
 * shell interfaces and the registry wrapper. The flag passed to the registration methods picks the
 * scope, false for the current user and true for all users.
 */
#include "Core.Errors.h"
#include "Core.Files.h"
#include "Core.Handles.h"
#include "TestProcesses.h"
#include "Vel.Registry.h"
#include "Vel.WindowsRT.AppRegistration.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <propkey.h>
#include <propsys.h>
#include <shobjidl.h>

using namespace Vel;

namespace {

// ReadLink asks the link's property store for the application ID under this key.
const PROPERTYKEY AumidKey = {{0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};

struct LinkInfo {
    std::wstring Target, IconFile, Aumid;
    int IconIndex = 0;
};

LinkInfo ReadLink(const std::wstring& path) {
    // Declared first, and so destroyed last: the interface pointers below must be released before
    // COM is closed.
    Core::ComScope com;
    LinkInfo info;
    Core::ComPtr<IShellLinkW> link;
    EXPECT_TRUE(SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid())));
    Core::ComPtr<IPersistFile> file = link.As<IPersistFile>();
    EXPECT_TRUE(SUCCEEDED(file->Load(path.c_str(), STGM_READ))) << path;
    wchar_t buffer[MAX_PATH] = {};
    link->GetPath(buffer, MAX_PATH, nullptr, 0);
    // The text is copied out at once, because the same buffer receives the icon location next.
    info.Target = buffer;
    link->GetIconLocation(buffer, MAX_PATH, &info.IconIndex);
    info.IconFile = buffer;
    Core::ComPtr<IPropertyStore> store = link.As<IPropertyStore>();
    PROPVARIANT value;
    PropVariantInit(&value);
    // Aumid stays empty when there is no store, no value or a value of another type; the caller
    // takes empty to mean that the system gave none.
    if (store && SUCCEEDED(store->GetValue(AumidKey, &value)) && value.vt == VT_LPWSTR) info.Aumid = value.pwszVal;
    // Frees the string inside the value, so it has to follow the copy into Aumid.
    PropVariantClear(&value);
    return info;
}

class AppRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test runs apart: process 1234 uses the ID "Vels.Test1234", and
        // with it a registry key and icon file of its own.
        Id = L"Vels.Test" + std::to_wstring(::GetCurrentProcessId());
        Registration.SetAppUserModelID(Id);
        Registration.SetAppName(L"My App");
        Registration.SetAppExecutable(TestProcesses::FixturePath(L"sleeper.exe"));
    }
    void TearDown() override {
        // Both scopes are visited whichever one the test used, also after a failed assertion has
        // ended it early. The shortcut path follows the name set last, so "A:B" is removed as
        // A_B.lnk.
        for (bool global : {false, true}) {
            ::DeleteFileW(Registration.ShortcutPath(global).c_str());
            TQuickReg::DeleteKey(Registration.RegistryKey(global));
        }
        ::DeleteFileW(Registration.GeneratedIconPath().c_str());
    }
    std::wstring Id;
    TAppRegistration Registration;
    TWinRegistry Registry;
};

TEST_F(AppRegistrationTest, RegistersThisUserWithShortcutKeyAndGeneratedIcon) {
    Registration.RegisterApp(false);

    const std::wstring shortcut = Registration.ShortcutPath(false);
    EXPECT_NE(shortcut.find(L"\\Programs\\My App.lnk"), std::wstring::npos) << shortcut;
    ASSERT_TRUE(Core::FileExists(shortcut));
    const LinkInfo link = ReadLink(shortcut);
    // The ID is saved in the link's property store; Wine writes that block but does not load it back,
    // so the saved bytes are checked, and the loaded value wherever the system gives it.
    const std::string bytes = Core::ReadFileBytes(shortcut);
    // The ID as raw UTF-16 bytes without the ending zero: 13 characters make 26 bytes to search
    // for.
    const std::string idBytes(reinterpret_cast<const char*>(Id.c_str()), Id.size() * sizeof(wchar_t));
    EXPECT_NE(bytes.find(idBytes), std::string::npos);
    if (!link.Aumid.empty()) {
        EXPECT_EQ(link.Aumid, Id);
    }
    // Compared as paths, since the link may give the same file in another spelling.
    EXPECT_TRUE(Core::SamePath(link.Target, Registration.AppExecutable())) << link.Target;

    const std::wstring icon = Registration.GeneratedIconPath();
    EXPECT_NE(icon.find(L"\\Microsoft\\Windows\\Notifications\\ActionCenter\\" + Id + L".ico"), std::wstring::npos);
    EXPECT_TRUE(Core::FileExists(icon));
    EXPECT_TRUE(Core::SamePath(link.IconFile, icon));
    // The generated file is a real icon Windows can load.
    Core::unique_hicon loaded(static_cast<HICON>(::LoadImageW(nullptr, icon.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE)));
    EXPECT_TRUE(loaded.Valid());

    // Spelled out instead of taken from RegistryKey, so that the location itself is tested.
    const std::wstring key = L"HKEY_CURRENT_USER\\Software\\Classes\\AppUserModelId\\" + Id;
    EXPECT_EQ(Registry.GetStringValue(key, L"DisplayName"), L"My App");
    EXPECT_EQ(Registry.GetStringValue(key, L"IconUri"), icon);
    // This test never sets the flag, and an unset flag must leave no value at all, which differs
    // from a stored 0.
    EXPECT_FALSE(Registry.GetValueExists(key, L"ShowInSettings"));
    EXPECT_TRUE(Registration.Registered(false));
    EXPECT_FALSE(Registration.Registered(true));

    Registration.UnRegisterApp(false);
    EXPECT_FALSE(Core::FileExists(shortcut));
    EXPECT_FALSE(Registry.KeyExists(key));
    // The icon was made by registering, so unregistering removes it too.
    EXPECT_FALSE(Core::FileExists(icon));
}

TEST_F(AppRegistrationTest, ExplicitIconLocationInvalidNamesAndSettingsFlag) {
    Registration.SetAppName(L"A:B");
    Registration.SetAppIconPath(L"C:\\App\\app.exe,2");
    Registration.SetAppShowInSettings(TWinBoolean::WinFalse);
    Registration.RegisterApp(false);

    const std::wstring shortcut = Registration.ShortcutPath(false);
    // A colon cannot stand in a file name and is replaced by an underscore.
    EXPECT_EQ(Core::ExtractFileName(shortcut), L"A_B.lnk");
    const LinkInfo link = ReadLink(shortcut);
    // The location "C:\App\app.exe,2" reaches the link in two pieces, the file and the index 2.
    EXPECT_EQ(link.IconFile, L"C:\\App\\app.exe");
    EXPECT_EQ(link.IconIndex, 2);
    const std::wstring key = Registration.RegistryKey(false);
    EXPECT_FALSE(Registry.GetValueExists(key, L"IconUri"));  // not an existing file
    // The type shows that a number was really stored, which the 0 read next might not prove by
    // itself.
    EXPECT_EQ(Registry.GetValueType(key, L"ShowInSettings"), rdInteger);
    EXPECT_EQ(Registry.GetIntValue(key, L"ShowInSettings"), 0);
    // An icon location given by the caller takes the place of the generated file.
    EXPECT_FALSE(Core::FileExists(Registration.GeneratedIconPath()));
}

TEST_F(AppRegistrationTest, NoIconWantedAndRegistryOnly) {
    Registration.SetWantsAppIconPath(false);
    // The options are a set of flags passed as a plain number; with the registry flag alone, no
    // shortcut is written.
    Registration.SetRegistrationOptions(static_cast<unsigned>(TRegistrationOption::Registry));
    Registration.SetAppShowInSettings(TWinBoolean::WinTrue);
    Registration.RegisterApp(false);
    EXPECT_FALSE(Core::FileExists(Registration.ShortcutPath(false)));
    EXPECT_FALSE(Core::FileExists(Registration.GeneratedIconPath()));
    const std::wstring key = Registration.RegistryKey(false);
    EXPECT_FALSE(Registry.GetValueExists(key, L"IconUri"));
    EXPECT_EQ(Registry.GetIntValue(key, L"ShowInSettings"), 1);
    EXPECT_FALSE(Registration.Registered(false));  // the key alone is not a registration
}

TEST_F(AppRegistrationTest, EmptyIdFailsAndTouchesNothing) {
    Registration.SetAppUserModelID(L"");
    // The unary plus turns each lambda into a plain function pointer, which gives both the same
    // type, as the braced list requires.
    for (auto action : {+[](TAppRegistration& r) { r.RegisterApp(false); }, +[](TAppRegistration& r) { r.UnRegisterApp(true); }}) {
        try {
            action(Registration);
            // Reached only when the action returned without throwing; the loop still goes on to
            // the other action.
            ADD_FAILURE() << "no error";
        } catch (const Core::Exception& e) {
            EXPECT_EQ(e.Message(), L"App User Model ID is empty.");
        }
    }
    EXPECT_FALSE(Core::FileExists(Registration.ShortcutPath(false)));
}

TEST_F(AppRegistrationTest, UnRegisterAllCleansEveryScopeFound) {
    // Only the all-users scope exists, and only as a key: still cleaned; this user's scope untouched.
    Registration.RegisterApp(true);
    ::DeleteFileW(Registration.ShortcutPath(true).c_str());
    EXPECT_FALSE(Registration.Registered(true));
    EXPECT_TRUE(Registry.KeyExists(Registration.RegistryKey(true)));
    // Registered(true) already answers false here, so the clean-up cannot go by it and must notice
    // the leftover key.
    Registration.UnRegisterAll();
    EXPECT_FALSE(Registry.KeyExists(Registration.RegistryKey(true)));
    EXPECT_FALSE(Registration.RegisteredAny());
}

}  // namespace
