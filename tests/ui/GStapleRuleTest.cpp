// GStapleRule: the stapler, Staple and the bin following each other, the size and type checks,
// the booklet maker's process line and the stapler note.
#include <gtest/gtest.h>

#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"
#include "tests/ui/RuleTestSupport.h"
#include "ui/pages/GStapleRule.h"
#include "winnt40/GSettingsRef.h"

namespace vel::test {
namespace {

using namespace vel::key;
using GStapleRuleTest = RuleTest;

// Checks GStapleRule through table rows and one byte-exact test. Each row gives starting settings,
// the changes applied, the message box expected if any, and one or two outcomes. An outcome holds
// settings plus the expected values of the staple tip state and message keys. RunTable attaches a
// single GStapleRule per row. The two PJL lines are compared as exact bytes, so the trailing space
// and the CR LF pair are part of what the rule must write.
constexpr Box kSizeBox{IDS_STAPLE_PAPER_SIZE, 0x41};
constexpr Box kTypeBox{IDS_STAPLE_PAPER_TYPE, 0x41};
constexpr Box kTurnedOffBox{IDS_STAPLE_TURNED_OFF, 0x41};
// Written into the out-bin process setting when Staple turns on with the booklet maker accessory.
// Without that accessory the setting stays empty, as the second row expects.
constexpr char kStapleLine[] = "@PJL SET OUTBINPROCESS =0 \r\n";
// Written when Staple turns off while the booklet maker's bin 4 stays chosen; the two lines differ
// only in the digit before the space.
constexpr char kNoStapleLine[] = "@PJL SET OUTBINPROCESS =1 \r\n";

// In rows with a box and two outcomes, the second outcome holds the settings as they stood before
// the change, such as Staple on with bin 3 coming back. The row with Legal and Labels together
// expects only the size message.
TEST_F(GStapleRuleTest, Table) {
  const std::vector<RuleRow> rows = {
      {"without the stapler: state 2 and Staple off",
       {{kStaplerInstalled, 0}, {kStapling, 1}},
       {},
       std::nullopt,
       {{{kStapling, 0}}, 2, 0}},
      {"Staple on moves the bin to the stapler bin",
       {},
       {{kStapling, 1}},
       std::nullopt,
       {{{kStapling, 1}, {kOutputBin, 3}, {kOutBinProcess, 0, ""}}, 0, 0}},
      {"Staple on with the booklet maker moves the bin to 4",
       {{kOutputAccessory, 0, "KBM-20"}},
       {{kStapling, 1}},
       std::nullopt,
       {{{kStapling, 1}, {kOutputBin, 4}, {kOutBinProcess, 0, kStapleLine}}, 0, 0}},
      {"Staple off moves bin 3 to the top bin",
       {{kStapling, 1}, {kOutputBin, 3}},
       {{kStapling, 0}},
       std::nullopt,
       {{{kStapling, 0}, {kOutputBin, 1}}, 0, 0}},
      {"Staple off leaves the booklet maker's bin",
       {{kOutputAccessory, 0, "KBM-20"}, {kStapling, 1}, {kOutputBin, 4}},
       {{kStapling, 0}},
       std::nullopt,
       {{{kStapling, 0}, {kOutputBin, 4}, {kOutBinProcess, 0, kNoStapleLine}}, 0, 0}},
      {"another bin with Staple on asks, then turns Staple off",
       {{kStapling, 1}, {kOutputBin, 3}},
       {{kOutputBin, 2}},
       kTurnedOffBox,
       {{{kStapling, 0}, {kOutputBin, 2}}, 0, 0},
       Outcome{{{kStapling, 1}, {kOutputBin, 3}}, 0, 0}},
      {"the stapler bin with Staple off turns Staple on",
       {},
       {{kOutputBin, 3}},
       std::nullopt,
       {{{kStapling, 1}, {kOutputBin, 3}}, 0, 0}},
      {"bin 3 with the booklet maker asks, turns Staple off, then bin 3 goes",
       {{kOutputAccessory, 0, "KBM-20"}, {kStapling, 1}, {kOutputBin, 4}},
       {{kOutputBin, 3}},
       kTurnedOffBox,
       {{{kStapling, 0}, {kOutputBin, 1}, {kOutBinProcess, 0, kNoStapleLine}}, 0, 0},
       Outcome{{{kStapling, 1}, {kOutputBin, 4}, {kOutBinProcess, 0, kStapleLine}}, 0, 0}},
      {"Staple on with Legal and the X5108",
       {{kOutputAccessory, 0, "X5108"}, {kPaperId, 6}},
       {{kStapling, 1}},
       kSizeBox,
       {{{kStapling, 0}, {kOutputBin, 1}}, 1, IDS_SET_LETTER_OR_A4},
       Outcome{{{kStapling, 0}, {kOutputBin, 1}}, 1, IDS_SET_LETTER_OR_A4}},
      {"Legal picked with Staple on and the X5108",
       {{kOutputAccessory, 0, "X5108"}, {kStapling, 1}, {kOutputBin, 3}},
       {{kPaperId, 6}},
       kSizeBox,
       {{{kStapling, 0}, {kOutputBin, 1}, {kPaperId, 6}}, 1, IDS_SET_LETTER_OR_A4},
       Outcome{{{kStapling, 1}, {kOutputBin, 3}, {kPaperId, 1}}, 0, IDS_STAPLER_NOTE}},
      {"final size test alone: Staple off, Legal, X5108",
       {{kOutputAccessory, 0, "X5108"}, {kPaperId, 6}},
       {{kScalePercentage, 90}},
       std::nullopt,
       {{{kStapling, 0}}, 1, IDS_SET_LETTER_OR_A4}},
      {"Legal with another stapler accessory",
       {{kOutputAccessory, 0, "X5105"}, {kPaperId, 6}},
       {{kStapling, 1}},
       std::nullopt,
       {{{kStapling, 1}, {kOutputBin, 3}}, 0, 0}},
      {"Staple on with Labels",
       {{kFirstPageMediaType, 0, "Labels"}},
       {{kStapling, 1}},
       kTypeBox,
       {{{kStapling, 0}, {kOutputBin, 1}}, 1, IDS_STAPLE_REFUSES_TYPE},
       Outcome{{{kStapling, 0}, {kOutputBin, 1}}, 1, IDS_STAPLE_REFUSES_TYPE}},
      {"Card Stock for the other pages with Staple on",
       {{kStapling, 1}, {kOutputBin, 3}},
       {{kLaterPagesMediaType, 0, "Card Stock"}},
       kTypeBox,
       {{{kStapling, 0}, {kOutputBin, 1}}, 1, IDS_STAPLE_REFUSES_TYPE},
       Outcome{{{kStapling, 1}, {kOutputBin, 3}, {kLaterPagesMediaType, 0, "Plain"}}, 0, 0}},
      {"final type test alone",
       {{kFirstPageMediaType, 0, "Transparency"}},
       {{kScalePercentage, 90}},
       std::nullopt,
       {{{kStapling, 0}}, 1, IDS_STAPLE_REFUSES_TYPE}},
      {"the size test comes before the type test",
       {{kOutputAccessory, 0, "X5108"}, {kPaperId, 6}, {kFirstPageMediaType, 0, "Labels"}},
       {{kStapling, 1}},
       kSizeBox,
       {{{kStapling, 0}}, 1, IDS_SET_LETTER_OR_A4},
       Outcome{{{kStapling, 0}}, 1, IDS_SET_LETTER_OR_A4}},
      {"the stapler note with the X5108",
       {{kOutputAccessory, 0, "X5108"}},
       {{kStapling, 1}},
       std::nullopt,
       {{{kStapling, 1}, {kOutputBin, 3}}, 0, IDS_STAPLER_NOTE}},
  };
  // The last two arguments name the keys whose values fill each outcome's two numbers, e.g. state
  // 2 and message 0 in the first row, where no stapler is installed.
  RunTable(rows, One<GStapleRule>(), kStapleTipState, kStapleTipMessage);
}

TEST_F(GStapleRuleTest, ProcessLinesAreTheJobsBytes) {
  // Apply and Notify run between BeginUpdate and EndUpdate, and EndUpdate's result is ignored.
  session_->AddListener(new GStapleRule(session_.get()));
  Apply({{kOutputAccessory, 0, "KBM-20"}});
  session_->BeginUpdate(kUpdateWindow);
  Apply({{kStapling, 1}});
  session_->Notify(0);
  (void)session_->EndUpdate();
  const RWCString on = session_->GetSettings().GetString(kOutBinProcess);
  // 28 bytes are the 26 visible characters, up to and including the space after the digit, plus CR
  // and LF. Building the expected std::string with an explicit length keeps the comparison byte
  // for byte.
  ASSERT_EQ(on.Length(), 28U);
  EXPECT_EQ(std::string(on.Data(), on.Length()), std::string("@PJL SET OUTBINPROCESS =0 \r\n", 28));
  // A second update on the same session turns Staple off. The booklet maker set earlier is still
  // in the settings, so the rule writes the =1 line rather than clearing the setting.
  session_->BeginUpdate(kUpdateWindow);
  Apply({{kStapling, 0}});
  session_->Notify(0);
  (void)session_->EndUpdate();
  const RWCString off = session_->GetSettings().GetString(kOutBinProcess);
  EXPECT_EQ(std::string(off.Data(), off.Length()),
            std::string("@PJL SET OUTBINPROCESS =1 \r\n", 28));
}

}  // namespace
}  // namespace vel::test
