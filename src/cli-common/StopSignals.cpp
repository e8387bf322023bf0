/*
 * Keeps the first stop signal in one atomic number and connects stop requests to the callbacks of
 * exports and series.
 */
#include "StopSignals.h"

#include "StopRequest.h"
#include "StopSignalsDetail.h"

#include <atomic>

namespace quillon::cli {

namespace {

std::atomic<int> arrived = 0;

} // namespace

namespace detail {

void Arrive(int signal) noexcept
{
    int none = 0;
    // Succeeds only while arrived is 0, so a later signal does not replace the first.
    arrived.compare_exchange_strong(none, signal);
}

void ForgetArrived() noexcept
{
    arrived.store(0);
}

} // namespace detail

Progress StopSignals::CancelOnSignal() const
{
    return [](std::uint64_t, std::uint64_t) { return !stop::Requested(); };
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

void StopSignals::ReachSeriesThreads(SeriesEvents& events)
{
    // Both callbacks capture this, so the StopSignals must outlive their use through events.
    events.worker = [this](bool starting) {
        if (starting)
            EnterThread();
        else
            LeaveThread();
    };
    events.waiting = [this] { PassOnToThreads(); };
}

} // namespace quillon::cli
