/*
 * Registers an application under its App User Model ID with a Start menu shortcut carrying that
 * ID, a registry class key, or both, and removes them again. The shortcut, registry key and
 * generated icon paths are computed afresh from the current ID and name, so unregistering finds
 * its targets only while those values match the ones used to register. Both registration steps ask
 * for the icon path first, which may extract the executable's icon and write it as an .ico file.
 * Failures surface as exceptions, and steps already completed are not rolled back.
 */
#include "Vel.WindowsRT.AppRegistration.h"
#include "Core.Errors.h"
#include "Core.Files.h"
#include "Vel.Files.h"
#include "Vel.Registry.h"
#include "Vel.Windows.h"
#include <windows.h>
#include <objbase.h>
#include <propidl.h>
#include <propsys.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <cstring>
#include <vector>

namespace Vel {

namespace {

// {9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}, 5: the App User Model ID of a shell link.
const PROPERTYKEY AppUserModelIdKey = {{0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};

// Options are a bit set: each option's value is its own mask, so several can be combined and
// tested separately.
bool Has(TRegistrationOptions options, TRegistrationOption option) {
    return (options & static_cast<unsigned>(option)) != 0;
}

void Fail(const wchar_t* message) { throw Core::Exception(message); }

// Sets the link's App User Model ID through its property store and commits it.
bool SetLinkAppUserModelID(IShellLinkW* link, const std::wstring& id) {
    Core::ComPtr<IPropertyStore> store;
    if (FAILED(link->QueryInterface(IID_IPropertyStore, store.PutVoid())) || !store) return false;
    PROPVARIANT value;
    PropVariantInit(&value);
    // Counts the terminating zero: a 6-character ID takes (6 + 1) * 2 = 14 bytes.
    const size_t bytes = (id.size() + 1) * sizeof(wchar_t);
    value.vt = VT_LPWSTR;
    // Must come from the COM task allocator, because PropVariantClear below frees a VT_LPWSTR
    // string with CoTaskMemFree.
    value.pwszVal = static_cast<PWSTR>(::CoTaskMemAlloc(bytes));
    if (!value.pwszVal) return false;
    std::memcpy(value.pwszVal, id.c_str(), bytes);
    const bool ok = SUCCEEDED(store->SetValue(AppUserModelIdKey, value)) && SUCCEEDED(store->Commit());
    PropVariantClear(&value);
    return ok;
}

}  // namespace

// Without an explicit name this is the executable's file name including its extension, so
// "app.exe" leads to a shortcut named "app.exe.lnk".
std::wstring TAppRegistration::AppName() const {
    return FAppName.empty() ? Core::ExtractFileName(AppExecutable()) : FAppName;
}

Core::unique_hicon TAppRegistration::GetAppIcon() {
    Core::unique_hicon icon;
    const std::wstring exe = AppExecutable();
    if (!Core::FileExists(exe) || !LoadAssociatedIcon(exe, icon)) return {};
    return icon;
}

// The file name depends on the ID alone, so the per-user and global registrations share one
// generated icon.
std::wstring TAppRegistration::GeneratedIconPath() const {
    const std::wstring folder = Core::IncludeTrailingPathDelimiter(ExpandEnvironmentPlaceholders(L"%localappdata%")) +
                                L"Microsoft\\Windows\\Notifications\\ActionCenter";
    return folder + L"\\" + AppUserModelID() + L".ico";
}

// Not a plain getter: with no path set but an icon wanted, each call extracts the icon and writes
// the file again. An explicit path is returned unchecked; an empty result means no icon is wanted
// or none could be obtained.
std::wstring TAppRegistration::AppIconPath() {
    if (!FAppIconPath.empty() || !FWantsAppIconPath) return FAppIconPath;
    const std::wstring path = GeneratedIconPath();
    Core::ForceDirectories(Core::ExtractFileDir(path));
    Core::unique_hicon icon = GetAppIcon();
    if (!icon) return {};
    SaveIconToFile(icon.Get(), path);
    return path;
}

std::wstring TAppRegistration::ShortcutPath(bool Global) const {
    const std::wstring folder =
        Global ? ExpandPath(L"%systemdrive%\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\")
               : Core::IncludeTrailingPathDelimiter(ExpandPath(L"shell:Start Menu")) + L"Programs\\";
    return folder + MakeValidFileName(AppName()) + L".lnk";
}

std::wstring TAppRegistration::RegistryKey(bool Global) const {
    return std::wstring(Global ? L"HKEY_LOCAL_MACHINE" : L"HKEY_CURRENT_USER") + L"\\Software\\Classes\\AppUserModelId\\" +
           AppUserModelID();
}

void TAppRegistration::CreateShortcut(bool Global) {
    std::wstring iconFile;
    int iconIndex = 0;
    // AppIconPath has to run first, since it may create the file; ParseIconLocation then sees an
    // existing file and takes the path whole, even if the ID in its name contains a comma.
    ParseIconLocation(AppIconPath(), iconFile, iconIndex);
    const std::wstring path = ShortcutPath(Global);

    // Declared before the COM pointers so that it is destroyed after them, once their interfaces
    // are released.
    Core::ComScope com;
    Core::ComPtr<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid())))
        Fail(L"Failed to register application in start menu.");
    const std::wstring exe = AppExecutable();
    link->SetPath(exe.c_str());
    link->SetWorkingDirectory(Core::ExtractFileDir(exe).c_str());
    link->SetDescription(FAppDescription.c_str());
    link->SetArguments(FAppLaunchArguments.c_str());
    if (!iconFile.empty()) link->SetIconLocation(iconFile.c_str(), iconIndex);
    // The ID has to be in the property store before Save, which writes the link's state to disk.
    if (!SetLinkAppUserModelID(link.Get(), AppUserModelID())) Fail(L"Failed to register application in start menu.");

