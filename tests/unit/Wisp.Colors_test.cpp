#include "Wisp.Colors.h"
#include <gtest/gtest.h>
#include <windows.h>

using namespace Wisp;

namespace {

// Colours below are written as #RRGGBB for reading; the values are 0x00BBGGRR.
constexpr FXColor Rgb(std::uint32_t rrggbb) {
    return static_cast<FXColor>(((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16));
}

TEST(ColorChannels, SplitAndJoin) {
    const FXColor c = Rgb(0x0078D4);
    EXPECT_EQ(c, 13924352);
    EXPECT_EQ(RedOf(c), 0x00);
    EXPECT_EQ(GreenOf(c), 0x78);
    EXPECT_EQ(BlueOf(c), 0xD4);
    EXPECT_EQ(MakeColor(0x00, 0x78, 0xD4), c);
    EXPECT_EQ(MakeColor(-5, 300, 128), Rgb(0x00FF80));
}

TEST(ColorFunctions, ShiftColorLightness) {
    struct Case { FXColor color; int amount; FXColor expected; };
    const Case cases[] = {
        {Rgb(0xF0F0F0), 50, Rgb(0xFFFFFF)},   // clamped at 255
        {Rgb(0x0078D7), 50, Rgb(0x32AAFF)},   // the default accent, brightened
        {Rgb(0x32AAFF), 25, Rgb(0x4BC3FF)},   // hover accent
        {Rgb(0x32AAFF), -25, Rgb(0x1991E6)},  // press accent
        {Rgb(0x102030), -0x20, Rgb(0x000010)},  // clamped at 0
        {Rgb(0x123456), 0, Rgb(0x123456)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShiftColorLightness(c.color, c.amount), c.expected) << std::hex << c.color << " + " << c.amount;
}

TEST(ColorFunctions, ShiftColorLightnessResolvesSystemColours) {
    // A negative value names a system colour; channel arithmetic needs its RGB first.
    const FXColor window = static_cast<FXColor>(0xFF000000 | COLOR_WINDOW);
    const FXColor rgb = static_cast<FXColor>(::GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(ResolveColor(window), rgb);
    EXPECT_EQ(ShiftColorLightness(window, -10), ShiftColorLightness(rgb, -10));
    EXPECT_GE(ShiftColorLightness(window, -10), 0);
    EXPECT_EQ(ResolveColor(Rgb(0x123456)), Rgb(0x123456));
}

TEST(ColorFunctions, BlendColors) {
    struct Case { FXColor a, b; int amount; FXColor expected; };
    const Case cases[] = {
        {Rgb(0x000000), Rgb(0xFFFFFF), 128, Rgb(0x808080)},
        {Rgb(0x000000), Rgb(0xFFFFFF), 0, Rgb(0x000000)},
        {Rgb(0x000000), Rgb(0xFFFFFF), 255, Rgb(0xFFFFFF)},
        {Rgb(0x123456), Rgb(0xABCDEF), 0, Rgb(0x123456)},
        {Rgb(0x123456), Rgb(0xABCDEF), 255, Rgb(0xABCDEF)},
        // Towards darker: 255 + (100 * -255) / 255 = 155 exactly; 255 + (1 * -10) / 255 truncates to 255.
        {Rgb(0xFFFFFF), Rgb(0x000000), 100, Rgb(0x9B9B9B)},
        {Rgb(0xFFFFFF), Rgb(0xF5F5F5), 1, Rgb(0xFFFFFF)},
        // Channels move independently: red up, green down, blue unchanged.
        {Rgb(0x10F080), Rgb(0xF01080), 64, Rgb(0x48B880)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlendColors(c.a, c.b, c.amount), c.expected)
            << std::hex << c.a << " -> " << c.b << " by " << std::dec << c.amount;
}

TEST(ColorFunctions, ChannelAverageAndContrastText) {
    struct Case { FXColor background; int average; FXColor text; };
    const Case cases[] = {
        {Rgb(0x969696), 150, Rgb(0xF3F3F3)},  // at the threshold: light text
        {Rgb(0x979797), 151, Rgb(0x202020)},
        {Rgb(0x000000), 0, Rgb(0xF3F3F3)},
        {Rgb(0xFFFFFF), 255, Rgb(0x202020)},
        {Rgb(0x0078D4), (0x00 + 0x78 + 0xD4) / 3, Rgb(0xF3F3F3)},
        {Rgb(0xFF0001), (0xFF + 0x00 + 0x01) / 3, Rgb(0xF3F3F3)},  // 85 after truncation
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorChannelAverage(c.background), c.average) << std::hex << c.background;
        EXPECT_EQ(ContrastTextColor(c.background), c.text) << std::hex << c.background;
    }
}

}  // namespace
