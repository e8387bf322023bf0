// Ctrl-C in the terminal, a kill from a batch system or a closed terminal
// while an export writes: the export is cancelled through its progress
// callback, so that it removes its temporary file and an earlier output
// stays whole, and the program then ends by that same signal, as a shell or
// a batch script expects of an interrupted command.
#pragma once

#include "Progress.h"

namespace quillon::cli {

class StopSignals {
public:
    // Catches SIGINT, SIGTERM and (where it exists) SIGHUP; a signal the
    // program was started with ignored (nohup, a background job) stays
    // ignored.
    StopSignals();
    ~StopSignals(); // restores the earlier handlers
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // A progress callback that says stop once a signal has arrived.
    Progress CancelOnSignal() const;

    // Ends the program by the signal that arrived, with its default action,
    // once the export has cleaned up; returns when none arrived.
    void EndIfSignalled();
};

} // namespace quillon::cli
