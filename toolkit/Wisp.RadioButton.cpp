#include "Wisp.RadioButton.h"
#include "Wisp.IconGlyphs.h"
#include "Wisp.ThemeManager.h"
#include "Ui.Layout.h"
#include <algorithm>

namespace Wisp {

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

FXRadioButton::FXRadioButton(Ui::Component* Owner) : FXCheckControl(Owner, L"Radio button") {}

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

void FXRadioButton::Activate() {
    if (!FChecked) SetChecked(true);
}

void FXRadioButton::PaintBuffer() {
    PaintTextAndImage();
    Ui::Canvas& c = Buffer();
    const RECT& icon = Rects().Icon;
    if (!FChecked) {
        c.Font().SetColor(DrawColors().ForeGround());
        DrawIconGlyphs(c, icon, L"\xECCA");
    } else {
        c.Font().SetColor(IconAccent());
        DrawIconGlyphs(c, icon, L"\xE91F");
        RECT dot = icon;
        if (InteractionState() == FXControlState::Hover) {
            const int by = std::min(RectWidth(icon) / 12, RectHeight(icon) / 12);
            ::InflateRect(&dot, by, by);
        } else if (InteractionState() == FXControlState::Press) {
            const int by = std::max(RectWidth(icon) / 16, RectHeight(icon) / 16);
            ::InflateRect(&dot, -by, -by);
        }
        c.Font().SetColor(DrawColors().BackGround());
        DrawIconGlyphs(c, dot, L"\xECCC");
    }
    FXWindowsControl::PaintBuffer();
}

void RegisterRadioButtonClasses() {
    Ui::RegisterClass<FXRadioButton>();
}

}  // namespace Wisp
