// Gallery section "Forms": the toolkit form itself (the gallery window is an FXForm with its own
// title bar), a dialog form shown modally over it (smoke, centring), a themed tooltip and a theme
// switch with the colour fade.
//   OpenDialog    click: shows SampleDialog modally; logs "SampleDialog result <modal result>"
//   SampleDialog  an FXDialogForm with DialogOk (result 1) and DialogCancel (result 2)
//   HintTarget    hovering shows its tooltip
//   ThemeSwitch   click: toggles light/dark with the fade; logs "ThemeSwitch <theme>"
#include "Gallery.h"
#include "Ui.Application.h"
#include "Wisp.Forms.h"
#include "Wisp.ThemeManager.h"
#include <string>

namespace {

using namespace Wisp;

// A plain clickable block with a caption, in the theme's interior colour.
class ClickPanel : public Ui::Panel, public IFXComponent {
public:
    using Ui::Panel::Panel;
    void UpdateTheme(bool) override { Invalidate(); }

protected:
    void Paint(Ui::Canvas& Canvas) override {
        const FXCompleteColorSet& colors = ThemeManager().SystemColor();
        Canvas.FillRect(ClientRect(), colors.BackGroundInterior());
        Canvas.FrameRect(ClientRect(), colors.Accent());
        Canvas.Font().SetName(ThemeManager().FormFont());
        Canvas.Font().SetHeight(-13);
        Canvas.Font().SetColor(colors.ForeGround());
        Canvas.Brush().SetStyle(Ui::BrushStyle::Clear);
        RECT r = ClientRect();
        Canvas.TextRect(r, Text(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
};

ClickPanel* AddPanel(Ui::Form* Form, Ui::Control* Parent, const wchar_t* Name, const wchar_t* Caption, int X, int Y,
                     int W = 160, int H = 36) {
    auto* panel = new ClickPanel(Form);
    panel->SetName(Name);
    panel->SetText(Caption);
    panel->SetBounds(X, Y, W, H);
    panel->SetParent(Parent);
    return panel;
}

void ShowSampleDialog(Ui::Form* Owner) {
    std::unique_ptr<FXDialogForm> dialog(Ui::MakeForm<FXDialogForm>(Owner));
    dialog->SetName(L"SampleDialog");
    dialog->SetCaption(L"Sample dialog");
    dialog->SetBorderStyle(Ui::BorderStyle::Single);
    dialog->SetBorderIcons(FXBorderIcons{FXBorderIcon::SystemMenu});
    dialog->SetCustomTitleBarHeight(35);
    dialog->SetBackgroundColor(FXBackgroundColor::Content);
    dialog->SetBounds(0, 0, 360, 200);
    auto* ok = AddPanel(dialog.get(), dialog.get(), L"DialogOk", L"OK", 190, 140, 150, 40);
    ok->OnClick = [d = dialog.get()](Ui::Component*) { d->SetModalResult(Ui::mrOk); };
    auto* cancel = AddPanel(dialog.get(), dialog.get(), L"DialogCancel", L"Cancel", 20, 140, 150, 40);
    cancel->OnClick = [d = dialog.get()](Ui::Component*) { d->SetModalResult(Ui::mrCancel); };
    const Ui::ModalResult result = dialog->ShowModal();
    Gallery::Log(L"SampleDialog result " + std::to_wstring(result));
}

void BuildForms(Ui::Form* Form, FXWindowsControl* Page) {
    auto* open = AddPanel(Form, Page, L"OpenDialog", L"Open a dialog", 20, 20);
    open->OnClick = [Form](Ui::Component*) { ShowSampleDialog(Form); };

    auto* hint = AddPanel(Form, Page, L"HintTarget", L"Hover for a tooltip", 200, 20);
    hint->SetHint(L"A themed tooltip");
    hint->SetShowHint(true);

    auto* theme = AddPanel(Form, Page, L"ThemeSwitch", L"Switch the theme", 380, 20);
    if (auto* fx = dynamic_cast<FXCustomForm*>(Form)) fx->SetAllowThemeChangeAnimation(true);
    theme->OnClick = [](Ui::Component*) {
        const bool dark = !ThemeManager().DarkTheme();
        ThemeManager().SetDarkThemeMode(dark ? FXDarkSetting::ForceDark : FXDarkSetting::ForceLight);
        Gallery::Log(std::wstring(L"ThemeSwitch ") + (dark ? L"dark" : L"light"));
    };
}

const bool Registered = Gallery::RegisterSection(L"Forms", &BuildForms);

}  // namespace
