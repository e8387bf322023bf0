// The stop signals on Windows: the C runtime's SIGINT and SIGTERM, and the
// console's events (Ctrl-C, Ctrl-Break, a closed console, a log-off, a
// shutdown), which arrive on a thread of their own.
#include "StopSignals.h"

#include "StopRequest.h"
#include "StopSignalsDetail.h"
#include "WindowsHeaders.h"

#include <array>
#include <csignal>
#include <mutex>
#include <utility>
#include <vector>

namespace quillon::cli {

namespace {

constexpr std::array kStopSignals = { SIGINT, SIGTERM };

using Handler = void (*)(int);
std::array<Handler, kStopSignals.size()> earlier {};

extern "C" void OnStopSignal(int signal)
{
    detail::Arrive(signal);
    stop::Request(signal);
}

// Set once the command has cleaned up after a stop (or finished): a closing
// console waits for it, since Windows ends the program as soon as the
// handler returns.
HANDLE finished = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    return ConsoleEvent(event) ? TRUE : FALSE;
}

std::mutex threadsLock;
// Each thread's id, and a handle that may cancel the calls it waits in.
std::vector<std::pair<DWORD, HANDLE>> threads;

} // namespace

// Ctrl-C and Ctrl-Break are Ctrl-C as on POSIX systems; a closed console
// window, a log-off or a shutdown are a terminal that went away. The export
// sees the request in its write loop and progress calls.
bool ConsoleEvent(unsigned long event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        detail::Arrive(SIGINT);
        stop::Request(SIGINT);
        return true;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        detail::Arrive(SIGTERM);
        stop::Request(SIGTERM);
        // Windows ends the program when this returns (or after 5 seconds for
        // a closed window, 20 for a shutdown): hold it until the export has
        // removed its new file and the program has ended.
        if (finished)
            WaitForSingleObject(finished, 20000);
        return true;
    default:
        return false;
    }
}

StopSignals::StopSignals()
{
    stop::Reset();
    detail::ForgetArrived();
    // A program started with Ctrl-C ignored (a new process group) keeps
    // ignoring it: Windows then calls no handler for it.
    if (!finished)
        finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    else
        ResetEvent(finished);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
        earlier[i] = std::signal(kStopSignals[i], OnStopSignal);
        if (earlier[i] == SIG_IGN)
            std::signal(kStopSignals[i], SIG_IGN);
    }
}

StopSignals::~StopSignals()
{
    if (finished)
        SetEvent(finished);
    if (stop::Committed())
        return;
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
        if (earlier[i] != SIG_ERR)
            std::signal(kStopSignals[i], earlier[i]);
    }
}

void StopSignals::EndIfSignalled()
{
    if (stop::Pending() == 0)
        return;
    // The status Windows gives a console program that Ctrl-C ended, which
    // cmd and PowerShell take for an interruption.
    if (finished)
        SetEvent(finished);
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

void StopSignals::EnterThread()
{
    std::lock_guard lock(threadsLock);
    // Without the handle the thread cannot be woken, but it still sees the
    // stop once its call returns.
    if (const HANDLE handle = OpenThread(THREAD_TERMINATE, FALSE, GetCurrentThreadId()))
        threads.emplace_back(GetCurrentThreadId(), handle);
}

void StopSignals::LeaveThread()
{
    std::lock_guard lock(threadsLock);
    const DWORD self = GetCurrentThreadId();
    for (auto& [id, handle] : threads) {
        if (id == self)
            CloseHandle(handle);
    }
    std::erase_if(threads, [self](const std::pair<DWORD, HANDLE>& thread) { return thread.first == self; });
}

void StopSignals::PassOnToThreads()
{
    if (Arrived() == 0)
        return;
    // A console event reaches no thread's waiting call, as a signal does on
    // POSIX systems: the synchronous call each exporting thread waits in (an
    // open that waits for a network share, a write to a pipe whose reader
    // stopped reading) is cancelled, and fails; a thread that waits in
    // nothing is left as it is. Called again and again while the threads
    // run, it also reaches a thread that was about to start its call. A
    // thread leaves the list before it ends, under the same lock.
    std::lock_guard lock(threadsLock);
    for (const auto& [id, handle] : threads)
        CancelSynchronousIo(handle);
}

// Windows has no file-size signal: a write beyond a limit fails.
void IgnoreFileSizeSignal()
{
}

} // namespace quillon::cli
