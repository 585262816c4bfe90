// The PPD written from a model's configuration: one paper list in every paper table, defaults that
// name a choice, the sheets' needs as constraints of either form, and what a model without a
// duplex unit leaves out. (The whole file against the print system's checker: tests/velfilter.)
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GValueAttribute.h"
#include "tools/veldata/DriverData.h"
#include "tools/veldata/PpdWriter.h"
#include "tools/vocabulary/Papers.h"

namespace vel::data {
namespace {

const PpdModel kModel = {"vel-laser", "PCL XL", "@pclxl", "VELLPXL.PPD"};

std::unique_ptr<GConfiguration> Configuration() {
  return std::unique_ptr<GConfiguration>(BuildPrinterConfiguration(kDefaultModel));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The choice keywords of every line "*<main> <choice>/...", in order.
std::vector<std::string> Choices(const std::string& ppd, const std::string& main) {
  std::vector<std::string> choices;
  const std::regex line("^\\*" + main + " ([^/: ]+)[/:].*");
  for (const std::string& text : Lines(ppd)) {
    std::smatch match;
    if (std::regex_match(text, match, line))
      choices.push_back(match[1]);
  }
  return choices;
}

TEST(PpdWriterTest, EveryOptionIsClosedAndDefaultsToOneOfItsChoices) {
  const std::string ppd = WritePpd(*Configuration(), kModel, {});
  const std::regex open("^\\*OpenUI \\*([A-Za-z0-9]+)/.*");
  std::vector<std::string> options;
  for (const std::string& text : Lines(ppd)) {
    std::smatch match;
    if (std::regex_match(text, match, open))
      options.push_back(match[1]);
  }
  ASSERT_GE(options.size(), 10u);
  for (const std::string& option : options) {
    SCOPED_TRACE(option);
    EXPECT_NE(ppd.find("*CloseUI: *" + option + "\n"), std::string::npos);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(ppd, match, std::regex("\\*Default" + option + ": (\\S+)")));
    const std::vector<std::string> choices = Choices(ppd, option);
    EXPECT_NE(std::find(choices.begin(), choices.end(), match[1].str()), choices.end()) << match[1];
  }
}

TEST(PpdWriterTest, ThePaperTablesListTheSamePapersInTheSizesPrintSystemsKnow) {
  const std::string ppd = WritePpd(*Configuration(), kModel, {});
  const std::vector<std::string> papers = Choices(ppd, "PageSize");
  ASSERT_FALSE(papers.empty());
  for (const char* table : {"PageRegion", "ImageableArea", "PaperDimension"}) {
    EXPECT_EQ(Choices(ppd, table), papers) << table;
  }
  // The custom size bounds are no papers of their own; the driver's Quarto is given the size the
  // print systems know by that name.
  EXPECT_EQ(std::set<std::string>(papers.begin(), papers.end()).count("MinSize"), 0u);
  EXPECT_NE(ppd.find("*PaperDimension Quarto/Quarto: \"612 780\""), std::string::npos);
  EXPECT_NE(ppd.find("*ParamCustomPageSize Width: 1 points 216 612\n"), std::string::npos);
  EXPECT_NE(ppd.find("*ParamCustomPageSize Height: 2 points 360 1008\n"), std::string::npos);
}

// Every paper of the model is a paper of the vocabulary by its driver's name, of the model's size
// (but Quarto, given the print systems' size): velpdf and the filter, which know papers from the
// vocabulary alone, choose the forms the model has.
TEST(PpdWriterTest, TheModelsPapersAreTheVocabularysPapers) {
  const std::string ppd = WritePpd(*Configuration(), kModel, {});
  const std::regex line("^\\*PaperDimension ([^/]+)/([^:]+): \"([0-9.]+) ([0-9.]+)\"");
  int papers = 0;
  for (const std::string& text : Lines(ppd)) {
    std::smatch match;
    if (!std::regex_match(text, match, line)) continue;
    SCOPED_TRACE(text);
    ++papers;
    const vocabulary::PaperName* known = vocabulary::PaperByDriverName(match[2].str());
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(known->keyword, match[1].str());
    if (known->keyword == "Quarto") continue;
    EXPECT_NEAR(known->width, std::stod(match[3].str()), 1.0);
    EXPECT_NEAR(known->height, std::stod(match[4].str()), 1.0);
  }
  EXPECT_GE(papers, 20);
}

TEST(PpdWriterTest, NeedsBecomeConstraintsByHowManyAccessoriesOfferAChoice) {
  struct Case {
    PpdNeed need;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{"Duplex", "DuplexTumble", {"OptionDuplex"}},
       {"*UIConstraints: *OptionDuplex False *Duplex DuplexTumble",
        "*UIConstraints: *Duplex DuplexTumble *OptionDuplex False"}},
      {{"InputSlot", "Tray3", {"OptionTray3", "OptionInputTower"}},
       {"*cupsUIConstraints needs1: \"*OptionTray3 False *OptionInputTower False *InputSlot "
        "Tray3\"",
        "*cupsUIResolver needs1: \"*InputSlot Auto\""}},
      {{"OutputBin", "Stapler", {"OptionStapler", "OptionDisk"}},
       {"*cupsUIResolver needs1: \"*OutputBin Top\""}},
      {{"Booklet", "Left", {"OptionDuplex", "OptionDisk"}},
       {"*cupsUIResolver needs1: \"*Booklet None\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.need.option + " " + c.need.choice);
    const std::string ppd = WritePpd(*Configuration(), kModel, {c.need});
    for (const std::string& line : c.lines) {
      EXPECT_NE(ppd.find(line + "\n"), std::string::npos) << line;
    }
  }
  // A choice that no accessory offers is left alone.
  const std::string ppd = WritePpd(*Configuration(), kModel, {{"Staple", "True", {}}});
  EXPECT_EQ(ppd.find("Constraints"), std::string::npos);
}

// A paper source and a paper it does not feed are kept apart both ways round, as a page size
// and as a page region.
TEST(PpdWriterTest, ATrayAndAPaperItDoesNotFeedAreKeptApart) {
  const std::string ppd = WritePpd(*Configuration(), kModel, {}, {{"EnvelopeFeeder", "Letter"}});
  for (const char* line : {"*UIConstraints: *InputSlot EnvelopeFeeder *PageSize Letter",
                           "*UIConstraints: *PageSize Letter *InputSlot EnvelopeFeeder",
                           "*UIConstraints: *InputSlot EnvelopeFeeder *PageRegion Letter",
                           "*UIConstraints: *PageRegion Letter *InputSlot EnvelopeFeeder"}) {
    EXPECT_NE(ppd.find(std::string(line) + "\n"), std::string::npos) << line;
  }
  // Every paper the PPD lists is one its papers' list names, for the sheets to be asked of.
  for (const PpdPaper& paper : PpdPapers(*Configuration())) {
    EXPECT_NE(ppd.find("*PageSize " + paper.keyword + "/" + paper.sheet_name + ":"),
              std::string::npos)
        << paper.keyword;
  }
}

TEST(PpdWriterTest, AModelWithoutDuplexUnitOffersNoTwoSidedPrinting) {
  const std::unique_ptr<GConfiguration> configuration = Configuration();
  auto has_duplex = [](const GConfiguration& c) {
    const std::string ppd = WritePpd(c, kModel, {});
    bool installable = false;
    for (const PpdInstallable& i : PpdInstallables(c))
      installable |= i.keyword == "OptionDuplex";
    bool constrainable = false;
    for (const PpdChoice& choice : PpdConstrainableChoices(c)) {
      constrainable |= choice.option == "Duplex";
    }
    return std::vector<bool>{ppd.find("*OpenUI *Duplex/") != std::string::npos,
                             ppd.find("*OpenUI *OptionDuplex/") != std::string::npos, installable,
                             constrainable};
  };
  EXPECT_EQ(has_duplex(*configuration), std::vector<bool>(4, true));
  delete configuration->RemoveByKey(vel::key::kDuplexRange);
  EXPECT_EQ(has_duplex(*configuration), std::vector<bool>(4, false));
}

// The PPD says what the driver sends: grey from a model without the colour flag (no colour
// option to choose), colour to choose only from a model that prints it.
TEST(PpdWriterTest, OnlyAColourModelIsAColourDeviceWithAColourOption) {
  const std::unique_ptr<GConfiguration> configuration = Configuration();
  auto* flag = dynamic_cast<GValueAttribute*>(configuration->FindByKey(vel::key::kColourCapable));
  ASSERT_NE(flag, nullptr);
  for (const bool colour : {false, true}) {
    flag->SetValue(colour ? 1 : 0);
    const std::vector<std::string> lines = Lines(WritePpd(*configuration, kModel, {}));
    auto has = [&](const std::string& line) {
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has(colour ? "*ColorDevice: True" : "*ColorDevice: False")) << colour;
    EXPECT_TRUE(has(colour ? "*DefaultColorSpace: RGB" : "*DefaultColorSpace: Gray")) << colour;
    const std::vector<std::string> offered =
        colour ? std::vector<std::string>{"Gray", "RGB"} : std::vector<std::string>{};
    EXPECT_EQ(Choices(WritePpd(*configuration, kModel, {}), "ColorModel"), offered);
  }
}

}  // namespace
}  // namespace vel::data
