/*
 * Implements a control that shows a picture scaled, tiled, flipped, rotated or partly transparent.
 * The setters store a value or a private copy of the picture, and PictureChanged adapts the size
 * and asks for a repaint. Paint builds the whole image in an off-screen bitmap: background colour,
 * then the parent's content where it can show through, then DrawPicture. DrawRects supplies the
 * target rectangles both for drawing and for the Opaque test, so the two agree on what is covered.
 */
#include "Vel.Visual.Image.h"
#include "Core.Errors.h"
#include <objidl.h>
#include <oleacc.h>
#include <gdiplus.h>
#include <algorithm>
#include <cstring>

namespace Vel {

namespace {

Ui::Bitmap CopyOf(const Ui::Bitmap& source) {
    if (source.Empty()) return Ui::Bitmap();
    Ui::Bitmap copy(source.Width(), source.Height());
    copy.SetHasAlpha(source.HasAlpha());
    // Copies row by row at 4 bytes per pixel, so the result shares no pixels with the source and
    // later changes to the caller's bitmap do not reach the control.
    for (int y = 0; y < source.Height(); ++y)
        std::memcpy(copy.ScanLine(y), source.ScanLine(y), static_cast<size_t>(source.Width()) * 4);
    return copy;
}

}  // namespace

const Ui::ClassInfo& CImageGif::StaticClass() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const Ui::ClassInfo info = Ui::ClassBuilder<CImageGif>(L"CImageGif", &Ui::Persistent::StaticClass())
                                          .Boolean(L"Enable", &CImageGif::Enable, &CImageGif::SetEnable)
                                          .Integer(L"AnimationSpeed", &CImageGif::AnimationSpeed, &CImageGif::SetAnimationSpeed)
                                          .Build();
    return info;
}

const Ui::ClassInfo& CImage::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<CImage>(L"CImage", &Ui::CustomControl::StaticClass())
            .Enumeration(L"DrawMode", &CImage::DrawMode, &CImage::SetDrawMode)
            .Boolean(L"Transparent", &CImage::Transparent, &CImage::SetTransparent)
            .Boolean(L"TransparentGraphic", &CImage::TransparentGraphic, &CImage::SetTransparentGraphic)
            .Integer(L"Opacity", &CImage::Opacity, &CImage::SetOpacity)
            .Boolean(L"Smooth", &CImage::Smooth, &CImage::SetSmooth)
            .Float(L"RotationAngle", &CImage::RotationAngle, &CImage::SetRotationAngle)
            .Integer(L"InflationValue", &CImage::InflationValue, &CImage::SetInflationValue)
            .Boolean(L"FlipX", &CImage::FlipX, &CImage::SetFlipX)
            .Boolean(L"FlipY", &CImage::FlipY, &CImage::SetFlipY)
            .Boolean(L"DrawCache", &CImage::DrawCache, &CImage::SetDrawCache)
            .Boolean(L"IncrementalDisplay", &CImage::IncrementalDisplay, &CImage::SetIncrementalDisplay)
            .Boolean(L"AutoSize", &CImage::AutoSize, &CImage::SetAutoSize)
            .Object(L"GifSettings", [](CImage& c) { return &c.GifSettings(); })
            .Build();
    return info;
}

CImage::CImage(Ui::Component* Owner) : Ui::CustomControl(Owner) {
    SetTabStop(false);
    SetBounds(Left(), Top(), 150, 100);
}

void CImage::SetPicture(const Ui::Bitmap& Value) {
    FPicture = CopyOf(Value);
    PictureChanged();
}

void CImage::LoadFromFile(const std::wstring& FileName) { SetPicture(Ui::LoadImageFromFile(FileName)); }

void CImage::LoadFromResource(const std::wstring& Name) { SetPicture(Ui::LoadImageFromResource(Name)); }

void CImage::SetOpacity(int Value) { Change(FOpacity, std::clamp(Value, 0, 255)); }

void CImage::SetAutoSize(bool Value) {
    if (Value == FAutoSize) return;
    FAutoSize = Value;
    PictureChanged();
}

void CImage::PictureChanged() {
    // An empty picture leaves the control at its present size instead of shrinking it to nothing.
    if (FAutoSize && !FPicture.Empty() && (Width() != FPicture.Width() || Height() != FPicture.Height()))
        SetBounds(Left(), Top(), FPicture.Width(), FPicture.Height());
    // Before the window exists there is nothing to repaint.
    if (HandleAllocated()) Invalidate();
}

std::vector<RECT> CImage::DrawRects() const {
    return PlacePicture(RECT{0, 0, Width(), Height()}, SIZE{FPicture.Width(), FPicture.Height()}, FDrawMode, FInflationValue,
                        FFlipX, FFlipY);
}

