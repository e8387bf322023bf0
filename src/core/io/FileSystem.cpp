// The file-system calls both platforms share: the temporary files' names
// and the output handle's life and commit. FileSystemPosix.cpp and
// FileSystemWindows.cpp hold each platform's own calls.
#include "FileSystem.h"

#include "FileSystemDetail.h"
#include "StopRequest.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>
#include <utility>

namespace quillon::filesystem {

namespace detail {

std::atomic<bool> unnamedTemporaries = true;

std::string TemporaryName()
{
    thread_local std::mt19937_64 random([] {
        std::random_device device;
        const auto now
            = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        return (static_cast<std::uint64_t>(device()) << 32) ^ device() ^ now;
    }());
    static const char digits[] = "0123456789abcdef";
    std::string name = ".quillon-";
    std::uint64_t value = random();
    for (int i = 0; i < 16; ++i) {
        name += digits[value & 0xF];
        value >>= 4;
    }
    name += ".tmp";
    return name;
}

} // namespace detail

void UseUnnamedTemporaryFiles(bool use)
{
    detail::unnamedTemporaries = use;
}

OutputHandle::~OutputHandle()
{
    Discard();
}

OutputHandle::OutputHandle(OutputHandle&& other) noexcept
{
    *this = std::move(other);
}

OutputHandle& OutputHandle::operator=(OutputHandle&& other) noexcept
{
    if (this == &other)
        return *this;
    Discard();
    descriptor_ = std::exchange(other.descriptor_, -1);
    standardOutput_ = std::exchange(other.standardOutput_, false);
    replaces_ = std::exchange(other.replaces_, false);
    unnamed_ = std::exchange(other.unnamed_, false);
    existed_ = std::exchange(other.existed_, false);
    stopped_ = std::exchange(other.stopped_, false);
    inUse_ = std::exchange(other.inUse_, false);
#ifdef _WIN32
    final_ = std::exchange(other.final_, {});
    temporary_ = std::exchange(other.temporary_, {});
#else
    folder_ = std::exchange(other.folder_, -1);
    name_ = std::exchange(other.name_, {});
    temporaryName_ = std::exchange(other.temporaryName_, {});
#endif
    return *this;
}

bool OutputHandle::Commit(StopAtCommit atStop)
{
    if (descriptor_ < 0)
        return false;
    if (replaces_ && !detail::SyncDescriptor(descriptor_)) {
        Discard();
        return false;
    }
    // The commit point: a stop that came before it cancels; after it, the
    // new file goes in place whatever arrives.
    if (atStop == StopAtCommit::Cancels && !stop::PassCommitPoint()) {
        stopped_ = true;
        Discard();
        return false;
    }
    if (!replaces_) {
        Close();
        return true;
    }
    return PutInPlace();
}

} // namespace quillon::filesystem
