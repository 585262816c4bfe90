// The rules together, registered in their order: a correction by one rule is seen by the rules
// after it in the same pass and by every rule in the next pass.
#include <gtest/gtest.h>

#include "framework/core/FrameworkIds.h"
#include "platform/win32/user/ScriptedUser.h"
#include "resources/ResourceIds.h"
#include "tests/ui/RuleTestSupport.h"
#include "ui/pages/GBookletRule.h"
#include "ui/pages/GDestinationBinRule.h"
#include "ui/pages/GDuplexRule.h"
#include "ui/pages/GInputAccessoryRule.h"
#include "ui/pages/GPagesPerSheetRule.h"
#include "ui/pages/GStapleRule.h"
#include "ui/pages/GTrayMediaRule.h"
#include "ui/pages/LayoutRules.h"
#include "ui/pages/NoteRules.h"
#include "winnt40/PageUtilities.h"

namespace vel::test {
namespace {

using namespace vel::key;

class RuleCascadeTest : public RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    Register();
  }

  // The rules in their registration order.
  void Register() {
    GUISession* session = session_.get();
    session->AddListener(new GPaperSizeNoteRule(session));
    session->AddListener(new GDestinationBinRule(session));
    session->AddListener(new GTrayMediaRule(session));
    session->AddListener(new GInputAccessoryRule(session));
    session->AddListener(new GDuplexRule(session));
    session->AddListener(new GBookletRule(session));
    session->AddListener(new GStapleRule(session));
    session->AddListener(new GResolutionRule(session));
    session->AddListener(new GSystemSettingsRule(session));
    session->AddListener(new GScalePercentRule(session));
    session->AddListener(new GFitToPaperRule(session));
    session->AddListener(new GAutoConfigRule(session));
    session->AddListener(new GPagesPerSheetRule(session, nullptr));
  }

  void Expect(platform::ScriptedUser& user, std::uint32_t text_id, int answer) {
    user.ExpectMessageBox(LoadResourceString(text_id), LoadResourceString(IDS_INCOMPATIBLE_OPTIONS),
                          0x41, answer);
  }

  void Change(const Settings& change) {
    session_->BeginUpdate(kUpdateWindow);
    Apply(change);
    session_->Notify(0);
    (void)session_->EndUpdate();
  }
};

// The staple rule moves the bin to the booklet maker's bin after the booklet rule ran; the next
// pass tells the booklet rule that the booklet maker is in use.
TEST_F(RuleCascadeTest, BinMovedByStapleReachesTheBookletRuleInTheNextPass) {
  Apply({{kOutputAccessory, 0, "KBM-20"}, {kDuplex, 1}});
  platform::ScriptedUser user;
  Change({{kStapling, 1}});
  EXPECT_TRUE(user.errors().empty());
  ExpectSettings({{kOutputBin, 4},
                  {kBookletMakerInUse, 1},
                  {kOutBinProcess, 0, "@PJL SET OUTBINPROCESS =0 \r\n"}});
}

// Duplex switched off by the duplex rule is seen by the booklet rule later in the same pass.
TEST_F(RuleCascadeTest, EnvelopeWithBookletAndDuplex) {
  for (const int answer : {1, 2}) {
    SCOPED_TRACE(answer == 1 ? "OK" : "Cancel");
    ResetSettings();
    Register();
    Apply({{kDuplex, 1}, {kBookletMode, 1}});
    platform::ScriptedUser user;
    Expect(user, IDS_DUPLEX_PAPER_SIZE, answer);
    Change({{kPaperId, 8}});
    EXPECT_EQ(user.PendingMessageBoxes(), 0U);
    EXPECT_TRUE(user.errors().empty());
    if (answer == 1) {
      ExpectSettings({{kPaperId, 8}, {kDuplex, 0}, {kBookletMode, 0}});
      EXPECT_EQ(UIValue(kDuplexTipMessage), IDS_NOT_WITH_PAPER_SIZE);
      EXPECT_EQ(UIValue(kBookletTipMessage), IDS_NO_TIP);
    } else {
      ExpectSettings({{kPaperId, 1}, {kDuplex, 1}, {kBookletMode, 1}});
      EXPECT_EQ(UIValue(kDuplexTipState), 0);
      EXPECT_EQ(UIValue(kBookletTipState), 0);
    }
  }
}

