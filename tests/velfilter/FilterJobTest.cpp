// The filter's mapping of the print system's options and PPD onto velpdf's arguments.
#include "tools/velfilter/FilterJob.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vel::velfilter {
namespace {

// A PPD in the form veldata writes, cut down to what the mapping reads.
constexpr const char* kPpd = R"(*PPD-Adobe: "4.3"
*velModel: "@pclxl"
*OpenUI *OptionDuplex/Duplex Unit: Boolean
*DefaultOptionDuplex: False
*OptionDuplex True/Installed: ""
*OptionDuplex False/Not Installed: ""
*CloseUI: *OptionDuplex
*OpenUI *OptionTray3/Tray 3: Boolean
*DefaultOptionTray3: True
*CloseUI: *OptionTray3
*OpenUI *OptionInputTower/Input Tower: Boolean
*DefaultOptionInputTower: False
*CloseUI: *OptionInputTower
*OpenUI *OptionDisk/Printer Hard Disk: Boolean
*DefaultOptionDisk: False
*CloseUI: *OptionDisk
*OpenUI *PageSize/Media Size: PickOne
*DefaultPageSize: Letter
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595.2 841.92]>>setpagedevice"
*PageSize Env9/Envelope #9: "<</PageSize[278.88 638.88]>>setpagedevice"
*PageSize Quarto/Quarto: "<</PageSize[612 780]>>setpagedevice"
*CloseUI: *PageSize
*PaperDimension Letter/Letter: "612 792"
*PaperDimension A4/A4: "595.2 841.92"
*PaperDimension Env9/Envelope #9: "278.88 638.88"
*PaperDimension Quarto/Quarto: "612 780"
*CustomPageSize True: "pop pop pop
*Watermark None/not a choice line: inside a string"
*DefaultInputSlot: Auto
*InputSlot Auto/Auto Select: ""
*InputSlot Tray2/Tray 2: ""
*InputSlot Tray3/Tray 3: ""
*DefaultOutputBin: Top
*OutputBin Top/Top Bin (Face-Down): ""
*OutputBin Left/Left Bin (Face-Up): ""
*OutputBin Stapler/Stapler: ""
*DefaultMediaType: Auto
*MediaType Auto/Auto Select: ""
*MediaType Letterhead/Letterhead: ""
*DefaultDuplex: DuplexNoTumble
*Duplex None/Off: ""
*Duplex DuplexNoTumble/Long Edge: ""
*Duplex DuplexTumble/Short Edge: ""
*DefaultWatermark: None
*Watermark None/(none): ""
*Watermark Confidential/Confidential: ""
*DefaultBooklet: None
*Booklet None/Off: ""
*Booklet Left/Left Binding: ""
*DefaultJobRetention: Off
*JobRetention Off/Off: ""
*JobRetention QuickCopy/Quick Copy: ""
*JobRetention ProofAndHold/Proof and Hold: ""
*JobRetention Stored/Stored Job: ""
*JobRetention Private/Private Job: ""
*UIConstraints: *OptionDuplex False *Duplex DuplexTumble
*UIConstraints: *OptionDisk False *JobRetention QuickCopy
*UIConstraints: *JobRetention QuickCopy *OptionDisk False
*cupsUIConstraints needs1: "*OptionTray3 False *OptionInputTower False *InputSlot Tray3"
)";

TEST(FilterJobTest, OptionStringsReadAsThePrintSystemWritesThem) {
  const auto options = ParseOptions(
      "  number-up=2 title='a b' quoted=\"x\\\" y\" esc=a\\ b collate nofit-to-page no ="
      " page-ranges=2-5 number-up=4");
  EXPECT_EQ(options.at("number-up"), "4");  // the later value wins
  EXPECT_EQ(options.at("title"), "a b");
  EXPECT_EQ(options.at("quoted"), "x\" y");
  EXPECT_EQ(options.at("esc"), "a b");
  EXPECT_EQ(options.at("collate"), "true");
  EXPECT_EQ(options.at("fit-to-page"), "false");
  EXPECT_EQ(options.at("no"), "true");
  EXPECT_EQ(options.at("page-ranges"), "2-5");
  EXPECT_EQ(options.count(""), 0u);
  EXPECT_TRUE(ParseOptions("").empty());
  // An open quote runs to the end.
  EXPECT_EQ(ParseOptions("a='open").at("a"), "open");
}

