/*
 * Keeps the application's theme state and shared colour sets, and tells open forms when they
 * change. A timer tick or a setter that finds a change ends in UpdateSettings, which loads the
 * fonts, refills the colour sets in place through UpdateColors and only then lets NotifyUpdate
 * reach the forms. High contrast puts system colours into those same sets and keeps the theme's
 * own aside until it ends. The manager also takes over the application's exception hook and sends
 * errors to replaceable dialogs, falling back on the application's own box. At design time neither
 * the timer nor the hook is installed.
 */
#include "Wisp.ThemeManager.h"
#include "Wisp.Linker.h"
#include "Wisp.Utilities.h"
#include "Wisp.Windows.DarkmodeApi.h"
#include "Ui.Application.h"
#include "Ui.Clipboard.h"
#include "Ui.Timers.h"
#include <windows.h>
#include <algorithm>
#include <cwchar>

namespace Wisp {

namespace {

// Set by ThemeManager() and cleared by the manager's destructor, so it does not dangle when the
// application frees its components.
FXThemeManager* GlobalManager = nullptr;

// What managers without dialogs of their own show errors with (SetDefaultExceptionDialogs).
struct ExceptionDialogs {
    FXErrorDialogFunc Error;
    FXConfirmDialogFunc Confirm;
};
// Made on first use, so the defaults can be set before any manager exists.
ExceptionDialogs& DefaultExceptionDialogs() {
    static ExceptionDialogs dialogs;
    return dialogs;
}

// Walks up the ancestors, so a class derived from the named one matches too. A null info answers
// false.
bool ClassNamed(const Ui::ClassInfo* info, std::wstring_view name) {
    for (; info; info = info->Parent())
        if (info->Name() == name) return true;
    return false;
}

}  // namespace

bool HighContrastOn() {
    HIGHCONTRASTW hc{};
    // Windows checks this size to recognise the structure, so it must be set before the call.
    hc.cbSize = sizeof(hc);
    if (::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(hc), &hc, 0) && (hc.dwFlags & HCF_HIGHCONTRASTON)) return true;
    // Where Windows keeps the setting ("Flags", a decimal text): Wine answers the query above with
    // "off" whatever is set, and refuses SPI_SETHIGHCONTRAST.
    wchar_t flags[16] = {};
    // Offers 30 of the buffer's 32 bytes, so the last character remains the zero it was
    // initialised to.
    DWORD size = sizeof(flags) - sizeof(wchar_t);
    if (::RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Accessibility\\HighContrast", L"Flags", RRF_RT_REG_SZ, nullptr, flags,
                       &size) != ERROR_SUCCESS)
        return false;
    // Only the lowest bit counts: "127" means on, "126" means off. Text that is not a number reads
    // as 0, so off.
    return (std::wcstoul(flags, nullptr, 10) & HCF_HIGHCONTRASTON) != 0;
}

// MonitorTick compares two of these lists element by element, so the order must stay the same from
// call to call.
std::vector<DWORD> HighContrastSystemColors() {
    std::vector<DWORD> colors;
    for (int index : {COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT, COLOR_BTNFACE, COLOR_BTNTEXT,
                      COLOR_GRAYTEXT, COLOR_HOTLIGHT})
        colors.push_back(::GetSysColor(index));
    return colors;
}

// The order matters: FDesigning decides whether the Windows setting is read, FSystemColor is built
// from FSystemColorSet, and UpdateColors uses all four colour objects created before it.
FXThemeManager::FXThemeManager(Ui::Component* Owner)
    : Ui::Component(Owner), HaltProcess([](int code) { ::ExitProcess(static_cast<UINT>(code)); }) {
    InitDarkMode();
    FDesigning = IsDesignTimeStyle();
    FDarkTheme = FDesigning ? false : ReadAppsDarkSetting();
    FDarkThemeMode = FXDarkSetting::Auto;
    FAutoAccentColor = true;
    FLastUpdate = std::chrono::steady_clock::now();
    LoadFontSettings();
    FSystemColorSet = std::make_unique<FXCompleteColorSets>();
    FSystemColor = std::make_unique<FXCompleteColorSet>(*FSystemColorSet, FDarkTheme);
    FSystemGrayControl = std::make_unique<FXSingleColorStateSets>();
    FSystemAccentInteractStates = std::make_unique<FXSingleColorStateSet>();
    FSystemAccentInteractStates->LoadColors(*FSystemGrayControl, FDarkTheme);
    UpdateColors();
    FSystemToolTip = std::make_unique<FXCompleteColorSets>();
    if (!FDesigning) {
        FRegistryMonitor = new Ui::Timer(this);
        FRegistryMonitor->SetInterval(100);
        FRegistryMonitor->OnTimer = [this](Ui::Component*) { MonitorTick(); };
        FRegistryMonitor->SetEnabled(true);
        Ui::Application& app = Ui::App();
        // The hook captures this manager, so the destructor has to put the previous one back
        // before the object goes.
        FPreviousHook = app.OnException;
        app.OnException = [this](Ui::Component*, const std::exception_ptr& error) {
            // Read at each error, so the switch can be changed at any time without installing the
            // hook again.
            if (HandleApplicationExceptions) ShowException(error);
            else Ui::App().ShowException(error);
        };
        FHookInstalled = true;
    }
}

