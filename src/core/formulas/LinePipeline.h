// The one line pipeline of the core: a source's data lines read in runs,
// converted on several threads while one thread reads the source and takes
// the results in the source's order. The converted export writes them; the
// plot's column reader gathers values. Private to the core.
#pragma once

#include "Configuration.h"
#include "ExportResult.h"
#include "LineConverter.h"
#include "LineReader.h"
#include "Progress.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quillon::detail {

// A run of whole source lines and what is made from it: the lines of the
// converted file, or the values a plot reads.
struct Batch {
    std::vector<char> buffer; // the line reader's buffer that holds `lines`
    std::string_view lines; // whole lines, each with its line feed (the last may lack it)
    std::string results;
    std::vector<float> values;
    std::uint64_t consumed = 0; // source bytes read when the run was taken, for progress
    bool done = false;
    bool failed = false; // out of memory while converting
};

// What the crew does with a batch, with a converter of its own for each
// thread; false when memory ran out. Must not throw.
using BatchWork = std::function<bool(LineConverter& converter, Batch& batch)>;

// Converts every line of the batch's run into `results`, as the converted
// file has them.
bool ConvertBatch(LineConverter& converter, Batch& batch) noexcept;

// Threads that convert batches side by side while the calling thread reads
// the source, takes the results in order and, while it waits for the
// oldest batch, converts queued ones itself. Without threads (a small
// source, a single processor, or none could be started) a batch is converted
// when it is handed in. Batches handed in must outlive the crew. Both the
// converted export and the plot's column reader read through it.
class ConversionCrew {
public:
    ConversionCrew(const FormulaTable& table, unsigned threads, BatchWork work = ConvertBatch);
    ~ConversionCrew();
    ConversionCrew(const ConversionCrew&) = delete;
    ConversionCrew& operator=(const ConversionCrew&) = delete;

    // How many batches may be in hand at once: enough to keep every thread
    // busy while the results of the oldest are written.
    std::size_t Depth() const { return threads_.empty() ? 1 : 2 * threads_.size(); }

    // Hands a batch in for converting.
    void Start(Batch& batch);

    // Waits until the batch is converted. Meanwhile the calling thread
    // converts batches that no thread has taken yet, rather than idling.
    void WaitFor(Batch& batch);

private:
    void Work(LineConverter& converter);

    BatchWork work_;
    LineConverter inline_;
    std::vector<LineConverter> converters_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<Batch*> queue_;
    bool stopping_ = false;
};

// The threads a pipeline runs with: one per processor, up to eight; none on
// a single processor, where they would only take turns with the reader.
unsigned PipelineThreads();

// A source's data lines through a crew: the line reader opened as the
// conversion reads (header lines skipped, long lines cut to the fields the
// table reads), then every run of data lines converted by `work` and taken
// in the source's order.
class LinePipeline {
public:
    // `table` must outlive the pipeline. `threads` 0: every run is converted
    // on the calling thread (also for a source of one block).
    LinePipeline(const FormulaTable& table, std::size_t blockBytes, unsigned threads, BatchWork work);
    LinePipeline(const LinePipeline&) = delete;
    LinePipeline& operator=(const LinePipeline&) = delete;

    // Opens the source and reads past its header, and makes the crew and its
    // ring of batches, so that everything is allocated before an export
    // creates its output; false when the source cannot be read.
    bool Open(const std::filesystem::path& source);
    // Why the source could not be read, once Open or Run failed: a stop
    // (Cancelled), a shortage of memory, or a source that cannot be read.
    ExportResult ReadFailure() const;

    // What is done with each converted run, in the source's order: nothing
    // to go on, or the result that ends the run (a failed write, say).
    using Take = std::function<std::optional<ExportResult>(Batch& batch)>;

    // Runs every data line of the source opened through the crew and hands
    // each run to `take`, reporting the bytes read to `progress` after each.
    // Nothing when every line went through and the source is unchanged;
    // otherwise the result that ended it: `take`'s, a shortage of memory, a
    // stop (progress or the reader: Cancelled), a read failure, or a source
    // that changed while it was read.
    std::optional<ExportResult> Run(const Progress& progress, const Take& take);

private:
    const FormulaTable& table_;
    BatchWork work_;
    std::size_t blockBytes_;
    unsigned threads_;
    std::filesystem::path source_;
    LineReader reader_;
    std::vector<Batch> ring_;
    std::optional<ConversionCrew> crew_; // after the ring, so that it stops first
};

} // namespace quillon::detail
