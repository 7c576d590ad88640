/*
 * Fonts, pens and brushes are kept here as plain descriptions whose GDI handle is made on first
 * use and dropped when the description changes. A canvas selects them into its device context just
 * before the operations that need them, and its destructor puts the original objects back. A
 * bitmap's pixels are one block of memory reached in three ways: by GDI through its canvas,
 * directly through scan lines, and by GDI+ through BitmapGraphics. Image loading runs from bytes
 * through a stream and the GDI+ decoder into such a bitmap, which StretchDraw can then blend. GDI+
 * drawing needs a live GdiplusScope, counted in shared state under a lock.
 */
#include "Ui.Graphics.h"
#include "Core.Errors.h"
#include "Core.Files.h"
#include "Core.Resources.h"
#include "Core.Strings.h"
#include <objidl.h>
#include <gdiplus.h>
#include <shlwapi.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace Ui {

COLORREF ColorToRGB(TColor color) {
    // This test must come before the mask at the end: clNone is positive, so it would otherwise
    // lose its top bits and come out as 0xFFFFFF, which is white.
    if (color == clNone) return 0;
    // System colours have 0xFF in the top byte and are therefore negative; the low byte is the
    // index. COLOR_WINDOW is 5, so clWindow is 0xFF000005 and GetSysColor gets 5. The value is
    // read on each call, so it follows a change of the system colours.
    if (color < 0) return ::GetSysColor(color & 0xFF);
    return static_cast<COLORREF>(color) & 0xFFFFFF;
}

// --- GDI+ -----------------------------------------------------------------------------------------

namespace {
// Guards the count and the token together, so that one thread cannot use GDI+ while another is
// still starting it, or start it during a shutdown.
std::mutex gdiplusLock;
int gdiplusCount = 0;
ULONG_PTR gdiplusToken = 0;
}  // namespace

GdiplusScope::GdiplusScope() {
    std::lock_guard lock(gdiplusLock);
    if (gdiplusCount++ == 0) {
        Gdiplus::GdiplusStartupInput input;
        if (Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr) != Gdiplus::Ok) {
            // The destructor does not run for an object whose constructor throws, so the count is
            // taken back here. The next scope then finds 0 and tries the start again.
            gdiplusCount = 0;
            throw Core::Exception(L"GDI+ could not be started.");
        }
    }
}

GdiplusScope::~GdiplusScope() {
    std::lock_guard lock(gdiplusLock);
    // Only the last scope shuts GDI+ down, so GDI+ objects must be gone before the scope that
    // keeps it running ends.
    if (--gdiplusCount == 0) Gdiplus::GdiplusShutdown(gdiplusToken);
}

// --- Fonts ----------------------------------------------------------------------------------------

bool FontExists(std::wstring_view face) {
    // LF_FACESIZE is 32 and includes the terminating null, so a face of 31 characters still fits
    // and one of 32 is refused. An empty name is refused because GDI would enumerate every family
    // for it and report a match.
    if (face.empty() || face.size() >= LF_FACESIZE) return false;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HDC dc = ::GetDC(nullptr);
    bool found = false;
    ::EnumFontFamiliesExW(
        dc, &lf, [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM param) -> int {
            *reinterpret_cast<bool*>(param) = true;
            // Zero ends the enumeration at the first match, which is all the answer needs. The
            // lambda captures nothing, as a GDI callback must, so the flag travels through the
            // LPARAM.
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ::ReleaseDC(nullptr, dc);
    return found;
}

namespace {
// The system's message font with its height at 96 pixels per inch, like every length of a layout.
LOGFONTW MessageFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    // The last argument asks for metrics at 96 DPI whatever the monitor's real scaling is. If the
    // call fails, the stock GUI font stands in, so the caller gets a filled LOGFONT either way.
    if (!::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, 96)) {
        LOGFONTW lf{};
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
        return lf;
    }
    return metrics.lfMessageFont;
}

}  // namespace

std::wstring SystemFontName() { return MessageFont().lfFaceName; }
int SystemFontHeight() { return MessageFont().lfHeight; }

