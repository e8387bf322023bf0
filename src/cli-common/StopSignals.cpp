#include "StopSignals.h"

#include "StopRequest.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <utility>
#include <vector>

#ifdef _WIN32
#include "WindowsHeaders.h"
#else
#include <pthread.h>
#endif

namespace quillon::cli {

namespace {

std::atomic<int> arrived = 0;

void Arrive(int signal) noexcept
{
    int none = 0;
    arrived.compare_exchange_strong(none, signal);
}

// Standard C signal handling, which Windows offers as well (SIGINT for
// Ctrl-C); SIGHUP is POSIX only.
constexpr std::array kStopSignals = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
};

#ifdef _WIN32

using Handler = void (*)(int);
std::array<Handler, kStopSignals.size()> earlier {};

extern "C" void OnStopSignal(int signal)
{
    Arrive(signal);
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

#else

std::array<struct sigaction, kStopSignals.size()> earlier {};
pthread_t exporter;

// A signal sent to the process may land on any thread, a converting one
// included; the exporting thread is then sent it too, so that the call it is
// waiting in is broken off. On that thread the request is already made and
// nothing is sent again.
extern "C" void OnStopSignal(int signal)
{
    const int savedError = errno;
    Arrive(signal);
    stop::Request(signal);
    if (!pthread_equal(pthread_self(), exporter))
        pthread_kill(exporter, signal);
    errno = savedError;
}

#endif

} // namespace

#ifdef _WIN32

// Ctrl-C and Ctrl-Break are Ctrl-C as on POSIX systems; a closed console
// window, a log-off or a shutdown are a terminal that went away. Console
// events arrive on a thread of their own; the export sees the request in
// its write loop and progress calls.
bool ConsoleEvent(unsigned long event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        Arrive(SIGINT);
        stop::Request(SIGINT);
        return true;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        Arrive(SIGTERM);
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

#endif

StopSignals::StopSignals()
{
    stop::Reset();
    arrived.store(0);
#ifdef _WIN32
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
#else
    exporter = pthread_self();
    struct sigaction action { };
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: waiting calls end with EINTR
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
        if (sigaction(kStopSignals[i], nullptr, &earlier[i]) != 0 || earlier[i].sa_handler == SIG_IGN)
            continue;
        sigaction(kStopSignals[i], &action, nullptr);
    }
#endif
}

StopSignals::~StopSignals()
{
#ifdef _WIN32
    if (finished)
        SetEvent(finished);
#endif
    if (stop::Committed())
        return;
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
#endif
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
#ifdef _WIN32
        if (earlier[i] != SIG_ERR)
            std::signal(kStopSignals[i], earlier[i]);
#else
        sigaction(kStopSignals[i], &earlier[i], nullptr);
#endif
    }
}

Progress StopSignals::CancelOnSignal() const
{
    return [](std::uint64_t, std::uint64_t) { return !stop::Requested(); };
}

void StopSignals::EndIfSignalled()
{
    const int signal = stop::Pending();
    if (signal == 0)
        return;
#ifdef _WIN32
    // The status Windows gives a console program that Ctrl-C ended, which
    // cmd and PowerShell take for an interruption.
    if (finished)
        SetEvent(finished);
    ExitProcess(STATUS_CONTROL_C_EXIT);
#endif
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

int StopSignals::Arrived()
{
    return arrived.load();
}

void StopSignals::EndByArrivedSignal()
{
    const int signal = arrived.load();
    if (signal == 0)
        return;
    if (stop::Pending() == 0) {
        stop::ReopenAfterCommit();
        stop::Request(signal);
    }
    EndIfSignalled();
}

namespace {

std::mutex threadsLock;
#ifdef _WIN32
// Each thread's id, and a handle that may cancel the calls it waits in.
std::vector<std::pair<DWORD, HANDLE>> threads;
#else
std::vector<pthread_t> threads;
#endif

} // namespace

void StopSignals::EnterThread()
{
    std::lock_guard lock(threadsLock);
#ifdef _WIN32
    // Without the handle the thread cannot be woken, but it still sees the
    // stop once its call returns.
    if (const HANDLE handle = OpenThread(THREAD_TERMINATE, FALSE, GetCurrentThreadId()))
        threads.emplace_back(GetCurrentThreadId(), handle);
#else
    threads.push_back(pthread_self());
#endif
}

void StopSignals::LeaveThread()
{
    std::lock_guard lock(threadsLock);
#ifdef _WIN32
    const DWORD self = GetCurrentThreadId();
    for (auto& [id, handle] : threads) {
        if (id == self)
            CloseHandle(handle);
    }
    std::erase_if(threads, [self](const std::pair<DWORD, HANDLE>& thread) { return thread.first == self; });
#else
    std::erase_if(threads, [](pthread_t thread) { return pthread_equal(thread, pthread_self()); });
#endif
}

void StopSignals::PassOnToThreads()
{
    const int signal = arrived.load();
    if (signal == 0)
        return;
    // A thread leaves the list before it ends, under the same lock: none
    // that has ended is sent anything.
    std::lock_guard lock(threadsLock);
#ifdef _WIN32
    // A console event reaches no thread's waiting call, as a signal does on
    // POSIX systems: the synchronous call each exporting thread waits in (an
    // open that waits for a network share, a write to a pipe whose reader
    // stopped reading) is cancelled, and fails; a thread that waits in
    // nothing is left as it is. Called again and again while the threads
    // run, it also reaches a thread that was about to start its call.
    (void)signal;
    for (const auto& [id, handle] : threads)
        CancelSynchronousIo(handle);
#else
    for (const pthread_t thread : threads)
        pthread_kill(thread, signal);
#endif
}

void StopSignals::ReachSeriesThreads(SeriesEvents& events)
{
    events.worker = [this](bool starting) {
        if (starting)
            EnterThread();
        else
            LeaveThread();
    };
    events.waiting = [this] { PassOnToThreads(); };
}

void IgnoreFileSizeSignal()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace quillon::cli
