/*
 * Shared workings of a control with a state icon beside a text. RecalculateRects measures a line
 * of text and has ComputeCheckLayout turn it into FRects, which painting and the hand cursor read.
 * UpdateColors prepares the colours for PaintTextAndImage and for the icon that the derived class
 * draws. The property setters here and a new text end in RefreshRectsAndDraw. A click, Enter or
 * Space reaches Activate only while the control is enabled.
 */
#include "Wisp.CheckControl.h"
#include "Wisp.ThemeManager.h"
#include "Ui.Layout.h"
#include <cmath>

namespace Wisp {

namespace {
constexpr FXColor Grey = 8421504;  // #808080
constexpr wchar_t LineProbe[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
}  // namespace

// Icon and picture sizes follow the line height: 20 with scales of 0.5 and 1.5 gives an icon of 10
// and a picture of 30. In the Left layout with a spacing of 6 and Draw starting at 0, the icon
// rectangle spans 0 to 22, the picture 28 to 58, and the text starts at 64.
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
    // In a small control the icon, picture and spacing can take more than the whole room. The text
    // rectangle then shrinks to zero size instead of turning inside out.
    if (l.Text.right < l.Text.left) l.Text.right = l.Text.left;
    if (l.Text.bottom < l.Text.top) l.Text.bottom = l.Text.top;
    return l;
}

FXCheckControl::FXCheckControl(Ui::Component* Owner, const std::wstring& DefaultText) : FXWindowsControl(Owner) {
    SetAutoFocusLine(true);
    SetBounds(Left(), Top(), 180, 30);
    SetText(DefaultText);
    FImage.OnChange = [this](Ui::Persistent*) { RefreshRectsAndDraw(); };
}

void FXCheckControl::SetWordWrap(bool Value) {
    if (Value == FWordWrap) return;
    FWordWrap = Value;
    RefreshRectsAndDraw();
}

void FXCheckControl::SetTextSpacing(int Value) {
    if (Value == FTextSpacing) return;
    FTextSpacing = Value;
    RefreshRectsAndDraw();
}

void FXCheckControl::SetImageScale(double Value) {
    FImageScale = static_cast<float>(Value);
    RefreshRectsAndDraw();
}

void FXCheckControl::SetLayout(FXDrawLayout Value) {
    if (Value == FLayout) return;
    FLayout = Value;
    RefreshRectsAndDraw();
}

void FXCheckControl::TextChanged() {
    FXWindowsControl::TextChanged();
    RefreshRectsAndDraw();
}

void FXCheckControl::Click() {
    // Activate can run handlers that destroy the control, so the token, taken beforehand, decides
    // whether the inherited Click may still run.
    auto alive = AliveToken();
    if (Enabled()) Activate();
    if (*alive) FXWindowsControl::Click();
}

void FXCheckControl::KeyPress(wchar_t& Key) {
    if (Key == L'\r' || Key == L' ') {
        // The key is used up even when the control is disabled, and the inherited KeyPress does
        // not see it.
        Key = 0;
        if (Enabled()) Activate();
        return;
    }
    FXWindowsControl::KeyPress(Key);
}

void FXCheckControl::MouseMove(Ui::ShiftState Shift, int X, int Y) {
    if (FAutomaticCursorPointer) {
        const POINT p{X, Y};
        const Ui::Cursor wanted = ::PtInRect(&FRects.Icon, p) ? Ui::Cursor::Hand : Ui::Cursor::Default;
        // The cursor is set only when it has to change, not on every move inside or outside the
        // icon.
        if (wanted != Cursor()) {
            SetCursor(wanted);
            ::SetCursor(::LoadCursorW(nullptr, wanted == Ui::Cursor::Hand ? IDC_HAND : IDC_ARROW));
        }
    }
    FXWindowsControl::MouseMove(Shift, X, Y);
}

void FXCheckControl::ScaleChanged(float Scaling) {
    FTextSpacing = static_cast<int>(std::lround(FTextSpacing * Scaling));
    FImageScale *= Scaling;
    FIconScale *= Scaling;
    FXWindowsControl::ScaleChanged(Scaling);
}

void FXCheckControl::UpdateColors() {
    // The order matters: theme colours first, custom colours over them, and the grey text last, so
    // that a disabled control looks disabled with custom colours too.
    FDrawColors.Assign(ThemeManager().SystemColor());
    if (FCustomColors.Enabled()) FDrawColors.LoadFrom(FCustomColors, ThemeManager().DarkTheme());
    const FXColor accent = Enabled() ? ResolveColor(FDrawColors.Accent()) : Grey;
    // None, hover and press: hover is 25 lighter per channel and press 25 darker, so the disabled
    // grey of 128 gives 153 and 103.
    FIconAccent.LoadColors(accent, ShiftColorLightness(accent, 25), ShiftColorLightness(accent, -25));
    if (!Enabled()) FDrawColors.SetForeGround(Grey);
}

void FXCheckControl::RecalculateRects() {
    // The 1 by 1 bitmap only supplies a canvas to measure on. It needs the control's font first,
    // or the height would belong to another font.
    Ui::Bitmap probe(1, 1);
    probe.Canvas().Font().Assign(Font());
    const int lineHeight = probe.Canvas().TextHeight(LineProbe);
    FRects = ComputeCheckLayout(ClientRect(), lineHeight, FLayout, FTextSpacing, FIconScale, FImage.Enabled(), FImageScale);
}

void FXCheckControl::PaintTextAndImage() {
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
    NoteTextFit(*this, DrawTextRect(c, FRects.Text, Text(), flags, 0));
    if (FImage.Enabled()) FImage.DrawIcon(c, FRects.Image);
}

}  // namespace Wisp
