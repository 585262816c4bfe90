// The stand-ins' call log.
#include "platform/CallLog.h"

#include <gtest/gtest.h>

#include <string>

namespace vel::platform {
namespace {

// A long job or a fuzzing run logged every call it ever made until the process ran out of memory.
TEST(CallLogTest, KeepsOnlyTheLatestLinesOfALongRun) {
  ClearCallLog();
  const std::size_t extra = 10;
  for (std::size_t i = 0; i < kCallLogLines + extra; ++i) {
    LogCall("call " + std::to_string(i));
  }
  const auto lines = CallLogSnapshot();
  ASSERT_EQ(lines.size(), kCallLogLines);
  EXPECT_EQ(lines.front(), "call " + std::to_string(extra));
  EXPECT_EQ(lines.back(), "call " + std::to_string(kCallLogLines + extra - 1));
  ClearCallLog();
  EXPECT_TRUE(CallLogSnapshot().empty());
}

}  // namespace
}  // namespace vel::platform
