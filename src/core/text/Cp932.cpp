/*
 * Turns code page 932 bytes into UTF-8 and tells whether bytes are already well-formed UTF-8. The
 * decoder walks the text once, sending each ASCII byte straight to the output and looking the
 * others up in the included tables, singly or as a lead and trail pair. Malformed or unassigned
 * input never stops it: a replacement character goes out and decoding resumes at the next usable
 * byte. The UTF-8 check is separate and uses no table.
 */
#include "Cp932.h"

#include "TextSlot.h"

namespace quillon {

namespace {

#include "Cp932Table.inc"

constexpr char16_t kReplacement = 0xFFFD;

// Index of a second byte in a row of the pair table: 40-7E, then 80-FC; -1
// for a byte that cannot end a pair.
int TrailIndex(unsigned char byte)
{
    // 7F ends no pair, so the 63 values from 40 to 7E are followed directly by 80, which gets
    // index 63; FC gets 187, making 188 columns in a row.
    if (byte >= 0x40 && byte <= 0x7E)
        return byte - 0x40;
    if (byte >= 0x80 && byte <= 0xFC)
        return byte - 0x80 + 63;
    return -1;
}

// Row of the pair table for a lead byte. The gap between 9F and E0 is closed up: 9F gives 30 and
// E0 gives 31. The byte must already have passed IsCp932LeadByte, since nothing is checked here.
int LeadIndex(unsigned char byte)
{
    return byte <= 0x9F ? byte - 0x81 : byte - 0xE0 + 31;
}

void AppendUtf8(std::string& out, char16_t code)
{
    // Every character of code page 932 lies in the Basic Multilingual Plane
    // and none is a surrogate, so three bytes are the most one needs.
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        // For example, U+3042 is written as E3 81 82.
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

} // namespace

std::string Cp932ToUtf8(std::string_view text)
{
    std::string out;
    // A pair of two bytes becomes at most three, hence half as much again; single bytes that need
    // three can still make the string grow.
    out.reserve(text.size() + text.size() / 2);
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out.push_back(static_cast<char>(byte));
            ++i;
            continue;
        }
        if (!IsCp932LeadByte(byte)) {
            AppendUtf8(out, kCp932SingleByte[byte]);
            ++i;
            continue;
        }
        // A lead byte at the very end of the text gets -1 as well, so the byte behind it is never
        // read.
        const int trail = i + 1 < text.size() ? TrailIndex(static_cast<unsigned char>(text[i + 1])) : -1;
        // Only the lead byte is given up. The byte after it is decoded afresh, so a line feed or
        // comma behind a stray lead byte survives.
        if (trail < 0) {
            AppendUtf8(out, kReplacement);
            ++i;
            continue;
        }
        const char16_t code = kCp932DoubleByte[LeadIndex(byte) * 188 + trail];
        if (code != 0) {
            AppendUtf8(out, code);
            i += 2;
        } else if (static_cast<unsigned char>(text[i + 1]) < 0x80) {
            // An unassigned pair whose second byte is ASCII: keep that byte.
            AppendUtf8(out, kReplacement);
            ++i;
        } else {
            AppendUtf8(out, kReplacement);
            i += 2;
        }
    }
    return out;
}

// True when the whole text is well-formed UTF-8, which includes empty and plain ASCII text.
bool IsUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        // Bounds for the second byte, narrowed below for four lead bytes: E0 and F0 would
        // otherwise allow overlong forms, ED surrogates, and F4 values above U+10FFFF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text makes the whole text fail.
        if (i + length > text.size())
            return false;
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high)
            return false;
        for (std::size_t k = 2; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < 0x80 || next > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

} // namespace quillon
