// Ctrl-C, Ctrl-Break and a closing console on Windows: the console handler
// turns each into the stop that SIGINT is on POSIX systems. Wine does not
// deliver GenerateConsoleCtrlEvent reliably, so the handler's work is called
// directly, as Windows calls it: on a thread of its own.
#include "StopSignals.h"

#include "CliFaults.h"
#include "SelectedExport.h"
#include "SeriesPlan.h"
#include "SeriesRun.h"
#include "StopRequest.h"

#include "WindowsHeaders.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace quillon::test {
namespace {

TEST_F(CliFaults, CtrlCAndCtrlBreakCancelTheExportAndKeepTheOldOutput)
{
    const fs::path output = folder_ / "out.csv";
    for (const unsigned long event : { CTRL_C_EVENT, CTRL_BREAK_EVENT }) {
        SCOPED_TRACE(event);
        WriteFileBytes(output, kOldOutput);
        const std::vector<std::string> before = folder_.Entries();
        cli::StopSignals stop;
        const Progress cancel = stop.CancelOnSignal();
        int calls = 0;
        const ExportResult result = ExportSelectedChannels(source(), { true, false, true },
            OutputTarget::File(output), [&](std::uint64_t done, std::uint64_t total) {
                if (++calls == 1) {
                    bool handled = false;
                    std::thread([&] { handled = cli::ConsoleEvent(event); }).join();
                    EXPECT_TRUE(handled);
                }
                return cancel(done, total);
            });
        EXPECT_GE(calls, 1);
        EXPECT_EQ(result.status, ExportStatus::Cancelled);
        EXPECT_EQ(stop::Pending(), SIGINT);
        EXPECT_EQ(ReadFileBytes(output), kOldOutput);
        EXPECT_EQ(folder_.Entries(), before);
    }
}

// Windows ends the program as soon as the handler of a closing console
// returns: it must hold on until the command has cleaned up.
TEST(ConsoleEventTest, AClosingConsoleStopsTheCommandAndWaitsForItToEnd)
{
    std::atomic<bool> returned = false;
    std::thread closing;
    {
        cli::StopSignals stop;
        closing = std::thread([&] {
            EXPECT_TRUE(cli::ConsoleEvent(CTRL_CLOSE_EVENT));
            returned = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stop::Requested() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(stop.CancelOnSignal()(0, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(returned);
    }
    closing.join();
    EXPECT_TRUE(returned);
}

// With several sources at once, a worker of the series may wait in a
// synchronous call that only returns when something happens (an open of an
// output on a network share that does not answer, a write to a pipe whose
// reader stopped reading). Ctrl-C must wake it, as a signal wakes it on
// POSIX systems: the series is wired to the stop as quillon-cli wires it,
// and one worker waits in a read of a pipe nobody writes to. (Once, the
// series waited for that call for ever.)
TEST_F(CliFaults, CtrlCWakesASeriesWorkerWaitingInACall)
{
    fs::create_directory(folder_ / "in");
    fs::create_directory(folder_ / "out");
    std::vector<fs::path> sources;
    for (const char* name : { "a.csv", "b.csv", "c.csv", "d.csv" }) {
        sources.push_back(folder_ / "in" / name);
        WriteFileBytes(sources.back(), DataFile(4000));
    }
    const SeriesPlan plan = PlanSeries(sources, folder_ / "out", "{stem}_ch.csv");
    ASSERT_EQ(plan.problem, SeriesPlanProblem::None);
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    std::atomic<bool> waitedOnce = false;
    std::atomic<DWORD> readError = 0;
    // The first source a worker takes waits, as the user presses Ctrl-C
    // (its console event comes on a thread of its own).
    const std::thread::id series = std::this_thread::get_id();
    SeriesWork work;
    work.kind = SeriesKind::Extraction;
    work.channels = [&](int channelCount) {
        if (std::this_thread::get_id() != series && !waitedOnce.exchange(true)) {
            std::thread([] { cli::ConsoleEvent(CTRL_C_EVENT); }).detach();
            char byte = 0;
            DWORD got = 0;
            if (!ReadFile(readEnd, &byte, 1, &got, nullptr))
                readError = GetLastError();
        }
        return ChannelsByNumber({ 1, 3 }, channelCount);
    };
    work.jobs = 2;
    cli::StopSignals stop;
    SeriesEvents events;
    events.progress = [](std::uint64_t, std::uint64_t) { return !stop::Requested(); };
    stop.ReachSeriesThreads(events);

    // Should the worker never be woken, the read is ended after ten seconds
    // and the test fails instead of waiting for ever.
    std::atomic<bool> ended = false;
    std::thread watchdog([&] {
        for (int i = 0; i < 200 && !ended; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!ended) {
            DWORD written = 0;
            WriteFile(writeEnd, "x", 1, &written, nullptr);
        }
    });
    const SeriesRunResult run = RunSeriesPlan(plan, work, events);
    ended = true;
    watchdog.join();
    CloseHandle(readEnd);
    CloseHandle(writeEnd);

    EXPECT_TRUE(waitedOnce);
    // Broken off, not ended by the watchdog's byte.
    EXPECT_EQ(readError, static_cast<DWORD>(ERROR_OPERATION_ABORTED)) << "the waiting worker was not woken";
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(cli::StopSignals::Arrived(), SIGINT);
    // No source was left half-written: each is done or has no output.
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
        SCOPED_TRACE(i);
        const bool done = run.results[i] && run.results[i]->outcome == SeriesOutcome::Done;
        EXPECT_EQ(fs::exists(plan.items[i].output), done);
    }
    stop::Reset();
}

// A stop that comes once the output is in place is too late: it is ignored.
TEST(ConsoleEventTest, CtrlCAfterTheCommitIsIgnored)
{
    cli::StopSignals stop;
    ASSERT_TRUE(stop::PassCommitPoint());
    EXPECT_TRUE(cli::ConsoleEvent(CTRL_C_EVENT));
    EXPECT_FALSE(stop::Requested());
    stop::Reset();
}

} // namespace
} // namespace quillon::test
