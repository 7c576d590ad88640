#pragma once
// The three uninstall steps, run by the silent uninstallation in a row and by the window one per tick.
#include "Vel.Windows.h"

namespace Uninstaller {

inline constexpr int UninstallStepCount = 3;

extern Vel::TProcess RunningProcess;

// Runs one step (1..3); any other number does nothing. Never raises: a failure sets UninstallFailed.
void DoUninstallStep(int step);

// Whether a copy of the installed program runs (exact, case-sensitive module name); remembers it.
bool ProgramIsRunning();

}  // namespace Uninstaller
