// What the stop signals' platform halves (StopSignalsPosix.cpp,
// StopSignalsWindows.cpp) share with the rest: the first stop that arrived.
// Private to this library.
#pragma once

namespace quillon::cli::detail {

// Notes `signal` as the stop that arrived, unless one did before; safe in a
// signal handler.
void Arrive(int signal) noexcept;
// Forgets the stop that arrived, for a new StopSignals.
void ForgetArrived() noexcept;

} // namespace quillon::cli::detail
