// A full disk for tests of failed writes: a memory file system of a few KiB
// mounted over a folder, in a mount namespace of this test process alone (and
// of the programs it starts), so nothing else on the machine sees it. The
// tests run as root in CI, where file permissions cannot make a write fail;
// where mounting is not allowed (and on Windows, which has neither mount
// namespaces nor memory file systems), Mounted() is false and Problem() says
// why.
#pragma once

#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace quillon::test {

class FullDisk {
public:
    explicit FullDisk(const std::filesystem::path& folder, const char* size = "16k")
        : folder_(folder)
    {
#ifdef _WIN32
        (void)size;
        problem_ = "Windows has no mount namespaces to make a small full disk in";
#else
        if (unshare(CLONE_NEWNS) != 0) {
            problem_ = std::string("cannot make a private mount namespace: ") + std::strerror(errno);
            return;
        }
        // Mounts made from here on must not reach the rest of the machine.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            problem_ = std::string("cannot make the mounts private: ") + std::strerror(errno);
            return;
        }
        const std::string options = std::string("size=") + size + ",mode=0755";
        if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            problem_ = std::string("cannot mount a small tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
#endif
    }
    ~FullDisk()
    {
#ifndef _WIN32
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
#endif
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Problem() const { return problem_; }

private:
    std::filesystem::path folder_;
    std::string problem_;
    bool mounted_ = false;
};

} // namespace quillon::test
