// The selected-channel export meeting what only POSIX systems offer to test
// with: a pipe as the source, a device as the output, and a write-size limit
// as a full disk. The portable cases are in SelectedExportTest.cpp.
#include "Messages.h"
#include "SelectedExport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quillon {
namespace {

using Names = std::vector<std::string>;

TEST(SelectedExportTest, APipeAsSourceIsRefusedWithoutWaiting)
{
    // Opening a pipe for reading would wait for a writer that never comes.
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.csv").c_str(), 0600), 0);
    const ExportResult result = ExportSelectedChannels(
        dir / "pipe.csv", std::vector<bool> { true }, OutputTarget::File(dir / "out.csv"));
    EXPECT_EQ(result.status, ExportStatus::Refused);
    EXPECT_EQ(result.message, messages::SourceReadFailed(dir / "pipe.csv"));
    EXPECT_EQ(dir.Entries(), Names { "pipe.csv" });
}

// The read system calls this process has made so far.
long ReadCalls()
{
    const std::string io = test::ReadFileBytes("/proc/self/io");
    const std::size_t at = io.find("syscr: ");
    return at == std::string::npos ? -1 : std::stol(io.substr(at + 7));
}

// The files of /proc say their size is 0; reading one must still go in
// whole blocks, not a byte at a time (millions of calls for a large one).
TEST(SelectedExportTest, SourceWhoseSizeReadsZeroIsReadInWholeBlocks)
{
    const std::filesystem::path source = "/proc/self/smaps";
    if (ReadCalls() < 0 || std::filesystem::file_size(source) != 0)
        GTEST_SKIP() << "no /proc/self/io, or /proc sizes are not 0 here";
    test::TempDir dir;
    const long before = ReadCalls();
    const ExportResult result
        = ExportSelectedChannels(source, { true }, OutputTarget::File(dir / "out.csv"));
    const long calls = ReadCalls() - before;
    ASSERT_EQ(result.status, ExportStatus::Done);
    EXPECT_GT(test::ReadFileBytes(dir / "out.csv").size(), 1000u);
    EXPECT_LT(calls, 50) << "read calls for a file of some ten kilobytes";
}

TEST(SelectedExportTest, WritesToADevice)
{
    test::TempDir dir;
    test::WriteFileBytes(dir / "source.csv", "1CH\r\nA\r\n");
    const ExportResult result = ExportSelectedChannels(
        dir / "source.csv", std::vector<bool> { true }, OutputTarget::File("/dev/null"));
    EXPECT_EQ(result.status, ExportStatus::Done);
    EXPECT_EQ(dir.Entries(), Names { "source.csv" });
}

TEST(SelectedExportTest, AFullDiskKeepsTheExistingOutputAndLeavesNoTemporary)
{
    test::TempDir dir;
    std::string source = "1CH,2CH\r\nA,B\r\nm,n\r\nu,v\r\n";
    while (source.size() < 3 * 1024 * 1024)
        source += "123.456,789.012\r\n";
    test::WriteFileBytes(dir / "source.csv", source);
    test::WriteFileBytes(dir / "out.csv", "old\r\n");
    ExportResult result;
    {
        rlimit saved {};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = 100000;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        result = ExportSelectedChannels(
            dir / "source.csv", std::vector<bool> { true, true }, OutputTarget::File(dir / "out.csv"));
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    EXPECT_EQ(result.status, ExportStatus::Refused);
    EXPECT_EQ(result.message, messages::OutputWriteFailed(dir / "out.csv"));
    EXPECT_EQ(test::ReadFileBytes(dir / "out.csv"), "old\r\n");
    EXPECT_EQ(dir.Entries(), (Names { "out.csv", "source.csv" }));
}

} // namespace
} // namespace quillon
