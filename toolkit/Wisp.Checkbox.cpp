/*
 * Draws and animates a check box with three states. SetState is where FState changes: it decides
 * whether the change animates, resets FAnimationStatus and starts or stops the timer, and
 * AnimationTick then raises the status to 100 with a redraw each time. PaintBuffer turns state and
 * status into glyphs and strokes. OnChangeValue comes from SetState for any change, OnChange only
 * from Toggle, which serves clicks, keys and the accessible default action.
 */
#include "Wisp.Checkbox.h"
#include "Wisp.Animation.Main.h"
#include "Wisp.IconGlyphs.h"
#include "Wisp.ThemeManager.h"
#include "Ui.Layout.h"
#include "Ui.Timers.h"
#include <objidl.h>
#include <oleacc.h>
#include <gdiplus.h>
#include <algorithm>
#include <cmath>

namespace Wisp {

namespace {

// The icon rectangle made square (height := width), vertically centred.
RECT SquareOf(const RECT& r) {
    const int w = RectWidth(r);
    // An icon 22 wide and 30 high gives a top 4 lower. If the icon is wider than high the
    // difference is negative, and the square reaches beyond the rectangle above and below.
    const int top = r.top + (RectHeight(r) - w) / 2;
    return RECT{r.left, top, r.right, top + w};
}

}  // namespace

POINT PartialEnd(POINT Start, POINT End, double Percent) {
    return POINT{Start.x + static_cast<LONG>(std::lround(Percent / 100.0 * (End.x - Start.x))),
                 Start.y + static_cast<LONG>(std::lround(Percent / 100.0 * (End.y - Start.y)))};
}

// In a 24 by 24 icon at the origin the mark runs from (6, 10) down to (10, 14) and up to (18, 6).
// Status 25 gives half the first stroke, ending at (8, 12). Status 75 gives the whole first stroke
// and half the second, ending at (14, 10). Status 0 gives an empty list.
std::vector<FXStroke> CheckMarkStrokes(const RECT& IconRect, int Status) {
    const RECT sq = SquareOf(IconRect);
    const int w = RectWidth(sq), h = RectHeight(sq);
    const int cx = (sq.left + sq.right) / 2, cy = (sq.top + sq.bottom) / 2;
    const POINT p1{cx - w / 4, cy - h / 10};
    const POINT p2{cx - w / 10, cy + h / 10};
    const POINT p3{cx + w / 4, cy - h / 4};
    std::vector<FXStroke> strokes;
    const double first = std::min(100.0, Status / 50.0 * 100.0);
    if (first > 0) strokes.push_back({p1, PartialEnd(p1, p2, first)});
    if (Status > 50) strokes.push_back({p2, PartialEnd(p2, p3, (Status - 50) / 50.0 * 100.0)});
    return strokes;
}

void DrawStrokes(Ui::Canvas& Canvas, const std::vector<FXStroke>& Strokes, float Width, FXColor Color, bool RoundCaps) {
    // With no strokes the bounds below would keep their LONG_MAX and LONG_MIN start values and
    // give no usable bitmap size.
    if (Strokes.empty()) return;
    LONG left = LONG_MAX, top = LONG_MAX, right = LONG_MIN, bottom = LONG_MIN;
    for (const FXStroke& s : Strokes)
        for (POINT p : {s.Start, s.End}) {
            left = std::min(left, p.x);
            top = std::min(top, p.y);
            right = std::max(right, p.x);
            bottom = std::max(bottom, p.y);
        }
    // Room for the pen's thickness, caps and smoothed edges around the end points: a width of 1.8
    // gives 3 pixels.
    const int pad = static_cast<int>(std::ceil(Width)) + 1;
    left -= pad;
    top -= pad;
    // The pad is already taken off left and top, so adding it once more covers the right and
    // bottom sides. The 1 is there because right and bottom are themselves points to be drawn.
    Ui::Bitmap layer(right - left + pad + 1, bottom - top + pad + 1);
    {
        Ui::BitmapGraphics g(layer);
        const FXColor c = ResolveColor(Color);
        Gdiplus::Pen pen(Gdiplus::Color(255, RedOf(c), GreenOf(c), BlueOf(c)), Width);
        if (RoundCaps) {
            pen.SetStartCap(Gdiplus::LineCapRound);
            pen.SetEndCap(Gdiplus::LineCapRound);
        }
        for (const FXStroke& s : Strokes) {
            // Early in the animation both ends can round to the same point: at status 5 in a 24
            // pixel icon the first stroke is 0.4 pixels long in each direction.
            if (s.Start.x == s.End.x && s.Start.y == s.End.y) continue;
            g->DrawLine(&pen, static_cast<float>(s.Start.x - left), static_cast<float>(s.Start.y - top),
                        static_cast<float>(s.End.x - left), static_cast<float>(s.End.y - top));
        }
    }
    Canvas.Draw(left, top, layer);
}

// --- FXCheckBox -------------------------------------------------------------------------------------

const Ui::ClassInfo& FXCheckBox::StaticClass() {
    // The parent given is the class of FXWindowsControl, so the properties that FXCheckControl
    // adds have to be listed here as well.
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXCheckBox>(L"FXCheckBox", &FXWindowsControl::StaticClass())
            .Enumeration(L"State", &FXCheckBox::State, &FXCheckBox::SetState)
            .Boolean(L"Checked", &FXCheckBox::Checked, &FXCheckBox::SetChecked)
            .Boolean(L"AllowGrayed", &FXCheckBox::AllowGrayed, &FXCheckBox::SetAllowGrayed)
            .String(L"Text", &FXCheckBox::Text, &FXCheckBox::SetText)
            .Boolean(L"WordWrap", &FXCheckBox::WordWrap, &FXCheckBox::SetWordWrap)
            .Integer(L"TextSpacing", &FXCheckBox::TextSpacing, &FXCheckBox::SetTextSpacing)
            .Float(L"IconScale", &FXCheckBox::IconScale, &FXCheckBox::SetIconScale)
            .Object(L"Image", [](FXCheckBox& c) { return &c.Image(); })
            .Float(L"ImageScale", &FXCheckBox::ImageScale, &FXCheckBox::SetImageScale)
            .Enumeration(L"Layout", &FXCheckBox::Layout, &FXCheckBox::SetLayout)
            .Boolean(L"AnimationEnabled", &FXCheckBox::AnimationEnabled, &FXCheckBox::SetAnimationEnabled)
            .Boolean(L"AutomaticCursorPointer", &FXCheckBox::AutomaticCursorPointer, &FXCheckBox::SetAutomaticCursorPointer)
            .Object(L"CustomColors", [](FXCheckBox& c) { return &c.CustomColors(); })
            .Event(L"OnChange", &FXCheckBox::OnChange)
            .Event(L"OnChangeValue", &FXCheckBox::OnChangeValue)
            .Build();
    return info;
}

FXCheckBox::FXCheckBox(Ui::Component* Owner) : FXCheckControl(Owner, L"Checkbox") {
    FTimer = new Ui::Timer(this);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(1);
    FTimer->OnTimer = [this](Ui::Component*) { AnimationTick(); };
}

FXCheckBox::~FXCheckBox() { DisableAllAnimations(); }

// Jumps to the finished mark without asking for a redraw. The null test allows a call before the
// constructor has made the timer.
void FXCheckBox::DisableAllAnimations() {
    if (FTimer) FTimer->SetEnabled(false);
    FAnimationStatus = 100;
}

void FXCheckBox::SetState(FXCheckBoxState Value) {
    if (Value == FState) return;
    // Only the steps from Unchecked to Checked and from Checked to Grayed animate. The test needs
    // the old FState, so it comes before the assignment.
    const bool animate = FAnimationEnabled && ClientAreaAnimation() && !ThemeManager().Designing() && !Loading() &&
                         ((FState == FXCheckBoxState::Unchecked && Value == FXCheckBoxState::Checked) ||
                          (FState == FXCheckBoxState::Checked && Value == FXCheckBoxState::Grayed));
    if (animate) {
        FAnimationStatus = 0;
        FTimer->SetEnabled(true);
    } else {
        FAnimationStatus = 100;
        FTimer->SetEnabled(false);
    }
    // The new state is stored before anyone is told, so a handler that reads State sees the new
    // value. The handler may also destroy the control, hence the token around it.
    FState = Value;
    NotifyAccessible(EVENT_OBJECT_STATECHANGE);
    auto alive = AliveToken();
    if (OnChangeValue) OnChangeValue(this);
    if (*alive) RedrawIfReady();
}

void FXCheckBox::SetChecked(bool Value) {
    // Checked reads true for Grayed as well, so a Checked value applied during loading would
    // otherwise replace a Grayed state that is already set.
    if (FState == FXCheckBoxState::Grayed && Loading()) return;
    SetState(Value ? FXCheckBoxState::Checked : FXCheckBoxState::Unchecked);
}

void FXCheckBox::SetAllowGrayed(bool Value) {
    FAllowGrayed = Value;
    // Going through SetState means that OnChangeValue reports this change too.
    if (!Value && FState == FXCheckBoxState::Grayed) SetState(FXCheckBoxState::Unchecked);
}

void FXCheckBox::Toggle() {
    switch (FState) {
    case FXCheckBoxState::Checked: SetState(FAllowGrayed ? FXCheckBoxState::Grayed : FXCheckBoxState::Unchecked); break;
    case FXCheckBoxState::Unchecked: SetState(FXCheckBoxState::Checked); break;
    case FXCheckBoxState::Grayed: SetState(FXCheckBoxState::Unchecked); break;
    }
    if (OnChange) OnChange(this);
}

void FXCheckBox::AnimationTick() {
    // A run from 0 takes 20 ticks, after which the timer stops itself.
    FAnimationStatus = std::min(100, FAnimationStatus + 5);
    if (FAnimationStatus >= 100) FTimer->SetEnabled(false);
    Redraw();
}

void FXCheckBox::PaintBuffer() {
    PaintTextAndImage();
    Ui::Canvas& c = Buffer();
    const RECT& icon = Rects().Icon;
    const FXColor accent = IconAccent();
    const FXColor back = DrawColors().BackGround();
    const int b = std::min(RectWidth(icon) / 12, RectHeight(icon) / 12);
    RECT inner = icon;
    ::InflateRect(&inner, -b, -b);
    const RECT sq = SquareOf(icon);
    const int w = RectWidth(sq);
    const int cx = (sq.left + sq.right) / 2, cy = (sq.top + sq.bottom) / 2;
    switch (FState) {
    case FXCheckBoxState::Unchecked:
        c.Font().SetColor(DrawColors().ForeGround());
        DrawIconGlyphs(c, icon, L"\xE003");
        break;
    case FXCheckBoxState::Checked:
        c.Font().SetColor(accent);
        if (!FAnimationEnabled) {
            DrawIconGlyphs(c, icon, L"\xE005");
            break;
        }
        // The accent glyphs go down first and the strokes, in the background colour, on top; the
        // other way round the glyphs would cover the mark.
        DrawIconGlyphs(c, icon, L"\xE003");
        DrawIconGlyphs(c, inner, L"\xE73B");
        DrawStrokes(c, CheckMarkStrokes(icon, FAnimationStatus), 1.8f, back);
        break;
    case FXCheckBoxState::Grayed:
        c.Font().SetColor(accent);
        DrawIconGlyphs(c, icon, L"\xE003");
        DrawIconGlyphs(c, inner, L"\xE73B");
        if (FAnimationEnabled) {
            // With a width of 24 and a centre of 12 the bar runs from x = 4 to 19, growing from
            // the left with the status.
            const POINT from{cx - static_cast<LONG>(std::lround(w / 3.0)), cy - 1};
            const POINT to{cx + static_cast<LONG>(std::lround(w / 3.0)) - 1, cy - 1};
            if (FAnimationStatus > 0) DrawStrokes(c, {FXStroke{from, PartialEnd(from, to, FAnimationStatus)}}, 2.0f, back, false);
        } else {
            c.Font().SetColor(back);
            DrawIconGlyphs(c, icon, L"\xE73C");
        }
        break;
    }
    FXWindowsControl::PaintBuffer();
}

long FXCheckBox::DefaultAccessibleRole() { return ROLE_SYSTEM_CHECKBUTTON; }

long FXCheckBox::AccessibleState() {
    long state = FXCheckControl::AccessibleState();
    if (FState == FXCheckBoxState::Checked) state |= STATE_SYSTEM_CHECKED;
    if (FState == FXCheckBoxState::Grayed) state |= STATE_SYSTEM_MIXED;
    return state;
}

std::wstring FXCheckBox::AccessibleDefaultAction() { return FState == FXCheckBoxState::Unchecked ? L"Check" : L"Uncheck"; }

void RegisterCheckboxClasses() {
    Ui::RegisterClass<FXCheckBox>();
}

}  // namespace Wisp
