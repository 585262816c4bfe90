// The sheets of a job, as chosen before any sheet runs, the orientation n-up takes from the pages,
// and the pages' boxes the job keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/velpdf/JobOptions.h"

namespace vel::velpdf {
namespace {

// Sheets as lists of sides, each a list of pages.
using Sheets = std::vector<std::vector<std::vector<int>>>;

// The sheets the driver prints of runs of pages, each run a document of its own: `per_side`
// pages to a side, two sides to a sheet when two-sided, each document starting a new sheet.
Sheets DriverSheets(const std::vector<std::vector<int>>& runs, int per_side, bool two_sided) {
  Sheets sheets;
  for (const std::vector<int>& run : runs) {
    for (std::size_t i = 0; i < run.size(); i += static_cast<std::size_t>(per_side)) {
      const std::size_t side = i / static_cast<std::size_t>(per_side);
      if (!two_sided || side % 2 == 0) sheets.emplace_back();
      sheets.back().emplace_back(
          run.begin() + static_cast<std::ptrdiff_t>(i),
          run.begin() + static_cast<std::ptrdiff_t>(std::min(i + static_cast<std::size_t>(per_side), run.size())));
    }
  }
  return sheets;
}

// Every order, sides, n-up, page set and page count from 1 to 2n + 1: the driver's sheets hold
// the sides of the page set, last first when reversed (two-sided, a blank side first for an odd
// count, as the print system's own filter does), and no page on another side than its own.
TEST(JobOptionsTest, SheetsInOrderReverseWholeSheets) {
  for (bool reverse : {false, true}) {
    for (bool two_sided : {false, true}) {
      for (int n : {1, 2, 4, 6, 9, 16}) {
        for (PageSet set : {PageSet::kAll, PageSet::kOdd, PageSet::kEven}) {
          for (int count = 1; count <= 2 * n + 1; ++count) {
            std::vector<int> pages(static_cast<std::size_t>(count));
            std::iota(pages.begin(), pages.end(), 0);
            // The job's sides in order (side s from 1 holds pages (s-1)n to sn-1), those of the
            // set, on sheets, the sheets reversed.
            std::vector<std::vector<int>> sides;
            for (int side = 1; (side - 1) * n < count; ++side) {
              if ((set == PageSet::kOdd && side % 2 == 0) ||
                  (set == PageSet::kEven && side % 2 == 1)) {
                continue;
              }
              sides.emplace_back();
              for (int page = (side - 1) * n; page < std::min(side * n, count); ++page) {
                sides.back().push_back(page);
              }
            }
            // Reversed as the print system reverses them: two-sided, a blank side first where
            // the count is odd.
            if (reverse) {
              std::reverse(sides.begin(), sides.end());
              if (two_sided && sides.size() % 2 == 1) {
                sides.insert(sides.begin(),
                             std::vector<int>(static_cast<std::size_t>(n), kBlankPage));
              }
            }
            // A short front with a back is made whole with blank cells.
            Sheets expected;
            for (std::size_t k = 0; k < sides.size(); ++k) {
              if (!two_sided || k % 2 == 0) expected.emplace_back();
              expected.back().push_back(sides[k]);
              if (two_sided && k % 2 == 0 && k + 1 < sides.size()) {
                expected.back().back().resize(static_cast<std::size_t>(n), kBlankPage);
              }
            }
            const auto runs = SheetsInOrder(pages, n, two_sided, set, reverse);
            EXPECT_EQ(DriverSheets(runs, n, two_sided), expected)
                << (reverse ? "reverse " : "") << (two_sided ? "two-sided " : "") << n
                << "-up set " << static_cast<int>(set) << ", " << count << " pages";
          }
        }
      }
    }
  }
  // Five pages 4-up reversed print [5] then [1 2 3 4]; two-sided 2-up, [blank | 5] then
  // [3 4 | 1 2].
  EXPECT_EQ(SheetsInOrder({0, 1, 2, 3, 4}, 4, false, PageSet::kAll, true),
            (std::vector<std::vector<int>>{{4}, {0, 1, 2, 3}}));
  EXPECT_EQ(SheetsInOrder({0, 1, 2, 3, 4}, 2, false, PageSet::kAll, true),
            (std::vector<std::vector<int>>{{4}, {2, 3, 0, 1}}));
  EXPECT_EQ(SheetsInOrder({0, 1, 2, 3, 4}, 2, true, PageSet::kAll, true),
            (std::vector<std::vector<int>>{{kBlankPage, kBlankPage, 4}, {2, 3, 0, 1}}));
  EXPECT_TRUE(SheetsInOrder({0}, 1, false, PageSet::kEven, false).empty());
}

// The driver's booklet, its outer sheet first: the pages received (a multiple of four, blanks
// added) two to a side, two sides to a sheet.
Sheets DriverBooklet(std::vector<int> pages) {
  while (pages.size() % 4 != 0) pages.push_back(kBlankPage);
  const std::size_t n = pages.size();
  std::vector<int> order;
  for (std::size_t i = 0; i < n / 2; ++i) {
    const int front = pages[i];
    const int back = pages[n - 1 - i];
    if (i % 2 == 0) {
      order.insert(order.end(), {back, front});
    } else {
      order.insert(order.end(), {front, back});
    }
  }
  return DriverSheets({order}, 2, true);
}

TEST(JobOptionsTest, BookletInReverseReversesTheDriversSheets) {
  for (int count = 1; count <= 13; ++count) {
    std::vector<int> pages(static_cast<std::size_t>(count));
    std::iota(pages.begin(), pages.end(), 0);
    Sheets expected = DriverBooklet(pages);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(DriverBooklet(BookletInReverse(pages)), expected) << count << " pages";
  }
}

// A sheet turned a half turn or mirrored reads its cells in another order.
TEST(JobOptionsTest, SeenLayoutTurnsAndMirrorsTheCells) {
  using L = vocabulary::NumberUpLayout;
  EXPECT_EQ(SeenLayout(L::kLrtb, false, false), L::kLrtb);
  EXPECT_EQ(SeenLayout(L::kLrtb, true, false), L::kRlbt);
  EXPECT_EQ(SeenLayout(L::kLrtb, false, true), L::kRltb);
  EXPECT_EQ(SeenLayout(L::kLrtb, true, true), L::kLrbt);
  EXPECT_EQ(SeenLayout(L::kTblr, true, false), L::kBtrl);
  EXPECT_EQ(SeenLayout(L::kBtrl, false, true), L::kBtlr);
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
