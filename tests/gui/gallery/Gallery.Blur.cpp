// Blur materials: coloured blocks on the page, and above them glass of each kind. The screenshot
// glass takes its picture once the window is on screen, so it shows the blocks blurred and tinted;
// the wallpaper glass shows its plain background where no wallpaper file exists (Wine).
#include "Gallery.h"
#include "Wisp.BlurMaterial.h"
#include "Wisp.ThemeManager.h"
#include "Ui.Timers.h"

namespace {

using namespace Wisp;

class Block : public FXWindowsControl {
public:
    Block(Ui::Component* Owner, FXColor Fill) : FXWindowsControl(Owner), FFill(Fill) { SetTransparent(false); }

protected:
    void PaintBuffer() override {
        SetColor(FFill);
        PaintBackground(true);
        FXWindowsControl::PaintBuffer();
    }

private:
    FXColor FFill;
};

void BuildBlur(Ui::Form* Form, FXWindowsControl* Page) {
    const FXColor colours[] = {Ui::MakeColor(230, 60, 60), Ui::MakeColor(60, 160, 230), Ui::MakeColor(250, 200, 40),
                               Ui::MakeColor(80, 190, 90)};
    for (int i = 0; i < 4; ++i) {
        auto* block = new Block(Form, colours[i]);
        block->SetBounds(30 + i * 170, 40, 120, 400);
        block->SetParent(Page);
    }
    auto label = [](FXBlurMaterial* glass, std::wstring text) {
        glass->OnPaintBuffer = [glass, text](Ui::Component*) {
            Ui::Canvas& c = glass->Buffer();
            c.Font().Assign(glass->Font());
            c.Font().SetColor(ThemeManager().SystemColor().ForeGround());
            c.Brush().SetStyle(Ui::BrushStyle::Clear);
            RECT r{0, 0, glass->Width(), glass->Height()};
            c.TextRect(r, text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        };
    };
    auto* screenshot = new FXBlurMaterial(Form);
    screenshot->SetName(L"GlassScreenshot");
    screenshot->SetVersion(FXBlurVersion::Screenshot);
    screenshot->SetRefreshMode(FXGlassRefreshMode::Manual);
    screenshot->SetBounds(60, 80, 300, 150);
    screenshot->SetVisible(false);
    screenshot->SetParent(Page);
    label(screenshot, L"Screenshot glass");

    auto* wallpaper = new FXBlurMaterial(Form);
    wallpaper->SetName(L"GlassWallpaper");
    wallpaper->SetBounds(400, 80, 300, 150);
    wallpaper->SetParent(Page);
    label(wallpaper, L"Wallpaper glass");

    auto* flat = new FXBlurMaterial(Form);
    flat->SetName(L"GlassNone");
    flat->SetVersion(FXBlurVersion::None);
    flat->SetBounds(230, 290, 300, 120);
    flat->SetParent(Page);
    label(flat, L"Plain material");

    // Once the blocks are on screen: take the picture, then show the glass over them.
    auto* later = new Ui::Timer(Form);
    later->SetInterval(400);
    later->OnTimer = [later, screenshot](Ui::Component*) {
        later->SetEnabled(false);
        screenshot->RebuildImage();
        screenshot->SetVisible(true);
        screenshot->Redraw();
        Gallery::Log(L"GlassScreenshot shown");
    };
    later->SetEnabled(true);
}

const bool Registered = Gallery::RegisterSection(L"Blur", &BuildBlur);

}  // namespace
