#pragma once
// FXCheckControl: what the check box and the radio button share. A state icon beside a wrapped text
// and an optional picture, laid out by ComputeCheckLayout and coloured with the theme's accent; the
// user's click, Enter or Space on an enabled control calls Activate. Each control draws its own icon.
#include "Wisp.Colors.h"
#include "Wisp.Controls.h"

namespace Wisp {

// Where the box, the picture and the text of a check box or radio button go.
struct FXCheckLayout {
    RECT Icon{};
    RECT Text{};
    RECT Image{};
    TLayout TextLayout = TLayout::Beginning;
};
// Draw is the control's client rectangle, LineHeight the height of a text line in its font.
FXCheckLayout ComputeCheckLayout(const RECT& Draw, int LineHeight, FXDrawLayout Layout, int TextSpacing, float IconScale,
                                 bool HasImage, float ImageScale);

class FXCheckControl : public FXWindowsControl {
public:
    // Enter activates the focused box itself rather than pressing the form's default button.
    bool WantsKey(WORD Key) override { return Key == VK_RETURN || FXWindowsControl::WantsKey(Key); }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    int TextSpacing() const { return FTextSpacing; }
    void SetTextSpacing(int Value);
    double IconScale() const { return FIconScale; }
    void SetIconScale(double Value) { FIconScale = static_cast<float>(Value); }
    FXIconSelect& Image() { return FImage; }
    double ImageScale() const { return FImageScale; }
    void SetImageScale(double Value);
    FXDrawLayout Layout() const { return FLayout; }
    void SetLayout(FXDrawLayout Value);
    bool AutomaticCursorPointer() const { return FAutomaticCursorPointer; }
    void SetAutomaticCursorPointer(bool Value) { FAutomaticCursorPointer = Value; }
    FXColorSets& CustomColors() { return FCustomColors; }
    const FXCheckLayout& Rects() const { return FRects; }

protected:
    FXCheckControl(Ui::Component* Owner, const std::wstring& DefaultText);

    // The user chose this control (click, Enter or Space while enabled).
    virtual void Activate() = 0;

    // Paints the background, the text and the picture; the caller draws the icon into Rects().Icon.
    void PaintTextAndImage();
    const FXCompleteColorSet& DrawColors() const { return FDrawColors; }
    // The accent of the icon in the current interaction state (grey while disabled).
    FXColor IconAccent() const { return FIconAccent.GetColor(InteractionState()); }

    void UpdateColors() override;
    void RecalculateRects() override;
    void TextChanged() override;
    void Click() override;
    void KeyPress(wchar_t& Key) override;
    void MouseMove(Ui::ShiftState Shift, int X, int Y) override;
    void ScaleChanged(float Scaling) override;
    void FontChanged() override { RefreshRectsAndDraw(); }

private:
    bool FWordWrap = true;
    int FTextSpacing = 6;
    float FIconScale = 0.5f;
    FXIconSelect FImage{this};
    float FImageScale = 1.5f;
    FXDrawLayout FLayout = FXDrawLayout::Left;
    bool FAutomaticCursorPointer = false;
    FXColorSets FCustomColors{this};

    FXCheckLayout FRects;
    FXCompleteColorSet FDrawColors;
    FXSingleColorStateSet FIconAccent;
};

}  // namespace Wisp
