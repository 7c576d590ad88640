/*
 * Draws shapes, text, images and borders onto a canvas for the toolkit's controls. Filled and
 * outlined shapes become GDI+ paths on a temporary bitmap layer, which is then composited onto the
 * canvas at the right offset. Text drawing and text measuring share one layout step, so they agree
 * on line breaks and vertical position; that step measures with the canvas's current font, so the
 * font has to be set first. Image placement is worked out apart from the drawing. Nothing is kept
 * between calls, but fitting a font height leaves the canvas font changed.
 */
#include "Wisp.Graphics.h"
#include "Wisp.Colors.h"
#include <objidl.h>
#include <gdiplus.h>
#include <algorithm>
#include <cmath>

namespace Wisp {

namespace {

Gdiplus::Color GdiplusColor(FXColor color, BYTE alpha) {
    const FXColor c = ResolveColor(color);
    return Gdiplus::Color(alpha, RedOf(c), GreenOf(c), BlueOf(c));
}

// Moves each edge inward by the given amount; a negative amount grows the rectangle, which the
// layer code uses to make room for the pen.
RECT Shrunk(RECT r, int by) {
    r.left += by;
    r.top += by;
    r.right -= by;
    r.bottom -= by;
    return r;
}

// Draws a shape on a transparent layer as large as Rect plus the pen width on every side and
// composites the layer onto the canvas. The shape function gets the rectangle in layer coordinates.
template <typename Shape>
void DrawOnLayer(Ui::Canvas& canvas, const RECT& rect, const std::optional<GPPen>& pen, Shape shape) {
    // An outline is centred on its path, so part of it falls outside the rectangle and needs a
    // margin. For a rectangle (10, 10, 50, 30) and a pen of width 2 the layer covers (8, 8, 52,
    // 32), and the shape sits at (2, 2) in it with its size of 40 x 20 unchanged.
    const int grow = pen ? static_cast<int>(pen->Width) : 0;
    const RECT layerRect = Shrunk(rect, -grow);
    const int w = RectWidth(layerRect), h = RectHeight(layerRect);
    // The rectangle is checked as well as the layer, because the pen margin could turn a slightly
    // negative width into a positive layer size. A width of exactly 0 still passes when there is a
    // pen.
    if (w <= 0 || h <= 0 || RectWidth(rect) < 0 || RectHeight(rect) < 0) return;
    // Declared before the layer and its graphics so that it is destroyed after them.
    Ui::GdiplusScope gdiplus;
    Ui::Bitmap layer(w, h);
    {
        // The inner block ends the graphics object's life before the layer is drawn, so the GDI+
        // output is complete when the bitmap is read.
        Ui::BitmapGraphics graphics(layer);
        const Gdiplus::RectF shapeRect(static_cast<float>(grow), static_cast<float>(grow),
                                       static_cast<float>(RectWidth(rect)), static_cast<float>(RectHeight(rect)));
        shape(graphics.Graphics(), shapeRect);
    }
    canvas.Draw(layerRect.left, layerRect.top, layer);
}

// Fills first and outlines second, so the inner half of the outline covers the edge of the fill.
void FillAndOutline(Gdiplus::Graphics& g, Gdiplus::GraphicsPath& path, const std::optional<GPBrush>& brush,
                    const std::optional<GPPen>& pen) {
    if (brush) {
        Gdiplus::SolidBrush b(GdiplusColor(brush->Color, brush->Alpha));
        g.FillPath(&b, &path);
    }
    if (pen && pen->Width > 0) {
        Gdiplus::Pen p(GdiplusColor(pen->Color, pen->Alpha), pen->Width);
        g.DrawPath(&p, &path);
    }
}

}  // namespace

// The comparisons are strict, so rectangles that only share an edge do not intersect: one ending
// at x = 10 and one starting at x = 10 give false.
bool RectsIntersect(const RECT& A, const RECT& B) {
    return A.left < B.right && B.left < A.right && A.top < B.bottom && B.top < A.bottom;
}

// --- Shapes -----------------------------------------------------------------------------------------

std::array<FXCornerArc, 4> RoundRectArcs(const RECT& Rect, const FXCorners& Corners) {
    // The arcs come back clockwise from the top left corner, with start angles in GDI+ degrees (0
    // points right, 90 down). The path builder relies on this order to join them with straight
    // edges.
    const float l = static_cast<float>(Rect.left), t = static_cast<float>(Rect.top);
    const float r = static_cast<float>(Rect.right), b = static_cast<float>(Rect.bottom);
    // A corner value is the side of the arc's box, so it is twice the radius. Limiting it to the
    // shorter side lets two neighbouring arcs meet in the middle at most: in a 100 x 40 rectangle
    // a corner of 60 becomes 40, two arcs of radius 20 on each short side. An inverted rectangle
    // gives 0.
    const int limit = std::max(0, std::min(RectWidth(Rect), RectHeight(Rect)));
    auto size = [limit](int corner) { return static_cast<float>(std::clamp(corner, 0, limit)); };
    const float tl = size(Corners.TopLeft), tr = size(Corners.TopRight), br = size(Corners.BottomRight),
                bl = size(Corners.BottomLeft);
    return {FXCornerArc{l, t, tl, 180}, FXCornerArc{r - tr, t, tr, 270}, FXCornerArc{r - br, b - br, br, 0},
            FXCornerArc{l, b - bl, bl, 90}};
}

void GPRoundRect(Ui::Canvas& Canvas, const RECT& Rect, const FXCorners& Corners, std::optional<GPBrush> Brush,
                 std::optional<GPPen> Pen) {
    if (!Brush && !Pen) return;
    DrawOnLayer(Canvas, Rect, Pen, [&](Gdiplus::Graphics& g, const Gdiplus::RectF& area) {
        // The area was built from whole numbers, so casting it back to integers loses nothing.
        const RECT local{static_cast<LONG>(area.X), static_cast<LONG>(area.Y), static_cast<LONG>(area.X + area.Width),
                         static_cast<LONG>(area.Y + area.Height)};
        Gdiplus::GraphicsPath path;
        // GDI+ connects consecutive pieces of one figure with straight lines, so only the corners
        // are added here; the top, right and bottom edges appear by themselves.
        for (const FXCornerArc& arc : RoundRectArcs(local, Corners)) {
            if (arc.Size > 0) {
                path.AddArc(arc.Left, arc.Top, arc.Size, arc.Size, arc.StartAngle, 90);
            } else {
                // A square corner: the arc's box collapses onto the corner point itself.
                path.AddLine(arc.Left, arc.Top, arc.Left, arc.Top);
            }
        }
        // Adds the left edge, from the end of the bottom left corner back to the start of the top
        // left one.
        path.CloseFigure();
        FillAndOutline(g, path, Brush, Pen);
    });
}

void GPRect(Ui::Canvas& Canvas, const RECT& Rect, std::optional<GPBrush> Brush, std::optional<GPPen> Pen) {
    GPRoundRect(Canvas, Rect, FXCorners(0), Brush, Pen);
}

void GPEllipse(Ui::Canvas& Canvas, const RECT& Rect, std::optional<GPBrush> Brush, std::optional<GPPen> Pen) {
    if (!Brush && !Pen) return;
    DrawOnLayer(Canvas, Rect, Pen, [&](Gdiplus::Graphics& g, const Gdiplus::RectF& area) {
        Gdiplus::GraphicsPath path;
        path.AddEllipse(area);
        FillAndOutline(g, path, Brush, Pen);
    });
}

void GPFillRect(Ui::Canvas& Canvas, const RECT& Rect, FXColor Color, BYTE Alpha) {
    GPRect(Canvas, Rect, GPBrush{Color, Alpha}, std::nullopt);
}

// --- Fonts and text ---------------------------------------------------------------------------------

int FitFontHeight(Ui::Canvas& Canvas, std::wstring_view Text, int Width, int Height) {
    // Measures with whatever height the canvas font has at that moment, so the height has to be
    // set before each call.
    auto fits = [&] {
        const SIZE size = Canvas.TextExtent(Text);
        return size.cx <= Width && size.cy <= Height;
    };
    // Heights are negative, so counting down enlarges the text. Growth runs one step past the last
    // fit and the second loop steps back: if -15 fits and -16 does not, the result is -15. If -10
    // is already too large, only the second loop runs, and it stops at -1 even when that does not
    // fit.
    int height = -10;
    Canvas.Font().SetHeight(height);
    // Bounded, so that an empty text in a huge box cannot grow forever.
    while (height > -4096 && fits()) Canvas.Font().SetHeight(--height);
    while (height < -1 && !fits()) Canvas.Font().SetHeight(++height);
    return height;
}

namespace {

UINT AlignmentFormat(FXTextFlags flags, bool singleLine) {
    // Wrapped text is drawn one line per call, so the single-line format holds for it too.
    UINT format = DT_SINGLELINE;
    if (flags.Contains(FXTextFlag::Center)) format |= DT_CENTER;
    else if (flags.Contains(FXTextFlag::Right)) format |= DT_RIGHT;
    else format |= DT_LEFT;
    // Wrapped lines are always aligned to the top of their row, since the layout has already
    // placed the block vertically; centring again here would shift it twice.
    if (singleLine) {
        if (flags.Contains(FXTextFlag::VerticalCenter)) format |= DT_VCENTER;
        else if (flags.Contains(FXTextFlag::Bottom)) format |= DT_BOTTOM;
        else format |= DT_TOP;
    } else {
        format |= DT_TOP;
    }
    if (flags.Contains(FXTextFlag::NoClip)) format |= DT_NOCLIP;
    if (flags.Contains(FXTextFlag::TrimCutoff)) format |= DT_END_ELLIPSIS;
    if (flags.Contains(FXTextFlag::TrimWord)) format |= DT_WORD_ELLIPSIS;
    if (flags.Contains(FXTextFlag::TrimPath)) format |= DT_PATH_ELLIPSIS;
    // Without this flag Windows treats an ampersand as a prefix and underlines the next character
    // instead of drawing it.
    if (!flags.Contains(FXTextFlag::ShowAccelChar)) format |= DT_NOPREFIX;
    return format;
}

// Line ends become single carriage returns (CR LF, LF CR and lone LF alike).
std::wstring NormalizeLineEnds(std::wstring_view text) {
    std::wstring result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // Only two different characters form a pair, so repeated ones stay separate breaks: CR LF
        // CR LF becomes two carriage returns and keeps the blank line, and so does LF LF.
        if ((c == L'\r' || c == L'\n') && i + 1 < text.size() && (text[i + 1] == L'\r' || text[i + 1] == L'\n') &&
            text[i + 1] != c) {
            result += L'\r';
            ++i;
        } else {
            result += c == L'\n' ? L'\r' : c;
        }
    }
    return result;
}

// Words keep one trailing space (all but the last); a carriage return starts a new item.
std::vector<std::wstring> SplitItems(const std::wstring& text) {
    std::vector<std::wstring> words;
    size_t start = 0;
    while (true) {
        const size_t space = text.find(L' ', start);
        if (space == std::wstring::npos) {
            words.push_back(text.substr(start));
            break;
        }
        words.push_back(text.substr(start, space - start + 1));
        start = space + 1;
    }
    std::vector<std::wstring> items;
    for (const std::wstring& word : words) {
        size_t from = 0;
        // Starts at 1 because a carriage return at the front already begins the current item. "one
        // two\rthree" gives "one ", "two" and "\rthree".
        for (size_t i = 1; i < word.size(); ++i) {
            if (word[i] != L'\r') continue;
            items.push_back(word.substr(from, i - from));
            from = i;
        }
        items.push_back(word.substr(from));
    }
    return items;
}

}  // namespace

