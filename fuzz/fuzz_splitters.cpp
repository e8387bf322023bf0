// Both field splitters on any bytes. SplitLine must give back the text up to
// the first line feed when its fields are joined with commas; SplitTrimmedLine
// must give exactly the fields of the byte-by-byte rule, none of them starting
// with a blank, tab or line feed or holding a comma or line feed.
#include "FuzzSupport.h"
#include "FieldSplit.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace quillon;
using namespace quillon::fuzz;

namespace {

std::string Join(const FieldList& fields, std::size_t count)
{
    std::string joined;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            joined.push_back(',');
        joined.append(fields[i]);
    }
    return joined;
}

// A field is a view into the text it came from.
bool InsideText(std::string_view field, std::string_view text)
{
    if (field.empty())
        return true;
    const auto* begin = text.data();
    return field.data() >= begin && field.data() + field.size() <= begin + text.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The list comes in holding fields of another line, as callers reuse it.
    static const std::string kEarlier = "earlier,line,with,several,fields";
    FieldList fields;
    SplitLine(kEarlier, fields);

    const std::size_t count = SplitLine(text, fields);
    QUILLON_FUZZ_CHECK(count == fields.size());
    const auto model = ModelSplitLine(text);
    QUILLON_FUZZ_CHECK(count == model.size(), text);
    if (!text.empty()) {
        const std::string upToLineFeed = text.substr(0, text.find('\n'));
        QUILLON_FUZZ_CHECK(Join(fields, count) == upToLineFeed, text);
    }
    for (std::size_t i = 0; i < count; ++i) {
        QUILLON_FUZZ_CHECK(fields[i] == model[i], text);
        QUILLON_FUZZ_CHECK(InsideText(fields[i], text));
    }
    QUILLON_FUZZ_CHECK(fields[count].empty());

    SplitLine(kEarlier, fields);
    const std::size_t trimmedCount = SplitTrimmedLine(text, fields);
    QUILLON_FUZZ_CHECK(trimmedCount == fields.size());
    const auto trimmedModel = ModelSplitTrimmedLine(text);
    QUILLON_FUZZ_CHECK(trimmedCount == trimmedModel.size(), text);
    for (std::size_t i = 0; i < trimmedCount; ++i) {
        const std::string_view field = fields[i];
        QUILLON_FUZZ_CHECK(field == trimmedModel[i], text);
        QUILLON_FUZZ_CHECK(InsideText(field, text));
        QUILLON_FUZZ_CHECK(field.find(',') == std::string_view::npos);
        QUILLON_FUZZ_CHECK(field.find('\n') == std::string_view::npos);
        if (!field.empty())
            QUILLON_FUZZ_CHECK(field.front() != ' ' && field.front() != '\t');
    }
    QUILLON_FUZZ_CHECK(fields[trimmedCount].empty());
    return 0;
}
