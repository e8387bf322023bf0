// The scene of the command-line fault tests: a data file and a configuration
// in a scratch folder, and the two commands that write a file.
#pragma once

#include "CliRunner.h"

#include "Messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quillon::test {

namespace fs = std::filesystem;

inline const std::string kOldOutput = "an earlier result\r\n";

// Three channels, enough rows that either command writes far more than the
// 16 KiB of the full disk.
inline std::string DataFile(int rows)
{
    std::string text = "1CH,2CH,3CH\r\nA,B,C\r\nm1,m2,m3\r\nkN,mm,mm\r\n";
    for (int i = 0; i < rows; ++i)
        text += std::to_string(i) + ".25," + std::to_string(i * 2) + ".5,-" + std::to_string(i) + "\r\n";
    return text;
}

// One command line per command that writes a file: extract and convert.
struct Command {
    const char* name;
    std::vector<std::string> (*arguments)(
        const fs::path& folder, const fs::path& source, const fs::path& output);
};

inline const Command kCommands[] = {
    { "extract",
        [](const fs::path&, const fs::path& source, const fs::path& output) {
            return std::vector<std::string> { "extract", source.string(), output.string(), "1,3" };
        } },
    { "convert",
        [](const fs::path& folder, const fs::path& source, const fs::path& output) {
            return std::vector<std::string> { "convert", (folder / "config.txt").string(), source.string(),
                output.string() };
        } },
};

class CliFaults : public testing::Test {
protected:
    void SetUp() override
    {
        WriteFileBytes(source(), DataFile(4000));
        WriteFileBytes(folder_ / "config.txt", kConfigurationMagic + "\r\nmemo\r\nT,1\r\nV,+,2,-,3,0,*,2,sum,mm\r\n");
    }
    fs::path source() const { return folder_ / "run1.csv"; }
    std::vector<std::string> Arguments(const Command& command, const fs::path& output) const
    {
        return command.arguments(folder_.path(), source(), output);
    }

    TempDir folder_;
};

inline void ExpectRefused(const CliRun& run, const Message& message)
{
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, message.text + "\n");
    EXPECT_EQ(run.out, "");
}

} // namespace quillon::test
