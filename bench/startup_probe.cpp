// Times a program's start-up from the outside: from starting it until its first window is on the screen
// with nothing left to paint, and until what the window shows stays still. Used by
// bench/run_benchmark.py --startup.
//
//   startup_probe.exe <result file> <timeout ms> <still ms> close|terminate|leave <program> [arguments...]
//
// The probe starts the program (CreateProcess) and looks every 2 ms for a visible, not minimised top-level
// window of that process, or of a process it started, with a non-empty rectangle ("visible"). From then on, every 2 ms, it sends
// WM_NULL to each such window and waits for the answer (the window's thread has dealt with what was
// sent to it before), then asks for the update region of each window and of each visible child: the
// window is "painted" when all of them are empty, and again so at the next look, after another
// WM_NULL round trip (a message posted in between that invalidates something is caught). The time
// is that of the end of the first of the two looks.
//
// A window can be painted and still move: a page that slides in repaints itself from a timer, with
// nothing left to paint between two frames. With <still ms> above 0 the probe then copies the
// windows' part of the screen every 10 ms: the window is "still" from the first copy after which
// nothing changed (pixels, or where the windows are) for <still ms>.
//
// Afterwards "close" posts WM_CLOSE to the window and waits up to 5 s for the program to end (then ends
// it); "terminate" ends the process at once (for a program that asks before closing); "leave" leaves it
// running (to look at the screen as the probe found it).
//
// The result file gets one line: "<visible ms> <painted ms> <still ms or -1> <windows>", or
// "timeout ...", "exited <code>" or "error ...". The exit code is 0 only for a measurement.
// A window program, not a console program: under Wine a console program started without a console
// can wait a long time for one.
#include <windows.h>
#include <tlhelp32.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The started process and the processes it started in turn (an installer's launcher runs the program
// in a second process): a window of any of them counts. Whether a process belongs is looked up once,
// when a window of it is first seen.
struct Family {
    std::vector<DWORD> Members, Others;

    bool Has(DWORD process) {
        for (DWORD member : Members)
            if (member == process) return true;
        for (DWORD other : Others)
            if (other == process) return false;
        const DWORD parent = ParentOf(process);
        for (DWORD member : Members)
            if (parent != 0 && member == parent) {
                Members.push_back(process);
                return true;
            }
        Others.push_back(process);
        return false;
    }

    static DWORD ParentOf(DWORD process) {
        HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE) return 0;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof(entry);
        DWORD parent = 0;
        for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
            if (entry.th32ProcessID == process) parent = entry.th32ParentProcessID;
        ::CloseHandle(snapshot);
        return parent;
    }
};

struct Search {
    Family* Processes = nullptr;
    std::vector<HWND> Windows;
};

BOOL CALLBACK AddWindow(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<Search*>(data);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (!::IsWindowVisible(window) || ::IsIconic(window) || !search.Processes->Has(process)) return TRUE;
    RECT r{};
    if (!::GetWindowRect(window, &r) || r.right <= r.left || r.bottom <= r.top) return TRUE;
    search.Windows.push_back(window);
    return TRUE;
}

std::vector<HWND> VisibleWindows(Family& processes) {
    Search search;
    search.Processes = &processes;
    ::EnumWindows(&AddWindow, reinterpret_cast<LPARAM>(&search));
    return search.Windows;
}

BOOL CALLBACK FindDirtyChild(HWND child, LPARAM data) {
    if (::IsWindowVisible(child) && ::GetUpdateRect(child, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(data) = true;
        return FALSE;
    }
    return TRUE;
}

// True when each window's thread answered a WM_NULL and neither the window nor a visible child of it
// has anything left to paint.
bool Painted(const std::vector<HWND>& windows) {
    for (HWND window : windows) {
        DWORD_PTR answer = 0;
        if (!::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &answer)) return false;
    }
    for (HWND window : windows) {
        if (::GetUpdateRect(window, nullptr, FALSE)) return false;
        bool dirty = false;
        ::EnumChildWindows(window, &FindDirtyChild, reinterpret_cast<LPARAM>(&dirty));
        if (dirty) return false;
    }
    return true;
}

