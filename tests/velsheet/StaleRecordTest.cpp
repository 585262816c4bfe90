// An application's record written while accessories were installed, handed to the document sheet
// after the device sheet removed them: the sheet offers only what the printer has, its OK leaves
// the printer's device configuration as the device sheet stored it, and a job through velgr
// afterwards finds the accessories still removed.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "VelTargetPaths.h"
#include "tests/velsheet/VelsheetTestSupport.h"

namespace {

using vel::test::kSheetPrinter;
using vel::test::ProgramRun;
using vel::test::ReadWholeFile;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The text from the line that starts with `title` to the end.
std::string From(const std::string& text, const std::string& title) {
  const std::size_t start = text.find("\n" + title);
  return start == std::string::npos ? std::string() : text.substr(start + 1);
}

class StaleRecordTest : public vel::test::VelsheetProgram {
 protected:
  // The device sheet with the Envelope Feeder and the 2 x 500 tray ticked or not.
  void Configure(bool installed) {
    const std::string script =
        installed ? "page \"Configure\"\ncheck 7022\nselect 7037 \"2x500-Sheet Input Tray\"\nok"
                  : "page \"Configure\"\nuncheck 7022\nselect 7037 \"(None)\"\nok";
    const ProgramRun run = Run({"device", kSheetPrinter, "-e", script});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
  }

