#include "Configuration.h"

#include "ConfigurationChannels.h"
#include "FieldSplit.h"
#include "FormulaDescription.h"
#include "LineReader.h"
#include "Numbers.h"
#include "TextSlot.h"

#include <algorithm>
#include <string_view>

namespace quillon {

namespace detail {

ChannelUses ChannelsOf(const FormulaRow& row)
{
    ChannelUses result;
    const auto add = [&result](std::int32_t number, bool optional) {
        result.uses[result.count++] = { number, optional };
    };
    switch (row.Kind) {
    case FormulaKind::PassThrough:
    case FormulaKind::SignChange:
    case FormulaKind::DiagonalElongation:
    case FormulaKind::DiagonalRotation:
    case FormulaKind::LegRotation:
    case FormulaKind::HypotenuseRotation:
        add(row.Ch1, false);
        break;
    case FormulaKind::StoreyShear:
    case FormulaKind::ProductQuotient:
        add(row.Ch1, false);
        add(row.Ch2, false);
        break;
    case FormulaKind::ScaledSum:
        add(row.Ch1, false);
        add(row.Ch2, true);
        break;
    case FormulaKind::SumDifference:
    case FormulaKind::SumRatio:
        add(row.Ch1, false);
        add(row.Ch2, true);
        add(row.Ch3, false);
        add(row.Ch4, true);
        break;
    case FormulaKind::WeightedSum:
        add(row.Ch1, false);
        add(row.Ch2, true);
        add(row.Ch3, true);
        add(row.Ch4, true);
        break;
    }
    return result;
}

} // namespace detail

namespace {

// "構成ファイル" in code page 932. Its second byte, 5C, is the code of the
// backslash and is compared like any other byte.
constexpr std::string_view kMagic = "\x8D\x5C\x90\xAC\x83\x74\x83\x40\x83\x43\x83\x8B";

// The unit of the rotation angles of P, Q and R.
constexpr std::string_view kRadian = "rad";

char FirstByte(std::string_view field)
{
    return field.empty() ? '\0' : field.front();
}

bool IsWholeSign(std::string_view field)
{
    return field == "+" || field == "-";
}
bool IsWholeOperator(std::string_view field)
{
    return field == "*" || field == "/";
}
bool IsMultiplyOrDivide(char op)
{
    return op == '*' || op == '/';
}
bool IsPlusOrMinus(char op)
{
    return op == '+' || op == '-';
}

float ReadCoefficient(std::string_view field)
{
    return ToSingle(ReadReal(field));
}

// A slot of the channel table; a table shorter than its count reads empty.
std::string SlotOf(const std::vector<std::string>& slots, std::int64_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= slots.size())
        return std::string();
    return ToTextSlot(slots[static_cast<std::size_t>(index)]);
}

// One formula line read into a row. The fields a line lacks read as empty
// texts, so a missing sign or operator fails its test and a missing channel
// reads 0.
class FormulaLine {
public:
    FormulaLine(const FieldList& fields, std::size_t fieldCount, int row, const ChannelTable& channels)
        : fields_(fields)
        , fieldCount_(fieldCount)
        , row_(row)
        , lineNumber_(row + 3)
        , channels_(channels)
    {
    }

    // The first failing test's message, in the kind's order of tests.
    std::optional<Message> Read(FormulaRow& r) const
    {
        switch (r.Kind) {
        case FormulaKind::PassThrough:
        case FormulaKind::SignChange:
            return ReadPassThrough(r);
        case FormulaKind::ScaledSum:
            return ReadV(r);
        case FormulaKind::SumDifference:
            return ReadN(r);
        case FormulaKind::ProductQuotient:
            return ReadM(r);
        case FormulaKind::SumRatio:
            return ReadX(r);
        case FormulaKind::WeightedSum:
            return ReadY(r);
        case FormulaKind::DiagonalElongation:
        case FormulaKind::DiagonalRotation:
            return ReadRectangle(r);
        case FormulaKind::LegRotation:
        case FormulaKind::HypotenuseRotation:
            return ReadTriangle(r);
        case FormulaKind::StoreyShear:
            return ReadS(r);
        }
        return FormatError();
    }

private:
    std::string_view Field(std::size_t index) const { return fields_[index]; }
    std::int32_t Channel(std::size_t index) const { return ReadInteger(Field(index)); }
    float Coefficient(std::size_t index) const { return ReadCoefficient(Field(index)); }
    std::string Text(std::size_t index) const { return ToTextSlot(Field(index)); }

    // A channel must name a data column of the loaded file; a position that
    // may be empty also takes 0. A number below that names no column at all
    // and is refused like one beyond the file.
    std::optional<Message> TestChannel(std::int32_t number, bool optional) const
    {
        if (!detail::ChannelFits({ number, optional }, channels_.DataChannelCount))
            return messages::ChannelError();
        return std::nullopt;
    }

    std::optional<Message> FormatError() const { return messages::FormatError(lineNumber_); }

