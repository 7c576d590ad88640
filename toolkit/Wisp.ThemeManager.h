#pragma once
// The theme manager: whether the application is light or dark, its accent colour and fonts, and the
// notice to every toolkit form (a form implementing IFXComponent) when any of that changes. It
// follows the Windows apps theme by polling the registry every 100 ms on the main thread, and shows
// the application's unhandled exceptions in the application-error dialog. The dialog itself belongs
// to the dialogs module, which programs make every manager's default (RegisterExceptionDialogs in
// Wisp.Dialogs): the theme manager is the bottom of the toolkit and makes no window of its own.
#include "Wisp.Colors.h"
#include "Ui.Components.h"
#include <windows.h>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class Timer;
}

namespace Wisp {

enum class FXColorPart { Accent, Foreground, Background, BackgroundInterior };

// One button of the application-error dialog.
struct FXDialogButton {
    std::wstring Caption;
    wchar_t Glyph = 0;  // Segoe icon code point, 0 for none
    bool Highlighted = false;
};

// Shows the application-error dialog and answers the index of the button chosen (-1 for none).
using FXErrorDialogFunc =
    std::function<int(const std::wstring& Title, const std::wstring& Text, const std::vector<FXDialogButton>& Buttons)>;
// Asks a yes/no question and answers Yes.
using FXConfirmDialogFunc = std::function<bool(const std::wstring& Title, const std::wstring& Text)>;

class FXThemeManager : public Ui::Component {
public:
    // Needs an initialized application (its timer runs on the main thread).
    explicit FXThemeManager(Ui::Component* Owner);
    ~FXThemeManager() override;

    bool DarkTheme() const { return FDarkTheme; }
    // High contrast is on (SPI_GETHIGHCONTRAST): every colour set is then made of the system colours
    // (window, window text, highlight, button face and text, grey text, hot light), the same in the
    // light and the dark half, and the sets follow the system colours as they change.
    bool HighContrast() const { return FHighContrast; }
    void SetDarkTheme(bool Value);
    FXDarkSetting DarkThemeMode() const { return FDarkThemeMode; }
    void SetDarkThemeMode(FXDarkSetting Value);
    FXColor AccentColor() const { return FAccentColor; }
    // Turns AutoAccentColor off.
    void SetAccentColor(FXColor Value);
    bool AutoAccentColor() const { return FAutoAccentColor; }
    void SetAutoAccentColor(bool Value);

    const std::wstring& FormFont() const { return FFormFont; }
    const std::wstring& IconFont() const { return FIconFont; }
    int FormFontHeight() const { return FFormFontHeight; }
    int SmallFontHeight() const { return FSmallFontHeight; }
    int LargeFontHeight() const { return FLargeFontHeight; }

    FXAnimateSelection SystemMenuAnimation = FXAnimateSelection::Linear;
    bool SystemMenuFlat = false;
    bool SystemMenuEnableRadius = true;
    bool SystemMenuEnableBorder = true;
    bool HandleApplicationExceptions = true;
    bool ExceptionDisplayHalt = true;
    bool LegacyFontColor = false;
    // Exit code when the user halts the application from the error dialog: a halt is no success.
    int ExceptionHaltExitCode = 1;

    bool Designing() const { return FDesigning; }
    std::chrono::steady_clock::time_point LastUpdate() const { return FLastUpdate; }

    FXCompleteColorSets& SystemColorSet() { return *FSystemColorSet; }
    FXCompleteColorSet& SystemColor() { return *FSystemColor; }
    FXSingleColorStateSets& SystemGrayControl() { return *FSystemGrayControl; }
    FXSingleColorStateSet& SystemAccentInteractStates() { return *FSystemAccentInteractStates; }
    FXCompleteColorSets& SystemToolTip() { return *FSystemToolTip; }
    // The registry monitor (100 ms while not designing).
    Ui::Timer* RegistryMonitor() const { return FRegistryMonitor; }

    // #FFFFFF in the light theme, black in the dark one.
    FXColor GetThemePrimaryColor() const;

    // Reads the Windows setting; a different value switches DarkTheme (and so updates everything).
    void UpdateThemeInformation();
    // Fonts, colours, then NotifyUpdate.
    void UpdateSettings();
    // UpdateSettings at most once a second.
    void MeasuredUpdateSettings();
    void LoadFontSettings();
    void UpdateColors();
    // UpdateTheme(true) on every open form that implements IFXComponent, in the application's order.
    void NotifyUpdate();

