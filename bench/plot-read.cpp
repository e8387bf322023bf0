// Reading the plot's columns against extracting the same channels: the
// plot reader parses every value of the channels asked for into an array,
// the extraction only copies their bytes; the target is at most 1.5 times
// the extraction's time. Both run in this process on the same file, in
// turns, so that both see the same page cache and the same machine load.
//
//   plot-read DATA [--runs N] [--config CONFIG]
//
// DATA is the benchmark's data file (bench/run makes it, bench/generate-data.py
// writes it). With CONFIG, the time of reading every formula row of it is
// printed as well. Prints the medians, their ratio and the peak memory.
#include "BenchFigures.h"
#include "Configuration.h"
#include "DataFile.h"
#include "OutputFile.h"
#include "PlotData.h"
#include "SelectedExport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using quillon::bench::Median;

using Clock = std::chrono::steady_clock;

// The channels bench/run extracts: 16 of the 100.
const std::vector<int> kChannels = { 1, 3, 7, 12, 13, 14, 15, 20, 33, 41, 50, 64, 77, 88, 99, 100 };

struct Times {
    double wall = 0;
    double cpu = 0; // of every thread of the process
};

Times Measure(const std::function<void()>& run)
{
    const auto start = Clock::now();
    const std::clock_t cpuStart = std::clock();
    run();
    return { std::chrono::duration<double>(Clock::now() - start).count(),
        static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC };
}

// The process's peak resident memory in MB (VmHWM), or -1 where unknown.
double PeakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return -1;
}

[[noreturn]] void Fail(const std::string& what)
{
    quillon::bench::Fail("plot-read", what);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace quillon;
    std::filesystem::path data;
    std::filesystem::path config;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--config" && i + 1 < argc)
            config = argv[++i];
        else if (data.empty() && argument.rfind("--", 0) != 0)
            data = argument;
        else
            Fail("usage: plot-read DATA [--runs N] [--config CONFIG]");
    }
    if (data.empty())
        Fail("usage: plot-read DATA [--runs N] [--config CONFIG]");

    const DataFileHeaderResult header = ReadDataFileHeader(data);
    if (header.error)
        Fail(header.error->text);
    const int channelCount = header.header.table.DataChannelCount;
    std::vector<bool> selected(static_cast<std::size_t>(channelCount), false);
    std::vector<PlotSeries> series;
    for (const int k : kChannels) {
        if (k > channelCount)
            Fail("the data file has fewer than 100 channels");
        selected[static_cast<std::size_t>(k - 1)] = true;
        series.push_back({ PlotSeries::Source::Channel, k });
    }
    FormulaTable table;
    std::vector<PlotSeries> formulas;
    if (!config.empty()) {
        ConfigurationResult loaded = LoadConfiguration(config, header.header.table);
        if (loaded.error)
            Fail(loaded.error->text);
        table = std::move(loaded.table);
        for (std::size_t j = 1; j <= table.size(); ++j)
            formulas.push_back({ PlotSeries::Source::Formula, static_cast<int>(j) });
    }
    const std::filesystem::path output
        = std::filesystem::temp_directory_path() / "quillon-plot-read-extract.csv";

    std::vector<double> extractTimes, readTimes, formulaTimes, extractCpu, readCpu;
    std::size_t rows = 0;
    // A first round unmeasured: the file into the page cache.
    for (int run = -1; run < runs; ++run) {
        const Times extract = Measure([&] {
            if (ExportSelectedChannels(data, selected, OutputTarget::File(output)).status
                != ExportStatus::Done)
                Fail("the extraction failed");
        });
        const Times read = Measure([&] {
            PlotColumns columns;
            if (ReadPlotColumns(data, channelCount, nullptr, series, columns).status != ExportStatus::Done)
                Fail("reading the columns failed");
            rows = columns.Rows();
        });
        double formula = 0;
        if (!formulas.empty()) {
            formula = Measure([&] {
                PlotColumns columns;
                if (ReadPlotColumns(data, channelCount, &table, formulas, columns).status
                    != ExportStatus::Done)
                    Fail("reading the formula rows failed");
            }).wall;
        }
        if (run < 0)
            continue;
        extractTimes.push_back(extract.wall);
        readTimes.push_back(read.wall);
        extractCpu.push_back(extract.cpu);
        readCpu.push_back(read.cpu);
        formulaTimes.push_back(formula);
    }
    std::filesystem::remove(output);

    const double extract = Median(extractTimes);
    const double read = Median(readTimes);
    std::printf("data file: %s (%.1f MB, %zu data rows)\n", data.string().c_str(),
        static_cast<double>(std::filesystem::file_size(data)) / 1e6, rows);
    std::printf("extract of 16 channels (to a file):   %.3f s (median of %d)\n", extract, runs);
    std::printf("plot columns of the same 16 channels: %.3f s (median of %d)\n", read, runs);
    std::printf("ratio: %.2f (target: at most 1.5)\n", read / extract);
    std::printf("processor time (all threads): extract %.3f s, plot columns %.3f s\n", Median(extractCpu),
        Median(readCpu));
    if (!formulas.empty())
        std::printf("plot columns of %zu formula rows:      %.3f s (median of %d)\n", formulas.size(),
            Median(formulaTimes), runs);
    std::printf("peak memory: %.1f MB (16 columns: %.1f MB)\n", PeakMegabytes(),
        static_cast<double>(rows) * 16 * 4 / 1e6);
    return 0;
}