const EnumInfo& EnumInfoOf(FontStyle) {
    // The names stand in the order of the enumerators, here and in the three functions below. A
    // new enumerator needs its name at the same position.
    static const EnumInfo info(L"FontStyle", {L"Bold", L"Italic", L"Underline", L"StrikeOut"});
    return info;
}
const EnumInfo& EnumInfoOf(FontQuality) {
    static const EnumInfo info(L"FontQuality",
                               {L"Default", L"Draft", L"Proof", L"NonAntialiased", L"Antialiased", L"ClearType", L"ClearTypeNatural"});
    return info;
}
const EnumInfo& EnumInfoOf(PenStyle) {
    static const EnumInfo info(L"PenStyle", {L"Solid", L"Dash", L"Dot", L"DashDot", L"Clear"});
    return info;
}
const EnumInfo& EnumInfoOf(BrushStyle) {
    static const EnumInfo info(L"BrushStyle", {L"Solid", L"Clear"});
    return info;
}

const ClassInfo& Font::StaticClass() {
    // Height and Size are two views of the one field FHeight, so when both are set the later one
    // wins.
    static const ClassInfo info = ClassBuilder<Font>(L"Font", &Persistent::StaticClass())
                                      .String(L"Name", &Font::Name, &Font::SetName)
                                      .Integer(L"Height", &Font::Height, &Font::SetHeight)
                                      .Integer(L"Size", &Font::Size, &Font::SetSize)
                                      .Color(L"Color", &Font::Color, &Font::SetColor)
                                      .Set(L"Style", &Font::Style, &Font::SetStyle)
                                      .Enumeration(L"Quality", &Font::Quality, &Font::SetQuality)
                                      .Build();
    return info;
}

Font::Font() {
    const LOGFONTW lf = MessageFont();
    FName = lf.lfFaceName;
    // A height of 0 would leave the choice of size to GDI. It is replaced by -12, which is 9
    // points at 96 DPI.
    FHeight = lf.lfHeight ? lf.lfHeight : -12;
}

void Font::Changed() {
    // The cached handle goes before the event is raised, so a listener that asks for Handle gets a
    // font made from the new values.
    FHandle.Reset();
    if (OnChange) OnChange(this);
}

void Font::SetName(const std::wstring& name) {
    if (name == FName) return;
    FName = name;
    Changed();
}

void Font::SetHeight(int height) {
    if (height == FHeight) return;
    FHeight = height;
    Changed();
}

// Points at 96 pixels per inch: a font's height scales with its control (Control::ScaleBy).
int Font::Size() const { return ::MulDiv(std::abs(FHeight), 72, 96); }

// The minus sign asks GDI for character height rather than cell height. MulDiv rounds to the
// nearest pixel: 10 points is 13.33 and becomes -13, which Size reads back as 9.75, rounded to 10.
void Font::SetSize(int points) { SetHeight(-::MulDiv(points, 96, 72)); }

void Font::SetColor(TColor color) {
    if (color == FColor) return;
    FColor = color;
    if (OnChange) OnChange(this);  // the GDI font does not carry the colour
}

void Font::SetStyle(FontStyles style) {
    if (style == FStyle) return;
    FStyle = style;
    Changed();
}

void Font::SetQuality(FontQuality quality) {
    if (quality == FQuality) return;
    FQuality = quality;
    Changed();
}

// The lookup runs on every call and enumerates fonts, but Handle asks for it only when it has to
// build a new font.
std::wstring Font::ResolvedName() const { return FontExists(FName) ? FName : SystemFontName(); }

HFONT Font::Handle() const {
    if (!FHandle) {
        LOGFONTW lf{};
        lf.lfHeight = FHeight;
        lf.lfWeight = FStyle.Contains(FontStyle::Bold) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = FStyle.Contains(FontStyle::Italic);
        lf.lfUnderline = FStyle.Contains(FontStyle::Underline);
        lf.lfStrikeOut = FStyle.Contains(FontStyle::StrikeOut);
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
        lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        // Indexed by the value of FontQuality, so the entries must keep the order of that enum.
        static constexpr BYTE qualities[] = {DEFAULT_QUALITY,      DRAFT_QUALITY,    PROOF_QUALITY,           NONANTIALIASED_QUALITY,
                                             ANTIALIASED_QUALITY, CLEARTYPE_QUALITY, CLEARTYPE_NATURAL_QUALITY};
        lf.lfQuality = qualities[static_cast<int>(FQuality)];
        const std::wstring face = ResolvedName();
        // The copy stops at 31 characters, and the zeroed structure supplies the terminating null
        // that copy does not write.
        face.copy(lf.lfFaceName, LF_FACESIZE - 1);
        FHandle.Reset(::CreateFontIndirectW(&lf));
        if (!FHandle) Core::RaiseLastOSError();
    }
    return FHandle.Get();
}

