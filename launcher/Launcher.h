#pragma once
// The installer stub's launcher: the stub carries the installer's program packed (a DLL, see
// shared/ProgramImage.h) and this small program in front of it.
//
// Started by the user, a script or a deployment tool, it makes a private folder in the temporary
// folder and starts itself again, in a job that ends with it, with the same command line; that second
// process unpacks the program into the folder, loads it and runs it. The first waits, deletes the
// program's file and the folder, and ends with the second's exit code. The program itself sees the
// installer's file as its executable (its resources, its payload, its command line) and this process as
// its own.
namespace Launcher {

// The exit code of the process.
int Run();

}  // namespace Launcher