FXTextLayout LayoutTextRect(Ui::Canvas& Canvas, const RECT& Rect, std::wstring_view Text, FXTextFlags Flags, int InnerMargin) {
    FXTextLayout layout;
    layout.Rect = InnerMargin != 0 ? Shrunk(Rect, InnerMargin) : Rect;
    if (Text.empty()) return layout;
    const int width = RectWidth(layout.Rect);
    bool wrap = Flags.Contains(FXTextFlag::WordWrap);
    // Auto wraps only text that is too wide on one line. Text left unwrapped returns with just the
    // rectangle set, so callers must test Wrapped before using the lines.
    if (!wrap && Flags.Contains(FXTextFlag::Auto) && Canvas.TextWidth(Text) > width) wrap = true;
    if (!wrap) return layout;
    layout.Wrapped = true;

    std::vector<std::wstring> lines;
    std::wstring line;
    for (const std::wstring& item : SplitItems(NormalizeLineEnds(Text))) {
        // A break ends the current line even if that line is empty, which is how blank lines
        // survive. The empty check is needed because text ending in a space yields an empty last
        // item.
        if (!item.empty() && item.front() == L'\r') {
            lines.push_back(line);
            line = item.substr(1);
            continue;
        }
        // A word too wide for the rectangle gets a line of its own, but never an empty line first.
        if (!line.empty() && Canvas.TextWidth(line + item) > width) {
            lines.push_back(line);
            line.clear();
        }
        line += item;
    }
    // Runs even for an empty line, so wrapped text has at least one line and a break at the end of
    // the text adds a blank one.
    lines.push_back(line);

    for (std::wstring& text : lines) {
        FXTextLine l;
        const SIZE size = Canvas.TextExtent(text.empty() ? std::wstring_view(L"|") : std::wstring_view(text));
        l.Width = text.empty() ? 0 : size.cx;
        l.Height = size.cy;
        // The text is moved out last, since the measurements above still read it.
        l.Text = std::move(text);
        layout.TotalHeight += l.Height;
        layout.Lines.push_back(std::move(l));
    }
    const int height = RectHeight(layout.Rect);
    layout.Top = layout.Rect.top;
    // Text taller than the rectangle starts above it when centred or bottom aligned: a height of
    // 40 with 60 of text gives an offset of -10 when centred and -20 at the bottom.
    if (Flags.Contains(FXTextFlag::VerticalCenter))
        layout.Top = layout.Rect.top + static_cast<int>(std::lround(height / 2.0 - layout.TotalHeight / 2.0));
    else if (Flags.Contains(FXTextFlag::Bottom))
        layout.Top = layout.Rect.top + height - layout.TotalHeight;
    return layout;
}

