// GDestinationBinRule: the accessory's bins, job retention, and the paper in the accessory's bins.
#include <gtest/gtest.h>

#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"
#include "tests/ui/RuleTestSupport.h"
#include "ui/pages/GDestinationBinRule.h"

namespace vel::test {
namespace {

using namespace vel::key;
using GDestinationBinRuleTest = RuleTest;

// Every row that expects one of these boxes also gives a second outcome. As the comment on the
// Card Stock row says, the first outcome is after OK and the second after Cancel.
constexpr Box kTypeBox{IDS_BIN_NEEDS_TOP_FOR_TYPE, 0x41};
constexpr Box kSizeBox{IDS_BIN_NEEDS_TOP_FOR_SIZE, 0x41};

// The rows keep the layout described in the booklet table: a description, the stored settings, the
// change, the box and the outcome, with an optional outcome after Cancel.
TEST_F(GDestinationBinRuleTest, Table) {
  // Without an output accessory, and with the 2500-sheet tray, bins 3 and 4 become bin 1, while
  // bin 2 stays. Without a hard disk, retention modes 1 and 3 fall to 0 and mode 2 stays. A
  // refused type or size answered with OK moves the bin to 1. With Cancel, a changed bin goes back
  // to the previous one and keeps the tip, while a changed type or paper goes back to Plain or
  // paper 1 and clears the tip. The size is checked on any change, but STACKMOUNT 2000 gets no
  // paper check at all.
  const std::vector<RuleRow> rows = {
      {"no output accessory: bin 3 becomes the top bin",
       {{kOutputBin, 3}},
       {},
       std::nullopt,
       {{{kOutputBin, 1}}, 0, 0}},
      {"the 2500-sheet tray: the accessory's bin becomes the top bin",
       {{kOutputAccessory, 0, "2500SHEET OUTPUT TRAY"}},
       {{kOutputBin, 4}},
       std::nullopt,
       {{{kOutputBin, 1}}, 0, 0}},
      {"no output accessory keeps the face-up bin",
       {},
       {{kOutputBin, 2}},
       std::nullopt,
       {{{kOutputBin, 2}}, 0, 0}},
      {"a mailbox keeps its stapler bin",
       {{kOutputAccessory, 0, "X5108"}},
       {{kOutputBin, 3}},
       std::nullopt,
       {{{kOutputBin, 3}}, 0, 0}},
      {"without a hard disk Stored Job is switched off",
       {{kPrinterHardDisk, 0}},
       {{kJobRetention, 3}},
       std::nullopt,
       {{{kJobRetention, 0}}, 0, 0}},
      {"without a hard disk Quick Copy is switched off",
       {{kJobRetention, 1}},
       {{kPrinterHardDisk, 0}},
       std::nullopt,
       {{{kJobRetention, 0}}, 0, 0}},
      {"without a hard disk mode 2 stays",
       {{kPrinterHardDisk, 0}},
       {{kJobRetention, 2}},
       std::nullopt,
       {{{kJobRetention, 2}}, 0, 0}},
      {"with a hard disk Stored Job stays",
       {},
       {{kJobRetention, 3}},
       std::nullopt,
       {{{kJobRetention, 3}}, 0, 0}},
      {"Labels picked for the stapler bin",
       {{kOutputAccessory, 0, "X5108"}, {kOutputBin, 3}},
       {{kFirstPageMediaType, 0, "Labels"}},
       kTypeBox,
       {{{kOutputBin, 1}, {kFirstPageMediaType, 0, "Labels"}}, 1, IDS_BIN_REFUSES_TYPE},
       Outcome{{{kOutputBin, 3}, {kFirstPageMediaType, 0, "Plain"}}, 0, 0}},
      // From the face-up bin: OK moves the bin to the top bin, Cancel puts the face-up bin back.
      {"the accessory's bin picked for Card Stock",
       {{kOutputAccessory, 0, "KBM-20"}, {kFirstPageMediaType, 0, "Card Stock"}, {kOutputBin, 2}},
       {{kOutputBin, 4}},
       kTypeBox,
       {{{kOutputBin, 1}}, 1, IDS_BIN_REFUSES_TYPE},
       Outcome{{{kOutputBin, 2}}, 1, IDS_BIN_REFUSES_TYPE}},
      {"final type test alone: the top bin with Transparency",
       {{kOutputAccessory, 0, "X5106"}, {kFirstPageMediaType, 0, "Transparency"}},
       {{kScalePercentage, 90}},
       std::nullopt,
       {{{kOutputBin, 1}}, 1, IDS_BIN_REFUSES_TYPE}},
      {"an envelope picked for the accessory's bin",
       {{kOutputAccessory, 0, "X5108"}, {kOutputBin, 4}},
       {{kPaperId, 8}},
       kSizeBox,
       {{{kOutputBin, 1}, {kPaperId, 8}}, 1, IDS_BIN_REFUSES_SIZE},
       Outcome{{{kOutputBin, 4}, {kPaperId, 1}}, 0, 0}},
      {"the accessory's bin picked for an envelope",
       {{kOutputAccessory, 0, "X5108"}, {kPaperId, 8}, {kOutputBin, 2}},
       {{kOutputBin, 3}},
       kSizeBox,
       {{{kOutputBin, 1}}, 1, IDS_BIN_REFUSES_SIZE},
       Outcome{{{kOutputBin, 2}}, 1, IDS_BIN_REFUSES_SIZE}},
      {"11x17 is refused by the X5105's bins",
       {{kOutputAccessory, 0, "X5105"}, {kOutputBin, 4}},
       {{kPaperId, 21}},
       kSizeBox,
       {{{kOutputBin, 1}}, 1, IDS_BIN_REFUSES_SIZE},
       Outcome{{{kOutputBin, 4}, {kPaperId, 1}}, 0, 0}},
      {"11x17 is taken by the other accessories' bins",
       {{kOutputAccessory, 0, "X5108"}, {kOutputBin, 4}},
       {{kPaperId, 21}},
       std::nullopt,
       {{{kOutputBin, 4}}, 0, 0}},
      {"the size is checked at every evaluation",
       {{kOutputAccessory, 0, "KBM-20"}, {kPaperId, 8}},
       {{kJobRetention, 3}},
       std::nullopt,
       {{{kOutputBin, 1}}, 1, IDS_BIN_REFUSES_SIZE}},
      {"no paper check without a mailbox or the booklet maker",
       {{kOutputAccessory, 0, "STACKMOUNT 2000"}, {kOutputBin, 4}},
       {{kFirstPageMediaType, 0, "Labels"}},
       std::nullopt,
       {{{kOutputBin, 4}}, 0, 0}},
  };
  // The outcome's tip state and message are read from kDestinationBinTipState and
  // kDestinationBinTipMessage.
  RunTable(rows, One<GDestinationBinRule>(), kDestinationBinTipState, kDestinationBinTipMessage);
}

// In these cases only bins 3 and 4 ever refuse, and the answer depends on the accessory. Size 17
// at bin 3 and size 40 at bin 4 are refused with X5105 but taken with X5108. Size 8 is refused at
// X5108's bin 4 but taken at bins 0 and 1. KBM-20's bin 4 takes 39 and refuses 25.
TEST_F(GDestinationBinRuleTest, BinSizes) {
  struct Case {
    std::uint16_t bin;
    std::uint16_t size;
    const char* accessory;
    bool refused;
  };
  const Case cases[] = {
      {0, 8, "X5108", false},  {1, 8, "X5108", false},  {2, 41, "X5105", false},
      {3, 1, "X5105", false},  {4, 6, "X5105", false},  {5, 23, "X5105", false},
      {3, 17, "X5108", false}, {4, 22, "X5106", false}, {4, 39, "KBM-20", false},
      {4, 40, "X5108", false}, {3, 17, "X5105", true},  {4, 21, "X5105", true},
      {4, 40, "X5105", true},  {4, 8, "X5108", true},   {3, 7, "X5108", true},
      {4, 25, "KBM-20", true},
  };
  for (const Case& c : cases) {
    // A failure names the bin, the size and the accessory, since the same bin and size can pass
    // with one accessory and fail with another.
    EXPECT_EQ(GDestinationBinRule::BinRefusesSize(c.bin, c.size, c.accessory), c.refused)
        << "bin " << c.bin << " size " << c.size << " " << c.accessory;
  }
}

}  // namespace
}  // namespace vel::test
