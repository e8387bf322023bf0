#include "SeriesRun.h"

#include "ChannelSelection.h"
#include "Configuration.h"
#include "ConvertedExport.h"
#include "DataFile.h"
#include "ExportOpening.h"
#include "LoopSource.h"
#include "Messages.h"
#include "OutputFile.h"
#include "SelectedExport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>

namespace quillon {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Labels(const DataFileHeader& header)
{
    std::vector<std::string> labels;
    for (const ChannelGridRow& row : header.rows)
        labels.push_back(row[1]);
    return labels;
}

// A source as the checks before its export leave it: opened through the
// loaded-source layer (its header and what its bytes look like), then the
// channels or the configuration that fit it; or the message that refuses it.
struct CheckedSource {
    std::optional<std::string> refusal;
    bool headerRead = false;
    LoadedSource loaded; // conversion and loops: with the configuration loaded against it
    SeriesChannels channels; // extraction
    std::optional<Message> configurationKindWarning;
};

CheckedSource CheckSource(const SeriesWork& work, const SeriesItem& item)
{
    CheckedSource checked;
    SourceOpening opening = OpenSource(item.source);
    if (opening.error) {
        checked.refusal = opening.error->text;
        return checked;
    }
    checked.headerRead = true;
    checked.loaded = std::move(opening.source);
    switch (work.kind) {
    case SeriesKind::Extraction:
        checked.channels = work.channels(checked.loaded.ChannelCount());
        if (checked.channels.problem)
            checked.refusal = checked.channels.problem;
        else if (const auto message = CheckSelectionForExport(checked.channels.selectedCount))
            checked.refusal = message->text;
        break;
    case SeriesKind::Conversion:
    case SeriesKind::Loops:
        // The loops of formula rows need the configuration; plain channels
        // do not.
        if (work.kind == SeriesKind::Conversion || !work.configuration.empty()) {
            ConfigurationLoading loading = LoadSourceConfiguration(checked.loaded, work.configuration);
            checked.configurationKindWarning = std::move(loading.kindWarning);
            if (loading.error) {
                checked.refusal = loading.error->text;
                break;
            }
        }
        if (work.kind == SeriesKind::Loops && work.loopsProblem)
            checked.refusal = work.loopsProblem(checked.loaded);
        break;
    }
    if (!checked.refusal && item.refusal)
        checked.refusal = item.refusal->text;
    return checked;
}

// The labels the series' sources are compared with: those of its first
// source that is not refused. A refused source says nothing about what the
// series holds; taken as the reference, it would set every good one apart.
std::optional<std::vector<std::string>> ReferenceLabels(const SeriesPlan& plan, const SeriesWork& work)
{
    for (const SeriesItem& item : plan.items) {
        const CheckedSource checked = CheckSource(work, item);
        if (!checked.refusal)
            return Labels(checked.loaded.header);
    }
    return std::nullopt;
}

std::uint64_t SizeOf(const fs::path& path)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    return error ? 0 : static_cast<std::uint64_t>(size);
}

// One source from its header to its written output, which goes to
// `handOver` to be committed (a source that ends otherwise hands nothing
// over). `progress` reports this source's bytes.
SeriesSourceResult ExportOne(const SeriesWork& work, const SeriesItem& item,
    const std::optional<std::vector<std::string>>& reference, const Progress& progress,
    const std::function<void(OutputFile&&)>& handOver)
{
    OutputTarget target = OutputTarget::File(item.output);
    target.handOver = handOver;
    SeriesSourceResult result;
    const CheckedSource checked = CheckSource(work, item);
    result.headerRead = checked.headerRead;
    result.kindWarning = checked.loaded.kindWarning;
    result.configurationKindWarning = checked.configurationKindWarning;
    if (checked.refusal) {
        result.outcome = SeriesOutcome::Refused;
        result.message = *checked.refusal;
        return result;
    }
    result.labelsDiffer = reference && Labels(checked.loaded.header) != *reference;

    ExportResult exported;
    switch (work.kind) {
    case SeriesKind::Extraction:
        exported = ExportSelectedChannels(item.source, checked.channels.selected, target, progress);
        break;
    case SeriesKind::Conversion:
        exported = ExportConvertedFile(
            item.source, checked.loaded.ChannelCount(), checked.loaded.formulas, target, progress);
        break;
    case SeriesKind::Loops: {
        const SourceLoops loops = AnalyseSourceLoops(checked.loaded, work.loops, progress);
        exported = loops.read;
        if (exported.status == ExportStatus::Done) {
            result.noCycle = loops.analysis.cycles.empty();
            exported = WriteOutputBytes(CycleTableFile(loops.analysis, loops.units), item.source, target);
        }
        break;
    }
    }
    switch (exported.status) {
    case ExportStatus::Done:
        break;
    case ExportStatus::Refused:
        result.outcome = SeriesOutcome::Failed;
        result.message = exported.message ? exported.message->text : std::string("not written");
        break;
    case ExportStatus::Cancelled:
        result.outcome = SeriesOutcome::Stopped;
        break;
    }
    return result;
}

