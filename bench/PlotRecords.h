// The synthetic records the plot benchmarks draw: the kinds of record a
// real test gives, held in memory as the plot's single-precision columns.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quillon::bench {

// The kinds of record the plot must draw as fast as smooth loops: smooth
// loops; the same with noise of a few pixels; a 400-row test record
// retraced over and over (a long cyclic or fatigue test); random walks; and
// a mix, a quarter of the rows of each of the others in turn.
inline const char* const kKinds[] = { "smooth", "noisy", "retraced", "walk", "mixed" };

// `series` columns of `rows` values of the kind: the first is the
// displacement, the others answer it (see PlotRecords.cpp).
std::vector<std::vector<float>> Record(const std::string& kind, std::size_t rows, int series);

} // namespace quillon::bench
