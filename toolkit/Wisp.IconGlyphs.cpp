/*
 * Draws an icon as a stack of glyphs, from the theme's icon font when it is installed and
 * otherwise from small GDI+ vector shapes. The font test decides the route: the font route fits
 * one height and writes each glyph as text, while the shape route gives each glyph its own square
 * bitmap, paints it there and puts it on the canvas. The shapes are defined in a unit square, 0 to
 * 1 with y downwards, and multiplied by the pixel side when a path or line is built. One switch
 * both draws the shapes and answers which glyphs have one, so the two can't disagree.
 */
#include "Wisp.IconGlyphs.h"
#include "Wisp.Colors.h"
#include "Wisp.Graphics.h"
#include "Wisp.ThemeManager.h"
#include <objidl.h>
#include <gdiplus.h>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace Wisp {

// The font lookup runs once per face name and its answer lasts as long as the process, so a font
// installed later under an already tested name is not noticed. A change of the theme's face name
// leads to a new lookup.
bool IconFontAvailable() {
    static std::map<std::wstring, bool> known;
    const std::wstring& face = ThemeManager().IconFont();
    const auto found = known.find(face);
    if (found != known.end()) return found->second;
    const bool exists = Ui::FontExists(face);
    known.emplace(face, exists);
    return exists;
}

namespace {

// Stand-ins for the icon-font glyphs the toolkit draws, in a unit square scaled to the icon box.
class GlyphPainter {
public:
    // Keeps a reference to the graphics, which must outlive the painter. The ink has full alpha
    // 255, so soft edges come only from the smoothing.
    GlyphPainter(Gdiplus::Graphics& g, float side, FXColor color)
        : G(g), S(side), Ink(255, RedOf(ResolveColor(color)), GreenOf(ResolveColor(color)), BlueOf(ResolveColor(color))) {}

