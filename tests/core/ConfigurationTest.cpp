/*
 * Checks the configuration loader by writing small files into a temporary folder, loading them
 * against a made-up channel table and comparing the rows, listing, memo or error message that come
 * back. The fixture turns lists of formula lines into a file and hands the loader's result back
 * unchanged, so a test states its input and the outcome and little else. Accepted lines are
 * compared as whole rows, and refused ones by the exact message, which also pins the order in
 * which the loader tests a line. The last tests cover the highest channel a table reads and the
 * quick check that a file is a configuration at all.
 */
#include "Configuration.h"

#include "FormulaDescription.h"
#include "FormulaRows.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace quillon {
namespace {

using test::kConfigurationMagic;

// Code page 932 texts used in the lines below.
const std::string kLoadForce = "\x8D\xDA\x89\xD7\x97\xCD"; // 載荷力
// The second bytes 60 and 70 of two of these characters lie in the ASCII range, so a byte's value
// alone does not tell whether it is a letter or half a character.
const std::string kColumnAngle = "\x92\x8C\x95\xCF\x8C\x60\x8A\x70"; // 柱変形角
const std::string kTestA = "\x8E\x8E\x8C\xB1\x82\x60"; // 試験Ａ
// Starts with byte 82 and so differs from the ASCII T, though it looks like one on screen; as a
// kind letter it must be refused.
const std::string kFullWidthT = "\x82\x73"; // Ｔ

// A data file of `count` columns: column k (1-based) is named "name<k>", with
// memo "memo<k>" and unit "unit<k>".
ChannelTable Channels(int count)
{
    ChannelTable table;
    // The count is stored apart from the three text lists and nothing ties them together here;
    // ShortChannelTableReadsEmptySlots uses that to make a table whose count exceeds its texts.
    table.DataChannelCount = count;
    // Channels count from 1 and the lists from 0, so "name5" lies at index 4. A loader that mixed
    // up the two would give "name6" for the line "T,5" and fail the comparison.
    for (int k = 1; k <= count; ++k) {
        table.PointName.push_back("name" + std::to_string(k));
        table.ChannelMemo.push_back("memo" + std::to_string(k));
        table.ChannelUnit.push_back("unit" + std::to_string(k));
    }
    return table;
}

class ConfigurationLoad : public ::testing::Test {
protected:
    // A configuration file of the magic line, a memo line and `formulas`,
    // every line ended with CR LF.
    ConfigurationResult Load(
        const std::vector<std::string>& formulas, const ChannelTable& channels = Channels(10))
    {
        std::string file = kConfigurationMagic + "\r\nmemo\r\n";
        for (const std::string& line : formulas)
            file += line + "\r\n";
        return LoadBytes(file, channels);
    }

    // Writes the bytes exactly as given, for the cases about the magic line, the memo line, bare
    // line feeds or a missing last line end, which the fixed layout of Load cannot express.
    ConfigurationResult LoadBytes(const std::string& bytes, const ChannelTable& channels = Channels(10))
    {
        // One path serves all loads of a test: a later call writes the file anew, so a loop over
        // cases needs no names of its own.
        const std::filesystem::path path = folder_ / "config.txt";
        test::WriteFileBytes(path, bytes);
        return LoadConfiguration(path, channels);
    }

