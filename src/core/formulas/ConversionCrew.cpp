/*
 * Runs batches of lines through worker threads, with the waiting caller lending a hand. Start
 * queues a batch; a worker or WaitFor takes it from the front, does the work outside the lock,
 * then sets failed and done under it. One mutex guards the queue, the stop flag and, once threads
 * run, both result flags.
 */
#include "ConversionCrew.h"

#include <new>
#include <system_error>
#include <utility>

namespace quillon::detail {

bool ConvertBatch(LineConverter& converter, Batch& batch) noexcept
{
    try {
        batch.results.clear();
        std::string_view rest = batch.lines;
        while (!rest.empty()) {
            const std::size_t lineFeed = rest.find('\n');
            converter.Convert(rest.substr(0, lineFeed), batch.results);
            // For a last line without a feed, npos + 1 would wrap to 0 and the loop would never
            // end, so the whole rest is removed.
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
    converters_.reserve(threads);
    for (unsigned n = 0; n < threads; ++n)
        converters_.emplace_back(table);
    // Threads start only after the vector is filled, since each keeps a reference to its element
    // and growth could move it.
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
        // Batches still queued are dropped without done being set; one already taken is finished
        // before its thread joins.
        queue_.clear();
    }
    queued_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void ConversionCrew::Start(Batch& batch)
{
    if (threads_.empty()) {
        batch.failed = !work_(inline_, batch);
        batch.done = true;
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        batch.done = false;
        queue_.push_back(&batch);
    }
    queued_.notify_one();
}

void ConversionCrew::WaitFor(Batch& batch)
{
    std::unique_lock lock(mutex_);
    while (!batch.done) {
        if (!queue_.empty()) {
            Batch* other = queue_.front();
            queue_.pop_front();
            lock.unlock();
            const bool converted = work_(inline_, *other);
            lock.lock();
            other->failed = !converted;
            other->done = true;
            // The batch just converted may be the awaited one, so done is tested again before
            // sleeping.
            continue;
        }
        // With the queue empty, a started batch that is not done is in a worker's hands, and that
        // worker notifies after setting done.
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
            if (queue_.empty())
                return;
            batch = queue_.front();
            queue_.pop_front();
        }
        const bool converted = work_(converter, *batch);
        {
            const std::lock_guard lock(mutex_);
            batch->failed = !converted;
            batch->done = true;
        }
        finished_.notify_all();
    }
}

} // namespace quillon::detail
