// "quillon-cli loops": the worked example of an elastic-perfectly-plastic
// spring (stiffness 10 kN/mm, yield 100 kN, twice through +-40 mm in 1 mm
// steps) through the real program: the cycle table, the listing, the
// envelope, a row range, an empty table, wrong usage and refusals, the
// series form against single runs, and the Excel report read back.
#include "CliRunner.h"

#include "Cp932.h"
#include "Messages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

// The spring's record as a data file: load (kN) in channel 1, displacement
// (mm) in channel 2, named 荷重 and 変位. `path` gives the displacements
// the spring is led through.
std::string SpringFile(const std::vector<int>& path)
{
    std::string file = "1CH,2CH\r\n\x89\xD7\x8F"
                       "d,\x95\xCF\x88\xCA\r\n,\r\nkN,mm\r\n";
    double plastic = 0;
    const auto add = [&](int d) {
        double force = 10.0 * (d - plastic);
        if (force > 100) {
            plastic = d - 10.0;
            force = 100;
        } else if (force < -100) {
            plastic = d + 10.0;
            force = -100;
        }
        char line[64];
        std::snprintf(line, sizeof line, "%.3f,%.3f\r\n", force, static_cast<double>(d));
        file += line;
    };
    int at = path.front();
    add(at);
    for (std::size_t i = 1; i < path.size(); ++i) {
        while (at != path[i]) {
            at += path[i] > at ? 1 : -1;
            add(at);
        }
    }
    return file;
}

const std::string kTableHeader
    = "1CH,2CH,3CH,4CH,5CH,6CH,7CH,8CH,9CH,10CH,11CH,12CH,13CH\r\n"
      "\x83T\x83"
      "C\x83N\x83\x8B,\x8AJ\x8En\x8Ds,\x8FI\x97\xB9\x8Ds,\x90\xB3\x91\xA4\x83s\x81[\x83N\x95\xCF\x88\xCA,"
      "\x90\xB3\x91\xA4\x83s\x81[\x83N\x89\xD7\x8F"
      "d,\x95\x89\x91\xA4\x83s\x81[\x83N\x95\xCF\x88\xCA,\x95\x89\x91\xA4\x83s\x81[\x83N\x89\xD7\x8F"
      "d,\x8A\x84\x90\xFC\x8D\x84\x90\xAB,\x90\xB3\x91\xA4\x8E"
      "c\x97\xAF\x95\xCF\x8C`,\x95\x89\x91\xA4\x8E"
      "c\x97\xAF\x95\xCF\x8C`,\x8F\xC1\x94\xEF\x83G\x83l\x83\x8B\x83M\x81[,"
      "\x97\xDD\x90\xCF\x8F\xC1\x94\xEF\x83G\x83l\x83\x8B\x83M\x81[,"
      "\x93\x99\x89\xBF\x94S\x90\xAB\x8C\xB8\x90\x8A\x92\xE8\x90\x94\r\n"
      ",,,,,,,,,,,,\r\n"
      "-,-,-,mm,kN,mm,kN,kN/mm,mm,mm,kN\x81"
      "Emm,kN\x81"
      "Emm,-\r\n";

// The two cycles worked out by hand: the first from the origin (its energy
// 11500 kN·mm, damping 0.457570), the second a full loop: E = 12000, h =
// 12000 / (2 pi (2000 + 2000)) = 0.477465, secant 2.5, residuals +-30.
const std::string kFirstCycle = "1.000000,1.000000,161.000000,40.000000,100.000000,-40.000000,-100.000000,"
                                "2.500000,30.000000,-30.000000,11500.000000,11500.000000,0.457570\r\n";
const std::string kSecondCycle = "2.000000,161.000000,321.000000,40.000000,100.000000,-40.000000,-100.000000,"
                                 "2.500000,30.000000,-30.000000,12000.000000,23500.000000,0.477465\r\n";

