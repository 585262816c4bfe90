// Temporary folders: one is removed with its contents when it ends, and what a death test's child
// made (the child ends without destructors) is removed when the test process ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "tests/support/TempDir.h"

namespace vel::test {
namespace {

TEST(TempDirTest, FolderAndItsFilesGoWithIt) {
  std::filesystem::path kept;
  {
    TempDir dir;
    kept = dir.Path();
    ASSERT_TRUE(std::filesystem::is_directory(kept));
    std::filesystem::create_directory(kept / "inner");
    std::ofstream(dir.File("inner/file.bin"), std::ios::binary) << "bytes";
    ASSERT_TRUE(std::filesystem::exists(dir.File("inner/file.bin")));
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

// Run only by the test below, in a process of its own: a death test whose child makes a folder
// and dies.
TEST(TempDirProbe, DISABLED_DeathTestChildMakesAFolder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TempDir dir;
        std::ofstream(dir.File("left.bin"), std::ios::binary) << "bytes";
        std::fprintf(stderr, "made %s\n", dir.Path().c_str());
        std::abort();
      },
      "made .*vel-test-[0-9]+-child-");
}

TEST(TempDirTest, DeathTestChildsFolderGoesWithTheTestProcess) {
  TempDir scratch;
  const std::string command =
      "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX TMPDIR=" + scratch.Path().string() +
      " /proc/" + std::to_string(::getpid()) +
      "/exe --gtest_also_run_disabled_tests"
      " --gtest_filter=TempDirProbe.DISABLED_DeathTestChildMakesAFolder >" +
      scratch.File("log") + " 2>&1";
  const int status = std::system(command.c_str());
  std::stringstream log;
  log << std::ifstream(scratch.File("log")).rdbuf();
  ASSERT_EQ(status, 0) << log.str();
  ASSERT_NE(log.str().find("[  PASSED  ] 1 test"), std::string::npos) << log.str();
  std::filesystem::remove(scratch.File("log"));
  for (const auto& entry : std::filesystem::directory_iterator(scratch.Path())) {
    ADD_FAILURE() << "left behind: " << entry.path();
  }
}

}  // namespace
}  // namespace vel::test
