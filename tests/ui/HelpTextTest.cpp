// The usage text tells users how to write configuration files, so every
// example line in it must load and list exactly as the text says. The text
// marks its examples: a line "例：" followed by a formula line, and after it,
// where the guide shows the listing, "一覧：" followed by the formula text of
// the listing.
#include "AppSettings.h"
#include "Configuration.h"
#include "DataFile.h"
#include "FormulaDescription.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace settings = quillon::ui::settings;

QStringList GuideLines()
{
    QFile file(QStringLiteral(":/quillon/howto.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "the usage text is not in the program's resources";
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

// Configuration and data files are code page 932 text as Windows writes it.
std::string ToCp932(const QString& text)
{
    QStringEncoder encoder("windows-31j");
    EXPECT_TRUE(encoder.isValid());
    const QByteArray bytes = encoder.encode(text);
    EXPECT_FALSE(encoder.hasError()) << text.toStdString();
    return bytes.toStdString();
}

std::filesystem::path ToPath(const QString& name)
{
    return std::filesystem::path(name.toStdU16String());
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
}

// The kind blocks of the configuration format, in their order in the guide,
// with the kind letters each block's examples may use.
struct KindBlock {
    const char* heading;
    std::string letters;
    bool showsListing;
};

const KindBlock kBlocks[] = {
    { "■無変換の場合の書式　T", "T", false },
    { "■符号変換の場合の書式　C", "C", false },
    { "■２チャンネル変換式の書式(カンマで区切って示す)", "V", true },
    { "■４チャンネル換算式（加算）の書式　N　　", "N", true },
    { "■２チャンネル乗除算変換式　M", "M", true },
    { "■４チャンネル換算式（除算）の書式  X　　", "X", true },
    { "■４チャンネル加減算の書式  Ｙ", "Y", false },
    { "■長方形の対角線の伸び　D", "D", false },
    { "■隅角部回転角の計測　P", "P", false },
    { "■隅角部回転角の計測　QまたはR", "QR", false },
    { "■２層構造物の加速度応答値から層せん断力を計算します", "S", false },
};

struct Example {
    int block = -1;
    QString line;
    QString listing; // empty when the guide shows none
    bool hasListing = false;
};

std::vector<Example> Examples(const QStringList& lines)
{
    const QString example = QStringLiteral("例：");
    const QString listing = QStringLiteral("一覧：");
    std::vector<Example> examples;
    int block = -1;
    for (const QString& line : lines) {
        for (int b = 0; b < static_cast<int>(std::size(kBlocks)); ++b)
            if (line == QString::fromUtf8(kBlocks[b].heading))
                block = b;
        if (line.startsWith(QStringLiteral("■")) && block >= 0
            && line != QString::fromUtf8(kBlocks[block].heading))
            ADD_FAILURE() << "a block heading that is none of the kinds': " << line.toStdString();
        if (line.startsWith(example)) {
            examples.push_back({ block, line.mid(example.size()), {}, false });
        } else if (line.startsWith(listing)) {
            if (examples.empty() || examples.back().hasListing) {
                ADD_FAILURE() << "a listing without its example: " << line.toStdString();
                continue;
            }
            examples.back().listing = line.mid(listing.size());
            examples.back().hasListing = true;
        }
    }
    return examples;
}

// A standard data file of 20 channels, as the examples name channels up to 9.
std::string TwentyChannelDataFile()
{
    QStringList labels, names, memos, units, values;
    for (int channel = 1; channel <= 20; ++channel) {
        labels << QStringLiteral("%1CH").arg(channel);
        names << QStringLiteral("測点%1").arg(channel);
        memos << QStringLiteral("メモ%1").arg(channel);
        units << QStringLiteral("mm");
        values << QStringLiteral("%1.5").arg(channel);
    }
    const QString crlf = QStringLiteral("\r\n");
    return ToCp932(labels.join(QLatin1Char(',')) + crlf + names.join(QLatin1Char(',')) + crlf
        + memos.join(QLatin1Char(',')) + crlf + units.join(QLatin1Char(',')) + crlf
        + values.join(QLatin1Char(',')) + crlf);
}

TEST(HelpText, HeaderCarriesTheVersionAndTheAboutWindowsAuthorsAndAddresses)
{
    const QStringList lines = GuideLines();
    ASSERT_GE(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("　　"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("　　　　Quillon     Ver3.7　　2010/08/30"));
    EXPECT_EQ(lines[3], QString());
    EXPECT_TRUE(lines[4].contains(QString::fromUtf8(settings::kAuthorName))) << lines[4].toStdString();
    EXPECT_TRUE(lines[4].contains(QString::fromUtf8(settings::kAuthorOrganisation)))
        << lines[4].toStdString();
    EXPECT_TRUE(lines[5].endsWith(QString::fromUtf8(settings::kWebAddress))) << lines[5].toStdString();
    EXPECT_TRUE(lines[6].endsWith(QString::fromUtf8(settings::kMailAddress))) << lines[6].toStdString();
    EXPECT_EQ(lines[7], QString());
    EXPECT_EQ(lines[8], QString());
    EXPECT_EQ(lines[9], QStringLiteral("1.機能"));
}

// Headings, the note, the list of kinds and the kind blocks, in their order.
TEST(HelpText, SectionsComeInTheirOrder)
{
    const QStringList lines = GuideLines();
    const char* const inOrder[] = {
        "1.機能",
        "[注意]",
        "　データファイルの最大チャンネル数は100です．",
        "　構成ファイルによるデータチャンネルの最大数は100です．",
        "2.使い方",
        "(1)ファイルの読み込み",
        "(2)チャンネルの選択",
        "(3)データファイル保存",
        "(4)データの換算",
        "a)構成ファイルの書式",
        "　　T　無変換",
        "　　C　符号変換",
        "　　V　２チャンネル換算式による変換",
        "　　N　４チャンネル換算式による変換",
        "　　M　２チャンネル乗除算式による変換",
        "　　Y　４チャンネル加減算",
        "　　X　４チャンネル除算式による換算",
        "　　D　長方形の対角線伸び",
        "　　P，Q，R　隅角部角度換算",
        "　　S　２自由度質点系の加速度データから層せん断力",
        kBlocks[0].heading,
        kBlocks[1].heading,
        kBlocks[2].heading,
        kBlocks[3].heading,
        kBlocks[4].heading,
        kBlocks[5].heading,
        kBlocks[6].heading,
        kBlocks[7].heading,
        kBlocks[8].heading,
        kBlocks[9].heading,
        kBlocks[10].heading,
        "更新履歴",
    };
    qsizetype at = 0;
    for (const char* expected : inOrder) {
        const qsizetype found = lines.indexOf(QString::fromUtf8(expected), at);
        EXPECT_GE(found, at) << "missing or out of order: " << expected;
        if (found >= at)
            at = found + 1;
    }

    // The notes b) to h) follow the pointer to the sample file, before the history.
    const qsizetype sample = lines.indexOf(
        QStringLiteral("　構成ファイルの例は，「sample」フォルダの「構成サンプル.txt」にあります．"));
    ASSERT_GT(sample, lines.indexOf(QString::fromUtf8(kBlocks[10].heading)));
    qsizetype note = sample;
    for (const char* prefix : { "b)", "c)", "d)", "e)", "f)", "g)", "h)" }) {
        qsizetype next = note + 1;
        while (next < lines.size() && !lines[next].startsWith(QString::fromUtf8(prefix)))
            ++next;
        EXPECT_LT(next, lines.indexOf(QStringLiteral("更新履歴"))) << "note " << prefix;
        note = next;
    }
}

TEST(HelpText, ChangeHistoryListsEveryVersionAndDateInOrder)
{
    const QStringList lines = GuideLines();
    const qsizetype history = lines.indexOf(QStringLiteral("更新履歴"));
    ASSERT_GE(history, 0);
    const char* const entries[][2] = {
        { "V1.0", "2005/06/25" },
        { "V2.0", "2005/08/01" },
        { "V3.0", "2005/08/27" },
        { "", "2005/09/15" },
        { "", "2005/10/30" },
        { "", "2006/10/22" },
        { "V3.1", "2006/11/12" },
        { "V3.2", "2006/11/15" },
        { "", "2006/12/28" },
        { "V3.3", "2007/09/10" },
        { "V3.5", "2010/03/20" },
        { "V3.6", "2010/08/08" },
        { "V3.7", "2010/08/25" },
        { "", "2010/08/30" },
    };
    qsizetype at = history + 1;
    for (const auto& [version, date] : entries) {
        SCOPED_TRACE(date);
        ASSERT_LT(at, lines.size());
        const QString line = lines[at++];
        const QString start = QStringLiteral("　") + QString::fromUtf8(*version ? version : "　　");
        EXPECT_TRUE(
            line.startsWith(start + QStringLiteral("　") + QString::fromUtf8(date) + QStringLiteral("　")))
            << line.toStdString();
        EXPECT_GT(line.size(), start.size() + 12) << "an entry says what changed";
    }
}

// Every example loads as a one-formula configuration file against a data
// file of 20 channels, is of its block's kind, and lists as the guide says.
TEST(HelpText, EveryExampleLoadsAndListsAsTheGuideSays)
{
    const std::vector<Example> examples = Examples(GuideLines());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path dataPath = ToPath(folder.filePath(QStringLiteral("data.csv")));
    WriteBytes(dataPath, TwentyChannelDataFile());
    const quillon::DataFileHeaderResult data = quillon::ReadDataFileHeader(dataPath);
    ASSERT_FALSE(data.error.has_value());
    ASSERT_EQ(data.header.table.DataChannelCount, 20);

    // "構成ファイル" in code page 932; its second byte is the backslash code.
    const std::string magic = ToCp932(QStringLiteral("構成ファイル"));
    ASSERT_EQ(magic, std::string("\x8D\x5C\x90\xAC\x83\x74\x83\x40\x83\x43\x83\x8B", 12));

    std::map<int, int> examplesPerBlock;
    std::set<quillon::FormulaKind> kindsShown;
    for (const Example& example : examples) {
        SCOPED_TRACE(example.line.toStdString());
        ASSERT_GE(example.block, 0) << "an example before the first kind block";
        const KindBlock& block = kBlocks[example.block];
        ++examplesPerBlock[example.block];
        EXPECT_EQ(example.hasListing, block.showsListing);

        const std::filesystem::path configPath = ToPath(folder.filePath(QStringLiteral("example.txt")));
        WriteBytes(configPath,
            magic + "\r\n" + ToCp932(QStringLiteral("使い方の例")) + "\r\n" + ToCp932(example.line) + "\r\n");
        const quillon::ConfigurationResult loaded = quillon::LoadConfiguration(configPath, data.header.table);
        ASSERT_FALSE(loaded.error.has_value()) << loaded.error->text;
        ASSERT_EQ(loaded.table.size(), 1u);
        EXPECT_NE(block.letters.find(LetterOf(loaded.table[0].Kind)), std::string::npos)
            << LetterOf(loaded.table[0].Kind);
        kindsShown.insert(loaded.table[0].Kind);

        const std::vector<quillon::FormulaListingRow> listing = quillon::DescribeFormulas(loaded.table);
        ASSERT_EQ(listing.size(), 1u);
        if (example.hasListing) {
            EXPECT_EQ(listing[0][3], ToCp932(example.listing));
        }
    }
    for (int b = 0; b < static_cast<int>(std::size(kBlocks)); ++b)
        EXPECT_GE(examplesPerBlock[b], 1) << "no example for " << kBlocks[b].heading;
    // Every kind there is, a new one included, has its example in the guide.
    for (const quillon::FormulaKind kind : quillon::kFormulaKinds)
        EXPECT_TRUE(kindsShown.contains(kind))
            << "the usage text shows no example of kind " << LetterOf(kind);
}

// The guide's N example is the one the listing of the main window is known by.
TEST(HelpText, TheFourChannelExampleIsTheKnownOne)
{
    const std::vector<Example> examples = Examples(GuideLines());
    bool found = false;
    for (const Example& example : examples) {
        if (example.line == QStringLiteral("N,+,5,-,8,/,200,-,+,6,-,9,/,250,N1ねじれ角,rad")) {
            found = true;
            EXPECT_EQ(example.listing, QStringLiteral(" = (+CH[5]-CH[8])/200-(+CH[6]-CH[9])/250"));
        }
    }
    EXPECT_TRUE(found);
}

// The guide tells the habits of the window that no button shows: the keys,
// ranges, dropping files, the recent files and the confirmation of a save,
// each in the section of the job it belongs to.
TEST(HelpText, TellsTheKeysRangesDropsAndRecentFilesInTheirSections)
{
    const QStringList lines = GuideLines();
    const auto section = [&lines](const char* heading, const char* next) {
        const qsizetype from = lines.indexOf(QString::fromUtf8(heading));
        const qsizetype to = lines.indexOf(QString::fromUtf8(next));
        EXPECT_GE(from, 0) << heading;
        EXPECT_GT(to, from) << next;
        return lines.mid(from, to - from).join(u'\n');
    };
    const struct {
        const char* heading;
        const char* next;
        std::vector<const char*> phrases;
    } sections[] = {
        { "(1)ファイルの読み込み", "(2)チャンネルの選択",
            { "Ctrl+O", "ドラッグ＆ドロップ", "「最近使ったファイル」", "フルパス", "UTF-8", "F1",
                "Ctrl+Q" } },
        { "(2)チャンネルの選択", "(3)データファイル保存",
            { "Shift キー", "押したまま", "スペースキー", "Tab キー", "列の幅" } },
        { "(3)データファイル保存", "(4)データの換算", { "Ctrl+S", "データの行数とチャンネル数" } },
        { "(4)データの換算", "更新履歴", { "Ctrl+L", "Ctrl+Shift+S" } },
    };
    for (const auto& expected : sections) {
        const QString text = section(expected.heading, expected.next);
        for (const char* phrase : expected.phrases)
            EXPECT_TRUE(text.contains(QString::fromUtf8(phrase))) << expected.heading << ": " << phrase;
    }
}

} // namespace
