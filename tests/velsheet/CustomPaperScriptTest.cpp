// A velsheet script of the Custom Paper Size dialog: custom papers saved, renamed and deleted as
// spooler forms, the one chosen by Close named in the record after OK, and the pictures for people.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
