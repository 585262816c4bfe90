// GBookletRule: what booklet printing needs, and the booklet maker in use.
#include <gtest/gtest.h>

#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"
#include "tests/ui/RuleTestSupport.h"
#include "ui/pages/GBookletRule.h"

namespace vel::test {
namespace {

using namespace vel::key;
using GBookletRuleTest = RuleTest;

// Each row gives a description, the settings stored first, the change made, the message box
// expected (or none) and the outcome. The outcome is the values checked plus the tip state and tip
// message. RunTable runs GBookletRule alone and reads the tip from kBookletTipState and
// kBookletTipMessage.
TEST_F(GBookletRuleTest, Table) {
  // Without the duplex unit the tip state is 2: a requested booklet is refused with a box, and one
  // already stored is switched off together with kDuplex, silently. Rows with several conflicts
  // show the order of the checks. Scale 90 together with pages per sheet 4 names the scale. Staple
  // together with pages per sheet 4 names staple. Pages per sheet 2 together with Print Document
  // On names pages per sheet. Print Document On together with paper 6 names Print Document On. A
  // refused request leaves kBookletMode 0, while a booklet that a later paper change refuses is
  // switched off and sets kDuplex 2. kBookletMakerInUse follows output bin 4 only with the KBM-20
  // accessory, and is left alone without the unit.
  const std::vector<RuleRow> rows = {
      {"chosen without the duplex unit: refused with the reason, nothing else changes",
       {{kDuplexUnitInstalled, 0}, {kDuplex, 1}},
       {{kBookletMode, 1}},
       Box{IDS_BOOKLET_NEEDS_DUPLEX_UNIT, 0x40},
       {{{kBookletMode, 0}, {kDuplex, 1}, {kBookletMakerInUse, 0}}, 2, 0}},
      {"a record's booklet without the duplex unit: off, and two-sided printing off",
       {{kDuplexUnitInstalled, 0}, {kDuplex, 1}, {kBookletMode, 1}},
       {},
       std::nullopt,
       {{{kBookletMode, 0}, {kDuplex, 0}}, 2, 0}},
      {"duplex off: the marker without text, booklet off, duplex stays off",
       {},
       {{kBookletMode, 1}},
       std::nullopt,
       {{{kBookletMode, 0}, {kDuplex, 0}}, 1, IDS_NO_TIP}},
      {"% of Normal Size first",
       {{kDuplex, 1}, {kScalePercentage, 90}, {kPagesPerSheet, 4}},
       {{kBookletMode, 2}},
       Box{IDS_SET_SCALE_TO_100, 0x40},
       {{{kBookletMode, 0}, {kDuplex, 1}}, 1, IDS_SET_SCALE_TO_100}},
      {"Staple without the booklet maker",
       {{kDuplex, 1}, {kStapling, 1}, {kPagesPerSheet, 4}},
       {{kBookletMode, 1}},
       Box{IDS_TURN_STAPLE_OFF, 0x40},
       {{{kBookletMode, 0}, {kDuplex, 1}}, 1, IDS_TURN_STAPLE_OFF}},
      {"Staple with the booklet maker is fine",
       {{kDuplex, 1}, {kStapling, 1}, {kOutputAccessory, 0, "KBM-20"}},
       {{kBookletMode, 1}},
       std::nullopt,
       {{{kBookletMode, 1}, {kDuplex, 1}}, 0, 0}},
      {"pages per sheet",
       {{kDuplex, 1}, {kPagesPerSheet, 2}, {kSecondMediaRequest, 1}},
       {{kBookletMode, 1}},
       Box{IDS_SET_PAGES_PER_SHEET_TO_1, 0x40},
       {{{kBookletMode, 0}, {kDuplex, 1}}, 1, IDS_SET_PAGES_PER_SHEET_TO_1}},
      {"Print Document On",
       {{kDuplex, 1}, {kSecondMediaRequest, 1}, {kPaperId, 6}},
       {{kBookletMode, 1}},
       Box{IDS_TURN_PRINT_DOCUMENT_ON_OFF, 0x40},
       {{{kBookletMode, 0}}, 1, IDS_TURN_PRINT_DOCUMENT_ON_OFF}},
      {"Legal is not a booklet size",
       {{kDuplex, 1}, {kPaperId, 6}},
       {{kBookletMode, 1}},
       Box{IDS_SET_LETTER_OR_A4, 0x40},
       {{{kBookletMode, 0}, {kDuplex, 1}}, 1, IDS_SET_LETTER_OR_A4}},
      {"a booklet that the paper then refuses: off, two-sided printing long-edge",
       {{kDuplex, 1}, {kBookletMode, 1}},
       {{kPaperId, 6}},
       std::nullopt,
       {{{kBookletMode, 0}, {kDuplex, 2}}, 1, IDS_SET_LETTER_OR_A4}},
      {"A4 with duplex: booklet stays on",
       {{kDuplex, 1}, {kPaperId, 23}},
       {{kBookletMode, 1}},
       std::nullopt,
       {{{kBookletMode, 1}, {kDuplex, 1}}, 0, 0}},
      {"a message with booklet off changes nothing else",
       {{kDuplex, 1}, {kPaperId, 6}},
       {},
       std::nullopt,
       {{{kBookletMode, 0}, {kDuplex, 1}}, 1, IDS_SET_LETTER_OR_A4}},
      {"the booklet maker's bin: 288 = 1",
       {{kDuplex, 1}, {kOutputAccessory, 0, "KBM-20"}},
       {{kOutputBin, 4}},
       std::nullopt,
       {{{kBookletMakerInUse, 1}}, 0, 0}},
      {"the booklet maker, another bin: 288 = 0",
       {{kDuplex, 1}, {kOutputAccessory, 0, "KBM-20"}, {kBookletMakerInUse, 1}},
       {{kOutputBin, 2}},
       std::nullopt,
       {{{kBookletMakerInUse, 0}}, 0, 0}},
      {"bin 4 of another accessory: 288 = 0",
       {{kDuplex, 1}, {kOutputAccessory, 0, "X5108"}, {kBookletMakerInUse, 1}},
       {{kOutputBin, 4}},
       std::nullopt,
       {{{kBookletMakerInUse, 0}}, 0, 0}},
      {"without the unit 288 is left alone",
       {{kDuplexUnitInstalled, 0}, {kOutputAccessory, 0, "X5108"}, {kBookletMakerInUse, 1}},
       {{kOutputBin, 4}},
       std::nullopt,
       {{{kBookletMakerInUse, 1}}, 2, 0}},
  };
  // The tip keys passed here are where the outcome's state and message are read.
  RunTable(rows, One<GBookletRule>(), kBookletTipState, kBookletTipMessage);
}

}  // namespace
}  // namespace vel::test
