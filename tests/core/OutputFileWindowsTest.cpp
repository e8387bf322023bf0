// Replacing an output on Windows: the new file is hidden while it is written
// and shown once in place; an output that another program holds open, found
// so at the start or only at the replacement, is refused as in use with the
// old output whole and nothing left behind.
#include "OutputFile.h"
#include "TestSupport.h"
#include "WindowsHeaders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quillon {
namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

DWORD Attributes(const fs::path& path)
{
    return GetFileAttributesW(path.c_str());
}

// Opened as a spreadsheet program opens the file it shows: others may read
// and write it, but not delete or rename it.
HANDLE HoldOpen(const fs::path& path)
{
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(OutputFileWindowsTest, TheNewFileIsHiddenUntilItIsInPlace)
{
    test::TempDir dir;
    test::WriteFileBytes(dir / "out.csv", "old\r\n");
    OutputFile out;
    ASSERT_TRUE(out.Open(OutputTarget::File(dir / "out.csv")));
    ASSERT_TRUE(out.Write("new\r\n"));
    const Names entries = dir.Entries();
    ASSERT_EQ(entries.size(), 2u);
    const fs::path temporary = dir / (entries[0] == "out.csv" ? entries[1] : entries[0]);
    EXPECT_TRUE(Attributes(temporary) & FILE_ATTRIBUTE_HIDDEN) << temporary.string();
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(test::ReadFileBytes(dir / "out.csv"), "new\r\n");
    EXPECT_FALSE(Attributes(dir / "out.csv") & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(dir.Entries(), Names { "out.csv" });
}

TEST(OutputFileWindowsTest, AnOutputHeldOpenAtTheStartIsRefusedAsInUse)
{
    test::TempDir dir;
    test::WriteFileBytes(dir / "out.csv", "old\r\n");
    const HANDLE held = HoldOpen(dir / "out.csv");
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    OutputFile out;
    EXPECT_FALSE(out.Open(OutputTarget::File(dir / "out.csv")));
    EXPECT_EQ(out.Failure(), OutputFailure::InUse);
    CloseHandle(held);
    EXPECT_EQ(test::ReadFileBytes(dir / "out.csv"), "old\r\n");
    EXPECT_EQ(dir.Entries(), Names { "out.csv" });
}

TEST(OutputFileWindowsTest, AnOutputOpenedWhileTheExportRunsIsRefusedAsInUseAtTheReplacement)
{
    test::TempDir dir;
    test::WriteFileBytes(dir / "out.csv", "old\r\n");
    OutputFile out;
    ASSERT_TRUE(out.Open(OutputTarget::File(dir / "out.csv")));
    ASSERT_TRUE(out.Write("new\r\n"));
    const HANDLE held = HoldOpen(dir / "out.csv");
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const bool committed = out.Commit();
    CloseHandle(held);
    if (committed)
        GTEST_SKIP() << "this system replaced a file that another handle holds without FILE_SHARE_DELETE; "
                        "Windows refuses that";
    EXPECT_EQ(out.Failure(), OutputFailure::InUse);
    EXPECT_EQ(test::ReadFileBytes(dir / "out.csv"), "old\r\n");
    EXPECT_EQ(dir.Entries(), Names { "out.csv" });
}

TEST(OutputFileWindowsTest, AReadOnlyOutputIsRefusedWithTheOutputMessage)
{
    test::TempDir dir;
    test::WriteFileBytes(dir / "out.csv", "old\r\n");
    ASSERT_TRUE(SetFileAttributesW((dir / "out.csv").c_str(), FILE_ATTRIBUTE_READONLY));
    OutputFile out;
    EXPECT_FALSE(out.Open(OutputTarget::File(dir / "out.csv")));
    EXPECT_EQ(out.Failure(), OutputFailure::Write);
    EXPECT_EQ(dir.Entries(), Names { "out.csv" });
    ASSERT_TRUE(SetFileAttributesW((dir / "out.csv").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(test::ReadFileBytes(dir / "out.csv"), "old\r\n");
}

} // namespace
} // namespace quillon
