#include "TextSlot.h"

namespace quillon {

std::string ToTextSlot(std::string_view text)
{
    std::size_t length = 0;
    while (length < text.size()) {
        // A lead byte with no byte after it is a stray single byte.
        const std::size_t width
            = IsCp932LeadByte(static_cast<unsigned char>(text[length])) && length + 1 < text.size() ? 2 : 1;
        if (length + width > kTextSlotBytes)
            break;
        length += width;
    }
    return std::string(text.substr(0, length));
}

} // namespace quillon
