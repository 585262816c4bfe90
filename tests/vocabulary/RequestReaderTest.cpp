// The one reader of a job's options: every name of an option sets the same request, a PPD keyword
// holds over a standard name, refusals in the user's words, and the print system's door over a
// PPD (its defaults, choices, accessories and constraints).
#include "tools/vocabulary/RequestReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/vocabulary/SamplePpd.h"
#include "tools/vocabulary/Ppd.h"

namespace vel::vocabulary {
namespace {

// The request's options that differ from a request of no words, as "name=value" in a fixed
// order: two requests print alike when these are alike.
std::string Describe(const PrintRequest& r) {
  const PrintRequest d;
  std::string out;
  auto add = [&](bool differs, const std::string& text) {
    if (differs) out += (out.empty() ? "" : " ") + text;
  };
  add(r.sides != d.sides, "sides=" + std::to_string(static_cast<int>(r.sides)));
  add(r.number_up != d.number_up, "number-up=" + std::to_string(r.number_up));
  add(r.number_up_layout != d.number_up_layout,
      "layout=" + std::to_string(static_cast<int>(r.number_up_layout)));
  add(r.page_border != d.page_border, "border=" + std::to_string(static_cast<int>(r.page_border)));
  add(r.booklet != d.booklet, "booklet=" + std::to_string(static_cast<int>(r.booklet)));
  add(r.staple, "staple");
  add(r.page_ranges.has_value(), "ranges=" + r.page_ranges.value_or(""));
  add(r.page_set != d.page_set, "page-set=" + std::to_string(static_cast<int>(r.page_set)));
  add(r.reverse, "reverse");
  add(r.copies != d.copies, "copies=" + std::to_string(r.copies));
  add(r.collate.has_value(), std::string("collate=") + (r.collate.value_or(false) ? "1" : "0"));
  add(!r.media.empty(), "media=" + r.media);
  add(r.print_scaling != d.print_scaling,
      "print-scaling=" + std::to_string(static_cast<int>(r.print_scaling)));
  add(r.fit_to_page, "fit-to-page");
  add(r.scaling != d.scaling, "scaling=" + std::to_string(r.scaling));
  add(r.natural_scaling != d.natural_scaling,
      "natural-scaling=" + std::to_string(r.natural_scaling));
  add(r.position != d.position, "position=" + std::to_string(static_cast<int>(r.position)));
  add(r.margins.left != d.margins.left || r.margins.top != d.margins.top ||
          r.margins.right != d.margins.right || r.margins.bottom != d.margins.bottom,
      "margins=" + std::to_string(static_cast<int>(r.margins.left)) + "," +
          std::to_string(static_cast<int>(r.margins.top)) + "," +
          std::to_string(static_cast<int>(r.margins.right)) + "," +
          std::to_string(static_cast<int>(r.margins.bottom)));
  add(r.orientation.has_value(),
      "orientation=" + std::to_string(static_cast<int>(r.orientation.value_or(Orientation::kPortrait))));
  add(r.mirror, "mirror");
  add(!r.source.empty(), "source=" + r.source);
  add(!r.media_type.empty(), "type=" + r.media_type);
  add(!r.bin.empty(), "bin=" + r.bin);
  add(r.quality.has_value(), "quality=" + std::to_string(static_cast<int>(r.quality.value_or(Quality::kNormal))));
  add(r.color.has_value(), "color=" + std::to_string(static_cast<int>(r.color.value_or(ColorMode::kColor))));
  add(!r.watermark.empty(), "watermark=" + r.watermark);
  add(r.retention != d.retention, "retention=" + std::to_string(static_cast<int>(r.retention)));
  add(!r.retention_name.empty(), "retention-name=" + r.retention_name);
  add(!r.retention_pin.empty(), "pin=" + r.retention_pin);
  add(!r.installed.empty(), "installed=" + r.installed);
  return out;
}

// The request of an option string (as print systems write it) through a door; "refused: WHY".
std::string Read(const std::string& text, Door door, const Ppd* ppd = nullptr) {
  const RequestReading reading = ReadRequest(ReadOptionWords(text).words, door, ppd);
  if (!reading.request) return "refused: " + reading.problem;
  return Describe(*reading.request);
}

TEST(RequestReaderTest, EveryNameOfAnOptionSetsTheSameRequest) {
  struct Case {
    std::vector<const char*> texts;  // each gives the request below, through either door
    const char* request;
  };
  const Case cases[] = {
      {{"sides=two-sided-long-edge", "Duplex=DuplexNoTumble"}, "sides=1"},
      {{"sides=two-sided-short-edge", "Duplex=duplextumble"}, "sides=2"},
      {{"InputSlot=Tray2", "media-source=tray-2", "InputSlot='Tray 2'"}, "source=Tray 2"},
      {{"InputSlot=ManualFeed", "media-source=manual-feed", "media-source=manual"},
       "source=Manual Feed"},
      {{"InputSlot=EnvelopeFeeder", "media-source=envelope-feeder", "media-source=envelope"},
       "source=Envelope Feeder"},
      {{"InputSlot=Auto", "media-source=auto", "OutputBin=Top", "output-bin=face-down",
        "MediaType=Auto", "sides=one-sided", "Duplex=None", "booklet=none", "staple=false"},
       ""},
      {{"InputSlot=MiddleTray", "media-source=middle"}, "source=Middle Tray"},
      {{"MediaType=Letterhead", "media-type=stationery-letterhead", "MediaType=letterhead"},
       "type=Letterhead"},
      {{"MediaType=Plain", "media-type=stationery"}, "type=Plain"},
      {{"OutputBin=Left", "output-bin=face-up", "OutputBin=FaceUp"}, "bin=Left"},
      {{"OutputBin=Mailbox3", "output-bin=mailbox-3"}, "bin=Mailbox 3"},
      {{"print-quality=3", "cupsPrintQuality=Draft"}, "quality=3"},
      {{"print-quality=5", "cupsPrintQuality=High"}, "quality=5"},
      {{"job-retention=stored", "JobRetention=Stored"}, "retention=3"},
      {{"job-retention=quick-copy", "JobRetention=QuickCopy", "JobRetention=On"}, "retention=1"},
      {{"job-retention=private job-retention-pin=0123",
        "JobRetention=Private RetainedJobPIN=Custom.0123"},
       "retention=4 pin=0123"},
      {{"collate=true", "Collate=True", "multiple-document-handling=separate-documents-collated-copies"},
       "collate=1"},
      {{"booklet=left", "Booklet=Left"}, "booklet=1"},
      {{"staple=true", "Staple=True", "staple", "finishings=4", "finishings=20",
        "finishings=3,4"},
       "staple"},
      {{"finishings=3", "mirror=false"}, ""},
      {{"orientation-requested=5"}, "orientation=2"},
      {{"orientation-requested=6"}, "orientation=3"},
      {{"mirror", "mirror=true"}, "mirror"},
      {{"watermark=Confidential"}, "watermark=Confidential"},
      {{"scaling=150"}, "scaling=150"},
      // The page's placement, by the print system's names: natural scaling is the page's own
      // size (placed as every page), fitplot fits, landscape is orientation 4.
      {{"natural-scaling=150"}, "natural-scaling=150"},
      {{"print-scaling=fit", "fitplot", "fitplot=true"}, "print-scaling=1"},
      {{"landscape", "orientation-requested=4"}, "orientation=1"},
      {{"position=top-left"}, "position=5"},
      {{"page-left=72 page-top=100 page-right=0 page-bottom=36"}, "margins=72,100,0,36"},
      {{"print-color-mode=color", "ColorModel=RGB"}, "color=0"},
      {{"print-color-mode=monochrome", "ColorModel=Gray"}, "color=1"},
      {{"outputorder=reverse", "OutputOrder=Reverse"}, "reverse"},
      // The page at its size stays at its size on any paper, fill covers the paper: neither
      // becomes another scaling.
      {{"media=Letter print-scaling=none"}, "media=Letter print-scaling=3"},
      {{"print-scaling=fill"}, "print-scaling=2"},
      {{"number-up=4 number-up-layout=btrl"}, "number-up=4 layout=7"},
      {{"orientation-requested=4"}, "orientation=1"},
      {{"page-set=even"}, "page-set=2"},
  };
  for (const Case& c : cases) {
    for (const char* text : c.texts) {
      EXPECT_EQ(Read(text, Door::kCommandLine), c.request) << text;
      EXPECT_EQ(Read(text, Door::kPrintSystem), c.request) << text;
    }
  }
}

// Of two words for one option the later holds; a PPD keyword holds over the standard name of the
// same option, whichever comes first.
TEST(RequestReaderTest, APpdKeywordHoldsOverTheStandardName) {
  EXPECT_EQ(Read("number-up=2 number-up=4", Door::kCommandLine), "number-up=4");
  EXPECT_EQ(Read("media-source=tray-2 InputSlot=Tray3", Door::kCommandLine), "source=Tray 3");
  EXPECT_EQ(Read("InputSlot=Tray3 media-source=tray-2", Door::kCommandLine), "source=Tray 3");
  EXPECT_EQ(Read("Duplex=None sides=two-sided-long-edge", Door::kPrintSystem), "");
}

TEST(RequestReaderTest, RefusalsSayWhatTheUserAskedAndWhatIsTaken) {
  struct Case {
    const char* text;
    const char* problem;
  };
  const Case cases[] = {
      {"sides=three", "sides takes one-sided, two-sided-long-edge, two-sided-short-edge"},
      {"Duplex=Sometimes", "Duplex takes one-sided, two-sided-long-edge, two-sided-short-edge"},
      {"number-up=3", "number-up takes 1, 2, 4, 6, 9, 16"},
      {"number-up-layout=lr", "number-up-layout takes lrtb, lrbt, rltb, rlbt, tblr, tbrl, btlr, btrl"},
      {"copies=0", "copies takes 1 to 9999"},
      {"copies=10000", "copies takes 1 to 9999"},
      {"collate=maybe", "collate takes true or false"},
      {"page-ranges=3-1", "page-ranges takes ranges such as 1-3,7,9-"},
      {"natural-scaling=1000", "natural-scaling takes a percentage of 1 to 800"},
      {"position=middle",
       "position takes center, top, bottom, left, right, top-left, top-right, bottom-left, "
       "bottom-right"},
      {"page-left=-5", "page-left takes points from 0 to 1440"},
      {"orientation-requested=7",
       "orientation-requested takes 3 (portrait), 4 (landscape), 5 (reverse landscape) or 6 "
       "(reverse portrait)"},
      {"finishings=4,5",
       "punching (finishings=5) is not done by this printer: it staples (finishings=4) and "
       "nothing else"},
      {"finishings=22",
       "a staple at the top right (finishings=22) is not done by this printer: it staples "
       "(finishings=4) and nothing else"},
      {"finishings=staple",
       "finishings takes 3 (none), 4 (staple) or 20 (staple-top-left), or a list"},
      {"job-retention-pin=12345", "job-retention-pin takes one to four digits"},
      {"job-retention-pin=12", "job-retention-name and job-retention-pin go with job-retention"},
      {"job-retention=private",
       "a private job (job-retention=private) needs a four-digit PIN: add job-retention-pin=NNNN"},
      {"JobRetention=Private",
       "a private job (JobRetention=Private) needs a four-digit PIN: add job-retention-pin=NNNN"},
      // Said in the options the user wrote, never by the sheets' tabs.
      {"Booklet=Left number-up=2",
       "booklet printing (Booklet=Left) cannot be combined with 2 pages to a sheet (number-up=2): "
       "a booklet puts its pages two to a side itself; leave out number-up"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.text, Door::kCommandLine), std::string("refused: ") + c.problem) << c.text;
  }
  // What is not the driver's: refused on the command line, the print system's to do through
  // its door (each name told once).
  EXPECT_EQ(Read("job-uuid=urn:x", Door::kCommandLine), "refused: unknown option job-uuid");
  const RequestReading reading = ReadRequest(
      ReadOptionWords("job-uuid=urn:x number-up=2 job-uuid=y nofit-to-page").words,
      Door::kPrintSystem);
  ASSERT_TRUE(reading.request.has_value());
  EXPECT_EQ(reading.ignored, std::vector<std::string>{"job-uuid"});
  EXPECT_EQ(Describe(*reading.request), "number-up=2");
  PrintRequest start;
  start.installed = "duplex,jetpack";
  EXPECT_EQ(ReadRequest({}, Door::kCommandLine, nullptr, start).problem.rfind("no accessory jetpack", 0),
            0u);
}

TEST(RequestReaderTest, ThePrintSystemsOptionsOverThePpdsDefaults) {
  const Ppd ppd = ParsePpd(test::kSamplePpd);
  struct Case {
    const char* options;
    const char* request;
  };
  const Case cases[] = {
      // The PPD's defaults: Tray 3 installed, duplex long edge; its paper is left to the pages.
      {"", "sides=1 installed=tray3"},
      {"Duplex=None", "installed=tray3"},
      {"media=A4 InputSlot=Tray2 Watermark=Confidential number-up=2 page-ranges=2-5",
       "sides=1 number-up=2 ranges=2-5 media=A4 source=Tray 2 watermark=Confidential "
       "installed=tray3"},
      // A paper goes by name where velpdf's paper of the name has the PPD's size, else as its
      // size (velpdf's Quarto is the driver's 215 x 275 mm); a self-describing name by size.
      {"PageSize=Env9 sides=one-sided", "media=Env9 installed=tray3"},
      {"PageSize=Quarto sides=one-sided", "media=Custom.612x780 installed=tray3"},
      {"media=iso_a4_210x297mm sides=one-sided", "media=A4 installed=tray3"},
      {"media=custom_x_100x150mm sides=one-sided", "media=Custom.283.46x425.2 installed=tray3"},
      // Choices by the PPD's texts, its keywords and the standard names.
      {"sides=two-sided-short-edge output-bin=face-up Booklet=Left collate=false "
       "OptionTray3=False OptionDuplex=True",
       "sides=2 booklet=1 collate=0 bin=Left installed=duplex"},
      {"media-source=tray-3 Duplex=None OptionTray3=False OptionInputTower=True",
       "source=Tray 3 installed=tray9"},
      {"MediaType=letterhead OutputBin=Stapler Duplex=None", "type=Letterhead bin=Stapler installed=tray3"},
      {"JobRetention=Private RetainedJobName=Custom.REPORT RetainedJobPIN=Custom.0123 "
       "OptionDisk=True Duplex=None",
       "retention=4 retention-name=REPORT pin=0123 installed=tray3,disk"},
      {"JobRetention=ProofAndHold RetainedJobName=None OptionDisk=True Duplex=None",
       "retention=2 installed=tray3,disk"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.options, Door::kPrintSystem, &ppd), c.request) << c.options;
  }
  for (const char* options : {"media=Tabloid", "InputSlot=Tray9", "OutputBin=Sorter",
                              "Watermark=Secret", "media=iso_x_abcxdefmm"}) {
    EXPECT_EQ(Read(options, Door::kPrintSystem, &ppd).rfind("refused: ", 0), 0u) << options;
  }
}

