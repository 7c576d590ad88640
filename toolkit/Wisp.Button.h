#pragma once
// The toolkit's one button: push, accent, toggle, flat toggle, drop-down, link and flat kinds, each
// with an optional icon and a temporary "state" (another caption and icon shown for StateDuration
// ms). Interaction changes fade over 0.15 s. A Dropdown button opens the menu it is given (any
// component implementing IFXPopupMenu); a Link button opens HyperLinkURL with the shell.
#include "Wisp.Colors.h"
#include "Wisp.Controls.h"
#include <functional>
#include <memory>
#include <string>

namespace Ui {
class Timer;
}

namespace Wisp {

class FXIntAnim;

using FXBeforeModalResult = std::function<void(Ui::Component* Sender, bool& SendModal)>;

// The layout rule of a button's caption area, apart from the control so it can be checked alone.
struct FXButtonLayoutInput {
    RECT Caption{};        // caption rectangle (after the dropdown indicator was taken off)
    int LineHeight = 0;    // lh: height of one text line in the button font
    int TextWidth = 0;     // tw: width of the shown text, 0 when no text is shown
    bool HasIcon = false;  // an enabled icon (the state icon while the state shows)
    double ImageScale = 1.25;
    FXDrawLayout ImageLayout = FXDrawLayout::Left;
    TLayout LayoutHorizontal = TLayout::Center;
    TLayout LayoutVertical = TLayout::Center;
    bool WordWrap = true;
};
struct FXButtonLayout {
    RECT Text{};
    RECT Image{};
    FXTextFlags Flags;
};
FXButtonLayout LayoutButtonCaption(const FXButtonLayoutInput& In);

class FXCustomButton : public FXWindowsControl {
public:
    explicit FXCustomButton(Ui::Component* Owner);
    ~FXCustomButton() override;
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXCompleteColorSets& CustomColors() { return *FCustomColors; }
    FXColorStateSets& CustomButtonColors() { return *FCustomButtonColors; }

