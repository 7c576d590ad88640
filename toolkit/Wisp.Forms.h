#pragma once
// The toolkit's top-level windows. FXCustomForm paints itself in the theme's colour, asks Windows for
// a dark or light frame, draws its own title bar (an FXTitleBarPanel: caption and caption buttons,
// also where no window manager draws a frame), fades its colours on a theme change, darkens itself
// while a child dialog is open (SmokeEffect) and hands every theme change down to the toolkit
// controls it owns. FXForm is the main-window flavour, FXDialogForm the one for dialogs: centred on
// its parent form, smoking it while shown modally, and dragging it along when moved.
//
// The custom title bar: the window keeps its Windows style (so the task bar, snapping and the system
// menu behave), but its whole window rectangle is client area; the panel sits at the top and the
// form answers hit tests itself (caption, borders, the panel's buttons).
#include "Wisp.Colors.h"
#include "Wisp.Controls.h"
#include "Wisp.Linker.h"
#include "Ui.Forms.h"
#include <memory>

namespace Wisp {

class FXTitleBarPanel;

using FXFormProcedure = std::function<void(Ui::Component* Sender)>;

// The colours the title bar is drawn with.
struct FXTitleBarColors {
    FXColor BackgroundColor = 0, InactiveBackgroundColor = 0;
    FXColor ForegroundColor = 0, InactiveForegroundColor = 0;
    FXColor ButtonBackgroundColor = 0, ButtonInactiveBackgroundColor = 0;
    FXColor ButtonHoverBackgroundColor = 0, ButtonPressedBackgroundColor = 0;
    FXColor ButtonForegroundColor = 0, ButtonInactiveForegroundColor = 0;
    FXColor ButtonHoverForegroundColor = 0, ButtonPressedForegroundColor = 0;
};
// The title bar colours for a window background and foreground: hover and press shades move away
// from the background (darker on light backgrounds, lighter on dark ones).
FXTitleBarColors ComputeTitleBarColors(FXColor Background, FXColor Foreground);

enum class FXBorderIcon { SystemMenu, Minimize, Maximize };
using FXBorderIcons = Ui::EnumSet<FXBorderIcon>;
const Ui::EnumInfo& EnumInfoOf(FXBorderIcon);

// The toolkit message sent to every child control after the form moved (0x601) or was resized
// (0x602); the long parameter is the form.
inline constexpr UINT WM_FX_FORMMOVED = 0x601;
inline constexpr UINT WM_FX_FORMSIZED = 0x602;

// A custom window corner preference that applies CornerPreferenceCustomized as a window region.
inline constexpr int CornerPreferenceCustom = 100;

class FXCustomForm : public Ui::Form, public IFXComponent, public IFXControl {
public:
    explicit FXCustomForm(Ui::Component* Owner);
    ~FXCustomForm() override;
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    // --- Toolkit interfaces ---
    void UpdateTheme(bool UpdateChildren) override;
    bool IsContainer() override { return true; }
    FXColor Background() override { return FDrawColors.BackGround(); }
    void Redraw() override { Invalidate(); }

    FXColorSets& CustomColors() { return FCustomColors; }
    FXColorSets& CustomTitlebarColors() { return FCustomTitlebarColors; }
    const FXColorSet& DrawColors() const { return FDrawColors; }
    const FXColorSet& TitlebarDrawColors() const { return FTitlebarDrawColors; }
    const FXTitleBarColors& TitleBarColors() const { return FTitleBarColors; }

    // --- Window effects ---
    bool WindowUpdateLocked() const { return FWindowUpdateLocked; }
    void SetWindowUpdateLocked(bool Value);
    bool MicaEffect() const { return FMicaEffect; }
    void SetMicaEffect(bool Value);
    bool SmokeEffect() const { return FSmokeEffect; }
    void SetSmokeEffect(bool Value);
    bool AllowThemeChangeAnimation() const { return FAllowThemeChangeAnimation; }
    void SetAllowThemeChangeAnimation(bool Value) { FAllowThemeChangeAnimation = Value; }
    FXFormBackdropType Backdrop() const { return FBackdrop; }
    void SetBackdrop(FXFormBackdropType Value);
    FXBackgroundColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(FXBackgroundColor Value);
    // A DWM corner preference value, or CornerPreferenceCustom for a rounded window region.
    int CornerPreference() const { return FCornerPreference; }
    void SetCornerPreference(int Value);
    FXRoundEllipseSettings& CornerPreferenceCustomized() { return FCornerCustomized; }

    // --- Title bar ---
    bool DisableTitlebarAlign() const { return FDisableTitlebarAlign; }
    void SetDisableTitlebarAlign(bool Value);
    bool DisableCustomTitlebar() const { return FDisableCustomTitlebar; }
    void SetDisableCustomTitlebar(bool Value);
    bool ManualCustomTitleBar() const { return FManualCustomTitleBar; }
    void SetManualCustomTitleBar(bool Value) { FManualCustomTitleBar = Value; }
    // Height of the custom title bar (32 unless changed).
    int CustomTitleBarHeight() const { return FTitleBarHeight; }
    void SetCustomTitleBarHeight(int Value);
    // The window icon before the caption.
    bool ShowTitleBarIcon() const { return FShowIcon; }
    void SetShowTitleBarIcon(bool Value);
    FXBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(FXBorderIcons Value);
    // The panel drawn in the title bar (made on first need).
    FXTitleBarPanel* TitleBarPanel();
    // Height of the custom title bar when it is in use, else 0.
    int GetTitlebarHeight() const;
    bool TitleBarEnabled() const { return !FDisableCustomTitlebar; }
    bool IsResizable() const;
    bool WindowActive() const { return FActive; }