    // GoogleTest makes a new fixture object for each test, so no test sees the configuration file
    // of another.
    test::TempDir folder_;
};

// One formula line the loader must accept, with the complete row it must produce.
struct AcceptedCase {
    const char* name;
    // Held as a string and not as a pointer because some lines are joined at run time from the
    // code page 932 constants.
    std::string line;
    FormulaRow row; // every field; those the kind does not write stay zero
};

TEST_F(ConfigurationLoad, EveryKindFillsItsFields)
{
    // Each line is loaded alone and so becomes row 1, which is why a T or C with a third field
    // expects "memo1" while its unit comes from channel 5 or 7. The Y line shows where its numbers
    // go: 2, -0.5, 1e3 and 12.5mm land in Coef6, Coef7, Coef3 and Coef2 in that order, the "mm" is
    // dropped, and "abc" reads as 0, so Coef1 stays zero. Fields left out of a row here are
    // expected to be empty, not merely unchecked.
    const AcceptedCase cases[] = {
        { "T of two fields takes name and unit of its channel, no memo", "T,5",
            { .Kind = test::KindLetter('T'), .FormulaName = "name5", .FormulaUnit = "unit5", .Ch1 = 5 } },
        { "T with a name takes the memo of the row's own column", "T,5," + kLoadForce,
            { .Kind = test::KindLetter('T'),
                .FormulaName = kLoadForce,
                .FormulaUnit = "unit5",
                .FormulaMemo = "memo1",
                .Ch1 = 5 } },
        { "T with an empty name", "T,5,",
            { .Kind = test::KindLetter('T'),
                .FormulaName = "",
                .FormulaUnit = "unit5",
                .FormulaMemo = "memo1",
                .Ch1 = 5 } },
        { "C as T", "C,7,load",
            { .Kind = test::KindLetter('C'),
                .FormulaName = "load",
                .FormulaUnit = "unit7",
                .FormulaMemo = "memo1",
                .Ch1 = 7 } },
        { "C of two fields", "C,7",
            { .Kind = test::KindLetter('C'), .FormulaName = "name7", .FormulaUnit = "unit7", .Ch1 = 7 } },
        { "the rest of field 0 is ignored", "Tx,5",
            { .Kind = test::KindLetter('T'), .FormulaName = "name5", .FormulaUnit = "unit5", .Ch1 = 5 } },
        { "V with every field", "V,+,5,-,8,-12.4,/,600," + kColumnAngle + ",rad",
            { .Kind = test::KindLetter('V'),
                .Sign1 = '+',
                .Sign2 = '-',
                .Op1 = '/',
                .FormulaName = kColumnAngle,
                .FormulaUnit = "rad",
                .Ch1 = 5,
                .Ch2 = 8,
                .Coef1 = -12.4f,
                .Coef2 = 600 } },
        { "V with channel 0 as its second channel", "V,+,5,+,0,0,*,2,a,b",
            { .Kind = test::KindLetter('V'),
                .Sign1 = '+',
                .Sign2 = '+',
                .Op1 = '*',
                .FormulaName = "a",
                .FormulaUnit = "b",
                .Ch1 = 5,
                .Coef2 = 2 } },
        { "V multiplying by 0", "V,-,5,+,0,0,*,0,a,b",
            { .Kind = test::KindLetter('V'),
                .Sign1 = '-',
                .Sign2 = '+',
                .Op1 = '*',
                .FormulaName = "a",
                .FormulaUnit = "b",
                .Ch1 = 5 } },
        { "M", "M,3,/,5,*,1,a,b",
            { .Kind = test::KindLetter('M'),
                .Op2 = '/',
                .Op3 = '*',
                .FormulaName = "a",
                .FormulaUnit = "b",
                .Ch1 = 3,
                .Ch2 = 5,
                .Coef6 = 1 } },
        { "M reads only the operators' first bytes", "M,3,/x,5,*y,1,a,b",
            { .Kind = test::KindLetter('M'),
                .Op2 = '/',
                .Op3 = '*',
                .FormulaName = "a",
                .FormulaUnit = "b",
                .Ch1 = 3,
                .Ch2 = 5,
                .Coef6 = 1 } },
        { "N", "N,+,5,-,8,/,200,-,+,6,-,9,/,250,N1,rad",
            { .Kind = test::KindLetter('N'),
                .Sign1 = '+',
                .Sign2 = '-',
                .Sign3 = '+',
                .Sign4 = '-',
                .Op1 = '/',
                .Op2 = '-',
                .Op3 = '/',
                .FormulaName = "N1",
                .FormulaUnit = "rad",
                .Ch1 = 5,
                .Ch2 = 8,
                .Ch3 = 6,
                .Ch4 = 9,
                .Coef6 = 200,
                .Coef7 = 250 } },
        { "N with empty sign fields stores zero bytes", "N,,5,,0,*,2,+,,6,,0,*,3,a,b",
            { .Kind = test::KindLetter('N'),
                .Op1 = '*',
                .Op2 = '+',
                .Op3 = '*',
                .FormulaName = "a",
                .FormulaUnit = "b",
                .Ch1 = 5,
                .Ch3 = 6,
                .Coef6 = 2,
                .Coef7 = 3 } },
        { "X with four sign fields x", "X,x,1,x,2,x,3,x,4,*,250,a,b",
            { .Kind = test::KindLetter('X'),
                .Sign1 = 'x',
                .Sign2 = 'x',
                .Sign3 = 'x',
                .Sign4 = 'x',
                .Op1 = '*',
                .FormulaName = "a",
                .FormulaUnit = "b",
                .Ch1 = 1,
                .Ch2 = 2,
                .Ch3 = 3,
                .Ch4 = 4,
                .Coef6 = 250 } },
        { "X with an empty sign field", "X,+,1,,0,-,3,+,0,/,2.5,a,b",
            { .Kind = test::KindLetter('X'),
                .Sign1 = '+',
                .Sign3 = '-',
                .Sign4 = '+',
                .Op1 = '/',
                .FormulaName = "a",
                .FormulaUnit = "b",
                .Ch1 = 1,
                .Ch3 = 3,
                .Coef6 = 2.5f } },
        { "Y", "Y,1,2,2,-0.5,3,1e3,4,12.5mm,abc,y,u",
            { .Kind = test::KindLetter('Y'),
                .FormulaName = "y",
                .FormulaUnit = "u",
                .Ch1 = 1,
                .Ch2 = 2,
                .Ch3 = 3,
                .Ch4 = 4,
                .Coef2 = 12.5f,
                .Coef3 = 1000,
                .Coef6 = 2,
                .Coef7 = -0.5f } },
        { "D has its own unit", "D,7,910,2730,a,mm",
            { .Kind = test::KindLetter('D'),
                .FormulaName = "a",
                .FormulaUnit = "mm",
                .Ch1 = 7,
                .Coef6 = 910,
                .Coef7 = 2730 } },
        { "P measures in radians; a sixth field is ignored", "P,7,1820,2730,a,mm",
            { .Kind = test::KindLetter('P'),
                .FormulaName = "a",
                .FormulaUnit = "rad",
                .Ch1 = 7,
                .Coef6 = 1820,
                .Coef7 = 2730 } },
        { "Q", "Q,7,300,q",
            { .Kind = test::KindLetter('Q'),
                .FormulaName = "q",
                .FormulaUnit = "rad",
                .Ch1 = 7,
                .Coef3 = 300 } },
        { "R", "R,7,423,r,ignored",
            { .Kind = test::KindLetter('R'),
                .FormulaName = "r",
                .FormulaUnit = "rad",
                .Ch1 = 7,
                .Coef3 = 423 } },
        { "S", "S,1,2.5,2,2,shear,kN",
            { .Kind = test::KindLetter('S'),
                .FormulaName = "shear",
                .FormulaUnit = "kN",
                .Ch1 = 1,
                .Ch2 = 2,
                .Coef4 = 2.5f,
                .Coef5 = 2 } },
        { "name, unit and channel fields keep their blanks, numbers skip them", "S, 1 ,2.5, +2,2, a b , kN ",
            { .Kind = test::KindLetter('S'),
                .FormulaName = " a b ",
                .FormulaUnit = " kN ",
                .Ch1 = 1,
                .Ch2 = 2,
                .Coef4 = 2.5f,
                .Coef5 = 2 } },
        { "channel fields read leniently", "N,+, 5,-,5abc,*,1,+,+,+5,+,,*,1,a,b",
            { .Kind = test::KindLetter('N'),
                .Sign1 = '+',
                .Sign2 = '-',
                .Sign3 = '+',
                .Sign4 = '+',
                .Op1 = '*',
                .Op2 = '+',
                .Op3 = '*',
                .FormulaName = "a",
                .FormulaUnit = "b",
                .Ch1 = 5,
                .Ch2 = 5,
                .Ch3 = 5,
                .Coef6 = 1,
                .Coef7 = 1 } },
        { "a short line reads its missing fields as empty texts", "D,7",
            { .Kind = test::KindLetter('D'), .Ch1 = 7 } },
        { "a short Y line", "Y,3", { .Kind = test::KindLetter('Y'), .Ch1 = 3 } },
    };
    for (const auto& c : cases) {
        // Adds the case's name to a failure message raised in this round of the loop; without it a
        // failure would not tell which line was loaded.
        SCOPED_TRACE(c.name);
        const ConfigurationResult result = Load({ c.line });
        // The text after << is evaluated only when the assertion fails, that is when an error
        // exists, so the dereference never meets an empty one.
        ASSERT_FALSE(result.error) << result.error->text;
        // An assertion that ends the test is needed here, since the next line reads the first row.
        ASSERT_EQ(result.table.size(), 1u);
        EXPECT_EQ(result.table[0], c.row);
    }
}

TEST_F(ConfigurationLoad, CoefficientsAreHeldInSinglePrecision)
{
    // 0.1 has no exact binary form, and its nearest float is about 0.10000000149. 1e39 lies above
    // the largest float, about 3.4e38, and 1e-50 far below the smallest one above 0, about
    // 1.4e-45. In the Y line these two are the first and second coefficients, held in Coef6 and
    // Coef7.
    const ConfigurationResult result = Load({ "V,+,5,-,8,0.1,/,-12.4,a,b", "Y,1,1e39,0,1e-50,0,0,0,0,0" });
    ASSERT_FALSE(result.error);
    // Widening a float to double is exact, so the comparison with the long decimal holds only if
    // the value was rounded to single precision on the way.
    EXPECT_EQ(static_cast<double>(result.table[0].Coef1), 0.100000001490116119384765625);
    EXPECT_EQ(static_cast<double>(result.table[0].Coef2), -12.3999996185302734375);
    // A number too large for a float is no error: the line is accepted and the coefficient becomes
    // infinity.
    EXPECT_EQ(result.table[1].Coef6, std::numeric_limits<float>::infinity());
    // Rounding to 0 is accepted for a Y coefficient, while the same 1e-50 as the divisor of a V
    // line is refused in the next test.
    EXPECT_EQ(result.table[1].Coef7, 0.0f);
}

// Formula lines of which one must be refused, with the message expected for the whole load.
struct RefusedCase {
    const char* name;
    std::vector<std::string> lines;
    Message message;
};

// Where a line breaks two rules, the expected message shows which test came first. With 10
// columns, "V,x,11" gives the format error of its sign, but "V,+,11,x" gives the channel error, so
// V goes through these fields from left to right. N, M and X look at their channels before their
// operators, so "M,0,x" is a channel error. "Q,0,0" is one too, as a divisor is tested only after
// the channels.
TEST_F(ConfigurationLoad, RefusesWithTheFirstFailingTestsMessage)
{
    // The channel message takes no line number, so one value serves all its cases, wherever the
    // failing line stands.
    const Message channel = messages::ChannelError();
    const Message format3 = messages::FormatError(3);
    // V compares its sign and operator fields whole, so " + " and "*2" are refused. M looks at the
    // first byte alone: "*y" passed in the accepted cases, while " /" fails here because its first
    // byte is a blank. An optional channel may be 0 but not negative, as the V and Y cases with -1
    // and -2 show. A divisor is judged by its stored value: -0, an empty field, "abc" and 1e-50
    // all count as 0.
    const RefusedCase cases[] = {
        // Kind letters.
        { "lower-case letter", { "t,5" }, format3 },
        { "full-width letter", { kFullWidthT + ",5" }, format3 },
        { "letter behind a blank", { " T,5" }, format3 },
        { "unknown letter", { "Z,5" }, format3 },
        { "empty line among the formulas", { "T,5", "", "T,6" }, messages::FormatError(4) },
        { "empty last line", { "T,5", "T,6", "" }, messages::FormatError(5) },
        // Channel numbers: above the file, and below what the position allows.
        { "channel beyond the data file", { "T,5", "T,11" }, channel },
        { "channel 0 where a channel must be named", { "T,0" }, channel },
        { "negative channel", { "C,-1" }, channel },
        { "empty channel field", { "T," }, channel },
        { "T of a single field", { "T" }, channel },
        { "negative optional channel of V", { "V,+,5,-,-1,0,*,1,a,b" }, channel },
        { "negative optional channel of Y", { "Y,1,1,0,1,-2,1,0,1,0" }, channel },
        { "Y channel 4 beyond the file", { "Y,1,1,0,1,0,1,11,1,0" }, channel },
        { "S second channel 0", { "S,1,1,0,1,a,b" }, channel },
        { "M second channel beyond the file", { "M,3,/,11,*,1,a,b" }, channel },
        { "X third channel 0", { "X,+,1,+,0,+,0,+,0,*,1,a,b" }, channel },
        { "N fourth channel beyond the file", { "N,+,1,+,0,*,1,+,+,2,+,11,*,1,a,b" }, channel },
        // Signs and operators.
        { "V sign with blanks around it (usage text example)",
            { "V, + , 5 , - , 8 , -12.4 , / , 600 , " + kColumnAngle + " , rad" }, format3 },
        { "V operator outside its set", { "V,+,5,-,8,0,x,2,a,b" }, format3 },
        { "V operator with more after it", { "V,+,5,-,8,0,*2,2,a,b" }, format3 },
        { "V second sign not whole", { "V,+,5,+x,8,0,*,2,a,b" }, format3 },
        { "V short line lacks its second sign", { "V,+,5" }, format3 },
        { "V short line lacks its operator", { "V,+,5,-,8,1" }, format3 },
        { "M operator behind a blank (usage text example)", { "M, 3, /, 5, *, 1, name, rad" }, format3 },
        { "M empty operator", { "M,3,,5,*,1,a,b" }, format3 },
        { "N second operator outside + and -", { "N,+,5,-,8,/,200,*,+,6,-,9,/,250,a,b" }, format3 },
        { "N empty third operator", { "N,+,5,-,8,/,200,-,+,6,-,9,,250,a,b" }, format3 },
        { "X empty operator", { "X,+,1,+,2,+,3,+,4,,250,a,b" }, format3 },
        { "X short line", { "X,+,1,+,2,+,3,+,4" }, format3 },
        // Test order.
        { "V: a malformed first sign comes before a channel beyond the file", { "V,x,11,-,8,0,*,1,a,b" },
            format3 },
        { "V: the first channel comes before a malformed second sign", { "V,+,11,x,8,0,*,1,a,b" }, channel },
        { "N: channels come before operators", { "N,+,11,-,8,x,200,-,+,6,-,9,/,250,a,b" }, channel },
        { "M: channels come before operators", { "M,0,x,5,*,1,a,b" }, channel },
        { "X: channels come before operators", { "X,+,1,+,2,+,3,+,-4,x,1,a,b" }, channel },
        // Divisors of 0, after every other test of the line.
        { "V dividing by 0", { "V,+,5,-,8,0,/,0,a,b" }, format3 },
        { "V dividing by a value that rounds to 0", { "V,+,5,-,8,0,/,1e-50,a,b" }, format3 },
        { "N first divisor 0", { "N,+,5,-,8,/,0,-,+,6,-,9,*,250,a,b" }, format3 },
        { "N second divisor 0", { "N,+,5,-,8,*,0,-,+,6,-,9,/,abc,a,b" }, format3 },
        { "X divisor 0", { "X,+,1,+,2,+,3,+,4,/,0,a,b" }, format3 },
        { "M divisor 0", { "M,3,*,5,/,-0,a,b" }, format3 },
        { "P height 0", { "P,7,1820,0,a" }, format3 },
        { "P short line has no height", { "P,7,1820" }, format3 },
        { "Q leg 0", { "Q,7,0,a" }, format3 },
        { "R hypotenuse 0", { "R,7,,a" }, format3 },
        { "a zero divisor comes after the channel test", { "Q,0,0,a" }, channel },
        { "a zero divisor comes after the operator tests", { "N,+,5,-,8,/,0,x,+,6,-,9,/,250,a,b" }, format3 },
        // Line numbers count from the top of the file.
        { "the failing line's own number", { "T,1", "T,2", "T,3", "Z" }, messages::FormatError(6) },
        { "the failing line's own number for an operator", { "T,1", "T,2", "T,3", "V,+,1,+,0,0,%,1,a,b" },
            messages::FormatError(6) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ConfigurationResult result = Load(c.lines);
        // Must end the test on failure, since the next line dereferences the error.
        ASSERT_TRUE(result.error);
        EXPECT_EQ(*result.error, c.message);
        // A failed load gives only its message.
        EXPECT_TRUE(result.table.empty());
        EXPECT_TRUE(result.listing.empty());
        // Files made by Load carry the memo "memo", so an empty one shows that the text already
        // read was not handed out with the error.
        EXPECT_TRUE(result.memo.empty());
    }
}

TEST_F(ConfigurationLoad, MagicLineIsComparedByteForByte)
{
    const struct {
        const char* name;
        std::string bytes;
        bool accepted;
    } cases[] = {
        { "further fields ignored", kConfigurationMagic + ",abc\r\nmemo\r\n", true },
        { "bare line feeds", kConfigurationMagic + "\nmemo\nT,5\n", true },
        { "no line end at all", kConfigurationMagic, true },
        { "trailing blank", kConfigurationMagic + " \r\nmemo\r\n", false },
        { "behind a byte-order mark", "\xEF\xBB\xBF" + kConfigurationMagic + "\r\nmemo\r\n", false },
        { "in UTF-8", "構成ファイル\r\nmemo\r\n", false },
        { "empty file", "", false },
        { "Ctrl-Z first", "\x1A" + kConfigurationMagic + "\r\n", false },
        { "blank first line", "\r\n" + kConfigurationMagic + "\r\n", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ConfigurationResult result = LoadBytes(c.bytes);
        if (c.accepted) {
            EXPECT_FALSE(result.error);
        } else {
            ASSERT_TRUE(result.error);
            EXPECT_EQ(*result.error, messages::FormatError(1));
        }
    }
}

TEST_F(ConfigurationLoad, MemoLineGivesItsFirstField)
{
    // A missing memo line and an empty one both give an empty memo and no error. In the Ctrl-Z
    // case the tail "T,99" would be a channel error with 10 columns, so success with one formula
    // proves that nothing behind the Ctrl-Z was read.
    const struct {
        const char* name;
        std::string bytes;
        std::string memo;
        std::size_t formulas;
    } cases[] = {
        { "first field only", kConfigurationMagic + "\r\n" + kTestA + ",2010\r\n", kTestA, 0 },
        { "the file ends after line 1", kConfigurationMagic + "\r\n", "", 0 },
        { "empty memo line", kConfigurationMagic + "\r\n\r\nT,5\r\n", "", 1 },
        { "memo without a line end", kConfigurationMagic + "\r\nmemo", "memo", 0 },
        { "memo keeps its blanks and is not tested", kConfigurationMagic + "\r\n ?? x \r\nT,5", " ?? x ", 1 },
        { "a Ctrl-Z ends the file", kConfigurationMagic + "\r\nmemo\r\nT,5\r\n\x1AT,99\r\n", "memo", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ConfigurationResult result = LoadBytes(c.bytes);
        ASSERT_FALSE(result.error) << result.error->text;
        EXPECT_EQ(result.memo, c.memo);
        EXPECT_EQ(result.table.size(), c.formulas);
        // The listing holds one entry per loaded formula, so it stays empty along with the table.
        EXPECT_EQ(result.listing.size(), c.formulas);
    }
}

TEST_F(ConfigurationLoad, MemoComesFromTheRowsOwnColumn)
{
    // The memo follows the row's position and not the channel it reads. "C,2,c" is the third
    // formula, so it takes "memo3" although its values come from channel 2. The second line has no
    // memo, yet it still counts as a row for those after it.
    const ConfigurationResult result = Load({ "T,2,a", "T,2", "C,2,c", "T,2,d", "T,1,e" }, Channels(4));
    ASSERT_FALSE(result.error) << result.error->text;
    ASSERT_EQ(result.table.size(), 5u);
    EXPECT_EQ(result.table[0].FormulaMemo, "memo1");
    EXPECT_EQ(result.table[1].FormulaMemo, ""); // two fields: not written
    EXPECT_EQ(result.table[2].FormulaMemo, "memo3");
    EXPECT_EQ(result.table[3].FormulaMemo, "memo4");
    // Row 4 lies beyond the four columns of the data file.
    EXPECT_EQ(result.table[4].FormulaMemo, "");
}

TEST_F(ConfigurationLoad, LongTextsAreCutAtACharacterBoundary)
{
    // 48 ASCII bytes, then "載" (8D DA): the character would straddle byte 49.
    const std::string name = std::string(48, 'n') + "\x8D\xDA" + "x";
    // Plain ASCII, so this text can be cut at exactly 49 bytes, in contrast to the name.
    const std::string unit = std::string(60, 'u');
    ChannelTable channels = Channels(5);
    // A D line holds channel, two numbers, name and unit, so one line carries both long texts.
    const ConfigurationResult result = Load({ "D,1,1,1," + name + "," + unit }, channels);
    ASSERT_FALSE(result.error);
    // Cutting at 49 bytes would keep 8D and lose DA, leaving half a character. The whole character
    // is dropped instead, so 48 bytes remain, and the "x" behind it does not move up.
    EXPECT_EQ(result.table[0].FormulaName, std::string(48, 'n'));
    EXPECT_EQ(result.table[0].FormulaUnit, std::string(49, 'u'));
    // The listing shows the stored texts.
    EXPECT_EQ(result.listing[0][1], std::string(48, 'n'));
}

TEST_F(ConfigurationLoad, ListsTheLoadedFormulas)
{
    const ConfigurationResult result = Load({ "T,5", "V,+,5,-,8,-12.4,/,600," + kColumnAngle + ",rad" });
    ASSERT_FALSE(result.error);
    ASSERT_EQ(result.listing.size(), 2u);
    // A listing entry holds the row number padded to four places, the name, the unit and the
    // formula text. The extra parentheses keep the commas inside the braces from being taken as
    // separators of the macro's arguments.
    EXPECT_EQ(result.listing[0], (FormulaListingRow { "   1", "name5", "unit5", " = CH[5]" }));
    EXPECT_EQ(result.listing[1],
        (FormulaListingRow { "   2", kColumnAngle, "rad", " = (+CH[5]-CH[8]-12.400)/600." }));
    // Ties the loader's listing to a separate call on the same table, so the two cannot drift
    // apart unnoticed.
    EXPECT_EQ(result.listing, DescribeFormulas(result.table));
}

TEST_F(ConfigurationLoad, HundredColumnsAcceptChannel100Only)
{
    // The limit is inclusive: with 100 columns, 100 is the last channel accepted and 101 the first
    // refused.
    const ChannelTable channels = Channels(100);
    EXPECT_FALSE(Load({ "T,100" }, channels).error);
    const ConfigurationResult refused = Load({ "T,101" }, channels);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(*refused.error, messages::ChannelError());
    // The message is the general one and does not quote the channel number that was refused.
    EXPECT_EQ(refused.error->text.find("101"), std::string::npos);
}

TEST_F(ConfigurationLoad, TwoThousandFormulasAndNoMore)
{
    // The same formula may appear any number of times up to the limit; equal lines are neither
    // merged nor refused.
    std::vector<std::string> lines(kMaxFormulas, "T,1");
    const ConfigurationResult full = Load(lines);
    ASSERT_FALSE(full.error);
    // The literal, unlike kMaxFormulas, makes the test fail if someone changes the constant.
    EXPECT_EQ(full.table.size(), 2000u);
    // Row 2000 fills all four places of the number column, so no padding is left.
    EXPECT_EQ(full.listing.back()[0], "2000");

    // The extra line is by turns valid, empty, of an unknown kind and beyond the data file. All
    // four give the same message, so the limit is tested before the line's content.
    for (const std::string& extra :
        { std::string("T,1"), std::string(""), std::string("?"), std::string("T,99") }) {
        SCOPED_TRACE("2001st line «" + extra + "»");
        lines.push_back(extra);
        const ConfigurationResult refused = Load(lines);
        ASSERT_TRUE(refused.error);
        EXPECT_EQ(*refused.error, messages::TooManyFormulas());
        EXPECT_TRUE(refused.table.empty());
        // Back to exactly 2000 lines, so that the next text is again the 2001st.
        lines.pop_back();
    }
}

TEST_F(ConfigurationLoad, FileThatCannotBeOpenedSaysWhich)
{
    const std::filesystem::path missing = folder_ / "missing.txt";
    const ConfigurationResult result = LoadConfiguration(missing, Channels(3));
    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, messages::ConfigurationOpenFailed(missing));
    // A folder exists but cannot be read as a file; it must give the same message as a missing
    // file, with its own path.
    const ConfigurationResult folder = LoadConfiguration(folder_.path(), Channels(3));
    ASSERT_TRUE(folder.error);
    EXPECT_EQ(*folder.error, messages::ConfigurationOpenFailed(folder_.path()));
}

TEST_F(ConfigurationLoad, NoDataFileLoadedRefusesEveryChannel)
{
    // Against a default-made table even channel 1 is too high, so no formula that names a channel
    // can load.
    const ConfigurationResult result = Load({ "T,1" }, ChannelTable {});
    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, messages::ChannelError());
}

TEST_F(ConfigurationLoad, ShortChannelTableReadsEmptySlots)
{
    // A table whose texts stop short of its count: the slots read empty.
    ChannelTable channels;
    // Only the count is set. The channel test uses it and lets "T,3" pass, while the texts would
    // be at index 2 of empty lists; the loader must give an empty text there and not read past the
    // end.
    channels.DataChannelCount = 3;
    const ConfigurationResult result = Load({ "T,3", "T,3,x" }, channels);
    ASSERT_FALSE(result.error);
    EXPECT_EQ(result.table[0].FormulaName, "");
    EXPECT_EQ(result.table[1].FormulaMemo, "");
}

TEST(HighestChannel, CountsOnlyThePositionsEachKindReads)
{
    // T reads Ch1 alone, Y reads as far as Ch4, and V stops at Ch2. The highest channel is
    // therefore Y's 9, and the 50 and 70 left in unread positions must not raise it.
    FormulaTable table(3);
    table[0].Kind = test::KindLetter('T');
    table[0].Ch1 = 4;
    table[0].Ch2 = 50; // not read by T
    table[1].Kind = test::KindLetter('Y');
    table[1].Ch1 = 1;
    table[1].Ch4 = 9;
    table[2].Kind = test::KindLetter('V');
    table[2].Ch1 = 2;
    table[2].Ch3 = 70; // not read by V
    EXPECT_EQ(HighestChannel(table), 9);
    // An empty table reads no channel, which is reported as 0, a number no real channel has.
    EXPECT_EQ(HighestChannel({}), 0);
}

} // namespace
} // namespace quillon

