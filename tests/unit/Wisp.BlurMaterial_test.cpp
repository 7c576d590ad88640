/*
 * Checks the blur routines on bitmaps built in memory, then a glass control that paints a blurred
 * wallpaper or screenshot under a tint. The fixture owns a borderless form and prepares state the
 * whole user session shares: the theme mode, the wallpaper style in the registry and the wallpaper
 * file. Its tests add the control first, show the form, change the file or theme, and then read
 * build counters or printed pixels. The counters belong to one image store that outlives a test,
 * so they are compared with a value read earlier, not with fixed numbers.
 */
#include "Wisp.BlurMaterial.h"
#include "Wisp.ThemeManager.h"
#include "Core.Errors.h"
#include "Core.Strings.h"
#include "Ui.Application.h"
#include "Ui.Forms.h"
#include "Vel.Windows.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

// A 24-bit DIB section; pixels BGR, rows 4-byte aligned, top-down.
struct Dib {
    Dib(int w, int h, int bits = 24) : W(w), H(h) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        // A negative height makes the section top-down, so Pixel(x, 0) lies at the very start of
        // Bits.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = static_cast<WORD>(bits);
        Handle = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &Bits, nullptr, 0);
        // Rounds the row up to a multiple of four bytes, as GDI lays it out: 10 pixels of 24 bits
        // take 30 bytes and occupy 32.
        Stride = ((w * bits / 8) + 3) & ~3;
    }
    ~Dib() { ::DeleteObject(Handle); }
    // Steps three bytes per pixel, so it fits the 24-bit default only; the 32-bit section is
    // passed on by handle and not read through here. There is no bounds check.
    BYTE* Pixel(int x, int y) { return static_cast<BYTE*>(Bits) + y * Stride + x * 3; }
    int W, H, Stride;
    HBITMAP Handle = nullptr;
    // Points into memory that belongs to the section and goes away with Handle in the destructor.
    void* Bits = nullptr;
};

