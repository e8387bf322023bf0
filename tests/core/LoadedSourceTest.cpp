// A source opened for a job, its configuration, and the names its series are
// shown under (the plot window and quillon-cli plot draw with these).
#include "LoadedSource.h"
#include "Cp932.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

using test::kConfigurationMagic;
using test::TempDir;
using test::WriteFileBytes;

// Code page 932: "載荷点荷重" (load at the loading point), "変位" (displacement),
// "層せん断力" (storey shear), and the ideographic space 81 40.
const std::string kLoad = "\x8D\xDA\x89\xD7\x93\x5F\x89\xD7\x8F\x64";
const std::string kDisplacement = "\x95\xCF\x88\xCA";
const std::string kShear = "\x91\x77\x82\xB9\x82\xF1\x92\x66\x97\xCD";
const std::string kIdeographicSpace = "\x81\x40";

// Channel 1 has a name padded with an ideographic space; channel 2 no name
// but a label; channel 3 neither; channel 4 the same name as formula row 1.
std::string DataFile()
{
    return "1CH,2CH, ,4CH\r\n" + kIdeographicSpace + kLoad + " ,, ," + kShear + "\r\n,,,\r\n kN ,mm,,kN\r\n"
        + "1,2,3,4\r\n";
}

class LoadedSourceTest : public testing::Test {
protected:
    TempDir dir;

    LoadedSource Open(const std::string& bytes)
    {
        WriteFileBytes(dir.path() / "data.csv", bytes);
        SourceOpening opening = OpenSource(dir.path() / "data.csv");
        EXPECT_FALSE(opening.error);
        return opening.source;
    }

    ConfigurationLoading Load(LoadedSource& source, const std::string& formulas)
    {
        WriteFileBytes(dir.path() / "config.txt", kConfigurationMagic + "\r\nmemo\r\n" + formulas);
        return LoadSourceConfiguration(source, dir.path() / "config.txt");
    }
};

