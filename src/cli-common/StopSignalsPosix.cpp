// The stop signals on POSIX systems: SIGINT, SIGTERM and SIGHUP, handled
// without SA_RESTART so that a waiting call is broken off.
#include "StopSignals.h"

#include "StopRequest.h"
#include "StopSignalsDetail.h"

#include <pthread.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <vector>

namespace quillon::cli {

namespace {

constexpr std::array kStopSignals = { SIGINT, SIGTERM, SIGHUP };

std::array<struct sigaction, kStopSignals.size()> earlier {};
pthread_t exporter;

// A signal sent to the process may land on any thread, a converting one
// included; the exporting thread is then sent it too, so that the call it is
// waiting in is broken off. On that thread the request is already made and
// nothing is sent again.
extern "C" void OnStopSignal(int signal)
{
    const int savedError = errno;
    detail::Arrive(signal);
    stop::Request(signal);
    if (!pthread_equal(pthread_self(), exporter))
        pthread_kill(exporter, signal);
    errno = savedError;
}

std::mutex threadsLock;
std::vector<pthread_t> threads;

} // namespace

StopSignals::StopSignals()
{
    stop::Reset();
    detail::ForgetArrived();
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
}

StopSignals::~StopSignals()
{
    if (stop::Committed())
        return;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        sigaction(kStopSignals[i], &earlier[i], nullptr);
}

void StopSignals::EndIfSignalled()
{
    const int signal = stop::Pending();
    if (signal == 0)
        return;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void StopSignals::EnterThread()
{
    std::lock_guard lock(threadsLock);
    threads.push_back(pthread_self());
}

void StopSignals::LeaveThread()
{
    std::lock_guard lock(threadsLock);
    std::erase_if(threads, [](pthread_t thread) { return pthread_equal(thread, pthread_self()); });
}

void StopSignals::PassOnToThreads()
{
    const int signal = Arrived();
    if (signal == 0)
        return;
    // A thread leaves the list before it ends, under the same lock: none
    // that has ended is sent anything.
    std::lock_guard lock(threadsLock);
    for (const pthread_t thread : threads)
        pthread_kill(thread, signal);
}

void IgnoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace quillon::cli