namespace {
// The part of a line's height above its tallest letters (accents of capitals), in the canvas font.
int InternalLeading(Ui::Canvas& Canvas) {
    Canvas.TextExtent(L"");  // selects the font
    TEXTMETRICW tm{};
    // If the metrics cannot be read, 0 makes the callers' fit test stricter, not looser.
    return ::GetTextMetricsW(Canvas.Handle(), &tm) ? static_cast<int>(tm.tmInternalLeading) : 0;
}
}  // namespace

// The result tells whether the text fits the inner rectangle; text that does not fit is drawn all
// the same. Empty text counts as fitting.
bool DrawTextRect(Ui::Canvas& Canvas, const RECT& Rect, std::wstring_view Text, FXTextFlags Flags, int InnerMargin) {
    if (Text.empty()) return true;
    const FXTextLayout layout = LayoutTextRect(Canvas, Rect, Text, Flags, InnerMargin);
    if (!layout.Wrapped) {
        RECT r = layout.Rect;
        Canvas.TextRect(r, Text, AlignmentFormat(Flags, true));
        // Measures the full text, so a line shortened with an ellipsis is still reported as not
        // fitting.
        const SIZE size = Canvas.TextExtent(Text);
        return size.cx <= RectWidth(layout.Rect) && size.cy - InternalLeading(Canvas) <= RectHeight(layout.Rect);
    }
    // The space above the first line's letters (the font's internal leading) may lie outside.
    bool fits = layout.TotalHeight - InternalLeading(Canvas) <= RectHeight(layout.Rect);
    for (const FXTextLine& line : layout.Lines) fits = fits && line.Width <= RectWidth(layout.Rect);
    const HDC dc = Canvas.Handle();
    // Saving the device context lets the clip below be undone after the last line, so it does not
    // affect later drawing on the canvas.
    const int saved = ::SaveDC(dc);
    if (!Flags.Contains(FXTextFlag::NoClip))
        ::IntersectClipRect(dc, layout.Rect.left, layout.Rect.top, layout.Rect.right, layout.Rect.bottom);
    const UINT format = AlignmentFormat(Flags, false);
    int y = layout.Top;
    for (const FXTextLine& line : layout.Lines) {
        // The row spans the full inner width, so left, centre or right alignment is applied to
        // each line on its own.
        RECT row{layout.Rect.left, y, layout.Rect.right, y + line.Height};
        if (!line.Text.empty()) Canvas.TextRect(row, line.Text, format);
        y += line.Height;
    }
    ::RestoreDC(dc, saved);
    return fits;
}

