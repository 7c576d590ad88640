#pragma once
// The panel drawn in a toolkit form's custom title bar: the caption (with the window icon when the
// form asks for it) and the caption buttons (minimize, maximize/restore, close, as the form's border
// icons allow) in the form's title bar colours. The rest of the panel drags the window. Controls put
// on the panel sit in the title bar.
#include "Wisp.Colors.h"
#include "Wisp.Linker.h"
#include "Ui.Controls.h"
#include <vector>

namespace Wisp {

class FXCustomForm;

enum class FXCaptionButton { None, Minimize, Maximize, Close };

class FXTitleBarPanel : public Ui::CustomControl, public IFXComponent, public IFXControl {
public:
    explicit FXTitleBarPanel(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXColorSets& CustomColors() { return FCustomColors; }
    const FXColorSet& DrawColors() const { return FDrawColors; }
    RECT DrawRect() const { return FDrawRect; }
    // Width of one caption button.
    static constexpr int CaptionButtonWidth = 46;

    void UpdateTheme(bool UpdateChildren) override;
    bool IsContainer() override { return true; }
    FXColor Background() override { return FDrawColors.BackGround(); }
    void Redraw() override { Invalidate(); }

    // The caption buttons shown, left to right, and where each one is (client coordinates).
    std::vector<FXCaptionButton> CaptionButtons() const;
    RECT CaptionButtonRect(FXCaptionButton Button) const;
    FXCaptionButton CaptionButtonAt(POINT Client) const;

    LRESULT WndProc(UINT Message, WPARAM wParam, LPARAM lParam) override;
    FXControlOnPaint OnPaint;

protected:
    // The title bar, named by its form's caption.
    std::wstring DefaultAccessibleName() override;
    long DefaultAccessibleRole() override;
    void Paint(Ui::Canvas& Canvas) override;
    void Resize() override;

private:
    FXCustomForm* Form() const;
    void UpdateColors();
    void PressButton(FXCaptionButton Button);

    FXColorSets FCustomColors{this};
    FXColorSet FDrawColors;
    RECT FDrawRect{};
    FXCaptionButton FHover = FXCaptionButton::None;
    FXCaptionButton FPressed = FXCaptionButton::None;
    bool FTracking = false;
};

void RegisterTitlebarPanelClasses();

}  // namespace Wisp
