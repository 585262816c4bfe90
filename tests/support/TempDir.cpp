// Temporary folders for tests.
#include "tests/support/TempDir.h"

#include <atomic>
#include <random>
#include <stdexcept>
#include <system_error>

#include <gtest/gtest.h>
#include <unistd.h>

namespace vel::test {

namespace {

// A death test's child ends without running destructors, so a folder it made would stay behind.
// Its folders are therefore named after the test process that started it, which removes every
// folder of that name when it ends normally. A child re-run in the "threadsafe" style is known by
// its run flag too: a test that picks that style only after its fixture made a folder would
// otherwise not be seen as a child while the fixture is made again in it.
std::string FolderPrefix() {
  if (testing::internal::InDeathTestChild() ||
      !GTEST_FLAG_GET(internal_run_death_test).empty()) {
    return "vel-test-" + std::to_string(::getppid()) + "-child-" + std::to_string(::getpid()) + "-";
  }
  return "vel-test-" + std::to_string(::getpid()) + "-";
}

// Removes, when the test process ends normally, what its death tests' children left.
class ChildFolders {
 public:
  ChildFolders() = default;
  ChildFolders(const ChildFolders&) = delete;
  ChildFolders& operator=(const ChildFolders&) = delete;
  ~ChildFolders() {
    if (owner_ != ::getpid()) {
      return;  // a forked child ending normally leaves its parent's folders be
    }
    const std::string prefix = "vel-test-" + std::to_string(owner_) + "-child-";
    std::error_code error;
    const auto base = std::filesystem::temp_directory_path(error);
    for (std::filesystem::directory_iterator entry(base, error), end; !error && entry != end;
         entry.increment(error)) {
      if (entry->path().filename().string().rfind(prefix, 0) == 0) {
        std::error_code ignored;
        std::filesystem::remove_all(entry->path(), ignored);
      }
    }
  }

 private:
  pid_t owner_ = ::getpid();
};

// Made at start-up, before any child can be started.
ChildFolders g_child_folders;

}  // namespace

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  const auto base = std::filesystem::temp_directory_path();
  const std::string prefix = FolderPrefix();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / (prefix + std::to_string(counter.fetch_add(1)));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("TempDir: cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

}  // namespace vel::test
