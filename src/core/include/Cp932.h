// Showing the code page 932 texts of the files on a UTF-8 terminal. The
// files themselves are never re-encoded: only a text a person reads is
// decoded, and nothing is ever encoded back.
#pragma once

#include <string>
#include <string_view>

namespace quillon {

// The text decoded with Microsoft's code page 932 table, as UTF-8. 0x5C is
// the backslash and 0x7E the tilde (not yen sign and overline); 81 60 is
// "～" (U+FF5E); the NEC and IBM extensions (①, ㈱, 髙, ...) are decoded;
// A1-DF are the half-width katakana. A byte or pair that is no character
// becomes U+FFFD: a lead byte at the end of the text, or followed by a byte
// that cannot end a pair, gives U+FFFD and that byte is read again on its
// own, so an ASCII comma or letter after a stray lead byte is never lost.
std::string Cp932ToUtf8(std::string_view text);

// Whether the bytes are well-formed UTF-8 (RFC 3629): no stray continuation
// bytes, no overlong forms, no surrogates, nothing above U+10FFFF. Telling
// the two encodings apart is guesswork only for texts that are both.
bool IsUtf8(std::string_view text);

} // namespace quillon