    // Returns false with nothing drawn for a glyph that has no case. HasGlyphFallback relies on
    // that result, so a new shape needs only a new case here that returns true.
    bool Paint(wchar_t glyph) {
        switch (glyph) {
        case 0xE003: Outline(RoundSquare(0.12f, 0.88f, 0.22f), 0.08f); return true;  // check box
        case 0xE73B: Fill(RoundSquare(0.12f, 0.88f, 0.22f)); return true;            // check box fill
        case 0xE005:                                                                  // checked box
            Fill(RoundSquare(0.12f, 0.88f, 0.22f));
            // The check mark is cut out of the filled box. Source-copy mode writes the transparent
            // colour over the fill; in the normal source-over mode a colour with alpha 0 would
            // change nothing and the box would stay solid.
            G.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
            Lines({{0.28f, 0.52f}, {0.43f, 0.67f}, {0.73f, 0.36f}}, 0.09f, Gdiplus::Color(0, 0, 0, 0));
            G.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
            return true;
        case 0xE73C: Fill(RoundSquare(0.3f, 0.7f, 0.1f)); return true;   // indeterminate
        case 0xE73E: Lines({{0.2f, 0.52f}, {0.4f, 0.72f}, {0.8f, 0.3f}}, 0.09f, Ink); return true;  // check mark
        case 0xECCA: Outline(Circle(0.1f, 0.9f), 0.08f); return true;     // radio button
        case 0xE91F: Fill(Circle(0.1f, 0.9f)); return true;               // full circle
        case 0xECCC: Fill(Circle(0.28f, 0.72f)); return true;             // radio bullet
        case 0xE915: Fill(Circle(0.36f, 0.64f)); return true;             // menu radio bullet
        case 0xE70D: Lines({{0.2f, 0.36f}, {0.5f, 0.66f}, {0.8f, 0.36f}}, 0.08f, Ink); return true;  // chevron down
        case 0xE70E: Lines({{0.2f, 0.64f}, {0.5f, 0.34f}, {0.8f, 0.64f}}, 0.08f, Ink); return true;  // chevron up
        case 0xE76B: Lines({{0.64f, 0.2f}, {0.34f, 0.5f}, {0.64f, 0.8f}}, 0.08f, Ink); return true;  // chevron left
        case 0xE76C: Lines({{0.36f, 0.2f}, {0.66f, 0.5f}, {0.36f, 0.8f}}, 0.08f, Ink); return true;  // chevron right
        // Two code points share the same cross, drawn as two separate strokes so that each gets
        // its own round ends.
        case 0xE711:
        case 0xE8BB:                                                      // close
            Lines({{0.25f, 0.25f}, {0.75f, 0.75f}}, 0.07f, Ink);
            Lines({{0.75f, 0.25f}, {0.25f, 0.75f}}, 0.07f, Ink);
            return true;
        case 0xE921: Lines({{0.25f, 0.5f}, {0.75f, 0.5f}}, 0.06f, Ink); return true;     // minimise
        case 0xE922: Outline(RoundSquare(0.25f, 0.75f, 0.0f), 0.06f); return true;      // maximise
        case 0xE8C8:                                                                    // copy
            Outline(RoundRect(0.34f, 0.14f, 0.84f, 0.7f, 0.1f), 0.07f);
            Lines({{0.2f, 0.3f}, {0.2f, 0.86f}, {0.66f, 0.86f}}, 0.07f, Ink);
            return true;
        case 0xE734: Outline(Star(), 0.06f); return true;  // star
        case 0xE735: Fill(Star()); return true;            // filled star
        case 0xECE4:                                        // blocked (the error dialog's "Halt")
            Outline(Circle(0.14f, 0.86f), 0.08f);
            Lines({{0.25f, 0.75f}, {0.75f, 0.25f}}, 0.08f, Ink);
            return true;
        case 0xE946:  // information
            Outline(Circle(0.1f, 0.9f), 0.07f);
            Lines({{0.5f, 0.46f}, {0.5f, 0.7f}}, 0.08f, Ink);
            Fill(Oval(0.45f, 0.26f, 0.55f, 0.36f));
            return true;
        case 0xE774:  // globe
            Outline(Circle(0.1f, 0.9f), 0.06f);
            Outline(Oval(0.33f, 0.1f, 0.67f, 0.9f), 0.06f);
            Lines({{0.1f, 0.5f}, {0.9f, 0.5f}}, 0.06f, Ink);
            Lines({{0.18f, 0.3f}, {0.82f, 0.3f}}, 0.05f, Ink);
            Lines({{0.18f, 0.7f}, {0.82f, 0.7f}}, 0.05f, Ink);
            return true;
        case 0xE77B:  // contact: one person
            Outline(Oval(0.34f, 0.1f, 0.66f, 0.42f), 0.07f);
            Outline(Shoulders(0.16f, 0.52f, 0.84f, 0.9f), 0.07f);
            return true;
        case 0xE716:  // people: two persons
            Outline(Oval(0.54f, 0.14f, 0.8f, 0.4f), 0.06f);
            Lines({{0.58f, 0.5f}, {0.72f, 0.48f}, {0.86f, 0.56f}, {0.92f, 0.78f}}, 0.06f, Ink);
            Outline(Oval(0.18f, 0.24f, 0.48f, 0.54f), 0.07f);
            Outline(Shoulders(0.06f, 0.62f, 0.62f, 0.92f), 0.07f);
            return true;
        case 0xE7BA:  // warning
            // The first point is repeated at the end to close the triangle, because Lines draws an
            // open polyline. The round caps make that last corner look like the joined ones.
            Lines({{0.5f, 0.12f}, {0.9f, 0.86f}, {0.1f, 0.86f}, {0.5f, 0.12f}}, 0.07f, Ink);
            Lines({{0.5f, 0.38f}, {0.5f, 0.6f}}, 0.08f, Ink);
            Fill(Oval(0.455f, 0.67f, 0.545f, 0.76f));
            return true;
        case 0xE8A5:  // document
            // One stroke runs round the page and its slanted corner back to the start at (0.6,
            // 0.1), then goes on down and right to draw the fold.
            Lines({{0.6f, 0.1f}, {0.22f, 0.1f}, {0.22f, 0.9f}, {0.78f, 0.9f}, {0.78f, 0.28f}, {0.6f, 0.1f},
                   {0.6f, 0.28f}, {0.78f, 0.28f}}, 0.06f, Ink);
            Lines({{0.34f, 0.48f}, {0.66f, 0.48f}}, 0.05f, Ink);
            Lines({{0.34f, 0.62f}, {0.66f, 0.62f}}, 0.05f, Ink);
            Lines({{0.34f, 0.76f}, {0.54f, 0.76f}}, 0.05f, Ink);
            return true;
        case 0xE896:  // download
            Lines({{0.5f, 0.12f}, {0.5f, 0.66f}}, 0.07f, Ink);
            Lines({{0.28f, 0.44f}, {0.5f, 0.66f}, {0.72f, 0.44f}}, 0.07f, Ink);
            Lines({{0.18f, 0.86f}, {0.82f, 0.86f}}, 0.07f, Ink);
            return true;
        case 0xE8A7:  // open in a new window
            Lines({{0.44f, 0.18f}, {0.18f, 0.18f}, {0.18f, 0.82f}, {0.82f, 0.82f}, {0.82f, 0.56f}}, 0.07f, Ink);
            Lines({{0.5f, 0.5f}, {0.84f, 0.16f}}, 0.07f, Ink);
            Lines({{0.58f, 0.16f}, {0.84f, 0.16f}, {0.84f, 0.42f}}, 0.07f, Ink);
            return true;
        case 0xE74D:  // delete
            Lines({{0.16f, 0.24f}, {0.84f, 0.24f}}, 0.07f, Ink);
            Lines({{0.38f, 0.24f}, {0.42f, 0.12f}, {0.58f, 0.12f}, {0.62f, 0.24f}}, 0.06f, Ink);
            Lines({{0.25f, 0.24f}, {0.31f, 0.88f}, {0.69f, 0.88f}, {0.75f, 0.24f}}, 0.07f, Ink);
            Lines({{0.43f, 0.4f}, {0.44f, 0.74f}}, 0.05f, Ink);
            Lines({{0.57f, 0.4f}, {0.56f, 0.74f}}, 0.05f, Ink);
            return true;
        case 0xE7B8:  // package
            Outline(RoundRect(0.14f, 0.3f, 0.86f, 0.88f, 0.05f), 0.07f);
            Lines({{0.14f, 0.3f}, {0.26f, 0.12f}, {0.74f, 0.12f}, {0.86f, 0.3f}}, 0.07f, Ink);
            Lines({{0.5f, 0.12f}, {0.5f, 0.3f}}, 0.06f, Ink);
            Lines({{0.4f, 0.46f}, {0.6f, 0.46f}}, 0.07f, Ink);
            return true;
        case 0xE930:                                        // completed
            Outline(Circle(0.1f, 0.9f), 0.07f);
            Lines({{0.3f, 0.52f}, {0.44f, 0.66f}, {0.7f, 0.38f}}, 0.07f, Ink);
            return true;
        default: return false;
        }
    }

private:
    using Path = std::unique_ptr<Gdiplus::GraphicsPath>;

