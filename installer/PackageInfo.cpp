/*
 * Shows the package configuration in a modal dialog whose controls come from a layout resource.
 * ShowPackageInfo makes the form, has FillSheet write the lines of PackageSheetLines into the
 * rich-text box, then runs it modally. The export button copies from that box, not from the
 * configuration, so the clipboard gets what the sheet was last filled with.
 */
#include "PackageInfo.h"
#include "Core.Errors.h"
#include "InstallerWindow.h"
#include "PackageSheet.h"
#include "Ui.Clipboard.h"
#include "Ui.Layout.h"
#include "Ui.RichEdit.h"
#include "Vel.Languages.AppLocalizations.Objects.h"
#include "Wisp.ThemeManager.h"
#include <memory>

namespace Installer {

const Ui::ClassInfo& TPackageInfo::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<TPackageInfo>(L"TPackageInfo", &Wisp::FXDialogForm::StaticClass())
            .Method(L"FormCreate", &TPackageInfo::FormCreate)
            .Method(L"Navigation_ExportClick", &TPackageInfo::Navigation_ExportClick)
            .Build();
    return info;
}

TPackageInfo::TPackageInfo(Ui::Component* Owner) : Wisp::FXDialogForm(Owner) {
    Ui::LoadLayoutResource(*this, L"PACKAGEINFO_LAYOUT");
    FDataSheet = dynamic_cast<Ui::RichEdit*>(FindComponent(L"DataSheet"));
    // A missing "DataSheet" and one of another type both end up null here; throwing lets the other
    // methods use FDataSheet unchecked.
    if (!FDataSheet) throw Core::Exception(L"The package information layout has no sheet.");
}

void TPackageInfo::FormCreate(Ui::Component*) { Vel::TranslateForm(this); }

void TPackageInfo::FillSheet() {
    FDataSheet->SetTextColor(RichTextColor);
    FDataSheet->SetBackgroundColor(static_cast<Ui::TColor>(Wisp::ThemeManager().SystemColor().BackGroundInterior()));
    FDataSheet->Clear();
    for (const TSheetLine& line : PackageSheetLines()) {
        if (line.LineKind == TSheetLine::Heading) {
            // The first line is itself a heading, so the sheet opens with an empty line.
            FDataSheet->AppendLine(L"");
            FDataSheet->AppendLine(SheetHeadingMark + line.Text);
            // Must directly follow the heading's append, while the heading is still the last line.
            FDataSheet->BoldLastLine();
        } else {
            FDataSheet->AppendLine(line.Text);
        }
    }
    FDataSheet->CaretToStart();
}

void TPackageInfo::Navigation_ExportClick(Ui::Component*) { Ui::SetClipboardText(FDataSheet->PlainText()); }

void ShowPackageInfo(Ui::Form* Owner) {
    std::unique_ptr<TPackageInfo> dialog(Ui::MakeForm<TPackageInfo>(Owner));
    dialog->FillSheet();
    dialog->ShowModal();
}

}  // namespace Installer
