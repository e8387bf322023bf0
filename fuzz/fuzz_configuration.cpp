// The configuration loader on any file, against a data header of a few
// channels. A load either gives one of the configuration messages (with a
// line number the file has, never line 2) or a table that keeps the
// invariant the conversion relies on: known kinds, channels within the data
// file, operators within their sets, texts within their slots. The listing
// must be that of DescribeFormulas, and every row must evaluate on any line.
#include "Configuration.h"
#include "ConvertedExport.h"
#include "DataFile.h"
#include "FormulaDescription.h"
#include "Formulas.h"
#include "FuzzSupport.h"
#include "Messages.h"
#include "FieldSplit.h"
#include "TextSlot.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace quillon;
using namespace quillon::fuzz;

namespace {

bool In(char byte, std::string_view set)
{
    return byte != '\0' && set.find(byte) != std::string_view::npos;
}

ChannelTable MakeChannels(int count)
{
    ChannelTable table;
    table.DataChannelCount = count;
    for (int i = 0; i < count; ++i) {
        table.PointName.push_back("P" + std::to_string(i + 1));
        // "荷重" and "変位" (load, displacement) in code page 932.
        table.ChannelMemo.push_back(i % 2 ? "\x89\xD7\x8F\x64" : "\x95\xCF\x88\xCA");
        table.ChannelUnit.push_back(i % 2 ? "kN" : "mm");
    }
    return table;
}

void CheckRow(const FormulaRow& row, int channels)
{
    QUILLON_FUZZ_CHECK(KindOfLetter(LetterOf(row.Kind)) == row.Kind);
    QUILLON_FUZZ_CHECK(row.FormulaName.size() <= kTextSlotBytes);
    QUILLON_FUZZ_CHECK(row.FormulaUnit.size() <= kTextSlotBytes);
    QUILLON_FUZZ_CHECK(row.FormulaMemo.size() <= kTextSlotBytes);
    const std::int32_t used[4] = { row.Ch1, row.Ch2, row.Ch3, row.Ch4 };
    for (std::int32_t channel : used)
        QUILLON_FUZZ_CHECK(channel <= channels, "a channel beyond the data file passed");
    switch (row.Kind) {
    case FormulaKind::ScaledSum:
        QUILLON_FUZZ_CHECK(In(row.Sign1, "+-") && In(row.Sign2, "+-") && In(row.Op1, "*/"));
        break;
    case FormulaKind::SumDifference:
        QUILLON_FUZZ_CHECK(In(row.Op1, "*/") && In(row.Op2, "+-") && In(row.Op3, "*/"));
        break;
    case FormulaKind::ProductQuotient:
        QUILLON_FUZZ_CHECK(In(row.Op2, "*/") && In(row.Op3, "*/"));
        break;
    case FormulaKind::SumRatio:
        QUILLON_FUZZ_CHECK(In(row.Op1, "*/"));
        break;
    case FormulaKind::PassThrough:
    case FormulaKind::SignChange:
    case FormulaKind::WeightedSum:
    case FormulaKind::DiagonalElongation:
    case FormulaKind::DiagonalRotation:
    case FormulaKind::LegRotation:
    case FormulaKind::HypotenuseRotation:
    case FormulaKind::StoreyShear:
        break; // no operator to test
    }
}

// The loader's messages, each with a line number the file can have.
bool IsConfigurationMessage(const Message& message, std::size_t lineCount, const std::filesystem::path& path)
{
    if (message == messages::TooManyFormulas() || message == messages::ChannelError()
        || message == messages::ConfigurationOpenFailed(path))
        return true;
    if (message == messages::FormatError(1))
        return true;
    for (std::size_t line = 3; line <= lineCount; ++line) {
        if (message == messages::FormatError(static_cast<int>(line)))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes bytes(data, size);
    const int channels = bytes.Take() % 8 + 1;
    const std::string_view file = bytes.Rest();
    const std::filesystem::path path = Scratch::Get() / "config.txt";
    WriteFileBytes(path, file);
    const std::vector<std::string> lines = ModelLines(file);

    const ConfigurationResult result = LoadConfiguration(path, MakeChannels(channels));
    if (result.error) {
        QUILLON_FUZZ_CHECK(IsConfigurationMessage(*result.error, lines.size(), path), result.error->text);
        QUILLON_FUZZ_CHECK(result.table.empty() && result.listing.empty());
        return 0;
    }
    QUILLON_FUZZ_CHECK(!lines.empty(), "a file without a first line was accepted");
    QUILLON_FUZZ_CHECK(result.table.size() <= static_cast<std::size_t>(kMaxFormulas));
    QUILLON_FUZZ_CHECK(result.table.size() + 2 == std::max<std::size_t>(lines.size(), 2));
    QUILLON_FUZZ_CHECK(ModelSplitLine(lines[0])[0] == kConfigurationMagic);
    const std::string memo
        = lines.size() > 1 && !lines[1].empty() ? ModelSplitLine(lines[1])[0] : std::string();
    QUILLON_FUZZ_CHECK(result.memo == memo, result.memo);
    for (const FormulaRow& row : result.table)
        CheckRow(row, channels);
    QUILLON_FUZZ_CHECK(HighestChannel(result.table) <= channels);
    QUILLON_FUZZ_CHECK(result.listing == DescribeFormulas(result.table));

    // Every line of the file, as a data line, through every row.
    FieldList fields;
    std::string cells;
    for (const std::string& line : lines) {
        SplitTrimmedLine(line, fields);
        for (const FormulaRow& row : result.table) {
            const FormulaResult value = EvaluateFormula(row, fields);
            QUILLON_FUZZ_CHECK(value || row.Kind == FormulaKind::SumRatio);
            cells.clear();
            AppendResultCell(cells, value);
            QUILLON_FUZZ_CHECK(!cells.empty() && cells.find_first_of(",\r\n") == std::string::npos);
        }
    }
    return 0;
}
