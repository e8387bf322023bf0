// The loops of a cyclic loading test, cycle by cycle: where each cycle
// begins and ends, its peaks, secant stiffness, residual deformations, the
// energy it dissipated and its equivalent viscous damping; and for the
// specimen the initial envelope of its peaks and, after the usual standard
// for cyclic tests of walls and frames, the equivalent energy elastic-plastic
// (EEEP) curve with its yield point and ductility. X is the displacement, Y
// the load, both from the plot's column arrays; the window's panel,
// quillon-cli loops, its series form and the Excel report all print this one
// result.
#pragma once

#include "Progress.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace quillon {

// One cycle: from one boundary row to the next, both included (consecutive
// cycles share a row). Rows are data rows counted from 1. A value that the
// cycle does not define (a stiffness of peaks at one displacement, a
// residual deformation where the load never crosses zero) is empty.
struct LoopCycle {
    int number = 0;
    std::size_t firstRow = 0;
    std::size_t lastRow = 0;
    double xPeakPositive = 0, yPeakPositive = 0; // the row of the largest X (the first, if equal)
    double xPeakNegative = 0, yPeakNegative = 0; // the row of the smallest X
    std::optional<double> secantStiffness; // (Y+ - Y-) / (X+ - X-)
    std::optional<double> residualPositive; // X where Y first crosses zero after the positive peak
    std::optional<double> residualNegative; // after the negative peak
    double energy = 0; // the trapezoidal sum of Y dX over the cycle's rows
    double cumulativeEnergy = 0; // this and every earlier cycle's
    std::optional<double> damping; // E / (2 pi (W+ + W-)), W = X Y / 2 at each peak

    bool operator==(const LoopCycle&) const = default;
};

struct LoopPoint {
    double x = 0;
    double y = 0;

    bool operator==(const LoopPoint&) const = default;
};

// One side of the envelope (positive or negative displacements) and its
// evaluation. Values keep their sign; Ke, A and the ductility are positive.
struct EnvelopeSide {
    // The origin, then the peak of every cycle whose peak on this side
    // passes every earlier cycle's by more than the band, in order of
    // displacement; joined by straight lines.
    std::vector<LoopPoint> points;
    // Whether the side could be evaluated: it needs a peak beyond the
    // origin with a load. The values below are valid only then.
    bool evaluated = false;
    double peakLoad = 0; // Pmax: the largest |load| of the envelope
    double peakDisplacement = 0; // where it is reached
    double elasticStiffness = 0; // Ke = 0.4 Pmax / the displacement where the envelope first reaches 0.4 Pmax
    double ultimateDisplacement = 0; // du: where the envelope falls to 0.8 Pmax after Pmax, or its last point
    double area = 0; // A: under the envelope from the origin to du
    double yieldLoad = 0; // Py = Ke (du - sqrt(du^2 - 2A/Ke)), or 0.85 Pmax where that has no root
    double yieldDisplacement = 0; // dy = Py / Ke
    double ductility = 0; // du / dy
    bool yieldFromPeak = false; // Py is 0.85 Pmax: du^2 < 2A/Ke

    bool operator==(const EnvelopeSide&) const = default;
};

struct LoopAnalysis {
    double band = 0; // the band the cycles were found with
    std::vector<LoopCycle> cycles;
    EnvelopeSide positive;
    EnvelopeSide negative;
    bool cancelled = false; // progress said stop; nothing else is valid then
};

// Analyses rows [begin, end) of x and y (cut to the shorter array). `band`
// keeps noise from making false reversals; none gives 1 % of the largest |X|
// in the rows used. The cycle boundaries are the first row used, where |X|
// is within the band there, and each row where X reaches zero or above for
// the first time after having been below -band; what follows the last
// boundary is no cycle. Rows whose X or Y is no finite number take no part:
// they neither cross nor count towards a peak, and the energy of the steps
// into and out of them is left out. `progress`, when given, is told the
// rows done and may stop the analysis.
LoopAnalysis AnalyseLoops(std::span<const float> x, std::span<const float> y, std::size_t begin = 0,
    std::size_t end = std::numeric_limits<std::size_t>::max(), std::optional<double> band = std::nullopt,
    const Progress& progress = {});

// Evaluates one side of an envelope given by its points (from the origin,
// in order of |displacement|): Pmax, Ke, du, A, Py, dy and the ductility as
// EnvelopeSide documents them.
EnvelopeSide EvaluateEnvelope(std::vector<LoopPoint> points);

} // namespace quillon
