// The loop analysis against the reading of the two series it analyses: the
// plot's column reader parses the displacement and the load of every row
// into arrays, the analysis then walks them once. The target is at most 0.2
// times the reading's time, so that analysing adds little to opening a
// record. Both run in this process on the same file, in turns.
//
//   loops-bench DATA [--x CH] [--y CH] [--runs N]
//
// DATA is a file of bench/loops (1,000,000 rows of bench/generate-data.py's
// loading history); CH are table numbers (default: X 9, a displacement in
// mm, Y 1, a load in kN). Prints the medians, their ratio and the cycles.
#include "BenchFigures.h"
#include "DataFile.h"
#include "LoopAnalysis.h"
#include "PlotData.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using quillon::bench::Median;

using Clock = std::chrono::steady_clock;

template <typename Run> double Seconds(const Run& run)
{
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void Fail(const std::string& what)
{
    quillon::bench::Fail("loops-bench", what);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace quillon;
    std::filesystem::path data;
    int x = 9;
    int y = 1;
    int runs = 5;
    const char* usage = "usage: loops-bench DATA [--x CH] [--y CH] [--runs N]";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--x" && i + 1 < argc)
            x = std::atoi(argv[++i]);
        else if (argument == "--y" && i + 1 < argc)
            y = std::atoi(argv[++i]);
        else if (data.empty() && argument.rfind("--", 0) != 0)
            data = argument;
        else
            Fail(usage);
    }
    if (data.empty())
        Fail(usage);
    const DataFileHeaderResult header = ReadDataFileHeader(data);
    if (header.error)
        Fail(header.error->text);
    const int channels = header.header.table.DataChannelCount;
    if (x < 1 || x > channels || y < 1 || y > channels)
        Fail("--x and --y must be channels of DATA, 1 to " + std::to_string(channels));
    const std::vector<PlotSeries> series
        = { { PlotSeries::Source::Channel, x }, { PlotSeries::Source::Channel, y } };

    std::vector<double> readTimes, analysisTimes;
    std::size_t rows = 0, cycles = 0;
    // A first round unmeasured: the file into the page cache.
    for (int run = -1; run < runs; ++run) {
        PlotColumns columns;
        const double read = Seconds([&] {
            if (ReadPlotColumns(data, channels, nullptr, series, columns).status != ExportStatus::Done)
                Fail("reading the columns failed");
        });
        LoopAnalysis analysis;
        const double analyse
            = Seconds([&] { analysis = AnalyseLoops(columns.values[0], columns.values[1]); });
        rows = columns.Rows();
        cycles = analysis.cycles.size();
        if (run < 0)
            continue;
        readTimes.push_back(read);
        analysisTimes.push_back(analyse);
    }
    const double read = Median(readTimes);
    const double analyse = Median(analysisTimes);
    std::printf("data file: %s (%.1f MB, %zu data rows, %zu cycles)\n", data.string().c_str(),
        static_cast<double>(std::filesystem::file_size(data)) / 1e6, rows, cycles);
    std::printf("reading X and Y (plot columns): %.4f s (median of %d)\n", read, runs);
    std::printf("loop analysis:                  %.4f s (median of %d)\n", analyse, runs);
    std::printf("ratio: %.3f (target: at most 0.2)\n", analyse / read);
    return 0;
}
