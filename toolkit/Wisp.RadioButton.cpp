/*
 * Keeps the radio buttons of one parent exclusive without a group object: each button finds its
 * siblings through the parent whenever it needs them. Mouse, keyboard and accessibility actions
 * all end in Activate and so in SetChecked, which unchecks the others, raises OnCheck and then
 * moves the group's tab stop. While a layout loads, SetChecked leaves the siblings alone, and
 * Loaded settles the group afterwards.
 */
#include "Wisp.RadioButton.h"
#include "Wisp.IconGlyphs.h"
#include "Wisp.ThemeManager.h"
#include "Ui.Layout.h"
#include <oleacc.h>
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

// Only direct children of the parent count, not buttons nested deeper. Without a parent the button
// is a group of its own, so callers find at least this button in the result.
std::vector<FXRadioButton*> FXRadioButton::Group() const {
    std::vector<FXRadioButton*> group;
    if (!Parent()) return {const_cast<FXRadioButton*>(this)};
    for (Ui::Control* c : Parent()->Controls())
        if (auto* radio = dynamic_cast<FXRadioButton*>(c)) group.push_back(radio);
    // In tab order (unset, -1, last), as the keyboard walks them.
    std::stable_sort(group.begin(), group.end(), [](FXRadioButton* a, FXRadioButton* b) {
        // As unsigned, -1 becomes the largest value, so tab orders 2, -1, 0 come out as 0, 2, -1.
        // Equal orders keep the parent's sequence, because the sort is stable.
        return static_cast<unsigned>(a->TabOrder()) < static_cast<unsigned>(b->TabOrder());
    });
    return group;
}

void FXRadioButton::UncheckOthers() {
    for (FXRadioButton* radio : Group())
        if (radio != this && radio->FChecked) {
            // Set directly and not through SetChecked, which would also work out the tab stops
            // again for each button. The caller does that once for the whole group.
            radio->FChecked = false;
            radio->RedrawIfReady();
            radio->NotifyAccessible(EVENT_OBJECT_STATECHANGE);
        }
}

// Exactly one button of the group is left as tab stop. Should several be checked, the last in tab
// order gets it.
void FXRadioButton::UpdateGroupTabStops() {
    const std::vector<FXRadioButton*> group = Group();
    FXRadioButton* stop = nullptr;
    for (FXRadioButton* radio : group)
        if (radio->FChecked) stop = radio;
    if (!stop && !group.empty()) stop = group.front();
    for (FXRadioButton* radio : group) radio->SetTabStop(radio == stop);
}

void FXRadioButton::HandleKeyDown(bool& CanHandle, WORD Key, Ui::ShiftState Shift) {
    // The base class goes first and may use up the key by clearing CanHandle.
    FXCheckControl::HandleKeyDown(CanHandle, Key, Shift);
    if (!CanHandle || (Key != VK_LEFT && Key != VK_UP && Key != VK_RIGHT && Key != VK_DOWN)) return;
    std::vector<FXRadioButton*> group = Group();
    // Hidden and disabled buttons are passed over, but this one stays in the list, since the move
    // is counted from its place.
    std::erase_if(group, [this](FXRadioButton* r) { return r != this && !(r->Showing() && r->Enabled()); });
    const auto at = std::find(group.begin(), group.end(), this);
    if (group.size() < 2 || at == group.end()) return;
    const size_t index = static_cast<size_t>(at - group.begin());
    const bool forward = Key == VK_RIGHT || Key == VK_DOWN;
    // Wraps at both ends. In a group of three, going back from 0 gives (0 + 2) % 3 = 2, and going
    // on from 2 gives 3 % 3 = 0. Adding size - 1 avoids an unsigned index below zero.
    FXRadioButton* next = group[(index + (forward ? 1 : group.size() - 1)) % group.size()];
    CanHandle = false;
    next->SetFocus();
    next->Activate();
}

// FChecked changes before the handler runs, so OnCheck sees the new state with the others already
// unchecked. Unchecking raises no OnCheck and may leave the group with none checked.
void FXRadioButton::SetChecked(bool Value) {
    if (Value == FChecked) return;
    FChecked = Value;
    NotifyAccessible(EVENT_OBJECT_STATECHANGE);
    if (Value && !Loading()) {
        UncheckOthers();
        // The handler may destroy this button. The token is held in a local, so it can still be
        // read afterwards, and if the button is gone no member may be touched.
        auto alive = AliveToken();
        if (OnCheck) OnCheck(this);
        if (!*alive) return;
    }
    if (!Loading()) UpdateGroupTabStops();
    RedrawIfReady();
}

void FXRadioButton::Loaded() {
    FXWindowsControl::Loaded();
    // Read from a layout: the last checked one of a group wins, as if they had been set in order.
    if (FChecked) UncheckOthers();
    // Needed for unchecked buttons too: with none checked, the first of the group must become the
    // tab stop.
    UpdateGroupTabStops();
}

// Searches in the parent's own order of controls, not in tab order.
std::int64_t FXRadioButton::GetCheckedTag() const {
    if (Parent())
        for (Ui::Control* c : Parent()->Controls())
            if (auto* radio = dynamic_cast<FXRadioButton*>(c); radio && radio->FChecked) return radio->Tag();
    return Tag();
}

long FXRadioButton::DefaultAccessibleRole() { return ROLE_SYSTEM_RADIOBUTTON; }

long FXRadioButton::AccessibleState() {
    return FXCheckControl::AccessibleState() | (FChecked ? STATE_SYSTEM_CHECKED : 0);
}

void FXRadioButton::Activate() {
    if (!FChecked) SetChecked(true);
}

// A checked button is drawn as two glyphs, the dot over the accent-coloured one. For an icon of 24
// by 24 the dot grows by 2 pixels on each side under the mouse and shrinks by 1 while pressed.
// Below 12 pixels the division gives 0 and hovering changes nothing.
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
