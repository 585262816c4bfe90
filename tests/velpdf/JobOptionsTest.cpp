// The accessory list and the sides of a job, as read before any sheet runs; and the orientation
// n-up takes from the pages. (The option words and page ranges: OptionWordsTest.)
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/velpdf/JobOptions.h"

namespace vel::pdfin {
namespace {

TEST(JobOptionsTest, InstalledAccessoriesByNameOrEntry) {
  std::string problem;
  auto accessories =
      InstalledAccessories(" duplex, DISK,tray4 , 7-bin mailbox,duplex,tray3,,", &problem);
  ASSERT_TRUE(accessories.has_value()) << problem;
  ASSERT_EQ(accessories->size(), 4U);
  EXPECT_EQ((*accessories)[0].control, 7023);
  EXPECT_EQ((*accessories)[0].entry, "");
  EXPECT_EQ((*accessories)[1].control, 7046);
  EXPECT_EQ((*accessories)[2].entry, "7-Bin Mailbox");
  // Of the input accessories named, the one with the most trays.
  EXPECT_EQ((*accessories)[3].control, 7037);
  EXPECT_EQ((*accessories)[3].entry, "2x500-Sheet Input Tray");
  ASSERT_TRUE(InstalledAccessories("", &problem).has_value());
  EXPECT_TRUE(InstalledAccessories("", &problem)->empty());
  EXPECT_FALSE(InstalledAccessories("duplex,jetpack", &problem).has_value());
  EXPECT_NE(problem.find("jetpack"), std::string::npos);
  EXPECT_FALSE(InstalledAccessories("stapler,mailbox8", &problem).has_value());
  EXPECT_NE(problem.find("output accessory"), std::string::npos);
}

TEST(JobOptionsTest, SidesInOrderChoosesAndReversesWholeSides) {
  const std::vector<int> pages = {0, 1, 2, 3, 4};  // five pages
  const struct {
    int per_side;
    PageSet set;
    bool reverse;
    std::vector<int> expected;
  } cases[] = {
      {1, PageSet::kAll, false, {0, 1, 2, 3, 4}},
      {1, PageSet::kOdd, false, {0, 2, 4}},
      {1, PageSet::kEven, false, {1, 3}},
      {1, PageSet::kAll, true, {4, 3, 2, 1, 0}},
      {1, PageSet::kEven, true, {3, 1}},
      // Two to a side: sides {0,1} {2,3} {4}; a side keeps its pages in their order.
      {2, PageSet::kOdd, false, {0, 1, 4}},
      {2, PageSet::kEven, false, {2, 3}},
      {2, PageSet::kAll, true, {4, 2, 3, 0, 1}},
      {4, PageSet::kEven, false, {4}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SidesInOrder(pages, c.per_side, c.set, c.reverse), c.expected)
        << c.per_side << "-up set " << static_cast<int>(c.set) << " reverse " << c.reverse;
  }
  EXPECT_TRUE(SidesInOrder({0}, 1, PageSet::kEven, false).empty());
}

TEST(JobOptionsTest, MostlyLandscapeCountsReadablePages) {
  const Box portrait{0, 0, 612, 792};
  const Box landscape{0, 0, 792, 612};
  const Box square{0, 0, 600, 600};
  EXPECT_TRUE(MostlyLandscape({landscape, portrait, landscape, std::nullopt}));
  EXPECT_FALSE(MostlyLandscape({landscape, portrait}));
  EXPECT_FALSE(MostlyLandscape({square, square, landscape}));
  EXPECT_FALSE(MostlyLandscape({std::nullopt}));
}

}  // namespace
}  // namespace vel::pdfin
