/*
 * Reads a source in runs of whole lines, has a crew of threads turn each run into results, and
 * hands the runs back in the order they were read. Open comes first, since it creates the crew and
 * the ring of batches that Run fills and empties. A batch goes from the ring into the crew's queue
 * through Start and comes back through WaitFor; while worker threads exist, the queue and each
 * batch's `done` and `failed` change only under the crew's mutex.
 */
#include "LinePipeline.h"

#include "ConfigurationChannels.h"
#include "ExportOpening.h"
#include "Messages.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace quillon::detail {

// A line for which Convert returns false adds nothing, so blank source lines leave no empty line
// in the results. Running out of memory becomes a false return here, because an exception leaving
// a worker thread would end the program.
bool ConvertBatch(LineConverter& converter, Batch& batch) noexcept
{
    try {
        batch.results.clear();
        std::string_view rest = batch.lines;
        while (!rest.empty()) {
            // For a last line without a line feed `lineFeed` is npos: substr then takes all that
            // is left, and the step below empties `rest`.
            const std::size_t lineFeed = rest.find('\n');
            converter.Convert(rest.substr(0, lineFeed), batch.results);
            rest.remove_prefix(lineFeed == std::string_view::npos ? rest.size() : lineFeed + 1);
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

ConversionCrew::ConversionCrew(const FormulaTable& table, unsigned threads, BatchWork work)
    : work_(std::move(work))
    , inline_(table)
{
    // The threads keep references to these elements, so the vector must be complete and must not
    // reallocate once the first thread runs.
    converters_.reserve(threads);
    for (unsigned n = 0; n < threads; ++n)
        converters_.emplace_back(table);
    for (LineConverter& converter : converters_) {
        try {
            threads_.emplace_back([this, &converter] { Work(converter); });
        } catch (const std::system_error&) {
            break; // the threads started so far share the work
        }
    }
}

ConversionCrew::~ConversionCrew()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        // Batches nobody has taken are dropped and never become done; a thread in the middle of a
        // batch finishes it before join returns.
        queue_.clear();
    }
    queued_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void ConversionCrew::Start(Batch& batch)
{
    // With no workers nothing else touches the batch, so no lock is needed and it is done on
    // return.
    if (threads_.empty()) {
        batch.failed = !work_(inline_, batch);
        batch.done = true;
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        // Ring slots are reused, so the flag may still be true from the run before; it is reset
        // before a worker can see the batch.
        batch.done = false;
        queue_.push_back(&batch);
    }
    queued_.notify_one();
}

// The batch must have been handed to Start. `inline_` is used here without a lock, so Start and
// WaitFor belong to one calling thread.
void ConversionCrew::WaitFor(Batch& batch)
{
    std::unique_lock lock(mutex_);
    while (!batch.done) {
        if (!queue_.empty()) {
            // The front of the queue may be a later batch than the one waited for; converting it
            // still helps, and the loop then looks at `done` again.
            Batch* other = queue_.front();
            queue_.pop_front();
            lock.unlock();
            const bool converted = work_(inline_, *other);
            lock.lock();
            other->failed = !converted;
            other->done = true;
            continue;
        }
        // With the queue empty and the batch not done, a worker holds it and will signal when it
        // finishes.
        finished_.wait(lock);
    }
}

void ConversionCrew::Work(LineConverter& converter)
{
    for (;;) {
        Batch* batch = nullptr;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // The wait ends with an empty queue only when the crew is stopping.
            if (queue_.empty())
                return;
            batch = queue_.front();
            queue_.pop_front();
        }
        // The mutex is free during the conversion, so other workers can take batches at the same
        // time.
        const bool converted = work_(converter, *batch);
        {
            const std::lock_guard lock(mutex_);
            batch->failed = !converted;
            batch->done = true;
        }
        finished_.notify_all();
    }
}

unsigned PipelineThreads()
{
    // hardware_concurrency may return 0 when the number is unknown, which counts as a single
    // processor: 0 or 1 gives 0, 6 gives 6, 12 gives 8.
    const unsigned threads = std::min(std::thread::hardware_concurrency(), 8u);
    return threads < 2 ? 0 : threads;
}

LinePipeline::LinePipeline(
    const FormulaTable& table, std::size_t blockBytes, unsigned threads, BatchWork work)
    : table_(table)
    , work_(std::move(work))
    , blockBytes_(blockBytes)
    , threads_(threads)
    , reader_(blockBytes)
{
}

bool LinePipeline::Open(const std::filesystem::path& source)
{
    source_ = source;
    if (!reader_.Open(source))
        return false;
    // Header lines are only skipped; data lines of any length are held only
    // as far as the table reads them.
    reader_.CutLongLines(
        LineConverter::kFieldBytes, static_cast<std::size_t>(HighestChannel(table_)) + 1, FieldCut::Number);
    std::string_view line;
    // A source shorter than its header ends this loop too, without being an error; Failed tells a
    // read error from the plain end.
    for (std::size_t n = 0; n < kHeaderLines && reader_.Next(line); ++n) { }
    if (reader_.Failed())
        return false;
    const bool oneBlock = reader_.FileSize() <= blockBytes_;
    crew_.emplace(table_, oneBlock ? 0 : threads_, work_);
    // Sized before any batch is handed in, since the crew keeps pointers to the elements. Four
    // threads give eight slots.
    ring_.resize(crew_->Depth());
    return true;
}

ExportResult LinePipeline::ReadFailure() const
{
    if (reader_.Stopped())
        return { ExportStatus::Cancelled, std::nullopt };
    return Refusal(reader_.OutOfMemory() ? messages::OutOfMemory() : messages::SourceReadFailed(source_));
}

std::optional<ExportResult> LinePipeline::Run(const Progress& progress, const Take& take)
{
    const ExportResult cancelled { ExportStatus::Cancelled, std::nullopt };
    ReadProgress report(progress, reader_);
    // Both counters only grow: `started - taken` is the number of runs in hand, and each counter
    // modulo the ring size is its slot. With eight slots, run 8 reuses slot 0.
    std::size_t started = 0;
    std::size_t taken = 0;
    // Takes the oldest run in hand; nothing when that went well.
    const auto takeOldest = [&]() -> std::optional<ExportResult> {
        Batch& batch = ring_[taken++ % ring_.size()];
        crew_->WaitFor(batch);
        if (batch.failed)
            return Refusal(messages::OutOfMemory());
        if (auto ended = take(batch))
            return ended;
        if (!report(batch.consumed))
            return cancelled;
        return std::nullopt;
    };

    std::string_view lines;
    while (reader_.NextLines(lines)) {
        // The ring is full, and the slot the new run needs is that of the oldest run, so that one
        // must be taken first.
        if (started - taken == ring_.size()) {
            if (auto ended = takeOldest())
                return ended;
        }
        Batch& batch = ring_[started % ring_.size()];
        // The batch takes over the buffer `lines` points into, so that the reader can go on
        // without overwriting text still being converted.
        if (!reader_.ExchangeBuffer(batch.buffer))
            break;
        batch.lines = lines;
        batch.consumed = reader_.BytesConsumed();
        // Last, because a worker may read the batch from here on.
        crew_->Start(batch);
        ++started;
    }
    // A read that ended early: a stop, a shortage of memory, or a read error.
    if (reader_.Failed())
        return ReadFailure();
    while (taken < started) {
        if (auto ended = takeOldest())
            return ended;
    }
    if (!report(reader_.BytesConsumed()))
        return cancelled;
    // A source cut short or rewritten while it was read gave lines that are
    // not the file's.
    if (!reader_.Unchanged())
        return Refusal(messages::SourceChanged(source_));
    return std::nullopt;
}

} // namespace quillon::detail