RECT MeasureTextRect(Ui::Canvas& Canvas, const RECT& Rect, std::wstring_view Text, FXTextFlags Flags, int InnerMargin) {
    const FXTextLayout layout = LayoutTextRect(Canvas, Rect, Text, Flags, InnerMargin);
    RECT result = layout.Rect;
    // Only the vertical extent follows the text; left and right stay those of the inner rectangle.
    // Unwrapped text returns that rectangle unchanged.
    if (layout.Wrapped) {
        result.top = layout.Top;
        result.bottom = layout.Top + layout.TotalHeight;
    }
    return result;
}

// --- Images and blending ----------------------------------------------------------------------------

RECT PlaceImageInRect(const RECT& Rect, SIZE Size, FXImageMode Mode) {
    const int w = RectWidth(Rect), h = RectHeight(Rect);
    // An empty image gets an empty rectangle at the top left corner, which also keeps the
    // divisions below from dividing by zero.
    if (Size.cx <= 0 || Size.cy <= 0) return RECT{Rect.left, Rect.top, Rect.left, Rect.top};
    switch (Mode) {
    case FXImageMode::Stretch: return Rect;
    case FXImageMode::Normal: return RECT{Rect.left, Rect.top, Rect.left + Size.cx, Rect.top + Size.cy};
    case FXImageMode::Center: {
        // An image larger than the rectangle gets a negative offset and sticks out on both sides:
        // a width of 60 in 40 starts 10 to the left.
        const int left = Rect.left + (w - Size.cx) / 2, top = Rect.top + (h - Size.cy) / 2;
        return RECT{left, top, left + Size.cx, top + Size.cy};
    }
    case FXImageMode::Fit:
    case FXImageMode::CenterFit: {
        // The smaller ratio keeps the whole image inside with its proportions, and it may also
        // enlarge. A 200 x 100 image in a 100 x 100 rectangle has ratios 0.5 and 1, so it becomes
        // 100 x 50, and CenterFit puts it 25 down.
        const double scale = std::min(static_cast<double>(w) / Size.cx, static_cast<double>(h) / Size.cy);
        const int dw = static_cast<int>(std::lround(Size.cx * scale)), dh = static_cast<int>(std::lround(Size.cy * scale));
        if (Mode == FXImageMode::Fit) return RECT{Rect.left, Rect.top, Rect.left + dw, Rect.top + dh};
        const int left = Rect.left + (w - dw) / 2, top = Rect.top + (h - dh) / 2;
        return RECT{left, top, left + dw, top + dh};
    }
    }
    return Rect;
}

