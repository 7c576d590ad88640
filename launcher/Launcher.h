#pragma once
// The installer stub's launcher: the stub carries the installer's program packed (a DLL, see
// shared/ProgramImage.h) and this small program in front of it.
//
// It makes a new private folder in the temporary folder, unpacks the program into it, loads it and
// runs it, in the process the user, script or deployment tool started: the program sees the installer's
// file as its executable (its resources, its payload, its command line), and its exit code is the
// process's. A loaded program's file cannot be deleted by its own process, so a second process of the
// same file, started first, waits for this one to end, however it ends, and deletes the file and the
// folder.
namespace Launcher {

// The exit code of the process.
int Run();

}  // namespace Launcher