// Takes over the description but neither the source's handle nor its OnChange listener. The event
// is raised once for the whole copy, even when the values were already equal.
void Font::Assign(const Font& source) {
    FName = source.FName;
    FHeight = source.FHeight;
    FColor = source.FColor;
    FStyle = source.FStyle;
    FQuality = source.FQuality;
    Changed();
}

HPEN Pen::Handle() const {
    if (!FHandle) {
        // One entry for each PenStyle in the order of the enum; Clear maps to PS_NULL, a pen that
        // draws nothing.
        static constexpr int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_NULL};
        FHandle.Reset(::CreatePen(styles[static_cast<int>(FStyle)], FWidth, ColorToRGB(FColor)));
    }
    return FHandle.Get();
}

HBRUSH Brush::Handle() const {
    // A clear brush has no GDI object, and callers must expect null: FillRect then draws nothing,
    // and UseBrush selects a stock brush in its place.
    if (FStyle == BrushStyle::Clear) return nullptr;
    if (!FHandle) FHandle.Reset(::CreateSolidBrush(ColorToRGB(FColor)));
    return FHandle.Get();
}

// --- Canvas ---------------------------------------------------------------------------------------

Canvas::Canvas(HDC dc) : FDC(dc) {}

Canvas::~Canvas() {
    // The DC must not keep our objects selected once they are deleted.
    if (FOriginalFont) ::SelectObject(FDC, FOriginalFont);
    // A null field means that this kind of object was never selected, so the device context still
    // holds its own and nothing has to be put back.
    if (FOriginalPen) ::SelectObject(FDC, FOriginalPen);
    if (FOriginalBrush) ::SelectObject(FDC, FOriginalBrush);
}

void Canvas::UseFont() {
    HGDIOBJ old = ::SelectObject(FDC, FFont.Handle());
    // Only the first selection returns the device context's original font. Later ones return a
    // font of this canvas, which must not overwrite the remembered one. UsePen and UseBrush follow
    // the same rule.
    if (!FOriginalFont) FOriginalFont = old;
    ::SetTextColor(FDC, ColorToRGB(FFont.Color()));
}

void Canvas::UsePen() {
    HGDIOBJ old = ::SelectObject(FDC, FPen.Handle());
    if (!FOriginalPen) FOriginalPen = old;
}

void Canvas::UseBrush() {
    HBRUSH brush = FBrush.Handle();
    // The stock null brush has to be selected explicitly; otherwise the brush from an earlier call
    // would stay in place and fill the shape.
    HGDIOBJ old = ::SelectObject(FDC, brush ? static_cast<HGDIOBJ>(brush) : ::GetStockObject(NULL_BRUSH));
    if (!FOriginalBrush) FOriginalBrush = old;
}

void Canvas::FillRect(const RECT& rect) {
    if (HBRUSH brush = FBrush.Handle()) ::FillRect(FDC, &rect, brush);
}

void Canvas::FillRect(const RECT& rect, TColor color) {
    if (color == clNone) return;
    Core::unique_hbrush brush(::CreateSolidBrush(ColorToRGB(color)));
    ::FillRect(FDC, &rect, brush.Get());
}

void Canvas::FrameRect(const RECT& rect, TColor color) {
    if (color == clNone) return;
    Core::unique_hbrush brush(::CreateSolidBrush(ColorToRGB(color)));
    ::FrameRect(FDC, &rect, brush.Get());
}

void Canvas::Rectangle(const RECT& r) {
    UsePen();
    UseBrush();
    ::Rectangle(FDC, r.left, r.top, r.right, r.bottom);
}

void Canvas::RoundRect(const RECT& r, int cornerWidth, int cornerHeight) {
    UsePen();
    UseBrush();
    ::RoundRect(FDC, r.left, r.top, r.right, r.bottom, cornerWidth, cornerHeight);
}

void Canvas::Ellipse(const RECT& r) {
    UsePen();
    UseBrush();
    ::Ellipse(FDC, r.left, r.top, r.right, r.bottom);
}

