/*
 * Drives the installer's window, from building the form to the end of the timed installation.
 * FormCreate fills the form from AppInfo and Setup and opens the first page; after that the page
 * changes go through ShowPage, which loads what a page needs and saves the settings page on
 * leaving it. The Next and Previous buttons reach it through NavClicker, with NextPage holding the
 * checks for leaving a page. Showing the installing page enables a timer whose ticks call
 * DoInstallStep one step at a time. Setup carries the user's choices to those steps, and
 * InstallFailed carries a failure back, which decides between the success and error pages.
 */
#include "InstallerWindow.h"
#include "Core.Errors.h"
#include "Core.Files.h"
#include "Core.Resources.h"
#include "Core.Strings.h"
#include "InstallerConfig.h"
#include "InstallerPages.h"
#include "InstallerShared.h"
#include "InstallerStartup.h"
#include "InstallerSteps.h"
#include "PackageInfo.h"
#include "Ui.RichEdit.h"
#include "Ui.Timers.h"
#include "Vel.Files.h"
#include "Vel.FolderPicker.h"
#include "Vel.Languages.AppLocalizations.Global.h"
#include "Vel.Languages.AppLocalizations.Objects.h"
#include "Wisp.Button.h"
#include "Wisp.Checkbox.h"
#include "Wisp.Edit.h"
#include "Wisp.Progress.h"
#include "Wisp.RadioButton.h"
#include "Wisp.TextBox.h"
#include "Wisp.ThemeManager.h"
#include <cmath>

namespace Installer {

Ui::TColor RichTextColor = 0x000000;

namespace {

std::wstring MainText(const wchar_t* key) { return Vel::LangStr(key, L"mainui"); }
std::wstring DialogText(const wchar_t* key) { return Vel::LangStr(key, L"DIALOGS"); }

// The order is a contract: LoadSettingsPage and SaveSettingsPage pair these names by index with
// their own arrays of Setup fields. Index 3, for example, is "Extension_1" here and
// Setup.Extension1 there, so a box added or moved here must be added or moved in both.
const wchar_t* const OptionBoxes[] = {L"Option_1", L"Option_2", L"Option_3",
                                      L"Extension_1", L"Extension_2", L"Extension_3"};

}  // namespace

// The description is built at the first call and kept for the rest of the process. Each text is
// the name under which the handler beside it is registered, so a renamed handler needs its text
// checked against the layout that uses it.
const Ui::ClassInfo& TInstaller::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<TInstaller>(L"TInstaller", &TWizardForm::StaticClass())
            .Method(L"FormCreate", &TInstaller::FormCreate)
            .Method(L"FormCloseQuery", &TInstaller::FormCloseQuery)
            .Method(L"ThemeChange", &TInstaller::ThemeChange)
            .Method(L"NavClicker", &TInstaller::NavClicker)
            .Method(L"InstallType_AllUserCheck", &TInstaller::InstallType_AllUserCheck)
            .Method(L"Navigation_TerminateClick", &TInstaller::Navigation_TerminateClick)
            .Method(L"Navigation_RunClick", &TInstaller::Navigation_RunClick)
            .Method(L"Option_BrowseClick", &TInstaller::Option_BrowseClick)
            .Method(L"FXButton1Click", &TInstaller::FXButton1Click)
            .Method(L"Navigation_InfoClick", &TInstaller::Navigation_InfoClick)
            .Method(L"InstallTickTimer", &TInstaller::InstallTickTimer)
            .Build();
    return info;
}

TInstaller::TInstaller(Ui::Component* Owner) : TWizardForm(Owner) {
    // The layout comes first: the Part lookups below search for components that it creates.
    LoadWizardLayout(L"INSTALLER_LAYOUT");
    FNext = Part<Wisp::FXButton>(L"Navigation_Next");
    FPrevious = Part<Wisp::FXButton>(L"Navigation_Previous");
    FLanguage = Part<Wisp::FXButton>(L"FXButton2");
    FInstallTick = Part<Ui::Timer>(L"InstallTick");
}

