#pragma once
// Single-instance guard: a named semaphore derived from the running executable's full path.
// A second start of the same file finds the name taken; a copy elsewhere does not. The semaphore
// is held, never signalled, and disappears with the last process holding it.
//
// Optionally a 13-byte shared block "mem_appinfo_" + instance name carries the first instance's
// process identifier and main window handle for later instances (see the .cpp for its layout).
#include <windows.h>
#include <string>
#include <string_view>

namespace Vel {

// Creates (or opens) the semaphore. With UseAppInfo the first instance creates the shared block
// and, with Publish, writes its PID and MainWindow there; later instances map it read-only.
// MainWindow is the program's main window, which must exist when publishing.
void InitSingleInstance(bool UseAppInfo, bool Publish, HWND MainWindow = nullptr);

// True when another process already held the semaphore at InitSingleInstance.
// Throws Core::Exception "Semaphore is not created." before InitSingleInstance.
bool HasOtherInstance();

// The instance name of this process, from its executable path (computed once).
std::wstring GetInstanceName();

// The instance name for an executable path: '.' and '\' become '_', ':' goes, and a result
// longer than 100 characters keeps the 100 that end just before its last character.
std::wstring InstanceNameFromPath(std::wstring_view Path);

// Closes the semaphore and the shared block and forgets the name: what happens at process end,
// also usable to set the guard up afresh.
void ReleaseSingleInstance();

}  // namespace Vel
