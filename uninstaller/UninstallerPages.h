#pragma once
// The pages of the uninstaller's window, numbered as the layout tags them.
#include <cstdint>

namespace Uninstaller {

enum TUninstallPage : uint8_t {
    PageNone = 0,
    PageWelcome = 1,
    PageProcesses = 2,
    PageUninstall = 3,
    PageSuccess = 4,
    PageError = 5,
};

}  // namespace Uninstaller
