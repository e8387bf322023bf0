#include "PlotRecords.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace quillon::bench {

namespace {

// A cyclic loading test: a displacement that goes round `cycles` times, two
// cycles at each amplitude, growing; every other series a load or strain
// that answers it with its own stiffness, lag (the loop's width) and
// measurement noise of `noise` (a part of the series' full range), so that
// each X-Y curve is a family of loops.
std::vector<std::vector<float>> Loops(std::size_t rows, int series, int cycles, double noise)
{
    std::vector<std::vector<float>> values(series, std::vector<float>(rows));
    std::uint32_t state = 12345;
    auto jitter = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / (1u << 24) - 0.5;
    };
    const double largest = std::ceil(cycles / 2.0);
    for (std::size_t r = 0; r < rows; ++r) {
        const double t = 2 * std::numbers::pi * cycles * static_cast<double>(r) / static_cast<double>(rows);
        const double amplitude = 1 + std::floor(t / (4 * std::numbers::pi));
        values[0][r] = static_cast<float>(amplitude * std::sin(t));
        for (int k = 1; k < series; ++k) {
            const double lag = 0.15 + 0.05 * k;
            const double stiffness = 1 + 0.3 * k;
            const double range = 2 * stiffness * largest;
            values[k][r] = static_cast<float>(stiffness * amplitude * std::sin(t - lag) * (1 - 0.02 * amplitude)
                + (0.01 + noise * range) * jitter());
        }
    }
    return values;
}

// Every series a random walk of its own (the displacement too): no two
// rows alike, no loop to retrace.
std::vector<std::vector<float>> Walks(std::size_t rows, int series)
{
    std::vector<std::vector<float>> values(series, std::vector<float>(rows));
    std::uint32_t state = 777;
    for (int k = 0; k < series; ++k) {
        double v = 0;
        for (std::size_t r = 0; r < rows; ++r) {
            state = state * 1664525u + 1013904223u;
            v += static_cast<double>(state >> 8) / (1u << 24) - 0.5;
            values[k][r] = static_cast<float>(v);
        }
    }
    return values;
}

} // namespace

std::vector<std::vector<float>> Record(const std::string& kind, std::size_t rows, int series)
{
    if (kind == "smooth")
        return Loops(rows, series, 40, 0);
    if (kind == "noisy")
        return Loops(rows, series, 40, 0.008); // some ±3 pixels of an 800-pixel plot
    if (kind == "retraced") {
        const auto once = Loops(400, series, 4, 0);
        std::vector<std::vector<float>> values(series, std::vector<float>(rows));
        for (int k = 0; k < series; ++k) {
            for (std::size_t r = 0; r < rows; ++r)
                values[k][r] = once[k][r % 400];
        }
        return values;
    }
    if (kind == "walk")
        return Walks(rows, series);
    std::vector<std::vector<float>> values(series);
    const std::size_t quarter = rows / 4;
    const char* const parts[] = { "smooth", "noisy", "retraced", "walk" };
    for (int p = 0; p < 4; ++p) {
        const std::size_t count = p < 3 ? quarter : rows - 3 * quarter;
        const auto part = Record(parts[p], count, series);
        for (int k = 0; k < series; ++k)
            values[k].insert(values[k].end(), part[k].begin(), part[k].end());
    }
    return values;
}

} // namespace quillon::bench