TEST(FilterJobTest, PpdGivesDefaultsChoicesSizesAndTheModel) {
  const Ppd ppd = ParsePpd(kPpd);
  EXPECT_EQ(ppd.model, "@pclxl");
  EXPECT_EQ(ppd.defaults.at("PageSize"), "Letter");
  EXPECT_EQ(ppd.defaults.at("Duplex"), "DuplexNoTumble");
  EXPECT_EQ(ppd.choices.at("InputSlot").at("Tray2"), "Tray 2");
  EXPECT_EQ(ppd.paper_sizes.at("A4").first, 595.2);
  // The line inside the custom size's string is no choice.
  EXPECT_EQ(ppd.choices.at("Watermark").at("None"), "(none)");
  EXPECT_EQ(ppd.choices.count("UIConstraints"), 0u);
  EXPECT_EQ(ppd.option_texts.at("OptionInputTower"), "Input Tower");
  using Terms = std::vector<std::pair<std::string, std::string>>;
  ASSERT_EQ(ppd.constraints.size(), 4u);
  EXPECT_EQ(ppd.constraints[0], (Terms{{"OptionDuplex", "False"}, {"Duplex", "DuplexTumble"}}));
  EXPECT_EQ(ppd.constraints[3], (Terms{{"OptionTray3", "False"},
                                       {"OptionInputTower", "False"},
                                       {"InputSlot", "Tray3"}}));
}

struct Case {
  const char* options;
  int copies;
  std::vector<std::string> expected;  // the velpdf arguments, in order
};

TEST(FilterJobTest, JobOptionsOverPpdDefaultsBecomeVelpdfArguments) {
  const Ppd ppd = ParsePpd(kPpd);
  const Case cases[] = {
      // The PPD's defaults: Tray 3 installed, duplex long edge; its paper is left to the pages.
      {"", 1, {"--installed", "tray3", "sides=two-sided-long-edge"}},
      {"copies=7 Duplex=None", 3, {"--installed", "tray3", "copies=3"}},
      {"media=A4 InputSlot=Tray2 Watermark=Confidential number-up=2 page-ranges=2-5", 2,
       {"--installed", "tray3", "copies=2", "media=A4", "InputSlot=Tray 2",
        "watermark=Confidential", "sides=two-sided-long-edge", "number-up=2", "page-ranges=2-5"}},
      // A paper goes by name where velpdf's paper of the name has the PPD's size, else as its
      // size (velpdf's Quarto is the driver's 215 x 275 mm); a self-describing name by size.
      {"PageSize=Env9 sides=one-sided", 1, {"--installed", "tray3", "media=Env9"}},
      {"PageSize=Quarto sides=one-sided", 1, {"--installed", "tray3", "media=Custom.612x780"}},
      {"media=iso_a4_210x297mm sides=one-sided", 1, {"--installed", "tray3", "media=A4"}},
      {"media=custom_x_100x150mm sides=one-sided", 1,
       {"--installed", "tray3", "media=Custom.283.46x425.2"}},
      // IPP names, bins, booklet, collation and the choices left at the driver's default.
      {"sides=two-sided-short-edge output-bin=face-up Booklet=Left collate=false "
       "number-up=1 orientation-requested=5 OptionTray3=False OptionDuplex=True",
       1, {"--installed", "duplex", "OutputBin=Left", "sides=two-sided-short-edge", "booklet=left",
           "collate=false", "orientation-requested=5"}},
      // Paper sources by their IPP names; job retention with its name and PIN as custom values.
      {"media-source=tray-2 Duplex=None", 1, {"--installed", "tray3", "InputSlot=Tray 2"}},
      {"media-source=tray-3 Duplex=None OptionTray3=False OptionInputTower=True", 1,
       {"--installed", "tray9", "InputSlot=Tray 3"}},
      {"JobRetention=Private RetainedJobName=Custom.REPORT RetainedJobPIN=Custom.0123 "
       "Duplex=None",
       1, {"--installed", "tray3", "job-retention=private", "job-retention-name=REPORT",
           "job-retention-pin=0123"}},
      {"JobRetention=On OptionDisk=True Duplex=None", 1,
       {"--installed", "tray3,disk", "job-retention=quick-copy"}},
      {"JobRetention=ProofAndHold RetainedJobName=None Duplex=None", 1,
       {"--installed", "tray3", "job-retention=proof-and-hold"}},
      {"JobRetention=Stored RetainedJobName=Custom.Q4 OptionDisk=True Duplex=None", 1,
       {"--installed", "tray3,disk", "job-retention=stored", "job-retention-name=Q4"}},
      {"OutputBin=Stapler MediaType=letterhead print-quality=high OptionDuplex=True "
       "OptionInputTower=True "
       "multiple-document-handling=separate-documents-collated-copies print-scaling=fit",
       1, {"--installed", "duplex,tray9", "MediaType=Letterhead", "OutputBin=Stapler",
           "sides=two-sided-long-edge", "print-quality=5", "collate=true", "fit-to-page=true"}},
  };
  for (const Case& c : cases) {
    const Translation job = Translate(ParseOptions(c.options), ppd, c.copies);
    EXPECT_EQ(job.error, "") << c.options;
    EXPECT_EQ(job.args, c.expected) << c.options;
  }
}