// Each side of the envelope runs from the origin to (+-40 mm, +-100 kN): 0.4
// Pmax is reached at 16 mm, so Ke = 40 / 16 = 2.5; du is the last point, A =
// 2000, and du^2 = 2A/Ke gives Py = Pmax, dy = du and a ductility of 1.
const std::string kListing = "Pmax\t100.000000\t-100.000000\tkN\n"
                             "Pmax時変位\t40.000000\t-40.000000\tmm\n"
                             "Ke\t2.500000\t2.500000\tkN/mm\n"
                             "du\t40.000000\t-40.000000\tmm\n"
                             "A\t2000.000000\t2000.000000\tkN·mm\n"
                             "Py\t100.000000\t-100.000000\tkN\n"
                             "dy\t40.000000\t-40.000000\tmm\n"
                             "μ\t1.000000\t1.000000\t-\n";

const std::string kEnvelope = "1CH,2CH,3CH,4CH,5CH,6CH,7CH,8CH\r\n"
                              "\x95\xEF\x97\x8D\x90\xFC\x90\xB3\x91\xA4\x95\xCF\x88\xCA,"
                              "\x95\xEF\x97\x8D\x90\xFC\x90\xB3\x91\xA4\x89\xD7\x8F"
                              "d,\x95\xEF\x97\x8D\x90\xFC\x95\x89\x91\xA4\x95\xCF\x88\xCA,"
                              "\x95\xEF\x97\x8D\x90\xFC\x95\x89\x91\xA4\x89\xD7\x8F"
                              "d,EEEP\x90\xB3\x91\xA4\x95\xCF\x88\xCA,EEEP\x90\xB3\x91\xA4\x89\xD7\x8F"
                              "d,EEEP\x95\x89\x91\xA4\x95\xCF\x88\xCA,EEEP\x95\x89\x91\xA4\x89\xD7\x8F"
                              "d\r\n"
                              ",,,,,,,\r\n"
                              "mm,kN,mm,kN,mm,kN,mm,kN\r\n"
                              "0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000\r\n"
                              "40.000000,100.000000,-40.000000,-100.000000,40.000000,100.000000,-40.000000,"
                              "-100.000000\r\n"
                              ",,,,40.000000,100.000000,-40.000000,-100.000000\r\n";

class CliLoops : public testing::Test {
protected:
    void SetUp() override { WriteFileBytes(spring(), SpringFile({ 0, 40, -40, 0, 40, -40, 0 })); }
    fs::path spring() const { return folder_ / "spring.csv"; }
    std::string At(const char* name) const { return (folder_ / name).string(); }

    TempDir folder_;
};

TEST_F(CliLoops, TheSpringsTableAndTheEvaluation)
{
    const CliRun run = RunCli({ "loops", spring().string(), At("table"), "--x", "2", "--y", "1" });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, kListing);
    // OUTPUT gets ".csv" as every OUTPUT does.
    EXPECT_EQ(ReadFileBytes(folder_ / "table.csv"), kTableHeader + kFirstCycle + kSecondCycle);
}

TEST_F(CliLoops, TheEnvelopeAndItsEeepLines)
{
    const CliRun run = RunCli({ "loops", spring().string(), At("table.csv"), "--x", "2", "--y", "1",
        "--envelope", At("envelope.csv") });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, kListing);
    EXPECT_EQ(ReadFileBytes(folder_ / "envelope.csv"), kEnvelope);
}

// Rows 161 to 321 hold the second loop alone: one cycle, numbered 1, its
// cumulative energy its own, its rows counted in the file.
TEST_F(CliLoops, ARowRangeAnalysesThoseRowsOnly)
{
    const CliRun run = RunCli(
        { "loops", spring().string(), At("table.csv"), "--x", "2", "--y", "1", "--rows", "161-321" });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(folder_ / "table.csv"),
        kTableHeader
            + "1.000000,161.000000,321.000000,40.000000,100.000000,-40.000000,-100.000000,2.500000,30.000000,"
              "-30.000000,12000.000000,12000.000000,0.477465\r\n");
}

