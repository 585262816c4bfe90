// The option words of a string and page ranges, and the print request's reader taking page
// ranges by the one reader of them.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/vocabulary/OptionWords.h"
#include "tools/vocabulary/PageRanges.h"
#include "tools/vocabulary/RequestReader.h"

namespace vel::vocabulary {
namespace {

using Words = std::vector<OptionWord>;

OptionWord Pair(const char* name, const char* value) { return {name, value, false}; }
OptionWord Bare(const char* name) { return {name, "", true}; }

TEST(OptionWordsTest, WordsReadAsPrintSystemsWriteThem) {
  struct Case {
    const char* text;
    Words words;
    bool flawed;  // a flaw is named; what reads is taken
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

TEST(OptionWordsTest, PageRangesReadAlikeAloneAndInARequest) {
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PageRanges(c.text, c.pages), c.chosen);
    // A request takes the ranges that read, as they are written.
    const RequestReading reading = ReadRequest({Pair("page-ranges", c.text)}, Door::kCommandLine);
    EXPECT_EQ(reading.request.has_value(), c.chosen.has_value()) << reading.problem;
    if (reading.request) EXPECT_EQ(reading.request->page_ranges, std::string(c.text));
  }
}

}  // namespace
}  // namespace vel::vocabulary