// A plain 24-bit BMP file of one colour.
void WriteBmp(const std::wstring& path, int w, int h, BYTE r, BYTE g, BYTE b) {
    const int stride = (w * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = w;
    // A positive height means rows are stored bottom-up, which makes no difference here because
    // the rows are identical.
    info.biHeight = h;
    info.biPlanes = 1;
    info.biBitCount = 24;
    // The letters "BM" in little-endian order, which mark a BMP file.
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    // The size grows with the width: 64 x 48 gives 54 + 192 * 48 = 9270 bytes, 80 x 48 gives 54 +
    // 240 * 48 = 11574. The wallpaper test needs those two to differ.
    file.bfSize = file.bfOffBits + stride * h;
    std::vector<char> row(static_cast<size_t>(stride), 0);
    for (int x = 0; x < w; ++x) {
        row[x * 3] = static_cast<char>(b);
        row[x * 3 + 1] = static_cast<char>(g);
        row[x * 3 + 2] = static_cast<char>(r);
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    for (int y = 0; y < h; ++y) out.write(row.data(), stride);
}

std::uint32_t Rgb(const Ui::Bitmap& b, int x, int y) { return b.PixelBGRA(x, y) & 0xFFFFFF; }

// Lets the control paint itself into a bitmap of its own size through a synchronous message, so no
// screen capture is involved. The bitmap starts opaque black; whatever the control leaves
// unpainted reads as black.
Ui::Bitmap Print(Ui::Control* c) {
    Ui::Bitmap b(c->Width(), c->Height());
    b.Clear(0xFF000000);
    ::SendMessageW(c->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(b.DC()), PRF_CLIENT);
    return b;
}

class WispBlurMaterial : public ::testing::Test {
protected:
    void SetUp() override {
        Ui::App().Initialize();
        Wisp::ThemeManager().SetDarkThemeMode(Wisp::FXDarkSetting::ForceLight);
        Form = new Ui::Form(nullptr);
        Form->SetBorderStyle(Ui::BorderStyle::None);
        Form->SetBounds(100, 100, 220, 160);
        Wallpaper = Wisp::WallpaperFile(999, false);
        ::DeleteFileW(Wallpaper.c_str());
        // Stretched over each monitor, whatever the prefix says.
        wchar_t old[64]{};
        DWORD size = sizeof old;
        // Remembers whether the value existed at all, since TearDown must delete it rather than
        // write an empty one if it did not.
        HadStyle = ::RegGetValueW(HKEY_CURRENT_USER, DesktopKey, L"WallpaperStyle", RRF_RT_REG_SZ, nullptr, old, &size) == ERROR_SUCCESS;
        OldStyle = old;
        SetStyle(L"2");
    }
    // The registry wants the length in bytes with the terminator included: "2" is two wide
    // characters, hence 4 bytes.
    void SetStyle(const std::wstring& value) {
        ::RegSetKeyValueW(HKEY_CURRENT_USER, DesktopKey, L"WallpaperStyle", REG_SZ, value.c_str(),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    void TearDown() override {
        // The form goes first and its remaining messages are drained before the wallpaper file,
        // theme and registry value are put back, so no live control reacts to the clean-up.
        delete Form;
        Ui::App().ProcessMessages();
        ::DeleteFileW(Wallpaper.c_str());
        Wisp::ThemeManager().SetDarkThemeMode(Wisp::FXDarkSetting::ForceLight);
        if (HadStyle) SetStyle(OldStyle);
        else ::RegDeleteKeyValueW(HKEY_CURRENT_USER, DesktopKey, L"WallpaperStyle");
    }
    static constexpr const wchar_t* DesktopKey = L"Control Panel\\Desktop";
    bool HadStyle = false;
    std::wstring OldStyle;
    // The version is set before the control gets a parent, so it is already in place when the form
    // is shown. With 200 x 140 pixels, the sample point (100, 70) used below is the exact centre.
    Wisp::FXBlurMaterial* Add(Wisp::FXBlurVersion version) {
        auto* m = new Wisp::FXBlurMaterial(Form);
        m->SetVersion(version);
        m->SetBounds(10, 10, 200, 140);
        m->SetParent(Form);
        return m;
    }
    void Show() {
        Form->Show();
        Ui::App().ProcessMessages();
    }
    Ui::Form* Form = nullptr;
    std::wstring Wallpaper;
};

}  // namespace

TEST(WispBlur, OnlyTwentyFourBitBitmapsCanBeBlurred) {
    Dib wrong(8, 8, 32);
    // Caught by hand instead of with EXPECT_THROW because the message text is compared too.
    try {
        Wisp::GaussianBlur(wrong.Handle, 3);
        FAIL() << "a 32-bit bitmap was blurred";
    } catch (const Core::Exception& e) {
        EXPECT_EQ(std::wstring(e.Message()), L"GaussianBlur only works for 24-bit bitmaps");
    }
    EXPECT_THROW(Wisp::GaussianBlur(nullptr, 3), Core::Exception);
}

// A hard black/white edge becomes a ramp; areas far from it and the overall brightness stay.
TEST(WispBlur, GaussianBlurSpreadsAnEdgeAndKeepsFlatAreas) {
    Dib dib(60, 10);
    // Columns 0 to 29 are black and 30 to 59 white. The checks below read a different channel each
    // time, so a blur that skipped one would show.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 60; ++x) std::memset(dib.Pixel(x, y), x < 30 ? 0 : 255, 3);
    Wisp::GaussianBlur(dib.Handle, 3);
    EXPECT_EQ(dib.Pixel(2, 5)[0], 0);
    EXPECT_GE(dib.Pixel(57, 5)[1], 254);
    const int left = dib.Pixel(28, 5)[2], middle = dib.Pixel(30, 5)[2], right = dib.Pixel(32, 5)[2];
    EXPECT_GT(left, 20);
    EXPECT_LT(right, 235);
    EXPECT_LT(left, middle);
    EXPECT_LT(middle, right);
    long total = 0;
    for (int x = 0; x < 60; ++x) total += dib.Pixel(x, 5)[0];
    // The row held 30 * 255 = 7650 before the blur; a tolerance of 60 over 60 pixels allows an
    // average drift of one level for rounding.
    EXPECT_NEAR(total, 30 * 255, 60);
}

TEST(WispBlur, ShrunkBlurKeepsAUniformPictureUniform) {
    Ui::Bitmap picture(200, 120);
    picture.Canvas().FillRect(RECT{0, 0, 200, 120}, Ui::MakeColor(40, 120, 200));
    Wisp::BlurBitmap(picture, 8, 10);
    // Two opposite corners and the centre: at the corners the blur has no neighbours on two sides
    // and must not darken the picture.
    for (POINT p : {POINT{0, 0}, POINT{199, 119}, POINT{100, 60}}) {
        const std::uint32_t px = Rgb(picture, p.x, p.y);
        EXPECT_NEAR(static_cast<int>((px >> 16) & 0xFF), 40, 2);
        EXPECT_NEAR(static_cast<int>((px >> 8) & 0xFF), 120, 2);
        EXPECT_NEAR(static_cast<int>(px & 0xFF), 200, 2);
    }
}

TEST(WispBlur, TheMainWallpaperFileIsTheTranscodedOneOfTheRoamingThemes) {
    const std::wstring main = Wisp::WallpaperFile(999, false);
    // Windows 7 and older keep one .jpg for every monitor.
    const std::wstring expected = Vel::WindowsVersion() <= 6.1f ? L"\\Microsoft\\Windows\\Themes\\TranscodedWallpaper.jpg"
                                                                : L"\\Microsoft\\Windows\\Themes\\TranscodedWallpaper";
    // Only the end of the path is compared, since the folder before it depends on the user's
    // profile.
    EXPECT_TRUE(Core::EndsText(expected, main)) << Core::ToUtf8(main);
    EXPECT_EQ(Wisp::WallpaperFile(0, true), main);
    EXPECT_EQ(Wisp::WallpaperFingerprint(main + L".missing"), -1);
}

// Within the same second a screenshot is reused; two whole seconds later it is taken again.
TEST_F(WispBlurMaterial, ScreenshotsAreRetakenOnlyWhenTwoSecondsOld) {
    auto* m = Add(Wisp::FXBlurVersion::Screenshot);
    m->SetRefreshMode(Wisp::FXGlassRefreshMode::Manual);
    const int before = Wisp::BlurStoreState().ScreenshotBuilds;
    Show();  // creation synchronises
    const int first = Wisp::BlurStoreState().ScreenshotBuilds;
    // Equality is allowed: a screenshot taken by an earlier test may still be fresh enough to be
    // reused.
    EXPECT_GE(first, before);
    EXPECT_TRUE(Wisp::BlurStoreState().HasScreenshot);
    m->SyncroniseImage();
    m->SyncroniseImage();
    EXPECT_EQ(Wisp::BlurStoreState().ScreenshotBuilds, first);
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    m->SyncroniseImage();
    EXPECT_EQ(Wisp::BlurStoreState().ScreenshotBuilds, first + 1);
}

TEST_F(WispBlurMaterial, WallpaperImagesFollowTheWallpaperFileSize) {
    auto* m = Add(Wisp::FXBlurVersion::WallpaperBlurred);
    m->SetRefreshMode(Wisp::FXGlassRefreshMode::Manual);
    Show();
    // Read after Show, so that a build made while the control was created is not counted below.
    const int start = Wisp::BlurStoreState().WallpaperBuilds;
    WriteBmp(Wallpaper, 64, 48, 255, 0, 0);
    m->SyncroniseImage();
    ASSERT_EQ(Wisp::BlurStoreState().WallpaperBuilds, start + 1);
    EXPECT_TRUE(Wisp::BlurStoreState().HasWallpaper);
    EXPECT_EQ(Wisp::BlurStoreState().Fingerprint, Wisp::WallpaperFingerprint(Wallpaper));
    m->SyncroniseImage();
    EXPECT_EQ(Wisp::BlurStoreState().WallpaperBuilds, start + 1);  // same size: no rebuild
    // The light glass: the red wallpaper under white at alpha 200.
    m->Redraw();
    const std::uint32_t glass = Rgb(Print(m), 100, 70);
    // White at alpha 200 over pure red leaves red at 255 and lifts green from 0 to 200.
    EXPECT_NEAR(static_cast<int>((glass >> 16) & 0xFF), 255, 3);
    EXPECT_NEAR(static_cast<int>((glass >> 8) & 0xFF), 200, 6);
    WriteBmp(Wallpaper, 80, 48, 255, 0, 0);
    m->SyncroniseImage();
    EXPECT_EQ(Wisp::BlurStoreState().WallpaperBuilds, start + 2);
    // The dark glass: black at alpha 75 over red.
    Wisp::ThemeManager().SetDarkThemeMode(Wisp::FXDarkSetting::ForceDark);
    m->UpdateTheme(false);
    const std::uint32_t dark = Rgb(Print(m), 100, 70);
    // Black at alpha 75 keeps 180/255 of what lies below, so red falls from 255 to 180 and green
    // stays 0.
    EXPECT_NEAR(static_cast<int>((dark >> 16) & 0xFF), 180, 6);
    EXPECT_NEAR(static_cast<int>((dark >> 8) & 0xFF), 0, 3);
}

// Without any image (no wallpaper, as under Wine, or Version None) the glass is a plain fill.
TEST_F(WispBlurMaterial, WithoutAnImageThePlainBackgroundIsPainted) {
    auto* none = Add(Wisp::FXBlurVersion::None);
    int painted = 0;
    none->OnPaintBuffer = [&](Ui::Component*) { ++painted; };
    Show();
    EXPECT_EQ(Rgb(Print(none), 50, 50), 0xFFFFFFu);
    EXPECT_GT(painted, 0);
    Wisp::ThemeManager().SetDarkThemeMode(Wisp::FXDarkSetting::ForceDark);
    none->UpdateTheme(false);
    EXPECT_EQ(Rgb(Print(none), 50, 50), 0x000000u);
    none->CustomColors().SetDarkBackGround(Ui::MakeColor(10, 20, 30));
    none->CustomColors().SetEnabled(true);
    // Applies the custom colour to the dark theme that is still active; 10, 20, 30 reads back as
    // 0x0A141E.
    none->UpdateTheme(false);
    EXPECT_EQ(Rgb(Print(none), 50, 50), 0x0A141Eu);
}
