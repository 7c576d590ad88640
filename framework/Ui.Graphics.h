#pragma once
// Drawing over GDI: colours, fonts (with a fallback for faces that are not installed), pens,
// brushes, a canvas over any device context, 32-bit bitmaps with alpha, and image decoding (PNG,
// JPEG, BMP, GIF) through GDI+. Anti-aliased drawing uses GDI+ on a canvas (Canvas::CreateGraphics).
#include "Core.Handles.h"
#include "Ui.Properties.h"
#include <windows.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Gdiplus {
class Bitmap;
class Graphics;
}  // namespace Gdiplus

namespace Ui {

// --- Colours --------------------------------------------------------------------------------------

constexpr TColor SystemColor(int index) { return static_cast<TColor>(0xFF000000u | static_cast<unsigned>(index)); }
constexpr TColor MakeColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return r | (g << 8) | (b << 16); }
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;  // "no colour": nothing is drawn
constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
constexpr TColor clBtnText = SystemColor(COLOR_BTNTEXT);
constexpr TColor clWindow = SystemColor(COLOR_WINDOW);
constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
constexpr TColor clHighlight = SystemColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SystemColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clGrayText = SystemColor(COLOR_GRAYTEXT);

// The RGB value of a colour, resolving system colours (clNone gives black).
COLORREF ColorToRGB(TColor color);

// --- GDI+ -----------------------------------------------------------------------------------------

// GDI+ started for the life of the object. Scopes nest (counted); the application holds one, and
// the image functions below hold their own, so they also work without an application.
class GdiplusScope {
public:
    GdiplusScope();
    ~GdiplusScope();
    GdiplusScope(const GdiplusScope&) = delete;
    GdiplusScope& operator=(const GdiplusScope&) = delete;
};

// --- Fonts ----------------------------------------------------------------------------------------

// True when a font family of this face name is installed.
bool FontExists(std::wstring_view face);
// The system's UI text font (the message font of the non-client metrics): face and LOGFONT height.
std::wstring SystemFontName();
int SystemFontHeight();

enum class FontStyle { Bold, Italic, Underline, StrikeOut };
using FontStyles = EnumSet<FontStyle>;
const EnumInfo& EnumInfoOf(FontStyle);
enum class FontQuality { Default, Draft, Proof, NonAntialiased, Antialiased, ClearType, ClearTypeNatural };
const EnumInfo& EnumInfoOf(FontQuality);

// A font description; the GDI font is made when first needed. A face that is not installed is drawn
// in the system's UI font instead (Name keeps what was asked for).
// Published: Name, Height (LOGFONT height: negative = character height in pixels), Size (points),
// Color, Style, Quality.
class Font : public Persistent {
public:
    Font();
    static const ClassInfo& StaticClass();
    const ClassInfo& GetClass() const override { return StaticClass(); }

    const std::wstring& Name() const { return FName; }
    void SetName(const std::wstring& name);
    int Height() const { return FHeight; }
    void SetHeight(int height);
    // Points at 96 pixels per inch (layouts' resolution; the height scales with the control).
    int Size() const;
    void SetSize(int points);
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    FontStyles Style() const { return FStyle; }
    void SetStyle(FontStyles style);
    FontQuality Quality() const { return FQuality; }
    void SetQuality(FontQuality quality);

    // The face that is drawn: Name when installed, else the system's UI font.
    std::wstring ResolvedName() const;
    HFONT Handle() const;
    void Assign(const Font& source);

    // Raised after every change.
    std::function<void(Font*)> OnChange;

private:
    void Changed();
    std::wstring FName;
    int FHeight;
    TColor FColor = clWindowText;
    FontStyles FStyle;
    FontQuality FQuality = FontQuality::Default;
    mutable Core::unique_hfont FHandle;
};

enum class PenStyle { Solid, Dash, Dot, DashDot, Clear };
const EnumInfo& EnumInfoOf(PenStyle);
class Pen {
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor color) { FColor = color; FHandle.Reset(); }
    int Width() const { return FWidth; }
    void SetWidth(int width) { FWidth = width < 1 ? 1 : width; FHandle.Reset(); }
    PenStyle Style() const { return FStyle; }
    void SetStyle(PenStyle style) { FStyle = style; FHandle.Reset(); }
    HPEN Handle() const;

private:
    TColor FColor = clBlack;
    int FWidth = 1;
    PenStyle FStyle = PenStyle::Solid;
    mutable Core::unique_hpen FHandle;
};

enum class BrushStyle { Solid, Clear };
const EnumInfo& EnumInfoOf(BrushStyle);
class Brush {
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor color) { FColor = color; FStyle = BrushStyle::Solid; FHandle.Reset(); }
    BrushStyle Style() const { return FStyle; }
    void SetStyle(BrushStyle style) { FStyle = style; FHandle.Reset(); }
    // Null for the clear style.
    HBRUSH Handle() const;

private:
    TColor FColor = clWhite;
    BrushStyle FStyle = BrushStyle::Solid;
    mutable Core::unique_hbrush FHandle;
};

class Bitmap;