    // r is a true radius as a fraction of the side, unlike FXCorners, whose values are diameters.
    // With a side of 16 and r = 0.22 the arc boxes are d = 2 * 0.22 * 16 = 7.04 pixels wide.
    Path RoundRect(float x0, float y0, float x1, float y1, float r) {
        auto path = std::make_unique<Gdiplus::GraphicsPath>();
        const float l = x0 * S, t = y0 * S, rr = x1 * S, b = y1 * S, d = 2 * r * S;
        // Square corners need their own branch, since GDI+ does not accept an arc of zero size.
        if (d <= 0) {
            path->AddRectangle(Gdiplus::RectF(l, t, rr - l, b - t));
            return path;
        }
        // The arcs go clockwise from the top-left corner. GDI+ joins each arc to the end of the
        // previous one with a straight line, which gives the top, right and bottom edges;
        // CloseFigure adds the left one. Another order would make the edges cross.
        path->AddArc(l, t, d, d, 180, 90);
        path->AddArc(rr - d, t, d, d, 270, 90);
        path->AddArc(rr - d, b - d, d, d, 0, 90);
        path->AddArc(l, b - d, d, d, 90, 90);
        path->CloseFigure();
        return path;
    }
    Path RoundSquare(float from, float to, float r) { return RoundRect(from, from, to, to, r); }
    Path Circle(float from, float to) {
        auto path = std::make_unique<Gdiplus::GraphicsPath>();
        path->AddEllipse(Gdiplus::RectF(from * S, from * S, (to - from) * S, (to - from) * S));
        return path;
    }
    Path Oval(float x0, float y0, float x1, float y1) {
        auto path = std::make_unique<Gdiplus::GraphicsPath>();
        path->AddEllipse(Gdiplus::RectF(x0 * S, y0 * S, (x1 - x0) * S, (y1 - y0) * S));
        return path;
    }
    // The upper half of an ellipse over (x0, y0)-(x1, y1), closed by its base line.
    Path Shoulders(float x0, float y0, float x1, float y1) {
        auto path = std::make_unique<Gdiplus::GraphicsPath>();
        // The ellipse is given twice the wanted height, and the sweep from 180 over 180 degrees
        // keeps just its top half. For y from 0.52 to 0.9 the full ellipse would reach down to
        // 1.28, but the arc ends at its middle, 0.9.
        path->AddArc(x0 * S, y0 * S, (x1 - x0) * S, 2 * (y1 - y0) * S, 180, 180);
        path->CloseFigure();
        return path;
    }
    // Ten points 36 degrees apart alternate between the outer radius 0.42 and the inner 0.18,
    // starting straight up at -90 degrees. The centre lies at 0.53, not 0.5, because the lower
    // tips reach less far than the top one: the star spans about 0.11 to 0.87, nearly even
    // margins.
    Path Star() {
        Gdiplus::PointF points[10];
        for (int i = 0; i < 10; ++i) {
            const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
            const double radius = (i % 2 == 0 ? 0.42 : 0.18) * S;
            points[i] = Gdiplus::PointF(static_cast<float>(0.5 * S + radius * std::cos(angle)),
                                        static_cast<float>(0.53 * S + radius * std::sin(angle)));
        }
        auto path = std::make_unique<Gdiplus::GraphicsPath>();
        path->AddPolygon(points, 10);
        return path;
    }
    void Fill(const Path& path) {
        Gdiplus::SolidBrush brush(Ink);
        G.FillPath(&brush, path.get());
    }
    // The pen is centred on the path, so half its width falls outside the shape; coordinates must
    // leave room for that inside the unit square. The width never drops below one pixel: 0.06 at a
    // side of 12 gives 0.72 and is raised to 1, which keeps small icons visible.
    void Outline(const Path& path, float width) {
        Gdiplus::Pen pen(Ink, std::max(1.0f, width * S));
        pen.SetLineJoin(Gdiplus::LineJoinRound);
        G.DrawPath(&pen, path.get());
    }
    // Takes the colour as a parameter, unlike Fill and Outline, so that the checked box can pass a
    // transparent one. GDI+ needs at least two points for a polyline.
    void Lines(std::initializer_list<std::pair<float, float>> points, float width, const Gdiplus::Color& color) {
        std::vector<Gdiplus::PointF> scaled;
        for (auto [x, y] : points) scaled.emplace_back(x * S, y * S);
        Gdiplus::Pen pen(color, std::max(1.0f, width * S));
        pen.SetStartCap(Gdiplus::LineCapRound);
        pen.SetEndCap(Gdiplus::LineCapRound);
        pen.SetLineJoin(Gdiplus::LineJoinRound);
        G.DrawLines(&pen, scaled.data(), static_cast<INT>(scaled.size()));
    }

