#include "Wisp.Checkbox.h"
#include "Wisp.ThemeManager.h"
#include "Ui.Layout.h"
#include "Ui.Timers.h"
#include <objidl.h>
#include <gdiplus.h>
#include <algorithm>
#include <cmath>

namespace Wisp {

namespace {

constexpr FXColor Grey = 8421504;  // #808080
constexpr wchar_t LineProbe[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The icon rectangle made square (height := width), vertically centred.
RECT SquareOf(const RECT& r) {
    const int w = RectWidth(r);
    const int top = r.top + (RectHeight(r) - w) / 2;
    return RECT{r.left, top, r.right, top + w};
}

}  // namespace

FXCheckLayout ComputeCheckLayout(const RECT& Draw, int LineHeight, FXDrawLayout Layout, int TextSpacing, float IconScale,
                                 bool HasImage, float ImageScale) {
    FXCheckLayout l;
    const int e = static_cast<int>(std::lround(LineHeight * IconScale));
    const int c = HasImage ? static_cast<int>(std::lround(LineHeight * ImageScale)) : 0;
    const int s = TextSpacing;
    const int cx = (Draw.left + Draw.right) / 2;
    switch (Layout) {
    case FXDrawLayout::Left:
    case FXDrawLayout::Right:
        if (Layout == FXDrawLayout::Left) {
            l.Icon = RECT{Draw.left, Draw.top, Draw.left + e + 2 * s, Draw.bottom};
            l.Text = RECT{l.Icon.right + s, Draw.top, Draw.right, Draw.bottom};
        } else {
            l.Icon = RECT{Draw.right - (e + s), Draw.top, Draw.right, Draw.bottom};
            l.Text = RECT{Draw.left, Draw.top, l.Icon.left - 2 * s, Draw.bottom};
        }
        l.TextLayout = TLayout::Beginning;
        if (HasImage) {
            l.Image = RECT{l.Text.left, Draw.top, l.Text.left + c, Draw.bottom};
            l.Text.left = l.Image.right + s;
        }
        break;
    case FXDrawLayout::Top:
        l.Icon = RECT{cx - e / 2, Draw.top, cx - e / 2 + e, Draw.top + e};
        l.Text = RECT{Draw.left, l.Icon.bottom + s, Draw.right, Draw.bottom};
        l.TextLayout = TLayout::Center;
        if (HasImage) {
            l.Image = RECT{Draw.left, l.Text.top, Draw.right, l.Text.top + c};
            l.Text.top = l.Image.bottom + s;
        }
        break;
    case FXDrawLayout::Bottom:
        l.Icon = RECT{cx - e / 2, Draw.bottom - e, cx - e / 2 + e, Draw.bottom};
        l.Text = RECT{Draw.left, Draw.top, Draw.right, l.Icon.top - s};
        l.TextLayout = TLayout::Center;
        if (HasImage) {
            l.Image = RECT{Draw.left, Draw.top, Draw.right, Draw.top + c};
            l.Text.top = l.Image.bottom + s;
        }
        break;
    }
    if (l.Text.right < l.Text.left) l.Text.right = l.Text.left;
    if (l.Text.bottom < l.Text.top) l.Text.bottom = l.Text.top;
    return l;
}

POINT PartialEnd(POINT Start, POINT End, double Percent) {
    return POINT{Start.x + static_cast<LONG>(std::lround(Percent / 100.0 * (End.x - Start.x))),
                 Start.y + static_cast<LONG>(std::lround(Percent / 100.0 * (End.y - Start.y)))};
}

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
    if (Strokes.empty()) return;
    LONG left = LONG_MAX, top = LONG_MAX, right = LONG_MIN, bottom = LONG_MIN;
    for (const FXStroke& s : Strokes)
        for (POINT p : {s.Start, s.End}) {
            left = std::min(left, p.x);
            top = std::min(top, p.y);
            right = std::max(right, p.x);
            bottom = std::max(bottom, p.y);
        }
    const int pad = static_cast<int>(std::ceil(Width)) + 1;
    left -= pad;
    top -= pad;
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
            if (s.Start.x == s.End.x && s.Start.y == s.End.y) continue;
            g->DrawLine(&pen, static_cast<float>(s.Start.x - left), static_cast<float>(s.Start.y - top),
                        static_cast<float>(s.End.x - left), static_cast<float>(s.End.y - top));
        }
    }
    Canvas.Draw(left, top, layer);
}

