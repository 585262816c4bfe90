// The layout rules (scale, fit to paper, pages per sheet) and the note rules (resolution, system
// settings, paper size note, automatic configuration).
#include <gtest/gtest.h>

#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"
#include "tests/ui/RuleTestSupport.h"
#include "ui/pages/GPagesPerSheetRule.h"
#include "ui/pages/LayoutRules.h"
#include "ui/pages/NoteRules.h"
#include "winnt40/GSettingsRef.h"

namespace vel::test {
namespace {

using namespace vel::key;
using LayoutRulesTest = RuleTest;
using NoteRulesTest = RuleTest;

// Tests the three layout rules, each of which reports the first other layout feature in its way,
// and the four note rules, which set a tip state and message. Forced builds a row with no changes
// and no box that expects only a state and a message. So each such row checks the rule's verdict
// on its starting settings alone. Where several conflicts are present at once, the expected
// message shows the order in which each rule tries them. The note tests that read session data
// rebuild the session for each case with MakeSession.
RuleRow Forced(const char* name, Settings before, std::uint16_t state, std::uint16_t message) {
  return {name, std::move(before), {}, std::nullopt, {{}, state, message}};
}

// The scale rule tries pages per sheet, then booklet, then Print Document On. The second row holds
// both pages per sheet and booklet and expects the pages-per-sheet message.
TEST_F(LayoutRulesTest, ScalePercent) {
  RunTable(
      {Forced("nothing", {}, 0, 0),
       Forced("pages per sheet first", {{kPagesPerSheet, 2}, {kBookletMode, 1}}, 1,
              IDS_SET_PAGES_PER_SHEET_TO_1),
       Forced("booklet", {{kBookletMode, 1}, {kSecondMediaRequest, 1}}, 1, IDS_TURN_BOOKLET_OFF),
       Forced("print document on", {{kSecondMediaRequest, 1}}, 1, IDS_TURN_PRINT_DOCUMENT_ON_OFF),
       Forced("its own setting is no conflict", {{kScalePercentage, 90}}, 0, 0)},
      One<GScalePercentRule>(), kScalePercentTipState, kScalePercentTipMessage);
}

// Fit to paper tries pages per sheet, then booklet, then a scale other than 100, here 90.
TEST_F(LayoutRulesTest, FitToPaper) {
  RunTable({Forced("nothing", {}, 0, 0),
            Forced("pages per sheet first", {{kPagesPerSheet, 4}, {kScalePercentage, 90}}, 1,
                   IDS_SET_PAGES_PER_SHEET_TO_1),
            Forced("booklet", {{kBookletMode, 3}, {kScalePercentage, 90}}, 1, IDS_TURN_BOOKLET_OFF),
            Forced("% of normal size", {{kScalePercentage, 90}}, 1, IDS_SET_SCALE_TO_100),
            Forced("its own setting is no conflict", {{kSecondMediaRequest, 1}}, 0, 0)},
           One<GFitToPaperRule>(), kFitToPaperTipState, kFitToPaperTipMessage);
}

TEST_F(LayoutRulesTest, PagesPerSheet) {
  // Built by hand because the constructor takes a second argument, passed as null here.
  const RuleMaker make = [](GUISession& session) {
    session.AddListener(new GPagesPerSheetRule(&session, nullptr));
  };
  RunTable(
      {Forced("nothing", {}, 0, 0),
       Forced("% of normal size first", {{kScalePercentage, 90}, {kBookletMode, 1}}, 1,
              IDS_SET_SCALE_TO_100),
       Forced("booklet", {{kBookletMode, 1}, {kSecondMediaRequest, 1}}, 1, IDS_TURN_BOOKLET_OFF),
       Forced("print document on", {{kSecondMediaRequest, 1}}, 1, IDS_TURN_PRINT_DOCUMENT_ON_OFF),
       Forced("its own setting is no conflict", {{kPagesPerSheet, 4}}, 0, 0)},
      make, kPagesPerSheetTipState, kPagesPerSheetTipMessage);
}

// Each layout rule names what is in its way: 4 pages per sheet at 90 % gives the Finishing tab
// "% of Normal Size" and the Effects tab "Pages Per Sheet".
TEST_F(LayoutRulesTest, EachRuleReportsTheOtherFeature) {
  session_->AddListener(new GScalePercentRule(session_.get()));
  session_->AddListener(new GFitToPaperRule(session_.get()));
  session_->AddListener(new GPagesPerSheetRule(session_.get(), nullptr));
  session_->BeginUpdate(kUpdateWindow);
  Apply({{kPagesPerSheet, 4}, {kScalePercentage, 90}});
  session_->Notify(0);
  (void)session_->EndUpdate();
  EXPECT_EQ(UIValue(kPagesPerSheetTipMessage), IDS_SET_SCALE_TO_100);
  EXPECT_EQ(UIValue(kScalePercentTipMessage), IDS_SET_PAGES_PER_SHEET_TO_1);
  EXPECT_EQ(UIValue(kFitToPaperTipMessage), IDS_SET_PAGES_PER_SHEET_TO_1);
  EXPECT_EQ(UIValue(kPagesPerSheetTipState), 1);
  EXPECT_EQ(UIValue(kScalePercentTipState), 1);
}

TEST_F(NoteRulesTest, Resolution) {
  struct Case {
    std::uint16_t x;
    std::uint16_t y;
    std::uint16_t state;
  };
  // Only 1200 by 1200 sets the state; either axis at 600 leaves it 0.
  for (const Case& c :
       {Case{1200, 1200, 1}, Case{1200, 600, 0}, Case{600, 1200, 0}, Case{600, 600, 0}}) {
    // A fresh session per case, so the resolution values set below are the only ones the rule
    // sees.
    MakeSession();
    GSettingsRef group = session_->GetSettings();
    // The resolution keys are set inside the page-start group, not at the top level of the
    // settings.
    ASSERT_EQ(group.Descend(kPageStartGroup), 1);
    ASSERT_EQ(group.SetValue(kResolutionX, c.x), 1);
    ASSERT_EQ(group.SetValue(kResolutionY, c.y), 1);
    session_->AddListener(new GResolutionRule(session_.get()));
    session_->Notify(1);
    EXPECT_EQ(UIValue(kResolutionState), c.state) << c.x << " x " << c.y;
  }
}

TEST_F(NoteRulesTest, SystemSettingsFollowTheAccessBits) {
  for (const std::uint32_t bits : {0U, 1U, 2U, 3U}) {
    // Set before MakeSession so the new session starts with these access bits. Any non-zero value,
    // 1, 2 or 3, gives state 1 and the no-access message.
    data_.permissions = bits;
    MakeSession();
    session_->AddListener(new GSystemSettingsRule(session_.get()));
    session_->Notify(1);
    EXPECT_EQ(UIValue(kSystemSettingsTipState), bits != 0 ? 1 : 0) << bits;
    EXPECT_EQ(UIValue(kSystemSettingsTipMessage), bits != 0 ? IDS_NO_SYSTEM_SETTINGS_ACCESS : 0)
        << bits;
  }
}

TEST_F(NoteRulesTest, PaperSizeNote) {
  // The note shows when Print Document On is on and its paper differs from the paper size. Paper
  // 23 with the paper size left unset gives state 1, and 6 against 6 gives 0. The fourth row shows
  // that a Duplex change alone still evaluates it.
  const std::vector<RuleRow> rows = {
      {"printed on another size",
       {{kSecondMediaPaperId, 23}},
       {{kSecondMediaRequest, 1}},
       std::nullopt,
       {{}, 1, IDS_PRINTED_ON_OTHER_SIZE}},
      {"printed on its own size",
       {{kSecondMediaRequest, 1}, {kSecondMediaPaperId, 6}},
       {{kPaperId, 6}},
       std::nullopt,
       {{}, 0, 0}},
      {"Print Document On off",
       {{kSecondMediaPaperId, 23}},
       {{kPaperId, 6}},
       std::nullopt,
       {{}, 0, 0}},
      {"evaluated whatever changed",
       {{kSecondMediaRequest, 1}, {kSecondMediaPaperId, 23}},
       {{kDuplex, 1}},
       std::nullopt,
       {{}, 1, IDS_PRINTED_ON_OTHER_SIZE}},
  };
  RunTable(rows, One<GPaperSizeNoteRule>(), kPaperSizeNoteTipState, kPaperSizeNoteTipMessage);
}

TEST_F(NoteRulesTest, AutoConfig) {
  struct Case {
    std::uint16_t status;
    std::uint16_t paper_handling_message;
    std::uint16_t auto_config_state;
    std::uint16_t auto_config_message;
  };
  // Status 0 puts the missing-link message on the automatic configuration tip. Status 2 puts the
  // set-automatically message on the paper handling tip, whose state stays 0 in all four cases.
  // Statuses 1 and 3 leave both tips clear.
  for (const Case& c : {Case{0, 0, 1, IDS_NO_BIDIRECTIONAL_LINK}, Case{1, 0, 0, 0},
                        Case{2, IDS_SET_AUTOMATICALLY, 0, 0}, Case{3, 0, 0, 0}}) {
    MakeSession();
    Apply({{kStatusAgentAvailable, c.status}});
    session_->AddListener(new GAutoConfigRule(session_.get()));
    session_->Notify(1);
    EXPECT_EQ(UIValue(kPaperHandlingTipState), 0) << c.status;
    EXPECT_EQ(UIValue(kPaperHandlingTipMessage), c.paper_handling_message) << c.status;
    EXPECT_EQ(UIValue(kAutoConfigTipState), c.auto_config_state) << c.status;
    EXPECT_EQ(UIValue(kAutoConfigTipMessage), c.auto_config_message) << c.status;
  }
}

}  // namespace
}  // namespace vel::test