void TInstaller::FormCreate(Ui::Component*) {
    Wisp::ThemeManager().ExceptionDisplayHalt = false;
    // Translation precedes the formatting below, because the caption and the two texts are
    // themselves the patterns into which the program's name is put. Translating afterwards could
    // overwrite the finished texts.
    Vel::TranslateForm(this);
    for (const wchar_t* name : OptionBoxes) Part<Wisp::FXCheckBox>(name)->SetText(L"");

    SetCaption(Core::FormatText(Caption(), {AppInfo.AppFullName}) + CaptionSuffix);
    for (const wchar_t* name : {L"Program_Title", L"Program_Install_Description"}) {
        auto* text = Part<Wisp::FXTextBox>(name);
        text->SetText(Core::FormatText(text->Text(), {AppInfo.AppName}));
    }

    Part<Ui::Control>(L"Option_Shortcut")->SetVisible(Setup.AllowCreateShortcut && Setup.CanBeRun);
    Part<Ui::Control>(L"Create_StartMenu")->SetVisible(!AppInfo.HasAppModelID());
    Part<Ui::Control>(L"Option_Path")->SetVisible(Setup.AllowCustomPath);
    Part<Ui::Control>(L"Option_Options")->SetVisible(Setup.AllowOptions);
    Part<Ui::Control>(L"Option_Extensions")->SetVisible(Setup.AllowExtensions);
    for (const wchar_t* name : OptionBoxes) {
        auto* box = Part<Wisp::FXCheckBox>(name);
        box->SetVisible(!box->Text().empty());
    }
    Part<Ui::Control>(L"Navigation_Run")->SetVisible(Setup.CanBeRun);

    try {
        PrepareWorkFolder();
    } catch (const Core::Exception&) {
        InstallFailed = true;  // the export step reports it
    }
    LoadPictures();
    ThemeChange(this, Wisp::FXThemeType::AppTheme);

    // The question of whom to install for comes up only when both kinds are supported, none is
    // picked yet and the run would open on the welcome page. Another start page stays as it was
    // set.
    if (StartPage == PageWelcome && Setup.InstallSupport == TInstallSupport::Both &&
        Setup.InstallPick == TInstallPick::Unset)
        StartPage = PageInstallPick;
    ShowPage(StartPage);
}

// Closing is never refused. FinishInstaller runs here only when the run is not already finishing,
// so a close that belongs to the ending does not start it a second time.
void TInstaller::FormCloseQuery(Ui::Component*, bool& CanClose) {
    if (!Finishing) FinishInstaller();
    CanClose = true;
}

void TInstaller::ThemeChange(Ui::Component*, Wisp::FXThemeType) {
    // The licence's text and background change together, since either one alone could leave the
    // text unreadable after a switch between light and dark.
    RichTextColor = Wisp::ThemeManager().DarkTheme() ? 0xFFFFFF : 0x000000;
    auto* eula = Part<Ui::RichEdit>(L"EULA");
    eula->SetTextColor(RichTextColor);
    eula->SetBackgroundColor(static_cast<Ui::TColor>(Wisp::ThemeManager().SystemColor().BackGroundInterior()));
}

void TInstaller::NavClicker(Ui::Component* Sender) {
    if (!Sender) return;
    if (Sender->Tag() == 1) GoBack();
    if (Sender->Tag() == 2) GoNext();
}

// Steps forward until a page is available or NextPage answers PageNone, which leaves the current
// page in place. NextPage is also asked about each skipped page, so that page's checks and dialogs
// still apply although it is not shown.
void TInstaller::GoNext() {
    uint8_t page = CurrentPage();
    do page = NextPage(page);
    while (page != PageNone && !PageAvailable(page));
    ShowPage(page);
}

void TInstaller::GoBack() {
    uint8_t page = CurrentPage();
    do page = PreviousPage(page);
    while (page != PageNone && !PageAvailable(page));
    ShowPage(page);
}

uint8_t TInstaller::NextPage(uint8_t Page) {
    switch (Page) {
        case PageInstallPick:
            // An all-users installation needs administrator rights, so without them the installer
            // is restarted with "-alluser". Should the call return, the pick still counts and the
            // code below continues with it.
            if (Setup.InstallPick == TInstallPick::AllUser && !IsElevated) RestartWithForce(L"-alluser", true);
            if (Setup.InstallPick != TInstallPick::Unset) {
                // A path that is already set is kept; otherwise it is fetched only now, once the
                // pick is known.
                if (Setup.InstallPath.empty()) Setup.FetchInstallPath();
                return PageWelcome;
            }
            ShowDialog(DialogText(L"installtype_title"), DialogText(L"installtype_text"), mbOKOnly);
            return PageNone;
        case PageWelcome:
            // A running program leads to the processes page instead of the licence. Next on that
            // page tests again and stays there until the program is gone.
            if (ProgramIsRunning()) {
                ShowRunningProgram(AppInfo.ExeOfPath);
                return PageProcesses;
            }
            return PageLicense;
        case PageProcesses:
            if (ProgramIsRunning()) {
                ShowRunningProgram(AppInfo.ExeOfPath);
                return PageNone;
            }
            return PageLicense;
        case PageLicense:
            if (Part<Wisp::FXRadioButton>(L"License_Agree")->Checked()) return PageSettings;
            if (Setup.HasEULA) {
                ShowDialog(DialogText(L"licenseagree_title"), DialogText(L"licenseagree_text"), mbOKOnly);
                return PageNone;
            }
            return PageSettings;
        case PageSettings: {
            auto* path = Part<Wisp::FXEdit>(L"Option_SetPath");
            const std::wstring folderName = Vel::MakeValidFileName(AppInfo.AppName);
            // An existing folder raises the question only when no previous installation is known.
            // Yes appends a subfolder and stays, so that the new path can be seen before the next
            // press; No goes on with the folder as it is; any other answer stays without a change.
            if (Core::DirectoryExists(Core::LowerCase(path->Text())) && !PreviousInstall.Exists) {
                const int answer = ShowDialog(DialogText(L"direxists_title"),
                                              Core::FormatText(DialogText(L"direxists_text"), {folderName}),
                                              mbYesNoCancel);
                if (answer == mrYes) {
                    path->SetText(SubfolderFor(path->Text(), AppInfo.AppName));
                    return PageNone;
                }
                if (answer != mrNo) return PageNone;
            }
            return PageReady;
        }
        case PageSuccess:
        case PageError:
            // Next on a final page means close, whatever action the command line had asked for.
            AfterInstall = TAfterInstall::Close;
            AfterInstallAction();
            return PageNone;
        default:
            // Pages without a case lead to the next higher number, so the numeric order of the
            // page constants is part of the wizard's flow.
            return static_cast<uint8_t>(Page + 1);
    }
}