// Drawing on a device context it does not own. The canvas's font, pen and brush are selected into
// the DC before each operation that uses them; the DC's original objects come back when the canvas
// is destroyed.
class Canvas {
public:
    explicit Canvas(HDC dc);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Handle() const { return FDC; }
    Ui::Font& Font() { return FFont; }
    Ui::Pen& Pen() { return FPen; }
    Ui::Brush& Brush() { return FBrush; }

    void FillRect(const RECT& rect);  // with the brush
    void FillRect(const RECT& rect, TColor color);
    void FrameRect(const RECT& rect, TColor color);
    void Rectangle(const RECT& rect);  // outlined with the pen, filled with the brush
    void RoundRect(const RECT& rect, int cornerWidth, int cornerHeight);
    void Ellipse(const RECT& rect);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);

    // Text in the font's colour; the background is the brush's, or left alone with a clear brush.
    void DrawString(int x, int y, std::wstring_view text);
    SIZE TextExtent(std::wstring_view text);
    int TextWidth(std::wstring_view text) { return TextExtent(text).cx; }
    int TextHeight(std::wstring_view text) { return TextExtent(text).cy; }
    // DrawTextW with the given DT_ flags; rect is updated with DT_CALCRECT. Returns the text height.
    int TextRect(RECT& rect, std::wstring_view text, UINT format);

    // Draws a bitmap: per-pixel alpha when the bitmap has alpha, times the constant alpha.
    void Draw(int x, int y, const Bitmap& bitmap, BYTE alpha = 255);
    void StretchDraw(const RECT& dest, const Bitmap& bitmap, BYTE alpha = 255);
    // Copies a part of another canvas.
    void CopyRect(const RECT& dest, const Canvas& source, const RECT& sourceRect);

    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);

    // GDI+ drawing on this canvas's DC with high-quality smoothing.
    std::unique_ptr<Gdiplus::Graphics> CreateGraphics();

private:
    void UseFont();
    void UsePen();
    void UseBrush();

    HDC FDC;
    HGDIOBJ FOriginalFont = nullptr;
    HGDIOBJ FOriginalPen = nullptr;
    HGDIOBJ FOriginalBrush = nullptr;
    Ui::Font FFont;
    Ui::Pen FPen;
    Ui::Brush FBrush;
};

// A 32-bit top-down DIB section with its own memory DC and canvas. Pixels are BGRA; with HasAlpha
// they are premultiplied and drawn with per-pixel alpha.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height) { SetSize(width, height); }
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    ~Bitmap();

    // Makes a new bitmap of this size (cleared to transparent black); nothing happens when the size
    // is the same. Sizes below 0 count as 0.
    void SetSize(int width, int height);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    bool HasAlpha() const { return FHasAlpha; }
    void SetHasAlpha(bool value) { FHasAlpha = value; }

    HBITMAP Handle() const { return FBitmap.Get(); }
    HDC DC() const { return FDC.Get(); }
    // Throws Core::Exception on an empty bitmap.
    Ui::Canvas& Canvas();
    std::uint32_t* ScanLine(int y);
    const std::uint32_t* ScanLine(int y) const;
    // The pixel as stored (0xAARRGGBB).
    std::uint32_t PixelBGRA(int x, int y) const;
    // Fills every pixel (alpha included) with one value.
    void Clear(std::uint32_t bgra = 0);

private:
    void Release();
    int FWidth = 0;
    int FHeight = 0;
    bool FHasAlpha = false;
    std::uint32_t* FBits = nullptr;
    Core::unique_hdc FDC;
    Core::unique_hbitmap FBitmap;
    HGDIOBJ FOldBitmap = nullptr;
    std::unique_ptr<Ui::Canvas> FCanvas;
};

// GDI+ drawing straight into a bitmap's premultiplied pixels, with high-quality smoothing: the
// transparent layer that smoothed shapes are drawn on before Canvas::Draw composites it (Wine's GDI+
// draws without smoothing; Windows smooths). The bitmap gets HasAlpha; hold a GdiplusScope (the
// application does) while drawing.
class BitmapGraphics {
public:
    explicit BitmapGraphics(Bitmap& bitmap);
    ~BitmapGraphics();
    BitmapGraphics(const BitmapGraphics&) = delete;
    BitmapGraphics& operator=(const BitmapGraphics&) = delete;
    Gdiplus::Graphics& Graphics() { return *FGraphics; }
    Gdiplus::Graphics* operator->() { return FGraphics.get(); }

private:
    std::unique_ptr<Gdiplus::Bitmap> FImage;
    std::unique_ptr<Gdiplus::Graphics> FGraphics;
};

// Decodes an image (PNG, JPEG, BMP, GIF) into a 32-bit bitmap with premultiplied alpha.
// Throws Core::Exception when the data is not an image GDI+ can read.
Bitmap LoadImageFromMemory(std::string_view bytes);
Bitmap LoadImageFromFile(const std::wstring& path);
// From an RCDATA resource of the running executable.
Bitmap LoadImageFromResource(const std::wstring& name);

}  // namespace Ui
