// The papers' one table: print systems' names, other names and the driver's names lead to the
// same paper.
#include "tools/vocabulary/Papers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vel::vocabulary {
namespace {

TEST(PapersTest, PapersByEveryName) {
  struct Case {
    const PaperName* found;
    std::string_view keyword;
  };
  const Case cases[] = {
      {PaperByKeyword("letter"), "Letter"},
      {PaperByKeyword("Ledger"), "Tabloid"},
      {PaperByKeyword("11X17"), "Tabloid"},
      {PaperByKeyword("Folio"), "FanFoldGermanLegal"},
      {PaperByKeyword("JISB4"), "B4"},
      {PaperByDriverName("11x17"), "Tabloid"},
      {PaperByDriverName("Envelope B5"), "EnvISOB5"},
      {PaperByDriverName("B5 (ISO) Extra"), "ISOB5Extra"},
      {PaperByDriverName("Executive (JIS)"), "216x330mm"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.found, nullptr) << c.keyword;
    EXPECT_EQ(c.found->keyword, c.keyword);
  }
  EXPECT_EQ(PaperByKeyword("Custom.5x7in"), nullptr);
  EXPECT_EQ(PaperByDriverName("envelope b5"), nullptr);  // the model's names are exact
  EXPECT_EQ(Papers().front().keyword, "Letter");
  // Each keyword, driver name and DEVMODE number names one paper.
  std::set<std::string_view> keywords, names;
  std::set<int> numbers;
  for (const PaperName& paper : Papers()) {
    SCOPED_TRACE(std::string(paper.keyword));
    EXPECT_TRUE(keywords.insert(paper.keyword).second);
    EXPECT_TRUE(names.insert(paper.driver_name).second);
    if (paper.devmode_id != 0) EXPECT_TRUE(numbers.insert(paper.devmode_id).second);
    EXPECT_LT(paper.width, paper.height);
  }
}

}  // namespace
}  // namespace vel::vocabulary