FXThemeManager::~FXThemeManager() {
    if (GlobalManager == this) GlobalManager = nullptr;
    if (FHookInstalled) Ui::App().OnException = FPreviousHook;
    // The timer goes first, with the other owned components, so no tick reaches a half-freed manager.
    DestroyComponents();
}

void FXThemeManager::MonitorTick() {
    // High contrast switched, or its colours changed (WM_SYSCOLORCHANGE reaches forms, not this
    // component): everything is drawn again in the new colours.
    const bool highContrast = HighContrastOn();
    // The colours are compared only while high contrast is on. A full update also reloads the
    // colours and records the new state, so the next tick finds nothing changed.
    if (highContrast != FHighContrast || (highContrast && HighContrastSystemColors() != FSystemColors)) {
        UpdateSettings();
        return;
    }
    // A forced light or dark mode must not be overridden by the Windows setting.
    if (FDarkThemeMode == FXDarkSetting::Auto) UpdateThemeInformation();
}

void FXThemeManager::SetDarkTheme(bool Value) {
    if (Value == FDarkTheme) return;
    FDarkTheme = Value;
    UpdateSettings();
}

void FXThemeManager::SetDarkThemeMode(FXDarkSetting Value) {
    if (Value == FDarkThemeMode) return;
    FDarkThemeMode = Value;
    // ForceDark gives true and ForceLight false. Auto keeps the current theme for now; the next
    // monitor tick reads the Windows setting and switches if it differs.
    const bool wanted = Value != FXDarkSetting::Auto ? Value == FXDarkSetting::ForceDark : FDarkTheme;
    SetDarkTheme(wanted);
}

void FXThemeManager::SetAccentColor(FXColor Value) {
    // While the accent is automatic, even an equal colour goes on, because setting it also pins
    // it.
    if (Value == FAccentColor && !FAutoAccentColor) return;
    FAutoAccentColor = false;
    FAccentColor = Value;
    UpdateSettings();
}

void FXThemeManager::SetAutoAccentColor(bool Value) {
    FAutoAccentColor = Value;
    // Turning it off changes no colour: the present accent simply stays until it is set.
    if (Value) UpdateSettings();
}

FXColor FXThemeManager::GetThemePrimaryColor() const { return FDarkTheme ? 0 : 0xFFFFFF; }

void FXThemeManager::UpdateThemeInformation() {
    const bool dark = ReadAppsDarkSetting();
    if (dark != FDarkTheme) SetDarkTheme(dark);
}

// Forms read the fonts and colours while they are being notified, so NotifyUpdate comes last.
void FXThemeManager::UpdateSettings() {
    FLastUpdate = std::chrono::steady_clock::now();
    LoadFontSettings();
    UpdateColors();
    NotifyUpdate();
}

void FXThemeManager::MeasuredUpdateSettings() {
    // A call too soon is dropped, not postponed: 0.4 seconds after the last update nothing
    // happens. The steady clock keeps this independent of changes to the system time.
    if (std::chrono::steady_clock::now() - FLastUpdate >= std::chrono::seconds(1)) UpdateSettings();
}

void FXThemeManager::LoadFontSettings() {
    // The older icon font stands in where the Fluent one is not installed.
    FIconFont = FontInstalled(L"Segoe Fluent Icons") ? L"Segoe Fluent Icons" : L"Segoe MDL2 Assets";
    FFormFont = L"Segoe UI";
    FFormFontHeight = 22;
    FSmallFontHeight = 16;
    FLargeFontHeight = 28;
}

void FXThemeManager::LoadHighContrastColors() {
    // Remembered for MonitorTick, which updates again when the system colours no longer match this
    // list.
    FSystemColors = HighContrastSystemColors();
    const auto color = [](int index) { return static_cast<FXColor>(::GetSysColor(index)); };
    FXCompleteColorSets& sets = *FSystemColorSet;
    // Both halves get the same colours, so switching between light and dark makes no difference to
    // these sets.
    sets.SetLightBackGround(color(COLOR_WINDOW));
    sets.SetDarkBackGround(color(COLOR_WINDOW));
    sets.SetLightForeGround(color(COLOR_WINDOWTEXT));
    sets.SetDarkForeGround(color(COLOR_WINDOWTEXT));
    sets.SetLightBackGroundInterior(color(COLOR_BTNFACE));
    sets.SetDarkBackGroundInterior(color(COLOR_BTNFACE));
    FAccentColor = color(COLOR_HIGHLIGHT);
    for (int i = 0; i < 6; ++i) FSystemGrayControl->SetByIndex(i, color(COLOR_WINDOWTEXT));
}