TEST_F(LoadedSourceTest, SeriesAreNamedAsTheFilesHaveThem)
{
    LoadedSource source = Open(DataFile());
    ASSERT_FALSE(
        Load(source, "T,1," + kShear + "\r\nV,+,1,-,2,0,*,1\r\nC,2\r\nV,+,1,+,2,0,*,1,x,k N\r\n").error);
    using S = PlotSeries::Source;
    struct Case {
        const char* what;
        PlotSeries series;
        std::string title;
        std::string entry;
    };
    const Case cases[] = {
        { "a name padded with blanks", { S::Channel, 1 }, "載荷点荷重 [kN]", "1: 載荷点荷重 [kN]" },
        { "no name: the label", { S::Channel, 2 }, "2CH [mm]", "2: 2CH [mm]" },
        { "neither: the number", { S::Channel, 3 }, "3CH", "3: 3CH" },
        { "a channel named as a formula row", { S::Channel, 4 }, "層せん断力 [kN]", "4: 層せん断力 [kN]" },
        { "a formula row takes its channel's unit", { S::Formula, 1 }, "層せん断力 [kN]",
            "F1: 層せん断力 [kN]" },
        { "a formula row without a name", { S::Formula, 2 }, "F2", "F2: F2" },
        { "a sign change of a nameless channel", { S::Formula, 3 }, "F3 [mm]", "F3: F3 [mm]" },
        { "a unit without its blanks, as the converted file writes it", { S::Formula, 4 }, "x [kN]",
            "F4: x [kN]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SeriesTitle(source, c.series), c.title);
        EXPECT_EQ(SeriesEntry(source, c.series), c.entry);
    }
}

// The units a loop table writes: the file's bytes trimmed of blanks and
// ideographic spaces, character by character, so that a character whose
// second byte is 40 (83 40 "ァ") or 81 (88 81, then "@") is never taken for
// a blank or its first half.
TEST_F(LoadedSourceTest, UnitBytesAreTheFilesTrimmed)
{
    const std::string kMu = "\x83\xCA"; // μ
    const std::string kSmallA = "\x83\x40"; // ァ
    const std::string kEnding81 = "\x88\x81@";
    LoadedSource source = Open("1CH,2CH,3CH,4CH,5CH\r\n,,,,\r\n,,,,\r\n kN\t," + kIdeographicSpace + kMu
        + kIdeographicSpace + "," + kSmallA + "," + kIdeographicSpace + " ," + kEnding81 + kIdeographicSpace
        + "\r\n1,2,3,4,5\r\n");
    ASSERT_FALSE(Load(source, "V,+,1,+,2,0,*,1,x, k N \r\n").error);
    using S = PlotSeries::Source;
    EXPECT_EQ(SeriesUnitBytes(source, { S::Channel, 1 }), "kN");
    EXPECT_EQ(SeriesUnitBytes(source, { S::Channel, 2 }), kMu);
    EXPECT_EQ(SeriesUnitBytes(source, { S::Channel, 3 }), kSmallA);
    EXPECT_EQ(SeriesUnitBytes(source, { S::Channel, 4 }), "");
    EXPECT_EQ(SeriesUnitBytes(source, { S::Channel, 5 }), kEnding81);
    EXPECT_EQ(SeriesUnitBytes(source, { S::Formula, 1 }), "kN");
    EXPECT_EQ(SeriesUnitBytes(source, { S::Channel, 6 }), "");
    EXPECT_EQ(SeriesUnitBytes(source, { S::Formula, 2 }), "");
    // The same units as SeriesUnit shows them.
    for (int channel = 1; channel <= 5; ++channel)
        EXPECT_EQ(Cp932ToUtf8(SeriesUnitBytes(source, { S::Channel, channel })),
            SeriesUnit(source, { S::Channel, channel }));
}

TEST_F(LoadedSourceTest, TheYAxisNamesOneCurveOrTheUnitsOfSeveral)
{
    LoadedSource source = Open(DataFile());
    using S = PlotSeries::Source;
    const std::vector<PlotSeries> one { { S::Channel, 1 } };
    const std::vector<PlotSeries> two { { S::Channel, 1 }, { S::Channel, 2 }, { S::Channel, 4 } };
    const std::vector<PlotSeries> unitless { { S::Channel, 3 }, { S::Channel, 3 } };
    EXPECT_EQ(YAxisTitle(source, one), "載荷点荷重 [kN]");
    EXPECT_EQ(YAxisTitle(source, two), "[kN, mm]");
    EXPECT_EQ(YAxisTitle(source, unitless), "");
    EXPECT_EQ(YAxisTitle(source, {}), "");
}

TEST_F(LoadedSourceTest, ARefusedConfigurationLeavesTheOneLoadedBefore)
{
    LoadedSource source = Open(DataFile());
    ASSERT_FALSE(Load(source, "T,1\r\n").error);
    const FormulaTable loaded = source.formulas;

    const ConfigurationLoading refused = Load(source, "T,9\r\n");
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(source.formulas, loaded);
    EXPECT_EQ(source.configurationPath, dir.path() / "config.txt");
    EXPECT_EQ(source.configurationMemo, "memo");
}

TEST_F(LoadedSourceTest, FilesThatAreNotWhatTheySeemAreNamedAndAMissingOneRefused)
{
    // "荷重" saved as UTF-8.
    const LoadedSource utf8 = Open("1CH\r\n\xE8\x8D\xB7\xE9\x87\x8D\r\n\r\nkN\r\n1\r\n");
    ASSERT_TRUE(utf8.kindWarning);
    EXPECT_EQ(*utf8.kindWarning, messages::Utf8File());
    EXPECT_FALSE(Open(DataFile()).kindWarning);

    LoadedSource source = Open(DataFile());
    WriteFileBytes(dir.path() / "config.txt", "\xEF\xBB\xBF構成ファイル\r\nmemo\r\nT,1\r\n");
    const ConfigurationLoading loading = LoadSourceConfiguration(source, dir.path() / "config.txt");
    ASSERT_TRUE(loading.error);
    EXPECT_EQ(*loading.error, messages::FormatError(1));
    ASSERT_TRUE(loading.kindWarning);
    EXPECT_EQ(*loading.kindWarning, messages::Utf8File());

    const SourceOpening missing = OpenSource(dir.path() / "missing.csv");
    EXPECT_TRUE(missing.error);
    EXPECT_TRUE(missing.source.path.empty());
}

} // namespace
} // namespace quillon
