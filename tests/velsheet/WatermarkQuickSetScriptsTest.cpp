// velsheet scripts of the Quick Sets and the watermarks: a set saved, the sheet closed, a second
// sheet that picks it and writes its settings; a watermark made in the Watermark Details dialog
// and chosen for the first page, written into the record.
#include <gtest/gtest.h>

#include <string>

#include "tests/velsheet/VelsheetTestSupport.h"

namespace {

using vel::test::kSheetPrinter;
using vel::test::ProgramRun;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string From(const std::string& text, const std::string& title) {
  const std::size_t start = text.find("\n" + title);
  return start == std::string::npos ? std::string() : text.substr(start + 1);
}

class WatermarkQuickSetScriptsTest : public vel::test::VelsheetProgram {};

TEST_F(WatermarkQuickSetScriptsTest, AQuickSetSavedIsPickedByTheNextSheet) {
  const ProgramRun saved =
      Run({"document", kSheetPrinter, "--script", Script("quickset_save.vss")});
  ASSERT_EQ(saved.status, 0) << saved.err << saved.out;
  const ProgramRun picked =
      Run({"document", kSheetPrinter, "--script", Script("quickset_pick.vss")});
  ASSERT_EQ(picked.status, 0) << picked.err << picked.out;
  const std::string devmode = From(picked.out, "devmode:");
  EXPECT_TRUE(Has(devmode, "dmCopies = 3\n")) << devmode;
  EXPECT_TRUE(Has(devmode, " 376 = \"Three Copies\"\n")) << devmode;
}

TEST_F(WatermarkQuickSetScriptsTest, AWatermarkMadeAndChosenReachesTheRecord) {
  const std::string out = root_.File("watermark.dm");
  const ProgramRun sheet =
      Run({"document", kSheetPrinter, "--script", Script("watermark.vss"), "--out", out});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  const std::string devmode = From(sheet.out, "devmode:");
  EXPECT_TRUE(Has(devmode, " 383 = \"Stamp\"\n")) << devmode;
  EXPECT_TRUE(Has(devmode, " 382 = 1\n")) << devmode;
  EXPECT_TRUE(Has(devmode, " 384 = \"Stamp\"\n")) << devmode;
  EXPECT_TRUE(Has(devmode, " 398 = 110\n")) << devmode;
}

}  // namespace
