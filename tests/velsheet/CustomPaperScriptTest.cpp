// A velsheet script of the Custom Paper Size dialog: custom papers saved and deleted as spooler
// forms, the one chosen by Close named in the record after OK, and the pictures for people.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/velsheet/VelsheetTestSupport.h"

namespace {

using vel::test::ProgramRun;

using CustomPaperScriptTest = vel::test::VelsheetProgram;

TEST_F(CustomPaperScriptTest, SavesDeletesAndChoosesAPaper) {
  const std::string pictures = root_.File("pictures");
  const ProgramRun run = Run({"document", vel::test::kSheetPrinter, "--script",
                              Script("custom_paper.vss"), "--png", pictures});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_EQ(run.out.rfind("result: OK\n", 0), 0U) << run.out;
  // One form is left: "Untitled", 5.5 by 9 inches, in micrometres.
  const std::string store = StoreText();
  const std::string untitled = "55006e007400690074006c0065006400";
  EXPECT_NE(store.find("form " + untitled + " 0 139700 228600 "), std::string::npos) << store;
  EXPECT_EQ(store.find("form ", store.find("form " + untitled) + 5), std::string::npos) << store;
  EXPECT_NE(run.out.find("  dmFormName = \"Untitled\"\n"), std::string::npos) << run.out;
  EXPECT_TRUE(std::filesystem::exists(pictures + "/page-Paper.png"));
}

}  // namespace