TEST(FilterJobTest, ChoicesThePrinterLacksAreRefusedAndOthersIgnored) {
  const Ppd ppd = ParsePpd(kPpd);
  for (const char* options : {"media=Tabloid", "InputSlot=Tray9", "OutputBin=Sorter",
                              "Watermark=Secret", "media=iso_x_abcxdefmm"}) {
    const Translation job = Translate(ParseOptions(options), ppd, 1);
    EXPECT_NE(job.error, "") << options;
    EXPECT_TRUE(job.args.empty()) << options;
  }
  const Translation job = Translate(ParseOptions("job-uuid=urn:x number-up=2"), ppd, 1);
  EXPECT_EQ(job.ignored, std::vector<std::string>{"job-uuid"});
}

TEST(FilterJobTest, ChoicesWithoutTheirAccessoryAreRefusedInTheUsersWords) {
  const Ppd ppd = ParsePpd(kPpd);
  struct Refused {
    const char* options;
    const char* error;
  } cases[] = {
      {"InputSlot=Tray3 OptionTray3=False",
       "paper from Tray 3 needs the Tray 3 or the input tower, which are not installed on this "
       "printer; if one is installed, set OptionTray3=True or OptionInputTower=True with lpadmin"},
      {"media-source=tray-3 OptionTray3=False",
       "paper from Tray 3 needs the Tray 3 or the input tower, which are not installed on this "
       "printer; if one is installed, set OptionTray3=True or OptionInputTower=True with lpadmin"},
      {"JobRetention=QuickCopy",
       "job retention as Quick Copy needs the printer hard disk, which is not installed on this "
       "printer; if it is installed, set OptionDisk=True with lpadmin"},
  };
  for (const Refused& c : cases) {
    const Translation job = Translate(ParseOptions(c.options), ppd, 1);
    EXPECT_EQ(job.error, c.error) << c.options;
    EXPECT_TRUE(job.args.empty()) << c.options;
  }
  // Two-sided printing without the duplex unit prints one-sided, with a warning.
  const Translation job = Translate(ParseOptions("sides=two-sided-short-edge"), ppd, 1);
  EXPECT_EQ(job.error, "");
  EXPECT_EQ(job.args, (std::vector<std::string>{"--installed", "tray3"}));
  EXPECT_EQ(job.warnings,
            std::vector<std::string>{
                "two-sided printing needs the duplex unit, which is not installed on this "
                "printer; if it is installed, set OptionDuplex=True with lpadmin; printed "
                "one-sided"});
}

