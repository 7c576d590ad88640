#pragma once
// FXTextBox: a label drawn with the toolkit's text layout. With AutoSize it sizes itself to its text
// around the edge its layout points at (a right-aligned text grows to the left).
#include "Wisp.Colors.h"
#include "Wisp.Controls.h"
#include <string>

namespace Wisp {

class FXCustomTextBox : public FXWindowsControl {
public:
    explicit FXCustomTextBox(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXColorSets& CustomColors() { return FCustomColors; }
    bool UseAccentAsForeground() const { return FUseAccent; }
    void SetUseAccentAsForeground(bool Value);
    TLayout LayoutHorizontal() const { return FLayoutHorizontal; }
    void SetLayoutHorizontal(TLayout Value);
    TLayout LayoutVertical() const { return FLayoutVertical; }
    void SetLayoutVertical(TLayout Value);
    int InnerMargin() const { return FInnerMargin; }
    void SetInnerMargin(int Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    bool Elipsis() const { return FElipsis; }
    void SetElipsis(bool Value);

    // The text flags the layout properties stand for.
    FXTextFlags TextFlags() const;
    RECT TextRect() const { return FTextRect; }
    const FXCompleteColorSet& DrawColors() const { return FDrawColors; }

    // Sizes the control to its text (Align and the layout decide which edges stay).
    void UpdateAutoSize();

    FXColor Background() override { return FDrawColors.BackGround(); }
    void Loaded() override;

    long AccessibleState() override;

protected:
    long DefaultAccessibleRole() override;
    void UpdateColors() override;
    void RecalculateRects() override;
    void PaintBuffer() override;
    void TextChanged() override;
    void FontChanged() override;
    void Sized() override;
    void InnerMarginsChanged() override;
    void PaddingChanged() override;
    void ComponentCreated() override;
    // Hover and press do not change a label.
    void InteractionStateChanged(FXControlState) override {}

private:
    bool CanAutoSize() const { return FAutoSize && !Loading() && Parent() != nullptr; }

    FXColorSets FCustomColors{this};
    bool FUseAccent = false;
    TLayout FLayoutHorizontal = TLayout::Beginning;
    TLayout FLayoutVertical = TLayout::Center;
    int FInnerMargin = 0;
    bool FAutoSize = true;
    bool FWordWrap = false;
    bool FShowAccelChar = false;
    bool FElipsis = false;
    bool FSizing = false;
    RECT FTextRect{};
    FXCompleteColorSet FDrawColors;
    POINT FDrawOffset{0, 0};
};

class FXTextBox : public FXCustomTextBox {
public:
    using FXCustomTextBox::FXCustomTextBox;
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
};

void RegisterTextBoxClasses();

}  // namespace Wisp