// --- FXCheckBox -------------------------------------------------------------------------------------

const Ui::ClassInfo& FXCheckBox::StaticClass() {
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

FXCheckBox::FXCheckBox(Ui::Component* Owner) : FXWindowsControl(Owner) {
    SetAutoFocusLine(true);
    SetBounds(Left(), Top(), 180, 30);
    SetText(L"Checkbox");
    FImage.OnChange = [this](Ui::Persistent*) { RefreshRectsAndDraw(); };
    FTimer = new Ui::Timer(this);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(1);
    FTimer->OnTimer = [this](Ui::Component*) { AnimationTick(); };
}

FXCheckBox::~FXCheckBox() { DisableAllAnimations(); }

void FXCheckBox::DisableAllAnimations() {
    if (FTimer) FTimer->SetEnabled(false);
    FAnimationStatus = 100;
}

void FXCheckBox::SetState(FXCheckBoxState Value) {
    if (Value == FState) return;
    const bool animate = FAnimationEnabled && !ThemeManager().Designing() && !Loading() &&
                         ((FState == FXCheckBoxState::Unchecked && Value == FXCheckBoxState::Checked) ||
                          (FState == FXCheckBoxState::Checked && Value == FXCheckBoxState::Grayed));
    if (animate) {
        FAnimationStatus = 0;
        FTimer->SetEnabled(true);
    } else {
        FAnimationStatus = 100;
        FTimer->SetEnabled(false);
    }
    FState = Value;
    auto alive = AliveToken();
    if (OnChangeValue) OnChangeValue(this);
    if (*alive) RedrawIfReady();
}

void FXCheckBox::SetChecked(bool Value) {
    if (FState == FXCheckBoxState::Grayed && Loading()) return;
    SetState(Value ? FXCheckBoxState::Checked : FXCheckBoxState::Unchecked);
}

void FXCheckBox::SetAllowGrayed(bool Value) {
    FAllowGrayed = Value;
    if (!Value && FState == FXCheckBoxState::Grayed) SetState(FXCheckBoxState::Unchecked);
}

void FXCheckBox::SetWordWrap(bool Value) {
    if (Value == FWordWrap) return;
    FWordWrap = Value;
    RefreshRectsAndDraw();
}

void FXCheckBox::SetTextSpacing(int Value) {
    if (Value == FTextSpacing) return;
    FTextSpacing = Value;
    RefreshRectsAndDraw();
}

void FXCheckBox::SetImageScale(double Value) {
    FImageScale = static_cast<float>(Value);
    RefreshRectsAndDraw();
}

void FXCheckBox::SetLayout(FXDrawLayout Value) {
    if (Value == FLayout) return;
    FLayout = Value;
    RefreshRectsAndDraw();
}

void FXCheckBox::TextChanged() {
    FXWindowsControl::TextChanged();
    RefreshRectsAndDraw();
}

void FXCheckBox::Toggle() {
    switch (FState) {
    case FXCheckBoxState::Checked: SetState(FAllowGrayed ? FXCheckBoxState::Grayed : FXCheckBoxState::Unchecked); break;
    case FXCheckBoxState::Unchecked: SetState(FXCheckBoxState::Checked); break;
    case FXCheckBoxState::Grayed: SetState(FXCheckBoxState::Unchecked); break;
    }
    if (OnChange) OnChange(this);
}

void FXCheckBox::Click() {
    auto alive = AliveToken();
    if (Enabled()) Toggle();
    if (*alive) FXWindowsControl::Click();
}

void FXCheckBox::KeyPress(wchar_t& Key) {
    if (Key == L'\r' || Key == L' ') {
        Key = 0;
        if (Enabled()) Toggle();
        return;
    }
    FXWindowsControl::KeyPress(Key);
}

void FXCheckBox::MouseMove(Ui::ShiftState Shift, int X, int Y) {
    if (FAutomaticCursorPointer) {
        const POINT p{X, Y};
        const Ui::Cursor wanted = ::PtInRect(&FRects.Icon, p) ? Ui::Cursor::Hand : Ui::Cursor::Default;
        if (wanted != Cursor()) {
            SetCursor(wanted);
            ::SetCursor(::LoadCursorW(nullptr, wanted == Ui::Cursor::Hand ? IDC_HAND : IDC_ARROW));
        }
    }
    FXWindowsControl::MouseMove(Shift, X, Y);
}

void FXCheckBox::ScaleChanged(float Scaling) {
    FTextSpacing = static_cast<int>(std::lround(FTextSpacing * Scaling));
    FImageScale *= Scaling;
    FIconScale *= Scaling;
    FXWindowsControl::ScaleChanged(Scaling);
}

void FXCheckBox::AnimationTick() {
    FAnimationStatus = std::min(100, FAnimationStatus + 5);
    if (FAnimationStatus >= 100) FTimer->SetEnabled(false);
    Redraw();
}

void FXCheckBox::UpdateColors() {
    FDrawColors.Assign(ThemeManager().SystemColor());
    if (FCustomColors.Enabled()) FDrawColors.LoadFrom(FCustomColors, ThemeManager().DarkTheme());
    const FXColor accent = Enabled() ? ResolveColor(FDrawColors.Accent()) : Grey;
    FIconAccent.LoadColors(accent, ShiftColorLightness(accent, 25), ShiftColorLightness(accent, -25));
    if (!Enabled()) FDrawColors.SetForeGround(Grey);
}

void FXCheckBox::RecalculateRects() {
    Ui::Bitmap probe(1, 1);
    probe.Canvas().Font().Assign(Font());
    const int lineHeight = probe.Canvas().TextHeight(LineProbe);
    FRects = ComputeCheckLayout(ClientRect(), lineHeight, FLayout, FTextSpacing, FIconScale, FImage.Enabled(), FImageScale);
}

void FXCheckBox::PaintBuffer() {
    SetColor(FDrawColors.BackGround());
    PaintBackground(false);
    Ui::Canvas& c = Buffer();
    c.Font().Assign(Font());
    c.Font().SetColor(FDrawColors.ForeGround());
    c.Brush().SetStyle(Ui::BrushStyle::Clear);
    FXTextFlags flags{FXTextFlag::VerticalCenter};
    flags.Include(FRects.TextLayout == TLayout::Center ? FXTextFlag::Center
                  : FRects.TextLayout == TLayout::Ending ? FXTextFlag::Right
                                                         : FXTextFlag::Left);
    if (FWordWrap) flags.Include(FXTextFlag::WordWrap);
    DrawTextRect(c, FRects.Text, Text(), flags, 0);
    if (FImage.Enabled()) FImage.DrawIcon(c, FRects.Image);

    const RECT& icon = FRects.Icon;
    const FXColor accent = FIconAccent.GetColor(InteractionState());
    const FXColor back = FDrawColors.BackGround();
    const int b = std::min(RectWidth(icon) / 12, RectHeight(icon) / 12);
    RECT inner = icon;
    ::InflateRect(&inner, -b, -b);
    const RECT sq = SquareOf(icon);
    const int w = RectWidth(sq), h = RectHeight(sq);
    const int cx = (sq.left + sq.right) / 2, cy = (sq.top + sq.bottom) / 2;
    switch (FState) {
    case FXCheckBoxState::Unchecked:
        c.Font().SetColor(FDrawColors.ForeGround());
        DrawIconGlyphs(c, icon, L"\xE003");
        break;
    case FXCheckBoxState::Checked:
        c.Font().SetColor(accent);
        if (!FAnimationEnabled) {
            DrawIconGlyphs(c, icon, L"\xE005");
            break;
        }
        DrawIconGlyphs(c, icon, L"\xE003");
        DrawIconGlyphs(c, inner, L"\xE73B");
        DrawStrokes(c, CheckMarkStrokes(icon, FAnimationStatus), 1.8f, back);
        break;
    case FXCheckBoxState::Grayed:
        c.Font().SetColor(accent);
        DrawIconGlyphs(c, icon, L"\xE003");
        DrawIconGlyphs(c, inner, L"\xE73B");
        if (FAnimationEnabled) {
            const POINT from{cx - static_cast<LONG>(std::lround(w / 3.0)), cy - 1};
            const POINT to{cx + static_cast<LONG>(std::lround(w / 3.0)) - 1, cy - 1};
            if (FAnimationStatus > 0) DrawStrokes(c, {FXStroke{from, PartialEnd(from, to, FAnimationStatus)}}, 2.0f, back, false);
        } else {
            c.Font().SetColor(back);
            DrawIconGlyphs(c, icon, L"\xE73C");
        }
        break;
    }
    (void)h;
    FXWindowsControl::PaintBuffer();
}

void RegisterCheckboxClasses() {
    Ui::RegisterClass<FXCheckBox>();
}

}  // namespace Wisp