// The print system counts sides (impressions), one or two to a sheet; each side is told when its
// last page has left, a booklet's when the job ends.
TEST(FilterJobTest, SidesCountPagesPerSideAndLeaveWithTheirLastPage) {
  struct Sides {
    int pages, number_up;
    bool booklet;
    int sides;
    int done_after_half;  // the sides told once half the pages have printed
  } cases[] = {{0, 1, false, 0, 0}, {3, 1, false, 3, 1}, {3, 2, false, 2, 0},
               {6, 2, false, 3, 1}, {6, 4, false, 2, 0}, {8, 4, false, 2, 1},
               {5, 1, true, 4, 0},  {8, 1, true, 4, 0},  {1, 16, false, 1, 0}};
  for (const Sides& c : cases) {
    EXPECT_EQ(SidesPerCopy(c.pages, c.number_up, c.booklet), c.sides)
        << c.pages << " pages " << c.number_up << "-up";
    EXPECT_EQ(SidesDone(c.pages / 2, c.pages, c.number_up, c.booklet), c.done_after_half)
        << c.pages << " pages " << c.number_up << "-up";
    EXPECT_EQ(SidesDone(c.pages, c.pages, c.number_up, c.booklet), c.sides);
  }
}


// Each argument is what its position says: a title or a file that looks like an option is a
// title or a file; the copies are a count.
TEST(FilterJobTest, ArgumentsAreReadByPosition) {
  std::string error;
  auto job = ReadArguments({"7", "ann", "https://example.com/view?id=5", "2", "number-up=2",
                            "--data=x"},
                           &error);
  ASSERT_TRUE(job.has_value()) << error;
  EXPECT_EQ(job->title, "https://example.com/view?id=5");
  EXPECT_EQ(job->copies, 2);
  EXPECT_EQ(job->options, "number-up=2");
  EXPECT_TRUE(job->has_file);
  EXPECT_EQ(job->file, "--data=x");
  job = ReadArguments({"7", "ann", "t", "1", ""}, &error);
  ASSERT_TRUE(job.has_value());
  EXPECT_FALSE(job->has_file);
  for (const char* copies : {"0", "", "10000", "-1", "2x", " 2"}) {
    EXPECT_FALSE(ReadArguments({"7", "ann", "t", copies, ""}, &error).has_value()) << copies;
    EXPECT_NE(error.find("copies"), std::string::npos);
  }
  EXPECT_FALSE(ReadArguments({"7", "ann", "t", "1"}, &error).has_value());
}

TEST(FilterJobTest, DocumentsAreToldByTheirFirstBytes) {
  struct Case {
    std::string_view head;
    DocumentKind kind;
  } cases[] = {
      {"%PDF-1.7\n", DocumentKind::kPdf},
      {"\n\n%PDF-1.4", DocumentKind::kPdf},
      {"%!PS-Adobe-3.0\n", DocumentKind::kPostScript},
      {"\x04%!PS\n", DocumentKind::kPostScript},
      {"\x1b%-12345X@PJL JOB\n@PJL ENTER LANGUAGE=POSTSCRIPT\n%!PS\n", DocumentKind::kPostScript},
      {"\x1b%-12345X@PJL JOB", DocumentKind::kOther},
      {"GIF89a", DocumentKind::kOther},
      {"", DocumentKind::kOther},
  };
  for (const Case& c : cases) EXPECT_EQ(KindOf(c.head), c.kind) << c.head;
}

}  // namespace
}  // namespace vel::velfilter
