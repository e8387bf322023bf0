#include "StopRequest.h"

#include <atomic>

namespace quillon::stop {

namespace {

// 0: running; a signal number: stop pending; kCommitted: past the commit
// point. One word changed by compare-and-swap, so that a signal landing
// while the output is committed either comes first and cancels, or comes
// second and is ignored; never both.
constexpr int kCommitted = -1;
std::atomic<int> state = 0;
static_assert(std::atomic<int>::is_always_lock_free, "used from signal handlers");

} // namespace

bool Request(int signal) noexcept
{
    int expected = 0;
    if (state.compare_exchange_strong(expected, signal))
        return true;
    return expected > 0; // a stop already pending stays the one reported
}

int Pending() noexcept
{
    const int now = state.load();
    return now > 0 ? now : 0;
}

bool PassCommitPoint() noexcept
{
    int expected = 0;
    return state.compare_exchange_strong(expected, kCommitted) || expected == kCommitted;
}

bool Committed() noexcept
{
    return state.load() == kCommitted;
}

void ReopenAfterCommit() noexcept
{
    int expected = kCommitted;
    state.compare_exchange_strong(expected, 0);
}

void Reset() noexcept
{
    state.store(0);
}

} // namespace quillon::stop