void Canvas::MoveTo(int x, int y) { ::MoveToEx(FDC, x, y, nullptr); }

void Canvas::LineTo(int x, int y) {
    UsePen();
    ::LineTo(FDC, x, y);
}

void Canvas::DrawString(int x, int y, std::wstring_view text) {
    UseFont();
    // A new brush is solid white, so text gets a white background until the brush is set to clear
    // or to another colour.
    if (HBRUSH brush = FBrush.Handle(); brush) {
        ::SetBkMode(FDC, OPAQUE);
        ::SetBkColor(FDC, ColorToRGB(FBrush.Color()));
    } else {
        ::SetBkMode(FDC, TRANSPARENT);
    }
    ::TextOutW(FDC, x, y, text.data(), static_cast<int>(text.size()));
}

SIZE Canvas::TextExtent(std::wstring_view text) {
    UseFont();
    SIZE size{};
    ::GetTextExtentPoint32W(FDC, text.data(), static_cast<int>(text.size()), &size);
    if (text.empty()) {
        // The height of a line even for no text.
        TEXTMETRICW tm{};
        ::GetTextMetricsW(FDC, &tm);
        // GDI measures empty text as 0 by 0. With the font's line height filled in, an empty line
        // takes as much room as one with text.
        size.cy = tm.tmHeight;
    }
    return size;
}

int Canvas::TextRect(RECT& rect, std::wstring_view text, UINT format) {
    UseFont();
    ::SetBkMode(FDC, TRANSPARENT);
    // DrawTextW may write into the text with DT_MODIFYSTRING; it gets a copy.
    std::wstring copy(text);
    copy.reserve(copy.size() + 8);
    // The flag is masked out because the caller's text is a view and the changed copy would be
    // lost anyway. With DT_CALCRECT nothing is drawn and only the rectangle is updated.
    return ::DrawTextW(FDC, copy.data(), static_cast<int>(copy.size()), &rect, format & ~static_cast<UINT>(DT_MODIFYSTRING));
}

void Canvas::Draw(int x, int y, const Bitmap& bitmap, BYTE alpha) {
    StretchDraw(RECT{x, y, x + bitmap.Width(), y + bitmap.Height()}, bitmap, alpha);
}

void Canvas::StretchDraw(const RECT& d, const Bitmap& bitmap, BYTE alpha) {
    if (bitmap.Empty() || alpha == 0) return;
    const int w = d.right - d.left, h = d.bottom - d.top;
    // Without pixel alpha and at full constant alpha the source simply replaces the target, so a
    // plain copy does. It stretches only when the sizes differ.
    if (!bitmap.HasAlpha() && alpha == 255) {
        if (w == bitmap.Width() && h == bitmap.Height())
            ::BitBlt(FDC, d.left, d.top, w, h, bitmap.DC(), 0, 0, SRCCOPY);
        else {
            ::SetStretchBltMode(FDC, HALFTONE);
            ::StretchBlt(FDC, d.left, d.top, w, h, bitmap.DC(), 0, 0, bitmap.Width(), bitmap.Height(), SRCCOPY);
        }
        return;
    }
    // GDI multiplies both alphas and expects premultiplied colours when AC_SRC_ALPHA is set. A
    // pixel with alpha 128 drawn at a constant alpha of 128 covers about 128 * 128 / 255 = 64, a
    // quarter of full strength.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, static_cast<BYTE>(bitmap.HasAlpha() ? AC_SRC_ALPHA : 0)};
    ::GdiAlphaBlend(FDC, d.left, d.top, w, h, bitmap.DC(), 0, 0, bitmap.Width(), bitmap.Height(), blend);
}

void Canvas::CopyRect(const RECT& d, const Canvas& source, const RECT& s) {
    const int dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
    // Equal sizes are copied pixel for pixel; the stretching call is used only when width or
    // height differs.
    if (dw == sw && dh == sh) ::BitBlt(FDC, d.left, d.top, dw, dh, source.FDC, s.left, s.top, SRCCOPY);
    else ::StretchBlt(FDC, d.left, d.top, dw, dh, source.FDC, s.left, s.top, sw, sh, SRCCOPY);
}

TColor Canvas::Pixel(int x, int y) const { return static_cast<TColor>(::GetPixel(FDC, x, y)); }

