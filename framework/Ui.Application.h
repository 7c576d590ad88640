#pragma once
// The application object: the main thread's message loop, the list of open forms, the main form
// (whose closing ends the loop) and the one place where exceptions that escape event handlers,
// window procedures and timers end up (OnException, else a message box).
#include "Ui.Forms.h"
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ui {

class Application : public Component {
public:
    Application();
    ~Application() override;

    // On the main thread, before any window: window classes, common controls, GDI+, the hidden
    // window that serves timers and the main-thread hand-off. Calling it again does nothing.
    void Initialize();
    // Frees the forms the application owns, refuses further hand-offs and stops GDI+.
    void Finalize();
    bool Initialized() const { return FInitialized; }

    // new T(application, args...) and AfterConstruction; the first form made so is the main form.
    template <typename T, typename... Args>
    T* CreateForm(Args&&... args) {
        T* form = MakeForm<T>(this, std::forward<Args>(args)...);
        if (!FMainForm) FMainForm = form;
        return form;
    }
    Form* MainForm() const { return FMainForm; }
    void SetMainForm(Form* form) { FMainForm = form; }
    // Whether Run shows the main form.
    bool ShowMainForm = true;
    std::wstring Title;

    // Shows the main form and handles messages until Terminate (closing the main form calls it).
    // Returns at once without a main form.
    void Run();
    // Handles every message that is waiting, then returns.
    void ProcessMessages();
    // Waits for one message and handles it.
    void HandleMessage();
    // Ends the message loop (posts WM_QUIT); Terminated becomes true when the loop sees it.
    void Terminate();
    bool Terminated() const { return FTerminated; }

    // Open forms, in the order they were made.
    const std::vector<Form*>& Forms() const { return FForms; }
    // The form whose window is active, or null.
    Form* ActiveForm() const;
    HINSTANCE Instance() const;
    // The hidden window that timers and the hand-off use; throws before Initialize.
    HWND UtilityWindow() const;

    // Hook for exceptions that escape handlers: gets the sender (may be null) and the exception.
    std::function<void(Component* Sender, const std::exception_ptr& Error)> OnException;
    // Call from a catch block: passes the current exception to OnException, else shows it in a
    // message box. Never throws.
    void HandleException(Component* sender) noexcept;
    void ShowException(const std::exception_ptr& error);

private:
    friend class Form;
    void AddForm(Form* form);
    void RemoveForm(Form* form);
    void Notification(Component* component, Operation operation) override;

    bool FInitialized = false;
    bool FTerminated = false;
    Form* FMainForm = nullptr;
    std::vector<Form*> FForms;
    HWND FUtilityWindow = nullptr;
    std::unique_ptr<GdiplusScope> FGdiplus;
};

// The one application object.
Application& App();

// The text of an exception for messages ("Unknown error." for anything that is not an exception).
std::wstring ExceptionMessage(const std::exception_ptr& error);

}  // namespace Ui
