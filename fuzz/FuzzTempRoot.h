// A folder of the temporary directory that belongs to one fuzzing process: named after the target
// and the process, so that parallel runs (-jobs, -workers) never share a store, and removed when
// the run ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace vel::fuzz {

// The folder <temp>/<target>_<pid>, made empty at the first call; later calls of the process get
// the same folder. Removed at exit.
inline const std::filesystem::path& ProcessTempRoot(const char* target) {
  // Never destroyed: the removal at exit runs after the statics made before it are gone.
  static const std::filesystem::path* const root = [target] {
    const auto* folder =
        new std::filesystem::path(std::filesystem::temp_directory_path() /
                                  (std::string(target) + "_" + std::to_string(::getpid())));
    std::error_code ignored;
    std::filesystem::remove_all(*folder, ignored);
    std::atexit([] {
      std::error_code ignored_at_exit;
      std::filesystem::remove_all(ProcessTempRoot(nullptr), ignored_at_exit);
    });
    return folder;
  }();
  return *root;
}

}  // namespace vel::fuzz
