// The least a Win32 program does to put one window on the screen: registers a class, creates the window,
// shows and paints it, and runs a message loop until the window is closed. The benchmark starts it with
// bench/startup_probe.cpp as the baseline of a program's start-up under the same Wine prefix.
//
//   minimal_window.exe [--paint-delay <ms>]
//
// --paint-delay leaves the window unpainted that long after the start (WM_PAINT keeps the update region
// until then, while the thread goes on answering messages): the benchmark checks with it that the probe
// waits for the window to be painted, not only shown.
#include <windows.h>
#include <cwchar>

namespace {

ULONGLONG PaintDeadline = 0;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT: {
        if (::GetTickCount64() < PaintDeadline) {
            ::Sleep(1);  // comes again as long as the update region is not empty
            return 0;
        }
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(window, &paint);
        RECT client;
        ::GetClientRect(window, &client);
        ::FillRect(dc, &client, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
        ::DrawTextW(dc, L"Minimal window", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ::EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int show) {
    if (const wchar_t* option = std::wcsstr(commandLine, L"--paint-delay "))
        PaintDeadline = ::GetTickCount64() + std::wcstoul(option + 14, nullptr, 10);
    WNDCLASSEXW type{};
    type.cbSize = sizeof(type);
    type.lpfnWndProc = &WindowProc;
    type.hInstance = instance;
    type.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    type.lpszClassName = L"VelsBenchMinimalWindow";
    if (!::RegisterClassExW(&type)) return 1;
    // About the size of the installer's wizard.
    HWND window = ::CreateWindowExW(0, type.lpszClassName, L"Minimal window", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                    CW_USEDEFAULT, 640, 480, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    ::ShowWindow(window, show);
    ::UpdateWindow(window);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}