// Refills the existing objects instead of replacing them, so references handed out by the
// accessors stay valid. At design time high contrast is not queried and stays off.
void FXThemeManager::UpdateColors() {
    if (!FDesigning) FHighContrast = HighContrastOn();
    if (FHighContrast) {
        // Saves only on entering high contrast. Later calls while it lasts would otherwise save
        // the system colours over the theme's own.
        if (!FSavedColorSet) {
            FSavedColorSet = std::make_unique<FXCompleteColorSets>();
            FSavedColorSet->Assign(*FSystemColorSet);
            FSavedGrayControl = std::make_unique<FXSingleColorStateSets>();
            FSavedGrayControl->Assign(*FSystemGrayControl);
        }
        LoadHighContrastColors();
        // The single-theme set is loaded from the two-theme sets, so those must already hold the
        // system colours.
        FSystemColor->LoadFrom(*FSystemColorSet, FDarkTheme);
        FSystemColor->SetAccent(FAccentColor);
        SetAppDarkMode(FDarkTheme);
        FSystemColorSet->SetAccent(FAccentColor);
        FSystemGrayControl->SetAccent(FAccentColor);
        FSystemAccentInteractStates->LoadColors(FAccentColor, static_cast<FXColor>(::GetSysColor(COLOR_HOTLIGHT)), FAccentColor);
        return;
    }
    if (FSavedColorSet) {
        // Back from high contrast: the theme's own colours again.
        FSystemColorSet->Assign(*FSavedColorSet);
        FSystemGrayControl->Assign(*FSavedGrayControl);
        // Empty pointers mark that no theme colours are set aside, so the next switch to high
        // contrast saves afresh.
        FSavedColorSet.reset();
        FSavedGrayControl.reset();
    }
    FSystemColor->LoadFrom(*FSystemColorSet, FDarkTheme);
    // An accent chosen through SetAccentColor is kept; only the automatic one is read from Windows
    // again.
    if (FAutoAccentColor) FAccentColor = ReadSystemAccentColor(true);
    FSystemColor->SetAccent(FAccentColor);
    SetAppDarkMode(FDarkTheme);
    FSystemColorSet->SetAccent(FAccentColor);
    FSystemGrayControl->SetAccent(FAccentColor);
    // Besides the accent itself, the set takes two variants of it, shifted in lightness by 25 up
    // and 25 down.
    FSystemAccentInteractStates->LoadColors(FAccentColor, ShiftColorLightness(FAccentColor, 25),
                                            ShiftColorLightness(FAccentColor, -25));
}

void FXThemeManager::NotifyUpdate() {
    // A form may open or close others while it updates: walk a copy, skipping forms gone meanwhile.
    const std::vector<Ui::Form*> forms = Ui::App().Forms();
    for (Ui::Form* form : forms) {
        // Fetched anew on each turn, because the form updated before may have changed the list.
        // The pointer is looked up before it is used, so a closed form is not touched.
        const auto& open = Ui::App().Forms();
        if (std::find(open.begin(), open.end(), form) == open.end()) continue;
        if (auto* component = dynamic_cast<IFXComponent*>(form)) component->UpdateTheme(true);
    }
}

// The overload follows the declared type of the argument: a complete set passed as a plain
// FXColorSet reference takes this one.
void FXThemeManager::LoadColorSet(FXColorSet& ColorSet) { ColorSet.Assign(*FSystemColor); }
void FXThemeManager::LoadColorSet(FXCompleteColorSet& ColorSet) { ColorSet.Assign(*FSystemColor); }
void FXThemeManager::LoadColorSet(FXColorSets& ColorSet) { ColorSet.Assign(*FSystemColorSet); }
void FXThemeManager::LoadColorSet(FXCompleteColorSets& ColorSet) { ColorSet.Assign(*FSystemColorSet); }

void FXThemeManager::ProcessSystemMenu(Ui::Persistent* Menu) {
    // The class is checked by name and the settings are passed as published properties, so the
    // toolkit's menu type need not be known here.
    if (!Menu || !ClassNamed(&Menu->GetClass(), L"FXPopupMenu")) return;
    Ui::SetPropertyValue(*Menu, L"AnimationType", static_cast<std::int64_t>(SystemMenuAnimation));
    Ui::SetPropertyValue(*Menu, L"EnableBorder", SystemMenuEnableBorder);
    Ui::SetPropertyValue(*Menu, L"EnableRadius", SystemMenuEnableRadius);
    Ui::SetPropertyValue(*Menu, L"FlatMenu", SystemMenuFlat);
}

