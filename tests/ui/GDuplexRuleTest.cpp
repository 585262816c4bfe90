// GDuplexRule: the duplex unit, the size test with its source, and the type test.
#include <gtest/gtest.h>

#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"
#include "tests/ui/RuleTestSupport.h"
#include "ui/pages/GDuplexRule.h"

namespace vel::test {
namespace {

using namespace vel::key;
using GDuplexRuleTest = RuleTest;

// kSizeBox is the one box that appears without an outcome after Cancel, in the forced evaluation
// row; every other row that expects a box gives both outcomes.
constexpr Box kSizeBox{IDS_DUPLEX_PAPER_SIZE, 0x41};
constexpr Box kTypeBox{IDS_DUPLEX_PAPER_TYPE, 0x41};

TEST_F(GDuplexRuleTest, Table) {
  // Without the unit the tip state is 2 and duplex is switched off with no box. The size test runs
  // when duplex, paper, source or the Print Document On request changes, and rows with no change
  // act as forced evaluations. After OK, duplex is 0 and the change stays. Cancel undoes the whole
  // update, with a changed paper going back to 1 and a changed source or request going back to its
  // previous value. Source 6 refuses paper 30 where source 3 allowed it, as in SizeTest. The type
  // test runs on every evaluation: it refuses Transparency and Labels and allows Card Stock.
  const std::vector<RuleRow> rows = {
      {"without the unit: state 2, duplex switched off",
       {{kDuplexUnitInstalled, 0}, {kDuplex, 1}, {kPaperId, 8}},
       {},
       std::nullopt,
       {{{kDuplex, 0}}, 2, 0}},
      {"duplex switched on with an envelope size",
       {{kPaperId, 8}},
       {{kDuplex, 1}},
       kSizeBox,
       {{{kDuplex, 0}, {kPaperId, 8}}, 1, IDS_NOT_WITH_PAPER_SIZE},
       Outcome{{{kDuplex, 0}, {kPaperId, 8}}, 1, IDS_NOT_WITH_PAPER_SIZE}},
      // Cancel undoes every change of the update, not only the one in conflict.
      {"Cancel undoes the whole update",
       {{kPaperId, 8}},
       {{kScalePercentage, 90}, {kDuplex, 1}},
       kSizeBox,
       {{{kDuplex, 0}, {kScalePercentage, 90}}, 1, IDS_NOT_WITH_PAPER_SIZE},
       Outcome{{{kDuplex, 0}, {kScalePercentage, 100}}, 1, IDS_NOT_WITH_PAPER_SIZE}},
      {"envelope size picked with duplex on",
       {{kDuplex, 1}},
       {{kPaperId, 10}},
       kSizeBox,
       {{{kDuplex, 0}, {kPaperId, 10}}, 1, IDS_NOT_WITH_PAPER_SIZE},
       Outcome{{{kDuplex, 1}, {kPaperId, 1}}, 0, 0}},
      {"source changed to one that leaves a class-2 paper refused",
       {{kDuplex, 1}, {kPaperId, 30}, {kTraySelection, 3}},
       {{kTraySelection, 6}},
       kSizeBox,
       {{{kDuplex, 0}, {kTraySelection, 6}}, 1, IDS_NOT_WITH_PAPER_SIZE},
       Outcome{{{kDuplex, 1}, {kTraySelection, 3}}, 0, 0}},
      {"the printed-on size counts while Print Document On is set",
       {{kDuplex, 1}, {kSecondMediaPaperId, 41}},
       {{kSecondMediaRequest, 1}},
       kSizeBox,
       {{{kDuplex, 0}}, 1, IDS_NOT_WITH_PAPER_SIZE},
       Outcome{{{kDuplex, 1}, {kSecondMediaRequest, 0}}, 0, 0}},
      {"5.0 x 7.5 inches of media class 2 is allowed",
       {{kDuplex, 1}, {kPaperId, kPaper5x75}},
       {},
       std::nullopt,
       {{{kDuplex, 1}}, 0, 0}},
      {"4.9 x 8 inches is refused",
       {{kDuplex, 1}},
       {{kPaperId, kPaper49x8}},
       kSizeBox,
       {{{kDuplex, 0}}, 1, IDS_NOT_WITH_PAPER_SIZE},
       Outcome{{{kDuplex, 1}, {kPaperId, 1}}, 0, 0}},
      {"a forced evaluation asks about a conflict it finds",
       {{kDuplex, 1}, {kPaperId, 9}},
       {},
       kSizeBox,
       {{{kDuplex, 0}}, 1, IDS_NOT_WITH_PAPER_SIZE}},
      {"final size test alone: forced with duplex off",
       {{kPaperId, 8}},
       {},
       std::nullopt,
       {{{kDuplex, 0}}, 1, IDS_NOT_WITH_PAPER_SIZE}},
      {"no size trigger: the size test does not run",
       {{kPaperId, 8}},
       {{kScalePercentage, 90}},
       std::nullopt,
       {{{kDuplex, 0}}, 0, 0}},
      {"duplex switched on with Transparency",
       {{kFirstPageMediaType, 0, "Transparency"}},
       {{kDuplex, 1}},
       kTypeBox,
       {{{kDuplex, 0}}, 1, IDS_NOT_WITH_PAPER_TYPE},
       Outcome{{{kDuplex, 0}}, 1, IDS_NOT_WITH_PAPER_TYPE}},
      {"Labels picked with duplex on",
       {{kDuplex, 1}},
       {{kFirstPageMediaType, 0, "Labels"}},
       kTypeBox,
       {{{kDuplex, 0}, {kFirstPageMediaType, 0, "Labels"}}, 1, IDS_NOT_WITH_PAPER_TYPE},
       Outcome{{{kDuplex, 1}, {kFirstPageMediaType, 0, "Plain"}}, 0, 0}},
      {"final type test alone runs without a trigger",
       {{kFirstPageMediaType, 0, "Labels"}},
       {{kScalePercentage, 90}},
       std::nullopt,
       {{{kDuplex, 0}}, 1, IDS_NOT_WITH_PAPER_TYPE}},
      {"Card Stock may be printed on both sides",
       {{kDuplex, 1}},
       {{kFirstPageMediaType, 0, "Card Stock"}},
       std::nullopt,
       {{{kDuplex, 1}}, 0, 0}},
      // After Cancel the next pass (started by the pair's own change) has no size trigger, so
      // the type test, which always runs, names the type.
      {"the size question comes first: no type question",
       {{kPaperId, 8}, {kFirstPageMediaType, 0, "Transparency"}},
       {{kDuplex, 1}},
       kSizeBox,
       {{{kDuplex, 0}}, 1, IDS_NOT_WITH_PAPER_SIZE},
       Outcome{{{kDuplex, 0}}, 1, IDS_NOT_WITH_PAPER_TYPE}},
  };
  // The tip keys passed here are where each outcome's state and message are read.
  RunTable(rows, One<GDuplexRule>(), kDuplexTipState, kDuplexTipMessage);
}

// SizeAllowsDuplex(size, source) also depends on the input accessory. Paper 30 is allowed from
// sources 3 and 20 only with X5102, not from 6 or 13 or with X5101. Sizes 8, 12, 16 and 41 are
// refused, kPaper5x75 and kPaperBig are allowed, and kPaper49x8 and kPaperClass1 are refused.
TEST_F(GDuplexRuleTest, SizeTest) {
  struct Case {
    std::uint16_t size;
    std::uint16_t source;
    const char* accessory;
    bool allowed;
  };
  const Case cases[] = {
      {8, 6, "", false},
      {12, 3, "", false},
      {16, 6, "", false},
      {1, 6, "", true},
      {6, 5, "", true},
      {17, 6, "", true},
      {21, 6, "", true},
      {22, 6, "", true},
      {23, 6, "", true},
      {27, 6, "", true},
      {39, 6, "", true},
      {40, 6, "", true},
      {42, 6, "", true},
      {43, 6, "", true},
      {44, 6, "", true},
      {41, 3, "", false},
      {30, 3, "", true},
      {30, 6, "", false},
      {30, 20, "X5102", true},
      {30, 20, "X5101", false},
      {30, 13, "X5102", false},
      {kPaper5x75, 6, "", true},
      {kPaper49x8, 6, "", false},
      {kPaperBig, 6, "", true},
      {kPaperClass1, 3, "", false},
  };
  for (const Case& c : cases) {
    // The accessory is applied first and the rule is built afterwards, so each case checks with
    // its own accessory.
    Apply({{kInputAccessory, 0, c.accessory}});
    GDuplexRule rule(session_.get());
    EXPECT_EQ(rule.SizeAllowsDuplex(c.size, c.source), c.allowed)
        << "size " << c.size << " source " << c.source << " " << c.accessory;
  }
}

}  // namespace
}  // namespace vel::test