    const std::wstring& Text() const { return FText; }
    void SetText(const std::wstring& Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    FXIconSelect& Image() { return *FImage; }
    double ImageScale() const { return FImageScale; }
    void SetImageScale(double Value);
    FXDrawLayout ImageLayout() const { return FImageLayout; }
    void SetImageLayout(FXDrawLayout Value);
    TLayout LayoutVertical() const { return FLayoutVertical; }
    void SetLayoutVertical(TLayout Value);
    TLayout LayoutHorizontal() const { return FLayoutHorizontal; }
    void SetLayoutHorizontal(TLayout Value);
    bool AutomaticCursorPointer() const { return FAutomaticCursorPointer; }
    void SetAutomaticCursorPointer(bool Value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    bool Default() const { return FDefault; }
    void SetDefault(bool Value) { FDefault = Value; }
    bool IsDefaultButton() const override { return FDefault; }
    bool IsCancelButton() const override { return FCancel; }
    // Enter presses the focused button itself, whichever is the form's default.
    bool WantsKey(WORD Key) override { return Key == VK_RETURN || FXWindowsControl::WantsKey(Key); }
    FXButtonKind ButtonKind() const { return FButtonKind; }
    void SetButtonKind(FXButtonKind Value);
    int Roundness() const { return FRoundness; }
    void SetRoundness(int Value);
    const std::wstring& HyperLinkURL() const { return FHyperLinkURL; }
    void SetHyperLinkURL(const std::wstring& Value) { FHyperLinkURL = Value; }
    // A component implementing IFXPopupMenu, or null; forgotten when it is freed.
    Ui::Component* DropDown() const { return FDropDown; }
    void SetDropDown(Ui::Component* Value);
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    const std::wstring& StateText() const { return FStateText; }
    void SetStateText(const std::wstring& Value);
    FXIconSelect& StateImage() { return *FStateImage; }
    bool StateEnabled() const { return FStateEnabled; }
    void SetStateEnabled(bool Value);
    int StateDuration() const { return FStateDuration; }
    void SetStateDuration(int Value);
    bool AutoStateToggle() const { return FAutoStateToggle; }
    void SetAutoStateToggle(bool Value) { FAutoStateToggle = Value; }
    bool RepeatWhenPressed() const { return FRepeatWhenPressed; }
    void SetRepeatWhenPressed(bool Value) { FRepeatWhenPressed = Value; }
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int Value) { FModalResult = Value; }
    bool Animation() const { return FAnimation; }
    void SetAnimation(bool Value) { FAnimation = Value; }
    double LineWidth() const { return FLineWidth; }
    void SetLineWidth(double Value);
    FXDetailType Detail() const { return FDetail; }
    void SetDetail(FXDetailType Value);
    bool LeftAccentPill() const { return FLeftAccentPill; }
    void SetLeftAccentPill(bool Value);
    bool ShowText() const { return FShowText; }
    void SetShowText(bool Value);
    bool AutomaticCheck() const { return FAutomaticCheck; }
    void SetAutomaticCheck(bool Value) { FAutomaticCheck = Value; }

    // The Tag of the first checked button among the parent's controls, else this button's Tag.
    std::int64_t GetCheckedTag() const;
    FXColor Background() override { return FDrawColors.BackGround(); }

    // The caption shown now: StateText while the state shows, else Text.
    const std::wstring& ShownText() const { return FStateEnabled ? FStateText : FText; }
    // Resolved colours and layout, for drawing and for checks.
    const FXCompleteColorSet& DrawColors() const { return FDrawColors; }
    const FXColorStateSet& ButtonColors() const { return FButtonColors; }
    float BorderWidth() const { return FBorderWidth; }
    RECT CaptionRect() const { return FCaptionRect; }
    RECT IndicatorRect() const { return FIndicatorRect; }
    RECT ImageRect() const { return FImageRect; }
    RECT TextRect() const { return FTextRect; }
    FXTextFlags TextFlags() const { return FTextFlags; }
    bool FadeRunning() const;
    int AnimationPosition() const { return FAnimPos; }
    int ArrowOffset() const { return FArrowOffset; }

    // Everything a click does, then OnClick (the mouse and Enter/Space end up here).
    void Click() override;

    // A push button (a menu button with a drop-down, a link), named by its caption, or by its
    // tooltip when it shows only an icon; the default action clicks.
    long AccessibleState() override;
    std::wstring AccessibleDefaultAction() override;
    void AccessibleDoDefaultAction() override { Click(); }

    Ui::NotifyEvent OnCheck, OnOpenLink, OnDropDown, OnStateTimeEnded;
    FXBeforeModalResult OnBeforeModalResult;

protected:
    std::wstring DefaultAccessibleName() override;
    long DefaultAccessibleRole() override;
    void UpdateColors() override;
    void RecalculateRects() override;
    void PaintBuffer() override;
    void InteractionStateChanged(FXControlState State) override;
    void ScaleChanged(float Scaling) override;
    void DisableAllAnimations() override;
    void HandleKeyDown(bool& CanHandle, WORD Key, Ui::ShiftState Shift) override;
    void HandleKeyUp(bool& CanHandle, WORD Key, Ui::ShiftState Shift) override;
    void KeyPress(wchar_t& Key) override;
    void MouseDown(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) override;
    void MouseUp(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) override;
    void Notification(Ui::Component* AComponent, Ui::Operation Operation) override;
    void Loaded() override;

private:
    FXButtonKind EffectiveKind() const;
    void UpdateCursor();
    void FadeStep();
    void StateTimerFired();
    void RepeatTimerFired();
    int LineHeight();

    std::unique_ptr<FXCompleteColorSets> FCustomColors;
    std::unique_ptr<FXColorStateSets> FCustomButtonColors;
    FXCompleteColorSet FDrawColors;
    FXColorStateSet FButtonColors;
    RECT FDrawRect{}, FMainRect{}, FCaptionRect{}, FIndicatorRect{}, FImageRect{}, FTextRect{};
    std::wstring FText = L"Button";
    bool FChecked = false;
    bool FWordWrap = true;
    std::unique_ptr<FXIconSelect> FImage;
    double FImageScale = 1.25;
    FXDrawLayout FImageLayout = FXDrawLayout::Left;
    TLayout FLayoutVertical = TLayout::Center;
    TLayout FLayoutHorizontal = TLayout::Center;
    bool FAutomaticCursorPointer = true;
    bool FCancel = false;
    bool FDefault = false;
    FXButtonKind FButtonKind = FXButtonKind::Normal;
    FXTextFlags FTextFlags;
    int FRoundness = 12;
    float FBorderWidth = 1.0f;
    std::wstring FHyperLinkURL;
    Ui::Component* FDropDown = nullptr;
    int FMargin = 0;
    std::wstring FStateText;
    std::unique_ptr<FXIconSelect> FStateImage;
    bool FStateEnabled = false;
    int FStateDuration = 1000;
    std::unique_ptr<Ui::Timer> FStateTimer;
    bool FAutoStateToggle = false;
    std::unique_ptr<FXIntAnim> FAnim;
    int FAnimPos = 255;
    std::unique_ptr<Ui::Timer> FRepeatTimer;
    bool FRepeatWhenPressed = false;
    int FModalResult = 0;
    bool FAnimation = true;
    double FLineWidth = 3;
    FXDetailType FDetail = FXDetailType::None;
    bool FLeftAccentPill = false;
    bool FShowText = true;
    int FArrowOffset = 0;
    bool FAutomaticCheck = true;
};

class FXButton : public FXCustomButton {
public:
    using FXCustomButton::FXCustomButton;
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
};

// Makes FXButton known to layouts.
void RegisterButtonClasses();

}  // namespace Wisp