void FXThemeManager::ShowException(const std::exception_ptr& E) {
    // Copies: the dialogs run modal loops, in which anything may replace them.
    const FXErrorDialogFunc errorDialog = ErrorDialog ? ErrorDialog : DefaultExceptionDialogs().Error;
    const FXConfirmDialogFunc confirmDialog = ConfirmDialog ? ConfirmDialog : DefaultExceptionDialogs().Confirm;
    // Without a dialog the application's own box shows the error, and neither copying nor halting
    // is offered.
    if (!errorDialog) {
        Ui::App().ShowException(E);
        return;
    }
    const std::wstring text = Ui::ExceptionMessage(E);
    try {
        // The answer is an index into this list: 0 closes, 1 copies, 2 halts. A new button must go
        // at the end, or the tests on the result below must change with it.
        std::vector<FXDialogButton> buttons{{L"Close", 0, true}, {L"Copy", 0xE8C8, false}};
        if (ExceptionDisplayHalt) buttons.push_back({L"Halt", 0xECE4, false});
        ::MessageBeep(MB_ICONHAND);
        // An answer of 0 or -1 matches neither branch below, so the application just carries on.
        const int result = errorDialog(L"Application error", text, buttons);
        if (result == 1) {
            Ui::SetClipboardText(text);
        } else if (result == 2 && ExceptionDisplayHalt) {
            // An empty confirmation function counts as a no, so the process is not ended without
            // an explicit yes.
            if (confirmDialog && confirmDialog(L"Are you sure?",
                                               L"Are you sure you want to halt the application? Data may be lost or corrupted."))
                HaltProcess(ExceptionHaltExitCode);
        }
    } catch (...) {
        // A failure while showing the dialog, copying or halting is reported in the application's
        // box, with its own message in place of the first error's.
        const std::wstring inner = Ui::ExceptionMessage(std::current_exception());
        Ui::App().ShowException(std::make_exception_ptr(Core::Exception(L"Could not display error.\r\n" + inner)));
    }
}

// Replaces both together; an empty function removes that default. Managers look the defaults up at
// each error, so existing ones follow at once.
void SetDefaultExceptionDialogs(FXErrorDialogFunc ErrorDialog, FXConfirmDialogFunc ConfirmDialog) {
    ExceptionDialogs& dialogs = DefaultExceptionDialogs();
    dialogs.Error = std::move(ErrorDialog);
    dialogs.Confirm = std::move(ConfirmDialog);
}

FXThemeManager& ThemeManager() {
    // The pointer is stored only after the constructor returns, so nothing run by the constructor
    // may call ThemeManager(): it would start a second manager.
    if (!GlobalManager) GlobalManager = new FXThemeManager(&Ui::App());
    return *GlobalManager;
}

// Does nothing when there is no manager, since deleting a null pointer has no effect.
void FreeThemeManager() {
    delete GlobalManager;  // its destructor clears the pointer
}

FXColor ExtractColor(const Ui::Persistent& Set, FXColorPart Part) {
    return ExtractColor(Set, Part, ThemeManager().DarkTheme());
}

FXColor ExtractColor(const Ui::Persistent& Set, FXColorPart Part, bool DarkTheme) {
    // A one-theme set already holds the colours of its theme, so DarkTheme plays no part in this
    // branch.
    if (auto* one = dynamic_cast<const FXColorSet*>(&Set)) {
        switch (Part) {
            case FXColorPart::Accent: return one->Accent();
            case FXColorPart::Foreground: return one->ForeGround();
            case FXColorPart::Background: return one->BackGround();
            case FXColorPart::BackgroundInterior: {
                // The interior colour exists only in the complete kind, so the actual type is
                // asked for; a plain set answers 0.
                auto* complete = dynamic_cast<const FXCompleteColorSet*>(one);
                return complete ? complete->BackGroundInterior() : 0;
            }
        }
        return 0;
    }
    if (auto* two = dynamic_cast<const FXColorSets*>(&Set)) {
        switch (Part) {
            case FXColorPart::Accent: return two->Accent();
            // With DarkTheme true this gives the dark foreground, otherwise the light one. The
            // accent above is shared by both themes.
            case FXColorPart::Foreground: return DarkTheme ? two->DarkForeGround() : two->LightForeGround();
            case FXColorPart::Background: return DarkTheme ? two->DarkBackGround() : two->LightBackGround();
            case FXColorPart::BackgroundInterior: {
                auto* complete = dynamic_cast<const FXCompleteColorSets*>(two);
                if (!complete) return 0;
                return DarkTheme ? complete->DarkBackGroundInterior() : complete->LightBackGroundInterior();
            }
        }
    }
    // Reached by objects that are neither kind of set, and by a part outside the enumeration.
    return 0;
}

}  // namespace Wisp
