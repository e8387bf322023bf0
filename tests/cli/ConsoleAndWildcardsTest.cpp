// The Windows side of the terminal: text for a console as UTF-16 with CR LF,
// and wildcards expanded by the program. Both are plain functions, tested on
// every system; the last test runs the program with a wildcard where the
// program expands it.
#include "CliRunner.h"
#include "Console.h"
#include "Wildcards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon::test {
namespace {

namespace fs = std::filesystem;
using cli::Argument;

TEST(ConsoleText, IsUtf16WithWindowsLineEnds)
{
    const struct {
        const char* name;
        std::string utf8;
        // A line feed gains a carriage return unless it already has one: "1\n2\n" becomes
        // "1\r\n2\r\n", while "1\r\n2" stays. Malformed UTF-8 gives one U+FFFD for each byte, not
        // one for each sequence: E8 BC, cut off before its third byte, gives two, and F4 90 80 80
        // gives four.
        std::u16string console;
    } cases[] = {
        { "plain", "a\tb", u"a\tb" },
        { "line feed", "1\n2\n", u"1\r\n2\r\n" },
        { "CR LF stays", "1\r\n2", u"1\r\n2" },
        { "line feed first", "\nx", u"\r\nx" },
        { "Japanese", "載荷点荷重\tkN\n", u"載荷点荷重\tkN\r\n" },
        { "ideographic space and full-width tilde", "　～", u"\u3000\uFF5E" },
        { "beyond the first plane", "\xF0\x9D\x84\x9E", u"\U0001D11E" },
        { "a stray byte",
            "a\xFF"
            "b",
            u"a\uFFFDb" },
        { "a cut-off character", "\xE8\xBC", u"\uFFFD\uFFFD" },
        { "overlong", "\xC0\xAF", u"\uFFFD\uFFFD" },
        { "an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD" },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cli::ConsoleText(c.utf8), c.console);
    }
}

TEST(Wildcards, MatchLikeWindowsNames)
{
    const struct {
        const char* name;
        // The pattern has to cover the whole name, so "run1.csv.bak" fails "*.csv". A star may
        // stand for nothing, as in ".csv", and a question mark for exactly one character. "aaab"
        // against "*a*ab" needs a matcher that goes back: the second star first tries nothing,
        // then has to take one "a" before "ab" fits.
        const char* pattern;
        bool exact; // matched when letter case counts
        bool ignoringCase; // matched when it does not
    } cases[] = {
        { "run1.csv", "*.csv", true, true },
        { "run1.CSV", "*.csv", false, true },
        { "run1.csv", "run?.csv", true, true },
        { "run12.csv", "run?.csv", false, false },
        { "run12.csv", "r*2*", true, true },
        { "run1.csv.bak", "*.csv", false, false },
        { ".csv", "*.csv", true, true },
        { "abc", "a*b*c*", true, true },
        { "ab", "a*b*c", false, false },
        { "aaab", "*a*ab", true, true },
        { "", "*", true, true },
        { "x", "", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " against " + c.pattern);
        // The last argument is the ignore-case switch; "run1.CSV" is the one row where the two
        // answers differ.
        EXPECT_EQ(cli::MatchesWildcard(c.name, c.pattern, false), c.exact);
        EXPECT_EQ(cli::MatchesWildcard(c.name, c.pattern, true), c.ignoringCase);
    }
}

Argument Arg(const fs::path& path)
{
    return { path.string(), path };
}

std::vector<std::string> Texts(const std::vector<Argument>& arguments)
{
    // File names alone, so that the expected lists do not depend on where the scratch folder lies.
    std::vector<std::string> texts;
    for (const Argument& argument : arguments)
        texts.push_back(argument.path.filename().string());
    return texts;
}

TEST(Wildcards, ExpandToTheMatchingNamesInOrder)
{
    TempDir dir;
    // b.CSV is created before a.csv, so the expected order cannot come from the order of creation.
    // The cast to char8_t makes the path read the names as UTF-8 whatever the locale.
    for (const char* name : { "b.CSV", "a.csv", "c.txt", "載荷.csv" })
        WriteFileBytes(dir / fs::path(reinterpret_cast<const char8_t*>(name)), "1CH\r\n");
    // A folder whose name matches is listed too; expansion does not keep to files.
    fs::create_directory(dir / "sub.csv");

    const std::vector<Argument> arguments
        = { Arg("channels"), Arg(dir / "*.csv"), Arg(dir / "?.txt"), Arg(dir / "none*"), Arg("-") };
    const std::vector<Argument> exact = cli::ExpandWildcards(arguments, false);
    // b.CSV is left out because case counts here. "none*" matches nothing and stays as written,
    // and each pattern's names take the place of that pattern.
    const std::vector<std::string> expected
        = { "channels", "a.csv", "sub.csv", "載荷.csv", "c.txt", "none*", "-" };
    EXPECT_EQ(Texts(exact), expected);
    // An expanded argument keeps the folder of its pattern, in its path and in its text alike.
    EXPECT_EQ(exact.at(1).path, dir / "a.csv");
    EXPECT_EQ(exact.at(1).text, (dir / "a.csv").string());

    const std::vector<std::string> anyCase
        = { "channels", "a.csv", "b.CSV", "sub.csv", "載荷.csv", "c.txt", "none*", "-" };
    EXPECT_EQ(Texts(cli::ExpandWildcards(arguments, true)), anyCase);

    // The command itself is never a pattern.
    EXPECT_EQ(Texts(cli::ExpandWildcards({ Arg("*") }, true)), std::vector<std::string> { "*" });
}

TEST(Wildcards, TheProgramExpandsThemWhereTheShellDoesNot)
{
#ifndef _WIN32
    GTEST_SKIP() << "POSIX shells expand wildcards before the program starts";
#else
    // The upper-case "CS?" finds the fixture only if the program both expands the wildcard and
    // ignores letter case.
    const CliRun run = RunCli({ "channels", CliFixture("six-channels.CS?").string() });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FirstLine(run.out), "   1\t1CH\t荷重\t上段\tkN");
#endif
}

} // namespace
} // namespace quillon::test
