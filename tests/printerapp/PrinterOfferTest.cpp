// What a printer advertises with its accessories, and a job's IPP values as its print request:
// the rules of the model's PPD that tie a choice to an accessory, each way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/printerapp/JobRequest.h"
#include "tools/printerapp/PrinterOffer.h"

namespace vel::printerapp {
namespace {

// A model's PPD cut down to what the advertising reads, in the form veldata writes it.
constexpr const char* kPpd = R"(*PPD-Adobe: "4.3"
*NickName: "Vel vel-laser PCL XL, velfilter"
*ColorDevice: False
*velModel: "@pclxl"
*OpenUI *OptionDuplex/Duplex Unit: Boolean
*DefaultOptionDuplex: False
*OptionDuplex True/Installed: ""
*OptionDuplex False/Not Installed: ""
*CloseUI: *OptionDuplex
*OpenUI *OptionTray3/Tray 3: Boolean
*DefaultOptionTray3: False
*OptionTray3 True/Installed: ""
*OptionTray3 False/Not Installed: ""
*CloseUI: *OptionTray3
*OpenUI *OptionInputTower/Input Tower: Boolean
*DefaultOptionInputTower: False
*OptionInputTower True/Installed: ""
*OptionInputTower False/Not Installed: ""
*CloseUI: *OptionInputTower
*OpenUI *OptionStapler/Stapler: Boolean
*DefaultOptionStapler: False
*OptionStapler True/Installed: ""
*OptionStapler False/Not Installed: ""
*CloseUI: *OptionStapler
*OpenUI *PageSize/Media Size: PickOne
*DefaultPageSize: Letter
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595.2 841.92]>>setpagedevice"
*CloseUI: *PageSize
*PaperDimension Letter/Letter: "612 792"
*PaperDimension A4/A4: "595.2 841.92"
*HWMargins: 11.88 11.88 11.88 11.88
*ParamCustomPageSize Width: 1 points 216 612
*ParamCustomPageSize Height: 2 points 360 1008
*DefaultInputSlot: Auto
*InputSlot Auto/Auto Select: ""
*InputSlot Tray2/Tray 2: ""
*InputSlot Tray3/Tray 3: ""
*InputSlot Tray4/Tray 4: ""
*DefaultOutputBin: Top
*OutputBin Top/Top Bin (Face-Down): ""
*OutputBin Stapler/Stapler: ""
*DefaultDuplex: None
*Duplex None/Off: ""
*Duplex DuplexNoTumble/Long Edge: ""
*Duplex DuplexTumble/Short Edge: ""
*DefaultStaple: False
*Staple True/Staple: ""
*Staple False/Off: ""
*cupsUIConstraints needs1: "*OptionTray3 False *OptionInputTower False *InputSlot Tray3"
*UIConstraints: *OptionInputTower False *InputSlot Tray4
*UIConstraints: *OptionDuplex False *Duplex DuplexNoTumble
*UIConstraints: *OptionDuplex False *Duplex DuplexTumble
*UIConstraints: *OptionStapler False *Staple True
*UIConstraints: *OptionStapler False *OutputBin Stapler
)";

// Uses EXPECT rather than ASSERT because this helper returns a value. If parsing fails, the
// problem is printed and an empty offer is returned, so the calling test still runs and fails on
// its own checks.
ModelOffer Model() {
  std::string problem;
  std::optional<ModelOffer> model = ReadModelOffer(kPpd, &problem);
  EXPECT_TRUE(model.has_value()) << problem;
  return model.value_or(ModelOffer{});
}

// Joins the IPP names with single spaces; no choices give an empty string.
std::string Names(const std::vector<OfferChoice>& choices) {
  std::string names;
  for (const OfferChoice& choice : choices)
    names += (names.empty() ? "" : " ") + choice.ipp;
  return names;
}

TEST(PrinterOffer, ReadsTheModel) {
  const ModelOffer model = Model();
  EXPECT_EQ(model.nick_name, "Vel vel-laser PCL XL, velfilter");
  // The @ in front of the language in velModel is not kept.
  EXPECT_EQ(model.language, "pclxl");
  ASSERT_EQ(model.papers.size(), 2u);
  EXPECT_EQ(model.default_paper, "Letter");
  // The custom size limits come from ParamCustomPageSize: a width of at least 216 points and a
  // height of at most 1008.
  EXPECT_EQ(model.min_width, 216);
  EXPECT_EQ(model.max_height, 1008);
  // The four Boolean Option groups are the accessories.
  EXPECT_EQ(model.accessories.size(), 4u);

  std::string problem;
  // A PPD without velModel is refused, and the problem names the missing keyword.
  EXPECT_FALSE(ReadModelOffer("*PPD-Adobe: \"4.3\"\n", &problem));
  EXPECT_NE(problem.find("velModel"), std::string::npos);
}

