#include "OutputName.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Runs a test body with another current folder, and restores the old one.
class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path& folder)
        : saved_(fs::current_path())
    {
        fs::current_path(folder);
    }
    ~CurrentFolder() { fs::current_path(saved_); }

private:
    fs::path saved_;
};

TEST(OutputNameTest, AppendsCsvOnlyToANameWithoutExtension)
{
    const struct {
        const char* chosen;
        const char* result;
    } cases[] = {
        { "out", "out.csv" },
        { "out.txt", "out.txt" },
        { "out.", "out." },
        { "out.CSV", "out.CSV" },
        { ".hidden", ".hidden" },
        { "a.b.c", "a.b.c" },
        { "data.d/out", "data.d/out.csv" },
        { "/tmp/run.1/out", "/tmp/run.1/out.csv" },
        { "/tmp/run.1/out.dat", "/tmp/run.1/out.dat" },
        { "出力", "出力.csv" },
#ifdef _WIN32
        { "C:out", "C:out.csv" },
        { "C:\\data.d\\out", "C:\\data.d\\out.csv" },
        { "data.d\\out.", "data.d\\out." },
#else
        // A backslash is an ordinary character of a name here.
        { "data.d\\out", "data.d\\out" },
        { "data\\out", "data\\out.csv" },
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(WithDefaultExtension(fs::path(c.chosen)).native(), fs::path(c.result).native());
    }
}

TEST(OutputNameTest, RecognisesTheSourceByTextAndByIdentity)
{
    test::TempDir dir;
    const fs::path source = dir / "Data.csv";
    test::WriteFileBytes(source, "1CH\r\n");
    test::WriteFileBytes(dir / "other.csv", "1CH\r\n");
    fs::create_directory(dir / "sub");
    fs::create_hard_link(source, dir / "hard.csv");
    fs::path withDotSegments = dir.path();
    withDotSegments += "/SUB/../Data.csv";

    CurrentFolder here(dir.path());
    const struct {
        const char* name;
        fs::path output;
        bool same;
    } cases[] = {
        { "same text", source, true },
        { "other ascii case", dir / "DATA.CSV", true },
        { "dot segments after a missing folder", withDotSegments, true },
        { "relative name", "Data.csv", true },
        { "dot segments", dir / "sub" / ".." / "Data.csv", true },
        { "relative with dot", fs::path("./Data.csv"), true },
        { "hard link", dir / "hard.csv", true },
        { "another file", dir / "other.csv", false },
        { "a new name", dir / "new.csv", false },
        { "same name in another folder", dir / "sub" / "Data.csv", false },
        { "the name with an extra extension", dir / "Data.csv.csv", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NamesSourceFile(c.output, source), c.same);
    }
}

TEST(OutputNameTest, RecognisesTheSourceThroughSymbolicLinks)
{
    if (!test::kCanMakeSymbolicLinks)
        GTEST_SKIP() << test::kNoSymbolicLinks;
    test::TempDir dir;
    const fs::path source = dir / "Data.csv";
    test::WriteFileBytes(source, "1CH\r\n");
    test::WriteFileBytes(dir / "other.csv", "1CH\r\n");
    fs::create_symlink(source, dir / "soft.csv");
    fs::create_symlink(dir / "other.csv", dir / "other-link.csv");
    fs::create_directory_symlink(dir.path(), dir / "linked");

    EXPECT_TRUE(NamesSourceFile(dir / "soft.csv", source));
    EXPECT_TRUE(NamesSourceFile(dir / "linked" / "Data.csv", source));
    EXPECT_TRUE(NamesSourceFile(dir / "linked" / "soft.csv", source));
    EXPECT_FALSE(NamesSourceFile(dir / "other-link.csv", source));
}

TEST(OutputNameTest, ResolvesTheExtensionBeforeRefusingTheSource)
{
    test::TempDir dir;
    const fs::path source = dir / "run.csv";
    test::WriteFileBytes(source, "1CH\r\n");

    OutputNameResult result = ResolveOutputName(dir / "RUN", source);
    EXPECT_EQ(result.path, dir / "RUN.csv");
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(*result.error, messages::SourceOverwrite());
    EXPECT_EQ(result.error->text, "元ファイルを書き換えることはできません　　　");
    EXPECT_EQ(result.error->title, "ファイル名エラー");

    result = ResolveOutputName(dir / "run", dir / "other.csv");
    EXPECT_EQ(result.path, dir / "run.csv");
    EXPECT_FALSE(result.error.has_value());

    // "run." keeps its bare full stop and is another name than "run.csv".
    result = ResolveOutputName(dir / "run.", source);
    EXPECT_EQ(result.path, dir / "run.");
    EXPECT_FALSE(result.error.has_value());
    EXPECT_EQ(test::ReadFileBytes(source), "1CH\r\n");
}

} // namespace
} // namespace quillon
