/*
 * Drives OutputFile on real files in a temporary folder: Open with a target, Write in pieces, then
 * Commit or Abandon. The tests hold it to one rule: until a commit succeeds the output keeps its
 * old state, and no temporary file outlasts the object. Hence the checks of both the output's
 * bytes and the folder's listing.
 */
#include "OutputFile.h"
#include "Sanitizers.h"
#include "StopRequest.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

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

TEST(OutputFileTest, WritesANewFileOnlyOnCommit)
{
    test::TempDir dir;
    OutputFile out;
    ASSERT_TRUE(out.Open(OutputTarget::File(dir / "out.csv")));
    ASSERT_TRUE(out.Write("1CH,2CH\r\n"));
    // Until the commit the bytes sit in a temporary file beside the output.
    EXPECT_FALSE(fs::exists(dir / "out.csv"));
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(test::ReadFileBytes(dir / "out.csv"), "1CH,2CH\r\n");
    EXPECT_EQ(dir.Entries(), Names { "out.csv" });
}

TEST(OutputFileTest, WritesLargeOutputsWhole)
{
    std::string expected;
    test::TempDir dir;
    OutputFile out;
    ASSERT_TRUE(out.Open(OutputTarget::File(dir / "out.csv")));
    // Small pieces and pieces larger than the buffer, interleaved; 20 MB in
    // all, so that the file is sent on to the disk in steps while written.
    for (int i = 0; i < 40; ++i) {
        // Pieces 9, 19, 29 and 39 are 5,000,000 bytes each, filled with j, t, d and n; the rest
        // are short numbers. A lost or swapped piece therefore shows in the comparison.
        const std::string piece
            = i % 10 == 9 ? std::string(5000000, static_cast<char>('a' + i % 26)) : std::to_string(i) + ",";
        expected += piece;
        ASSERT_TRUE(out.Write(piece));
    }
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(test::ReadFileBytes(dir / "out.csv"), expected);
}

TEST(OutputFileTest, AbandoningKeepsTheExistingOutput)
{
    test::TempDir dir;
    test::WriteFileBytes(dir / "out.csv", "old\r\n");
    {
        OutputFile out;
        ASSERT_TRUE(out.Open(OutputTarget::File(dir / "out.csv")));
        ASSERT_TRUE(out.Write("new\r\n"));
        out.Abandon();
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "out.csv"), "old\r\n");
    EXPECT_EQ(dir.Entries(), Names { "out.csv" });
    {
        OutputFile out; // dropped without a commit
        ASSERT_TRUE(out.Open(OutputTarget::File(dir / "out.csv")));
        // The block ends with the object uncommitted, so its destructor has run before the checks
        // below.
        ASSERT_TRUE(out.Write(std::string(3000000, 'x')));
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "out.csv"), "old\r\n");
    EXPECT_EQ(dir.Entries(), Names { "out.csv" });
}

TEST(OutputFileTest, FailsAtOpenWhenTheFolderCannotHoldTheOutput)
{
    test::TempDir dir;
    test::WriteFileBytes(dir / "plain.txt", "x");
    // A missing folder, a plain file used as a folder, and a path that is itself a folder.
    const fs::path outputs[] = { dir / "missing" / "out.csv", dir / "plain.txt" / "out.csv", dir.path() };
    for (const fs::path& output : outputs) {
        SCOPED_TRACE(output.string());
        OutputFile out;
        EXPECT_FALSE(out.Open(OutputTarget::File(output)));
        // A caller that misses the failed Open must still not reach a successful commit.
        EXPECT_FALSE(out.Write("x"));
        EXPECT_FALSE(out.Commit());
    }
    EXPECT_EQ(dir.Entries(), Names { "plain.txt" });
}

} // namespace
} // namespace quillon