    // A divisor of 0 would give an infinity or not-a-number in every line of
    // the converted file; the line is refused as malformed instead.
    std::optional<Message> TestDivisor(float coefficient) const
    {
        if (coefficient == 0.0f)
            return FormatError();
        return std::nullopt;
    }

    std::optional<Message> ReadPassThrough(FormulaRow& r) const
    {
        r.Ch1 = Channel(1);
        if (auto error = TestChannel(r.Ch1, false))
            return error;
        const std::int64_t slot = std::int64_t { r.Ch1 } - 1;
        r.FormulaUnit = SlotOf(channels_.ChannelUnit, slot);
        if (fieldCount_ == 2) {
            // "T,5": the channel's own name; the memo is left as it is.
            r.FormulaName = SlotOf(channels_.PointName, slot);
        } else {
            r.FormulaName = Text(2);
            // The memo comes from the data column at the row's own position,
            // not from the channel passed through: the converted file keeps the
            // memo line of the source's first columns. A row beyond the loaded
            // file's columns has none.
            r.FormulaMemo
                = row_ < channels_.DataChannelCount ? SlotOf(channels_.ChannelMemo, row_) : std::string();
        }
        return std::nullopt;
    }

    std::optional<Message> ReadV(FormulaRow& r) const
    {
        if (!IsWholeSign(Field(1)))
            return FormatError();
        r.Sign1 = Field(1).front();
        r.Ch1 = Channel(2);
        if (auto error = TestChannel(r.Ch1, false))
            return error;
        if (!IsWholeSign(Field(3)))
            return FormatError();
        r.Sign2 = Field(3).front();
        r.Ch2 = Channel(4);
        if (auto error = TestChannel(r.Ch2, true))
            return error;
        r.Coef1 = Coefficient(5);
        if (!IsWholeOperator(Field(6)))
            return FormatError();
        r.Op1 = Field(6).front();
        r.Coef2 = Coefficient(7);
        r.FormulaName = Text(8);
        r.FormulaUnit = Text(9);
        if (r.Op1 == '/')
            return TestDivisor(r.Coef2);
        return std::nullopt;
    }

    std::optional<Message> ReadN(FormulaRow& r) const
    {
        r.Sign1 = FirstByte(Field(1));
        r.Ch1 = Channel(2);
        r.Sign2 = FirstByte(Field(3));
        r.Ch2 = Channel(4);
        r.Op1 = FirstByte(Field(5));
        r.Coef6 = Coefficient(6);
        r.Op2 = FirstByte(Field(7));
        r.Sign3 = FirstByte(Field(8));
        r.Ch3 = Channel(9);
        r.Sign4 = FirstByte(Field(10));
        r.Ch4 = Channel(11);
        r.Op3 = FirstByte(Field(12));
        r.Coef7 = Coefficient(13);
        r.FormulaName = Text(14);
        r.FormulaUnit = Text(15);
        if (auto error = TestFourChannels(r))
            return error;
        if (!IsMultiplyOrDivide(r.Op1) || !IsPlusOrMinus(r.Op2) || !IsMultiplyOrDivide(r.Op3))
            return FormatError();
        if (r.Op1 == '/') {
            if (auto error = TestDivisor(r.Coef6))
                return error;
        }
        if (r.Op3 == '/')
            return TestDivisor(r.Coef7);
        return std::nullopt;
    }

    std::optional<Message> ReadM(FormulaRow& r) const
    {
        // M keeps the operator between the channels in Op2, the one with its
        // constant in Op3.
        r.Ch1 = Channel(1);
        r.Op2 = FirstByte(Field(2));
        r.Ch2 = Channel(3);
        r.Op3 = FirstByte(Field(4));
        r.Coef6 = Coefficient(5);
        r.FormulaName = Text(6);
        r.FormulaUnit = Text(7);
        if (auto error = TestChannel(r.Ch1, false))
            return error;
        if (auto error = TestChannel(r.Ch2, false))
            return error;
        if (!IsMultiplyOrDivide(r.Op2) || !IsMultiplyOrDivide(r.Op3))
            return FormatError();
        if (r.Op3 == '/')
            return TestDivisor(r.Coef6);
        return std::nullopt;
    }

    std::optional<Message> ReadX(FormulaRow& r) const
    {
        r.Sign1 = FirstByte(Field(1));
        r.Ch1 = Channel(2);
        r.Sign2 = FirstByte(Field(3));
        r.Ch2 = Channel(4);
        r.Sign3 = FirstByte(Field(5));
        r.Ch3 = Channel(6);
        r.Sign4 = FirstByte(Field(7));
        r.Ch4 = Channel(8);
        r.Op1 = FirstByte(Field(9));
        r.Coef6 = Coefficient(10);
        r.FormulaName = Text(11);
        r.FormulaUnit = Text(12);
        if (auto error = TestFourChannels(r))
            return error;
        if (!IsMultiplyOrDivide(r.Op1))
            return FormatError();
        if (r.Op1 == '/')
            return TestDivisor(r.Coef6);
        return std::nullopt;
    }

