/*
 * Computes where a picture is drawn in a rectangle, as arithmetic only, without drawing. The
 * ratios of rectangle to picture size give the scale: the larger covers the rectangle, the smaller
 * fits inside it. PlacePicture takes the rectangles found for a mode, then grows and mirrors each
 * one. Results may reach outside the target, so a caller that must stay inside has to clip.
 */
#include "Vel.Graphics.h"
#include <algorithm>
#include <cmath>
#include <utility>

namespace Vel {

const Ui::EnumInfo& EnumInfoOf(TDrawMode) {
    // Same order as the TDrawMode enumerators; keep both in step.
    static const Ui::EnumInfo info(L"TDrawMode", {L"Fill", L"Fit", L"Stretch", L"Center", L"CenterFill", L"Center3Fill",
                                                  L"CenterFit", L"Normal", L"Tile"});
    return info;
}

namespace {

SIZE Scaled(SIZE picture, double scale) {
    return SIZE{static_cast<LONG>(std::lround(picture.cx * scale)), static_cast<LONG>(std::lround(picture.cy * scale))};
}

RECT At(LONG left, LONG top, SIZE size) { return RECT{left, top, left + size.cx, top + size.cy}; }

}  // namespace

std::vector<RECT> GetDrawModeRects(const RECT& Rect, SIZE Picture, TDrawMode Mode) {
    const LONG w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
    // Also keeps the divisions below from dividing by zero and the tile loops from never
    // advancing.
    if (Picture.cx <= 0 || Picture.cy <= 0 || w <= 0 || h <= 0) return {};
    const double sx = static_cast<double>(w) / Picture.cx, sy = static_cast<double>(h) / Picture.cy;
    switch (Mode) {
    case TDrawMode::Stretch: return {Rect};
    case TDrawMode::Normal: return {At(Rect.left, Rect.top, Picture)};
    case TDrawMode::Center: return {At(Rect.left + (w - Picture.cx) / 2, Rect.top + (h - Picture.cy) / 2, Picture)};
    case TDrawMode::Fill: return {At(Rect.left, Rect.top, Scaled(Picture, std::max(sx, sy)))};
    case TDrawMode::Fit: return {At(Rect.left, Rect.top, Scaled(Picture, std::min(sx, sy)))};
    case TDrawMode::CenterFill:
    case TDrawMode::CenterFit: {
        // A 200x100 picture in a 100x100 rectangle has ratios 0.5 and 1. CenterFill scales by 1
        // and starts at (100 - 200) / 2 = -50; CenterFit scales by 0.5 to 100x50 and starts 25
        // down.
        const SIZE s = Scaled(Picture, Mode == TDrawMode::CenterFill ? std::max(sx, sy) : std::min(sx, sy));
        return {At(Rect.left + (w - s.cx) / 2, Rect.top + (h - s.cy) / 2, s)};
    }
    case TDrawMode::Center3Fill: {
        const SIZE s = Scaled(Picture, std::max(sx, sy));
        // The free space is zero or negative apart from rounding: 100 - 200 gives an offset of
        // -33.
        return {At(Rect.left + static_cast<LONG>(std::lround((w - s.cx) / 3.0)),
                   Rect.top + static_cast<LONG>(std::lround((h - s.cy) / 3.0)), s)};
    }
    case TDrawMode::Tile: {
        std::vector<RECT> tiles;
        // Tiles at the right and bottom edges keep their full size: 40 wide in 100 gives 0, 40 and
        // 80, the last ending at 120.
        for (LONG y = Rect.top; y < Rect.bottom; y += Picture.cy)
            for (LONG x = Rect.left; x < Rect.right; x += Picture.cx) tiles.push_back(At(x, y, Picture));
        return tiles;
    }
    }
    return {};
}

std::vector<RECT> PlacePicture(const RECT& Rect, SIZE Picture, TDrawMode Mode, int Inflation, bool FlipX, bool FlipY) {
    std::vector<RECT> rects = GetDrawModeRects(Rect, Picture, Mode);
    for (RECT& r : rects) {
        r.left -= Inflation;
        r.top -= Inflation;
        r.right += Inflation;
        r.bottom += Inflation;
        // Swapped only after growing; on exchanged edges the same additions would shrink the
        // rectangle.
        if (FlipX) std::swap(r.left, r.right);
        if (FlipY) std::swap(r.top, r.bottom);
    }
    return rects;
}

}  // namespace Vel
