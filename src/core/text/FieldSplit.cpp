/*
 * Splits text at commas into a caller's list, which is emptied first, and returns the number of
 * fields. The two functions differ in what they keep: one takes the first line exactly as it
 * stands, the other skips white space before fields and reads on past line feeds. They also count
 * empty fields differently, so one cannot stand in for the other.
 */
#include "FieldSplit.h"

#include <cstring>

namespace quillon {

std::size_t SplitLine(std::string_view text, FieldList& fields)
{
    fields.clear();
    // Empty text has no field, while a lone line feed gives one empty field.
    if (text.empty())
        return 0;
    // Nothing after the first line feed belongs to the line.
    if (const void* lineFeed = std::memchr(text.data(), '\n', text.size()))
        text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(lineFeed) - text.data()));
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            // The rest is a field even when empty: "a," gives two fields.
            fields.push_back(text.substr(start));
            return fields.size();
        }
        fields.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

// White space behind a field's text stays in it: " a ,,b" gives "a ", an empty field and "b". A
// comma at the end adds no field, so "a," gives one.
std::size_t SplitTrimmedLine(std::string_view text, FieldList& fields)
{
    fields.clear();
    bool insideField = false;
    std::size_t fieldStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char byte = text[i];
        if (insideField) {
            // The separator is consumed with the field it ends, so only a further comma before any
            // text makes an empty field.
            if (byte == ',' || byte == '\n') {
                fields.push_back(text.substr(fieldStart, i - fieldStart));
                insideField = false;
            }
        } else if (byte == ',') {
            fields.push_back(std::string_view {});
        } else if (byte != ' ' && byte != '\t' && byte != '\n') {
            insideField = true;
            fieldStart = i;
        }
    }
    if (insideField)
        fields.push_back(text.substr(fieldStart));
    return fields.size();
}

} // namespace quillon
