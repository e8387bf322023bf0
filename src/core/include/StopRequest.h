// A request to stop the export in progress, made from outside the program's
// own flow (a signal handler of the command line), and the commit point of
// an output file. The request is seen where the export would otherwise wait
// or loop for long: in blocked writes and opens (which the signal breaks off),
// in the write loop of the output and in the line reader. Before the commit
// point a request cancels the export; once the new file is in place it comes
// too late and the export reports success.
#pragma once

namespace quillon::stop {

// Records a stop asked for by `signal` (nonzero). Safe in a signal handler.
// False when it came after the commit point and is ignored.
bool Request(int signal) noexcept;

// The signal of a stop asked for before the commit point; 0 when none.
int Pending() noexcept;

inline bool Requested() noexcept
{
    return Pending() != 0;
}

// Passes the commit point of an output: true when no stop is pending, and
// from then on a request is ignored until the next output opens. False when
// a stop came first: the output must be abandoned.
bool PassCommitPoint() noexcept;

// True once an output passed its commit point (and no new one opened since).
bool Committed() noexcept;

// A new output opens: a commit point passed by an earlier one no longer
// holds back requests. A pending request stays.
void ReopenAfterCommit() noexcept;

// Forgets every request and commit point, for a new command.
void Reset() noexcept;

} // namespace quillon::stop
