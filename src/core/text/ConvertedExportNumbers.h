// The converted export's way into the "%f" formatting of Numbers.cpp: it
// writes its cells straight into a line buffer, and the plot reads the
// cells' values without their text. Private to the core.
#pragma once

namespace quillon::detail {

// Writes printf "%f" of the value at `out` and returns the end of the text,
// or nullptr, with nothing written, when the value needs the general path of
// AppendFixed. The text is at most kFixed6FastBytes long.
char* WriteFixed6(char* out, double value);
inline constexpr int kFixed6FastBytes = 21; // a sign, 13 integer digits, the point and 6 decimals

// The number the text WriteFixed6 writes for the value reads back as, worked
// out without the text; false, with `read` untouched, where WriteFixed6
// takes the general path or the text has more than 15 significant digits.
bool ReadBackFixed6(double value, double& read);

} // namespace quillon::detail