TEST_F(CliLoops, ARecordWithoutAFullCycleGivesAnEmptyTableAndSaysSo)
{
    const CliRun run
        = RunCli({ "loops", spring().string(), At("table.csv"), "--x", "2", "--y", "1", "--rows", "1-120" });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err,
        "quillon-cli: " + spring().string() + ": no full cycle in the rows used; the table has no lines\n");
    EXPECT_EQ(ReadFileBytes(folder_ / "table.csv"), kTableHeader);
}

// The units go into the table as the source's bytes (μ is 83 CA in code
// page 932), a formula row's without its blanks ("k N" is kN); the listing
// shows them in UTF-8.
TEST_F(CliLoops, UnitsComeFromTheChosenSeries)
{
    const std::string config = CliFixture("config.txt").string();
    const std::string six = CliFixture("six-channels.csv").string();
    struct Case {
        const char* name;
        std::vector<std::string> series;
        std::string units; // the table's fourth line
        std::string energy; // the listing's unit of A
    };
    const Case cases[] = {
        { "channels", { "--x", "4", "--y", "1" },
            "-,-,-,\x83\xCA,kN,\x83\xCA,kN,kN/\x83\xCA,\x83\xCA,\x83\xCA,"
            "kN\x81"
            "E\x83\xCA,kN\x81"
            "E\x83\xCA,-\r\n",
            "kN·μ" },
        { "formula rows", { "--x", "F3", "--y", "F5", "--config", config },
            "-,-,-,mm,kN,mm,kN,kN/mm,mm,mm,kN\x81"
            "Emm,kN\x81"
            "Emm,-\r\n",
            "kN·mm" },
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments { "loops", six, At("units.csv") };
        arguments.insert(arguments.end(), c.series.begin(), c.series.end());
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
        const std::string table = ReadFileBytes(folder_ / "units.csv");
        std::size_t fourth = 0;
        for (int line = 0; line < 3; ++line)
            fourth = table.find("\r\n", fourth) + 2;
        EXPECT_EQ(table.substr(fourth), c.units) << c.name;
        EXPECT_NE(run.out.find("A\t\t\t" + c.energy + "\n"), std::string::npos) << c.name << ": " << run.out;
    }
}

TEST_F(CliLoops, StandardOutputHoldsTheTableAloneWhenItIsOutput)
{
    const CliRun run = RunCli({ "loops", spring().string(), "-", "--x", "2", "--y", "1" });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, kTableHeader + kFirstCycle + kSecondCycle);
}

struct WrongUsageCase {
    const char* name;
    std::vector<std::string> options;
    std::string problem;
};

TEST_F(CliLoops, WrongUsageWritesNothing)
{
    const WrongUsageCase cases[] = {
        { "RowsBeyondTheFile", { "--x", "2", "--y", "1", "--rows", "100-400" },
            "--rows \"100-400\" goes beyond the data rows of SOURCE, which has rows 1 to 321" },
        { "RowsBackwards", { "--x", "2", "--y", "1", "--rows", "40-1" },
            "--rows: the range \"40-1\" runs backwards; write \"1-40\"" },
        { "RowsFromZero", { "--x", "2", "--y", "1", "--rows", "0-40" },
            "--rows \"0-40\" is no range A-B of data rows, counted from 1 (e.g. 161-320)" },
        { "NoX", { "--y", "1" }, "loops needs --x CH, the displacement" },
        { "NoY", { "--x", "2" }, "loops needs --y CH, the load" },
        { "TwoSeriesAsX", { "--x", "1-2", "--y", "1" },
            "--x \"1-2\" names more than one series; give one channel or formula row" },
        { "AChannelTheFileLacks", { "--x", "3", "--y", "1" },
            "--x: \"3\" is not a table number of the data file, which has channels 1 to 2" },
        { "FormulaRowWithoutConfig", { "--x", "F1", "--y", "1" },
            "--x: formula rows such as \"F1\" need --config CONFIG" },
        { "NegativeBand", { "--x", "2", "--y", "1", "--band", "-1" },
            "--band \"-1\" is no displacement of 0 or more (e.g. 0.5)" },
    };
    for (const WrongUsageCase& c : cases) {
        std::vector<std::string> arguments { "loops", spring().string(), At("table.csv") };
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.exitCode, 2) << c.name;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), "quillon-cli: " + c.problem + "\n") << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_FALSE(fs::exists(folder_ / "table.csv")) << c.name;
    }
}

