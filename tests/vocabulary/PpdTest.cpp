// The PPD reader: defaults, choices, papers, constraints and the driver's own keywords.
#include "tools/vocabulary/Ppd.h"

#include <gtest/gtest.h>

#include "tests/vocabulary/SamplePpd.h"

namespace vel::vocabulary {
namespace {

TEST(PpdTest, PpdGivesDefaultsChoicesSizesAndTheModel) {
  const Ppd ppd = ParsePpd(test::kSamplePpd);
  EXPECT_EQ(ppd.model, "@pclxl");
  EXPECT_FALSE(ppd.colour_device);
  // The sample leaves colour_device false; a single ColorDevice line is enough to set it.
  EXPECT_TRUE(ParsePpd("*ColorDevice: True\n").colour_device);
  EXPECT_EQ(ppd.defaults.at("PageSize"), "Letter");
  EXPECT_EQ(ppd.defaults.at("Duplex"), "DuplexNoTumble");
  EXPECT_EQ(ppd.choices.at("InputSlot").at("Tray2"), "Tray 2");
  EXPECT_EQ(ppd.paper_sizes.at("A4").first, 595.2);
  // The line inside the custom size's string is no choice.
  EXPECT_EQ(ppd.choices.at("Watermark").at("None"), "(none)");
  // UIConstraints lines go to constraints, never to choices.
  EXPECT_EQ(ppd.choices.count("UIConstraints"), 0u);
  EXPECT_EQ(ppd.option_texts.at("OptionInputTower"), "Input Tower");
  using Terms = std::vector<std::pair<std::string, std::string>>;
  // Constraints keep the PPD's order, and each is a list of keyword and choice terms; the fourth
  // has three terms.
  ASSERT_EQ(ppd.constraints.size(), 4u);
  EXPECT_EQ(ppd.constraints[0], (Terms{{"OptionDuplex", "False"}, {"Duplex", "DuplexTumble"}}));
  EXPECT_EQ(ppd.constraints[3], (Terms{{"OptionTray3", "False"},
                                       {"OptionInputTower", "False"},
                                       {"InputSlot", "Tray3"}}));
  std::string keyword;
  // FindChoice matches a choice by its text, here "left bin (face-up)", and writes out its keyword
  // Left; a text that OutputBin does not hold gives null.
  ASSERT_NE(FindChoice(ppd, "OutputBin", "left bin (face-up)", &keyword), nullptr);
  EXPECT_EQ(keyword, "Left");
  EXPECT_EQ(FindChoice(ppd, "OutputBin", "Sorter", &keyword), nullptr);
}

}  // namespace
}  // namespace vel::vocabulary