    Core::ComPtr<IPersistFile> file;
    Core::ForceDirectories(Core::ExtractFileDir(path));
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.PutVoid())) || FAILED(file->Save(path.c_str(), FALSE)))
        Fail(L"Failed to register application in start menu.");
}

void TAppRegistration::WriteRegistryKey(bool Global) {
    TWinRegistry registry;
    const std::wstring key = RegistryKey(Global);
    if (!registry.KeyExists(key) && !registry.CreateKey(key)) Fail(L"Could not create registry class.");
    registry.WriteStringValue(key, L"DisplayName", AppName());
    const std::wstring icon = AppIconPath();
    // An icon that is unwanted or is not an existing file removes IconUri, so a value from an
    // earlier registration does not linger.
    if (FWantsAppIconPath && Core::FileExists(icon))
        registry.WriteStringValue(key, L"IconUri", AppIconPath());
    else
        registry.DeleteValue(key, L"IconUri");
    // When unset, a ShowInSettings value already in the key stays as it is.
    if (IsSet(FAppShowInSettings))
        registry.WriteIntValue(key, L"ShowInSettings", FAppShowInSettings == TWinBoolean::WinTrue ? 1 : 0);
}

// The shortcut comes first; if it fails, the exception leaves the registry untouched.
void TAppRegistration::RegisterApp(bool Global) {
    if (AppUserModelID().empty()) Fail(L"App User Model ID is empty.");
    if (Has(FRegOptions, TRegistrationOption::StartMenu)) CreateShortcut(Global);
    if (Has(FRegOptions, TRegistrationOption::Registry)) WriteRegistryKey(Global);
}

void TAppRegistration::UnRegisterApp(bool Global) {
    // With an empty ID, RegistryKey would end at the parent AppUserModelId key, and the deletion
    // below would target that instead of one application's entry.
    if (AppUserModelID().empty()) Fail(L"App User Model ID is empty.");
    // Removal ignores the registration options: whatever exists is deleted and missing pieces are
    // skipped.
    const std::wstring shortcut = ShortcutPath(Global);
    if (Core::FileExists(shortcut) && !::DeleteFileW(shortcut.c_str()))
        Fail(L"Failed to unregister application in start menu.");
    TWinRegistry registry;
    const std::wstring key = RegistryKey(Global);
    if (registry.KeyExists(key) && !registry.DeleteKey(key)) Fail(L"Could not delete registry class.");
    const std::wstring icon = GeneratedIconPath();
    if (Core::FileExists(icon) && !::DeleteFileW(icon.c_str())) Core::RaiseLastOSError();
}

// Handles the per-user scope before the global one; an exception from the first means the second
// is not attempted.
void TAppRegistration::UnRegisterAll() {
    TWinRegistry registry;
    for (const bool global : {false, true})
        if (Core::FileExists(ShortcutPath(global)) || registry.KeyExists(RegistryKey(global))) UnRegisterApp(global);
}

// Needs both pieces, so an application registered with only one of the two options answers false.
bool TAppRegistration::Registered(bool Global) const {
    TWinRegistry registry;
    return Core::FileExists(ShortcutPath(Global)) && registry.KeyExists(RegistryKey(Global));
}

Core::unique_hicon TCurrentAppRegistration::GetAppIcon() {
    HICON main = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    if (!main) return {};
    // LoadIcon returns a shared icon that must not be destroyed; the copy is one the caller can
    // own.
    return Core::unique_hicon(::CopyIcon(main));
}

std::wstring TCurrentAppRegistration::AppUserModelID() const { return GetCurrentProcessAppUserModelID(); }
std::wstring TCurrentAppRegistration::AppExecutable() const { return CurrentExecutablePath(); }
void TCurrentAppRegistration::SetAppUserModelID(const std::wstring& value) { SetCurrentProcessAppUserModelID(value); }