void Canvas::SetPixel(int x, int y, TColor color) { ::SetPixel(FDC, x, y, ColorToRGB(color)); }

// The caller owns the result and must destroy it while both the device context and a GdiplusScope
// are still alive.
std::unique_ptr<Gdiplus::Graphics> Canvas::CreateGraphics() {
    auto graphics = std::make_unique<Gdiplus::Graphics>(FDC);
    graphics->SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    graphics->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
    graphics->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    return graphics;
}

// --- Bitmap ---------------------------------------------------------------------------------------

Bitmap::Bitmap(Bitmap&& other) noexcept { *this = std::move(other); }

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    if (this != &other) {
        // Frees this bitmap's own objects before the fields are overwritten. The moved canvas
        // stays valid because it holds the raw HDC, and that handle changes owner without changing
        // value. The source is left empty, with size 0 by 0.
        Release();
        FWidth = std::exchange(other.FWidth, 0);
        FHeight = std::exchange(other.FHeight, 0);
        FHasAlpha = std::exchange(other.FHasAlpha, false);
        FBits = std::exchange(other.FBits, nullptr);
        FDC = std::move(other.FDC);
        FBitmap = std::move(other.FBitmap);
        FOldBitmap = std::exchange(other.FOldBitmap, nullptr);
        FCanvas = std::move(other.FCanvas);
    }
    return *this;
}

Bitmap::~Bitmap() { Release(); }

// The order matters. The canvas goes first, as its destructor still selects objects into the DC.
// Then the old bitmap is selected back, because GDI does not properly delete a bitmap that is
// selected, and only then are the bitmap and the DC freed.
void Bitmap::Release() {
    FCanvas.reset();
    if (FDC && FOldBitmap) ::SelectObject(FDC.Get(), FOldBitmap);
    FOldBitmap = nullptr;
    FBitmap.Reset();
    FDC.Reset();
    FBits = nullptr;
    FWidth = FHeight = 0;
}

void Bitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == FWidth && height == FHeight) return;
    const bool alpha = FHasAlpha;
    Release();
    FHasAlpha = alpha;
    // An empty bitmap keeps the requested size, such as 0 by 20, but has no DC, no pixels and no
    // canvas.
    if (width == 0 || height == 0) {
        FWidth = width;
        FHeight = height;
        return;
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    // A negative height puts row 0 first in memory, which ScanLine relies on. At 32 bits per pixel
    // rows need no padding, so row y starts at y * width: in a bitmap 3 wide, row 2 begins at
    // pixel 6.
    bi.bmiHeader.biHeight = -height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // Bitmap and DC stay in local owners until both exist. If either call fails, they are freed on
    // the way out and this object remains empty at 0 by 0.
    Core::unique_hbitmap bitmap(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap) Core::RaiseLastOSError();
    Core::unique_hdc dc(::CreateCompatibleDC(nullptr));
    if (!dc) Core::RaiseLastOSError();
    FOldBitmap = ::SelectObject(dc.Get(), bitmap.Get());
    FBitmap = std::move(bitmap);
    FDC = std::move(dc);
    FBits = static_cast<std::uint32_t*>(bits);
    FWidth = width;
    FHeight = height;
    std::memset(FBits, 0, static_cast<size_t>(width) * height * 4);
}

Ui::Canvas& Bitmap::Canvas() {
    if (Empty()) throw Core::Exception(L"An empty bitmap has no canvas.");
    // Made on first use and kept, so font, pen and brush settings last between calls. The
    // reference ends when SetSize changes the size or the bitmap is destroyed.
    if (!FCanvas) FCanvas = std::make_unique<Ui::Canvas>(FDC.Get());
    return *FCanvas;
}

std::uint32_t* Bitmap::ScanLine(int y) {
    // GDI may still hold batched drawing calls, so after this check they are flushed before the
    // pixels are touched directly. Drawing with GDI after taking the pointer needs another flush,
    // which a new call to ScanLine gives.
    if (y < 0 || y >= FHeight) throw Core::Exception(L"Scan line " + std::to_wstring(y) + L" is outside the bitmap.");
    ::GdiFlush();
    return FBits + static_cast<size_t>(y) * FWidth;
}

