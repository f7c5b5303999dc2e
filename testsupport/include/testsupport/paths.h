// Scratch files of a test: one name per process, so that the same test binary
// can run twice at once (at both checking levels).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace testsupport {

// <temporary directory>/<pid>_<name>.
inline std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name)).string();
}

}  // namespace testsupport
