/*
 * Checks image decoding, canvas drawing, text measuring, font fallback and colour conversion. The
 * decoding tests feed the two embedded images through Bytes and compare single pixels, with
 * Channel picking one colour out of a packed value. The drawing tests paint on an in-memory bitmap
 * through its canvas and then read the bitmap back, so no window is needed. The font tests ask GDI
 * which face a font handle really draws with and compare that with what the font object reports.
 */
#include <gtest/gtest.h>
#include "Core.Files.h"
#include "Core.Strings.h"
#include "Ui.Graphics.h"
#include <objidl.h>
#include <gdiplus.h>
#include <cstdlib>
#include <string>

namespace {

// 2 x 1 PNG: opaque red, then blue at alpha 128.
const unsigned char PngBytes[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xF4, 0x22, 0x7F, 0x8A, 0x00, 0x00, 0x00,
    0x0E, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x42, 0x0D, 0x00, 0x0F, 0x7A, 0x03,
    0x7E, 0x77, 0xE9, 0x7F, 0x97, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82
};
// 8 x 8 JPEG, all rgb(0, 200, 0).
const unsigned char JpegBytes[] = {
    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01,
    0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x02, 0x01, 0x01, 0x01, 0x02,
    0x02, 0x02, 0x02, 0x02, 0x04, 0x03, 0x02, 0x02, 0x02, 0x02, 0x05, 0x04, 0x04, 0x03, 0x04, 0x06, 0x05, 0x06,
    0x06, 0x06, 0x05, 0x06, 0x06, 0x06, 0x07, 0x09, 0x08, 0x06, 0x07, 0x09, 0x07, 0x06, 0x06, 0x08, 0x0B, 0x08,
    0x09, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x06, 0x08, 0x0B, 0x0C, 0x0B, 0x0A, 0x0C, 0x09, 0x0A, 0x0A, 0x0A, 0xFF,
    0xDB, 0x00, 0x43, 0x01, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x05, 0x03, 0x03, 0x05, 0x0A, 0x07, 0x06, 0x07,
    0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A,
    0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A,
    0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0xFF, 0xC0, 0x00, 0x11,
    0x08, 0x00, 0x08, 0x00, 0x08, 0x03, 0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xC4, 0x00,
    0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x06, 0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xC4, 0x00, 0x14, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0xFF, 0xC4, 0x00, 0x14, 0x11, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x0C, 0x03,
    0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00, 0x26, 0x3D, 0xC5, 0x7B, 0xFF, 0xD9
};

// The length is passed along because the image data contains zero bytes: a view built from the
// pointer alone would end at the first of them. The view owns nothing, which is fine for the
// constant arrays above.
std::string_view Bytes(const unsigned char* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// Shift 24 gives alpha, 16 red, 8 green and 0 blue. The mask drops the channels above the wanted
// one: 0xFFFF0000 shifted by 16 is 0xFFFF, and masking leaves red 255.
int Channel(std::uint32_t bgra, int shift) { return static_cast<int>((bgra >> shift) & 0xFF); }

}  // namespace

TEST(UiGraphics, PngAndJpegDecodeIntoPremultipliedBitmaps) {
    const Ui::Bitmap png = Ui::LoadImageFromMemory(Bytes(PngBytes, sizeof(PngBytes)));
    // The size checks are ASSERTs, so a wrong size ends the test before pixels outside the image
    // are read.
    ASSERT_EQ(png.Width(), 2);
    ASSERT_EQ(png.Height(), 1);
    EXPECT_TRUE(png.HasAlpha());
    EXPECT_EQ(png.PixelBGRA(0, 0), 0xFFFF0000u);  // AARRGGBB: opaque red
    const std::uint32_t blue = png.PixelBGRA(1, 0);
    EXPECT_EQ(Channel(blue, 24), 128);
    // Full blue times alpha is 255 * 128 / 255 = 128; unpremultiplied data would show 255 here.
    // The tolerance of 1 allows for rounding.
    EXPECT_NEAR(Channel(blue, 0), 128, 1);  // premultiplied
    EXPECT_EQ(Channel(blue, 16), 0);

    const Ui::Bitmap jpeg = Ui::LoadImageFromMemory(Bytes(JpegBytes, sizeof(JpegBytes)));
    ASSERT_EQ(jpeg.Width(), 8);
    const std::uint32_t green = jpeg.PixelBGRA(4, 4);
    EXPECT_EQ(Channel(green, 24), 255);
    // JPEG is lossy, so the colour may be off by a few steps, while alpha must be exactly 255.
    EXPECT_NEAR(Channel(green, 8), 200, 6);
    EXPECT_NEAR(Channel(green, 16), 0, 6);

    // The same from a file.
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends its result with a backslash, so the file name can be appended directly.
    const std::wstring path = std::wstring(temp) + L"vels_graphics_test.png";
    Core::WriteFileBytes(path, Bytes(PngBytes, sizeof(PngBytes)));
    // EXPECT does not leave the test on a mismatch, so the temporary file is still deleted
    // afterwards.
    EXPECT_EQ(Ui::LoadImageFromFile(path).PixelBGRA(0, 0), 0xFFFF0000u);
    ::DeleteFileW(path.c_str());
}

TEST(UiGraphics, DataThatIsNoImageIsAClearError) {
    // Three ways to fail: no data, data of another kind, and a PNG cut off after 20 bytes, which
    // starts correctly but cannot be completed.
    for (std::string_view bad : {std::string_view(""), std::string_view("not an image at all"), Bytes(PngBytes, 20)}) {
        try {
            Ui::LoadImageFromMemory(bad);
            // Reached only if the load did not throw; it records the failure and lets the loop go
            // on to the next input.
            ADD_FAILURE() << "no error for " << bad.size() << " bytes";
        } catch (const Core::Exception& e) {
            // The search is case-sensitive, so the message must contain "image" in lower case.
            EXPECT_NE(e.Message().find(L"image"), std::wstring::npos);
        }
    }
    EXPECT_THROW(Ui::LoadImageFromResource(L"NO_SUCH_IMAGE"), Core::Exception);
    EXPECT_THROW(Ui::LoadImageFromFile(L"C:\\no\\such\\file.png"), Core::Exception);
}

// The steps share one 10 x 10 target, and each paints a different area. Pixel (5, 5) has to stay
// white until the last step, because the final blend is calculated against white.
TEST(UiGraphics, CanvasDrawsOnBitmapsAndBlendsAlpha) {
    Ui::Bitmap target(10, 10);
    Ui::Canvas& canvas = target.Canvas();
    canvas.FillRect(RECT{0, 0, 10, 10}, Ui::MakeColor(255, 255, 255));
    // The right and bottom edges are exclusive: this covers pixels 2 and 3 in both directions, so
    // (3, 3) is inside and (5, 5) outside.
    canvas.FillRect(RECT{2, 2, 4, 4}, Ui::MakeColor(0, 0, 255));
    // The mask leaves alpha out of the comparison; only the colour matters on this opaque target.
    EXPECT_EQ(target.PixelBGRA(3, 3) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(target.PixelBGRA(5, 5) & 0xFFFFFF, 0xFFFFFFu);
    // Pixel returns a COLORREF, laid out as 0x00BBGGRR, so blue is 0xFF0000 here but 0x0000FF
    // through PixelBGRA.
    EXPECT_EQ(static_cast<COLORREF>(canvas.Pixel(3, 3)), RGB(0, 0, 255));

    // A premultiplied half-transparent black over white gives mid grey.
    Ui::Bitmap overlay(4, 4);
    overlay.SetHasAlpha(true);
    overlay.Clear(0x80000000);
    canvas.Draw(6, 6, overlay);
    // Source plus what shows through: 0 + 255 * (255 - 128) / 255 = 127.
    EXPECT_NEAR(Channel(target.PixelBGRA(7, 7), 0), 127, 2);
    // Constant alpha on an opaque bitmap.
    Ui::Bitmap red(2, 2);
    red.Clear(0xFFFF0000);
    canvas.Draw(0, 8, red, 128);
    // Red is 255 in both the source and the white below, so blending keeps it: 128 + 127 = 255.
    // Green exists only in the white and falls to 127.
    EXPECT_NEAR(Channel(target.PixelBGRA(0, 8), 16), 255, 1);
    EXPECT_NEAR(Channel(target.PixelBGRA(0, 8), 8), 127, 2);

    // GDI+ on the canvas's DC draws too.
    Ui::GdiplusScope gdiplus;
    {
        // The inner block destroys the Graphics before the pixel is read, so its drawing is
        // finished, and before the GDI+ scope declared above it ends.
        auto graphics = canvas.CreateGraphics();
        Gdiplus::SolidBrush brush(Gdiplus::Color(255, 0, 255, 0));
        graphics->FillRectangle(&brush, 8, 0, 2, 2);
    }
    EXPECT_EQ(target.PixelBGRA(9, 1) & 0xFFFFFF, 0x00FF00u);

    // GDI+ straight into the bitmap's pixels (the premultiplied layer for smoothed shapes; Wine's
    // GDI+ does not smooth, so only the shape itself is checked here).
    Ui::Bitmap layer(10, 10);
    {
        // Nothing here calls SetHasAlpha on the layer, so the HasAlpha check after the block
        // depends on this wrapper. Its block also ends before the pixels are read.
        Ui::BitmapGraphics graphics(layer);
        Gdiplus::SolidBrush brush(Gdiplus::Color(128, 0, 0, 255));  // half-transparent blue
        graphics->FillEllipse(&brush, 0, 0, 10, 10);
    }
    EXPECT_TRUE(layer.HasAlpha());
    EXPECT_EQ(layer.PixelBGRA(0, 0), 0u);  // the corner stays transparent
    const std::uint32_t middle = layer.PixelBGRA(5, 5);
    EXPECT_NEAR(Channel(middle, 24), 128, 1);
    EXPECT_NEAR(Channel(middle, 0), 128, 1);  // premultiplied
    canvas.Draw(0, 0, layer);
    EXPECT_NEAR(Channel(target.PixelBGRA(5, 5), 0), 255, 1);   // blue over white stays full blue
    EXPECT_NEAR(Channel(target.PixelBGRA(5, 5), 16), 127, 2);  // red halved
}

TEST(UiGraphics, TextIsMeasuredAndDrawnInTheCanvasFont) {
    Ui::Bitmap target(200, 40);
    Ui::Canvas& canvas = target.Canvas();
    canvas.FillRect(RECT{0, 0, 200, 40}, Ui::clWhite);
    // As in LOGFONT, a negative height asks for a character height in pixels, without the internal
    // leading.
    canvas.Font().SetHeight(-16);
    const SIZE small = canvas.TextExtent(L"Install");
    canvas.Font().SetHeight(-28);
    const SIZE large = canvas.TextExtent(L"Install");
    EXPECT_GT(small.cx, 0);
    EXPECT_GT(large.cx, small.cx);
    EXPECT_GT(large.cy, small.cy);
    // An empty text still has a line height, so callers can lay out blank lines.
    EXPECT_GT(canvas.TextExtent(L"").cy, 0);
    canvas.Brush().SetStyle(Ui::BrushStyle::Clear);
    canvas.Font().SetColor(Ui::clBlack);
    canvas.DrawString(2, 2, L"WWW");
    int dark = 0;
    // One channel is enough to find black glyphs on white. The scanned 60 x 30 area starts at the
    // corner and contains the text drawn at (2, 2).
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 30; ++y)
            if ((target.PixelBGRA(x, y) & 0xFF) < 128) ++dark;
    EXPECT_GT(dark, 20);
    RECT box{0, 0, 60, 400};
    // DT_CALCRECT only measures. The font is still the large one, so any height above large.cy
    // means that the 60 pixel width forced a line break.
    const int height = canvas.TextRect(box, L"one two three four five six", DT_WORDBREAK | DT_CALCRECT);
    EXPECT_GT(height, large.cy);  // wrapped onto several lines
}

namespace {
// The face GDI really draws with for a font.
std::wstring DrawnFace(HFONT font) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    // The previous object is kept so it can be selected back before the DC is deleted; the font
    // then no longer belongs to any DC. GetTextFaceW reports the face GDI mapped to, which may
    // differ from the requested name.
    HGDIOBJ old = ::SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = L"";
    ::GetTextFaceW(dc, LF_FACESIZE, face);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return face;
}
}  // namespace

