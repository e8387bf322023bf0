// The cycle analysis on series made of the input: never a crash, and what
// it finds must hold together whatever the numbers. The first byte chooses
// the band (none: the default); then pairs of raw floats (any bit pattern:
// NaN, infinities, subnormals), or, when the second byte is odd, a walk of
// small steps with a byte now and then for a NaN, an infinity or a jump,
// which gives the many crossings and long cycles real records have.
#include "FuzzSupport.h"
#include "LoopAnalysis.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

using namespace quillon;
using namespace quillon::fuzz;

namespace {

bool Finite(float a, float b)
{
    return std::isfinite(a) && std::isfinite(b);
}

void Check(const std::vector<float>& x, const std::vector<float>& y, std::optional<double> band)
{
    const LoopAnalysis loops = AnalyseLoops(x, y, 0, x.size(), band);
    if (loops.cancelled)
        Fail("an analysis without progress was cancelled");
    // The cycles follow one another: each begins where the one before it
    // ended, and each has rows.
    for (std::size_t k = 0; k < loops.cycles.size(); ++k) {
        const LoopCycle& cycle = loops.cycles[k];
        if (cycle.number != static_cast<int>(k) + 1 || cycle.firstRow < 1 || cycle.lastRow <= cycle.firstRow
            || cycle.lastRow > x.size())
            Fail("a cycle's rows are out of order");
        if (k > 0 && cycle.firstRow != loops.cycles[k - 1].lastRow)
            Fail("the cycles do not partition the rows");
    }
    if (loops.cycles.empty())
        return;
    // Their energies add up to the integral from the first boundary to the
    // last, worked out here row by row.
    double integral = 0;
    double scale = 0;
    for (std::size_t r = loops.cycles.front().firstRow - 1; r + 1 < loops.cycles.back().lastRow; ++r) {
        if (!Finite(x[r], y[r]) || !Finite(x[r + 1], y[r + 1]))
            continue;
        const double term = (double(y[r]) + y[r + 1]) / 2 * (double(x[r + 1]) - x[r]);
        integral += term;
        scale += std::fabs(term);
    }
    const double cumulative = loops.cycles.back().cumulativeEnergy;
    if (std::isfinite(integral) && std::isfinite(scale) && std::fabs(cumulative - integral) > 1e-9 * scale + 1e-300)
        Fail("the cycles' energies do not add up to the integral");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::optional<double> band = data[0] == 0 ? std::nullopt : std::optional<double>(data[0] / 16.0);
    const bool walk = data[1] & 1;
    data += 2;
    size -= 2;
    std::vector<float> x, y;
    if (!walk) {
        for (std::size_t i = 0; i + 8 <= size; i += 8) {
            float a, b;
            std::memcpy(&a, data + i, 4);
            std::memcpy(&b, data + i + 4, 4);
            x.push_back(a);
            y.push_back(b);
        }
    } else {
        float a = 0, b = 0;
        for (std::size_t i = 0; i + 2 <= size; i += 2) {
            const auto step = [](std::uint8_t byte) { return (static_cast<int>(byte) - 128) / 16.0f; };
            if (data[i] == 0xff) {
                // A row without a number, an infinity or a jump.
                const std::uint8_t what = data[i + 1] % 3;
                x.push_back(what == 0 ? std::numeric_limits<float>::quiet_NaN()
                        : what == 1   ? std::numeric_limits<float>::infinity()
                                      : (a = a * -3.0f));
                y.push_back(b);
                continue;
            }
            a += step(data[i]);
            b += step(data[i + 1]);
            x.push_back(a);
            y.push_back(b);
        }
    }
    Check(x, y, band);
    return 0;
}
