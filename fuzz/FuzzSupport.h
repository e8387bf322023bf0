// Helpers shared by the libFuzzer targets: a scratch folder for the files an
// input becomes, a check that stops the run with a clear text, and the
// reference models the targets compare the core with. Whole-file reads and
// writes come from the tests' support header; a failed one throws, which ends
// the run like a failed check.
// The models follow the file rules directly and simply (whole strings, no
// block buffers), so that a disagreement points at the fast code.
#pragma once

#include "TestSupport.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quillon::fuzz {

// The helpers the tests use too.
using test::FolderEntries;
using test::kConfigurationMagic;
using test::ReadFileBytes;
using test::WriteFileBytes;

// Stops the run: libFuzzer saves the input that got here as a crash.
[[noreturn]] inline void Fail(const char* what, std::string_view detail = {})
{
    std::fprintf(stderr, "\n*** fuzz check failed: %s\n", what);
    if (!detail.empty())
        std::fprintf(stderr, "*** %.*s\n", static_cast<int>(detail.size() > 2000 ? 2000 : detail.size()),
            detail.data());
    std::abort();
}

#define QUILLON_FUZZ_CHECK(condition, ...)                                                                   \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            ::quillon::fuzz::Fail(#condition __VA_OPT__(, ) __VA_ARGS__);                                    \
    } while (0)

// One folder per fuzzing process, on a memory file system where there is
// one, removed when the process ends normally.
class Scratch {
public:
    static Scratch& Get()
    {
        static Scratch scratch;
        return scratch;
    }
    std::filesystem::path operator/(std::string_view name) const { return path_ / std::string(name); }
    const std::filesystem::path& path() const { return path_; }

private:
    Scratch()
    {
        std::error_code error;
        const std::filesystem::path base = test::MemoryScratchBase();
        // libFuzzer may end the process without running destructors: folders
        // of fuzzing processes that are gone are removed here instead.
        for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("quillon-fuzz-", 0) != 0)
                continue;
            const long pid = std::strtol(name.c_str() + 13, nullptr, 10);
            if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                std::filesystem::remove_all(entry.path(), error);
        }
        path_ = base / ("quillon-fuzz-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path_, error);
        std::filesystem::create_directories(path_);
    }
    ~Scratch()
    {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    std::filesystem::path path_;
};

// The lines of a file as the text-mode rules give them: a Ctrl-Z byte ends
// the file, every carriage return is dropped wherever it stands, a line feed
// ends a line, and the last line needs no line end.
inline std::vector<std::string> ModelLines(std::string_view bytes)
{
    const std::size_t ctrlZ = bytes.find('\x1A');
    if (ctrlZ != std::string_view::npos)
        bytes = bytes.substr(0, ctrlZ);
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (char c : bytes) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            continue;
        }
        line.push_back(c);
        open = true;
    }
    if (open)
        lines.push_back(line);
    return lines;
}

// SplitLine's rule: a cut at every comma, nothing after the first line feed.
inline std::vector<std::string> ModelSplitLine(std::string_view text)
{
    std::vector<std::string> fields;
    if (text.empty())
        return fields;
    const std::size_t lineFeed = text.find('\n');
    if (lineFeed != std::string_view::npos)
        text = text.substr(0, lineFeed);
    std::string field;
    for (char c : text) {
        if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else {
            field.push_back(c);
        }
    }
    fields.push_back(field);
    return fields;
}

// SplitTrimmedLine's rule, byte by byte: between fields blanks, tabs and line
// feeds are skipped and a comma stores an empty field; inside a field a comma
// or a line feed ends it.
inline std::vector<std::string> ModelSplitTrimmedLine(std::string_view text)
{
    std::vector<std::string> fields;
    bool inside = false;
    std::string field;
    for (char c : text) {
        if (!inside) {
            if (c == ' ' || c == '\t' || c == '\n')
                continue;
            if (c == ',') {
                fields.emplace_back();
                continue;
            }
            field.assign(1, c);
            inside = true;
        } else if (c == ',' || c == '\n') {
            fields.push_back(field);
            inside = false;
        } else {
            field.push_back(c);
        }
    }
    if (inside)
        fields.push_back(field);
    return fields;
}

// Takes bytes off the front of a fuzz input for the choices a target makes.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size)
    {
    }
    std::uint8_t Take()
    {
        if (size_ == 0)
            return 0;
        --size_;
        return *data_++;
    }
    template <typename T> T TakeValue()
    {
        T value {};
        unsigned char* out = reinterpret_cast<unsigned char*>(&value);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            out[i] = Take();
        return value;
    }
    std::string_view Rest() const { return { reinterpret_cast<const char*>(data_), size_ }; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// The inputs of the targets that load a configuration against a data file
// hold both files, the configuration first, split at this line (the seed
// corpus writes them so).
inline constexpr std::string_view kFileSeparator = "\n%%%%\n";

struct FilePair {
    std::string_view configuration;
    std::string_view source;
};

// The two files of `rest`; none when it holds no separator, an input to keep
// out of the corpus.
inline std::optional<FilePair> SplitFilePair(std::string_view rest)
{
    const std::size_t cut = rest.find(kFileSeparator);
    if (cut == std::string_view::npos)
        return std::nullopt;
    return FilePair { rest.substr(0, cut), rest.substr(cut + kFileSeparator.size()) };
}

} // namespace quillon::fuzz