// What the sources share while they run: the next source to take, the
// bytes done, the written outputs waiting for their commit, and the one lock
// under which the events are called.
//
// A written output is committed (synced and put in place) on a thread of
// its own while the next source is read: the sync waits for the disk, and
// one by one those waits would take a series of small files several times
// as long as one file of the same size. The commit is the one the single
// export makes, so each output is in place and synced when its source is
// reported done. An output written in full before a stop is committed all
// the same: a stop ends the series after the sources whose bytes are all
// out, and breaks off only those still being written.
class SeriesRunner {
public:
    SeriesRunner(const SeriesPlan& plan, const SeriesWork& work, const SeriesEvents& events)
        : plan_(plan)
        , work_(work)
        , events_(events)
        , reference_(ReferenceLabels(plan, work))
    {
        result_.results.resize(plan.items.size());
        for (const SeriesItem& item : plan.items) {
            sizes_.push_back(SizeOf(item.source));
            total_ += sizes_.back();
        }
    }

    SeriesRunResult Run()
    {
        // Without a thread to spare (a limit on processes), each output is
        // committed where it was written, as a single export does.
        std::thread committer;
        try {
            committer = std::thread([this] { Commit(); });
        } catch (const std::system_error&) {
        }
        committerRuns_ = committer.joinable();
        const unsigned jobs = std::max(1u, std::min<unsigned>(work_.jobs, plan_.items.size()));
        std::atomic<unsigned> running = 0;
        std::vector<std::thread> threads;
        for (unsigned i = 0; jobs > 1 && i < jobs; ++i) {
            ++running;
            try {
                threads.emplace_back([this, &running] {
                    if (events_.worker)
                        events_.worker(true);
                    Work();
                    if (events_.worker)
                        events_.worker(false);
                    std::lock_guard lock(mutex_);
                    --running;
                    ended_.notify_all();
                });
            } catch (const std::system_error&) {
                --running; // as many at once as could be started
                break;
            }
        }
        if (threads.empty()) {
            Work();
        } else {
            std::unique_lock lock(mutex_);
            while (running > 0) {
                ended_.wait_for(lock, std::chrono::milliseconds(50));
                if (running > 0 && events_.waiting) {
                    lock.unlock();
                    events_.waiting();
                    lock.lock();
                }
            }
        }
        for (std::thread& thread : threads)
            thread.join();
        if (committer.joinable()) {
            {
                std::lock_guard lock(mutex_);
                exported_ = true;
            }
            committing_.notify_all();
            committer.join();
        }
        return std::move(result_);
    }

private:
    struct Written {
        std::size_t index;
        SeriesSourceResult result;
        OutputFile out;
    };

    // Outputs written and not yet committed, at most: each holds its file
    // open and its buffer.
    static constexpr std::size_t kMostWaiting = 4;

