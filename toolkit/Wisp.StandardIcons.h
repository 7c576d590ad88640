#pragma once
// The dialog icons: a coloured disc with a check mark, a cross, "?", "i", "!" or a star.
#include "Wisp.Colors.h"
#include "Wisp.Controls.h"
#include <memory>

namespace Wisp {

class FXStandardIcon : public FXWindowsControl {
public:
    explicit FXStandardIcon(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXStandardIconType SelectedIcon() const { return FSelectedIcon; }
    void SetSelectedIcon(FXStandardIconType Value);
    // Pen width in percent of the content width.
    int PenWidth() const { return FPenWidth; }
    void SetPenWidth(int Value);
    // Keeps the control square: the height follows the width (the width follows a height change alone).
    bool Proportional() const { return FProportional; }
    void SetProportional(bool Value);
    bool UseAccentColor() const { return FUseAccentColor; }
    void SetUseAccentColor(bool Value);
    FXColorSets& CustomColors() { return *FCustomColors; }

    // The disc colour for the current settings.
    FXColor DiscColor() const;
    FXColor Background() override { return FDrawColors.BackGround(); }
    const FXColorSet& DrawColors() const { return FDrawColors; }

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
    // A picture, named by its tooltip.
    std::wstring DefaultAccessibleName() override { return Hint(); }
    long DefaultAccessibleRole() override;
    void UpdateColors() override;
    void RecalculateRects() override;
    void PaintBuffer() override;

private:
    FXStandardIconType FSelectedIcon = FXStandardIconType::Checkmark;
    int FPenWidth = 10;
    bool FProportional = true;
    bool FUseAccentColor = false;
    std::unique_ptr<FXColorSets> FCustomColors;
    FXColorSet FDrawColors;
    RECT FDrawRect{}, FMainRect{};
};

}  // namespace Wisp
