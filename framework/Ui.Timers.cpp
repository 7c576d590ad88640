/*
 * Drives timer components with Windows timers on the application's utility window. The
 * constructor, the setters, Loaded and the destructor lead to Update, which stops the running
 * timer and starts a new one if the component's state allows it. On a tick, TimerProc looks up the
 * id in the shared map to find the component, then calls DoTimer.
 */
#include "Ui.Timers.h"
#include "Ui.Application.h"
#include <map>

namespace Ui {

namespace {
// Timer ids of the hidden window to their components (main thread only).
std::map<UINT_PTR, Timer*>& Timers() {
    static std::map<UINT_PTR, Timer*> timers;
    return timers;
}
// Counts up and is not reused after a restart, so a tick still queued for a stopped timer finds no
// map entry instead of reaching a newer timer.
UINT_PTR nextTimerId = 1;
}  // namespace

const ClassInfo& Timer::StaticClass() {
    static const ClassInfo info = ClassBuilder<Timer>(L"Timer", &Component::StaticClass())
                                      .Integer(L"Interval", [](const Timer& t) { return static_cast<int>(t.Interval()); }, &Timer::SetInterval)
                                      .Boolean(L"Enabled", &Timer::Enabled, &Timer::SetEnabled)
                                      .Event(L"OnTimer", &Timer::OnTimer)
                                      .Build();
    return info;
}

Timer::Timer(Component* owner) : Component(owner) {
    // A timer read from a layout starts once the layout is complete (Loaded).
    if (!owner || !owner->Loading()) Update();
}

Timer::~Timer() {
    // With this off, Update only stops the timer and removes the map entry, which would otherwise
    // point to a destroyed component.
    FEnabled = false;
    Update();
}

void Timer::SetInterval(int milliseconds) {
    // A negative interval becomes 0, for which Update starts no timer.
    const unsigned value = milliseconds < 0 ? 0 : static_cast<unsigned>(milliseconds);
    if (value == FInterval) return;
    FInterval = value;
    Update();
}

void Timer::SetEnabled(bool value) {
    if (value == FEnabled) return;
    FEnabled = value;
    Update();
}

void Timer::Loaded() {
    Component::Loaded();
    Update();
}

void Timer::Update() {
    if (FId) {
        ::KillTimer(App().UtilityWindow(), FId);
        Timers().erase(FId);
        FId = 0;
    }
    if (!FEnabled || FInterval == 0 || Loading() || Destroying()) return;
    const UINT_PTR id = nextTimerId++;
    if (!::SetTimer(App().UtilityWindow(), id, FInterval, &Timer::TimerProc)) Core::RaiseLastOSError();
    // Recorded only after SetTimer succeeded; when it fails, FId stays 0 and Active reports false.
    Timers()[id] = this;
    FId = id;
}

void Timer::DoTimer() {
    // A copy: the handler may free this timer.
    if (NotifyEvent handler = OnTimer) handler(this);
}

void CALLBACK Timer::TimerProc(HWND window, UINT, UINT_PTR id, DWORD) {
    auto it = Timers().find(id);
    if (it == Timers().end()) {
        ::KillTimer(window, id);
        return;
    }
    Timer* timer = it->second;
    try {
        timer->DoTimer();
    } catch (...) {
        // The handler may have freed its timer.
        auto again = Timers().find(id);
        App().HandleException(again != Timers().end() ? again->second : nullptr);
    }
}

}  // namespace Ui
