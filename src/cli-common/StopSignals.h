// Ctrl-C in the terminal, a kill from a batch system or a closed terminal
// while an export writes: the export is cancelled, so that it removes its
// new file and an earlier output stays whole, and the program then ends by
// that same signal, as a shell or a batch script expects of an interrupted
// command. A signal that comes once the new file is in place is too late to
// cancel anything: the command then reports success.
#pragma once

#include "Progress.h"
#include "SeriesRun.h"

namespace quillon::cli {

class StopSignals {
public:
    // Catches SIGINT, SIGTERM and (where it exists) SIGHUP; a signal the
    // program was started with ignored (nohup, a background job) stays
    // ignored. The calls the export is waiting in (opening a pipe without a
    // reader, writing to one that is full) are broken off, not restarted, so
    // that a stop takes effect at once wherever the export is. Must be made
    // on the thread that runs the export.
    StopSignals();
    // Restores the earlier handlers, unless an output was committed: a
    // signal that comes after that and before the program ends is ignored.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // A progress callback that says stop once a signal has arrived.
    Progress CancelOnSignal() const;

    // Ends the program by the signal that arrived, with its default action,
    // once the export has cleaned up; returns when none arrived before the
    // commit point.
    void EndIfSignalled();

    // The first stop signal that arrived since this was made, whether or not
    // it came after a commit point; 0 when none. Several outputs written at
    // once have commit points of their own: a signal that lands just after
    // one of them still stops the others.
    static int Arrived();
    // Ends the program by the signal that arrived, even one that came after
    // a commit point.
    void EndByArrivedSignal();

    // Threads that export besides the one that made this: a stop is passed
    // on to each (PassOnToThreads, to be called every little while as long
    // as they run), so that the call it waits in (opening a pipe without a
    // reader; on Windows any synchronous call, a console event being no
    // signal) is broken off too. Each thread enters on its start and leaves
    // before it ends.
    void EnterThread();
    void LeaveThread();
    void PassOnToThreads();
    // A series' exporting threads enter and leave as they start and end, and
    // the series passes the stop on to them while it waits for them.
    void ReachSeriesThreads(SeriesEvents& events);
};

#ifdef _WIN32
// What the console handler does with a console event (CTRL_C_EVENT,
// CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT, ...): the same stop as a signal; for a
// console that closes, it returns only once the command has cleaned up (the
// StopSignals ended) or the program ends. False for an event it leaves to
// others. Called by the handler StopSignals installs; tests call it directly.
bool ConsoleEvent(unsigned long event);
#endif

// Makes a write beyond the file-size limit (ulimit -f) fail with EFBIG, so
// that it is reported like a full disk, instead of ending the program.
void IgnoreFileSizeSignal();

} // namespace quillon::cli
