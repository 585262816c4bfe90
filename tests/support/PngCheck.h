// pngcheck over the pictures that tests write for people: every file must be accepted; without
// the tool the test is skipped.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vel::test {

inline void ExpectPngcheckAccepts(const std::vector<std::string>& files) {
  if (std::system("command -v pngcheck > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "pngcheck is not installed";
  }
  for (const std::string& file : files) {
    EXPECT_EQ(std::system(("pngcheck -q '" + file + "' > /dev/null").c_str()), 0) << file;
  }
}

}  // namespace vel::test
