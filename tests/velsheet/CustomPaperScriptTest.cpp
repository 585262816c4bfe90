// A velsheet script of the Custom Paper Size dialog: custom papers saved, renamed and deleted as
// spooler forms, the one chosen by Close named in the record after OK, and the pictures for people.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "VelTargetPaths.h"
#include "tests/velsheet/VelsheetTestSupport.h"

namespace {

using vel::test::ProgramRun;

using CustomPaperScriptTest = vel::test::VelsheetProgram;

TEST_F(CustomPaperScriptTest, SavesRenamesDeletesAndChoosesAPaper) {
  const std::string pictures = root_.File("pictures");
  const ProgramRun run = Run({"document", vel::test::kSheetPrinter, "--script",
                              Script("custom_paper.vss"), "--png", pictures});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_EQ(run.out.rfind("result: OK\n", 0), 0U) << run.out;
  // One form is left: "Postcards", 5.5 by 9 inches, in micrometres; the first form after the
  // built-in ones, so paper 119.
  const std::string store = StoreText();
  const std::string postcards = "50006f007300740063006100720064007300";
  EXPECT_NE(store.find("form " + postcards + " 0 139700 228600 "), std::string::npos) << store;
  EXPECT_EQ(store.find("form ", store.find("form " + postcards) + 5), std::string::npos) << store;
  EXPECT_NE(run.out.find("  dmFormName = \"Postcards\"\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  dmPaperSize = 119\n"), std::string::npos) << run.out;
  for (const char* file : {"/page-Paper.png", "/dialog-8000.png"}) {
    EXPECT_TRUE(std::filesystem::exists(pictures + file)) << file;
  }
}

// A custom paper typed in millimetres: the Paper tab says its size, when chosen and when its
// record is opened again; the record's public part carries it in tenths of a millimetre, the
// print-time check takes the record, and the job asks for the size typed (rounded, not cut).
TEST_F(CustomPaperScriptTest, ACustomPaperShowsItsSizeAndPrintsAtIt) {
  const std::string devmode = root_.File("card.dm");
  const ProgramRun chosen =
      Run({"document", vel::test::kSheetPrinter, "--out", devmode, "-e",
           "on dialog 8000\n  click 2052\n  set 11411 \"100\"\n  leave 11411\n"
           "  set 11421 \"150\"\n  leave 11421\n  set 2050 \"Card\"\n  click 2051\n  click 8\nend\n"
           "page \"Paper\"\nclick 2016\nshow\nok"});
  ASSERT_EQ(chosen.status, 0) << chosen.err << chosen.out;
  EXPECT_NE(chosen.out.find("\n2014 Static \"100 by 150 mm.\""), std::string::npos) << chosen.out;
  for (const char* field : {"  dmPaperWidth = 1000\n", "  dmPaperLength = 1500\n",
                            "  dmFormName = \"Card\"\n", "PAPERLENGTH|PAPERWIDTH|"}) {
    EXPECT_NE(chosen.out.find(field), std::string::npos) << field << chosen.out;
  }
  const ProgramRun reopened = Run({"document", vel::test::kSheetPrinter, "--in", devmode, "-e",
                                   "page \"Paper\"\nshow\nok"});
  ASSERT_EQ(reopened.status, 0) << reopened.err << reopened.out;
  EXPECT_NE(reopened.out.find("\n2014 Static \"100 by 150 mm.\""), std::string::npos)
      << reopened.out;
  const ProgramRun query = Run({"query", vel::test::kSheetPrinter, "--in", devmode});
  EXPECT_EQ(query.status, 0) << query.err;
  EXPECT_NE(query.out.find("printable"), std::string::npos) << query.out;

  const std::string job = root_.File("card.vjob");
  std::ofstream(job, std::ios::binary)
      << "vjob 1\nprinter \"" << vel::test::kSheetPrinter << "\" devmode=" << devmode
      << "\ndc\ndoc \"Card\"\npage\nrect 1in 1in 2in 2in fill\nendpage\nenddoc\n";
  const std::string out = root_.File("card.prn");
  const std::string listing = root_.File("card.txt");
  const std::string command = std::string(VEL_VELPRINT) + " -q --state '" + state_ + "' --root '" +
                              root_.File("root") + "' --data @pclxl -o '" + out + "' '" + job +
                              "' && " + VEL_XLCHECK + " --dump '" + out + "' > '" + listing + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string dump = vel::test::ReadWholeFile(listing);
  EXPECT_NE(dump.find("CustomMediaSize=uint16_xy:(1000 1500) CustomMediaSizeUnits=ubyte:2"),
            std::string::npos)
      << dump;
}

}  // namespace