    std::optional<Message> ReadY(FormulaRow& r) const
    {
        r.Ch1 = Channel(1);
        r.Coef6 = Coefficient(2);
        r.Ch2 = Channel(3);
        r.Coef7 = Coefficient(4);
        r.Ch3 = Channel(5);
        r.Coef3 = Coefficient(6);
        r.Ch4 = Channel(7);
        r.Coef2 = Coefficient(8);
        r.Coef1 = Coefficient(9);
        r.FormulaName = Text(10);
        r.FormulaUnit = Text(11);
        return TestFourChannels(r);
    }

    std::optional<Message> ReadRectangle(FormulaRow& r) const
    {
        r.Ch1 = Channel(1);
        r.Coef6 = Coefficient(2);
        r.Coef7 = Coefficient(3);
        r.FormulaName = Text(4);
        if (r.Kind == FormulaKind::DiagonalElongation)
            r.FormulaUnit = Text(5);
        else
            r.FormulaUnit = kRadian;
        if (auto error = TestChannel(r.Ch1, false))
            return error;
        if (r.Kind == FormulaKind::DiagonalRotation)
            return TestDivisor(r.Coef7); // the height
        return std::nullopt;
    }

    std::optional<Message> ReadTriangle(FormulaRow& r) const
    {
        r.Ch1 = Channel(1);
        r.Coef3 = Coefficient(2);
        r.FormulaName = Text(3);
        r.FormulaUnit = kRadian;
        if (auto error = TestChannel(r.Ch1, false))
            return error;
        return TestDivisor(r.Coef3);
    }

    std::optional<Message> ReadS(FormulaRow& r) const
    {
        r.Ch1 = Channel(1);
        r.Coef4 = Coefficient(2);
        r.Ch2 = Channel(3);
        r.Coef5 = Coefficient(4);
        r.FormulaName = Text(5);
        r.FormulaUnit = Text(6);
        if (auto error = TestChannel(r.Ch1, false))
            return error;
        return TestChannel(r.Ch2, false);
    }

    // N, X and Y: every channel position in order.
    std::optional<Message> TestFourChannels(const FormulaRow& r) const
    {
        for (const detail::ChannelUse& use : detail::ChannelsOf(r)) {
            if (auto error = TestChannel(use.number, use.optional))
                return error;
        }
        return std::nullopt;
    }

    const FieldList& fields_;
    std::size_t fieldCount_;
    int row_;
    int lineNumber_;
    const ChannelTable& channels_;
};

ConfigurationResult Refusal(Message message)
{
    ConfigurationResult result;
    result.error = std::move(message);
    return result;
}

} // namespace

bool IsConfigurationFile(const std::filesystem::path& path)
{
    LineReader reader;
    std::string_view line;
    if (!reader.Open(path) || !reader.Next(line))
        return false;
    FieldList fields;
    SplitLine(line, fields);
    return fields[0] == kMagic;
}

ConfigurationResult LoadConfiguration(const std::filesystem::path& path, const ChannelTable& channels)
{
    LineReader reader;
    if (!reader.Open(path))
        return Refusal(messages::ConfigurationOpenFailed(path));

    // A read that fails halfway through leaves a table that is not the
    // file's: it is refused like a file that cannot be opened.
    const auto readFailed = [&] { return Refusal(messages::ConfigurationOpenFailed(path)); };

    FieldList fields;
    std::string_view line;
    if (!reader.Next(line)) {
        if (reader.Failed())
            return readFailed();
        return Refusal(messages::FormatError(1));
    }
    SplitLine(line, fields);
    if (fields[0] != kMagic)
        return Refusal(messages::FormatError(1));

    // The new table is built aside, from an empty one, and handed back only
    // when the whole file has been read: a failed load leaves the caller's
    // table, listing and conversion as they were.
    ConfigurationResult result;
    if (reader.Next(line)) {
        SplitLine(line, fields);
        result.memo = std::string(fields[0]);
        int row = 0;
        while (reader.Next(line)) {
            // Tested before anything else is done with the line, so an empty
            // 2001st line is too many as well.
            if (row == kMaxFormulas)
                return Refusal(messages::TooManyFormulas());
            const std::size_t fieldCount = SplitLine(line, fields);
            const std::optional<FormulaKind> kind = KindOfLetter(FirstByte(fields[0]));
            if (!kind)
                return Refusal(messages::FormatError(row + 3));
            FormulaRow formula;
            formula.Kind = *kind;
            const FormulaLine reading(fields, fieldCount, row, channels);
            if (auto error = reading.Read(formula))
                return Refusal(std::move(*error));
            result.table.push_back(std::move(formula));
            ++row;
        }
    }
    if (reader.Failed())
        return readFailed();
    result.listing = DescribeFormulas(result.table);
    return result;
}

std::int32_t HighestChannel(const FormulaTable& table)
{
    std::int32_t highest = 0;
    for (const FormulaRow& row : table) {
        for (const detail::ChannelUse& use : detail::ChannelsOf(row))
            highest = std::max(highest, use.number);
    }
    return highest;
}

} // namespace quillon
