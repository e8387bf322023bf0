// The output file where only POSIX systems can show the behaviour: file
// modes, owners and rights, a write-size limit as a full disk, symbolic
// links, unnamed temporary files, folders moved during a run, stops that
// break off blocked calls, devices, pipes and a redirected standard output.
// The portable cases are in OutputFileTest.cpp.
#include "OutputFile.h"
#include "Sanitizers.h"
#include "StopRequest.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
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

// A link is followed: the file it points to is replaced, or created where it
// does not exist yet, and the link stays; where the folder it points into is
// missing, the output is refused and nothing is created.
TEST(OutputFileTest, ReplacesOrCreatesTheFileBehindASymbolicLinkAndKeepsTheLink)
{
    for (const bool existing : { true, false }) {
        SCOPED_TRACE(existing ? "the file exists" : "a dangling link");
        test::TempDir dir;
        fs::create_directory(dir / "real");
        if (existing)
            test::WriteFileBytes(dir / "real" / "out.csv", "old");
        fs::create_symlink("real/out.csv", dir / "link.csv");
        fs::create_symlink(dir / "missing" / "out.csv", dir / "nowhere.csv");
        {
            OutputFile out;
            ASSERT_TRUE(out.Open(OutputTarget::File(dir / "link.csv")));
            ASSERT_TRUE(out.Write("new"));
            ASSERT_TRUE(out.Commit());
        }
        EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
        EXPECT_EQ(test::ReadFileBytes(dir / "real" / "out.csv"), "new");
        OutputFile out;
        EXPECT_FALSE(out.Open(OutputTarget::File(dir / "nowhere.csv")));
        EXPECT_EQ(out.Failure(), OutputFailure::Write);
        EXPECT_EQ(dir.Entries(), (Names { "link.csv", "nowhere.csv", "real" }));
        EXPECT_TRUE(fs::is_symlink(dir / "nowhere.csv"));
    }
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

// The two kinds of new file: unnamed while written (nothing in the folder
// until the commit, nothing left whatever ends the program) and, where the
// file system has no unnamed files, a hidden named one that the commit
// renames and every other way out removes.
class TemporaryKinds : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { filesystem::UseUnnamedTemporaryFiles(GetParam()); }
    void TearDown() override { filesystem::UseUnnamedTemporaryFiles(true); }
};

INSTANTIATE_TEST_SUITE_P(Kinds, TemporaryKinds, testing::Values(true, false),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; });

// The names in `dir` that are not the output's.
Names Others(const test::TempDir& dir, const std::string& output)
{
    Names others;
    for (const std::string& name : dir.Entries()) {
        if (name != output)
            others.push_back(name);
    }
    return others;
}

TEST_P(TemporaryKinds, NewFileIsInvisibleOrHiddenUntilTheCommit)
{
    for (const bool existing : { false, true }) {
        SCOPED_TRACE(existing ? "replacing a file" : "a new file");
        test::TempDir dir;
        if (existing)
            test::WriteFileBytes(dir / "out.csv", "old");
        OutputFile out;
        ASSERT_TRUE(out.Open(OutputTarget::File(dir / "out.csv")));
        ASSERT_TRUE(out.Write(std::string(2000000, 'n')));
        const Names others = Others(dir, "out.csv");
        if (GetParam()) {
            EXPECT_TRUE(others.empty());
        } else {
            ASSERT_EQ(others.size(), 1u);
            EXPECT_EQ(others[0].rfind(".quillon-", 0), 0u) << others[0];
        }
        EXPECT_EQ(fs::exists(dir / "out.csv"), existing);
        ASSERT_TRUE(out.Commit());
        EXPECT_EQ(dir.Entries(), Names { "out.csv" });
        EXPECT_EQ(test::ReadFileBytes(dir / "out.csv"), std::string(2000000, 'n'));
    }
}

// The folder is held by a handle from the start: moved away meanwhile, it
// still receives the output, and an abandoned new file is removed from it.
TEST_P(TemporaryKinds, FolderMovedDuringTheRunKeepsNothingBehind)
{
    test::TempDir dir;
    fs::create_directory(dir / "results");
    test::WriteFileBytes(dir / "results" / "out.csv", "old");
    for (const bool commit : { false, true }) {
        SCOPED_TRACE(commit ? "committed" : "abandoned");
        OutputFile out;
        ASSERT_TRUE(out.Open(OutputTarget::File(dir / "results" / "out.csv")));
        ASSERT_TRUE(out.Write("new"));
        fs::rename(dir / "results", dir / "moved");
        if (commit) {
            ASSERT_TRUE(out.Commit());
            EXPECT_EQ(test::ReadFileBytes(dir / "moved" / "out.csv"), "new");
        } else {
            out.Abandon();
            EXPECT_EQ(test::ReadFileBytes(dir / "moved" / "out.csv"), "old");
        }
        EXPECT_EQ(dir.Entries(), Names { "moved" });
        std::vector<std::string> inside;
        for (const auto& entry : fs::directory_iterator(dir / "moved"))
            inside.push_back(entry.path().filename().string());
        EXPECT_EQ(inside, Names { "out.csv" });
        fs::rename(dir / "moved", dir / "results");
    }
}

