/*
 * Turns the global package configuration into the ordered list of lines that the information
 * dialog prints. PackageSheetLines reads AppInfo, Setup and PreviousInstall afresh on each call
 * and feeds them to a SheetWriter, which translates the labels and collects the lines until Take
 * hands them over. Values are formatted here, so the caller only has to tell headings from rows.
 */
#include "PackageSheet.h"
#include "InstallerConfig.h"
#include "Vel.Languages.AppLocalizations.Global.h"

namespace Installer {

// The extern declarations in the header give these constants external linkage; const alone would
// keep them private to this file.
const wchar_t* const InstallerProductName = L"Veltrin Software Installer";
const wchar_t* const InstallerVersionText = L"1.12.0.0";
const wchar_t* const InstallerPublisher = L"Veltrin Software";
const wchar_t* const InstallerSupportAddress = L"https://veltrin.example/installer/docs";

namespace {

class SheetWriter {
public:
    void Heading(const wchar_t* key) { FLines.push_back({TSheetLine::Heading, Vel::LangStr(key, L"pack")}); }
    // With a label translated as "Version" and the value 2.0, the line reads "Version: 2.0".
    void Row(const wchar_t* key, const std::wstring& value) {
        FLines.push_back({TSheetLine::Row, Vel::LangStr(key, L"pack") + L": " + value});
    }
    // A plain wide-character pointer would also land in this overload, because pointer to bool is
    // a built-in conversion and beats the one to std::wstring. Such a row would read "true", so
    // callers wrap pointers in std::wstring first.
    void Row(const wchar_t* key, bool value) { Row(key, std::wstring(value ? L"true" : L"false")); }
    void Row(const wchar_t* key, int value) { Row(key, std::to_wstring(value)); }
    void Empty() { FLines.push_back({TSheetLine::Row, L""}); }
    void Plain(const std::wstring& text) { FLines.push_back({TSheetLine::Row, text}); }
    // Moves the list out, so it has to be the last call on a writer.
    std::vector<TSheetLine> Take() { return std::move(FLines); }

private:
    std::vector<TSheetLine> FLines;
};

// The sheet shows an install kind as its number: 0 Both, 1 AllUser, 2 ThisUser.
int KindNumber(TInstallSupport kind) {
    switch (kind) {
        case TInstallSupport::Both:
            return 0;
        case TInstallSupport::AllUser:
            return 1;
        case TInstallSupport::ThisUser:
            return 2;
    }
    // Reached only by a value outside the three enumerators, which is then shown like Both.
    return 0;
}

}  // namespace

std::vector<TSheetLine> PackageSheetLines() {
    SheetWriter sheet;
    sheet.Heading(L"t_programinfo");
    sheet.Row(L"program_name", AppInfo.AppName);
    sheet.Row(L"complete_name", AppInfo.AppFullName);
    sheet.Row(L"install_path", Setup.InstallPath);
    sheet.Row(L"version", AppInfo.ProgramVersion.ToString());

    sheet.Heading(L"t_pubinfo");
    sheet.Row(L"publisher", AppInfo.Publisher);
    sheet.Row(L"help_link", AppInfo.HelpLink);
    sheet.Row(L"support_link", AppInfo.SupportLink);
    sheet.Row(L"update_link", AppInfo.UpdateLink);

    sheet.Heading(L"t_appusermodelid");
    sheet.Row(L"app_user_model_id", AppInfo.AppModelID);
    sheet.Row(L"custom_icon", AppInfo.AppModelCustomIcon);
    sheet.Row(L"show_settings", AppInfo.AppModelShowSettings);
    sheet.Row(L"unregister_on_uninstall", AppInfo.AppModelUninstallUnregister);

    sheet.Heading(L"t_execinfo");
    sheet.Row(L"appdata_dir", AppInfo.AppDataPath);
    sheet.Row(L"exe_name", AppInfo.ExeOfPath);
    sheet.Row(L"exe_path", AppInfo.ExeLocation());

    sheet.Heading(L"t_instoption");
    sheet.Row(L"add_uninstaller", Setup.EnableUninstaller);
    sheet.Row(L"add_reg_record", Setup.AddRecordToRegistry);

    // Without an earlier installation the heading is left out together with its rows.
    if (PreviousInstall.Exists) {
        sheet.Heading(L"t_prevupdate");
        sheet.Row(L"prev_location", PreviousInstall.InstallPath);
        sheet.Row(L"prev_version", PreviousInstall.Version.ToString());
        sheet.Row(L"prev_kind", KindNumber(PreviousInstall.Kind));
    }

    sheet.Heading(L"t_inssettings");
    sheet.Row(L"allow_shortcut", Setup.AllowCreateShortcut);
    sheet.Row(L"allow_custompath", Setup.AllowCustomPath);
    sheet.Row(L"install_support", KindNumber(Setup.InstallSupport));

    sheet.Heading(L"t_installerinfo");
    sheet.Row(L"installer_name", std::wstring(InstallerProductName));
    sheet.Row(L"version", std::wstring(InstallerVersionText));
    sheet.Row(L"publisher", std::wstring(InstallerPublisher));
    sheet.Empty();
    sheet.Row(L"installer_support", std::wstring(InstallerSupportAddress));
    sheet.Empty();
    // The first operand has to be a std::wstring, since two character pointers cannot be added.
    sheet.Plain(std::wstring(InstallerProductName) + L", made by " + InstallerPublisher + L".");
    return sheet.Take();
}

}  // namespace Installer
