// The converted export's way into the "%f" formatting of Numbers.cpp: it
// writes its cells straight into a line buffer. Private to the core.
#pragma once

namespace quillon::detail {

// Writes printf "%f" of the value at `out` and returns the end of the text,
// or nullptr, with nothing written, when the value needs the general path of
// AppendFixed. It fills 32 bytes at `out` whatever the text's length, so
// those must be writable; the bytes behind the returned end are scratch.
char* WriteFixed6(char* out, double value);

} // namespace quillon::detail
