#include "WizardForm.h"
#include "InstallerShared.h"
#include "Core.Strings.h"
#include "Ui.Layout.h"
#include "Vel.Languages.AppLocalizations.h"
#include "Vel.Languages.h"
#include "Vel.Visual.Image.h"
#include "Wisp.Animation.Component.h"
#include "Wisp.Button.h"
#include "Wisp.Lists.h"
#include "Wisp.PopupMenu.h"
#include "Wisp.Registration.h"
#include <oleacc.h>

namespace Installer {

const Ui::ClassInfo& TWizardForm::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<TWizardForm>(L"TWizardForm", &Wisp::FXForm::StaticClass())
            .Method(L"PanelAnimateStart", &TWizardForm::PanelAnimateStart)
            .Method(L"PanelAnimateFinish", &TWizardForm::PanelAnimateFinish)
            .Method(L"PickLangBeforePopup", &TWizardForm::PickLangBeforePopup)
            .Build();
    return info;
}

TWizardForm::TWizardForm(Ui::Component* Owner) : Wisp::FXForm(Owner) {}

void TWizardForm::ThrowMissingPart(const wchar_t* Name) const {
    throw Core::Exception(L"The window layout has no part \"" + std::wstring(Name) + L"\" of the expected kind.");
}

void TWizardForm::LoadWizardLayout(const std::wstring& ResourceName) {
    Ui::LoadLayoutResource(*this, ResourceName);
    FPages = Part<Ui::Control>(L"Panels_Container");
    FPanelAnimate = Part<Wisp::FXIntAnim>(L"PanelAnimate");
    FPickLang = Part<Wisp::FXPopupMenu>(L"PickLang");
    FPickLang->OnItemClick = [this](Ui::Component* Sender, Wisp::FXPopupComponent* Item, int Index) {
        LanguageChosen(Sender, Item, Index);
    };
    // The language button opens the menu.
    Part<Wisp::FXButton>(L"FXButton2")->SetDropDown(FPickLang);
    // Each page is a property page for a screen reader, named by its heading when it is shown.
    // Each page gets its windows when it is first shown: the window opens sooner.
    for (Ui::Control* page : FPages->Controls()) {
        page->SetAccessibleRole(ROLE_SYSTEM_PROPERTYPAGE);
        page->SetWindowWhenShown(true);
    }
}

Ui::Control* TWizardForm::FindPage(uint8_t Page) const {
    if (!FPages) return nullptr;
    for (Ui::Control* child : FPages->Controls())
        if (child->Tag() == Page) return child;
    return nullptr;
}

void TWizardForm::SwitchToPage(uint8_t Page) {
    SetWindowUpdateLocked(true);
    Ui::Control* oldPage = nullptr;
    Ui::Control* newPage = nullptr;
    for (Ui::Control* child : FPages->Controls()) {
        if (child->Tag() == FCurrentPage && FCurrentPage != 0)
            oldPage = child;
        else if (child->Tag() == Page)
            newPage = child;
        else
            child->SetVisible(false);
    }
    FCurrentPage = Page;
    ArrangeButtons(Page);
    if (newPage) SlideIn(newPage, oldPage);
    SetWindowUpdateLocked(false);
}

void TWizardForm::SlideIn(Ui::Control* NewPage, Ui::Control* OldPage) {
    NewPage->BringToFront();
    if (auto* layout = dynamic_cast<Wisp::FXWindowsControl*>(NewPage))
        layout->PaddingFill().SetAround(5);
    else
        NewPage->Padding().SetBounds(5, 5, 5, 5);
    if (!OldPage) {
        // The first page is there when the window opens: nothing to slide from, and the user waits for it.
        NewPage->SetAlign(Ui::Align::Client);
        NewPage->SetVisible(true);
        AnnouncePage(*NewPage);
        return;
    }
    NewPage->SetAlign(Ui::Align::None);
    NewPage->SetBounds(FPages->ClientWidth(), 0, FPages->ClientWidth(), FPages->ClientHeight());
    NewPage->SetVisible(true);
    FSlidingPage = NewPage;
    FLeavingPage = OldPage == NewPage ? nullptr : OldPage;
    FPanelAnimate->Stop();
    FPanelAnimate->SetComponent(NewPage);
    FPanelAnimate->Start();
}

void TWizardForm::PanelAnimateStart(Ui::Component*) {
    FFocusBeforeSlide = ::GetFocus();
    SetNavigationEnabled(false);
}