const std::uint32_t* Bitmap::ScanLine(int y) const { return const_cast<Bitmap*>(this)->ScanLine(y); }

std::uint32_t Bitmap::PixelBGRA(int x, int y) const {
    // Only x is checked here; ScanLine checks y. Without this test an x past the edge would read a
    // pixel of the next row.
    if (x < 0 || x >= FWidth) throw Core::Exception(L"Pixel " + std::to_wstring(x) + L" is outside the bitmap.");
    return ScanLine(y)[x];
}

void Bitmap::Clear(std::uint32_t bgra) {
    if (Empty()) return;
    ::GdiFlush();
    std::fill(FBits, FBits + static_cast<size_t>(FWidth) * FHeight, bgra);
}

// --- BitmapGraphics -------------------------------------------------------------------------------

BitmapGraphics::BitmapGraphics(Bitmap& bitmap) {
    if (bitmap.Empty()) throw Core::Exception(L"An empty bitmap cannot be drawn on.");
    bitmap.SetHasAlpha(true);
    // GDI+ works on the bitmap's own memory, with rows of width * 4 bytes, so nothing is copied
    // back afterwards. The bitmap must therefore be neither resized nor destroyed while this
    // object lives.
    FImage = std::make_unique<Gdiplus::Bitmap>(bitmap.Width(), bitmap.Height(), bitmap.Width() * 4, PixelFormat32bppPARGB,
                                               reinterpret_cast<BYTE*>(bitmap.ScanLine(0)));
    FGraphics = std::make_unique<Gdiplus::Graphics>(FImage.get());
    if (FGraphics->GetLastStatus() != Gdiplus::Ok) throw Core::Exception(L"GDI+ cannot draw on the bitmap (is it started?).");
    FGraphics->SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    FGraphics->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
    FGraphics->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
}

BitmapGraphics::~BitmapGraphics() {
    // The graphics object draws on the image and so has to go first. The destructor stands in this
    // file because the header only declares the GDI+ classes, and deleting them needs their
    // definitions.
    FGraphics.reset();
    FImage.reset();
}

// --- Images ---------------------------------------------------------------------------------------

Bitmap LoadImageFromMemory(std::string_view bytes) {
    // Declared first so that it is destroyed last: the image below must be gone before GDI+ may
    // shut down.
    GdiplusScope gdiplus;
    Core::ComPtr<IStream> stream;
    *stream.Put() = ::SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    if (!stream) throw Core::Exception(L"Out of memory while reading an image.");
    Gdiplus::Bitmap image(stream.Get(), FALSE);
    if (image.GetLastStatus() != Gdiplus::Ok || image.GetWidth() == 0 || image.GetHeight() == 0)
        throw Core::Exception(L"The data is not an image that can be read (PNG, JPEG, BMP or GIF).");
    const int w = static_cast<int>(image.GetWidth()), h = static_cast<int>(image.GetHeight());
    Gdiplus::Rect rect(0, 0, w, h);
    Gdiplus::BitmapData data{};
    // Asking for PARGB makes GDI+ convert whatever format the file has into the premultiplied
    // layout that Bitmap and StretchDraw use.
    if (image.LockBits(&rect, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) != Gdiplus::Ok)
        throw Core::Exception(L"The image could not be decoded.");
    Bitmap result(w, h);
    result.SetHasAlpha(true);
    // Rows are copied one at a time because the decoder's stride can differ from w * 4, and may be
    // negative for bottom-up data.
    for (int y = 0; y < h; ++y)
        std::memcpy(result.ScanLine(y), static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                    static_cast<size_t>(w) * 4);
    image.UnlockBits(&data);
    return result;
}

Bitmap LoadImageFromFile(const std::wstring& path) {
    try {
        return LoadImageFromMemory(Core::ReadFileBytes(path));
    } catch (const Core::EOSError&) {
        // Operating system errors pass on unchanged and keep their type; other errors get the path
        // put in front of their message.
        throw;
    } catch (const Core::Exception& e) {
        throw Core::Exception(path + L": " + e.Message());
    }
}

Bitmap LoadImageFromResource(const std::wstring& name) {
    try {
        return LoadImageFromMemory(Core::ResourceBytes(name));
    } catch (const Core::Exception& e) {
        throw Core::Exception(L"Resource " + name + L": " + e.Message());
    }
}

}  // namespace Ui
