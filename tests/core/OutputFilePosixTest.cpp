// The output file where only POSIX systems can show the behaviour: file
// modes, a write-size limit as a full disk, symbolic links, devices, pipes
// and a redirected standard output. The portable cases are in
// OutputFileTest.cpp.
#include "OutputFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace quillon {
namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

mode_t ModeOf(const fs::path& path)
{
    struct stat info;
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// Makes every write beyond `bytes` fail as a full disk would (EFBIG), for the
// life of the object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_ {};
    void (*previous_)(int) = nullptr;
};

TEST(OutputFileTest, NewFilesGetTheUsualModeAndReplacedFilesKeepTheirs)
{
    test::TempDir dir;
    const mode_t mask = ::umask(022);
    ::umask(mask);
    {
        OutputFile out;
        ASSERT_TRUE(out.Open(OutputTarget::File(dir / "new.csv")));
        ASSERT_TRUE(out.Commit());
    }
    EXPECT_EQ(ModeOf(dir / "new.csv"), 0666 & ~mask);

    test::WriteFileBytes(dir / "kept.csv", "old");
    ASSERT_EQ(::chmod((dir / "kept.csv").c_str(), 0640), 0);
    {
        OutputFile out;
        ASSERT_TRUE(out.Open(OutputTarget::File(dir / "kept.csv")));
        ASSERT_TRUE(out.Write("new"));
        ASSERT_TRUE(out.Commit());
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "kept.csv"), "new");
    EXPECT_EQ(ModeOf(dir / "kept.csv"), 0640u);
}

TEST(OutputFileTest, ReplacesTheFileBehindASymbolicLinkAndKeepsTheLink)
{
    test::TempDir dir;
    fs::create_directory(dir / "real");
    test::WriteFileBytes(dir / "real" / "out.csv", "old");
    fs::create_symlink(dir / "real" / "out.csv", dir / "link.csv");
    OutputFile out;
    ASSERT_TRUE(out.Open(OutputTarget::File(dir / "link.csv")));
    ASSERT_TRUE(out.Write("new"));
    ASSERT_TRUE(out.Commit());
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    EXPECT_EQ(test::ReadFileBytes(dir / "real" / "out.csv"), "new");
    EXPECT_EQ(dir.Entries(), (Names { "link.csv", "real" }));
}

TEST(OutputFileTest, AFullDiskLeavesTheExistingOutputAndNoTemporary)
{
    test::TempDir dir;
    test::WriteFileBytes(dir / "out.csv", "old\r\n");
    {
        FileSizeLimit limit(1000);
        OutputFile out;
        ASSERT_TRUE(out.Open(OutputTarget::File(dir / "out.csv")));
        out.Write(std::string(600, 'x'));
        out.Write(std::string(600, 'y'));
        EXPECT_FALSE(out.Commit());
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "out.csv"), "old\r\n");
    EXPECT_EQ(dir.Entries(), Names { "out.csv" });
}

TEST(OutputFileTest, WritesDevicesInPlace)
{
    OutputFile null;
    ASSERT_TRUE(null.Open(OutputTarget::File("/dev/null")));
    ASSERT_TRUE(null.Write("1CH\r\n"));
    ASSERT_TRUE(null.Commit());
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    if (fs::exists("/dev/full")) {
        OutputFile full;
        ASSERT_TRUE(full.Open(OutputTarget::File("/dev/full")));
        full.Write("1CH\r\n");
        EXPECT_FALSE(full.Commit());
    }
}

TEST(OutputFileTest, WritesAPipeInPlace)
{
    test::TempDir dir;
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = test::ReadFileBytes(fifo); });
    bool committed = false;
    {
        OutputFile out;
        if (out.Open(OutputTarget::File(fifo)) && out.Write("1CH,2CH\r\n"))
            committed = out.Commit();
        else // let the reader see an end of file
            ::close(::open(fifo.c_str(), O_WRONLY));
    }
    reader.join();
    EXPECT_TRUE(committed);
    EXPECT_EQ(received, "1CH,2CH\r\n");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(dir.Entries(), Names { "pipe" });
}

TEST(OutputFileTest, WritesStandardOutputUnchanged)
{
    test::TempDir dir;
    const fs::path capture = dir / "stdout";
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int file = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDOUT_FILENO);
    ::close(file);
    bool committed = false;
    {
        OutputFile out;
        if (out.Open(OutputTarget::StandardOutput()) && out.Write("a,b\r\n")
            && out.Write(std::string(2000000, 'z')))
            committed = out.Commit();
    }
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    EXPECT_TRUE(committed);
    EXPECT_EQ(test::ReadFileBytes(capture), "a,b\r\n" + std::string(2000000, 'z'));
}

} // namespace
} // namespace quillon
