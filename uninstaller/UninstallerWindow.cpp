/*
 * Drives the uninstaller's wizard pages and runs the removal from a timer. FormCreate fills in the
 * layout and opens StartPage; after that, NavClicker asks NextPage for a target and passes it to
 * ShowPage, which may divert to the running-program page. Showing PageUninstall starts the timer,
 * whose ticks pass FUninstallStep to AdvanceUninstallRun until EndUninstallRun stops it and picks
 * the result page. The choice about program data travels through AppInfo, which must be set before
 * the first tick.
 */
#include "UninstallerWindow.h"
#include "Core.Errors.h"
#include "Core.Files.h"
#include "Core.Strings.h"
#include "InstallerShared.h"
#include "UninstallSteps.h"
#include "UninstallerStartup.h"
#include "Ui.Timers.h"
#include "Vel.Languages.AppLocalizations.Global.h"
#include "Vel.Languages.AppLocalizations.Objects.h"
#include "Wisp.Button.h"
#include "Wisp.Checkbox.h"
#include "Wisp.Progress.h"
#include "Wisp.TextBox.h"
#include <cmath>

namespace Uninstaller {

namespace {
std::wstring MainText(const wchar_t* key) { return Vel::LangStr(key, L"mainui"); }
}  // namespace

const Ui::ClassInfo& TUninstaller::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<TUninstaller>(L"TUninstaller", &TWizardForm::StaticClass())
            .Method(L"FormCreate", &TUninstaller::FormCreate)
            .Method(L"FormCloseQuery", &TUninstaller::FormCloseQuery)
            .Method(L"ThemeChange", &TUninstaller::ThemeChange)
            .Method(L"NavClicker", &TUninstaller::NavClicker)
            .Method(L"Navigation_TerminateClick", &TUninstaller::Navigation_TerminateClick)
            .Method(L"UninstallTickTimer", &TUninstaller::UninstallTickTimer)
            .Build();
    return info;
}

TUninstaller::TUninstaller(Ui::Component* Owner) : TWizardForm(Owner) {
    // The layout has to be loaded first, because the Part lookups below search for components by
    // name.
    LoadWizardLayout(L"UNINSTALLER_LAYOUT");
    FNext = Part<Wisp::FXButton>(L"Navigation_Next");
    FLanguage = Part<Wisp::FXButton>(L"FXButton2");
    FUninstallTick = Part<Ui::Timer>(L"UninstallTick");
}

void TUninstaller::FormCreate(Ui::Component*) {
    Vel::TranslateForm(this);
    // Formatting follows TranslateForm so that the program name goes into the translated caption,
    // not into text that translation would replace.
    SetCaption(Core::FormatText(Caption(), {AppInfo.AppName}));
    auto* title = Part<Wisp::FXTextBox>(L"Program_title");
    title->SetText(Core::FormatText(title->Text(), {AppInfo.AppName}));
    auto* keepData = Part<Wisp::FXCheckBox>(L"Option_RemoveProgramData");
    keepData->SetVisible(Core::DirectoryExists(AppInfo.AppDataPath));
    // The box starts from the command line, so "-start -keep-app-data" keeps the data although the
    // welcome page never shows.
    keepData->SetChecked(AppInfo.RemoveProgramData);
    LoadPictures();
    ShowPage(StartPage);
}

void TUninstaller::FormCloseQuery(Ui::Component*, bool& CanClose) {
    if (!Finishing) FinishUninstaller();
    CanClose = true;
}

void TUninstaller::ThemeChange(Ui::Component*, Wisp::FXThemeType) {}

void TUninstaller::NavClicker(Ui::Component* Sender) {
    // Only a sender with tag 2 moves the wizard on; a null sender is ignored.
    if (Sender && Sender->Tag() == 2) ShowPage(NextPage(CurrentPage()));
}

uint8_t TUninstaller::NextPage(uint8_t Page) {
    switch (Page) {
        case PageWelcome:
            return PageUninstall;
        case PageProcesses:
            // PageNone makes ShowPage return at once, so the user stays here until the program has
            // ended.
            return ProgramIsRunning() ? PageNone : PageUninstall;
        case PageSuccess:
        case PageError:
            AfterUninstall = 1;
            AfterUninstallAction();
            return PageNone;
        default:
            return static_cast<uint8_t>(Page + 1);
    }
}

void TUninstaller::ShowPage(uint8_t Page) {
    if (Page == PageNone) return;
    // The start page and the Next button both come through here, so neither can skip this check.
    // The nested call asks for PageProcesses, which fails this condition, so it goes only one
    // level deep.
    if (Page == PageUninstall && ProgramIsRunning()) {
        ShowRunningProgram(Core::ExtractFileName(AppInfo.ExeLocation));
        ShowPage(PageProcesses);
        return;
    }
    auto* keepData = Part<Wisp::FXCheckBox>(L"Option_RemoveProgramData");
    if (Page == PageWelcome) keepData->SetChecked(AppInfo.RemoveProgramData);
    if (Page == PageUninstall) {
        // Read before the timer is enabled, so the run sees the user's final choice. A detour over
        // PageProcesses leaves the box untouched.
        AppInfo.RemoveProgramData = keepData->Checked();
        FUninstallTick->SetEnabled(true);
    }
    SwitchToPage(Page);
}

void TUninstaller::ArrangeButtons(uint8_t Page) {
    FLanguage->SetVisible(Page == PageWelcome);
    FNext->SetVisible(Page == PageWelcome || Page == PageProcesses || Page == PageSuccess || Page == PageError);
    // PageProcesses gets "btn_next"; PageUninstall gets it too, but the button is hidden there.
    FNext->SetText(MainText(Page == PageSuccess || Page == PageError ? L"btn_close"
                            : Page == PageWelcome                    ? L"btn_uninstall"
                                                                     : L"btn_next"));
}

void TUninstaller::SetNavigationEnabled(bool Enabled) { FNext->SetEnabled(Enabled); }

void TUninstaller::Navigation_TerminateClick(Ui::Component*) {
    // Stays on the page: the user still presses Next, which checks again whether the program runs.
    if (RunningProcess.PID != 0) RunningProcess.KillProcess();
}

void TUninstaller::UninstallTickTimer(Ui::Component*) {
    auto* status = Part<Wisp::FXTextBox>(L"FXTextBox2");
    // Waiting is possible only before the first step; once FUninstallStep has left 0, a program
    // that starts again no longer holds up the run.
    if (FUninstallStep == 0 && ProgramIsRunning()) {
        status->SetText(MainText(L"installing_waitingforexit"));
        return;
    }
    status->SetText(MainText(L"installing_title"));
    // Shows the share of steps before this tick's work: step 0 gives 0, and half of
    // UninstallStepCount gives 50.
    Part<Wisp::FXProgress>(L"Uninstall_Progress")
        ->SetValue(static_cast<int>(std::lround(FUninstallStep * 100.0 / UninstallStepCount)));
    AdvanceUninstallRun(FUninstallStep, [this] { EndUninstallRun(); });
}

void TUninstaller::EndUninstallRun() {
    // Stopped before the page changes or the window closes, so that no further tick advances a
    // finished run.
    FUninstallTick->SetEnabled(false);
    if (Visible()) ShowPage(UninstallFailed ? PageError : PageSuccess);
    if (AfterUninstall == 1) Close();
}

}  // namespace Uninstaller
