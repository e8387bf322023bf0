// Ctrl-C, Ctrl-Break and a closing console on Windows: the console handler
// turns each into the stop that SIGINT is on POSIX systems. Wine does not
// deliver GenerateConsoleCtrlEvent reliably, so the handler's work is called
// directly, as Windows calls it: on a thread of its own.
#include "StopSignals.h"

#include "CliFaults.h"
#include "SelectedExport.h"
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