TEST_F(CliLoops, TheSourceIsRefusedAsEitherOutput)
{
    const std::string before = ReadFileBytes(spring());
    const std::vector<std::vector<std::string>> forms = {
        { "loops", spring().string(), spring().string(), "--x", "2", "--y", "1" },
        { "loops", spring().string(), At("table.csv"), "--x", "2", "--y", "1", "--envelope",
            spring().string() },
        { "loops", spring().string(), (folder_ / "spring").string(), "--x", "2", "--y", "1" },
    };
    for (const auto& arguments : forms) {
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, messages::SourceOverwrite().text + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(ReadFileBytes(spring()), before);
        EXPECT_FALSE(fs::exists(folder_ / "table.csv"));
    }
}

// Each source's table is the single form's, byte for byte; a source without
// the channels is refused on its own, one without a cycle noted.
TEST_F(CliLoops, TheSeriesFormWritesWhatSingleRunsWrite)
{
    fs::create_directory(folder_ / "series");
    fs::create_directory(folder_ / "out");
    const fs::path series = folder_ / "series";
    WriteFileBytes(series / "a.csv", SpringFile({ 0, 40, -40, 0, 40, -40, 0 }));
    WriteFileBytes(series / "b.csv", SpringFile({ 0, 20, -30, 0, 50, -50, 0, 10 }));
    WriteFileBytes(series / "c.csv", SpringFile({ 0, 30 }));
    WriteFileBytes(series / "d.csv",
        "1CH\r\n\x89\xD7\x8F"
        "d\r\n\r\nkN\r\n1\r\n2\r\n");

    const CliRun run = RunCli({ "loops", "--into", (folder_ / "out").string(), "--x", "2", "--y", "1",
        "--band", "0.5", series.string() });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
        "quillon-cli: warning: " + (series / "c.csv").string()
            + ": no full cycle in the rows used; the table has no lines\n"
              "quillon-cli: "
            + (series / "d.csv").string()
            + ": --x: \"2\" is not a table number of the data file, which has channel 1 only\n"
              "quillon-cli: 3 of 4 files done, 1 refused\n");
    for (const char* stem : { "a", "b", "c" }) {
        const std::string source = (series / (std::string(stem) + ".csv")).string();
        const CliRun single
            = RunCli({ "loops", source, At("single.csv"), "--x", "2", "--y", "1", "--band", "0.5" });
        EXPECT_EQ(single.exitCode, 0) << stem;
        EXPECT_EQ(ReadFileBytes(folder_ / "out" / (std::string(stem) + "_loops.csv")),
            ReadFileBytes(folder_ / "single.csv"))
            << stem;
    }
    EXPECT_FALSE(fs::exists(folder_ / "out" / "d_loops.csv"));
}

TEST_F(CliLoops, TheSeriesFormRefusesTheSingleFormsOptions)
{
    for (const char* option : { "--rows", "--envelope" }) {
        const CliRun run = RunCli({ "loops", "--into", folder_.path().string(), "--x", "2", "--y", "1",
            option, "1-2", spring().string() });
        EXPECT_EQ(run.exitCode, 2) << option;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1),
            "quillon-cli: " + std::string(option) + " is for one SOURCE, not for the series form (--into)\n");
    }
}

#ifdef QUILLON_HAVE_EXCEL