void TWizardForm::PanelAnimateFinish(Ui::Component*) {
    SetNavigationEnabled(true);
    if (FSlidingPage) FSlidingPage->SetAlign(Ui::Align::Client);
    if (FLeavingPage) FLeavingPage->SetVisible(false);
    Ui::Control* page = FSlidingPage;
    FSlidingPage = FLeavingPage = nullptr;
    if (page) AnnouncePage(*page);
}

void TWizardForm::AnnouncePage(Ui::Control& Page) {
    // The page's heading is its name; the focus is told again so that a screen reader reads the
    // focused control together with the page it is now on.
    Page.SetAccessibleName(Wisp::HeadingText(Page));
    Page.NotifyAccessible(EVENT_OBJECT_NAMECHANGE);
    Ui::Control* focused = Ui::Control::FromHandle(::GetFocus());
    if (!focused || !ContainsControl(focused)) return;
    // A navigation button that had the keyboard lost it while disabled for the slide, to a container
    // that no one can name or use: it gets it back (or the next control in tab order does).
    if (!focused->TabStop() && focused != this) {
        // By its window: a control freed meanwhile has none.
        Ui::Control* before = Ui::Control::FromHandle(FFocusBeforeSlide);
        if (before && ContainsControl(before) && before->TabStop() && before->CanFocus() && before->HandleAllocated()) {
            before->SetFocus();
            return;  // WM_SETFOCUS tells the screen reader
        }
        if (SelectNext(focused, true, true)) return;
    }
    focused->NotifyAccessible(EVENT_OBJECT_FOCUS, focused->AccessibleFocusedChild() + 1);
}

void TWizardForm::LoadPictures() {
    for (const auto& [image, resource] : {std::pair{L"Installer_Logo", L"applogo"}, std::pair{L"Cover_Image", L"cover"}}) {
        try {
            Part<Vel::CImage>(image)->LoadFromResource(resource);
        } catch (const Core::Exception&) {
            // Nothing to show there.
        }
    }
}

void TWizardForm::ShowRunningProgram(const std::wstring& Name) {
    Part<Wisp::FXLinearStringsList>(L"Process_Names")->SetItems({Name});
}

void TWizardForm::PickLangBeforePopup(Ui::Component*, bool& CanPopup, POINT) {
    CanPopup = true;
    FPickLang->Items().Clear();
    const Vel::TLanguageSetup& languages = ProgramLanguages();
    for (size_t i = 0; i < languages.LanguageList.size(); ++i) {
        const Vel::TLanguageISO639 language = languages.LanguageList[i];
        const Vel::TLanguageInfo& info = Vel::LanguageInfo(language);
        Wisp::FXPopupItem* item = FPickLang->Items().AddNew();
        item->SetText(std::wstring(info.NativeName.empty() ? info.Name : info.NativeName));
        item->SetTag(static_cast<int64_t>(i));
        item->SetRadioItem(true);
        item->SetChecked(language == languages.ChosenLanguage);
    }
}

void TWizardForm::LanguageChosen(Ui::Component*, Wisp::FXPopupComponent* Item, int) {
    const Vel::TLanguageSetup& languages = ProgramLanguages();
    const int64_t position = Item ? Item->Tag() : -1;
    if (position < 0 || position >= static_cast<int64_t>(languages.LanguageList.size())) return;
    const Vel::TLanguageInfo& info = Vel::LanguageInfo(languages.LanguageList[static_cast<size_t>(position)]);
    RestartWithForce(L"-language " + info.Code.ToString(), false);
}

void RunWizard(const std::function<TWizardForm*(Ui::Application& App)>& Create) {
    Ui::Application& app = Ui::App();
    TWizardForm* form = nullptr;
    try {
        app.Initialize();
        Wisp::RegisterToolkitClasses();
        form = Create(app);
    } catch (const Vel::ELanguageError&) {
        throw;  // the language packs' own message
    } catch (const Core::Exception& e) {
        FatalExit(L"The window of this program cannot be shown: " + e.Message(), ExitDamagedProgram);
    } catch (const std::exception& e) {
        FatalExit(L"The window of this program cannot be shown: " + Core::FromUtf8(e.what()), ExitDamagedProgram);
    }
    SetMainWindow(form->Handle());
    app.Run();
    SetMainWindow(nullptr);
    app.Finalize();
}

}  // namespace Installer
