#pragma once
// One icon (usually icon-font glyphs) scaled into the control's box: page headers, list entries.
#include "Wisp.Colors.h"
#include "Wisp.Controls.h"
#include <memory>

namespace Wisp {

// Where the icon of an icon view goes: Client scaled by Scale on both axes, made square with the
// smaller side, then placed in Client (Beginning: left/top, Center, Ending: right/bottom).
RECT IconViewRect(const RECT& Client, double Scale, TLayout Horizontal, TLayout Vertical);

class FXIconView : public FXWindowsControl {
public:
    explicit FXIconView(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXIconSelect& Image() { return *FImage; }
    double Scale() const { return FScale; }
    void SetScale(double Value);
    TLayout LayoutHorizontal() const { return FLayoutHorizontal; }
    void SetLayoutHorizontal(TLayout Value);
    TLayout LayoutVertical() const { return FLayoutVertical; }
    void SetLayoutVertical(TLayout Value);
    bool UseAccentAsForeground() const { return FUseAccentAsForeground; }
    void SetUseAccentAsForeground(bool Value);
    FXColorSets& CustomColors() { return *FCustomColors; }

    RECT IconRect() const { return FIconRect; }
    const FXColorSet& DrawColors() const { return FDrawColors; }
    FXColor Background() override { return FDrawColors.BackGround(); }

protected:
    // A picture, named by its tooltip.
    std::wstring DefaultAccessibleName() override { return Hint(); }
    long DefaultAccessibleRole() override;
    void UpdateColors() override;
    void RecalculateRects() override;
    void PaintBuffer() override;
    void ScaleChanged(float Scaling) override;

private:
    std::unique_ptr<FXIconSelect> FImage;
    double FScale = 1.0;
    TLayout FLayoutHorizontal = TLayout::Center;
    TLayout FLayoutVertical = TLayout::Center;
    bool FUseAccentAsForeground = false;
    std::unique_ptr<FXColorSets> FCustomColors;
    FXColorSet FDrawColors;
    RECT FDrawRect{}, FIconRect{};
};

// Makes the picture classes known to layouts: FXIconView, FXStandardIcon, FXImageList and CImage.
void RegisterIconClasses();

}  // namespace Wisp
