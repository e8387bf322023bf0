// The series forms of extract, convert and loops: one command for a whole test
// series, each source exported into the folder given by --into under a name
// made from a pattern. A refused source does not stop the others; the
// sources that did not succeed are named at the end.
#pragma once

#include "Arguments.h"
#include "SeriesPlan.h"
#include "SeriesRun.h"

namespace quillon::cli {

// Runs the series form of a verb whose arguments were read with the series
// options: its first operand is CHANNELS or CONFIG, as `kind` wants, the
// rest are the sources (a folder, or with --list none). Loops has only
// sources; its series, band and configuration come in `prepared`.
int RunSeries(SeriesKind kind, const ParsedArguments& arguments, const SeriesWork& prepared = {});

// What a loop table without a cycle says on standard error, after the source.
inline constexpr const char* kNoCycleText = "no full cycle in the rows used; the table has no lines";

} // namespace quillon::cli