    Gdiplus::Graphics& G;
    float S;
    Gdiplus::Color Ink;
};

}  // namespace

// Finds the answer by really painting the glyph on a throwaway 4 x 4 bitmap; size and colour don't
// affect the result. The GDI+ scope is declared first so that it is destroyed last, after the
// graphics and the bitmap.
bool HasGlyphFallback(wchar_t Glyph) {
    Ui::GdiplusScope gdiplus;
    Ui::Bitmap probe(4, 4);
    Ui::BitmapGraphics graphics(probe);
    return GlyphPainter(graphics.Graphics(), 4, 0).Paint(Glyph);
}

void DrawIconGlyphs(Ui::Canvas& Canvas, const RECT& Rect, std::wstring_view Glyphs) {
    const int w = RectWidth(Rect), h = RectHeight(Rect);
    if (Glyphs.empty() || w <= 0 || h <= 0) return;
    // With a filled brush the text background of a later glyph could cover the layers beneath it.
    Canvas.Brush().SetStyle(Ui::BrushStyle::Clear);
    if (IconFontAvailable()) {
        Ui::Font saved;
        saved.Assign(Canvas.Font());
        Canvas.Font().SetName(ThemeManager().IconFont());
        // Only the first glyph is measured, and the others use the same height, so layers designed
        // to overlap stay in register. The fitted height stays in the canvas font, hence the saved
        // copy.
        FitFontHeight(Canvas, Glyphs.substr(0, 1), w, h);
        for (wchar_t glyph : Glyphs) {
            RECT r = Rect;
            Canvas.TextRect(r, std::wstring_view(&glyph, 1), DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
        }
        Canvas.Font().Assign(saved);
        return;
    }
    // No icon font: stand-ins in the text colour on a square layer centred in Rect.
    const int side = std::min(w, h);
    // For a 40 x 24 rectangle the side is 24, moved 8 pixels right and 0 down.
    const int left = Rect.left + (w - side) / 2, top = Rect.top + (h - side) / 2;
    Ui::GdiplusScope gdiplus;
    for (wchar_t glyph : Glyphs) {
        // A new layer per glyph confines the checked box's cut-out to its own pixels; on a shared
        // layer it would also erase glyphs painted earlier.
        Ui::Bitmap layer(side, side);
        bool known = false;
        {
            // The inner block ends the GDI+ drawing on the bitmap before the canvas reads it.
            Ui::BitmapGraphics graphics(layer);
            known = GlyphPainter(graphics.Graphics(), static_cast<float>(side), Canvas.Font().Color()).Paint(glyph);
        }
        if (known) Canvas.Draw(left, top, layer);
    }
}

}  // namespace Wisp
