// The rule base: state keys in the UI-state group and a rule's corrections in the next pass.
#include <gtest/gtest.h>

#include "tests/winnt40/UiTestPrinter.h"
#include "winnt40/GSettingsRef.h"

namespace vel::test {
namespace {

using GRuleTest = UiSessionTest;

// Drives a scripted rule against the fixture's UI session. RaiseState writes a UI-state key only
// when the new value is higher than the stored one, and ClearState zeroes the key, creating it if
// it is missing. A correction that a rule writes while it evaluates reaches the listeners in the
// following pass, not the current one.
constexpr std::uint32_t kState = 0x4000001C;

TEST_F(GRuleTest, RaiseStateNeverLowers) {
  ScriptedRule rule(session_.get());
  GSettingsRef state = session_->GetUIState();
  rule.RaiseState(kState, 2);  // missing: added
  // The fallback 9 would show through if the key were absent, so reading 2 proves that the first
  // raise created the key.
  EXPECT_EQ(state.ValueOr(kState, 9), 2);
  rule.RaiseState(kState, 1);
  EXPECT_EQ(state.ValueOr(kState, 9), 2);
  rule.ClearState(kState);
  EXPECT_EQ(state.ValueOr(kState, 9), 0);
  rule.RaiseState(kState, 1);
  EXPECT_EQ(state.ValueOr(kState, 9), 1);
}

TEST_F(GRuleTest, ClearStateOfAMissingKeyCreatesIt) {
  ScriptedRule rule(session_.get());
  rule.ClearState(0x40000025);
  std::uint16_t value = 9;
  EXPECT_EQ(session_->GetUIState().GetValue(0x40000025, &value), 1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(rule.Query(1), 0);
}

TEST_F(GRuleTest, CorrectionComesBackInTheNextPass) {
  auto* rule = new ScriptedRule(session_.get());
  session_->AddListener(rule);
  rule->on_evaluate = [](ScriptedRule& self, const GAttributeList& changed) {
    // The write to 258 differs from the stored value, so a second pass follows that carries only
    // 258. The rule is reset once for the whole notification, not once per pass.
    if (ListHasKey(changed, 260)) {
      (void)self.Session()->GetSettings().SetValue(253, 0);  // equal: no pass
      (void)self.Session()->GetSettings().SetValue(258, 19);
    }
  };
  ASSERT_EQ(session_->GetSettings().SetValue(260, 23), 1);
  session_->Notify(0);
  ASSERT_EQ(rule->seen.size(), 2U);
  EXPECT_EQ(rule->seen[0], GAttributeList{260});
  EXPECT_EQ(rule->seen[1], GAttributeList{258});
  EXPECT_EQ(rule->resets, 1);
}

}  // namespace
}  // namespace vel::test
