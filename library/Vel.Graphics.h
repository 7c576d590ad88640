#pragma once
// Where a picture goes in a rectangle: the draw modes of the picture control (Vel.Visual.Image).
#include "Ui.Properties.h"
#include <windows.h>
#include <vector>

namespace Vel {

// Fill: cover the rectangle keeping the aspect ratio (at the top-left); Fit: fit inside keeping it
// (top-left); Stretch: exactly the rectangle; Center: natural size, centred; CenterFill/CenterFit:
// Fill/Fit centred; Center3Fill: Fill with a third of the free space before the picture and two
// thirds after; Normal: natural size at the top-left; Tile: natural-size tiles covering the rectangle.
enum class TDrawMode { Fill, Fit, Stretch, Center, CenterFill, Center3Fill, CenterFit, Normal, Tile };
const Ui::EnumInfo& EnumInfoOf(TDrawMode);

// The rectangles a picture of Picture size is drawn into (one, or one per tile; none for an empty
// picture or rectangle).
std::vector<RECT> GetDrawModeRects(const RECT& Rect, SIZE Picture, TDrawMode Mode);
// The same, each grown by Inflation on every side and mirrored: FlipX exchanges left and right,
// FlipY top and bottom (a rectangle drawn that way shows the picture mirrored).
std::vector<RECT> PlacePicture(const RECT& Rect, SIZE Picture, TDrawMode Mode, int Inflation, bool FlipX, bool FlipY);

}  // namespace Vel
