#include "Wisp.RadioButton.h"
#include "Wisp.ThemeManager.h"
#include "Ui.Layout.h"
#include <algorithm>
#include <cmath>

namespace Wisp {

namespace {
constexpr FXColor Grey = 8421504;  // #808080
}

const Ui::ClassInfo& FXRadioButton::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXRadioButton>(L"FXRadioButton", &FXWindowsControl::StaticClass())
            .Boolean(L"Checked", &FXRadioButton::Checked, &FXRadioButton::SetChecked)
            .String(L"Text", &FXRadioButton::Text, &FXRadioButton::SetText)
            .Boolean(L"WordWrap", &FXRadioButton::WordWrap, &FXRadioButton::SetWordWrap)
            .Integer(L"TextSpacing", &FXRadioButton::TextSpacing, &FXRadioButton::SetTextSpacing)
            .Float(L"IconScale", &FXRadioButton::IconScale, &FXRadioButton::SetIconScale)
            .Object(L"Image", [](FXRadioButton& c) { return &c.Image(); })
            .Float(L"ImageScale", &FXRadioButton::ImageScale, &FXRadioButton::SetImageScale)
            .Enumeration(L"Layout", &FXRadioButton::Layout, &FXRadioButton::SetLayout)
            .Boolean(L"AutomaticCursorPointer", &FXRadioButton::AutomaticCursorPointer,
                     &FXRadioButton::SetAutomaticCursorPointer)
            .Object(L"CustomColors", [](FXRadioButton& c) { return &c.CustomColors(); })
            .Event(L"OnCheck", &FXRadioButton::OnCheck)
            .Build();
    return info;
}

FXRadioButton::FXRadioButton(Ui::Component* Owner) : FXWindowsControl(Owner) {
    SetAutoFocusLine(true);
    SetBounds(Left(), Top(), 180, 30);
    SetText(L"Radio button");
    FImage.OnChange = [this](Ui::Persistent*) { RefreshRectsAndDraw(); };
}

void FXRadioButton::UncheckOthers() {
    if (!Parent()) return;
    const std::vector<Ui::Control*> siblings = Parent()->Controls();
    for (Ui::Control* c : siblings)
        if (auto* radio = dynamic_cast<FXRadioButton*>(c); radio && radio != this && radio->FChecked) {
            radio->FChecked = false;
            radio->RedrawIfReady();
        }
}

void FXRadioButton::SetChecked(bool Value) {
    if (Value == FChecked) return;
    FChecked = Value;
    if (Value && !Loading()) {
        UncheckOthers();
        auto alive = AliveToken();
        if (OnCheck) OnCheck(this);
        if (!*alive) return;
    }
    RedrawIfReady();
}

void FXRadioButton::Loaded() {
    FXWindowsControl::Loaded();
    // Read from a layout: the last checked one of a group wins, as if they had been set in order.
    if (FChecked) UncheckOthers();
}

std::int64_t FXRadioButton::GetCheckedTag() const {
    if (Parent())
        for (Ui::Control* c : Parent()->Controls())
            if (auto* radio = dynamic_cast<FXRadioButton*>(c); radio && radio->FChecked) return radio->Tag();
    return Tag();
}

void FXRadioButton::SetWordWrap(bool Value) {
    if (Value == FWordWrap) return;
    FWordWrap = Value;
    RefreshRectsAndDraw();
}

void FXRadioButton::SetTextSpacing(int Value) {
    if (Value == FTextSpacing) return;
    FTextSpacing = Value;
    RefreshRectsAndDraw();
}

void FXRadioButton::SetImageScale(double Value) {
    FImageScale = static_cast<float>(Value);
    RefreshRectsAndDraw();
}

void FXRadioButton::SetLayout(FXDrawLayout Value) {
    if (Value == FLayout) return;
    FLayout = Value;
    RefreshRectsAndDraw();
}

void FXRadioButton::TextChanged() {
    FXWindowsControl::TextChanged();
    RefreshRectsAndDraw();
}

void FXRadioButton::Click() {
    auto alive = AliveToken();
    if (Enabled() && !FChecked) SetChecked(true);
    if (*alive) FXWindowsControl::Click();
}

void FXRadioButton::KeyPress(wchar_t& Key) {
    if (Key == L'\r' || Key == L' ') {
        Key = 0;
        if (Enabled() && !FChecked) SetChecked(true);
        return;
    }
    FXWindowsControl::KeyPress(Key);
}

void FXRadioButton::MouseMove(Ui::ShiftState Shift, int X, int Y) {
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

void FXRadioButton::ScaleChanged(float Scaling) {
    FTextSpacing = static_cast<int>(std::lround(FTextSpacing * Scaling));
    FImageScale *= Scaling;
    FIconScale *= Scaling;
    FXWindowsControl::ScaleChanged(Scaling);
}

void FXRadioButton::UpdateColors() {
    FDrawColors.Assign(ThemeManager().SystemColor());
    if (FCustomColors.Enabled()) FDrawColors.LoadFrom(FCustomColors, ThemeManager().DarkTheme());
    const FXColor accent = Enabled() ? ResolveColor(FDrawColors.Accent()) : Grey;
    FIconAccent.LoadColors(accent, ShiftColorLightness(accent, 25), ShiftColorLightness(accent, -25));
    if (!Enabled()) FDrawColors.SetForeGround(Grey);
}

void FXRadioButton::RecalculateRects() {
    Ui::Bitmap probe(1, 1);
    probe.Canvas().Font().Assign(Font());
    const int lineHeight = probe.Canvas().TextHeight(L"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    FRects = ComputeCheckLayout(ClientRect(), lineHeight, FLayout, FTextSpacing, FIconScale, FImage.Enabled(), FImageScale);
}

void FXRadioButton::PaintBuffer() {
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
    if (!FChecked) {
        c.Font().SetColor(FDrawColors.ForeGround());
        DrawIconGlyphs(c, icon, L"\xECCA");
    } else {
        c.Font().SetColor(FIconAccent.GetColor(InteractionState()));
        DrawIconGlyphs(c, icon, L"\xE91F");
        RECT dot = icon;
        if (InteractionState() == FXControlState::Hover) {
            const int by = std::min(RectWidth(icon) / 12, RectHeight(icon) / 12);
            ::InflateRect(&dot, by, by);
        } else if (InteractionState() == FXControlState::Press) {
            const int by = std::max(RectWidth(icon) / 16, RectHeight(icon) / 16);
            ::InflateRect(&dot, -by, -by);
        }
        c.Font().SetColor(FDrawColors.BackGround());
        DrawIconGlyphs(c, dot, L"\xECCC");
    }
    FXWindowsControl::PaintBuffer();
}

void RegisterRadioButtonClasses() {
    Ui::RegisterClass<FXRadioButton>();
}

}  // namespace Wisp
