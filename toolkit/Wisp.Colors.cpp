#include "Wisp.Colors.h"
#include <windows.h>
#include <algorithm>

namespace Wisp {

FXColor ResolveColor(FXColor Color) {
    if (Color >= 0) return Color;
    return static_cast<FXColor>(::GetSysColor(Color & 0xFF));
}

std::uint8_t RedOf(FXColor Color) { return static_cast<std::uint8_t>(Color & 0xFF); }
std::uint8_t GreenOf(FXColor Color) { return static_cast<std::uint8_t>((Color >> 8) & 0xFF); }
std::uint8_t BlueOf(FXColor Color) { return static_cast<std::uint8_t>((Color >> 16) & 0xFF); }

FXColor MakeColor(int R, int G, int B) {
    auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    return clamp(R) | (clamp(G) << 8) | (clamp(B) << 16);
}

FXColor ShiftColorLightness(FXColor Color, int Amount) {
    const FXColor c = ResolveColor(Color);
    return MakeColor(RedOf(c) + Amount, GreenOf(c) + Amount, BlueOf(c) + Amount);
}

FXColor BlendColors(FXColor A, FXColor B, int Amount) {
    // C++ integer division truncates toward zero, as wanted for darkening blends.
    auto mix = [Amount](int a, int b) { return a + (Amount * (b - a)) / 255; };
    return MakeColor(mix(RedOf(A), RedOf(B)), mix(GreenOf(A), GreenOf(B)), mix(BlueOf(A), BlueOf(B)));
}

int ColorChannelAverage(FXColor Color) {
    return (RedOf(Color) + GreenOf(Color) + BlueOf(Color)) / 3;
}

FXColor ContrastTextColor(FXColor Background) {
    return ColorChannelAverage(Background) <= 150 ? 0xF3F3F3 : 0x202020;
}

}  // namespace Wisp
