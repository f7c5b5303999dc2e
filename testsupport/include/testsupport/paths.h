// Scratch files of a test: one name per process, so that the same test binary
// can run twice at once (at both checking levels). Every path handed out is
// removed (with what lies under it) when the process exits, so that runs leave
// nothing behind in the temporary directory.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace testsupport {

namespace detail {

class ScratchPaths {
public:
    void Add(const std::filesystem::path& path) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_paths.insert(path);
    }
    ~ScratchPaths() {
        // A forked child (a death test) exits through here too: the files are its parent's.
        if (::getpid() != m_owner) return;
        for (const std::filesystem::path& path : m_paths) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }

private:
    const pid_t m_owner = ::getpid();
    std::mutex m_mutex;
    std::set<std::filesystem::path> m_paths;
};

inline ScratchPaths& Scratch() {
    static ScratchPaths paths;
    return paths;
}

}  // namespace detail

// <temporary directory>/<pid>_<name>; removed when the process exits.
inline std::string TempPath(const std::string& name) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name);
    detail::Scratch().Add(path);
    return path.string();
}

}  // namespace testsupport
