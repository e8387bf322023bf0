/*
 * Checks how a chosen output name becomes the final path and when it is refused for naming the
 * source file. WithDefaultExtension completes the name, NamesSourceFile compares it with the
 * source by text and by file identity, and ResolveOutputName must do both in that order.
 * OutputNamesSourceFile answers the same question for an output target, standard output included.
 * Tests that need raw name bytes or file descriptors are built only outside Windows.
 */
#include "OutputName.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Runs a test body with another current folder, and restores the old one.
class CurrentFolder {
public:
    // The initializer reads the old folder before the body changes it; in the other order there
    // would be nothing to go back to.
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
    // Only the last part of the path counts: "/tmp/run.1/out" gets ".csv" although its folder has
    // a dot. Any dot in that part keeps the name as it is, even in ".hidden", for which
    // path::extension() returns nothing.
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
        // Native strings are compared because path equality works part by part and would overlook
        // a doubled separator.
        EXPECT_EQ(WithDefaultExtension(fs::path(c.chosen)).native(), fs::path(c.result).native());
    }
}

TEST(OutputNameTest, RecognisesTheSourceByTextAndByIdentity)
{
    test::TempDir dir;
    const fs::path source = dir / "Data.csv";
    test::WriteFileBytes(source, "1CH\r\n");
    // Has the same bytes as the source, so equal content must not be taken for the same file.
    test::WriteFileBytes(dir / "other.csv", "1CH\r\n");
    fs::create_directory(dir / "sub");
    fs::create_hard_link(source, dir / "hard.csv");
    // Where names are case-sensitive, "SUB" does not exist and the system cannot follow this path.
    // The match must then come from the text, where SUB/../Data.csv reduces to Data.csv.
    fs::path withDotSegments = dir.path();
    withDotSegments += "/SUB/../Data.csv";

    // Needed by the relative names below. Declared after dir, it is destroyed first, so the
    // process has left the folder when dir's destructor runs.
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
    // A link to a file that is not the source: being a link is no reason to refuse.
    fs::create_symlink(dir / "other.csv", dir / "other-link.csv");
    fs::create_directory_symlink(dir.path(), dir / "linked");

    EXPECT_TRUE(NamesSourceFile(dir / "soft.csv", source));
    EXPECT_TRUE(NamesSourceFile(dir / "linked" / "Data.csv", source));
    // Two links in one path, first the folder and then the file.
    EXPECT_TRUE(NamesSourceFile(dir / "linked" / "soft.csv", source));
    EXPECT_FALSE(NamesSourceFile(dir / "other-link.csv", source));
}

TEST(OutputNameTest, ResolvesTheExtensionBeforeRefusingTheSource)
{
    test::TempDir dir;
    const fs::path source = dir / "run.csv";
    test::WriteFileBytes(source, "1CH\r\n");

    // "RUN" alone does not match "run.csv"; only "RUN.csv" does, with letter case ignored.
    // Comparing before adding the extension would let this name through.
    OutputNameResult result = ResolveOutputName(dir / "RUN", source);
    EXPECT_EQ(result.path, dir / "RUN.csv");
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(*result.error, messages::SourceOverwrite());
    // The literals pin the wording itself, trailing wide spaces included, which a comparison with
    // SourceOverwrite() alone would not.
    EXPECT_EQ(result.error->text, "元ファイルを書き換えることはできません　　　");
    EXPECT_EQ(result.error->title, "ファイル名エラー");

    // run.csv exists but is not the source here, so an existing output is no error at this stage.
    result = ResolveOutputName(dir / "run", dir / "other.csv");
    EXPECT_EQ(result.path, dir / "run.csv");
    EXPECT_FALSE(result.error.has_value());

    // "run." keeps its bare full stop and is another name than "run.csv".
    result = ResolveOutputName(dir / "run.", source);
    EXPECT_EQ(result.path, dir / "run.");
    EXPECT_FALSE(result.error.has_value());
    EXPECT_EQ(test::ReadFileBytes(source), "1CH\r\n");
}

#ifndef _WIN32

