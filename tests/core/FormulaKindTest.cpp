// Every formula kind through the whole road a configuration line takes:
// loaded from its letter, listed, its channels found, evaluated, and written
// by the converted export. A kind added to the list without a row here fails
// the first test.
#include "FormulaKind.h"
#include "ConfigurationChannels.h"
#include "ConvertedExport.h"
#include "Formulas.h"
#include "FieldSplit.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace quillon {
namespace {

struct KindCase {
    FormulaKind kind;
    std::string line; // the configuration line
    std::string listed; // its formula text in the listing
    // In the order ChannelsOf gives them, since the vectors are compared element by element. The
    // first channel may not be 0 in any case here, nor may the second of M and S.
    std::vector<std::pair<int, bool>> channels; // channel and whether 0 may stand there
    std::string cell; // its cell for the data line below
};

// Channel k of the data line holds k; channel 9 holds 0.
constexpr const char* kDataLine = "1,2,3,4,5,6,7,8,0";

// Built on the first call and kept until the program ends, so both tests can hold references into
// it.
const std::vector<KindCase>& Cases()
{
    // The cells can be worked out by hand from the data line. V gives (5-8-12.4)/600 = -0.025667,
    // N gives (5-8)/200-(6-0)/250 = -0.039, X gives (5-8)/(6+0)*250 = -125 and S gives 1*2.5+2*2 =
    // 6.5. Channel 9 adds nothing to a sum, but the listing and the channel list must still name
    // it.
    static const std::vector<KindCase> cases = {
        { FormulaKind::PassThrough, "T,5", " = CH[5]", { { 5, false } }, "5.000000" },
        { FormulaKind::SignChange, "C,7,name", " = -CH[7]", { { 7, false } }, "-7.000000" },
        { FormulaKind::ScaledSum, "V,+,5,-,8,-12.4,/,600,a,rad", " = (+CH[5]-CH[8]-12.400)/600.",
            { { 5, false }, { 8, true } }, "-0.025667" },
        { FormulaKind::SumDifference, "N,+,5,-,8,/,200,-,+,6,-,9,/,250,a,rad",
            " = (+CH[5]-CH[8])/200-(+CH[6]-CH[9])/250",
            { { 5, false }, { 8, true }, { 6, false }, { 9, true } }, "-0.039000" },
        { FormulaKind::ProductQuotient, "M,3,/,4,*,2,a,b", " = (CH[3]/CH[4])*2.000000",
            { { 3, false }, { 4, false } }, "1.500000" },
        { FormulaKind::SumRatio, "X,+,5,-,8,+,6,+,9,*,250,a,b", " = (+CH[5]-CH[8])/(+CH[6]+CH[9])*250.",
            { { 5, false }, { 8, true }, { 6, false }, { 9, true } }, "-125.000000" },
        { FormulaKind::WeightedSum, "Y,1,2,2,-1,0,0,0,0,0.25,a,b", " = CH[1]*2.+CH[2]*(-1.)+0.25",
            { { 1, false }, { 2, true }, { 0, true }, { 0, true } }, "0.250000" },
        { FormulaKind::DiagonalElongation, "D,1,910,2730,a,mm",
            " = CH[1]\x82\xC6\x95\x9D"
            "910.0mm\x81\x43\x8D\x82\x82\xB3"
            "2730.0mm\x82\xA9\x82\xE7\x8A\xB7\x8E\x5A"
            "\x82\xB5\x82\xBD\x91\xCE\x8A\x70\x90\xFC\x90\x4C\x82\xD1",
            { { 1, false } }, "0.316406" },
        { FormulaKind::DiagonalRotation, "P,5,1820,2730,a",
            " = CH[5]\x82\xC6\x95\x9D"
            "1820.0mm\x81\x43\x8D\x82\x82\xB3"
            "2730.0mm\x82\xA9\x82\xE7\x8A\xB7\x8E\x5A"
            "\x82\xB5\x82\xBD\x89\xF1\x93\x5D\x8A\x70",
            { { 5, false } }, "0.003296" },
        { FormulaKind::LegRotation, "Q,1,300,a",
            " = CH[1]\x82\xC6\x93\xF1\x93\x99\x95\xD3\x8E\x4F\x8A\x70\x8C\x60\x93\x99\x95\xD3\x92\xB7"
            "300.0mm\x82\xA9\x82\xE7\x8A\xB7\x8E\x5A\x82\xB5\x82\xBD\x89\xF1\x93\x5D\x8A\x70",
            { { 1, false } }, "0.004720" },
        { FormulaKind::HypotenuseRotation, "R,1,423,a",
            " = CH[1]\x82\xC6\x93\xF1\x93\x99\x95\xD3\x8E\x4F\x8A\x70\x8C\x60\x8E\xCE\x95\xD3\x92\xB7"
            "423.0mm\x82\xA9\x82\xE7\x8A\xB7\x8E\x5A\x82\xB5\x82\xBD\x89\xF1\x93\x5D\x8A\x70",
            { { 1, false } }, "0.004734" },
        { FormulaKind::StoreyShear, "S,1,2.5,2,2,a,kN", " = CH[1]*(2.50000)+CH[2]*(2.00000)",
            { { 1, false }, { 2, false } }, "6.500000" },
    };
    return cases;
}

// The count has to agree with kDataLine, with the header written for the source file and with the
// 9 handed to ExportConvertedFile. Channel 1 is at index 0 of each list.
ChannelTable NineChannels()
{
    ChannelTable table;
    table.DataChannelCount = 9;
    for (int k = 1; k <= 9; ++k) {
        table.PointName.push_back("name" + std::to_string(k));
        table.ChannelMemo.push_back("memo" + std::to_string(k));
        table.ChannelUnit.push_back("unit" + std::to_string(k));
    }
    return table;
}

TEST(FormulaKinds, EachKindHasOneCaseAndOneLetter)
{
    for (const FormulaKind kind : kFormulaKinds) {
        SCOPED_TRACE(std::string(1, LetterOf(kind)));
        const auto& cases = Cases();
        // Counting, rather than finding, also catches a kind that was given two cases.
        EXPECT_EQ(
            std::count_if(cases.begin(), cases.end(), [kind](const KindCase& c) { return c.kind == kind; }),
            1);
    }
    // Exactly the twelve upper-case letters name a kind, each its own.
    std::string letters;
    // An int counter, because a char cannot reach 256 and the loop would not end.
    for (int byte = 0; byte < 256; ++byte) {
        const char letter = static_cast<char>(byte);
        if (const auto kind = KindOfLetter(letter)) {
            EXPECT_EQ(LetterOf(*kind), letter);
            letters += letter;
        }
    }
    // Letters are collected in byte order, so the expected string is alphabetical, and a
    // lower-case letter that named a kind would show up behind it.
    EXPECT_EQ(letters, "CDMNPQRSTVXY");
}

TEST(FormulaKinds, EveryKindLoadsListsReadsItsChannelsAndConverts)
{
    const test::TempDir folder;
    const std::filesystem::path config = folder.path() / "config.txt";
    const std::filesystem::path source = folder.path() / "source.csv";
    const std::filesystem::path output = folder.path() / "out.csv";
    test::WriteFileBytes(
        source, std::string("1CH,2CH,3CH,4CH,5CH,6CH,7CH,8CH,9CH\r\nn\r\nm\r\nu\r\n") + kDataLine + "\r\n");
    FieldList fields;
    SplitTrimmedLine(kDataLine, fields);

    for (const KindCase& c : Cases()) {
        SCOPED_TRACE(c.line);
        // The file is written anew for each kind with a single formula line, which is why one row
        // is expected back and row 0 is the one looked at.
        test::WriteFileBytes(config, test::kConfigurationMagic + "\r\nmemo\r\n" + c.line + "\r\n");
        const ConfigurationResult loaded = LoadConfiguration(config, NineChannels());
        // The text behind << is evaluated only when the assertion fails, that is when an error is
        // present, so the dereference never meets an empty one.
        ASSERT_FALSE(loaded.error) << loaded.error->text;
        ASSERT_EQ(loaded.table.size(), 1u);
        const FormulaRow& row = loaded.table[0];
        EXPECT_EQ(row.Kind, c.kind);

        EXPECT_EQ(loaded.listing.at(0)[3], c.listed);

        std::vector<std::pair<int, bool>> channels;
        for (const detail::ChannelUse& use : detail::ChannelsOf(row))
            channels.emplace_back(use.number, use.optional);
        EXPECT_EQ(channels, c.channels);

        // Starts empty on each pass because AppendResultCell adds to what is there.
        std::string cell;
        AppendResultCell(cell, EvaluateFormula(row, fields));
        EXPECT_EQ(cell, c.cell);

        // Runs the same loaded row over the source file, so the exported cell must match the one
        // evaluated directly above.
        const ExportResult exported
            = ExportConvertedFile(source, 9, loaded.table, OutputTarget::File(output));
        ASSERT_EQ(exported.status, ExportStatus::Done);
        const std::string written = test::ReadFileBytes(output);
        // The search starts at the carriage return of the last line, one before its line feed, and
        // so finds the line feed that ends the line above. What follows is the whole last line,
        // which must be this one cell and its line end.
        EXPECT_EQ(written.substr(written.rfind('\n', written.size() - 2) + 1), c.cell + "\r\n");
    }
}

} // namespace
} // namespace quillon
