#include "StopSignals.h"

#include "StopRequest.h"

#include <array>
#include <cerrno>
#include <csignal>

#ifndef _WIN32
#include <pthread.h>
#endif

namespace quillon::cli {

namespace {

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
    stop::Request(signal);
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
    stop::Request(signal);
    if (!pthread_equal(pthread_self(), exporter))
        pthread_kill(exporter, signal);
    errno = savedError;
}

#endif

} // namespace

StopSignals::StopSignals()
{
    stop::Reset();
#ifdef _WIN32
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
    if (stop::Committed())
        return;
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
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void IgnoreFileSizeSignal()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace quillon::cli
