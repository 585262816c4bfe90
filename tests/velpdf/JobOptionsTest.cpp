// The sides of a job, as chosen before any sheet runs, the orientation n-up takes from the pages,
// and the pages' boxes the job keeps.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/velpdf/JobOptions.h"

namespace vel::velpdf {
namespace {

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

// The layouts the driver does not do itself: its own layout of the lines the same way along,
// with each side's pages placed in its cells anew (a short side's empty cells blank).
TEST(JobOptionsTest, PagesInCellsFillTheLinesFromTheBottom) {
  using L = vocabulary::NumberUpLayout;
  const int b = kBlankPage;
  const std::vector<int> five = {0, 1, 2, 3, 4};
  const struct {
    int per_side, rows;
    L layout;
    std::vector<int> expected;
  } cases[] = {
      // 2 x 2: the driver's cells are TL TR BL BR (lrtb, rltb mirrored) or TL BL TR BR (tblr).
      {4, 2, L::kLrbt, {2, 3, 0, 1, b, b, 4}},
      {4, 2, L::kRlbt, {2, 3, 0, 1, b, b, 4}},
      {4, 2, L::kBtlr, {1, 0, 3, 2, b, 4}},
      {4, 2, L::kBtrl, {1, 0, 3, 2, b, 4}},
      {4, 2, L::kLrtb, five},
      {4, 2, L::kTbrl, five},
      // One line: bottom to top is top to bottom.
      {2, 1, L::kLrbt, five},
      // Two lines of one page (a landscape job two to a sheet).
      {2, 2, L::kLrbt, {1, 0, 3, 2, b, 4}},
      // 3 x 2 (six to a sheet, two lines of three).
      {6, 2, L::kLrbt, {3, 4, b, 0, 1, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DriverLayout(DriverLayout(c.layout)), DriverLayout(c.layout));
    EXPECT_EQ(PagesInCells(five, c.per_side, c.rows, c.layout), c.expected)
        << c.per_side << "-up layout " << static_cast<int>(c.layout);
  }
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

// The boxes a job keeps are those of the pages it is at: the window moves on, and a pass of copies
// that starts over starts it anew.
TEST(JobOptionsTest, PageBoxesKeepOnlyTheWindowTheJobIsAt) {
  PageBoxes boxes;
  for (int i = 0; i < 5; ++i) {
    boxes.Add(i == 1 ? std::nullopt : std::optional<Box>(Box{0, 0, 100.0 + i, 100}),
              i == 1 ? "damaged" : "");
  }
  EXPECT_EQ(boxes.End(), 5U);
  EXPECT_EQ(boxes.Problem(1), "damaged");
  boxes.MoveTo(3);
  EXPECT_FALSE(boxes.Has(2));
  ASSERT_TRUE(boxes.Has(3) && boxes.Has(4));
  EXPECT_EQ(boxes.At(4)->right, 104);
  EXPECT_TRUE(boxes.AnyReadable());
  boxes.MoveTo(0);  // a pass starting over
  EXPECT_EQ(boxes.First(), 0U);
  EXPECT_EQ(boxes.End(), 0U);
  boxes.MoveTo(7);  // past the window
  EXPECT_EQ(boxes.End(), 7U);
  EXPECT_FALSE(boxes.AnyReadable());
}

}  // namespace
}  // namespace vel::velpdf