// Letters are folded only where they are characters of their own: the
// second byte of a code page 932 character is part of that character.
TEST(OutputNameTest, FoldsOnlySingleByteLettersOfCodePage932Names)
{
    test::TempDir dir;
    const struct {
        const char* name;
        std::string output;
        std::string source;
        bool same;
    } cases[] = {
        // 加速度.csv and 加速店.csv: 度 is 93 78 ('x'), 店 is 93 58 ('X').
        { "second bytes that are x and X", "\x89\xC1\x91\xAC\x93\x78.csv", "\x89\xC1\x91\xAC\x93\x58.csv",
            false },
        { "the same double-byte name", "\x89\xC1\x91\xAC\x93\x78.csv", "\x89\xC1\x91\xAC\x93\x78.csv", true },
        { "letters after a double-byte character", "\x93\x78run.CSV", "\x93\x78RUN.csv", true },
        { "a lone lead byte at the end", "run\x93", "RUN\x93", true },
        { "a half-width katakana then letters", "\xB1run.csv", "\xB1RUN.csv", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // None of these files is created, so the bytes of the names alone decide. B1 is a whole
        // character: taken for a lead byte, it would make the r and R after it second bytes, and
        // the names would wrongly differ.
        EXPECT_EQ(NamesSourceFile(dir / c.output, dir / c.source), c.same);
    }
}

TEST(OutputNameTest, NamesWithoutALastPartLackAFileName)
{
    const struct {
        const char* chosen;
        bool lacks;
    } cases[] = {
        { "", true }, { "results/", true }, { "/", true }, { "out", false }, { "results/out", false },
        { ".", false }, // a name of its own, refused when the output is opened
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        // A trailing separator leaves the last part empty, so "results/" lacks a name and
        // "results/out" has one.
        EXPECT_EQ(LacksFileName(c.chosen), c.lacks);
    }
}

// "quillon-cli extract SOURCE - ... >> SOURCE": standard output is the
// source itself, found by identity.
TEST(OutputNameTest, StandardOutputThatIsTheSourceNamesIt)
{
    test::TempDir dir;
    const fs::path source = dir / "run.csv";
    test::WriteFileBytes(source, "1CH\r\n");
    test::WriteFileBytes(dir / "other.csv", "1CH\r\n");
    fs::create_symlink(source, dir / "link.csv");
    for (const auto& [opened, same] : { std::pair { source, true }, std::pair { dir / "link.csv", true },
             std::pair { dir / "other.csv", false } }) {
        SCOPED_TRACE(opened.string());
        // Text still buffered for the real standard output would otherwise be written to the
        // opened file later.
        std::fflush(stdout);
        const int saved = ::dup(STDOUT_FILENO);
        // Opened as the shell's ">>" does, without truncating. For link.csv the system follows the
        // link, so the descriptor refers to run.csv itself.
        const int file = ::open(opened.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(file, 0);
        ::dup2(file, STDOUT_FILENO);
        ::close(file);
        // Kept in a variable and checked only after standard output is restored, since a failing
        // check prints its report there and would write it into the file.
        const bool named = OutputNamesSourceFile(OutputTarget::StandardOutput(), source);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        EXPECT_EQ(named, same);
    }
    // A file target is judged by its name, again with letter case ignored.
    EXPECT_TRUE(OutputNamesSourceFile(OutputTarget::File(dir / "RUN.csv"), source));
    EXPECT_FALSE(OutputNamesSourceFile(OutputTarget::File(dir / "new.csv"), source));
}

// Messages show a file's name in UTF-8 on the terminal: a name that is
// UTF-8 stays as it is, one in code page 932 bytes is decoded.
TEST(OutputNameTest, MessagesShowNamesInUtf8)
{
    const struct {
        const char* name;
        std::string path;
        std::string shown;
    } cases[] = {
        { "UTF-8", "/data/載荷試験.csv", "/data/載荷試験.csv" },
        { "code page 932", "/data/\x8D\xDA\x89\xD7\x8E\x8E\x8C\xB1.csv", "/data/載荷試験.csv" },
        { "ASCII", "run1.csv", "run1.csv" },
        { "a lead byte without its second byte", "run\xE8", "run\xEF\xBF\xBD" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The eight code page 932 bytes become the four characters of the UTF-8 case. A lead byte
        // with nothing after it becomes U+FFFD, the bytes EF BF BD, instead of being dropped.
        EXPECT_EQ(messages::DisplayPath(c.path), c.shown);
        // The message must carry the decoded name on its second line, not the raw bytes of the
        // path.
        EXPECT_EQ(messages::DataFileOpenFailed(c.path).text,
            "データファイルを開くことができません　　　\n" + c.shown);
    }
}

#endif

} // namespace
} // namespace quillon
