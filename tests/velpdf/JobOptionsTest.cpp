// The option words of a print job, the accessory list and the page ranges, as read before any
// sheet runs; and the orientation n-up takes from the pages.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/velpdf/JobOptions.h"

namespace vel::pdfin {
namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

TEST(JobOptionsTest, ParseOptionsReadsWordsQuotesAndEscapes) {
  struct Case {
    const char* text;
    Options expected;
  };
  const Case cases[] = {
      {"", {}},
      {"  copies=2\tsides=one-sided ", {{"copies", "2"}, {"sides", "one-sided"}}},
      {"InputSlot='Tray 2' MediaType=\"Plain Paper\"",
       {{"InputSlot", "Tray 2"}, {"MediaType", "Plain Paper"}}},
      {"fit-to-page collate=", {{"fit-to-page", "true"}, {"collate", ""}}},
      {"watermark=it\\'s a=b=c", {{"watermark", "it's"}, {"a", "b=c"}}},
      {"MediaType='a \"b\" \\\\ c'", {{"MediaType", "a \"b\" \\ c"}}},
  };
  for (const Case& c : cases) {
    std::string problem;
    auto options = ParseOptions(c.text, &problem);
    ASSERT_TRUE(options.has_value()) << c.text << ": " << problem;
    EXPECT_EQ(*options, c.expected) << c.text;
  }
  for (const char* bad : {"=3", "media='A4", "watermark=x\\", "a b =c"}) {
    std::string problem;
    EXPECT_FALSE(ParseOptions(bad, &problem).has_value()) << bad;
    EXPECT_FALSE(problem.empty()) << bad;
  }
}

// What the front end writes the parser reads back as it was, whatever the value holds.
TEST(JobOptionsTest, QuotedValuesReadBackWhole) {
  for (const std::string value : {"", "Tray 2", "it's", "a\\b", "\"\n\t ' \\'"}) {
    std::string problem;
    auto options = ParseOptions("name=" + QuoteOption(value), &problem);
    ASSERT_TRUE(options.has_value()) << value << ": " << problem;
    ASSERT_EQ(options->size(), 1U);
    EXPECT_EQ(options->front().second, value);
  }
}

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

// The one reader of page ranges (the print-system filter hands them on as they are).
TEST(JobOptionsTest, PageRanges) {
  struct Case {
    const char* text;
    int pages;
    std::optional<std::vector<int>> chosen;
  } cases[] = {
      {"1-3,7,9-", 10, std::vector<int>{0, 1, 2, 6, 8, 9}},
      {"-2,2,12", 5, std::vector<int>{0, 1}},
      {"9-12", 3, std::vector<int>{}},
      {"2-5,4-6,1", 10, std::vector<int>{0, 1, 2, 3, 4, 5}},
      // The print system's open range and page numbers far past the end.
      {"2-2147483647", 4, std::vector<int>{1, 2, 3}},
      {"3-", 4, std::vector<int>{2, 3}},
      {"2147483647", 4, std::vector<int>{}},
      {"1-2,", 5, std::vector<int>{0, 1}},
      {"0", 5, std::nullopt},
      {"3-1", 5, std::nullopt},
      {"a", 5, std::nullopt},
      {"1-2-3", 5, std::nullopt},
      {"1,,2", 5, std::nullopt},
      {"2147483648", 5, std::nullopt},
      {"1-99999999999999999999", 5, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PageRanges(c.text, c.pages), c.chosen) << c.text;
  }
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
