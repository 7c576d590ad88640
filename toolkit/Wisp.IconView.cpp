/*
 * A control that shows one scalable icon in a square placed inside its client area. Changes to the
 * image, scale or layout recompute the cached rectangles and redraw, while a change of the accent
 * option only redraws. Painting computes neither colours nor positions: it uses the colour set and
 * icon rectangle prepared beforehand, so those must be current before the buffer is painted.
 */
#include "Wisp.IconView.h"
#include <windows.h>
#include <oleacc.h>
#include "Wisp.Graphics.h"
#include "Wisp.ImageList.h"
#include "Wisp.StandardIcons.h"
#include "Wisp.ThemeManager.h"
#include "Vel.Visual.Image.h"
#include "Ui.Layout.h"
#include <algorithm>
#include <cmath>

namespace Wisp {

RECT IconViewRect(const RECT& Client, double Scale, TLayout Horizontal, TLayout Vertical) {
    const int w = RectWidth(Client), h = RectHeight(Client);
    const int side = std::max(0, static_cast<int>(std::lround(std::min(w * Scale, h * Scale))));
    const int left = Horizontal == TLayout::Beginning ? Client.left
                     : Horizontal == TLayout::Center  ? Client.left + (w - side) / 2
                                                      : Client.right - side;
    const int top = Vertical == TLayout::Beginning ? Client.top
                    : Vertical == TLayout::Center  ? Client.top + (h - side) / 2
                                                   : Client.bottom - side;
    return RECT{left, top, left + side, top + side};
}

// The table is built on the first call and shared by all instances. The quoted strings are the
// property names, so renaming a C++ accessor leaves them unchanged.
const Ui::ClassInfo& FXIconView::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXIconView>(L"FXIconView", &FXWindowsControl::StaticClass())
            .Object(L"Image", [](FXIconView& v) { return &v.Image(); })
            .Float(L"Scale", &FXIconView::Scale, &FXIconView::SetScale)
            .Enumeration(L"LayoutHorizontal", &FXIconView::LayoutHorizontal, &FXIconView::SetLayoutHorizontal)
            .Enumeration(L"LayoutVertical", &FXIconView::LayoutVertical, &FXIconView::SetLayoutVertical)
            .Boolean(L"UseAccentAsForeground", &FXIconView::UseAccentAsForeground, &FXIconView::SetUseAccentAsForeground)
            .Object(L"CustomColors", [](FXIconView& v) { return &v.CustomColors(); })
            .Build();
    return info;
}

FXIconView::FXIconView(Ui::Component* Owner)
    : FXWindowsControl(Owner), FImage(std::make_unique<FXIconSelect>(this)), FCustomColors(std::make_unique<FXColorSets>(this)) {
    SetTabStop(false);
    SetBounds(Left(), Top(), 60, 60);
    FImage->SetEnabled(true);
    // Attached after the image is enabled, so that enabling it cannot trigger a redraw of a
    // control still under construction.
    FImage->OnChange = [this](Ui::Persistent*) { RefreshRectsAndDraw(); };
}

void FXIconView::SetScale(double Value) {
    if (Value == FScale) return;
    FScale = Value;
    RefreshRectsAndDraw();
}

void FXIconView::SetLayoutHorizontal(TLayout Value) {
    if (Value == FLayoutHorizontal) return;
    FLayoutHorizontal = Value;
    RefreshRectsAndDraw();
}

void FXIconView::SetLayoutVertical(TLayout Value) {
    if (Value == FLayoutVertical) return;
    FLayoutVertical = Value;
    RefreshRectsAndDraw();
}

void FXIconView::SetUseAccentAsForeground(bool Value) {
    if (Value == FUseAccentAsForeground) return;
    FUseAccentAsForeground = Value;
    RedrawIfReady();
}

// Order matters: theme colours first, custom ones over them if enabled, and the disabled grey last
// so that it replaces the foreground from either source.
void FXIconView::UpdateColors() {
    const FXCompleteColorSet& system = ThemeManager().SystemColor();
    FDrawColors.SetAccent(system.Accent());
    FDrawColors.SetBackGround(system.BackGround());
    FDrawColors.SetForeGround(system.ForeGround());
    if (FCustomColors->Enabled()) FDrawColors.LoadFrom(*FCustomColors, ThemeManager().DarkTheme());
    if (!Enabled()) FDrawColors.SetForeGround(MakeColor(0x80, 0x80, 0x80));
}

void FXIconView::RecalculateRects() {
    FDrawRect = ClientRect();
    FIconRect = IconViewRect(FDrawRect, FScale, FLayoutHorizontal, FLayoutVertical);
}

void FXIconView::ScaleChanged(float Scaling) {
    // The base class goes first, so the rectangles are taken from the client area as it is after
    // its scaling.
    FXWindowsControl::ScaleChanged(Scaling);
    RecalculateRects();
}

void FXIconView::PaintBuffer() {
    Ui::Canvas& canvas = Buffer();
    SetColor(FDrawColors.BackGround());
    PaintBackground(false);
    canvas.Brush().SetStyle(Ui::BrushStyle::Clear);
    canvas.Font().Assign(Font());
    // Set after Assign, which would otherwise overwrite it. DrawIconGlyphs takes its ink from the
    // canvas font, so this is what tints a glyph icon.
    canvas.Font().SetColor(FUseAccentAsForeground ? FDrawColors.Accent() : FDrawColors.ForeGround());
    FImage->DrawIcon(canvas, FIconRect);
    FXWindowsControl::PaintBuffer();
}

// Also registers the standard icon, image list and image classes, so one call covers the whole
// icon group.
void RegisterIconClasses() {
    Ui::RegisterClass<FXIconView>();
    Ui::RegisterClass<FXStandardIcon>();
    Ui::RegisterClass<FXImageList>();
    Ui::RegisterClass<Vel::CImage>();
}

// Tells accessibility tools such as screen readers that this is a picture, not something to
// operate.
long FXIconView::DefaultAccessibleRole() { return ROLE_SYSTEM_GRAPHIC; }

}  // namespace Wisp
