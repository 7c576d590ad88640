#pragma once
// The three uninstall steps, run by the silent uninstallation in a row and by the window one per tick.
#include "Vel.Windows.h"
#include <functional>

namespace Uninstaller {

inline constexpr int UninstallStepCount = 3;

extern Vel::TProcess RunningProcess;

// Runs one step (1..3); any other number does nothing. Never raises: a failure of step 2 or 3 sets
// UninstallFailed; one of step 1 (a shortcut or the app registration left behind) is only reported.
void DoUninstallStep(int step);

// Takes a run one step on, for the window (one call per tick) and the silent run (calls until it has
// ended) alike: counts step up; when that passes the last step or a step has failed, calls endRun; then
// runs the counted step all the same, so that the uninstall record goes after a failed file deletion
// too. Returns whether the run has ended.
bool AdvanceUninstallRun(int& step, const std::function<void()>& endRun);

// Whether a copy of the installed program runs (exact, case-sensitive module name); remembers it.
bool ProgramIsRunning();

}  // namespace Uninstaller
