#pragma once
// The wizard's page rules that do not depend on the window: which pages exist for this package,
// the way back, what the button bar shows on each page, and the checks of the settings page.
#include <cstdint>
#include <string>

namespace Installer {

enum TWizardPage : uint8_t {
    PageNone = 0,
    PageInstallPick = 1,
    PageWelcome = 2,
    PageProcesses = 3,
    PageLicense = 4,
    PageSettings = 5,
    PageReady = 6,
    PageInstalling = 7,
    PageSuccess = 8,
    PageError = 9,
};

// Whether the page exists for this package (licence page only with a licence, settings page only
// when something on it can be changed).
bool PageAvailable(uint8_t Page);
// The page Previous leads to; 0: there is no way back.
uint8_t PreviousPage(uint8_t Page);

// What the button bar shows on a page; NextCaption is a key of section mainui.
struct TPageButtons {
    bool Language;
    bool Previous;
    bool Next;
    const wchar_t* NextCaption;
};
TPageButtons ButtonsOfPage(uint8_t Page);

// The settings page's verdict on a folder typed by the user.
enum class TFolderVerdict { Accepted, Invalid, AdminRequired, WindowsFolder, ProtectedFolder };
// A relative folder is refused; Program Files (without rights) and the Windows folder are refused by
// name; a drive root is invalid; a protected folder (a Program Files root, the user profile, the user's
// and the machine's shell folders such as Documents or the Desktop, or a folder holding one) is refused;
// then missing parent folders are created (a parent that cannot be made refuses). Elevated tells whether
// this copy has administrator rights.
TFolderVerdict CheckSettingsFolder(const std::wstring& Folder, bool Elevated);
// The DIALOGS key of the message for a rejected folder.
const wchar_t* VerdictTextKey(TFolderVerdict Verdict);

// The folder the directory-exists question offers: the folder typed, a delimiter, and the program's
// name made a valid file name.
std::wstring SubfolderFor(const std::wstring& Folder, const std::wstring& AppName);

}  // namespace Installer