void TInstaller::ShowPage(uint8_t Page) {
    if (Page == PageNone) return;
    // The licence goes in when its page is first shown. An installation that opens on the installing
    // page ("-start") never shows it, and still fails when the licence cannot be loaded.
    if (Page == PageLicense || Page == PageInstalling) LoadLicence();
    if (Page == PageInstalling) StartInstall();
    if (Page == PageSettings) LoadSettingsPage();
    // This holds for both directions: a folder that is refused keeps the user on the settings page
    // on Previous as well as on Next.
    if (CurrentPage() == PageSettings && !SaveSettingsPage()) return;
    SwitchToPage(Page);
}

void TInstaller::ArrangeButtons(uint8_t Page) {
    const TPageButtons buttons = ButtonsOfPage(Page);
    FLanguage->SetVisible(buttons.Language);
    FPrevious->SetVisible(buttons.Previous);
    FNext->SetVisible(buttons.Next);
    FNext->SetText(MainText(buttons.NextCaption));
}

void TInstaller::SetNavigationEnabled(bool Enabled) {
    FNext->SetEnabled(Enabled);
    FPrevious->SetEnabled(Enabled);
}

void TInstaller::LoadLicence() {
    if (FLicenceLoaded || !Setup.HasEULA) return;
    // Set before the attempt, so a licence that fails to load is not tried again. InstallFailed
    // then stays set, and the first tick that gets past the wait for the running program ends the
    // installation.
    FLicenceLoaded = true;
    // The reason goes to the log and the console, as for a failed step.
    RunGuarded(InstallFailed, L"(!) ", L"Cannot load the licence", [this] {
        auto* eula = Part<Ui::RichEdit>(L"EULA");
        eula->Clear();
        eula->Append(Core::FromUtf8(Core::ResourceBytes(L"license")));
        eula->CaretToStart();
    });
}

void TInstaller::LoadSettingsPage() {
    const bool values[] = {Setup.Option1, Setup.Option2, Setup.Option3,
                           Setup.Extension1, Setup.Extension2, Setup.Extension3};
    for (size_t i = 0; i < std::size(OptionBoxes); ++i) Part<Wisp::FXCheckBox>(OptionBoxes[i])->SetChecked(values[i]);
    Part<Wisp::FXCheckBox>(L"Create_Desktop")->SetChecked(Setup.CreateDesktop);
    Part<Wisp::FXCheckBox>(L"Create_StartMenu")->SetChecked(Setup.CreateStartMenu);
    Part<Wisp::FXEdit>(L"Option_SetPath")->SetText(Setup.InstallPath);
}

// Copies the page into Setup and returns false when the folder is refused. The options and
// shortcut choices are stored even then; only Setup.InstallPath keeps its old value until a folder
// is accepted.
bool TInstaller::SaveSettingsPage() {
    bool* const values[] = {&Setup.Option1, &Setup.Option2, &Setup.Option3,
                            &Setup.Extension1, &Setup.Extension2, &Setup.Extension3};
    for (size_t i = 0; i < std::size(OptionBoxes); ++i) *values[i] = Part<Wisp::FXCheckBox>(OptionBoxes[i])->Checked();
    Setup.CreateDesktop = Part<Wisp::FXCheckBox>(L"Create_Desktop")->Checked();
    Setup.CreateStartMenu = Part<Wisp::FXCheckBox>(L"Create_StartMenu")->Checked();

    const std::wstring folder = Part<Wisp::FXEdit>(L"Option_SetPath")->Text();
    const TFolderVerdict verdict = CheckSettingsFolder(folder, IsElevated);
    if (verdict != TFolderVerdict::Accepted) {
        ShowDialog(DialogText(L"cantinstall_title"), DialogText(VerdictTextKey(verdict)), mbOKOnly);
        return false;
    }
    Setup.InstallPath = folder;
    return true;
}

