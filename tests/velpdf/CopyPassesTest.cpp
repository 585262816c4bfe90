// The passes a job's copies print in, at the printer's limit of copies a document.
#include "tools/velpdf/CopyPasses.h"

#include <gtest/gtest.h>

#include <vector>

namespace vel::velpdf {
namespace {

TEST(CopyPassesTest, EveryCopyAskedPrintsInPassesOfTheLimit) {
  struct Case {
    int copies, limit;
    std::vector<int> passes;
  } cases[] = {
      {1, 999, {1}},
      {999, 999, {999}},
      {1000, 999, {999, 1}},
      {1500, 999, {999, 501}},
      {9999, 999, {999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 9}},
      // A driver that tells no limit prints them in one pass, as asked.
      {1500, 0, {1500}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CopyPasses(c.copies, c.limit), c.passes) << c.copies << " at " << c.limit;
  }
}

}  // namespace
}  // namespace vel::velpdf
