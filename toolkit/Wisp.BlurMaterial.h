#pragma once
// A frosted-glass surface: the part of the desktop behind the control (the Windows wallpaper or a
// screenshot of the screen), blurred and tinted light or dark. All materials share one process-wide
// set of desktop-sized images (the virtual desktop's top-left is pixel (0, 0)); the wallpaper images
// are rebuilt only when the main wallpaper file changes size, the screenshot only when it is two or
// more whole seconds old. Without an image (no wallpaper file, as under Wine, or Version None) the
// material paints its plain background. OnPaintBuffer draws over the glass.
#include "Wisp.Colors.h"
#include "Wisp.Controls.h"
#include <windows.h>
#include <chrono>
#include <cstdint>
#include <string>

namespace Ui {
class Timer;
}

namespace Wisp {

class FXBlurMaterial : public FXWindowsControl {
public:
    explicit FXBlurMaterial(Ui::Component* Owner);
    ~FXBlurMaterial() override;
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXBlurVersion Version() const { return FVersion; }
    void SetVersion(FXBlurVersion Value);
    FXGlassRefreshMode RefreshMode() const { return FRefreshMode; }
    void SetRefreshMode(FXGlassRefreshMode Value);
    bool EnableTinting() const { return FEnableTinting; }
    void SetEnableTinting(bool Value);
    int DarkTintOpacity() const { return FDarkTintOpacity; }
    void SetDarkTintOpacity(int Value);
    int WhiteTintOpacity() const { return FWhiteTintOpacity; }
    void SetWhiteTintOpacity(int Value);
    FXColorSets& CustomColors() { return FCustomColors; }
    // Copies the colours (and Enabled) and updates the theme.
    void SetCustomColors(const FXColorSets& Value);
    const FXColorSet& DrawColors() const { return FDrawColors; }

    // Brings the shared image for Version up to date, then redraws.
    void SyncroniseImage();
    // Rebuilds the shared image for Version unconditionally.
    void RebuildImage();
    FXColor Background() override { return FDrawColors.BackGround(); }

    LRESULT WndProc(UINT Message, WPARAM wParam, LPARAM lParam) override;

protected:
    void UpdateColors() override;
    void PaintBuffer() override;
    void ComponentCreated() override;
    void InteractionStateChanged(FXControlState) override {}

private:
    FXBlurVersion FVersion = FXBlurVersion::WallpaperBlurred;
    FXGlassRefreshMode FRefreshMode = FXGlassRefreshMode::Automatic;
    bool FEnableTinting = true;
    int FDarkTintOpacity = 75;
    int FWhiteTintOpacity = 200;
    FXColorSets FCustomColors{this};
    FXColorSet FDrawColors;
    Ui::Timer* FTick = nullptr;  // owned as a component
};

// What the shared image store holds; for tests and diagnostics.
struct FXBlurStoreState {
    int WallpaperBuilds = 0;   // wallpaper images built so far
    int ScreenshotBuilds = 0;  // screenshots taken so far
    std::int32_t Fingerprint = -1;
    bool HasWallpaper = false, HasBlurredWallpaper = false, HasScreenshot = false;
    RECT Desktop{};
};
FXBlurStoreState BlurStoreState();

// The wallpaper file Windows keeps for a monitor (999: the main file), and its fingerprint: the low
// 32 bits of its size, or -1 when it cannot be found.
std::wstring WallpaperFile(int Monitor, bool SingleFile);
std::int32_t WallpaperFingerprint(const std::wstring& File);

// Separable Gaussian blur with sigma Radius over a 24-bit DIB section; anything else throws
// Core::Exception "GaussianBlur only works for 24-bit bitmaps".
void GaussianBlur(HBITMAP Bitmap, float Radius);
// Shrinks Bitmap by Reduction into a 24-bit bitmap, blurs that, and draws it back over the whole of
// Bitmap with bilinear smoothing.
void BlurBitmap(Ui::Bitmap& Bitmap, float Radius, int Reduction);

void RegisterBlurMaterialClasses();

}  // namespace Wisp
