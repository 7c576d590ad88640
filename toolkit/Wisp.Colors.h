#pragma once
// Colour arithmetic over 0x00BBGGRR colour values.
#include "Wisp.Types.h"

namespace Wisp {

// A system colour (negative value) becomes its current RGB; any other value is returned as is.
FXColor ResolveColor(FXColor Color);

std::uint8_t RedOf(FXColor Color);
std::uint8_t GreenOf(FXColor Color);
std::uint8_t BlueOf(FXColor Color);
FXColor MakeColor(int R, int G, int B);  // each channel clamped to 0..255

// Adds the signed Amount to each channel of the resolved colour.
FXColor ShiftColorLightness(FXColor Color, int Amount);
// Amount 0 gives A, 255 gives B. System colours are not resolved.
FXColor BlendColors(FXColor A, FXColor B, int Amount);
// (R + G + B) / 3 of the raw value.
int ColorChannelAverage(FXColor Color);
// Light text on dark backgrounds, dark text on light ones.
FXColor ContrastTextColor(FXColor Background);

}  // namespace Wisp