void DrawImageInRect(Ui::Canvas& Canvas, const RECT& Rect, const Ui::Bitmap& Graphic, FXImageMode Mode) {
    if (Graphic.Empty()) return;
    Canvas.StretchDraw(PlaceImageInRect(Rect, SIZE{Graphic.Width(), Graphic.Height()}, Mode), Graphic);
}

void AlphaDraw(Ui::Canvas& Target, const RECT& DestRect, const Ui::Bitmap& Source, const RECT& SourceRect, BYTE Alpha) {
    if (Alpha == 0 || Source.Empty() || RectWidth(DestRect) <= 0 || RectHeight(DestRect) <= 0 || RectWidth(SourceRect) <= 0 ||
        RectHeight(SourceRect) <= 0)
        return;
    // A plain copy is enough only when neither the overall alpha nor the pixels carry
    // transparency.
    if (Alpha == 255 && !Source.HasAlpha()) {
        ::StretchBlt(Target.Handle(), DestRect.left, DestRect.top, RectWidth(DestRect), RectHeight(DestRect), Source.DC(),
                     SourceRect.left, SourceRect.top, RectWidth(SourceRect), RectHeight(SourceRect), SRCCOPY);
        return;
    }
    // The overall alpha is applied on top of the per-pixel alpha when the source has one; GDI then
    // expects colours already multiplied by their alpha.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, Alpha, static_cast<BYTE>(Source.HasAlpha() ? AC_SRC_ALPHA : 0)};
    ::GdiAlphaBlend(Target.Handle(), DestRect.left, DestRect.top, RectWidth(DestRect), RectHeight(DestRect), Source.DC(),
                    SourceRect.left, SourceRect.top, RectWidth(SourceRect), RectHeight(SourceRect), blend);
}

void DrawBorder(Ui::Canvas& Canvas, const RECT& Rect, FXColor Color, int Thickness, int Round) {
    if (Thickness <= 0) return;
    Ui::Pen& pen = Canvas.Pen();
    // The canvas's pen and brush are shared with other drawing code, so the settings changed here
    // are put back at the end.
    const FXColor savedColor = pen.Color();
    const int savedWidth = pen.Width();
    const Ui::PenStyle savedStyle = pen.Style();
    const Ui::BrushStyle savedBrush = Canvas.Brush().Style();
    pen.SetColor(Color);
    pen.SetWidth(Thickness);
    pen.SetStyle(Ui::PenStyle::Solid);
    // A clear brush keeps the shape's interior from being painted over.
    Canvas.Brush().SetStyle(Ui::BrushStyle::Clear);
    // A GDI pen is centred on the path, so moving the path in by half the thickness keeps the
    // border within the rectangle: a thickness of 4 moves it by 2, and 1 leaves it in place.
    const RECT r = Shrunk(Rect, Thickness / 2);
    if (Round > 0) Canvas.RoundRect(r, Round, Round);
    else Canvas.Rectangle(r);
    pen.SetColor(savedColor);
    pen.SetWidth(savedWidth);
    pen.SetStyle(savedStyle);
    Canvas.Brush().SetStyle(savedBrush);
}

}  // namespace Wisp
