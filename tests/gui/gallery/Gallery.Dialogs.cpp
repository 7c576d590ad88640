// Gallery section "Dialogs": a button for each dialog kind. Each dialog runs modally over the gallery
// window (its form is named "DialogForm", its buttons "DialogButton0", "DialogButton1", ... from the
// first added; the first is rightmost) and its answer is logged:
//   ShowYesNoCancel   FXModalDialog Yes/No/Cancel  -> "YesNoCancel result <modal result>"
//   ShowYesNo         FXModalDialog Yes/No         -> "YesNo result <modal result>"
//   ShowOk            FXModalDialog OK             -> "Ok result <modal result>"
//   ShowLongText      FXModalDialog OK, long text  -> "LongText result <modal result>"
//   ShowIcon<Kind>    FXIconDialog of that kind with two buttons -> "Icon<Kind> result <index>"
//   RaiseError        an exception from a click: the theme manager's application-error dialog
#include "Gallery.h"
#include "Ui.Application.h"
#include "Wisp.Button.h"
#include "Wisp.Dialogs.h"
#include <stdexcept>
#include <string>

namespace {

using namespace Wisp;

FXButton* AddButton(Ui::Form* Form, Ui::Control* Parent, const std::wstring& Name, const std::wstring& Caption, int X, int Y) {
    auto* button = new FXButton(Form);
    button->SetName(Name);
    button->SetText(Caption);
    button->SetBounds(X, Y, 160, 35);
    button->SetParent(Parent);
    return button;
}

void Modal(const wchar_t* Log, const std::wstring& Title, const std::wstring& Text, TMsgDlgButtons Buttons) {
    FXModalDialog dialog;
    dialog.Title = Title;
    dialog.Text = Text;
    dialog.Buttons = Buttons;
    const Ui::ModalResult result = dialog.Execute();
    Gallery::Log(std::wstring(Log) + L" result " + std::to_wstring(result));
}

void BuildDialogs(Ui::Form* Form, FXWindowsControl* Page) {
    AddButton(Form, Page, L"ShowYesNoCancel", L"Yes, No, Cancel", 20, 20)->OnClick = [](Ui::Component*) {
        Modal(L"YesNoCancel", L"Save the changes?", L"The settings were changed. Save them before closing?",
              TMsgDlgButtons{TMsgDlgBtn::Yes, TMsgDlgBtn::No, TMsgDlgBtn::Cancel});
    };
    AddButton(Form, Page, L"ShowYesNo", L"Yes, No", 200, 20)->OnClick = [](Ui::Component*) {
        Modal(L"YesNo", L"Installed version is newer",
              L"The version of this application you are installing is older than the present version on this "
              L"computer. Continue anyways?",
              TMsgDlgButtons{TMsgDlgBtn::Yes, TMsgDlgBtn::No});
    };
    AddButton(Form, Page, L"ShowOk", L"OK", 380, 20)->OnClick = [](Ui::Component*) {
        Modal(L"Ok", L"Error", L"The provided instalation path is invalid!", TMsgDlgButtons{TMsgDlgBtn::OK});
    };
    AddButton(Form, Page, L"ShowLongText", L"Long text", 560, 20)->OnClick = [](Ui::Component*) {
        std::wstring text;
        for (int i = 0; i < 12; ++i)
            text += L"This sentence repeats so that the dialog has to grow wider before its text fits. ";
        Modal(L"LongText", L"A long message", text, TMsgDlgButtons{TMsgDlgBtn::OK});
    };

    const struct {
        FXDialogKind Kind;
        const wchar_t* Name;
    } kinds[] = {{FXDialogKind::Information, L"Information"}, {FXDialogKind::Error, L"Error"},
                 {FXDialogKind::Question, L"Question"},       {FXDialogKind::Success, L"Success"},
                 {FXDialogKind::Warning, L"Warning"},         {FXDialogKind::Star, L"Star"}};
    int x = 20;
    int y = 80;
    for (const auto& k : kinds) {
        const std::wstring name = std::wstring(L"ShowIcon") + k.Name;
        const FXDialogKind kind = k.Kind;
        const std::wstring log = std::wstring(L"Icon") + k.Name;
        AddButton(Form, Page, name, k.Name, x, y)->OnClick = [kind, log, title = std::wstring(k.Name)](Ui::Component*) {
            FXIconDialog dialog;
            dialog.Kind = kind;
            dialog.Title = title + L" dialog";
            dialog.Text = L"A dialog with the " + title + L" icon beside its title and text.";
            dialog.AddButton(L"Close", L"", true);
            dialog.AddButton(L"Copy", std::wstring(1, wchar_t(0xE8C8)));
            dialog.ButtonDefault = 0;
            dialog.ButtonCancel = 0;
            dialog.ButtonDynamicSizing = true;
            const int result = dialog.Execute();
            Gallery::Log(log + L" result " + std::to_wstring(result));
        };
        x += 180;
        if (x > 560) {
            x = 20;
            y += 50;
        }
    }
    AddButton(Form, Page, L"RaiseError", L"Raise an error", 20, 200)->OnClick = [](Ui::Component*) {
        throw std::runtime_error("Something went wrong in a click handler.");
    };
}

const bool Registered = Gallery::RegisterSection(L"Dialogs", &BuildDialogs);

}  // namespace
