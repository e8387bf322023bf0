# The sixteen formulas of convert-16.txt written out by hand in awk, as a
# person would without quillon-cli: the comparison for the conversion
# benchmark. Arithmetic is in double precision throughout, so the last digit
# of a cell can differ from quillon-cli, which rounds to single precision
# where the formulas say so.
#
# Usage: LC_ALL=C gawk -F, -f convert.awk convert-16.txt SOURCE > OUTPUT
#        (mawk likewise). The header lines are built from the configuration
# (names, units) and the source's own header (T/C units and memos), as the
# program does; every output line ends in CR LF.

function strip_cr(s) {
    sub(/\r$/, "", s)
    return s
}

function cell(v) {
    return sprintf("%f", v)
}

BEGIN {
    ORS = "\r\n"
    # Fixed geometry of the D and P rows: diagonal of the panel.
    d_diag = sqrt(910 * 910 + 2730 * 2730)
    p_diag = sqrt(1820 * 1820 + 2730 * 2730)
    sqrt2 = sqrt(2)
}

# First file: the configuration. Formula lines start at line 3; remember the
# fields that name and label each output channel.
FNR == NR {
    if (FNR < 3)
        next
    r = FNR - 3
    nf[r] = NF
    for (i = 1; i <= NF; i++)
        cf[r, i] = strip_cr($i)
    rows = r + 1
    next
}

# Second file: the source. Lines 2 to 4 are the header.
FNR <= 4 {
    for (i = 1; i <= NF; i++)
        hdr[FNR, i] = strip_cr($i)
    if (FNR == 4)
        print_header()
    next
}

function print_header(    r, k, ch, label, name, memo, unit, n_at, u_at) {
    for (r = 0; r < rows; r++) {
        k = substr(cf[r, 1], 1, 1)
        memo = ""
        if (k == "T" || k == "C") {
            ch = cf[r, 2] + 0
            unit = hdr[4, ch]
            if (nf[r] == 2) {
                name = hdr[2, ch]
            } else {
                name = cf[r, 3]
                memo = hdr[3, r + 1]
            }
        } else {
            # Field positions (0-based, as in the file's description) of name and unit.
            if (k == "V") { n_at = 8; u_at = 9 }
            else if (k == "N") { n_at = 14; u_at = 15 }
            else if (k == "M") { n_at = 6; u_at = 7 }
            else if (k == "X") { n_at = 11; u_at = 12 }
            else if (k == "Y") { n_at = 10; u_at = 11 }
            else if (k == "D") { n_at = 4; u_at = 5 }
            else if (k == "S") { n_at = 5; u_at = 6 }
            else if (k == "P") { n_at = 4; u_at = 0 }
            else { n_at = 3; u_at = 0 }
            name = cf[r, n_at + 1]
            unit = (u_at == 0) ? "rad" : cf[r, u_at + 1]
        }
        gsub(/ /, "", unit)
        label = (r == 0) ? "" : label ","
        label = label (r + 1) "CH"
        names = (r == 0) ? name : names "," name
        memos = (r == 0) ? memo : memos "," memo
        units = (r == 0) ? unit : units "," unit
    }
    print label
    print names
    print memos
    print units
}

{
    # M: quotient of two strains, 0 when the divisor is 0.
    q = $42 + 0
    m8 = (q == 0) ? 0 : $41 / q

    # X: zero denominator writes "0".
    den = $99 + $100
    x9 = (den == 0) ? "0" : cell(($1 - $2) / den * 43)

    # D: elongation of the diagonal of a 910 x 2730 panel.
    dl = $9 + 0
    d11 = sqrt(d_diag * d_diag + 2 * 910 * dl + dl * dl) - d_diag

    # P: corner rotation from the diagonal gauge.
    m = $81 + 0
    g = 1820 * 1820 + 2 * p_diag * m + m * m
    p12 = (g < 0) ? 0 : (sqrt(g) - 1820) / 2730

    # Q and R: arcsine as atan2, awk has no asin.
    x = ($82 + 0) / 300
    y = (sqrt2 + x * 0.5) * x
    q13 = atan2(y, sqrt(1 - y * y))
    x = ($83 + 0) / 423
    y = (1 + x) * (1 + x) - 1
    if (y > 1)
        y = 1
    r14 = atan2(y, sqrt(1 - y * y))

    printf "%f,%f,%f,%f,%f,%f,%f,%f,%s,%f,%f,%f,%f,%f,%f,%f\r\n", \
        $1, $9, -$2, ($9 - $10 + 0) / 1500, ($11 - 0.5) * 2, \
        ($12 - $13) / 200 - ($14 - $15) / 250, $1 * $9 * 0.001, m8, x9, \
        $1 * 0.5 + $2 * 0.5 + $3 * -0.25 + $4 * -0.25 + 0, d11, p12, q13, r14, \
        $93 * 2.5 + $94 * 2.0, $100
}
