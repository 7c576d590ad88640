/*
 * Checks the drawing, text layout and image placement helpers on small off-screen bitmaps. A
 * drawing test makes a white sheet, draws on its canvas and then looks at single pixels or at the
 * bounding box of the ink, while other tests compare the arcs, lines and rectangles that the
 * helpers compute. Line heights and wrap widths are measured on the same canvas, so those
 * expectations do not depend on fixed font metrics. The fixture initialises the application before
 * a bitmap is made, and a case that draws starts on a fresh sheet so that earlier ink cannot
 * count.
 */
#include <gtest/gtest.h>
#include "Ui.Application.h"
#include "Ui.Graphics.h"
#include "Wisp.Graphics.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Wisp::FXTextFlag;
using Wisp::FXTextFlags;

// A pixel reads as 0xAARRGGBB, so 0xFFFF0000 gives Red 255. The order of red and blue is the
// reverse of the 0x00BBGGRR colours used for fonts and brushes.
int Red(std::uint32_t bgra) { return (bgra >> 16) & 0xFF; }
int Green(std::uint32_t bgra) { return (bgra >> 8) & 0xFF; }
int Blue(std::uint32_t bgra) { return bgra & 0xFF; }
// The alpha byte is masked off, so 0x00FFFFFF counts as white too.
bool IsWhite(std::uint32_t bgra) { return (bgra & 0xFFFFFF) == 0xFFFFFF; }

// A white opaque bitmap with a black text font, as the controls' buffers are.
struct Sheet {
    Sheet(int w, int h) : Bitmap(w, h) {
        Bitmap.Clear(0xFFFFFFFF);
        Bitmap.Canvas().Font().SetName(L"Segoe UI");
        Bitmap.Canvas().Font().SetHeight(-16);
        Bitmap.Canvas().Font().SetColor(0);
    }
    Ui::Canvas& Canvas() { return Bitmap.Canvas(); }
    // The smallest rectangle holding every pixel that is not white, or empty.
    RECT Ink() {
        // Starts inverted so that the first inked pixel sets all four sides. With no ink on a 50
        // by 20 sheet it stays {50, 20, 0, 0}, and callers recognise that by left >= right.
        RECT r{Bitmap.Width(), Bitmap.Height(), 0, 0};
        for (int y = 0; y < Bitmap.Height(); ++y)
            for (int x = 0; x < Bitmap.Width(); ++x)
                if (!IsWhite(Bitmap.PixelBGRA(x, y))) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    // Right and bottom are exclusive: a single pixel at 3, 4 gives {3, 4, 4, 5}.
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
    Ui::Bitmap Bitmap;
};

class WispGraphics : public ::testing::Test {
protected:
    void SetUp() override { Ui::App().Initialize(); }
};

}  // namespace

