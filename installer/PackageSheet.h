#pragma once
// The lines of the package information sheet: the whole package configuration as localized
// "label: value" rows under headings, in the order the sheet shows them.
#include <string>
#include <vector>

namespace Installer {

struct TSheetLine {
    enum Kind { Row, Heading } LineKind;
    // A row: "label: value" (or an empty line); a heading: its translated text alone.
    std::wstring Text;
};

// The arrow in front of every heading.
inline const std::wstring SheetHeadingMark = L"\U0001F882 ";

extern const wchar_t* const InstallerProductName;
extern const wchar_t* const InstallerVersionText;
extern const wchar_t* const InstallerPublisher;
extern const wchar_t* const InstallerSupportAddress;

// Read from the configuration as it is now (InstallPath included) and the language packs.
std::vector<TSheetLine> PackageSheetLines();

}  // namespace Installer
