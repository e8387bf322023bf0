// Names, memos and units are kept in text slots of at most 49 bytes of code
// page 932 text, as the files of the graphing program allow.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

inline constexpr std::size_t kTextSlotBytes = 49;

// True for a code page 932 lead byte (0x81-0x9F, 0xE0-0xFC): the first byte of
// a double-byte character, whose second byte may be any of 0x40-0xFC.
constexpr bool IsCp932LeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The text cut to at most 49 bytes at a character boundary: a double-byte
// character that would straddle byte 49 is left out whole.
std::string ToTextSlot(std::string_view text);

} // namespace quillon
