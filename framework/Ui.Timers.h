#pragma once
// Timers on the main thread: OnTimer runs from the message loop every Interval milliseconds while
// Enabled (and while OnTimer is set). An exception from OnTimer goes to the application's exception
// hook. Needs an initialized application.
#include "Ui.Controls.h"

namespace Ui {

class Timer : public Component {
public:
    explicit Timer(Component* owner);
    ~Timer() override;
    static const ClassInfo& StaticClass();
    const ClassInfo& GetClass() const override { return StaticClass(); }

    unsigned Interval() const { return FInterval; }
    void SetInterval(int milliseconds);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    // Whether a Windows timer is running for this component.
    bool Active() const { return FId != 0; }

    NotifyEvent OnTimer;
    void Loaded() override;

protected:
    virtual void DoTimer();

private:
    static void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD);
    void Update();
    unsigned FInterval = 1000;
    bool FEnabled = true;
    UINT_PTR FId = 0;
};

}  // namespace Ui