TEST(UiGraphics, MissingFontFacesFallBackToTheSystemFont) {
    const std::wstring system = Ui::SystemFontName();
    ASSERT_FALSE(system.empty());
    Ui::Font reference;
    EXPECT_EQ(reference.Name(), system);
    // The system font may itself be a substitute name; the face it is drawn with is installed.
    const std::wstring drawn = DrawnFace(reference.Handle());
    EXPECT_TRUE(Ui::FontExists(drawn)) << Core::ToUtf8(drawn);
    EXPECT_FALSE(Ui::FontExists(L"No Such Font Vels"));
    EXPECT_FALSE(Ui::FontExists(L""));

    Ui::Font font;
    font.SetName(L"No Such Font Vels");
    EXPECT_EQ(font.Name(), L"No Such Font Vels");  // what was asked for stays
    EXPECT_EQ(font.ResolvedName(), system);
    LOGFONTW lf{};
    ::GetObjectW(font.Handle(), sizeof(lf), &lf);
    // The handle is created with the replacement name, so GDI's own font mapping never gets to
    // choose a face for the missing one.
    EXPECT_EQ(std::wstring(lf.lfFaceName), system);
    EXPECT_EQ(DrawnFace(font.Handle()), drawn);
    // An installed face is used as it is.
    font.SetName(drawn);
    EXPECT_EQ(font.ResolvedName(), drawn);

    // Published like every persistent object.
    Ui::SetPropertyText(font, L"Style", L"[Bold]");
    // The handle is requested again below: one obtained before these two writes would still
    // describe the old style and height.
    Ui::SetPropertyValue(font, L"Height", -20);
    ::GetObjectW(font.Handle(), sizeof(lf), &lf);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfHeight, -20);
}

TEST(UiGraphics, SystemColoursResolve) {
    EXPECT_EQ(Ui::ColorToRGB(Ui::clBtnFace), ::GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(Ui::ColorToRGB(Ui::MakeColor(1, 2, 3)), RGB(1, 2, 3));
    // System colours have the top bit set, which makes them negative as signed values; plain
    // colours such as MakeColor(1, 2, 3), 0x030201, are positive.
    EXPECT_LT(Ui::clWindow, 0);
}