// Tells Paint whether the background can be seen at all. Each property that may let it through,
// such as alpha, reduced opacity or a rotation that bares the corners, gives false at once.
bool CImage::Opaque() const {
    if (FPicture.Empty() || FPicture.HasAlpha() || FTransparentGraphic || FOpacity < 255 || FRotationAngle != 0) return false;
    RECT covered{0, 0, 0, 0};
    bool first = true;
    for (RECT r : DrawRects()) {
        // Flipped pictures come as rectangles with exchanged sides; they are put in order here
        // because the union below needs left <= right and top <= bottom.
        if (r.left > r.right) std::swap(r.left, r.right);
        if (r.top > r.bottom) std::swap(r.top, r.bottom);
        // The union starts from the first rectangle and not from the zero one. Otherwise a picture
        // spanning 10 to 50 would count as starting at 0 and hide an uncovered edge.
        if (first) covered = r;
        first = false;
        covered = RECT{std::min(covered.left, r.left), std::min(covered.top, r.top), std::max(covered.right, r.right),
                       std::max(covered.bottom, r.bottom)};
    }
    // Tiles always cover what they span; one rectangle must span the control.
    return !first && covered.left <= 0 && covered.top <= 0 && covered.right >= Width() && covered.bottom >= Height();
}

void CImage::Inflate(int Up, int Right, int Down, int Left) {
    // Each argument moves one side outwards. With Left 10 and Width 100, growing 5 on the left and
    // 5 on the right gives Left 5 and Width 110. The parameter Left hides the method, hence
    // this->.
    SetBounds(this->Left() - Left, Top() - Up, Width() + Left + Right, Height() + Up + Down);
}

void CImage::DrawPicture(Ui::Canvas& Canvas) const {
    if (FPicture.Empty() || FOpacity == 0) return;
    const std::vector<RECT> rects = DrawRects();
    if (rects.empty()) return;
    // Declared before the GDI+ objects so that it is destroyed after them.
    Ui::GdiplusScope gdiplus;
    std::unique_ptr<Gdiplus::Graphics> g = Canvas.CreateGraphics();
    g->SetInterpolationMode(FSmooth ? Gdiplus::InterpolationModeHighQualityBicubic : Gdiplus::InterpolationModeNearestNeighbor);
    g->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    if (FRotationAngle != 0) {
        const float cx = Width() / 2.0f, cy = Height() / 2.0f;
        // Each call is applied before the earlier ones, so a point is first moved by minus the
        // centre, then rotated, then moved back. The picture thus turns about the middle of the
        // control.
        g->TranslateTransform(cx, cy);
        g->RotateTransform(static_cast<Gdiplus::REAL>(FRotationAngle));
        g->TranslateTransform(-cx, -cy);
    }
    // Opaque pictures ignore the unused alpha byte; pictures with alpha are premultiplied.
    Gdiplus::Bitmap source(FPicture.Width(), FPicture.Height(), FPicture.Width() * 4,
                           FPicture.HasAlpha() ? PixelFormat32bppPARGB : PixelFormat32bppRGB,
                           reinterpret_cast<BYTE*>(const_cast<std::uint32_t*>(FPicture.ScanLine(0))));
    Gdiplus::ImageAttributes attributes;
    // Scaling samples beyond the edges: mirrored pixels there keep the edges free of a seam.
    attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    if (FOpacity < 255) {
        Gdiplus::ColorMatrix matrix{};
        // Starts from the identity, which leaves colours alone, and then scales only alpha: an
        // opacity of 128 gives 128 / 255, about 0.5.
        for (int i = 0; i < 5; ++i) matrix.m[i][i] = 1.0f;
        matrix.m[3][3] = FOpacity / 255.0f;
        attributes.SetColorMatrix(&matrix);
    }
    for (const RECT& r : rects) {
        // Upper-left, upper-right and lower-left corners: exchanged sides mirror the picture.
        Gdiplus::Point corners[3] = {Gdiplus::Point(r.left, r.top), Gdiplus::Point(r.right, r.top), Gdiplus::Point(r.left, r.bottom)};
        // GDI+ derives the fourth corner from these three. A rectangle with left 100 and right 0
        // therefore draws the picture mirrored from side to side.
        g->DrawImage(&source, corners, 3, 0, 0, FPicture.Width(), FPicture.Height(), Gdiplus::UnitPixel, &attributes);
    }
}

void CImage::Paint(Ui::Canvas& Canvas) {
    const int w = Width(), h = Height();
    if (w <= 0 || h <= 0) return;
    // Everything is composed here and reaches the screen in one step at the end, so the
    // intermediate layers do not flicker.
    Ui::Bitmap composed(w, h);
    Ui::Canvas& target = composed.Canvas();
    target.FillRect(RECT{0, 0, w, h}, Color());
    // Having the parent paint is the costly part and is skipped when the picture hides everything
    // behind it. The filled colour then stays as the background.
    if (FTransparent && !Opaque() && Parent() && Parent()->HandleAllocated()) {
        // The parent paints itself into our buffer, shifted so that our part lands at (0, 0).
        POINT old{};
        ::SetViewportOrgEx(composed.DC(), -Left(), -Top(), &old);
        ::SendMessageW(Parent()->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(composed.DC()), PRF_CLIENT);
        ::SetViewportOrgEx(composed.DC(), old.x, old.y, nullptr);
    }
    DrawPicture(target);
    // The cache receives the picture alone, without the background colour or the parent's content
    // that composed already contains, which is why it is drawn a second time.
    if (FDrawCache) {
        FCache.SetSize(w, h);
        FCache.Clear();
        DrawPicture(FCache.Canvas());
    }
    Canvas.Draw(0, 0, composed);
}

// Screen readers and other accessibility clients are told that this control is a graphic.
long CImage::DefaultAccessibleRole() { return ROLE_SYSTEM_GRAPHIC; }

}  // namespace Vel
