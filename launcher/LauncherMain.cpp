// Entry of VelsInstaller.exe, the installer stub.
#include "Launcher.h"
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return Launcher::Run(); }
