/*
 * Paints a flat panel in the theme's colours, with an optional centred caption and accent bar. The
 * setters that affect colour store their value and run ApplyColors, which writes the outcome into
 * the control's own Font and Color; painting reads those, so the choice of colours stays in one
 * place. Theme changes come in through UpdateTheme and are handed down to themed children, and one
 * range of window messages is repeated to the child windows.
 */
#include "Wisp.Panels.h"
#include "Wisp.ThemeManager.h"
#include "Ui.Layout.h"

namespace Wisp {

const Ui::ClassInfo& FXPanelBase::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXPanelBase>(L"FXPanelBase", &Ui::Panel::StaticClass())
            .Object(L"CustomColors", [](FXPanelBase& c) { return &c.CustomColors(); })
            .Enumeration(L"BackgroundColor", &FXPanelBase::BackgroundColor, &FXPanelBase::SetBackgroundColor)
            .Boolean(L"AccentLine", &FXPanelBase::AccentLine, &FXPanelBase::SetAccentLine)
            .Integer(L"AccentLineWidth", &FXPanelBase::AccentLineWidth, &FXPanelBase::SetAccentLineWidth)
            .Boolean(L"ShowCaption", &FXPanelBase::ShowCaption, &FXPanelBase::SetShowCaption)
            .Boolean(L"ParentColor", &FXPanelBase::ParentColor, &FXPanelBase::SetParentColor)
            .String(L"Caption", &FXPanelBase::Text, &FXPanelBase::SetText)
            .Build();
    return info;
}

const Ui::ClassInfo& FXPanel::StaticClass() {
    static const Ui::ClassInfo info = Ui::ClassBuilder<FXPanel>(L"FXPanel", &FXPanelBase::StaticClass()).Build();
    return info;
}

FXPanelBase::FXPanelBase(Ui::Component* Owner) : Ui::Panel(Owner) {
    Font().SetName(L"Segoe UI");
    Font().SetHeight(ThemeManager().FormFontHeight());
    ApplyColors();
}

// Works in layers: the theme's colours first, then the custom ones over them if enabled. The
// parent's colour comes last and replaces the panel's own choice; a parent that is no toolkit
// control leaves that choice standing.
void FXPanelBase::ApplyColors() {
    FDrawColors.Assign(ThemeManager().SystemColor());
    if (FCustomColors.Enabled()) FDrawColors.LoadFrom(FCustomColors, ThemeManager().DarkTheme());
    Font().SetColor(FDrawColors.ForeGround());
    FXColor colour = FBackgroundColor == FXBackgroundColor::Content ? FDrawColors.BackGroundInterior() : FDrawColors.BackGround();
    if (FParentColor)
        if (auto* parent = dynamic_cast<IFXControl*>(Parent())) colour = parent->Background();
    SetColor(colour);
}

void FXPanelBase::SetBackgroundColor(FXBackgroundColor Value) {
    FBackgroundColor = Value;
    // Otherwise ApplyColors would put the parent's colour over the value just chosen.
    FParentColor = false;
    ApplyColors();
    Invalidate();
}

void FXPanelBase::SetAccentLine(bool Value) {
    FAccentLine = Value;
    Invalidate();
}

void FXPanelBase::SetAccentLineWidth(int Value) {
    FAccentLineWidth = Value;
    Invalidate();
}

void FXPanelBase::SetShowCaption(bool Value) {
    FShowCaption = Value;
    Invalidate();
}

void FXPanelBase::SetParentColor(bool Value) {
    FParentColor = Value;
    ApplyColors();
    Invalidate();
}

void FXPanelBase::Loaded() {
    Ui::Panel::Loaded();
    // Loading can change the inputs after the constructor has run, and CustomColors has no setter
    // here that would reapply them.
    ApplyColors();
}

void FXPanelBase::DrawAccentLine(Ui::Canvas& Canvas) {
    const RECT r{10, 10, 10 + FAccentLineWidth, Height() - 10};
    // The bar keeps 10 pixels clear above and below: a height of 100 gives 10 to 90, while 20 or
    // less leaves nothing to draw.
    if (r.bottom <= r.top) return;
    GPRoundRect(Canvas, r, FXCorners(8), GPBrush{ThemeManager().AccentColor(), 255}, std::nullopt);
}

void FXPanelBase::Paint(Ui::Canvas& Canvas) {
    Canvas.FillRect(ClientRect(), Color());
    if (FShowCaption && !Text().empty()) {
        Canvas.Font().Assign(Font());
        Canvas.Brush().SetStyle(Ui::BrushStyle::Clear);
        NoteTextFit(*this, DrawTextRect(Canvas, ClientRect(), Text(), FXTextFlags{FXTextFlag::Center, FXTextFlag::VerticalCenter}, 0));
    }
    if (FAccentLine) DrawAccentLine(Canvas);
}

void FXPanelBase::Resize() {
    Ui::Panel::Resize();
    // The bar's height follows the panel's; the old one must not stay behind.
    if (FAccentLine) Invalidate();
}

void FXPanelBase::UpdateTheme(bool UpdateChildren) {
    ApplyColors();
    Invalidate();
    if (!UpdateChildren) return;
    // A copy, so the loop does not depend on the panel's own list staying unchanged while children
    // update.
    const std::vector<Ui::Control*> children = Controls();
    for (Ui::Control* c : children)
        if (auto* themed = dynamic_cast<IFXComponent*>(c)) themed->UpdateTheme(UpdateChildren);
}

LRESULT FXPanelBase::WndProc(UINT Message, WPARAM wParam, LPARAM lParam) {
    if (Message >= 0x600 && Message <= 0x7F4) {
        auto alive = AliveToken();
        const LRESULT result = Ui::Panel::WndProc(Message, wParam, lParam);
        // The base handler may have destroyed the panel. The token outlives it, and when it reads
        // false no member may be touched.
        if (!*alive) return result;
        const std::vector<Ui::Control*> children = Controls();
        for (Ui::Control* child : children)
            if (child->HandleAllocated()) ::SendMessageW(child->Handle(), Message, wParam, lParam);
        // The sender gets the panel's own answer; those of the children are dropped.
        return result;
    }
    return Ui::Panel::WndProc(Message, wParam, lParam);
}

void RegisterPanelClasses() {
    Ui::RegisterClass<FXPanel>();
}

}  // namespace Wisp