// One change, three rules asking in their order: the destination bin rule, the tray rule, then
// the staple rule (whose coupling first moved the bin back to the stapler).
TEST_F(RuleCascadeTest, LabelsAskEachRuleInTurn) {
  Apply({{kOutputAccessory, 0, "X5108"},
         {kTraySelection, 1},
         {kStapling, 1},
         {kOutputBin, 3},
         {kDuplex, 1},
         {kPaperId, 23}});
  platform::ScriptedUser user;
  Expect(user, IDS_BIN_NEEDS_TOP_FOR_TYPE, 1);
  Expect(user, IDS_TYPE_NEEDS_TRAY_1, 1);
  Expect(user, IDS_DUPLEX_PAPER_TYPE, 1);
  Expect(user, IDS_STAPLE_PAPER_TYPE, 1);
  Change({{kFirstPageMediaType, 0, "Labels"}});
  EXPECT_EQ(user.PendingMessageBoxes(), 0U);
  EXPECT_TRUE(user.errors().empty()) << (user.errors().empty() ? "" : user.errors().front());
  ExpectSettings({{kOutputBin, 1}, {kTraySelection, 6}, {kStapling, 0}, {kDuplex, 0}});
  EXPECT_EQ(UIValue(kDestinationBinTipMessage), IDS_BIN_REFUSES_TYPE);
  EXPECT_EQ(UIValue(kTrayMediaState), 1);
  EXPECT_EQ(UIValue(kStapleTipMessage), IDS_STAPLE_REFUSES_TYPE);
  EXPECT_EQ(UIValue(kDuplexTipMessage), IDS_NOT_WITH_PAPER_TYPE);
}

// Cancel at the first question undoes the change: no rule after it asks.
TEST_F(RuleCascadeTest, CancelUndoesTheChangeForTheLaterRules) {
  Apply({{kOutputAccessory, 0, "X5108"}, {kTraySelection, 1}, {kStapling, 1}, {kOutputBin, 3}});
  platform::ScriptedUser user;
  Expect(user, IDS_BIN_NEEDS_TOP_FOR_TYPE, 2);
  Change({{kFirstPageMediaType, 0, "Labels"}});
  EXPECT_EQ(user.PendingMessageBoxes(), 0U);
  EXPECT_TRUE(user.errors().empty()) << (user.errors().empty() ? "" : user.errors().front());
  ExpectSettings(
      {{kFirstPageMediaType, 0, "Plain"}, {kOutputBin, 3}, {kTraySelection, 1}, {kStapling, 1}});
}

// Booklet switched off by the booklet rule: the scale and pages-per-sheet rules after it in the
// same pass see it off.
TEST_F(RuleCascadeTest, BookletSwitchedOffIsNoLayoutConflict) {
  Apply({{kBookletMode, 1}});
  session_->Notify(1);
  ExpectSettings({{kBookletMode, 0}});
  EXPECT_EQ(UIValue(kBookletTipMessage), IDS_NO_TIP);
  EXPECT_EQ(UIValue(kScalePercentTipState), 0);
  EXPECT_EQ(UIValue(kPagesPerSheetTipState), 0);
  EXPECT_EQ(UIValue(kFitToPaperTipState), 0);
}

// A forced evaluation is one pass's matter: on the first show a duplex conflict asks once, and the
// next pass (run because other rules wrote meanwhile) does not ask again after Cancel.
TEST_F(RuleCascadeTest, ForcedEvaluationAsksOnceWhateverTheAnswer) {
  for (const int answer : {1, 2}) {
    SCOPED_TRACE(answer == 1 ? "OK" : "Cancel");
    ResetSettings();
    Register();
    Apply({{kDuplex, 1}, {kPaperId, 8}});
    platform::ScriptedUser user;
    Expect(user, IDS_DUPLEX_PAPER_SIZE, answer);
    session_->BeginUpdate(kUpdateWindow);
    session_->Notify(1);
    (void)session_->EndUpdate();
    EXPECT_EQ(user.PendingMessageBoxes(), 0U);
    EXPECT_TRUE(user.errors().empty()) << (user.errors().empty() ? "" : user.errors().front());
    ExpectSettings({{kPaperId, 8}, {kDuplex, static_cast<std::uint16_t>(answer == 1 ? 0 : 1)}});
    EXPECT_EQ(UIValue(kDuplexTipMessage), IDS_NOT_WITH_PAPER_SIZE);
  }
}

}  // namespace
}  // namespace vel::test