// Stands outside the namespaces above, so the names of the library and of the test helpers are
// written in full.
TEST(IsConfigurationFile, RecognisesTheMagicFirstLineOnly)
{
    const quillon::test::TempDir dir;
    // Returns the path it wrote, so that an expectation can create its file and test it in one
    // expression.
    const auto write = [&](const char* name, const std::string& bytes) {
        const auto path = dir.path() / name;
        quillon::test::WriteFileBytes(path, bytes);
        return path;
    };
    // The magic name, then the same name after a blank.
    const std::string& magic = quillon::test::kConfigurationMagic;
    EXPECT_TRUE(quillon::IsConfigurationFile(write("a.txt", magic + ",x\r\nmemo\r\n")));
    // The magic text is enough by itself: neither a line end nor a memo line is needed for the
    // file to be recognised.
    EXPECT_TRUE(quillon::IsConfigurationFile(write("b.txt", magic)));
    EXPECT_FALSE(quillon::IsConfigurationFile(write("c.txt", " " + magic + "\r\n")));
    EXPECT_FALSE(quillon::IsConfigurationFile(write("d.csv", "1CH,2CH\r\n")));
    EXPECT_FALSE(quillon::IsConfigurationFile(write("e.txt", "")));
    // A file that cannot be opened simply counts as no configuration; this check has no error
    // message to give.
    EXPECT_FALSE(quillon::IsConfigurationFile(dir.path() / "missing.txt"));
}
