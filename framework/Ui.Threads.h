#pragma once
// Worker threads and the synchronous hand-off of calls to the main thread.
//
// Synchronize posts the call to the application's hidden window and blocks the worker until the
// main thread has run it (any message loop of the main thread runs it, modal ones included).
// Called on the main thread it runs the call directly.
//
// The rule that keeps this from deadlocking: the main thread never blocks on a worker except through
// WorkerThread::WaitFor, which keeps running handed-off calls while it waits. Workers must be ended
// (Terminate, WaitFor) before Application::Finalize; after it, and before Initialize, Synchronize on
// a worker throws EThreadError at once instead of waiting, and calls still queued are refused the
// same way.
#include "Core.Errors.h"
#include <windows.h>
#include <atomic>
#include <exception>
#include <functional>
#include <thread>

namespace Ui {

class EThreadError : public Core::Exception { using Core::Exception::Exception; };

// Runs the call on the main thread and waits for it; an exception it throws is rethrown here.
void Synchronize(std::function<void()> call);
// Runs the calls that workers have handed over (main thread only; elsewhere it does nothing).
// Returns whether any ran. Message loops do this by themselves.
bool CheckSynchronize();
bool IsMainThread();

// Used by the application: the thread that calls OpenMainThreadHandOff becomes the main thread.
void OpenMainThreadHandOff(HWND window, UINT message);
void CloseMainThreadHandOff();

// A worker thread running a body; the body sees its thread to check Terminated.
class WorkerThread {
public:
    explicit WorkerThread(std::function<void(WorkerThread&)> body);
    // Terminates and waits.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts the body once; throws EThreadError when already started.
    void Start();
    bool Started() const { return FStarted; }
    // Asks the body to stop (it checks Terminated).
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    bool Finished() const { return FFinished; }
    // Waits until the body has ended; on the main thread it keeps running handed-off calls.
    void WaitFor();
    // The exception that ended the body, if any (it never leaves the thread).
    std::exception_ptr FatalException() const { return FFatal; }

private:
    std::function<void(WorkerThread&)> FBody;
    std::thread FThread;
    HANDLE FDone = nullptr;
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::exception_ptr FFatal;
};

}  // namespace Ui