  // The PCL XL BeginPage line of a one-page job through velgr whose printer has `devmode` as its
  // DEVMODE and whose DC asks for the DEVMODE paper source `source`.
  std::string PrintedPage(const std::string& devmode, int source) {
    const std::string job = root_.File("source.vjob");
    std::ofstream(job, std::ios::binary)
        << "vjob 1\n"
        << "printer \"" << kSheetPrinter << "\" devmode=" << devmode << "\n"
        << "dc source=" << source << "\ndoc \"Source\"\npage\nrect 1in 1in 2in 2in fill\n"
        << "endpage\nenddoc\n";
    const std::string out = root_.File("source.prn");
    const std::string command = std::string(VEL_VELPRINT) + " -q --state '" + state_ +
                                "' --root '" + root_.File("root") + "' --data @pclxl -o '" + out +
                                "' '" + job + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    const std::string dump = root_.File("xlcheck.txt");
    (void)std::system(
        (std::string(VEL_XLCHECK) + " --dump '" + out + "' > '" + dump + "' 2>&1").c_str());
    const std::string text = ReadWholeFile(dump);
    const std::size_t at = text.find("BeginPage");
    return at == std::string::npos ? text : text.substr(at, text.find('\n', at) - at);
  }
};

TEST_F(StaleRecordTest, AnOldRecordNeitherOffersNorReinstallsRemovedAccessories) {
  Configure(true);
  // With the feeder installed, the job of the round trip below does go to it. velprint puts the
  // printer in the store anew; adding it again gives it back its modules for the sheets.
  const std::string installed = root_.File("installed.dm");
  ASSERT_EQ(Run({"convert", kSheetPrinter, "--out", installed}).status, 0);
  EXPECT_TRUE(Has(PrintedPage(installed, 260), "MediaSource=ubyte:6"));
  ASSERT_EQ(Run({"add-printer", kSheetPrinter, "--data", data_}).status, 0);

  const std::string stale = root_.File("stale.dm");
  const ProgramRun chosen = Run({"document", kSheetPrinter, "--out", stale, "-e",
                                 "page \"Paper\"\nselect 2020 \"Tray 3\"\nok"});
  ASSERT_EQ(chosen.status, 0) << chosen.err << chosen.out;
  ASSERT_TRUE(Has(chosen.out, " 315 = \"X5102\"\n")) << chosen.out;
  Configure(false);

  const std::string after = root_.File("after.dm");
  const ProgramRun run = Run({"document", kSheetPrinter, "--in", stale, "--out", after, "-e",
                              "page \"Paper\"\nshow\nok"});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  // The sources offered are the printer's: no Tray 3, Tray 4 or Envelope Feeder.
  EXPECT_TRUE(Has(run.out, "2020 ComboBox \"Auto Select\" enabled visible kind=dropdownlist "
                           "sel=0 items=[\"Auto Select\", \"Tray 1\", \"Manual Feed\", "
                           "\"Tray 2\", \"Middle Tray\"]\n"))
      << run.out;
  // Neither the record handed back nor the printer's data says the accessories are installed.
  const std::string devmode = From(run.out, "devmode:");
  const std::string printer_data = From(run.out, "printer data:");
  for (const std::string& part : {devmode, printer_data}) {
    EXPECT_TRUE(Has(part, " 275 = 0\n")) << part;
    EXPECT_TRUE(Has(part, " 315 = \"\"\n")) << part;
    EXPECT_FALSE(Has(part, "X5102")) << part;
  }

  // The round trip: a job through velgr with the printer's DEVMODE, whose application asks for
  // the Envelope Feeder (DEVMODE source 260, PCL XL media source 6), is not sent to it.
  const std::string printer = root_.File("printer.dm");
  ASSERT_EQ(Run({"convert", kSheetPrinter, "--out", printer}).status, 0);
  const std::string page = PrintedPage(printer, 260);
  EXPECT_TRUE(Has(page, "BeginPage")) << page;
  EXPECT_FALSE(Has(page, "MediaSource=ubyte:6")) << page;
}

// The job's bytes through velgr, one page, with `devmode` as the printer's DEVMODE.
std::string PrintWith(const vel::test::TempDir& root, const std::string& state,
                      const std::string& devmode, const std::string& model) {
  const std::string job = root.File("old.vjob");
  std::ofstream(job, std::ios::binary)
      << "vjob 1\n"
      << "printer \"" << kSheetPrinter << "\" devmode=" << devmode << "\n"
      << "dc\ndoc \"Old\"\npage\nrect 1in 1in 2in 2in fill\nendpage\nenddoc\n";
  const std::string out = root.File("old." + model + ".prn");
  const std::string command = std::string(VEL_VELPRINT) + " -q --state '" + state + "' --root '" +
                              root.File("root") + "' --data @" + model + " -o '" + out + "' '" +
                              job + "'";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return ReadWholeFile(out);
}

TEST_F(StaleRecordTest, AnOldRecordPrintsWithoutTheDuplexUnitAndTrayRemovedSince) {
  const ProgramRun installed = Run({"device", kSheetPrinter, "-e",
                                    "page \"Configure\"\ncheck 7023\n"
                                    "select 7037 \"2x500-Sheet Input Tray\"\nok"});
  ASSERT_EQ(installed.status, 0) << installed.err << installed.out;
  const std::string old = root_.File("old.dm");
  const ProgramRun chosen =
      Run({"document", kSheetPrinter, "--out", old, "-e",
           "page \"Paper\"\nselect 2020 \"Tray 3\"\npage \"Finishing\"\ncheck 3011\nok"});
  ASSERT_EQ(chosen.status, 0) << chosen.err << chosen.out;
  ASSERT_TRUE(Has(chosen.out, " 253 = 2\n")) << chosen.out;
  ASSERT_TRUE(Has(chosen.out, " 258 = 13\n")) << chosen.out;
  // While the accessories are there, the record prints two-sided from Tray 3.
  const std::string before = PrintWith(root_, state_, old, "pclxl");
  ASSERT_TRUE(Has(before, "@PJL SET DUPLEX=ON\r\n"));
  ASSERT_EQ(Run({"add-printer", kSheetPrinter, "--data", data_}).status, 0);

  const ProgramRun removed = Run({"device", kSheetPrinter, "-e",
                                  "page \"Configure\"\nuncheck 7023\nselect 7037 \"(None)\"\nok"});
  ASSERT_EQ(removed.status, 0) << removed.err << removed.out;

  // The spooler's conversion hands back a record without two sides and without the tray.
  const std::string converted = root_.File("converted.dm");
  const ProgramRun convert = Run({"convert", kSheetPrinter, "--in", old, "--out", converted});
  ASSERT_EQ(convert.status, 0) << convert.err << convert.out;
  const std::string settings = From(convert.out, "devmode:");
  EXPECT_TRUE(Has(settings, "dmDuplex = 1\n")) << settings;
  EXPECT_TRUE(Has(settings, " 253 = 0\n")) << settings;
  EXPECT_TRUE(Has(settings, " 258 = 19\n")) << settings;

  // The DC's set-up with the old record: one-sided, from no tray that is gone, in both languages.
  const std::string xl = PrintWith(root_, state_, old, "pclxl");
  EXPECT_FALSE(Has(xl, "DUPLEX=ON")) << xl.substr(0, 600);
  EXPECT_FALSE(Has(xl, "BINDING=")) << xl.substr(0, 600);
  const std::string dump = root_.File("old.txt");
  (void)std::system((std::string(VEL_XLCHECK) + " --dump '" + root_.File("old.pclxl.prn") +
                     "' > '" + dump + "' 2>&1")
                        .c_str());
  const std::string listing = ReadWholeFile(dump);
  EXPECT_TRUE(Has(listing, "BeginPage")) << listing;
  EXPECT_FALSE(Has(listing, "MediaSource=ubyte:5")) << listing;
  EXPECT_FALSE(Has(listing, "DuplexPageMode")) << listing;
  const std::string ps = PrintWith(root_, state_, old, "postscript");
  EXPECT_FALSE(Has(ps, "/Duplex true")) << ps.substr(0, 600);
  EXPECT_FALSE(Has(ps, "/MediaPosition 5")) << ps.substr(0, 600);
}

}  // namespace
