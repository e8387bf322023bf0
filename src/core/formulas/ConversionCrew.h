// Converting runs of lines on several threads while one thread reads the
// source and writes the results in the source's order. Private to the core.
#pragma once

#include "Configuration.h"
#include "LineConverter.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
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

} // namespace quillon::detail
