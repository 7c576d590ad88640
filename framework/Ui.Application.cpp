/*
 * Runs the program's main thread: start-up and shutdown of the shared services, the message loop,
 * and the last stop for exceptions. Initialize must come before UtilityWindow is asked for; it
 * makes a hidden window through which other threads' work reaches the main thread. Run then
 * dispatches messages until WM_QUIT sets FTerminated, and Finalize takes things down in a fixed
 * order. Forms are kept as plain pointers, which RemoveForm and Notification clear.
 */
#include "Ui.Application.h"
#include "Core.Errors.h"
#include "Core.Strings.h"
#include "Ui.Threads.h"
#include <commctrl.h>
#include <algorithm>

namespace Ui {

namespace {
constexpr wchar_t UtilityClassName[] = L"VelsUtilityWindow";
constexpr UINT WM_VELS_SYNCHRONIZE = WM_APP + 0x0100;

LRESULT CALLBACK UtilityWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_VELS_SYNCHRONIZE) {
        try {
            CheckSynchronize();
        } catch (...) {
            // An exception must not leave a window procedure, since the system's frames lie
            // between it and the message loop.
            App().HandleException(nullptr);
        }
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}
}  // namespace

Application& App() {
    static Application application;
    return application;
}

// Rethrows the error to learn its type. A null pointer throws nothing and so ends at the general
// text, as do exceptions of foreign types.
std::wstring ExceptionMessage(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const Core::Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return Core::FromUtf8(e.what());
    } catch (...) {
    }
    return L"Unknown error.";
}

Application::Application() : Component(nullptr) {}

Application::~Application() {
    // Static destruction: anything still open goes quietly.
    try {
        Finalize();
    } catch (...) {
    }
}

void Application::Initialize() {
    if (FInitialized) return;
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);
    FGdiplus = std::make_unique<GdiplusScope>();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = UtilityWindowProc;
    wc.hInstance = Instance();
    wc.lpszClassName = UtilityClassName;
    // Finalize doesn't unregister the class, so a later Initialize in the same process meets it
    // again; that case is accepted.
    if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) Core::RaiseLastOSError();
    // HWND_MESSAGE makes a message-only window: never visible, not enumerated and not reached by
    // broadcasts.
    FUtilityWindow = ::CreateWindowExW(0, UtilityClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Instance(), nullptr);
    if (!FUtilityWindow) Core::RaiseLastOSError();
    OpenMainThreadHandOff(FUtilityWindow, WM_VELS_SYNCHRONIZE);
    FTerminated = false;
    FInitialized = true;
}

void Application::Finalize() {
    if (!FInitialized) return;
    // The hand-off closes first because it posts to the window destroyed below. The components go
    // while the utility window and GDI+ still exist, so their destructors can use both.
    CloseMainThreadHandOff();
    DestroyComponents();
    FMainForm = nullptr;
    if (FUtilityWindow) ::DestroyWindow(FUtilityWindow);
    FUtilityWindow = nullptr;
    FGdiplus.reset();
    FInitialized = false;
}

HINSTANCE Application::Instance() const { return ::GetModuleHandleW(nullptr); }

HWND Application::UtilityWindow() const {
    if (!FUtilityWindow) throw Core::Exception(L"The application has not been initialized.");
    return FUtilityWindow;
}

void Application::AddForm(Form* form) { FForms.push_back(form); }

void Application::RemoveForm(Form* form) {
    std::erase(FForms, form);
    if (FMainForm == form) FMainForm = nullptr;
}

void Application::Notification(Component* component, Operation operation) {
    Component::Notification(component, operation);
    if (operation == Operation::Remove && component == FMainForm) FMainForm = nullptr;
}

Form* Application::ActiveForm() const {
    HWND active = ::GetActiveWindow();
    // Forms without a window are skipped before Handle is called. GetActiveWindow sees only the
    // calling thread's windows, so the result is null while another program is in front.
    for (Form* form : FForms)
        if (form->HandleAllocated() && form->Handle() == active) return form;
    return nullptr;
}

void Application::Run() {
    if (!FMainForm) return;
    FTerminated = false;
    if (ShowMainForm) FMainForm->Show();
    while (!FTerminated) HandleMessage();
}

void Application::HandleMessage() {
    MSG msg;
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    // Zero means WM_QUIT and -1 an error; both end the loop, as msg holds nothing to dispatch.
    if (got == 0 || got == -1) {
        FTerminated = true;
        return;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
}

void Application::ProcessMessages() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Peeking has removed WM_QUIT from the queue, so the flag must carry the news to the
            // loop in Run, which would otherwise wait for a message that never comes again.
            FTerminated = true;
            return;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// Must be called on the thread that runs the loop, as WM_QUIT goes to the caller's own queue.
// FTerminated changes only when the loop takes that message out.
void Application::Terminate() { ::PostQuitMessage(0); }

void Application::HandleException(Component* sender) noexcept {
    try {
        // Works only inside a catch block; elsewhere there is no current exception and the pointer
        // is null.
        const std::exception_ptr error = std::current_exception();
        if (OnException) OnException(sender, error);
        else ShowException(error);
    } catch (...) {
        // The hook itself failed: the plain box is the last resort.
        try {
            const std::wstring text = ExceptionMessage(std::current_exception());
            ::MessageBoxW(nullptr, text.c_str(), L"Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
        } catch (...) {
        }
    }
}

void Application::ShowException(const std::exception_ptr& error) {
    const std::wstring text = ExceptionMessage(error);
    // The active form owns the box and is disabled while it is open; without one, MB_TASKMODAL
    // disables the thread's top-level windows instead.
    Form* active = ActiveForm();
    ::MessageBoxW(active ? active->Handle() : nullptr, text.c_str(), Title.empty() ? L"Error" : Title.c_str(),
                  MB_OK | MB_ICONERROR | (active ? 0 : MB_TASKMODAL));
}

}  // namespace Ui