// Each accessory brings what it offers, and only that: the advertising changes with them.
TEST(PrinterOffer, AccessoriesBringTheirChoices) {
  const ModelOffer model = Model();
  struct Case {
    Installed installed;
    std::string sources, bins;
    bool duplex, staple;
  };
  // Following the PPD's constraints: Tray3 is barred only when OptionTray3 and OptionInputTower
  // are both false, Tray4 needs the tower, both duplex modes need OptionDuplex, and stapling and
  // the stapler bin need OptionStapler. Auto Select appears in no case, and colour is false
  // throughout because ColorDevice is False.
  const Case cases[] = {
      {{}, "tray-2", "top", false, false},
      {{{"OptionDuplex", true}}, "tray-2", "top", true, false},
      {{{"OptionStapler", true}}, "tray-2", "stapler top", false, true},
      {{{"OptionTray3", true}}, "tray-2 tray-3", "top", false, false},
      // The tower gives tray 3 as well (a rule of three terms).
      {{{"OptionInputTower", true}}, "tray-2 tray-3 tray-4", "top", false, false},
  };
  for (const Case& c : cases) {
    const PrinterOffer offer = OfferFor(model, c.installed);
    // The installed text labels each failing check with its case.
    const std::string label = InstalledText(c.installed);
    EXPECT_EQ(Names(offer.sources), c.sources) << label;
    EXPECT_EQ(Names(offer.bins), c.bins) << label;
    EXPECT_EQ(offer.duplex, c.duplex) << label;
    EXPECT_EQ(offer.staple, c.staple) << label;
    EXPECT_FALSE(offer.colour);
  }
}

TEST(PrinterOffer, InstalledTextRoundTrips) {
  const ModelOffer model = Model();
  const Installed installed = {{"OptionDuplex", true}, {"OptionTray3", false}};
  // Entries set to false round-trip as well as true ones.
  EXPECT_EQ(ReadInstalled(model, InstalledText(installed)), installed);
  // Names the model lacks and values that do not read are passed over.
  EXPECT_EQ(ReadInstalled(model, "OptionFax=1,OptionDuplex=yes,,OptionStapler=1"),
            (Installed{{"OptionStapler", true}}));
}

TEST(JobRequest, PapersByNameAndSize) {
  const ModelOffer model = Model();
  struct Case {
    std::string name;
    int width, length;
    std::optional<std::string> keyword;
  };
  // Sizes given without a name are in hundredths of a millimetre, so 21000 by 29700 is 210 by 297
  // mm, which is A4. A 5 by 8 inch card is 360 by 576 points, inside the custom range of width 216
  // to 612 and height 360 to 1008, so it becomes Custom.360x576. A3 is about 842 by 1191 points,
  // too wide and too tall, so it gets no keyword.
  const Case cases[] = {
      {"na_letter_8.5x11in", 0, 0, "Letter"},
      {"iso_a4_210x297mm", 0, 0, "A4"},
      {"", 21000, 29700, "A4"},
      {"custom_card_5x8in", 0, 0, "Custom.360x576"},
      {"iso_a3_297x420mm", 0, 0, std::nullopt},  // larger than the custom range
      {"not-a-size", 0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PaperKeyword(model, c.name, c.width, c.length), c.keyword) << c.name;
  }
}

// The job's values reach the request through the one reader, the printer's accessories with
// them: what needs an accessory the printer lacks is refused, or (two-sided) printed one-sided
// with a warning.
TEST(JobRequest, ValuesAndAccessories) {
  const ModelOffer model = Model();
  JobAsked asked;
  asked.media = "iso_a4_210x297mm";
  asked.source = "tray-2";
  asked.sides = "two-sided-long-edge";
  asked.copies = 2;
  asked.page_ranges = "1-2";
  asked.vendor = {{"number-up", "2"}};

  // With the duplex unit, the two-sided job stays two-sided; tray-2 becomes the PPD's text "Tray
  // 2", and number-up is taken from the vendor values.
  vocabulary::RequestReading with = ReadJobRequest(model, {{"OptionDuplex", true}}, asked);
  ASSERT_TRUE(with.request) << with.problem;
  EXPECT_EQ(with.request->sides, vocabulary::Sides::kTwoSidedLongEdge);
  EXPECT_EQ(with.request->media, "A4");
  EXPECT_EQ(with.request->source, "Tray 2");
  EXPECT_EQ(with.request->copies, 2);
  EXPECT_EQ(with.request->page_ranges, "1-2");
  EXPECT_EQ(with.request->number_up, 2);
  EXPECT_NE(with.request->installed.find("duplex"), std::string::npos);

  // Without the duplex unit the same job is not refused: it prints one-sided, and the change shows
  // up as a warning.
  vocabulary::RequestReading without = ReadJobRequest(model, {}, asked);
  ASSERT_TRUE(without.request) << without.problem;
  EXPECT_EQ(without.request->sides, vocabulary::Sides::kOneSided);
  EXPECT_FALSE(without.warnings.empty());

  JobAsked staple;
  // Finishing 4 is staple in IPP: the job is refused without a stapler and sets staple when one is
  // installed.
  staple.finishings = {4};
  EXPECT_FALSE(ReadJobRequest(model, {}, staple).request);
  vocabulary::RequestReading stapled = ReadJobRequest(model, {{"OptionStapler", true}}, staple);
  ASSERT_TRUE(stapled.request) << stapled.problem;
  EXPECT_TRUE(stapled.request->staple);

  JobAsked tray;
  // tray-3 is refused unless OptionTray3 is installed.
  tray.source = "tray-3";
  EXPECT_FALSE(ReadJobRequest(model, {}, tray).request);
  EXPECT_TRUE(ReadJobRequest(model, {{"OptionTray3", true}}, tray).request);
}

}  // namespace
}  // namespace vel::printerapp
