#pragma once
// The drawing primitives every toolkit control uses: anti-aliased shapes composed from a transparent
// premultiplied layer, font fitting, the toolkit's own text layout (word wrap by whole words, with
// measuring), constant-alpha blending, borders and fitted images.
#include "Wisp.Types.h"
#include "Ui.Graphics.h"
#include <windows.h>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wisp {

// Corner values of a rounded rectangle: each corner is an elliptic quarter inscribed in a square of
// that side, so a value of 12 looks like a radius of 6.
struct FXCorners {
    int TopLeft = 0, TopRight = 0, BottomRight = 0, BottomLeft = 0;
    FXCorners() = default;
    FXCorners(int All) : TopLeft(All), TopRight(All), BottomRight(All), BottomLeft(All) {}
    FXCorners(int TL, int TR, int BR, int BL) : TopLeft(TL), TopRight(TR), BottomRight(BR), BottomLeft(BL) {}
};

// Fill and outline of the anti-aliased shapes; Alpha 0..255.
struct GPBrush {
    FXColor Color = 0;
    BYTE Alpha = 255;
};
struct GPPen {
    FXColor Color = 0;
    float Width = 1;
    BYTE Alpha = 255;
};

// One corner of a rounded-rectangle path: the square box the quarter ellipse is inscribed in (Left,
// Top, Size) and its start angle in degrees (the sweep is always 90).
struct FXCornerArc {
    float Left = 0, Top = 0, Size = 0;
    float StartAngle = 0;
};
// The four corners of the path in drawing order: top-left (180), top-right (270), bottom-right (0),
// bottom-left (90). A corner value larger than the rectangle is limited to the rectangle's size.
std::array<FXCornerArc, 4> RoundRectArcs(const RECT& Rect, const FXCorners& Corners);

// The anti-aliased shapes. Either brush or pen may be absent. Drawn with high-quality smoothing on a
// transparent 32-bit premultiplied layer grown by the pen width on every side, then alpha-composited
// onto the canvas.
void GPRoundRect(Ui::Canvas& Canvas, const RECT& Rect, const FXCorners& Corners, std::optional<GPBrush> Brush,
                 std::optional<GPPen> Pen);
void GPRect(Ui::Canvas& Canvas, const RECT& Rect, std::optional<GPBrush> Brush, std::optional<GPPen> Pen);
void GPEllipse(Ui::Canvas& Canvas, const RECT& Rect, std::optional<GPBrush> Brush, std::optional<GPPen> Pen);
// A translucent fill.
void GPFillRect(Ui::Canvas& Canvas, const RECT& Rect, FXColor Color, BYTE Alpha);

// The largest font height (a negative LOGFONT height, at most -1) at which Text fits into Width x
// Height in the canvas font; the canvas font keeps that height.
int FitFontHeight(Ui::Canvas& Canvas, std::wstring_view Text, int Width, int Height);

enum class FXImageMode { CenterFit, Fit, Stretch, Center, Normal };
// Where a picture of Size lands in Rect: CenterFit scales it to fit keeping its aspect ratio and
// centres it on both axes; Fit does the same at the top-left; Stretch fills Rect; Center keeps the
// natural size, centred; Normal keeps it at the top-left.
RECT PlaceImageInRect(const RECT& Rect, SIZE Size, FXImageMode Mode);
void DrawImageInRect(Ui::Canvas& Canvas, const RECT& Rect, const Ui::Bitmap& Graphic, FXImageMode Mode = FXImageMode::CenterFit);

// Blends SourceRect of Source over DestRect of Target with a constant alpha (0..255); per-pixel alpha
// too when Source has it.
void AlphaDraw(Ui::Canvas& Target, const RECT& DestRect, const Ui::Bitmap& Source, const RECT& SourceRect, BYTE Alpha);

// A GDI outline of width Thickness inset by Thickness / 2: rounded with corner value Round when
// Round > 0, else square.
void DrawBorder(Ui::Canvas& Canvas, const RECT& Rect, FXColor Color, int Thickness, int Round);

// The toolkit's text layout. Without WordWrap (and without Auto on a text too wide for the
// rectangle) the text is one line, aligned by the flags. With it the text is split into words and
// carriage returns and laid out greedily line by line; each line is drawn in its own row.
struct FXTextLine {
    std::wstring Text;
    int Width = 0;
    int Height = 0;
};
struct FXTextLayout {
    RECT Rect{};            // the rectangle after InnerMargin
    bool Wrapped = false;
    std::vector<FXTextLine> Lines;  // wrapped only
    int Top = 0;            // wrapped: where the first line starts
    int TotalHeight = 0;    // wrapped: sum of the line heights
};
FXTextLayout LayoutTextRect(Ui::Canvas& Canvas, const RECT& Rect, std::wstring_view Text, FXTextFlags Flags, int InnerMargin);
// Draws in the canvas font and font colour; the background is left alone. Returns whether the whole
// text fitted the rectangle (false: a part of it was cut off or drawn outside).
bool DrawTextRect(Ui::Canvas& Canvas, const RECT& Rect, std::wstring_view Text, FXTextFlags Flags, int InnerMargin = 0);
// Rect shrunk by InnerMargin; with wrapping, from the first line's top to the last line's bottom.
RECT MeasureTextRect(Ui::Canvas& Canvas, const RECT& Rect, std::wstring_view Text, FXTextFlags Flags, int InnerMargin = 0);

// Rectangle helpers.
inline int RectWidth(const RECT& R) { return R.right - R.left; }
inline int RectHeight(const RECT& R) { return R.bottom - R.top; }
bool RectsIntersect(const RECT& A, const RECT& B);

}  // namespace Wisp
