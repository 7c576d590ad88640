#pragma once
// FXRadioButton: one choice of a group; the group is every radio button of the same parent, and
// checking one unchecks the others.
#include "Wisp.Checkbox.h"

namespace Wisp {

class FXRadioButton : public FXWindowsControl {
public:
    explicit FXRadioButton(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    bool Checked() const { return FChecked; }
    // True unchecks the other radio buttons of the same parent and raises OnCheck.
    void SetChecked(bool Value);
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

    // The Tag of the first checked radio button of the parent, else this one's Tag.
    std::int64_t GetCheckedTag() const;
    const FXCheckLayout& Rects() const { return FRects; }

    Ui::NotifyEvent OnCheck;

    void Loaded() override;

protected:
    void UpdateColors() override;
    void RecalculateRects() override;
    void PaintBuffer() override;
    void TextChanged() override;
    void Click() override;
    void KeyPress(wchar_t& Key) override;
    void MouseMove(Ui::ShiftState Shift, int X, int Y) override;
    void ScaleChanged(float Scaling) override;
    void FontChanged() override { RefreshRectsAndDraw(); }

private:
    void UncheckOthers();

    bool FChecked = false;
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

void RegisterRadioButtonClasses();

}  // namespace Wisp
