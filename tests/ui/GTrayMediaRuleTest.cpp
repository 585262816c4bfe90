// GTrayMediaRule: the type and size of the paper against its source, and the sources offered.
#include <gtest/gtest.h>

#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"
#include "tests/ui/RuleTestSupport.h"
#include "ui/pages/GTrayMediaRule.h"

namespace vel::test {
namespace {

using namespace vel::key;
using GTrayMediaRuleTest = RuleTest;

// Checks GTrayMediaRule through a table of starting settings, changes, expected box and outcomes,
// then probes its two conflict tests directly. SourceRefusesType is called statically with a
// source number and a media type string. SourceRefusesSize is a member whose answers for the same
// source and size change with the input accessory set in the session. In the table the type
// conflict is judged before the size conflict. A refused source pick ends with the source that
// stood before it, such as 19, rather than source 6.
TEST_F(GTrayMediaRuleTest, Table) {
  // The "final" rows change only the scale, which is no trigger. The type test still fires and
  // moves source 20 with Labels to 6. The size test leaves source 1 with size 8 alone unless the
  // row applies no changes at all.
  const std::vector<RuleRow> rows = {
      {"Transparency with Tray 1 shows nothing",
       {},
       {{kFirstPageMediaType, 0, "Transparency"}},
       std::nullopt,
       {{{kTraySelection, 6}}, 0}},
      {"Transparency picked with source 1 moves the source to Tray 1",
       {{kTraySelection, 1}},
       {{kFirstPageMediaType, 0, "Transparency"}},
       Box{IDS_TYPE_NEEDS_TRAY_1, 0x41},
       {{{kTraySelection, 6}, {kFirstPageMediaType, 0, "Transparency"}}, 1},
       Outcome{{{kTraySelection, 1}, {kFirstPageMediaType, 0, "Plain"}}, 0}},
      {"a tray that refuses the type is put back",
       {{kFirstPageMediaType, 0, "Transparency"}},
       {{kTraySelection, 1}},
       Box{IDS_TRAY_REFUSES_TYPE, 0x40},
       {{{kTraySelection, 6}, {kFirstPageMediaType, 0, "Transparency"}}, 0}},
      // The tell form undoes the pick: the tray chosen before comes back, not Tray 1.
      {"a refusing tray picked over automatic selection: the previous source comes back",
       {{kTraySelection, 19}, {kFirstPageMediaType, 0, "Transparency"}},
       {{kTraySelection, 1}},
       Box{IDS_TRAY_REFUSES_TYPE, 0x40},
       {{{kTraySelection, 19}, {kFirstPageMediaType, 0, "Transparency"}}, 0}},
      {"Card Stock in optional tray 13 is refused",
       {{kTraySelection, 13}},
       {{kFirstPageMediaType, 0, "Card Stock"}},
       Box{IDS_TYPE_NEEDS_TRAY_1, 0x41},
       {{{kTraySelection, 6}}, 1},
       Outcome{{{kTraySelection, 13}, {kFirstPageMediaType, 0, "Plain"}}, 0}},
      {"Labels from the Envelope Feeder are taken",
       {{kTraySelection, 5}, {kPaperId, 8}},
       {{kFirstPageMediaType, 0, "Labels"}},
       std::nullopt,
       {{{kTraySelection, 5}}, 0}},
      {"final type test alone, without a trigger",
       {{kTraySelection, 20}, {kFirstPageMediaType, 0, "Labels"}},
       {{kScalePercentage, 90}},
       std::nullopt,
       {{{kTraySelection, 6}}, 1}},
      {"Letter picked for the Envelope Feeder moves the source to Tray 1",
       {{kTraySelection, 5}, {kPaperId, 8}},
       {{kPaperId, 1}},
       Box{IDS_SIZE_NEEDS_TRAY_1, 0x41},
       {{{kTraySelection, 6}, {kPaperId, 1}}, 1},
       Outcome{{{kTraySelection, 5}, {kPaperId, 8}}, 0}},
      {"the Envelope Feeder picked for Letter is put back",
       {},
       {{kTraySelection, 5}},
       Box{IDS_TRAY_REFUSES_SIZE, 0x40},
       {{{kTraySelection, 6}}, 0}},
      {"the Envelope Feeder picked over automatic selection for Letter goes back to it",
       {{kTraySelection, 19}},
       {{kTraySelection, 5}},
       Box{IDS_TRAY_REFUSES_SIZE, 0x40},
       {{{kTraySelection, 19}, {kPaperId, 1}}, 0}},
      {"the printed-on size counts",
       {{kTraySelection, 1}, {kSecondMediaPaperId, 21}},
       {{kSecondMediaRequest, 1}},
       Box{IDS_SIZE_NEEDS_TRAY_1, 0x41},
       {{{kTraySelection, 6}}, 1},
       Outcome{{{kTraySelection, 1}, {kSecondMediaRequest, 0}}, 0}},
      {"final size test only with its triggers",
       {{kTraySelection, 1}, {kPaperId, 8}},
       {{kScalePercentage, 90}},
       std::nullopt,
       {{{kTraySelection, 1}}, 0}},
      {"final size test when forced",
       {{kTraySelection, 1}, {kPaperId, 8}},
       {},
       Box{IDS_SIZE_NEEDS_TRAY_1, 0x41},
       {{{kTraySelection, 6}}, 1}},
      {"the type question comes first",
       {{kTraySelection, 1}, {kPaperId, 8}},
       {{kFirstPageMediaType, 0, "Labels"}},
       Box{IDS_TYPE_NEEDS_TRAY_1, 0x41},
       {{{kTraySelection, 6}}, 1},
       Outcome{{{kTraySelection, 1}, {kFirstPageMediaType, 0, "Plain"}}, 0}},
  };
  // The message key is passed as zero, so only the tray-media state key is compared and each
  // outcome's single number is the expected state.
  RunTable(rows, One<GTrayMediaRule>(), kTrayMediaState, 0);
}

// Matching is exact and case-sensitive: "transparency" in lower case passes source 1, which
// refuses "Transparency".
TEST_F(GTrayMediaRuleTest, TypeConflicts) {
  struct Case {
    std::uint16_t source;
    const char* type;
    bool refused;
  };
  // Source 1 refuses Transparency and Labels and takes Card Stock and Plain. Source 5 refuses
  // Transparency but takes Labels, and source 13 refuses Card Stock.
  const Case cases[] = {
      {1, "Transparency", true},  {1, "Labels", true},        {1, "Card Stock", false},
      {3, "Labels", true},        {5, "Transparency", true},  {5, "Labels", false},
      {6, "Transparency", false}, {18, "Labels", false},      {19, "Card Stock", false},
      {13, "Card Stock", true},   {20, "Transparency", true}, {21, "Labels", false},
      {2, "Transparency", false}, {24, "Card Stock", false},  {1, "Plain", false},
      {1, "transparency", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GTrayMediaRule::SourceRefusesType(c.source, c.type), c.refused)
        << c.source << " " << c.type;
  }
}

TEST_F(GTrayMediaRuleTest, SizeConflictsPerSourceAndAccessory) {
  struct Case {
    const char* accessory;
    std::uint16_t source;
    std::uint16_t size;
    bool refused;
  };
  // With no accessory source 13 takes size 8. Under the first listed accessory it refuses 8 and
  // takes 21, and under the second it refuses 21 instead, so the accessory decides which sizes the
  // optional sources take.
  const Case cases[] = {
      {"", 1, 1, false},
      {"", 1, 39, false},
      {"", 1, 21, true},
      {"", 3, 22, false},
      {"", 3, 8, true},
      {"", 3, 30, false},  // media class 2
      {"", 5, 8, false},
      {"", 5, 41, false},
      {"", 5, 9, true},
      {"", 5, 1, true},
      {"", 6, 8, false},
      {"", 18, 9, false},
      {"", 19, 41, false},
      {"", 13, 8, false},  // no accessory: anything else takes all
      {"X5101", 13, 21, false},
      {"X5101", 13, 8, true},
      {"X5101", 20, 8, false},
      {"X5102", 13, 21, true},
      {"X5102", 13, 39, false},
      {"X5102", 20, 21, false},
      {"X5102", 20, 8, true},
      {"X5102", 20, 30, false},  // as source 3
      {"X5102", 21, 8, false},
      {"FEEDSPIRE 4-BIN", 13, 21, false},
      {"FEEDSPIRE 4-BIN", 22, 39, true},
      {"FEEDSPIRE 6-BIN", 24, 8, true},
      {"FEEDSPIRE 6-BIN", 1, 21, true},  // source 1 keeps its own list
      {"FEEDSPIRE 3-BIN", 21, 8, false},
      {"FEEDSPIRE 7-BIN", 25, 9, false},
  };
  // One rule object serves every case, and its answers follow each Apply of the input accessory.
  // So the rule reads the accessory from the session when asked rather than keeping it from
  // construction.
  GTrayMediaRule rule(session_.get());
  for (const Case& c : cases) {
    Apply({{kInputAccessory, 0, c.accessory}});
    EXPECT_EQ(rule.SourceRefusesSize(c.source, c.size), c.refused)
        << c.accessory << " source " << c.source << " size " << c.size;
  }
}

}  // namespace
}  // namespace vel::test
