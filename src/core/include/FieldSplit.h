// Cutting one text line into comma-separated fields.
//
// Lines are code page 932 bytes. No second byte of a double-byte character
// is a comma, blank, tab or line feed, so a byte-wise cut never splits a
// Japanese character. There is no quoting: a field never holds a comma.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quillon {

// The fields of the line split last. Fields are views into the text given to
// the splitter and stay valid only as long as that text does. A field the
// line does not have reads as an empty text: nothing from an earlier, longer
// line ever shows through.
class FieldList {
public:
    std::size_t size() const { return fields_.size(); }
    std::string_view operator[](std::size_t index) const
    {
        return index < fields_.size() ? fields_[index] : std::string_view {};
    }
    void clear() { fields_.clear(); }
    void push_back(std::string_view field) { fields_.push_back(field); }
    void reserve(std::size_t count) { fields_.reserve(count); }

private:
    std::vector<std::string_view> fields_;
};

// Cuts at every comma up to the first line feed (or the end of the text) and
// keeps every byte of every field, blanks, tabs and carriage returns
// included. Returns the number of fields: 0 for an empty text, otherwise the
// commas before the first line feed plus one. A line feed alone gives one
// empty field. Lines of any length and any number of fields are split whole.
std::size_t SplitLine(std::string_view text, FieldList& fields);

// Drops blanks, tabs and line feeds in front of each field; blanks and tabs
// inside a field and at its end stay. A line feed ends a field like a comma
// but does not end the split. A comma at the start or after another comma
// gives an empty field; a comma followed only by blanks, tabs and line feeds
// adds none. Returns the number of fields (0 for an empty or blank text).
std::size_t SplitTrimmedLine(std::string_view text, FieldList& fields);

} // namespace quillon