// The screen's pixels under the windows (their bounding rectangle), with the rectangle in front.
std::vector<DWORD> ScreenUnder(const std::vector<HWND>& windows) {
    RECT bounds{};
    for (HWND window : windows) {
        RECT r{};
        ::GetWindowRect(window, &r);
        ::UnionRect(&bounds, &bounds, &r);
    }
    const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    std::vector<DWORD> pixels{static_cast<DWORD>(bounds.left), static_cast<DWORD>(bounds.top),
                              static_cast<DWORD>(width), static_cast<DWORD>(height)};
    if (width <= 0 || height <= 0) return pixels;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        ::BitBlt(memory, 0, 0, width, height, screen, bounds.left, bounds.top, SRCCOPY);
        ::GdiFlush();
        const DWORD* data = static_cast<const DWORD*>(bits);
        pixels.insert(pixels.end(), data, data + static_cast<size_t>(width) * height);
        ::SelectObject(memory, old);
    }
    if (bitmap) ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

std::wstring Quoted(const wchar_t* argument) {
    std::wstring text = argument;
    if (!text.empty() && text.find_first_of(L" \t\"") == std::wstring::npos) return text;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency) {
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now() {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now;
}

int Report(const wchar_t* path, const std::string& line, int code) {
    if (FILE* out = _wfopen(path, L"wb")) {
        std::fputs((line + "\n").c_str(), out);
        std::fclose(out);
    }
    return code;
}

void End(const PROCESS_INFORMATION& process, const std::vector<HWND>& windows, bool close) {
    if (close && !windows.empty()) {
        ::PostMessageW(windows.front(), WM_CLOSE, 0, 0);
        if (::WaitForSingleObject(process.hProcess, 5000) == WAIT_OBJECT_0) return;
    }
    ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, 5000);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments || count < 6) return 3;
    const wchar_t* result = arguments[1];
    const double timeout = _wtof(arguments[2]);
    const double stillFor = _wtof(arguments[3]);
    const std::wstring ending = arguments[4];
    std::wstring command;
    for (int i = 5; i < count; ++i) command += (i > 5 ? L" " : L"") + Quoted(arguments[i]);

    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const LARGE_INTEGER start = Now();
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return Report(result, "error CreateProcess " + std::to_string(::GetLastError()), 2);

    Family family;
    family.Members.push_back(process.dwProcessId);
    double visible = -1;
    int clean = 0;  // consecutive looks that found everything painted
    double painted = -1;
    std::vector<HWND> windows;
    while (true) {
        const double elapsed = Milliseconds(start, Now(), frequency);
        if (elapsed > timeout) {
            End(process, windows, false);
            char text[96];
            std::snprintf(text, sizeof text, "timeout %s after %.0f ms", visible < 0 ? "invisible" : "unpainted", elapsed);
            return Report(result, text, 2);
        }
        DWORD code = 0;
        if (::GetExitCodeProcess(process.hProcess, &code) && code != STILL_ACTIVE)
            return Report(result, "exited " + std::to_string(code), 2);
        windows = VisibleWindows(family);
        if (!windows.empty()) {
            if (visible < 0) visible = elapsed;
            if (Painted(windows)) {
                if (clean++ == 0) painted = Milliseconds(start, Now(), frequency);
                if (clean == 2) break;
            } else {
                clean = 0;
            }
        } else {
            clean = 0;
        }
        ::Sleep(2);
    }
    double still = -1;
    if (stillFor > 0) {
        std::vector<DWORD> last = ScreenUnder(windows);
        double changed = Milliseconds(start, Now(), frequency);
        while (true) {
            ::Sleep(10);
            const double now = Milliseconds(start, Now(), frequency);
            std::vector<DWORD> current = ScreenUnder(windows);
            if (current != last) {
                last = std::move(current);
                changed = now;
            } else if (now - changed >= stillFor) {
                still = changed;
                break;
            }
            if (now > timeout) {
                End(process, windows, false);
                return Report(result, "timeout moving", 2);
            }
        }
    }
    if (ending != L"leave") End(process, windows, ending == L"close");
    char text[96];
    std::snprintf(text, sizeof text, "%.1f %.1f %.1f %zu", visible, painted, still, windows.size());
    return Report(result, text, 0);
}