    void LoadColorSet(FXColorSet& ColorSet);
    void LoadColorSet(FXCompleteColorSet& ColorSet);
    void LoadColorSet(FXColorSets& ColorSet);
    void LoadColorSet(FXCompleteColorSets& ColorSet);

    // Pushes the system menu settings into a popup menu (an object of a class named FXPopupMenu,
    // through its published AnimationType, EnableBorder, EnableRadius and FlatMenu); anything else is
    // left alone.
    void ProcessSystemMenu(Ui::Persistent* Menu);

    // The application-error dialog: "Close", "Copy" (text to the clipboard) and, with
    // ExceptionDisplayHalt, "Halt" (after confirmation the process ends with ExceptionHaltExitCode).
    void ShowException(const std::exception_ptr& E);

    // How the dialogs are shown; empty: the defaults of every manager (SetDefaultExceptionDialogs), as
    // they are when the error comes. With no error dialog at all an error goes to the application's
    // own error box; with no confirmation a halt is never confirmed.
    FXErrorDialogFunc ErrorDialog;
    FXConfirmDialogFunc ConfirmDialog;
    // Ends the process; replaceable so that tests can watch a halt.
    std::function<void(int ExitCode)> HaltProcess;

private:
    void MonitorTick();
    void LoadHighContrastColors();

    bool FDesigning = false;
    bool FDarkTheme = false;
    bool FHighContrast = false;
    // The system colours the high-contrast sets were made from, to see them change.
    std::vector<DWORD> FSystemColors;
    std::unique_ptr<FXCompleteColorSets> FSavedColorSet;
    std::unique_ptr<FXSingleColorStateSets> FSavedGrayControl;
    FXDarkSetting FDarkThemeMode = FXDarkSetting::Auto;
    FXColor FAccentColor = 0;
    bool FAutoAccentColor = true;
    std::wstring FFormFont;
    std::wstring FIconFont;
    int FFormFontHeight = 22;
    int FSmallFontHeight = 16;
    int FLargeFontHeight = 28;
    std::chrono::steady_clock::time_point FLastUpdate;
    std::unique_ptr<FXCompleteColorSets> FSystemColorSet;
    std::unique_ptr<FXCompleteColorSet> FSystemColor;
    std::unique_ptr<FXSingleColorStateSets> FSystemGrayControl;
    std::unique_ptr<FXSingleColorStateSet> FSystemAccentInteractStates;
    std::unique_ptr<FXCompleteColorSets> FSystemToolTip;
    Ui::Timer* FRegistryMonitor = nullptr;  // owned as a component
    bool FHookInstalled = false;
    std::function<void(Ui::Component*, const std::exception_ptr&)> FPreviousHook;
};

// The dialogs of every manager that has none of its own; none until a program sets them. The
// toolkit's icon and modal dialogs are set by RegisterExceptionDialogs (Wisp.Dialogs), which
// RegisterToolkitClasses calls.
void SetDefaultExceptionDialogs(FXErrorDialogFunc ErrorDialog, FXConfirmDialogFunc ConfirmDialog);

// The process's theme manager, made on first use (on the main thread, after the application is
// initialized) and owned by the application, which frees it when it finalizes.
FXThemeManager& ThemeManager();
// Frees the process's theme manager now, if there is one; the next ThemeManager() makes a new one.
void FreeThemeManager();

// Whether Windows is in high-contrast mode now (the query, else the setting as Windows keeps it in
// HKCU\Control Panel\Accessibility\HighContrast, Flags).
bool HighContrastOn();
// The system colours a high-contrast theme draws with, in a fixed order.
std::vector<DWORD> HighContrastSystemColors();

// A colour of a set as the current theme sees it: a one-theme set answers directly, a two-theme set
// by ThemeManager().DarkTheme(); BackgroundInterior only from the complete sets; anything else 0.
FXColor ExtractColor(const Ui::Persistent& Set, FXColorPart Part);
FXColor ExtractColor(const Ui::Persistent& Set, FXColorPart Part, bool DarkTheme);

}  // namespace Wisp
