/*
 * Paints a control with the piece of a shared desktop-sized image that lies behind it, then a
 * tint. The images live in one process-wide store that two builders fill: one composes the
 * wallpaper for the whole virtual desktop, the other copies the screen. SyncroniseImage checks
 * whether the stored image is stale, rebuilds it through RebuildImage if so, and redraws; it is
 * triggered by creation, a version change, the timer or a form move. PaintBuffer only reads the
 * store and falls back to a plain fill when there is nothing usable. Blurring happens once per
 * build on a reduced copy, so painting stays a plain copy.
 */
#include "Wisp.BlurMaterial.h"
#include "Wisp.Registry.h"
#include "Wisp.ThemeManager.h"
#include "Core.Errors.h"
#include "Core.Handles.h"
#include "Ui.Layout.h"
#include "Ui.Timers.h"
#include "Vel.Files.h"
#include "Vel.Windows.h"
#include <objidl.h>
#include <gdiplus.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <memory>
#include <vector>

namespace Wisp {

namespace {

// The form broadcasts this to its controls when it moves.
constexpr UINT FormMovedMessage = 0x601;

// Shared by every material in the process, so a rebuild started by one control serves the others
// as well.
struct BlurStore {
    Ui::Bitmap Wallpaper;
    Ui::Bitmap BlurredWallpaper;
    Ui::Bitmap Screenshot;
    // Starts at the value WallpaperFingerprint gives for a missing file: any wallpaper found then
    // differs and triggers the first build, while a missing one triggers none.
    std::int32_t Fingerprint = -1;
    // Time means nothing until a build has set this.
    bool HasTime = false;
    std::chrono::steady_clock::time_point Time{};
    // Set while either builder runs. It turns away nested calls and makes PaintBuffer use the
    // plain fill; it is a plain bool, not a lock between threads.
    bool Rebuilding = false;
    int WallpaperBuilds = 0;
    int ScreenshotBuilds = 0;
};

BlurStore& Store() {
    static BlurStore store;
    return store;
}

// Bounds of all monitors together in screen coordinates. Left and top can be negative: a
// 1920-pixel-wide monitor to the left of the primary one gives left = -1920.
RECT VirtualDesktop() {
    const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN), y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

void CopyBitmap(const Ui::Bitmap& source, Ui::Bitmap& target) {
    target.SetSize(source.Width(), source.Height());
    target.SetHasAlpha(source.HasAlpha());
    // Copied row by row through ScanLine, at 4 bytes a pixel, so the two bitmaps need not share a
    // memory layout. The target must already have its new size here.
    for (int y = 0; y < source.Height(); ++y)
        std::memcpy(target.ScanLine(y), source.ScanLine(y), static_cast<size_t>(source.Width()) * 4);
}

// A directory of that name does not count as a file.
bool FileExists(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A 24-bit top-down DIB section with its own memory DC.
class Dib24 {
public:
    Dib24(int width, int height) : FWidth(width), FHeight(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the rows run top-down, the order the positive stride given to
        // GDI+ in BlurBitmap expects.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        FDC.Reset(::CreateCompatibleDC(nullptr));
        FBitmap.Reset(::CreateDIBSection(FDC.Get(), &info, DIB_RGB_COLORS, &FBits, nullptr, 0));
        if (!FDC || !FBitmap) throw Core::Exception(L"Cannot make a bitmap for the blur.");
        FOld = ::SelectObject(FDC.Get(), FBitmap.Get());
    }
    // A bitmap cannot be deleted while selected into a DC, so the old object goes back first. The
    // members are then destroyed in reverse order, bitmap before DC.
    ~Dib24() {
        if (FOld) ::SelectObject(FDC.Get(), FOld);
    }
    Dib24(const Dib24&) = delete;
    Dib24& operator=(const Dib24&) = delete;
    HDC DC() const { return FDC.Get(); }
    HBITMAP Handle() const { return FBitmap.Get(); }
    void* Bits() const { return FBits; }
    // DIB rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    int Stride() const { return (FWidth * 3 + 3) & ~3; }

private:
    int FWidth, FHeight;
    Core::unique_hdc FDC;
    Core::unique_hbitmap FBitmap;
    void* FBits = nullptr;
    HGDIOBJ FOld = nullptr;
};

// The Fill modes cover the whole area and may overhang it; CenterFit stays inside it and may leave
// bars. Center3Fill differs from CenterFill only in how the overhang is split.
enum class Placement { Stretch, Center, CenterFill, Center3Fill, CenterFit, Tile };

// Where a picture of natural size Size lands in R.
std::vector<RECT> Place(SIZE size, const RECT& r, Placement mode) {
    const int rw = r.right - r.left, rh = r.bottom - r.top;
    // Besides avoiding a division by zero, this keeps the tile loops finite, since they advance by
    // the picture size.
    if (size.cx <= 0 || size.cy <= 0 || rw <= 0 || rh <= 0) return {};
    // Keeps the aspect ratio. Covering takes the larger of the two factors, fitting the smaller.
    auto scaled = [&](bool cover) {
        const double sx = static_cast<double>(rw) / size.cx, sy = static_cast<double>(rh) / size.cy;
        const double s = cover ? std::max(sx, sy) : std::min(sx, sy);
        return SIZE{static_cast<LONG>(std::lround(size.cx * s)), static_cast<LONG>(std::lround(size.cy * s))};
    };
    auto at = [&](SIZE s, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.left + dx + s.cx, r.top + dy + s.cy}; };
    switch (mode) {
    case Placement::Stretch: return {r};
    case Placement::Center: return {at(size, (rw - size.cx) / 2, (rh - size.cy) / 2)};
    case Placement::CenterFill: {
        const SIZE s = scaled(true);
        return {at(s, (rw - s.cx) / 2, (rh - s.cy) / 2)};
    }
    case Placement::Center3Fill: {
        const SIZE s = scaled(true);
        // Puts a third of the overhang above or to the left. A 1000x1000 picture on 1920x1080
        // scales to 1920x1920, so its top lands at (1080 - 1920) / 3 = -280: 280 rows are cut
        // above and 560 below.
        return {at(s, (rw - s.cx) / 3, (rh - s.cy) / 3)};
    }
    case Placement::CenterFit: {
        const SIZE s = scaled(false);
        return {at(s, (rw - s.cx) / 2, (rh - s.cy) / 2)};
    }
    case Placement::Tile: {
        std::vector<RECT> tiles;
        // Tiles start at the top left, and the last row and column may reach past the area; the
        // caller clips them.
        for (int y = 0; y < rh; y += size.cy)
            for (int x = 0; x < rw; x += size.cx) tiles.push_back(at(size, x, y));
        return tiles;
    }
    }
    return {};
}

// Accepts "true" in any case or text that starts with a nonzero number. Empty text, "0", and text
// that is no number or overflows an int all give false.
bool TruthText(const std::wstring& text) {
    std::wstring lower;
    for (wchar_t c : text) lower += static_cast<wchar_t>(std::towlower(c));
    if (lower == L"true") return true;
    try {
        return !lower.empty() && std::stoi(lower) != 0;
    } catch (...) {
        return false;
    }
}

// The wallpaper style as a placement; spanned answers true in Spanned.
Placement WallpaperPlacement(bool& Spanned) {
    // Reset first, so that the early returns below also leave a defined answer.
    Spanned = false;
    FXRegistry registry;
    const std::wstring key = L"HKEY_CURRENT_USER\\Control Panel\\Desktop";
    if (!registry.KeyExists(key)) return Placement::Stretch;
    // Missing or unreadable values count as Stretch.
    const std::wstring style = registry.GetValueAsString(key, L"WallpaperStyle");
    int number = -1;
    try {
        number = std::stoi(style);
    } catch (...) {
        return Placement::Stretch;
    }
    switch (number) {
    case 10: return Placement::Center3Fill;
    case 6: return Placement::CenterFit;
    case 22: Spanned = true; return Placement::CenterFill;
    // Only this style looks at the second value, which decides between tiling and a single centred
    // picture.
    case 0: return TruthText(registry.GetValueAsString(key, L"TileWallpaper")) ? Placement::Tile : Placement::Center;
    default: return Placement::Stretch;
    }
}

// Monitor rectangles in screen coordinates. The position in this list is also the number used to
// find each monitor's wallpaper file, so the enumeration order matters.
std::vector<RECT> Monitors() {
    std::vector<RECT> list;
    ::EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
            MONITORINFO info{};
            info.cbSize = sizeof info;
            if (::GetMonitorInfoW(monitor, &info)) reinterpret_cast<std::vector<RECT>*>(data)->push_back(info.rcMonitor);
            // TRUE keeps the enumeration going, even after a monitor whose data could not be read.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&list));
    return list;
}

RECT Moved(RECT r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

void BuildWallpaperImages() {
    BlurStore& store = Store();
    // A nested call returns without touching the store, and on Windows versions up to 5.2 no
    // wallpaper image is built at all.
    if (store.Rebuilding || Vel::WindowsVersion() <= 5.2f) return;
    store.Rebuilding = true;
    // Clears the flag on every way out, including the early returns and exceptions below. If it
    // stayed set, no image would be built again and materials would paint plain.
    struct Clear {
        ~Clear() { Store().Rebuilding = false; }
    } clear;
    const RECT d = VirtualDesktop();
    Ui::Bitmap composition(d.right - d.left, d.bottom - d.top);
    if (composition.Empty()) return;
    composition.Clear(0xFF000000);
    bool spanned = false;
    const Placement mode = WallpaperPlacement(spanned);
    // A spanned picture is placed once over the whole desktop instead of once per monitor. A load
    // error here is not caught locally; it leaves the store unchanged and ends in RebuildImage.
    if (spanned) {
        const std::wstring file = WallpaperFile(0, false);
        if (!FileExists(file)) return;
        const Ui::Bitmap picture = Ui::LoadImageFromFile(file);
        for (const RECT& r : Place(SIZE{picture.Width(), picture.Height()}, RECT{0, 0, composition.Width(), composition.Height()}, mode))
            composition.Canvas().StretchDraw(r, picture);
    } else {
        const std::vector<RECT> monitors = Monitors();
        for (size_t i = 0; i < monitors.size(); ++i) {
            const std::wstring file = WallpaperFile(static_cast<int>(i), monitors.size() == 1);
            // Ends the loop but not the build: this monitor and the later ones stay black, and
            // what has been drawn so far is still stored.
            if (!FileExists(file)) break;
            Ui::Bitmap picture;
            try {
                picture = Ui::LoadImageFromFile(file);
            } catch (const Core::Exception&) {
                break;  // not a picture: the rest stays black
            }
            // From screen to image coordinates. Left and top of the virtual desktop are zero or
            // negative, so adding their absolute value moves its corner to (0, 0): with a desktop
            // left of -1920, a monitor at -1920 lands at 0 and the primary one at 1920.
            const RECT m = Moved(monitors[i], std::abs(static_cast<int>(d.left)), std::abs(static_cast<int>(d.top)));
            const std::vector<RECT> rects = Place(SIZE{picture.Width(), picture.Height()}, m, mode);
            // These two modes never leave the monitor's rectangle, so they can draw straight into
            // the composition. The others may overhang and would paint over a neighbouring
            // monitor.
            if (mode == Placement::CenterFit || mode == Placement::Stretch) {
                for (const RECT& r : rects) composition.Canvas().StretchDraw(r, picture);
            } else {
                // Clipped to its monitor.
                Ui::Bitmap part(m.right - m.left, m.bottom - m.top);
                if (part.Empty()) continue;
                part.Clear(0xFF000000);
                // The rectangles are in composition coordinates, so they are shifted back to the
                // monitor's own corner; the edges of the part do the clipping.
                for (const RECT& r : rects) part.Canvas().StretchDraw(Moved(r, -m.left, -m.top), picture);
                composition.Canvas().Draw(m.left, m.top, part);
            }
        }
    }
    // The sharp copy has to be taken before the blur, which overwrites the composition in place.
    CopyBitmap(composition, store.Wallpaper);
    BlurBitmap(composition, 8, 10);
    store.BlurredWallpaper = std::move(composition);
    // Recorded only after a completed build, from the same file SyncroniseImage checks. An early
    // return or exception above keeps the old value, so a later check can try again.
    store.Fingerprint = WallpaperFingerprint(WallpaperFile(999, false));
    store.Time = std::chrono::steady_clock::now();
    store.HasTime = true;
    ++store.WallpaperBuilds;
}

void TakeScreenshot() {
    BlurStore& store = Store();
    if (store.Rebuilding) return;
    store.Rebuilding = true;
    struct Clear {
        ~Clear() { Store().Rebuilding = false; }
    } clear;
    // The copy starts at the desktop's own corner, which may be negative, so image pixel (0, 0)
    // matches it just as in the wallpaper images.
    const RECT d = VirtualDesktop();
    Ui::Bitmap shot(d.right - d.left, d.bottom - d.top);
    if (shot.Empty()) return;
    HDC screen = ::GetDC(nullptr);
    if (!screen) return;
    ::BitBlt(shot.DC(), 0, 0, shot.Width(), shot.Height(), screen, d.left, d.top, SRCCOPY);
    ::ReleaseDC(nullptr, screen);
    // Sigma 3 on an image reduced 8 times spreads over about 24 screen pixels, against about 80
    // for the wallpaper's 8 and 10.
    BlurBitmap(shot, 3, 8);
    store.Screenshot = std::move(shot);
    store.Time = std::chrono::steady_clock::now();
    store.HasTime = true;
    ++store.ScreenshotBuilds;
}

// Points into the shared store: the bitmap may be empty, and its content is replaced by the next
// build, so use it at once and do not keep it.
const Ui::Bitmap* StoredImage(FXBlurVersion version) {
    switch (version) {
    case FXBlurVersion::WallpaperBlurred: return &Store().BlurredWallpaper;
    case FXBlurVersion::Wallpaper: return &Store().Wallpaper;
    case FXBlurVersion::Screenshot: return &Store().Screenshot;
    case FXBlurVersion::None: return nullptr;
    }
    return nullptr;
}

}  // namespace

// --- Blur ---------------------------------------------------------------------------------------------

void GaussianBlur(HBITMAP Bitmap, float Radius) {
    DIBSECTION section{};
    // GetObject fills a whole DIBSECTION only for DIB sections; for other bitmaps it returns a
    // smaller size, which is rejected here before the pixel pointer is used.
    if (!Bitmap || ::GetObjectW(Bitmap, sizeof section, &section) != sizeof section || section.dsBm.bmBitsPixel != 24 ||
        !section.dsBm.bmBits)
        throw Core::Exception(L"GaussianBlur only works for 24-bit bitmaps");
    // Zero or less leaves the bitmap unchanged and keeps the division by Radius below valid.
    if (Radius <= 0) return;
    // Weights for offsets -50 to 50, stored at offset + 50. The kernel cannot reach further than
    // 50 pixels, however large Radius is.
    float weights[101];
    float sum = 0;
    for (int x = -50; x <= 50; ++x) {
        const float q = static_cast<float>(x) / Radius;
        weights[x + 50] = std::exp(-q * q / 2);
        sum += weights[x + 50];
    }
    for (float& w : weights) w /= sum;
    int k = 50;
    float tail = 0;
    // Drops the outer weights, pair by pair, until their total reaches 1/510, half of one step in
    // 255. With Radius 3 the offsets from 50 down to 9 go and k ends at 8, so each pixel reads 17
    // neighbours instead of 101.
    while (tail < 1.0f / 510 && k > 1) {
        tail += 2 * weights[k + 50];
        --k;
    }
    // The remaining weights must add up to 1 again, or the trimmed kernel would darken the image.
    sum = 0;
    for (int x = -k; x <= k; ++x) sum += weights[x + 50];
    for (int x = -k; x <= k; ++x) weights[x + 50] /= sum;
    // Channel sums are cut to whole numbers later. This small surplus offsets float rounding, so
    // that a flat area of 255 does not come out as 254.9999 and drop to 254.
    weights[50] += 0.000001f;

    const int width = section.dsBm.bmWidth, height = std::abs(static_cast<int>(section.dsBm.bmHeight));
    const int stride = section.dsBm.bmWidthBytes;
    auto* bits = static_cast<BYTE*>(section.dsBm.bmBits);
    std::vector<BYTE> line;
    // One line of n pixels, step bytes apart.
    auto convolve = [&](BYTE* first, int n, int step) {
        line.assign(static_cast<size_t>(n) * 3, 0);
        for (int p = 0; p < n; ++p) {
            float channel[3] = {0, 0, 0};
            for (int j = -k; j <= k; ++j) {
                // Offsets past either end reuse the edge pixel, so borders neither darken nor read
                // outside the line.
                const BYTE* pixel = first + static_cast<ptrdiff_t>(std::clamp(p + j, 0, n - 1)) * step;
                const float w = weights[j + 50];
                channel[0] += w * pixel[0];
                channel[1] += w * pixel[1];
                channel[2] += w * pixel[2];
            }
            for (int c = 0; c < 3; ++c) line[p * 3 + c] = static_cast<BYTE>(std::clamp(static_cast<int>(channel[c]), 0, 255));
        }
        // Written back only once the whole line is computed, because each result still needs the
        // unblurred neighbours.
        for (int p = 0; p < n; ++p) std::memcpy(first + static_cast<ptrdiff_t>(p) * step, &line[p * 3], 3);
    };
    // Rows first, then columns over the result. Two passes give the two-dimensional blur at a cost
    // that grows with the kernel's width, not its square.
    for (int y = 0; y < height; ++y) convolve(bits + static_cast<ptrdiff_t>(y) * stride, width, 3);
    for (int x = 0; x < width; ++x) convolve(bits + static_cast<ptrdiff_t>(x) * 3, height, stride);
}

void BlurBitmap(Ui::Bitmap& Bitmap, float Radius, int Reduction) {
    if (Bitmap.Empty()) return;
    const int f = std::max(Reduction, 1);
    // At least 4 pixels each way, however small the bitmap. A 1920x1080 image with Reduction 10 is
    // blurred at 192x108.
    const int w = std::max(Bitmap.Width() / f, 4), h = std::max(Bitmap.Height() / f, 4);
    Dib24 small(w, h);
    ::SetStretchBltMode(small.DC(), COLORONCOLOR);
    ::StretchBlt(small.DC(), 0, 0, w, h, Bitmap.DC(), 0, 0, Bitmap.Width(), Bitmap.Height(), SRCCOPY);
    ::GdiFlush();
    // Works on the DIB memory directly, which is why the pending GDI drawing is flushed before
    // this call. Radius counts reduced pixels.
    GaussianBlur(small.Handle(), Radius);
    Ui::GdiplusScope gdiplus;
    // Wraps the pixels of small without copying them, so small must outlive the image; its earlier
    // declaration ensures that.
    Gdiplus::Bitmap image(w, h, small.Stride(), PixelFormat24bppRGB, static_cast<BYTE*>(small.Bits()));
    Gdiplus::Graphics graphics(Bitmap.DC());
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    // Replaces the old pixels instead of blending with them.
    graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    Gdiplus::ImageAttributes attributes;
    // Mirrors the picture beyond its edges while scaling up; otherwise the interpolation would mix
    // in empty pixels and leave a faint border.
    attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    graphics.DrawImage(&image, Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(Bitmap.Width()), static_cast<Gdiplus::REAL>(Bitmap.Height())),
                       0, 0, static_cast<Gdiplus::REAL>(w), static_cast<Gdiplus::REAL>(h), Gdiplus::UnitPixel, &attributes);
}

// --- Wallpaper files ------------------------------------------------------------------------------------

std::wstring WallpaperFile(int Monitor, bool SingleFile) {
    const std::wstring themes = Vel::UserFolderPath(Vel::TUserFolder::AppData) + L"\\Microsoft\\Windows\\Themes\\";
    if (Vel::WindowsVersion() <= 6.1f) return themes + L"TranscodedWallpaper.jpg";
    std::wstring number = std::to_wstring(Monitor);
    // Pads the number to three digits: monitor 0 gives "000" and 12 gives "012".
    if (number.size() < 3) number.insert(0, 3 - number.size(), L'0');
    const std::wstring own = themes + L"Transcoded_" + number;
    // Falls back to the common file when the monitor has none of its own. This is how 999 reaches
    // the main file, as long as no file carries that number.
    if (SingleFile || !FileExists(own)) return themes + L"TranscodedWallpaper";
    return own;
}

std::int32_t WallpaperFingerprint(const std::wstring& File) {
    WIN32_FIND_DATAW data{};
    const HANDLE find = ::FindFirstFileW(File.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return -1;
    ::FindClose(find);
    // Taken from the directory entry, so the picture itself is not opened, which keeps the check
    // cheap enough for every move or timer tick.
    return static_cast<std::int32_t>(data.nFileSizeLow);
}

FXBlurStoreState BlurStoreState() {
    const BlurStore& store = Store();
    FXBlurStoreState state;
    state.WallpaperBuilds = store.WallpaperBuilds;
    state.ScreenshotBuilds = store.ScreenshotBuilds;
    state.Fingerprint = store.Fingerprint;
    state.HasWallpaper = !store.Wallpaper.Empty();
    state.HasBlurredWallpaper = !store.BlurredWallpaper.Empty();
    state.HasScreenshot = !store.Screenshot.Empty();
    // Measured at the time of the call, so it can differ from the size the stored images were
    // built for.
    state.Desktop = VirtualDesktop();
    return state;
}

// --- FXBlurMaterial --------------------------------------------------------------------------------------

FXBlurMaterial::FXBlurMaterial(Ui::Component* Owner) : FXWindowsControl(Owner) {
    SetTabStop(false);
    FCustomColors.SetAccent(ThemeManager().AccentColor());
    FCustomColors.SetLightBackGround(0xFFFFFF);
    FCustomColors.SetDarkBackGround(0x000000);
    FTick = new Ui::Timer(this);
    FTick->SetInterval(1);
    // Off to match the default refresh mode; SetRefreshMode switches it on for Timer mode only.
    FTick->SetEnabled(false);
    FTick->OnTimer = [this](Ui::Component*) { SyncroniseImage(); };
    SetBounds(0, 0, 150, 200);
    // Fills the draw colours once, so that Background and the first paint have valid ones.
    UpdateColors();
}

FXBlurMaterial::~FXBlurMaterial() {
    // The timer is owned as a component and outlives this destructor body, so it is stopped first
    // to keep its handler from running on a half-destroyed control.
    if (FTick) FTick->SetEnabled(false);
}

const Ui::ClassInfo& FXBlurMaterial::StaticClass() {
    using C = FXBlurMaterial;
    // Built once, on the first call. The properties are bound to the same getters and setters that
    // code uses, so setting one by name has the same side effects.
    static const Ui::ClassInfo info = Ui::ClassBuilder<C>(L"FXBlurMaterial", &FXWindowsControl::StaticClass())
                                          .Enumeration(L"Version", &C::Version, &C::SetVersion)
                                          .Enumeration(L"RefreshMode", &C::RefreshMode, &C::SetRefreshMode)
                                          .Boolean(L"EnableTinting", &C::EnableTinting, &C::SetEnableTinting)
                                          .Integer(L"DarkTintOpacity", &C::DarkTintOpacity, &C::SetDarkTintOpacity)
                                          .Integer(L"WhiteTintOpacity", &C::WhiteTintOpacity, &C::SetWhiteTintOpacity)
                                          .Object(L"CustomColors", [](C& c) { return &c.CustomColors(); })
                                          .Build();
    return info;
}

void FXBlurMaterial::SetVersion(FXBlurVersion Value) {
    FVersion = Value;
    // Before the control is ready nothing is fetched; ComponentCreated makes up for it.
    if (IsReadyToDraw()) SyncroniseImage();
}

void FXBlurMaterial::SetRefreshMode(FXGlassRefreshMode Value) {
    if (Value == FRefreshMode) return;
    FRefreshMode = Value;
    // Automatic mode relies on the form's move message instead. In a mode that is neither, a
    // refresh comes only from a version change or a direct call.
    FTick->SetEnabled(Value == FXGlassRefreshMode::Timer);
}

void FXBlurMaterial::SetEnableTinting(bool Value) {
    FEnableTinting = Value;
    RedrawIfReady();
}

void FXBlurMaterial::SetDarkTintOpacity(int Value) {
    // Stored as given; PaintBuffer limits it to 0..255 when drawing, so 300 reads back as 300 but
    // paints as 255. Used only with the dark theme, its white counterpart otherwise.
    FDarkTintOpacity = Value;
    RedrawIfReady();
}

void FXBlurMaterial::SetWhiteTintOpacity(int Value) {
    FWhiteTintOpacity = Value;
    RedrawIfReady();
}

void FXBlurMaterial::SetCustomColors(const FXColorSets& Value) {
    FCustomColors.Assign(Value);
    // Enabled decides which branch UpdateColors takes, so it is set before the theme update.
    FCustomColors.SetEnabled(Value.Enabled());
    UpdateTheme(false);
}

// Refreshes the accent and background used for painting, from the custom set when it is enabled
// and otherwise from the theme with plain black or white.
void FXBlurMaterial::UpdateColors() {
    const bool dark = ThemeManager().DarkTheme();
    if (FCustomColors.Enabled()) {
        FDrawColors.LoadFrom(FCustomColors, dark);
    } else {
        FDrawColors.SetAccent(ThemeManager().AccentColor());
        FDrawColors.SetBackGround(dark ? 0x000000 : 0xFFFFFF);
    }
}

void FXBlurMaterial::SyncroniseImage() {
    BlurStore& store = Store();
    switch (FVersion) {
    case FXBlurVersion::WallpaperBlurred:
    case FXBlurVersion::Wallpaper:
        if (WallpaperFingerprint(WallpaperFile(999, false)) != store.Fingerprint) RebuildImage();
        break;
    case FXBlurVersion::Screenshot: {
        // The cast drops fractions, so an image 1.9 seconds old counts as 1 and is kept, while one
        // of 2.0 seconds is retaken.
        const auto age = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - store.Time);
        if (store.Screenshot.Empty() || !store.HasTime || age.count() > 1) RebuildImage();
        break;
    }
    case FXBlurVersion::None: break;
    }
    // Redraws even when nothing was rebuilt: after a move the same image has to be shown from
    // another position.
    RedrawIfReady();
}

void FXBlurMaterial::RebuildImage() {
    try {
        switch (FVersion) {
        case FXBlurVersion::WallpaperBlurred:
        case FXBlurVersion::Wallpaper: BuildWallpaperImages(); break;
        case FXBlurVersion::Screenshot: TakeScreenshot(); break;
        case FXBlurVersion::None: break;
        }
    } catch (const Core::Exception&) {
        // A wallpaper that cannot be read leaves the store as it was: the plain background shows.
    }
}

void FXBlurMaterial::PaintBuffer() {
    SetColor(FDrawColors.BackGround());
    PaintBackground(false);
    Ui::Canvas& canvas = Buffer();
    const Ui::Bitmap* image = StoredImage(FVersion);
    const RECT dest = ClientRect();
    if (!Store().Rebuilding && image && !image->Empty() && HandleAllocated() && RectWidth(dest) > 0 && RectHeight(dest) > 0) {
        const RECT d = VirtualDesktop();
        POINT origin{dest.left, dest.top};
        ::ClientToScreen(Handle(), &origin);
        // The control's screen position minus the desktop corner is its place in the image: at
        // screen (-1800, 100) on a desktop starting at (-1920, 0) it shows the image from (120,
        // 100).
        Ui::Bitmap part(RectWidth(dest), RectHeight(dest));
        ::BitBlt(part.DC(), 0, 0, part.Width(), part.Height(), image->DC(), origin.x - d.left, origin.y - d.top, SRCCOPY);
        AlphaDraw(canvas, dest, part, RECT{0, 0, part.Width(), part.Height()}, 255);
        if (FEnableTinting) {
            const int alpha = ThemeManager().DarkTheme() ? FDarkTintOpacity : FWhiteTintOpacity;
            // One pixel larger on each side, so the tint reaches the very edge of the control.
            GPFillRect(canvas, RECT{dest.left - 1, dest.top - 1, dest.right + 1, dest.bottom + 1}, FDrawColors.BackGround(),
                       static_cast<BYTE>(std::clamp(alpha, 0, 255)));
        }
    } else {
        canvas.FillRect(AbsoluteRect(), FDrawColors.BackGround());
    }
    // Comes last, so that what the base class draws lies over the glass and the tint.
    FXWindowsControl::PaintBuffer();
}

void FXBlurMaterial::ComponentCreated() {
    FXWindowsControl::ComponentCreated();
    // The first fetch of the image, for a version that was set before the control was ready.
    SyncroniseImage();
}

LRESULT FXBlurMaterial::WndProc(UINT Message, WPARAM wParam, LPARAM lParam) {
    // The image is brought up to date before the base class sees the message, which is passed on
    // in every case.
    if (Message == FormMovedMessage && FRefreshMode == FXGlassRefreshMode::Automatic && IsReadyToDraw()) SyncroniseImage();
    return FXWindowsControl::WndProc(Message, wParam, lParam);
}

void RegisterBlurMaterialClasses() { Ui::RegisterClass<FXBlurMaterial>(); }

}  // namespace Wisp
