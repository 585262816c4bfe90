// The pictures of velsheet --png: a modal dialog's picture after a command shows what the command
// did, without an explicit paint.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/velsheet/VelsheetTestSupport.h"

namespace {

using vel::test::kSheetPrinter;
using vel::test::ProgramRun;

class PicturesTest : public vel::test::VelsheetProgram {
 protected:
  // Job retention needs the printer's hard disk.
  void SetUp() override {
    VelsheetProgram::SetUp();
    const ProgramRun disk =
        Run({"device", kSheetPrinter, "-e", "page \"Configure\"\ncheck 7046\nok"});
    ASSERT_EQ(disk.status, 0) << disk.err << disk.out;
  }

  // The Job Retention Options dialog's picture after `commands` and OK.
  std::string RetentionPicture(const std::string& name, const std::string& commands) {
    const std::string folder = root_.File(name);
    const ProgramRun run =
        Run({"document", kSheetPrinter, "--png", folder, "-e",
             "on dialog 11000\n" + commands + "  ok\nend\npage \"Destination\"\nclick 4019\nok"});
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    const std::string picture = folder + "/dialog-11000.png";
    EXPECT_TRUE(std::filesystem::exists(picture)) << picture;
    return vel::test::ReadWholeFile(picture);
  }
};

TEST_F(PicturesTest, ADialogPictureShowsTheStateAfterTheLastCommand) {
  const std::string untouched = RetentionPicture("untouched", "");
  const std::string clicked = RetentionPicture("clicked", "  click 11004\n");
  const std::string painted = RetentionPicture("painted", "  click 11004\n  paint\n");
  ASSERT_FALSE(clicked.empty());
  EXPECT_EQ(clicked, painted);
  EXPECT_NE(clicked, untouched);
}

}  // namespace
