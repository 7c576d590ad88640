#pragma once
// FXPanel: a plain framework panel (Windows paints it) that follows the toolkit's theme, so that
// toolkit controls on it compose over its colour; optionally with an accent bar at its left.
#include "Wisp.Colors.h"
#include "Wisp.Controls.h"
#include "Ui.Controls.h"

namespace Wisp {

class FXPanelBase : public Ui::Panel, public IFXComponent, public IFXControl {
public:
    explicit FXPanelBase(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXCompleteColorSets& CustomColors() { return FCustomColors; }
    FXBackgroundColor BackgroundColor() const { return FBackgroundColor; }
    // Turns ParentColor off.
    void SetBackgroundColor(FXBackgroundColor Value);
    bool AccentLine() const { return FAccentLine; }
    void SetAccentLine(bool Value);
    int AccentLineWidth() const { return FAccentLineWidth; }
    void SetAccentLineWidth(int Value);
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool Value);
    // Takes the parent toolkit control's background colour.
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);

    // The accent bar over the canvas (the panel's paint does this when AccentLine is on).
    void DrawAccentLine(Ui::Canvas& Canvas);

    void UpdateTheme(bool UpdateChildren) override;
    bool IsContainer() override { return true; }
    FXColor Background() override { return Color(); }
    void Redraw() override { Invalidate(); }
    LRESULT WndProc(UINT Message, WPARAM wParam, LPARAM lParam) override;
    void Loaded() override;

protected:
    void Paint(Ui::Canvas& Canvas) override;
    void Resize() override;
    void TextChanged() override { Invalidate(); }

private:
    void ApplyColors();

    FXCompleteColorSets FCustomColors{this};
    FXBackgroundColor FBackgroundColor = FXBackgroundColor::Background;
    bool FAccentLine = false;
    int FAccentLineWidth = 8;
    bool FShowCaption = false;
    bool FParentColor = false;
    FXCompleteColorSet FDrawColors;
};

class FXPanel : public FXPanelBase {
public:
    using FXPanelBase::FXPanelBase;
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
};

void RegisterPanelClasses();

}  // namespace Wisp
