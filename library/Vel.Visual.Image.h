#pragma once
// CImage: the light picture control (cover images, logos). The framework has no window-less controls,
// so this is the lightest control it offers: a custom-drawn child window with no focus, no buffers
// kept between paints and no theme work. A Transparent image shows its parent's own painting behind
// the picture (asked from the parent with WM_PRINTCLIENT); each paint is composed off-screen and
// reaches the window in one copy.
#include "Ui.Controls.h"
#include "Vel.Graphics.h"
#include <windows.h>
#include <string>
#include <vector>

namespace Vel {

// Animation settings for GIF pictures. Pictures are decoded to one frame here, so they are kept for
// the layouts that set them but nothing animates.
class CImageGif : public Ui::Persistent {
public:
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
    bool Enable() const { return FEnable; }
    void SetEnable(bool Value) { FEnable = Value; }
    int AnimationSpeed() const { return FAnimationSpeed; }
    void SetAnimationSpeed(int Value) { FAnimationSpeed = Value; }

private:
    bool FEnable = false;
    int FAnimationSpeed = 100;
};

class CImage : public Ui::CustomControl {
public:
    explicit CImage(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    const Ui::Bitmap& Picture() const { return FPicture; }
    // Copies the picture.
    void SetPicture(const Ui::Bitmap& Value);
    // Decodes a PNG, JPEG, BMP or GIF file (Core::Exception when it cannot) and shows it.
    void LoadFromFile(const std::wstring& FileName);
    // The picture of an RCDATA resource of the running executable.
    void LoadFromResource(const std::wstring& Name);

    TDrawMode DrawMode() const { return FDrawMode; }
    void SetDrawMode(TDrawMode Value) { Change(FDrawMode, Value); }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value) { Change(FTransparent, Value); }
    bool TransparentGraphic() const { return FTransparentGraphic; }
    void SetTransparentGraphic(bool Value) { Change(FTransparentGraphic, Value); }
    int Opacity() const { return FOpacity; }
    // 0..255; other values are clamped.
    void SetOpacity(int Value);
    bool Smooth() const { return FSmooth; }
    void SetSmooth(bool Value) { Change(FSmooth, Value); }
    // Degrees, clockwise, about the control's centre.
    double RotationAngle() const { return FRotationAngle; }
    void SetRotationAngle(double Value) { Change(FRotationAngle, Value); }
    int InflationValue() const { return FInflationValue; }
    void SetInflationValue(int Value) { Change(FInflationValue, Value); }
    bool FlipX() const { return FFlipX; }
    void SetFlipX(bool Value) { Change(FFlipX, Value); }
    bool FlipY() const { return FFlipY; }
    void SetFlipY(bool Value) { Change(FFlipY, Value); }
    bool DrawCache() const { return FDrawCache; }
    void SetDrawCache(bool Value) { Change(FDrawCache, Value); }
    bool IncrementalDisplay() const { return FIncrementalDisplay; }
    void SetIncrementalDisplay(bool Value) { FIncrementalDisplay = Value; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    CImageGif& GifSettings() { return FGifSettings; }

    // Where the picture is drawn now (DrawMode, InflationValue, FlipX/FlipY applied).
    std::vector<RECT> DrawRects() const;
    // No background shows: an opaque picture covering the whole control.
    bool Opaque() const;
    // The bitmap the drawing is repeated into with DrawCache (empty before the first paint).
    const Ui::Bitmap& CachedBitmap() const { return FCache; }
    // Its canvas; throws Core::Exception while it is empty.
    Ui::Canvas& CachedCanvas() { return FCache.Canvas(); }

    void InvalidateControl() { Invalidate(); }
    // Grows the control by the given amounts on each side.
    void Inflate(int Up, int Right, int Down, int Left);
    // Draws the picture as the control does, onto any canvas of the control's size.
    void DrawPicture(Ui::Canvas& Canvas) const;

protected:
    // A picture, named by its tooltip (a decorative one stays nameless).
    std::wstring DefaultAccessibleName() override { return Hint(); }
    long DefaultAccessibleRole() override;
    void Paint(Ui::Canvas& Canvas) override;

private:
    template <typename T>
    void Change(T& Field, T Value) {
        if (Field == Value) return;
        Field = Value;
        PictureChanged();
    }
    void PictureChanged();

    Ui::Bitmap FPicture;
    Ui::Bitmap FCache;
    TDrawMode FDrawMode = TDrawMode::CenterFit;
    bool FTransparent = true;
    bool FTransparentGraphic = false;
    int FOpacity = 255;
    bool FSmooth = true;
    double FRotationAngle = 0;
    int FInflationValue = 0;
    bool FFlipX = false;
    bool FFlipY = false;
    bool FDrawCache = false;
    bool FIncrementalDisplay = false;
    bool FAutoSize = false;
    CImageGif FGifSettings;
};

}  // namespace Vel