    // Takes sources in plan order until none is left or the series stops.
    void Work()
    {
        for (;;) {
            std::size_t index;
            {
                std::lock_guard lock(mutex_);
                if (stopped_ || next_ == plan_.items.size())
                    return;
                index = next_++;
                if (events_.started)
                    events_.started(index);
            }
            std::uint64_t reported = 0; // this source's bytes counted in done_
            const Progress progress
                = [&](std::uint64_t done, std::uint64_t) { return Report(done, reported); };
            std::optional<OutputFile> written;
            SeriesSourceResult result = ExportOne(work_, plan_.items[index], reference_, progress,
                [&written](OutputFile&& out) { written.emplace(std::move(out)); });
            // A source refused or failed while the series was told to stop
            // (its open or read broken off) was not refused: it was stopped.
            if (result.outcome != SeriesOutcome::Done && !Report(reported, reported))
                result.outcome = SeriesOutcome::Stopped;
            const bool toCommit = result.outcome == SeriesOutcome::Done && written.has_value();
            if (toCommit && !committerRuns_)
                CommitWritten(index, result, *written);
            std::unique_lock lock(mutex_);
            done_ += sizes_[index] - std::min(reported, sizes_[index]);
            if (toCommit && committerRuns_) {
                roomToWait_.wait(lock, [this] { return waiting_.size() < kMostWaiting; });
                waiting_.push_back({ index, std::move(result), std::move(*written) });
                committing_.notify_all();
                continue;
            }
            Finish(index, result);
        }
    }

    // Commits a written output and completes its source's result.
    void CommitWritten(std::size_t index, SeriesSourceResult& result, OutputFile& out)
    {
        const OutputTarget target = OutputTarget::File(plan_.items[index].output);
        if (!out.Commit(filesystem::StopAtCommit::Ignored)) {
            const ExportResult failed = OutputFailed(out, target);
            if (failed.status == ExportStatus::Cancelled) {
                result.outcome = SeriesOutcome::Stopped;
            } else {
                result.outcome = SeriesOutcome::Failed;
                result.message = failed.message ? failed.message->text : std::string("not written");
            }
        } else if (work_.countDataRows) {
            result.dataRows = CountDataRows(target.path);
        }
    }

    // Commits the written outputs in the order they were written, until
    // every source is exported and nothing waits.
    void Commit()
    {
        for (;;) {
            std::unique_lock lock(mutex_);
            committing_.wait(lock, [this] { return !waiting_.empty() || exported_; });
            if (waiting_.empty())
                return;
            Written written = std::move(waiting_.front());
            waiting_.pop_front();
            roomToWait_.notify_all();
            lock.unlock();

            CommitWritten(written.index, written.result, written.out);
            lock.lock();
            Finish(written.index, written.result);
        }
    }

    // Records a source's end and tells of it; called under the lock.
    void Finish(std::size_t index, const SeriesSourceResult& result)
    {
        result_.results[index] = result;
        if (events_.finished)
            events_.finished(index, result);
    }

    // Counts `done` bytes of the current source and asks whether to go on.
    bool Report(std::uint64_t done, std::uint64_t& reported)
    {
        std::lock_guard lock(mutex_);
        if (done > reported) {
            done_ += done - reported;
            reported = done;
        }
        if (!stopped_ && events_.progress && !events_.progress(std::min(done_, total_), total_))
            stopped_ = result_.stopped = true;
        return !stopped_;
    }

    const SeriesPlan& plan_;
    const SeriesWork& work_;
    const SeriesEvents& events_;
    const std::optional<std::vector<std::string>> reference_;
    std::vector<std::uint64_t> sizes_;
    std::uint64_t total_ = 0;

    std::mutex mutex_;
    std::condition_variable ended_;
    std::condition_variable committing_; // an output to commit, or the exports ended
    std::condition_variable roomToWait_; // an output left the waiting ones
    std::size_t next_ = 0;
    std::uint64_t done_ = 0;
    bool stopped_ = false;
    bool committerRuns_ = false; // written outputs go to the committing thread
    bool exported_ = false; // every exporting thread has ended
    std::deque<Written> waiting_;
    SeriesRunResult result_;
};

} // namespace

SeriesChannels ChannelsByNumber(const std::vector<int>& numbers, int channelCount)
{
    SeriesChannels channels;
    channels.selected.assign(static_cast<std::size_t>(std::max(channelCount, 0)), false);
    for (const int number : numbers) {
        if (number < 1 || number > channelCount) {
            channels.problem = messages::ChannelMissing(std::to_string(number), channelCount).text;
            return channels;
        }
        if (!channels.selected[static_cast<std::size_t>(number - 1)]) {
            channels.selected[static_cast<std::size_t>(number - 1)] = true;
            ++channels.selectedCount;
        }
    }
    return channels;
}

SeriesRunResult RunSeriesPlan(const SeriesPlan& plan, const SeriesWork& work, const SeriesEvents& events)
{
    return SeriesRunner(plan, work, events).Run();
}

} // namespace quillon
