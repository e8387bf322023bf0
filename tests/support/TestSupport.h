// Helpers shared by the tests and the fuzz targets: scratch folders that
// remove themselves, whole files written and read as raw bytes (code page 932
// texts are never converted, so tests compare bytes), and the configuration
// file's magic line.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quillon::test {

// "構成ファイル", the configuration file's magic first line, in code page 932;
// its second byte is the backslash's code.
inline const std::string kConfigurationMagic = "\x8D\x5C\x90\xAC\x83\x74\x83\x40\x83\x43\x83\x8B";

// Where scratch files are cheapest: a memory file system where there is one
// (tests that write thousands of small files, each synced to the disk on
// commit), otherwise the system's temporary folder.
inline std::filesystem::path MemoryScratchBase()
{
    std::error_code error;
    return std::filesystem::is_directory("/dev/shm", error) ? std::filesystem::path("/dev/shm")
                                                            : std::filesystem::temp_directory_path();
}

// The names of a folder's entries, sorted; for checks that nothing (a
// temporary file, a half-written output) was left behind.
inline std::vector<std::string> FolderEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Tests of symbolic links skip where the build cannot make one: mingw's
// library does not implement std::filesystem::create_symlink on Windows
// (where making a link also needs a privilege or the developer mode).
#ifdef _WIN32
inline constexpr bool kCanMakeSymbolicLinks = false;
#else
inline constexpr bool kCanMakeSymbolicLinks = true;
#endif
inline constexpr const char* kNoSymbolicLinks = "this build cannot make symbolic links (mingw on Windows)";

// A fresh, empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir()
        : TempDir(std::filesystem::temp_directory_path())
    {
    }
    // In another folder than the system's temporary one, e.g. a memory file
    // system for tests that write many small files.
    explicit TempDir(const std::filesystem::path& base)
    {
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::filesystem::path candidate = base / ("quillon-test-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) {
                path_ = std::move(candidate);
                return;
            }
        }
        throw std::runtime_error("cannot create a scratch folder");
    }
    ~TempDir()
    {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // On the memory file system of MemoryScratchBase, or in the system's
    // temporary folder when no folder can be made there.
    static std::unique_ptr<TempDir> InMemory()
    {
        try {
            return std::make_unique<TempDir>(MemoryScratchBase());
        } catch (const std::exception&) {
        }
        return std::make_unique<TempDir>();
    }

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

    std::vector<std::string> Entries() const { return FolderEntries(path_); }

private:
    std::filesystem::path path_;
};

// Writes `bytes` as the whole content of `path`, replacing what was there.
inline void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot create " + path.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// The whole content of `path` as bytes.
inline std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace quillon::test
