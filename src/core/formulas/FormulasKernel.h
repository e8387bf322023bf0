// The arithmetic of the formula kinds, apart from where the channel values
// come from: EvaluateFormula reads them from a field list, the converted
// export from values it has read once per data line. Private to the core.
#pragma once

#include "Configuration.h"
#include "Formulas.h"
#include "Numbers.h"

#include <cmath>
#include <numbers>

// The rounding points below decide the printed digits; a fused multiply-add
// would round less often than the files written so far did.
#ifdef __clang__
#pragma clang fp contract(off)
#endif

namespace quillon::detail {

// `value(k)` gives the number of channel k as a double. It is called only for
// the channel positions a kind reads: a position that may be left empty is
// not read when it holds 0.
template <class ChannelValue> FormulaResult EvaluateFormulaWith(const FormulaRow& row, ChannelValue&& value)
{
    // A rounded channel value, or 0 for an empty optional position.
    const auto rounded = [&](std::int32_t channel) -> double { return ToSingle(value(channel)); };
    const auto optional
        = [&](std::int32_t channel) -> double { return channel != 0 ? rounded(channel) : 0.0; };
    // "+" keeps a term; every other byte (a "-", a stray letter, a zero byte)
    // negates it. Negating a single-precision value is exact.
    const auto withSign = [](char sign, double term) { return sign == '+' ? term : -term; };

    const double coef1 = row.Coef1, coef2 = row.Coef2, coef3 = row.Coef3, coef4 = row.Coef4;
    const double coef5 = row.Coef5, coef6 = row.Coef6, coef7 = row.Coef7;

    switch (row.Kind) {
    case FormulaKind::PassThrough:
        return value(row.Ch1);
    case FormulaKind::SignChange:
        return -value(row.Ch1);
    case FormulaKind::ScaledSum: {
        double a = ToSingle(withSign(row.Sign1, value(row.Ch1)));
        // The second channel enters unrounded; only the sum is rounded.
        if (row.Ch2 != 0)
            a = ToSingle(row.Sign2 == '+' ? a + value(row.Ch2) : a - value(row.Ch2));
        a = ToSingle(a + coef1);
        a = ToSingle(row.Op1 == '/' ? a / coef2 : a * coef2);
        return a;
    }
    case FormulaKind::SumDifference: {
        const double p = withSign(row.Sign1, rounded(row.Ch1));
        const double q = row.Ch2 != 0 ? withSign(row.Sign2, rounded(row.Ch2)) : 0.0;
        const double r = withSign(row.Sign3, rounded(row.Ch3));
        const double s = row.Ch4 != 0 ? withSign(row.Sign4, rounded(row.Ch4)) : 0.0;
        const double u = ToSingle(row.Op1 == '*' ? (p + q) * coef6 : (p + q) / coef6);
        const double w = ToSingle(row.Op3 == '*' ? (r + s) * coef7 : (r + s) / coef7);
        return ToSingle(row.Op2 == '+' ? u + w : u - w);
    }
    case FormulaKind::ProductQuotient: {
        const double p = rounded(row.Ch1);
        const double q = rounded(row.Ch2);
        double t;
        if (row.Op2 == '/')
            t = q == 0.0 ? 0.0 : ToSingle(p / q); // a zero divisor channel gives 0, not infinity
        else
            t = ToSingle(p * q);
        return ToSingle(row.Op3 == '*' ? t * coef6 : t / coef6);
    }
    case FormulaKind::SumRatio: {
        const double p = withSign(row.Sign1, rounded(row.Ch1));
        const double q = row.Ch2 != 0 ? withSign(row.Sign2, rounded(row.Ch2)) : 0.0;
        const double r = withSign(row.Sign3, rounded(row.Ch3));
        const double s = row.Ch4 != 0 ? withSign(row.Sign4, rounded(row.Ch4)) : 0.0;
        const double denominator = r + s;
        if (denominator == 0.0)
            return std::nullopt;
        const double quotient = (p + q) / denominator;
        return ToSingle(row.Op1 == '*' ? quotient * coef6 : quotient / coef6);
    }
    case FormulaKind::WeightedSum: {
        // Y applies no signs: the factors carry them.
        const double p = rounded(row.Ch1);
        const double q = optional(row.Ch2);
        const double r = optional(row.Ch3);
        const double s = optional(row.Ch4);
        return ToSingle((((p * coef6 + q * coef7) + r * coef3) + s * coef2) + coef1);
    }
    case FormulaKind::DiagonalElongation: {
        // A rectangle b wide and h high whose top moves sideways by delta has
        // the diagonal sqrt((b + delta)^2 + h^2) = sqrt(d^2 + 2 b delta + delta^2).
        const double b = coef6, h = coef7;
        const double delta = rounded(row.Ch1);
        const double d = ToSingle(std::sqrt(b * b + h * h));
        const double e = ToSingle(std::sqrt((d * d + (2.0 * b) * delta) + delta * delta));
        return ToSingle(e - d);
    }
    case FormulaKind::DiagonalRotation: {
        // The reverse of D: the diagonal grown by m gives the sideways move
        // sqrt(b^2 + 2 d m + m^2) - b, and that over the height is the corner's
        // rotation. g < 0 would make the diagonal shorter than the height.
        const double b = coef6, h = coef7;
        const double m = rounded(row.Ch1);
        const double d = ToSingle(std::sqrt(b * b + h * h));
        const double g = ToSingle((b * b + (2.0 * d) * m) + m * m);
        if (g < 0.0)
            return 0.0;
        return ToSingle((std::sqrt(g) - b) / h);
    }
    case FormulaKind::LegRotation: {
        // A gauge on the hypotenuse a*sqrt(2) of an isosceles right triangle
        // with legs a: grown by m, sin(theta) = sqrt(2) (m/a) + (m/a)^2 / 2.
        // Beyond what a triangle can do the angle stops at -pi/2 or pi/2.
        const double m = rounded(row.Ch1);
        const double x = ToSingle(m / coef3);
        double y = ToSingle((std::numbers::sqrt2 + x * 0.5) * x);
        if (y > 1.0)
            y = 1.0;
        else if (y < -1.0)
            y = -1.0;
        return ToSingle(std::asin(y));
    }
    case FormulaKind::HypotenuseRotation: {
        // The same triangle given by its hypotenuse c: sin(theta) =
        // (1 + m/c)^2 - 1, never below -1; above 1 the angle stops at pi/2.
        const double m = rounded(row.Ch1);
        const double x = ToSingle(m / coef3);
        double y = ToSingle((1.0 + x) * (1.0 + x) - 1.0);
        if (std::fabs(y) > 1.0)
            y = 1.0;
        return ToSingle(std::asin(y));
    }
    case FormulaKind::StoreyShear: {
        // The inertia forces of the two floors add up to the first storey's shear.
        const double p = rounded(row.Ch1);
        const double q = rounded(row.Ch2);
        return ToSingle(p * coef4 + q * coef5);
    }
    }
    return 0.0; // no kind comes here: the switch names every one
}

} // namespace quillon::detail