TCurrentAppRegistration& CurrentApp() {
    static TCurrentAppRegistration instance;
    return instance;
}

void SaveIconToFile(HICON icon, const std::wstring& path) {
    ICONINFO info{};
    if (!::GetIconInfo(icon, &info)) Core::RaiseLastOSError();
    // GetIconInfo hands over two bitmaps that the caller must free.
    auto freeBitmaps = Core::ScopeExit([&] {
        if (info.hbmColor) ::DeleteObject(info.hbmColor);
        if (info.hbmMask) ::DeleteObject(info.hbmMask);
    });
    BITMAP mask{};
    ::GetObjectW(info.hbmMask, sizeof(mask), &mask);
    const int width = mask.bmWidth;
    // A monochrome icon has no colour bitmap and stacks two images in its mask, so a 32x64 mask
    // means a 32x32 icon.
    const int height = info.hbmColor ? mask.bmHeight : mask.bmHeight / 2;
    if (width <= 0 || height <= 0 || width > 256 || height > 256) throw Core::Exception(L"Unsupported icon size");

    HDC screen = ::GetDC(nullptr);
    auto releaseDc = Core::ScopeExit([&] { ::ReleaseDC(nullptr, screen); });

    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = height;  // bottom-up, as an .ico stores it
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    if (info.hbmColor) ::GetDIBits(screen, info.hbmColor, 0, height, pixels.data(), &bmi, DIB_RGB_COLORS);

    // The AND mask, one bit a pixel, rows padded to 32 bits.
    const int maskStride = ((width + 31) / 32) * 4;
    // For a 48-pixel width the stride is ((48 + 31) / 32) * 4 = 8 bytes, giving 384 bytes for 48
    // rows.
    std::vector<uint8_t> andMask(static_cast<size_t>(maskStride) * height);
    // GetDIBits also writes a two-entry colour table for a 1-bit bitmap, so the header needs room
    // behind it.
    struct { BITMAPINFOHEADER header; RGBQUAD colors[2]; } maskInfo{};
    maskInfo.header = bmi.bmiHeader;
    maskInfo.header.biBitCount = 1;
    ::GetDIBits(screen, info.hbmMask, 0, height, andMask.data(), reinterpret_cast<BITMAPINFO*>(&maskInfo), DIB_RGB_COLORS);

    // Icons without an alpha channel get it from the mask.
    bool hasAlpha = false;
    // A single pixel with non-zero alpha is enough to keep the alpha channel as it is.
    for (uint32_t p : pixels) hasAlpha |= (p >> 24) != 0;
    if (!hasAlpha)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The leftmost pixel is the highest bit: x = 10 tests byte 1 with 0x80 >> 2 =
                // 0x20.
                const bool transparent = andMask[static_cast<size_t>(y) * maskStride + x / 8] & (0x80 >> (x % 8));
                uint32_t& p = pixels[static_cast<size_t>(y) * width + x];
                p = transparent ? 0 : (p | 0xFF000000u);
            }

    BITMAPINFOHEADER header = bmi.bmiHeader;
    // The .ico format counts both stacked images here, so a 32-pixel icon stores 64, while the
    // directory entry keeps 32.
    header.biHeight = height * 2;  // image and mask
    // A 32x32 icon gives 40 + 4096 + 128 = 4264 bytes.
    const uint32_t imageBytes =
        sizeof(header) + static_cast<uint32_t>(pixels.size() * sizeof(uint32_t)) + static_cast<uint32_t>(andMask.size());

#pragma pack(push, 1)
    struct IconDir { uint16_t reserved, type, count; };
    struct IconDirEntry { uint8_t width, height, colors, reserved; uint16_t planes, bitCount; uint32_t bytes, offset; };
#pragma pack(pop)
    static_assert(sizeof(IconDir) == 6 && sizeof(IconDirEntry) == 16, "icon file headers are packed");
    const IconDir dir{0, 1, 1};
    // Width and height are single bytes in which 0 stands for 256. The image data starts right
    // after the two headers, at 6 + 16 = 22.
    const IconDirEntry entry{static_cast<uint8_t>(width == 256 ? 0 : width), static_cast<uint8_t>(height == 256 ? 0 : height),
                             0, 0, 1, 32, imageBytes, sizeof(IconDir) + sizeof(IconDirEntry)};

    // The order is fixed by the format: directory, entry, bitmap header, colour pixels, then mask.
    std::string bytes;
    bytes.append(reinterpret_cast<const char*>(&dir), sizeof(dir));
    bytes.append(reinterpret_cast<const char*>(&entry), sizeof(entry));
    bytes.append(reinterpret_cast<const char*>(&header), sizeof(header));
    bytes.append(reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof(uint32_t));
    bytes.append(reinterpret_cast<const char*>(andMask.data()), andMask.size());
    Core::WriteFileBytes(path, bytes);
}

}  // namespace Vel