    bool CloseQuery() override;
    // With the custom title bar the whole window is client area.
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientWidth(int Value) override;
    void SetClientHeight(int Value) override;
    void SetVisible(bool Value) override;
    LRESULT WndProc(UINT Message, WPARAM wParam, LPARAM lParam) override;

    FXThemeChange OnThemeChange;
    FXFormProcedure OnMove;

    // The title bar's height follows the display scale with everything else.
    void ScaleChanged(float Scaling) override;

protected:
    void CreateParams(Ui::CreateParams& Params) override;
    void HandleCreated() override;
    void Paint(Ui::Canvas& Canvas) override;
    void AlignControls(RECT& Rect) override;
    void Loaded() override;
    // Window rectangle (screen) covered by the smoke overlay.
    virtual void SmokeMoved();

private:
    class FXSmokeForm;
    void InitializeTitleBar();
    bool CustomFrame() const;
    void ApplyTitleBarColors(FXColor Background, FXColor Foreground);
    void UpdateComponentsTheme(bool UpdateChildren);
    void ApplyDarkFrame();
    void ApplyCorners();
    void BroadcastToControls(UINT Message);
    LRESULT HitTest(POINT Screen);
    void SetFormColor(FXColor Color);

    FXColorSets FCustomColors{this};
    FXColorSets FCustomTitlebarColors{this};
    FXColorSet FDrawColors;
    FXColorSet FTitlebarDrawColors;
    FXTitleBarColors FTitleBarColors;
    bool FWindowUpdateLocked = false;
    bool FMicaEffect = false;
    bool FSavedAlphaBlend = false;
    int FSavedAlphaValue = 255;
    bool FSmokeEffect = false;
    bool FAllowThemeChangeAnimation = false;
    FXFormBackdropType FBackdrop = FXFormBackdropType::Automatic;
    FXBackgroundColor FBackgroundColor = FXBackgroundColor::Background;
    int FCornerPreference = 0;
    FXRoundEllipseSettings FCornerCustomized{this};
    bool FDisableTitlebarAlign = false;
    bool FDisableCustomTitlebar = false;
    bool FManualCustomTitleBar = false;
    bool FTitleBarInitialized = false;
    int FTitleBarHeight = 32;
    bool FShowIcon = false;
    FXBorderIcons FBorderIcons{FXBorderIcon::SystemMenu, FXBorderIcon::Minimize, FXBorderIcon::Maximize};
    FXTitleBarPanel* FTitleBarPanel = nullptr;
    bool FActive = false;
    FXSmokeForm* FSmoke = nullptr;  // owned
};

// Minimum and maximum window sizes (0: no limit). Published: MinWidth, MinHeight, MaxWidth, MaxHeight.
class FXSizeConstraints : public Ui::Persistent {
public:
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
    int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
    bool Empty() const { return MinWidth == 0 && MinHeight == 0 && MaxWidth == 0 && MaxHeight == 0; }
};

class FXForm : public FXCustomForm {
public:
    explicit FXForm(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    bool FullScreen() const { return FFullScreen; }
    void SetFullScreen(bool Value);
    // Without size constraints of its own the window keeps at least 500 x 325.
    bool DefaultConstraints() const { return FDefaultConstraints; }
    void SetDefaultConstraints(bool Value);
    FXSizeConstraints& Constraints() { return FConstraints; }

    LRESULT WndProc(UINT Message, WPARAM wParam, LPARAM lParam) override;

private:
    bool FFullScreen = false;
    bool FDefaultConstraints = false;
    FXSizeConstraints FConstraints;
    RECT FRestoredPosition{};
    Ui::BorderStyle FRestoredBorder = Ui::BorderStyle::Sizeable;
};

class FXDialogForm : public FXCustomForm {
public:
    explicit FXDialogForm(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    Ui::Form* ParentForm() const { return FParentForm; }
    void SetParentForm(Ui::Form* Value);
    bool AutoCenter() const { return FAutoCenter; }
    void SetAutoCenter(bool Value) { FAutoCenter = Value; }
    bool AutoSmoke() const { return FAutoSmoke; }
    void SetAutoSmoke(bool Value) { FAutoSmoke = Value; }
    bool AutoMoveParent() const { return FAutoMoveParent; }
    void SetAutoMoveParent(bool Value) { FAutoMoveParent = Value; }

    // Shows the dialog modally over its parent form (smoking it with AutoSmoke, also when showing
    // fails) and returns the modal result.
    Ui::ModalResult ShowModal();
    // Centres the dialog on its parent form without activating it.
    void CenterOnParent();

    LRESULT WndProc(UINT Message, WPARAM wParam, LPARAM lParam) override;

protected:
    HWND ParentWindow() override;
    void Notification(Ui::Component* AComponent, Ui::Operation Operation) override;

private:
    Ui::Form* FParentForm = nullptr;
    bool FAutoCenter = true;
    bool FAutoSmoke = true;
    bool FAutoMoveParent = true;
    bool FCanMoveParent = false;
};

// Where a dialog of size (Width, Height) is centred on a parent rectangle (integer division
// truncating toward zero).
POINT CenterOnRect(const RECT& Parent, int Width, int Height);
// Where the parent goes so that its centre follows a dialog moved to DialogRect.
POINT ParentPositionFollowing(const RECT& DialogRect, const RECT& ParentRect);

void RegisterFormsClasses();

}  // namespace Wisp