// A path as long as the system takes: the new file's own name is never
// joined to it, so an output that "cat >" can write is written here too.
TEST_P(TemporaryKinds, OutputPathNearTheSystemLimit)
{
    test::TempDir dir;
    fs::path folder = dir.path();
    while (folder.native().size() + 201 < PATH_MAX - 40)
        folder /= std::string(200, 'd');
    fs::create_directories(folder);
    const std::size_t room = PATH_MAX - 1 - folder.native().size() - 1;
    const fs::path output = folder / (std::string(room - 4, 'o') + ".csv");
    ASSERT_EQ(output.native().size(), static_cast<std::size_t>(PATH_MAX - 1));
    OutputFile out;
    ASSERT_TRUE(out.Open(OutputTarget::File(output)));
    ASSERT_TRUE(out.Write("1CH\r\n"));
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(test::ReadFileBytes(output), "1CH\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// The commit point: a stop requested before it cancels and keeps the old
// output; one that comes after it is ignored and the new file stays.
TEST(OutputFileTest, StopBeforeTheCommitPointCancelsAndAfterItIsIgnored)
{
    test::TempDir dir;
    struct Case {
        const char* name;
        bool stopWhileWriting; // else just before the commit
    };
    for (const Case& c : { Case { "while writing", true }, Case { "before the commit", false } }) {
        SCOPED_TRACE(c.name);
        test::WriteFileBytes(dir / "out.csv", "old");
        stop::Reset();
        {
            OutputFile out;
            ASSERT_TRUE(out.Open(OutputTarget::File(dir / "out.csv")));
            ASSERT_TRUE(out.Write("new"));
            EXPECT_TRUE(stop::Request(SIGTERM));
            if (c.stopWhileWriting) {
                EXPECT_FALSE(out.Write(std::string(2000000, 'n')));
                EXPECT_EQ(out.Failure(), OutputFailure::Stopped);
            }
            EXPECT_FALSE(out.Commit());
            EXPECT_EQ(out.Failure(), OutputFailure::Stopped);
        }
        EXPECT_EQ(test::ReadFileBytes(dir / "out.csv"), "old");
        EXPECT_EQ(dir.Entries(), Names { "out.csv" });
        EXPECT_EQ(stop::Pending(), SIGTERM);
    }

    stop::Reset();
    OutputFile out;
    ASSERT_TRUE(out.Open(OutputTarget::File(dir / "out.csv")));
    ASSERT_TRUE(out.Write("new"));
    ASSERT_TRUE(out.Commit());
    EXPECT_FALSE(stop::Request(SIGINT));
    EXPECT_EQ(stop::Pending(), 0);
    EXPECT_EQ(test::ReadFileBytes(dir / "out.csv"), "new");
    stop::Reset();
}

// A series commits an output written in full whatever stop came meanwhile:
// the output goes in place, and the stop stays pending for the series to
// end on, not held back by the commit.
TEST(OutputFileTest, ACommitThatIgnoresTheStopPutsTheOutputInPlaceAndKeepsTheStop)
{
    test::TempDir dir;
    test::WriteFileBytes(dir / "out.csv", "old");
    stop::Reset();
    OutputFile out;
    ASSERT_TRUE(out.Open(OutputTarget::File(dir / "out.csv")));
    ASSERT_TRUE(out.Write("new"));
    ASSERT_TRUE(out.Flush());
    EXPECT_TRUE(stop::Request(SIGINT));
    // Moved on, as a series hands a written output to its committing thread.
    OutputFile handed(std::move(out));
    EXPECT_FALSE(out.Commit());
    EXPECT_TRUE(handed.Commit(filesystem::StopAtCommit::Ignored));
    EXPECT_EQ(test::ReadFileBytes(dir / "out.csv"), "new");
    EXPECT_EQ(dir.Entries(), Names { "out.csv" });
    EXPECT_EQ(stop::Pending(), SIGINT);
    stop::Reset();
}

// A pipe whose reader never comes: a stop breaks off the wait in the open.
TEST(OutputFileTest, StopBreaksOffTheOpenOfAPipeWithoutReader)
{
    test::TempDir dir;
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    stop::Reset();
    // SIGUSR1 with a handler that requests the stop, without restarting calls.
    struct sigaction action { };
    struct sigaction saved { };
    action.sa_handler = [](int signal) { stop::Request(signal); };
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &saved), 0);
    const pthread_t opener = ::pthread_self();
    std::thread sender([opener] {
        // Sent again until the open has given up, so that a signal landing
        // just before the open blocks cannot be missed.
        for (int i = 0; i < 200 && !stop::Requested(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ::pthread_kill(opener, SIGUSR1);
        }
    });
    OutputFile out;
    bool opened = out.Open(OutputTarget::File(fifo));
    while (opened && !stop::Requested()) { } // not reached: nobody reads
    sender.join();
    ::sigaction(SIGUSR1, &saved, nullptr);
    EXPECT_FALSE(opened);
    EXPECT_EQ(out.Failure(), OutputFailure::Stopped);
    EXPECT_TRUE(fs::is_fifo(fifo));
    stop::Reset();
}

// Replacing a file keeps its mode, owner and group: root replacing a
// user's group-shared file must not hand it to root.
TEST(OutputFileTest, ReplacedFileKeepsItsOwnerGroupAndMode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    test::TempDir dir;
    const fs::path output = dir / "shared.csv";
    test::WriteFileBytes(output, "old");
    ASSERT_EQ(::chown(output.c_str(), 65534, 100), 0);
    ASSERT_EQ(::chmod(output.c_str(), 0640), 0);
    OutputFile out;
    ASSERT_TRUE(out.Open(OutputTarget::File(output)));
    ASSERT_TRUE(out.Write("new"));
    ASSERT_TRUE(out.Commit());
    struct stat info;
    ASSERT_EQ(::stat(output.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 100u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(test::ReadFileBytes(output), "new");
}

// Runs `check` in a child process as the user nobody; its result is the
// child's exit status (0 for true). Root's rights would hide the refusal.
bool AsNobody(const std::function<bool()>& check)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not become nobody";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file the user may not write is refused as the shell's "> FILE" refuses
// it, with the user's rights: root still replaces it, as root's shell would.
TEST(OutputFileTest, ReadOnlyOutputIsRefusedWithTheUsersRights)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to set up files of another user";
    test::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    struct Case {
        const char* name;
        mode_t mode;
        bool nobodyMayReplace;
    };
    const Case cases[] = {
        { "read-only", 0444, false },
        { "writable", 0644, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path output = dir / "kept.csv";
        test::WriteFileBytes(output, "old");
        ASSERT_EQ(::chown(output.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(output.c_str(), c.mode), 0);
        const bool replaced = AsNobody([&output] {
            OutputFile out;
            return out.Open(OutputTarget::File(output)) && out.Write("nobody's") && out.Commit();
        });
        EXPECT_EQ(replaced, c.nobodyMayReplace);
        EXPECT_EQ(test::ReadFileBytes(output), c.nobodyMayReplace ? "nobody's" : "old");
        EXPECT_EQ(dir.Entries(), Names { "kept.csv" });

        // Root may write any file, so root's run replaces it.
        test::WriteFileBytes(output, "old");
        ::chmod(output.c_str(), c.mode);
        OutputFile out;
        ASSERT_TRUE(out.Open(OutputTarget::File(output)));
        ASSERT_TRUE(out.Write("root's"));
        ASSERT_TRUE(out.Commit());
        EXPECT_EQ(test::ReadFileBytes(output), "root's");
        fs::remove(output);
    }
}

// Short of memory, the output takes its buffer before it creates anything:
// the failure names memory and the folder stays as it was. The child runs
// with an address space that leaves no room for the buffer.
TEST(OutputFileTest, ShortOfMemoryCreatesNothing)
{
#ifdef QUILLON_SHADOW_MEMORY_SANITIZER
    GTEST_SKIP() << "an address-space limit cannot be set under this sanitizer";
#else
    test::TempDir dir;
    test::WriteFileBytes(dir / "out.csv", "old");
    const fs::path output = dir / "out.csv";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A little room above the pages in use now, then taken up in pieces
        // of a quarter of the buffer: what is left is too small for it, and
        // enough for the small things the opening needs.
        std::size_t pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%zu", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        if (pages == 0)
            ::_exit(3);
        const rlim_t bytes = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + 4 * 1024 * 1024;
        const rlimit limit { bytes, bytes };
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(3);
        std::vector<std::unique_ptr<char[]>> taken;
        while (char* piece = new (std::nothrow) char[256 * 1024])
            taken.emplace_back(piece);
        OutputFile out;
        const bool opened = out.Open(OutputTarget::File(output));
        ::_exit(!opened && out.Failure() == OutputFailure::Memory ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "cannot limit the address space here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.Entries(), Names { "out.csv" });
    EXPECT_EQ(test::ReadFileBytes(output), "old");
#endif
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