// Serves both buttons as a radio pair: both are cleared, the sender is checked, and the pick is
// read back from the result. A sender that is not a button leaves both clear, which counts as this
// user.
void TInstaller::InstallType_AllUserCheck(Ui::Component* Sender) {
    auto* allUsers = Part<Wisp::FXButton>(L"InstallType_AllUser");
    auto* thisUser = Part<Wisp::FXButton>(L"InstallType_ThisUser");
    allUsers->SetChecked(false);
    thisUser->SetChecked(false);
    if (auto* pressed = dynamic_cast<Wisp::FXButton*>(Sender)) pressed->SetChecked(true);
    Setup.InstallPick = allUsers->Checked() ? TInstallPick::AllUser : TInstallPick::User;
}

void TInstaller::Navigation_TerminateClick(Ui::Component*) {
    // A PID of 0 means there is no process to end. The page does not change here; Next makes the
    // test again.
    if (RunningProcess.PID != 0) RunningProcess.KillProcess();
}

void TInstaller::Option_BrowseClick(Ui::Component* Sender) {
    // The chosen folder goes into the field and through the same checks as a typed one (on Next).
    auto* path = Part<Wisp::FXEdit>(L"Option_SetPath");
    const auto chosen = Vel::PickFolder(Handle(), MainText(L"settings_installpath"), path->Text());
    if (chosen) path->SetText(*chosen);
    // The keyboard comes back to the wizard: to the field with a new folder, else to the button.
    ::SetForegroundWindow(Handle());
    if (chosen) path->SetFocus();
    else if (auto* button = dynamic_cast<Ui::Control*>(Sender)) button->SetFocus();
}

void TInstaller::Navigation_RunClick(Ui::Component*) {
    AfterInstall = TAfterInstall::Execute;
    AfterInstallAction();
}

void TInstaller::FXButton1Click(Ui::Component*) {
    // After a yes, the install folder and the uninstall record go only if this run had already put
    // its new version in place; before that, only the archive and the staged files are removed.
    if (ShowDialog(DialogText(L"areyousure"), DialogText(L"deletetemp_text"), mbYesNo) == mrYes) DiscardInstallation();
}

void TInstaller::Navigation_InfoClick(Ui::Component*) { ShowPackageInfo(this); }

// Runs no step itself: it resets the counter and lets the timer do the work, so the window can
// handle its messages between steps.
void TInstaller::StartInstall() {
    FInstallStep = 0;
    FInstallTick->SetEnabled(true);
}

void TInstaller::InstallTickTimer(Ui::Component*) {
    auto* status = Part<Wisp::FXTextBox>(L"FXTextBox2");
    // Waits only before the first step, trying again at each tick; once step 1 has run, the
    // program is not looked for again.
    if (FInstallStep == 0 && ProgramIsRunning()) {
        status->SetText(MainText(L"installing_waitingforexit"));
        return;
    }
    status->SetText(MainText(L"installing_title"));
    // Shows the steps already done, as the counter rises only afterwards: 0 at the first working
    // tick, then 20, 40, 60 and 80, and 100 at the sixth, which ends a run without failures.
    Part<Wisp::FXProgress>(L"Install_Progress")
        ->SetValue(static_cast<int>(std::lround(FInstallStep * 100.0 / InstallStepCount)));
    ++FInstallStep;
    const bool ending = FInstallStep > InstallStepCount || InstallFailed;
    if (ending) EndInstallRun();
    // Also runs on the ending tick. After a good run the counter is 6, which DoInstallStep
    // ignores. After a failure in step 3 it is 4, and the write step then removes the archive and
    // the staged files.
    DoInstallStep(FInstallStep);
    // The steps end with the one after a failure: after a failure in the first two, that is before the
    // write step, which would have removed the archive and the new files. Later on there is nothing left.
    if (ending && InstallFailed) ClearFailedRun();
}

void TInstaller::EndInstallRun() {
    // The timer stops first, so that no further tick can start a step while the page changes or
    // the after-installation action runs.
    FInstallTick->SetEnabled(false);
    // A window that is not visible skips the result page and goes straight to the action.
    if (Visible()) ShowPage(InstallFailed ? PageError : PageSuccess);
    AfterInstallAction();
}

}  // namespace Installer
