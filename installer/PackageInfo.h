#pragma once
// The package information dialog: the whole package configuration as a localized sheet, with a
// button that copies it to the clipboard.
#include "Wisp.Forms.h"

namespace Ui {
class RichEdit;
}

namespace Installer {

class TPackageInfo : public Wisp::FXDialogForm {
public:
    explicit TPackageInfo(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    void FormCreate(Ui::Component* Sender);
    void Navigation_ExportClick(Ui::Component* Sender);
    // Fills the sheet from the configuration as it is now.
    void FillSheet();
    Ui::RichEdit* DataSheet() const { return FDataSheet; }

private:
    Ui::RichEdit* FDataSheet = nullptr;
};

// Builds the dialog over Owner, shows it modally and frees it when it closes.
void ShowPackageInfo(Ui::Form* Owner);

}  // namespace Installer