// The workbook goes by the folder's wide name on Windows too (a library
// that opened it through the ANSI code page could not find this folder),
// and no temporary file is left beside it.
TEST_F(CliLoops, AWorkbookIsWrittenIntoAFolderOfJapaneseName)
{
    const fs::path folder = folder_ / Utf8Path("試験体");
    fs::create_directory(folder);
    const CliRun run
        = RunCli({ "loops", spring().string(), (folder / "report.xlsx").string(), "--x", "2", "--y", "1" });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, kListing);
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string> { "report.xlsx" }));
    EXPECT_EQ(ReadFileBytes(folder / "report.xlsx").substr(0, 4), std::string("PK\x03\x04", 4));
}

// An output that cannot be written is refused with the exports' message
// alone, before the workbook is made.
TEST_F(CliLoops, AWorkbookInAMissingFolderIsRefused)
{
    const fs::path report = folder_ / "missing" / "report.xlsx";
    const CliRun run = RunCli({ "loops", spring().string(), report.string(), "--x", "2", "--y", "1" });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, messages::OutputWriteFailed(report).text + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(FolderEntries(folder_.path()), (std::vector<std::string> { "spring.csv" }));
}

#ifndef _WIN32

// Runs the Python script that reads the workbook back; its standard output.
std::string ReadBack(const fs::path& script, const fs::path& workbook, int& status)
{
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + workbook.string() + "' 2>&1";
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, got);
        status = pclose(pipe);
    }
    return out;
}

// The workbook's sheets hold the table's and the envelope's numbers and the
// evaluation; its chart draws the loops, both envelopes and both EEEP lines.
TEST_F(CliLoops, TheWorkbookHoldsTheTablesAndTheChart)
{
    int status = -1;
    const std::string probe = ReadBack(QUILLON_WORKBOOK_READER, "--probe", status);
    if (status != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed (/usr/bin/python3 -c 'import openpyxl' failed): "
                     << probe;
    const CliRun run = RunCli({ "loops", spring().string(), At("report.xlsx"), "--x", "2", "--y", "1" });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, kListing);
    // No temporary file is left beside it.
    EXPECT_EQ(FolderEntries(folder_.path()), (std::vector<std::string> { "report.xlsx", "spring.csv" }));

    const std::string sheets = ReadBack(QUILLON_WORKBOOK_READER, folder_ / "report.xlsx", status);
    ASSERT_EQ(status, 0) << sheets;
    // The table's and the envelope's lines as the data files have them,
    // their names in UTF-8; the evaluation as the listing; the chart.
    const auto dataLines = [](const std::string& file) {
        std::string lines;
        std::size_t start = 0;
        for (int line = 0; start < file.size(); ++line) {
            const std::size_t end = file.find("\r\n", start);
            if (line == 1 || line >= 3)
                lines += Cp932ToUtf8(file.substr(start, end - start)) + "\n";
            start = end + 2;
        }
        return lines;
    };
    std::string listing;
    for (char c : kListing)
        listing += c == '\t' ? ',' : c;
    EXPECT_EQ(sheets,
        "[サイクル]\n" + dataLines(kTableHeader + kFirstCycle + kSecondCycle) + "[包絡線]\n"
            + dataLines(kEnvelope) + "[評価]\n,正側,負側,単位\n" + listing
            + "[履歴]\n変位 [mm],荷重 [kN]\n321 points\n" + "[グラフ]\nscatterChart: 5 series\n");
}

#endif // the workbook read back

#else

TEST_F(CliLoops, TheWorkbookIsUnavailableInThisBuild)
{
    const CliRun run = RunCli({ "loops", spring().string(), At("report.xlsx"), "--x", "2", "--y", "1" });
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err,
        "quillon-cli: the Excel report (OUTPUT ending in .xlsx) is unavailable in this build; write the "
        "cycle "
        "table as a .csv file instead\n");
    EXPECT_FALSE(fs::exists(folder_ / "report.xlsx"));
}

#endif

} // namespace
} // namespace quillon::test
