// One case table of option strings and one of page ranges, run over every reader built on the
// one reader of each: the words themselves, velpdf's options (a flawed string refused, a bare
// name true) and the filter's (what reads taken, a bare "noNAME" false, the later value winning);
// the filter hands page ranges on as they are, to the one reader of page ranges.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/velfilter/FilterJob.h"
#include "tools/velpdf/JobOptions.h"
#include "tools/vocabulary/OptionWords.h"
#include "tools/vocabulary/PageRanges.h"

namespace vel::vocabulary {
namespace {

using Words = std::vector<OptionWord>;

OptionWord Pair(const char* name, const char* value) { return {name, value, false}; }
OptionWord Bare(const char* name) { return {name, "", true}; }

TEST(OptionWordsTest, EveryReaderReadsTheWordsAlike) {
  struct Case {
    const char* text;
    Words words;
    bool flawed;  // velpdf refuses the string; the filter takes what reads
  };
  const Case cases[] = {
      {"", {}, false},
      {"  copies=2\tsides=one-sided ", {Pair("copies", "2"), Pair("sides", "one-sided")}, false},
      {"InputSlot='Tray 2' MediaType=\"Plain Paper\"",
       {Pair("InputSlot", "Tray 2"), Pair("MediaType", "Plain Paper")}, false},
      {"fit-to-page collate=", {Bare("fit-to-page"), Pair("collate", "")}, false},
      {"watermark=it\\'s a=b=c", {Pair("watermark", "it's"), Pair("a", "b=c")}, false},
      {"MediaType='a \"b\" \\\\ c'", {Pair("MediaType", "a \"b\" \\ c")}, false},
      {"esc=a\\ b quoted=\"x\\\" y\"", {Pair("esc", "a b"), Pair("quoted", "x\" y")}, false},
      {"nofit-to-page no number-up=2 number-up=4",
       {Bare("nofit-to-page"), Bare("no"), Pair("number-up", "2"), Pair("number-up", "4")},
       false},
      // Flaws: read as well as they can be, and named.
      {"=3", {Pair("", "3")}, true},
      {"a b =c", {Bare("a"), Bare("b"), Pair("", "c")}, true},
      {"media='A4", {Pair("media", "A4")}, true},
      {"watermark=x\\", {Pair("watermark", "x\\")}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const OptionWords read = ReadOptionWords(c.text);
    EXPECT_EQ(read.words, c.words);
    EXPECT_EQ(read.problem.empty(), !c.flawed);

    std::string problem;
    const auto velpdf = pdfin::ParseOptions(c.text, &problem);
    std::map<std::string, std::string> filter;
    std::vector<std::pair<std::string, std::string>> in_order;
    for (const OptionWord& word : c.words) {
      in_order.emplace_back(word.name, word.bare ? "true" : word.value);
      if (word.name.empty()) continue;
      if (word.bare && word.name.size() > 2 && word.name.rfind("no", 0) == 0) {
        filter[word.name.substr(2)] = "false";
      } else {
        filter[word.name] = word.bare ? "true" : word.value;
      }
    }
    if (c.flawed) {
      EXPECT_FALSE(velpdf.has_value());
      EXPECT_EQ(problem, read.problem);
    } else {
      ASSERT_TRUE(velpdf.has_value()) << problem;
      EXPECT_EQ(*velpdf, in_order);
    }
    EXPECT_EQ(velfilter::ParseOptions(c.text), filter);
  }
}

// What the front ends write the reader reads back as it was, whatever the value holds.
TEST(OptionWordsTest, QuotedValuesReadBackWhole) {
  for (const std::string value : {"", "Tray 2", "it's", "a\\b", "\"\n\t ' \\'"}) {
    const OptionWords read = ReadOptionWords("name=" + QuoteOption(value));
    EXPECT_EQ(read.words, Words{Pair("name", value.c_str())}) << value;
    EXPECT_EQ(read.problem, "");
  }
}

TEST(OptionWordsTest, PageRangesReadAlikeInVelpdfAndThroughTheFilter) {
  struct Case {
    const char* text;
    int pages;
    std::optional<std::vector<int>> chosen;
  };
  const Case cases[] = {
      {"1-3,7,9-", 10, std::vector<int>{0, 1, 2, 6, 8, 9}},
      {"-2,2,12", 5, std::vector<int>{0, 1}},
      {"9-12", 3, std::vector<int>{}},
      {"2-5,4-6,1", 10, std::vector<int>{0, 1, 2, 3, 4, 5}},
      // The print system's open range and page numbers far past the end.
      {"2-2147483647", 4, std::vector<int>{1, 2, 3}},
      {"3-", 4, std::vector<int>{2, 3}},
      {"2147483647", 4, std::vector<int>{}},
      // A comma at the end closes the list, as the print system's own filters take it.
      {"1-2,", 5, std::vector<int>{0, 1}},
      {"0", 5, std::nullopt},
      {"3-1", 5, std::nullopt},
      {"a", 5, std::nullopt},
      {"1-2-3", 5, std::nullopt},
      {"1,,2", 5, std::nullopt},
      {",1", 5, std::nullopt},
      {"2147483648", 5, std::nullopt},
      {"1-99999999999999999999", 5, std::nullopt},
  };
  const velfilter::Ppd ppd = velfilter::ParsePpd("*velModel: \"@pclxl\"\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PageRanges(c.text, c.pages), c.chosen);
    // The filter passes the text on to velpdf whole, so velpdf's reader decides.
    const velfilter::Translation job =
        velfilter::Translate({{"page-ranges", c.text}}, ppd, 1);
    EXPECT_EQ(job.args, std::vector<std::string>{std::string("page-ranges=") + c.text});
  }
}

}  // namespace
}  // namespace vel::vocabulary
