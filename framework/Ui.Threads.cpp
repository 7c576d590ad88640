/*
 * Carries calls from worker threads to the main thread and holds each caller until its call has
 * run or been refused. Synchronize queues a pointer to a request, signals an event and posts a
 * window message; CheckSynchronize takes requests off the queue on the main thread, runs them and
 * reports back through a condition variable. WorkerThread::WaitFor drains the same queue while the
 * main thread waits. They share one HandOff, which takes calls only between opening and closing.
 */
#include "Ui.Threads.h"
#include "Core.Errors.h"
#include <condition_variable>
#include <deque>
#include <mutex>

namespace Ui {

namespace {

// Lives on the stack of the Synchronize call that queued it, so nothing may touch it once Done is
// set and the lock is released.
struct Request {
    std::function<void()> Call;
    std::exception_ptr Error;
    bool Done = false;
};

struct HandOff {
    std::mutex Lock;
    std::condition_variable Finished;
    std::deque<Request*> Queue;
    bool Open = false;
    HWND Window = nullptr;
    UINT Message = 0;
    // Atomic because IsMainThread reads it without Lock; 0 means that no main thread is known yet.
    std::atomic<DWORD> MainThread{0};
    // Wakes a main thread that waits in WorkerThread::WaitFor.
    HANDLE Wake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
};

HandOff& State() {
    static HandOff state;
    return state;
}

}  // namespace

bool IsMainThread() {
    const DWORD main = State().MainThread.load();
    return main != 0 && main == ::GetCurrentThreadId();
}

void OpenMainThreadHandOff(HWND window, UINT message) {
    HandOff& s = State();
    std::lock_guard lock(s.Lock);
    s.Window = window;
    s.Message = message;
    s.MainThread = ::GetCurrentThreadId();
    s.Open = true;
}

void CloseMainThreadHandOff() {
    HandOff& s = State();
    {
        std::lock_guard lock(s.Lock);
        s.Open = false;
        s.Window = nullptr;
        // A request already taken off the queue is not refused here: CheckSynchronize still
        // finishes it.
        for (Request* r : s.Queue) {
            r->Error = std::make_exception_ptr(EThreadError(L"The main thread has stopped taking calls from other threads."));
            r->Done = true;
        }
        s.Queue.clear();
    }
    s.Finished.notify_all();
}

void Synchronize(std::function<void()> call) {
    if (IsMainThread()) {
        call();
        return;
    }
    HandOff& s = State();
    Request request{std::move(call), nullptr, false};
    HWND window = nullptr;
    UINT message = 0;
    {
        std::lock_guard lock(s.Lock);
        if (!s.Open) throw EThreadError(L"The main thread is not taking calls from other threads.");
        s.Queue.push_back(&request);
        window = s.Window;
        message = s.Message;
    }
    ::SetEvent(s.Wake);
    ::PostMessageW(window, message, 0, 0);
    std::unique_lock lock(s.Lock);
    // The waiting workers share Finished, so each may wake for another's request and must test its
    // own Done.
    s.Finished.wait(lock, [&] { return request.Done; });
    if (request.Error) std::rethrow_exception(request.Error);
}

bool CheckSynchronize() {
    if (!IsMainThread()) return false;
    HandOff& s = State();
    bool ran = false;
    while (true) {
        Request* request = nullptr;
        {
            std::lock_guard lock(s.Lock);
            if (s.Queue.empty()) break;
            request = s.Queue.front();
            s.Queue.pop_front();
        }
        try {
            request->Call();
        } catch (...) {
            request->Error = std::current_exception();
        }
        {
            std::lock_guard lock(s.Lock);
            // Error is written before this. Once the lock is released the request may no longer
            // exist, so the notification goes through s.
            request->Done = true;
        }
        s.Finished.notify_all();
        ran = true;
    }
    return ran;
}

// --- WorkerThread ---------------------------------------------------------------------------------

WorkerThread::WorkerThread(std::function<void(WorkerThread&)> body)
    : FBody(std::move(body)), FDone(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!FDone) Core::RaiseLastOSError();
}

WorkerThread::~WorkerThread() {
    Terminate();
    try {
        WaitFor();
    } catch (...) {
    }
    ::CloseHandle(FDone);
}

void WorkerThread::Start() {
    if (FStarted.exchange(true)) throw EThreadError(L"The thread has already been started.");
    FThread = std::thread([this] {
        try {
            FBody(*this);
        } catch (...) {
            FFatal = std::current_exception();
        }
        FFinished = true;
        ::SetEvent(FDone);
    });
}

void WorkerThread::WaitFor() {
    if (!FStarted || !FThread.joinable()) return;
    if (std::this_thread::get_id() == FThread.get_id()) throw EThreadError(L"A thread cannot wait for itself.");
    if (IsMainThread()) {
        // FDone comes first because the lowest signaled index is returned: a finished body ends
        // the loop even when Wake is set too.
        const HANDLE handles[] = {FDone, State().Wake};
        while (::WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) CheckSynchronize();
    } else {
        ::WaitForSingleObject(FDone, INFINITE);
    }
    FThread.join();
}

}  // namespace Ui
