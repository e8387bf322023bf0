#include "StopSignals.h"

#include <array>
#include <atomic>
#include <csignal>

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

// A signal may land on any thread, the converting ones included, while the
// exporting thread reads the flag: a lock-free atomic serves both the
// handler and the threads.
std::atomic<int> arrived = 0;
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int signal)
{
    arrived = signal;
}

using Handler = void (*)(int);
std::array<Handler, kStopSignals.size()> earlier {};

} // namespace

StopSignals::StopSignals()
{
    arrived = 0;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
        earlier[i] = std::signal(kStopSignals[i], OnStopSignal);
        if (earlier[i] == SIG_IGN)
            std::signal(kStopSignals[i], SIG_IGN);
    }
}

StopSignals::~StopSignals()
{
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
        if (earlier[i] != SIG_ERR)
            std::signal(kStopSignals[i], earlier[i]);
    }
}

Progress StopSignals::CancelOnSignal() const
{
    return [](std::uint64_t, std::uint64_t) { return arrived == 0; };
}

void StopSignals::EndIfSignalled()
{
    const int signal = arrived;
    if (signal == 0)
        return;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace quillon::cli
