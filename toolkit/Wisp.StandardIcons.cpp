/*
 * Paints a round status icon: a coloured disc with a checkmark, cross, star or single character on
 * it. The setters for icon, pen and accent store their value and request a refresh; UpdateColors
 * collects the theme or custom colours, RecalculateRects sets the areas for disc and symbol, and
 * PaintBuffer combines them. Line and star shapes go through a GDI+ layer, while characters are
 * written straight to the canvas. Symbol measures are fractions of the content rectangle, so they
 * scale with the control.
 */
#include "Wisp.StandardIcons.h"
#include <windows.h>
#include <oleacc.h>
#include "Wisp.Graphics.h"
#include "Wisp.ThemeManager.h"
#include <objidl.h>
#include <gdiplus.h>
#include <algorithm>
#include <cmath>

namespace Wisp {

namespace {

// Splits a number written as 0xRRGGBB into its three parts: 0x6CCB5F becomes 0x6C, 0xCB and 0x5F.
FXColor Hex(unsigned rgb) { return MakeColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

const Ui::ClassInfo& FXStandardIcon::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXStandardIcon>(L"FXStandardIcon", &FXWindowsControl::StaticClass())
            .Enumeration(L"SelectedIcon", &FXStandardIcon::SelectedIcon, &FXStandardIcon::SetSelectedIcon)
            .Integer(L"PenWidth", &FXStandardIcon::PenWidth, &FXStandardIcon::SetPenWidth)
            .Boolean(L"Proportional", &FXStandardIcon::Proportional, &FXStandardIcon::SetProportional)
            .Boolean(L"UseAccentColor", &FXStandardIcon::UseAccentColor, &FXStandardIcon::SetUseAccentColor)
            .Object(L"CustomColors", [](FXStandardIcon& c) { return &c.CustomColors(); })
            .Object(L"PaddingFill", [](FXStandardIcon& c) { return &c.PaddingFill(); })
            .Build();
    return info;
}

FXStandardIcon::FXStandardIcon(Ui::Component* Owner)
    : FXWindowsControl(Owner), FCustomColors(std::make_unique<FXColorSets>(this)) {
    SetTabStop(false);
    SetBounds(Left(), Top(), 60, 60);
}

void FXStandardIcon::SetSelectedIcon(FXStandardIconType Value) {
    if (Value == FSelectedIcon) return;
    FSelectedIcon = Value;
    RefreshRectsAndDraw();
}

void FXStandardIcon::SetPenWidth(int Value) {
    if (Value == FPenWidth) return;
    // A percentage of the content width, not pixels; PaintBuffer works out the stroke from it.
    FPenWidth = Value;
    RefreshRectsAndDraw();
}

void FXStandardIcon::SetUseAccentColor(bool Value) {
    if (Value == FUseAccentColor) return;
    FUseAccentColor = Value;
    RefreshRectsAndDraw();
}

// Switching it on makes the control square at once, using the width: 80 by 50 becomes 80 by 80.
// Switching it off leaves the size as it is.
void FXStandardIcon::SetProportional(bool Value) {
    FProportional = Value;
    if (Value) SetBounds(Left(), Top(), Width(), Width());
}

// Keeps a proportional icon square by letting the side that changed lead, and the width if both
// did. From 60 by 60, a request for 60 by 40 gives 40 by 40, and one for 100 by 40 gives 100 by
// 100.
void FXStandardIcon::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (FProportional) {
        if (AWidth != Width()) AHeight = AWidth;
        else if (AHeight != Height()) AWidth = AHeight;
    }
    FXWindowsControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

FXColor FXStandardIcon::DiscColor() const {
    // The accent colour takes precedence over the fixed colour of the icon type.
    if (FUseAccentColor) return FDrawColors.Accent();
    switch (FSelectedIcon) {
    case FXStandardIconType::Checkmark: return Hex(0x6CCB5F);
    case FXStandardIconType::Error: return Hex(0xFF99A4);
    case FXStandardIconType::Question:
    case FXStandardIconType::Information: return Hex(0xB0C5D6);
    case FXStandardIconType::Warning:
    case FXStandardIconType::Star: return Hex(0xFCE100);
    case FXStandardIconType::None: break;
    }
    return FDrawColors.BackGround();
}

void FXStandardIcon::UpdateColors() {
    const FXCompleteColorSet& system = ThemeManager().SystemColor();
    FDrawColors.SetAccent(system.Accent());
    FDrawColors.SetBackGround(system.BackGround());
    FDrawColors.SetForeGround(system.ForeGround());
    // Loaded after the theme colours, so enabled custom colours replace them.
    if (FCustomColors->Enabled()) FDrawColors.LoadFrom(*FCustomColors, ThemeManager().DarkTheme());
}

// The disc fills the client rectangle, while the symbol is measured within the content rectangle.
void FXStandardIcon::RecalculateRects() {
    FDrawRect = ClientRect();
    FMainRect = ContentRect();
}

void FXStandardIcon::PaintBuffer() {
    Ui::Canvas& canvas = Buffer();
    SetColor(FDrawColors.BackGround());
    PaintBackground(false);
    // With no icon chosen just the background is painted, but the inherited painting still has to
    // run.
    if (FSelectedIcon == FXStandardIconType::None) {
        FXWindowsControl::PaintBuffer();
        return;
    }
    GPEllipse(canvas, FDrawRect, GPBrush{DiscColor(), 255}, std::nullopt);

    const int w = RectWidth(FMainRect), h = RectHeight(FMainRect);
    const int x0 = FMainRect.left, y0 = FMainRect.top;
    const FXColor fg = ResolveColor(FDrawColors.ForeGround());
    // Multiplied before dividing, since integer division first would give 0 for widths under 100.
    // A width of 60 at 10 percent gives 6.
    const int pen = w * FPenWidth / 100;
    // Turns an offset within the content rectangle into whole pixel coordinates, dropping the
    // fraction.
    auto at = [&](double x, double y) {
        return Gdiplus::Point(x0 + static_cast<int>(std::trunc(x)), y0 + static_cast<int>(std::trunc(y)));
    };

    switch (FSelectedIcon) {
    case FXStandardIconType::Checkmark:
    case FXStandardIconType::Error:
    case FXStandardIconType::Star: {
        // Smoothed on a transparent layer, then composed over the disc.
        Ui::GdiplusScope gdiplus;
        // The layer is as large as the control, so the canvas coordinates hold on it unchanged and
        // it is drawn at 0, 0. The GDI+ scope is declared before it and so is destroyed after it.
        Ui::Bitmap layer(Width(), Height());
        {
            Ui::BitmapGraphics g(layer);
            const Gdiplus::Color ink(255, RedOf(fg), GreenOf(fg), BlueOf(fg));
            // A small icon can bring pen down to 0, so the stroke is kept at least 1 wide.
            Gdiplus::Pen stroke(ink, static_cast<Gdiplus::REAL>(std::max(pen, 1)));
            stroke.SetLineJoin(Gdiplus::LineJoinRound);
            if (FSelectedIcon == FXStandardIconType::Checkmark) {
                // In a 60 by 60 area at the origin the stroke runs from (12, 31) down to (24, 42)
                // and up to (44, 16).
                const Gdiplus::Point points[3] = {at(w / 4.9, h / 1.9), at(w / 2.5, h / 1.4), at(w / 1.35, h / 3.6)};
                g->DrawLines(&stroke, points, 3);
            } else if (FSelectedIcon == FXStandardIconType::Error) {
                // The two diagonals span the middle third: (20, 20) to (40, 40) and its mirror
                // image in a 60 by 60 area.
                g->DrawLine(&stroke, at(w / 3.0, h / 3.0), at(w - w / 3.0, h - h / 3.0));
                g->DrawLine(&stroke, at(w - w / 3.0, h / 3.0), at(w / 3.0, h - h / 3.0));
            } else {
                const int x = w / 2, top = static_cast<int>(std::lround(h / 7.5));
                // s is the side of the regular pentagon whose corners form the star. For a 60 by
                // 60 area s is 26 and top is 8, giving (30, 8), (9, 23), (17, 48), (43, 48) and
                // (51, 23).
                const int s = static_cast<int>(std::trunc(w / 2.25));
                const Gdiplus::Point p[5] = {
                    Gdiplus::Point(x0 + x, y0 + top),
                    Gdiplus::Point(x0 + x - static_cast<int>(std::trunc(0.809 * s)), y0 + top + static_cast<int>(std::trunc(0.588 * s))),
                    Gdiplus::Point(x0 + x - s / 2, y0 + top + static_cast<int>(std::trunc(1.539 * s))),
                    Gdiplus::Point(x0 + x + s / 2, y0 + top + static_cast<int>(std::trunc(1.539 * s))),
                    Gdiplus::Point(x0 + x + static_cast<int>(std::trunc(0.809 * s)), y0 + top + static_cast<int>(std::trunc(0.588 * s)))};
                // Joining every second corner turns the pentagon into a five-pointed star. Its
                // outline crosses itself, so winding fill is needed: alternate fill would leave
                // the middle empty.
                const Gdiplus::Point star[5] = {p[0], p[2], p[4], p[1], p[3]};
                Gdiplus::SolidBrush brush(ink);
                g->FillPolygon(&brush, star, 5, Gdiplus::FillModeWinding);
            }
        }
        canvas.Draw(0, 0, layer);
        break;
    }
    case FXStandardIconType::Question:
    case FXStandardIconType::Information:
    case FXStandardIconType::Warning: {
        const wchar_t* symbol = FSelectedIcon == FXStandardIconType::Question ? L"?"
                                : FSelectedIcon == FXStandardIconType::Information ? L"i"
                                                                                    : L"!";
        canvas.Font().SetName(L"Calibri");
        canvas.Font().SetStyle(Ui::FontStyles{Ui::FontStyle::Bold});
        // The smaller side sets the size, so the character fits a flat or narrow area; 60 gives
        // 33.
        canvas.Font().SetSize(static_cast<int>(std::trunc(std::min(w, h) / 1.8)));
        canvas.Font().SetColor(fg);
        // A clear brush keeps the text from painting a box over the disc.
        canvas.Brush().SetStyle(Ui::BrushStyle::Clear);
        // Works on a copy, so FMainRect stays as RecalculateRects left it. DT_VCENTER takes effect
        // only together with DT_SINGLELINE.
        RECT r = FMainRect;
        canvas.TextRect(r, symbol, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        break;
    }
    case FXStandardIconType::None: break;
    }
    FXWindowsControl::PaintBuffer();
}

long FXStandardIcon::DefaultAccessibleRole() { return ROLE_SYSTEM_GRAPHIC; }

}  // namespace Wisp