TEST_F(WispGraphics, RoundRectCornersAreQuarterEllipsesInSquaresOfTheCornerValue) {
    struct Case {
        const char* name;
        RECT rect;
        Wisp::FXCorners corners;
        float expected[4][4];  // left, top, size, start angle per corner
    };
    // Corners run clockwise from the top left. With 12 on {10, 20, 110, 70} the right squares
    // start at 110 - 12 = 98 and the lower ones at 70 - 12 = 58. A value beyond the rectangle is
    // cut to its shorter side: 200 on 50 by 20 becomes 20, so the right squares start at 30.
    const Case cases[] = {
        {"uniform 12", {10, 20, 110, 70}, Wisp::FXCorners(12),
         {{10, 20, 12, 180}, {98, 20, 12, 270}, {98, 58, 12, 0}, {10, 58, 12, 90}}},
        {"mixed, square top-left", {0, 0, 40, 30}, Wisp::FXCorners(0, 8, 16, 4),
         {{0, 0, 0, 180}, {32, 0, 8, 270}, {24, 14, 16, 0}, {0, 26, 4, 90}}},
        {"larger than the rectangle", {0, 0, 50, 20}, Wisp::FXCorners(200),
         {{0, 0, 20, 180}, {30, 0, 20, 270}, {30, 0, 20, 0}, {0, 0, 20, 90}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto arcs = Wisp::RoundRectArcs(c.rect, c.corners);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(arcs[i].Left, c.expected[i][0]) << "corner " << i;
            EXPECT_FLOAT_EQ(arcs[i].Top, c.expected[i][1]) << "corner " << i;
            EXPECT_FLOAT_EQ(arcs[i].Size, c.expected[i][2]) << "corner " << i;
            EXPECT_FLOAT_EQ(arcs[i].StartAngle, c.expected[i][3]) << "corner " << i;
        }
    }
}

TEST_F(WispGraphics, RoundRectFillsInsideTheRoundedOutlineAndLeavesTheCornersAlone) {
    const Wisp::FXColor red = Ui::MakeColor(220, 0, 0);
    struct Case {
        int corner;
        bool cornerPixelFilled;
    };
    for (const Case c : {Case{20, false}, Case{0, true}}) {
        SCOPED_TRACE(c.corner);
        Sheet sheet(60, 40);
        Wisp::GPRoundRect(sheet.Canvas(), RECT{0, 0, 60, 40}, Wisp::FXCorners(c.corner), Wisp::GPBrush{red, 255}, std::nullopt);
        // This pixel and the next one mirror each other in the 60 by 40 sheet, so two opposite
        // corners are covered.
        EXPECT_EQ(!IsWhite(sheet.Bitmap.PixelBGRA(1, 1)), c.cornerPixelFilled);
        EXPECT_EQ(!IsWhite(sheet.Bitmap.PixelBGRA(58, 38)), c.cornerPixelFilled);
        const std::uint32_t centre = sheet.Bitmap.PixelBGRA(30, 20);
        EXPECT_EQ(Red(centre), 220);
        EXPECT_EQ(Green(centre), 0);
        EXPECT_GT(Red(sheet.Bitmap.PixelBGRA(30, 1)), 200);  // the straight edges are filled
    }
}

TEST_F(WispGraphics, AnOutlineIsNotCutOffAtTheRectangleAndAFillCanBeTranslucent) {
    Sheet sheet(60, 50);
    // A 4-pixel pen centred on the edge reaches 2 pixels outside the rectangle.
    Wisp::GPRoundRect(sheet.Canvas(), RECT{10, 10, 50, 40}, Wisp::FXCorners(0), std::nullopt, Wisp::GPPen{0, 4, 255});
    // The pen covers y from 8 to 12 around the top edge at 10, so row 9 is outside the rectangle
    // and row 11 inside, both inked.
    EXPECT_FALSE(IsWhite(sheet.Bitmap.PixelBGRA(30, 9)));
    EXPECT_FALSE(IsWhite(sheet.Bitmap.PixelBGRA(30, 11)));
    EXPECT_TRUE(IsWhite(sheet.Bitmap.PixelBGRA(30, 25)));  // no brush: the inside stays
    EXPECT_TRUE(IsWhite(sheet.Bitmap.PixelBGRA(30, 5)));

    Sheet translucent(20, 20);
    // Over white, green becomes 255 * (255 - 128) / 255 = 127, while red stays 255 because both
    // colours have it in full. The tolerance of 2 below allows for rounding.
    Wisp::GPFillRect(translucent.Canvas(), RECT{0, 0, 20, 20}, Ui::MakeColor(255, 0, 0), 128);
    const std::uint32_t p = translucent.Bitmap.PixelBGRA(10, 10);
    EXPECT_EQ(Red(p), 255);
    EXPECT_NEAR(Green(p), 127, 2);
    EXPECT_NEAR(Blue(p), 127, 2);
}

TEST_F(WispGraphics, EllipseStaysInsideItsRectangle) {
    Sheet sheet(40, 40);
    Wisp::GPEllipse(sheet.Canvas(), RECT{0, 0, 40, 40}, Wisp::GPBrush{0, 255}, std::nullopt);
    EXPECT_FALSE(IsWhite(sheet.Bitmap.PixelBGRA(20, 20)));
    EXPECT_FALSE(IsWhite(sheet.Bitmap.PixelBGRA(20, 1)));
    // The radius is 20, and this pixel is about 25 from the centre, so it must stay white. The
    // pixel at 20, 1 is less than 19 away and is filled.
    EXPECT_TRUE(IsWhite(sheet.Bitmap.PixelBGRA(2, 2)));
    EXPECT_TRUE(IsWhite(sheet.Bitmap.PixelBGRA(37, 37)));
}

TEST_F(WispGraphics, FitFontHeightFindsTheLargestHeightThatFits) {
    struct Case {
        const wchar_t* text;
        int width, height;
    };
    for (const Case c : {Case{L"Hello", 200, 40}, Case{L"Hello", 40, 200}, Case{L"W", 30, 30}, Case{L"A much longer caption", 120, 60}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Sheet sheet(10, 10);
        Ui::Canvas& canvas = sheet.Canvas();
        // Heights are negative here, so height - 1 is one unit larger. The helper also leaves the
        // canvas font at the height it returns, and the first measurement below relies on that.
        const int height = Wisp::FitFontHeight(canvas, c.text, c.width, c.height);
        ASSERT_LT(height, 0);
        EXPECT_EQ(canvas.Font().Height(), height);
        SIZE size = canvas.TextExtent(c.text);
        EXPECT_LE(size.cx, c.width);
        EXPECT_LE(size.cy, c.height);
        // One unit larger no longer fits.
        canvas.Font().SetHeight(height - 1);
        size = canvas.TextExtent(c.text);
        EXPECT_TRUE(size.cx > c.width || size.cy > c.height);
    }
    // Nothing fits a 1 x 1 box: the search stops at the smallest height.
    Sheet sheet(10, 10);
    // The result -1 does not promise a fit, so a caller with a tiny box must expect text that
    // overflows.
    EXPECT_EQ(Wisp::FitFontHeight(sheet.Canvas(), L"Hello", 1, 1), -1);
}

TEST_F(WispGraphics, WrappedTextFillsLinesGreedilyByWholeWords) {
    Sheet sheet(10, 10);
    Ui::Canvas& canvas = sheet.Canvas();
    const int lineHeight = canvas.TextHeight(L"|");
    // The trailing space is measured too, because a wrapped line keeps the space after its last
    // word. The width then holds exactly two words, and "gamma" has to move down.
    const int width = canvas.TextWidth(L"alpha beta ");
    const RECT rect{0, 0, width, 400};
    struct Case {
        const wchar_t* name;
        const wchar_t* text;
        std::vector<std::wstring> lines;
    };
    // Break characters are dropped from the lines, while spaces at a wrap stay. In "ab cd\ref" the
    // escape is a lone CR followed by "ef", so CR breaks a line without LF as well.
    const Case cases[] = {
        {L"greedy", L"alpha beta gamma", {L"alpha beta ", L"gamma"}},
        {L"two words a line", L"alpha beta alpha beta alpha", {L"alpha beta ", L"alpha beta ", L"alpha"}},
        {L"CR LF is one break", L"alpha\r\nbeta", {L"alpha", L"beta"}},
        {L"LF alone breaks", L"alpha\nbeta", {L"alpha", L"beta"}},
        {L"two LFs leave an empty line", L"alpha\n\nbeta", {L"alpha", L"", L"beta"}},
        {L"break inside a line", L"ab cd\ref", {L"ab cd", L"ef"}},
        // A word wider than the rectangle takes a line of its own without an empty line before it.
        {L"over-wide first word", L"alphabetagammadelta x", {L"alphabetagammadelta ", L"x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Wisp::FXTextLayout layout = Wisp::LayoutTextRect(canvas, rect, c.text, FXTextFlags{FXTextFlag::WordWrap}, 0);
        ASSERT_TRUE(layout.Wrapped);
        std::vector<std::wstring> lines;
        for (const auto& line : layout.Lines) lines.push_back(line.Text);
        EXPECT_EQ(lines, c.lines);
        // An empty line counts at full height, so "alpha\n\nbeta" is three lines high.
        EXPECT_EQ(layout.TotalHeight, lineHeight * static_cast<int>(c.lines.size()));
    }
}

TEST_F(WispGraphics, MeasureTextRectGivesTheBlockOfTheWrappedLines) {
    Sheet sheet(10, 10);
    Ui::Canvas& canvas = sheet.Canvas();
    const int lineHeight = canvas.TextHeight(L"|");
    const int width = canvas.TextWidth(L"alpha beta ");
    const RECT rect{10, 20, 10 + width + 8, 220};  // InnerMargin 4 leaves exactly "alpha beta "
    const std::wstring text = L"alpha beta gamma";
    struct Case {
        const char* name;
        FXTextFlags flags;
        int top;
    };
    const int inner = 200 - 8;  // height after the margin
    // The text wraps to two lines, so half the block is one line height. With a line height of 21
    // and 192 inside the margin, the top is 24 when top-aligned, 24 + 96 - 21 = 99 when centred
    // and 24 + 192 - 42 = 174 at the bottom.
    const Case cases[] = {
        {"top", FXTextFlags{FXTextFlag::WordWrap}, 24},
        {"centred", FXTextFlags{FXTextFlag::WordWrap, FXTextFlag::VerticalCenter},
         24 + static_cast<int>(std::lround(inner / 2.0 - lineHeight))},
        {"bottom", FXTextFlags{FXTextFlag::WordWrap, FXTextFlag::Bottom}, 24 + inner - 2 * lineHeight},
        {"auto wraps a text too wide", FXTextFlags{FXTextFlag::Auto}, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RECT r = Wisp::MeasureTextRect(canvas, rect, text, c.flags, 4);
        EXPECT_EQ(r.left, 14);
        EXPECT_EQ(r.right, 10 + width + 4);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.bottom, c.top + 2 * lineHeight);
    }
    // Unwrapped text (Auto with room to spare, or no flags): the rectangle less the margin.
    for (FXTextFlags flags : {FXTextFlags{FXTextFlag::Auto}, FXTextFlags{}}) {
        const RECT r = Wisp::MeasureTextRect(canvas, RECT{0, 0, 500, 100}, text, flags, 3);
        EXPECT_EQ(r.left, 3);
        EXPECT_EQ(r.top, 3);
        EXPECT_EQ(r.right, 497);
        EXPECT_EQ(r.bottom, 97);
    }
}

TEST_F(WispGraphics, DrawTextRectAlignsSingleLinesAndWrappedLines) {
    struct Case {
        const char* name;
        FXTextFlags flags;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"left top", FXTextFlags{}, L"Hello"},
        {"right bottom", FXTextFlags{FXTextFlag::Right, FXTextFlag::Bottom}, L"Hello"},
        {"centred", FXTextFlags{FXTextFlag::Center, FXTextFlag::VerticalCenter}, L"Hello"},
        {"wrapped right", FXTextFlags{FXTextFlag::WordWrap, FXTextFlag::Right}, L"Hi there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet sheet(200, 100);
        Wisp::DrawTextRect(sheet.Canvas(), RECT{0, 0, 200, 100}, c.text, c.flags, 5);
        const RECT ink = sheet.Ink();
        // Stops the case if nothing was drawn, because the inverted empty rectangle would pass
        // both margin checks below.
        ASSERT_LT(ink.left, ink.right) << "nothing drawn";
        EXPECT_GE(ink.left, 5);
        EXPECT_LE(ink.right, 195);
        if (c.flags.Contains(FXTextFlag::Right)) {
            EXPECT_GT(ink.right, 185);
        } else if (c.flags.Contains(FXTextFlag::Center)) {
            EXPECT_NEAR((ink.left + ink.right) / 2, 100, 4);
            // The vertical tolerance is wider because the ink of "Hello" has no descenders and so
            // does not fill the height of its text line evenly.
            EXPECT_NEAR((ink.top + ink.bottom) / 2, 50, 6);
        } else {
            EXPECT_LT(ink.left, 10);
            EXPECT_LT(ink.top, 15);
        }
        if (c.flags.Contains(FXTextFlag::Bottom)) {
            EXPECT_GT(ink.bottom, 80);
        }
    }
    // Nothing for an empty text.
    Sheet empty(50, 20);
    Wisp::DrawTextRect(empty.Canvas(), RECT{0, 0, 50, 20}, L"", FXTextFlags{FXTextFlag::WordWrap}, 0);
    EXPECT_GE(empty.Ink().left, empty.Ink().right);
}

TEST_F(WispGraphics, AmpersandsAreDrawnLiterallyUnlessAcceleratorsAreShown) {
    Sheet literal(200, 40), accel(200, 40);
    // Without the flag all four ampersands appear; with it each pair stands for one, as in menu
    // captions.
    Wisp::DrawTextRect(literal.Canvas(), RECT{0, 0, 200, 40}, L"&&&&File", FXTextFlags{}, 0);
    Wisp::DrawTextRect(accel.Canvas(), RECT{0, 0, 200, 40}, L"&&&&File", FXTextFlags{FXTextFlag::ShowAccelChar}, 0);
    const RECT a = literal.Ink(), b = accel.Ink();
    // Four ampersands against two.
    EXPECT_GT(a.right - a.left, b.right - b.left + 5);
}

TEST_F(WispGraphics, ImagesArePlacedByMode) {
    struct Case {
        const char* name;
        Wisp::FXImageMode mode;
        SIZE size;
        RECT expected;
    };
    const RECT box{10, 10, 90, 80};  // 80 x 70
    // CenterFit scales by the smaller ratio and centres the rest. 512 by 512 becomes 70 by 70 with
    // left = 10 + (80 - 70) / 2 = 15; 160 by 40 becomes 80 by 20 with top = 10 + (70 - 20) / 2 =
    // 35. Small pictures are enlarged as well: 8 by 7 grows tenfold and fills the box.
    const Case cases[] = {
        {"a square logo fits the height, centred", Wisp::FXImageMode::CenterFit, {512, 512}, {15, 10, 85, 80}},
        {"a wide picture fits the width, centred", Wisp::FXImageMode::CenterFit, {160, 40}, {10, 35, 90, 55}},
        {"a small picture grows", Wisp::FXImageMode::CenterFit, {8, 7}, {10, 10, 90, 80}},
        {"fit keeps the top-left", Wisp::FXImageMode::Fit, {512, 512}, {10, 10, 80, 80}},
        {"stretch", Wisp::FXImageMode::Stretch, {5, 5}, {10, 10, 90, 80}},
        {"centre at natural size", Wisp::FXImageMode::Center, {20, 10}, {40, 40, 60, 50}},
        {"normal", Wisp::FXImageMode::Normal, {20, 10}, {10, 10, 30, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RECT r = Wisp::PlaceImageInRect(box, c.size, c.mode);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
    // Drawn: the picture covers only its place.
    Ui::Bitmap picture(10, 10);
    picture.Clear(0xFF0000FF);  // opaque blue
    Sheet sheet(100, 100);
    // No mode is passed, and the result is a centred fit: the square picture becomes 60 by 60 and
    // covers x from 20 to 80.
    Wisp::DrawImageInRect(sheet.Canvas(), RECT{0, 20, 100, 80}, picture);
    EXPECT_EQ(sheet.Bitmap.PixelBGRA(50, 50) & 0xFFFFFF, 0x0000FFu);
    EXPECT_TRUE(IsWhite(sheet.Bitmap.PixelBGRA(10, 50)));  // left of the 60 x 60 square
}

TEST_F(WispGraphics, AlphaDrawBlendsWithAConstantAlpha) {
    Ui::Bitmap source(10, 10);
    source.Clear(0xFFFF0000);  // red
    for (int alpha : {0, 64, 128, 255}) {
        SCOPED_TRACE(alpha);
        Sheet sheet(10, 10);
        // Only the left five columns are drawn, so column 7 shows whether the blend spills over.
        // At alpha 64 green falls to 255 - 64 = 191, and at 0 the sheet stays white.
        Wisp::AlphaDraw(sheet.Canvas(), RECT{0, 0, 5, 10}, source, RECT{0, 0, 5, 10}, static_cast<BYTE>(alpha));
        const std::uint32_t blended = sheet.Bitmap.PixelBGRA(2, 2);
        EXPECT_EQ(Red(blended), 255);
        EXPECT_NEAR(Green(blended), 255 - alpha, 2);
        EXPECT_TRUE(IsWhite(sheet.Bitmap.PixelBGRA(7, 2)));  // outside the destination
    }
}

TEST_F(WispGraphics, DrawBorderOutlinesInsideTheRectangle) {
    for (int round : {0, 10}) {
        SCOPED_TRACE(round);
        Sheet sheet(40, 30);
        Wisp::DrawBorder(sheet.Canvas(), RECT{0, 0, 40, 30}, Ui::MakeColor(0, 128, 0), 2, round);
        // The exact colour in column 0 shows that the border lies wholly inside the rectangle,
        // unlike the GPRoundRect pen, which is centred on the edge.
        EXPECT_EQ(sheet.Bitmap.PixelBGRA(0, 15) & 0xFFFFFF, 0x008000u);  // left edge, inside
        EXPECT_EQ(sheet.Bitmap.PixelBGRA(20, 0) & 0xFFFFFF, 0x008000u);
        EXPECT_TRUE(IsWhite(sheet.Bitmap.PixelBGRA(20, 15)));  // clear inside
        // A rounded border leaves the corner pixel white, while a square one paints it.
        EXPECT_EQ(IsWhite(sheet.Bitmap.PixelBGRA(0, 0)), round > 0);
    }
}