TEST(RequestReaderTest, ChoicesWithoutTheirAccessoryAreRefusedInTheUsersWords) {
  const Ppd ppd = ParsePpd(test::kSamplePpd);
  struct Case {
    const char* options;
    const char* problem;
  };
  const Case cases[] = {
      {"InputSlot=Tray3 OptionTray3=False",
       "paper from Tray 3 needs the Tray 3 or the input tower, which are not installed on this "
       "printer; if one is installed, set OptionTray3=True or OptionInputTower=True with lpadmin"},
      {"media-source=tray-3 OptionTray3=False",
       "paper from Tray 3 needs the Tray 3 or the input tower, which are not installed on this "
       "printer; if one is installed, set OptionTray3=True or OptionInputTower=True with lpadmin"},
      {"JobRetention=QuickCopy",
       "job retention as Quick Copy needs the printer hard disk, which is not installed on this "
       "printer; if it is installed, set OptionDisk=True with lpadmin"},
      {"JobRetention=Private OptionDisk=True",
       "a private job (JobRetention=Private) needs a four-digit PIN: add RetainedJobPIN=NNNN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.options, Door::kPrintSystem, &ppd), std::string("refused: ") + c.problem)
        << c.options;
  }
  // A paper source and a paper it does not feed, whatever the printer has installed; a job that
  // names no paper is judged by the sheets as its pages come.
  const Ppd feeder = ParsePpd(std::string(test::kSamplePpd) +
                              "*InputSlot EnvelopeFeeder/Envelope Feeder: \"\"\n"
                              "*UIConstraints: *InputSlot EnvelopeFeeder *PageSize Letter\n");
  EXPECT_EQ(Read("media=Letter media-source=envelope-feeder Duplex=None", Door::kPrintSystem,
                 &feeder),
            "refused: paper from Envelope Feeder cannot be combined with the paper Letter on this "
            "printer");
  EXPECT_EQ(Read("PageSize=Env9 InputSlot=EnvelopeFeeder Duplex=None", Door::kPrintSystem, &feeder),
            "media=Env9 source=Envelope Feeder installed=tray3");
  EXPECT_EQ(Read("InputSlot=EnvelopeFeeder Duplex=None", Door::kPrintSystem, &feeder),
            "source=Envelope Feeder installed=tray3");
  // Two-sided printing without the duplex unit prints one-sided, with a warning.
  const RequestReading reading = ReadRequest(
      ReadOptionWords("sides=two-sided-short-edge").words, Door::kPrintSystem, &ppd);
  ASSERT_TRUE(reading.request.has_value());
  EXPECT_EQ(Describe(*reading.request), "installed=tray3");
  EXPECT_EQ(reading.warnings,
            std::vector<std::string>{
                "two-sided printing needs the duplex unit, which is not installed on this "
                "printer; if it is installed, set OptionDuplex=True with lpadmin; printed "
                "one-sided"});
  // Colour asked of a printer that prints none prints grey, with a warning; of a colour
  // printer, colour.
  const RequestReading grey = ReadRequest(ReadOptionWords("print-color-mode=color Duplex=None").words,
                                          Door::kPrintSystem, &ppd);
  ASSERT_TRUE(grey.request.has_value());
  EXPECT_EQ(Describe(*grey.request), "color=1 installed=tray3");
  EXPECT_EQ(grey.warnings, std::vector<std::string>{"print-color-mode=color: this printer "
                                                    "prints no colour; printed in grey"});
  Ppd colour = ppd;
  colour.colour_device = true;
  const RequestReading coloured = ReadRequest(ReadOptionWords("ColorModel=RGB Duplex=None").words,
                                              Door::kPrintSystem, &colour);
  ASSERT_TRUE(coloured.request.has_value());
  EXPECT_EQ(Describe(*coloured.request), "color=0 installed=tray3");
  EXPECT_TRUE(coloured.warnings.empty());
}

}  // namespace
}  // namespace vel::vocabulary
