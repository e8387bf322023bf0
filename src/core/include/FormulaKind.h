// The twelve kinds of formula a configuration line can name, each by its
// letter (the first byte of the line). This is the one list of them: the
// loader, the listing, the channel use and the arithmetic switch over the
// enumeration, and no such switch has a default, so that the build
// (-Werror=switch) refuses a kind that one of them forgot.
#pragma once

#include <array>
#include <optional>

namespace quillon {

// The list itself: each kind's name, its letter and what it computes. The
// enumeration and kFormulaKinds are both made from it, so they cannot differ.
#define QUILLON_FORMULA_KINDS(KIND)                                                                          \
    KIND(PassThrough, 'T') /* CH[ch] */                                                                      \
    KIND(SignChange, 'C') /* -CH[ch] */                                                                      \
    KIND(ScaledSum, 'V') /* (s1 CH[ch1] s2 CH[ch2] + c) op v */                                              \
    KIND(SumDifference, 'N') /* (s1 CH[ch1] s2 CH[ch2]) op1 d1 pm (s3 CH[ch3] s4 CH[ch4]) op3 d2 */          \
    KIND(ProductQuotient, 'M') /* (CH[ch1] op1 CH[ch2]) op2 c */                                             \
    KIND(SumRatio, 'X') /* (s1 CH[ch1] s2 CH[ch2]) / (s3 CH[ch3] s4 CH[ch4]) op v */                         \
    KIND(WeightedSum, 'Y') /* CH[ch1] k1 + CH[ch2] k2 + CH[ch3] k3 + CH[ch4] k4 + c */                       \
    KIND(DiagonalElongation, 'D') /* a b x h rectangle's diagonal growth from its sideways move */           \
    KIND(DiagonalRotation, 'P') /* that rectangle's corner rotation from its diagonal growth */              \
    KIND(LegRotation, 'Q') /* rotation from an isosceles right triangle's hypotenuse, legs given */          \
    KIND(HypotenuseRotation, 'R') /* the same triangle given by its hypotenuse */                            \
    KIND(StoreyShear, 'S') /* CH[ch1] mass1 + CH[ch2] mass2 */

// The enumerators' values are the letters of the configuration file.
enum class FormulaKind : char {
#define QUILLON_KIND_ENUMERATOR(name, letter) name = letter,
    QUILLON_FORMULA_KINDS(QUILLON_KIND_ENUMERATOR)
#undef QUILLON_KIND_ENUMERATOR
};

// Every kind once, in the order the usage text introduces them.
inline constexpr std::array kFormulaKinds = {
#define QUILLON_KIND_ITEM(name, letter) FormulaKind::name,
    QUILLON_FORMULA_KINDS(QUILLON_KIND_ITEM)
#undef QUILLON_KIND_ITEM
};

constexpr char LetterOf(FormulaKind kind)
{
    return static_cast<char>(kind);
}

// The kind a configuration line's first byte names: ASCII upper case only,
// as the users' files have it. Nothing for any other byte.
constexpr std::optional<FormulaKind> KindOfLetter(char letter)
{
    for (const FormulaKind kind : kFormulaKinds) {
        if (LetterOf(kind) == letter)
            return kind;
    }
    return std::nullopt;
}

} // namespace quillon
