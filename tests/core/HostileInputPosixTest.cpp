// Hostile input that needs what only POSIX systems offer: a child process
// (fork) whose address space is limited (setrlimit), and sparse files made by
// truncate. The other hostile cases are in HostileInputTest.cpp.
#include "Configuration.h"
#include "ConvertedExport.h"
#include "DataFile.h"
#include "ExportResult.h"
#include "FormulaRows.h"
#include "Messages.h"
#include "OutputFile.h"
#include "Sanitizers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

namespace quillon {
namespace {

using test::TempDir;
using test::WriteFileBytes;

// A line larger than the memory there is (gigabytes without a line feed: a
// disk image, a file of zero bytes) must end in the reader's refusal, not in
// an uncaught exception that takes the window down. Each reader runs in a
// child process whose address space is limited to 256 MiB, on a sparse file
// of 1 GiB; the child's exit status says which way it ended.
TEST(HostileMemory, LineLargerThanMemoryIsRefusedNotACrash)
{
#ifdef QUILLON_SHADOW_MEMORY_SANITIZER
    GTEST_SKIP() << "an address-space limit cannot be set under this sanitizer";
#else
    TempDir folder_;
    const off_t oneGiB = off_t { 1 } << 30;
    const auto sparse = [&](const std::filesystem::path& path, const std::string& head) {
        WriteFileBytes(path, head);
        return truncate(path.c_str(), oneGiB) == 0;
    };
    const auto huge = folder_ / "huge.csv";
    const auto hugeConfig = folder_ / "huge-config.txt";
    const auto hugeData = folder_ / "huge-data.csv";
    ASSERT_TRUE(sparse(huge, ""));
    ASSERT_TRUE(sparse(hugeConfig, test::kConfigurationMagic + "\r\nmemo\r\n"));
    ASSERT_TRUE(sparse(hugeData, "1CH,2CH\r\nA,B\r\nm,m\r\nkN,mm\r\n1,2\r\n"));
    // Four million columns: each costs the channel table and grid far more
    // than its one comma.
    const auto wide = folder_ / "wide.csv";
    WriteFileBytes(wide, std::string(4000000, ',') + "\r\n");
    ChannelTable channels;
    channels.DataChannelCount = 2;
    channels.PointName = { "A", "B" };
    channels.ChannelMemo = { "m", "m" };
    channels.ChannelUnit = { "kN", "mm" };
    FormulaTable table(1);
    table[0].Kind = test::KindLetter('T');
    table[0].Ch1 = 1;

    struct Case {
        const char* name;
        std::function<bool()> refused; // true when the expected message came back
    };
    const Case cases[] = {
        // The header reader keeps only the start of each field: it reads
        // the one channel whatever the line's length.
        { "header reader",
            [&] {
                const DataFileHeaderResult header = ReadDataFileHeader(huge);
                return !header.error && header.header.rows.size() == 1
                    && header.header.rows[0][1] == std::string(1024, '\0');
            } },
        { "header reader, more columns than memory",
            [&] { return ReadDataFileHeader(wide).error == messages::OutOfMemory(); } },
        { "configuration loader",
            [&] {
                return LoadConfiguration(hugeConfig, channels).error
                    == messages::ConfigurationOpenFailed(hugeConfig);
            } },
        { "conversion",
            [&] {
                // Held only as far as the formula reads it: the line of zero
                // bytes converts like any other.
                const ExportResult result
                    = ExportConvertedFile(hugeData, 2, table, OutputTarget::File(folder_ / "out.csv"));
                return result.status == ExportStatus::Done
                    && test::ReadFileBytes(folder_ / "out.csv").ends_with("\r\n1.000000\r\n0.000000\r\n");
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit limit { rlim_t { 256 } << 20, rlim_t { 256 } << 20 };
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(3);
            // An exception escaping the reader would end the window; here it
            // is caught only to tell it apart in the exit status.
            try {
                _exit(c.refused() ? 0 : 1);
            } catch (const std::exception&) {
                _exit(2);
            }
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << "1: came back without the expected refusal, 2: an exception escaped, 3: no memory limit";
    }
#endif
}

} // namespace
} // namespace quillon
