// GInputAccessoryRule: the sources the installed accessories leave, and the paper source check
// that follows the list.
#include <gtest/gtest.h>

#include "framework/core/ForEachChild.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GState.h"
#include "tests/ui/RuleTestSupport.h"
#include "ui/pages/GInputAccessoryRule.h"
#include "ui/pages/GTrayMediaRule.h"

namespace vel::test {
namespace {

using namespace vel::key;
using GInputAccessoryRuleTest = RuleTest;

// StoredList returns the keys of the children under kOfferedSources in their stored order, read as
// source ids.
std::vector<std::uint16_t> StoredList(GUISession& session) {
  std::vector<std::uint16_t> ids;
  vel::ForEachChild(session.FindUIStateItem(kOfferedSources), [&ids](GBaseObject* child) {
    ids.push_back(static_cast<std::uint16_t>(child->GetKey()));
    return true;
  });
  return ids;
}

// StoredListCount counts kOfferedSources entries directly under UIState, so a list stored a second
// time, instead of updated, shows as 2.
int StoredListCount(GUISession& session) {
  int count = 0;
  vel::ForEachChild(session.UIState(), [&count](GBaseObject* child) {
    count += child->GetKey() == kOfferedSources ? 1 : 0;
    return true;
  });
  return count;
}

// Without an accessory the offered sources are 1, 3, 6, 18 and 19, plus 5 with the envelope
// feeder. X5101 adds 13, and X5102 adds 13 and 20. The FEEDSPIRE models add 13 and then 20 up to
// 21, 22, 24 or 25 by model, and an unknown name gets every source through 26.
TEST_F(GInputAccessoryRuleTest, OfferedSourcesPerAccessory) {
  struct Case {
    const char* accessory;
    std::uint16_t envelope_feeder;
    std::vector<std::uint16_t> offered;
  };
  const Case cases[] = {
      {"", 1, {1, 3, 5, 6, 18, 19}},
      {"", 0, {1, 3, 6, 18, 19}},
      {"X5101", 1, {1, 3, 5, 6, 13, 18, 19}},
      {"X5102", 0, {1, 3, 6, 13, 18, 19, 20}},
      {"FEEDSPIRE 3-BIN", 1, {1, 3, 5, 6, 13, 18, 19, 20, 21}},
      {"FEEDSPIRE 4-BIN", 1, {1, 3, 5, 6, 13, 18, 19, 20, 21, 22}},
      {"FEEDSPIRE 6-BIN", 1, {1, 3, 5, 6, 13, 18, 19, 20, 21, 22, 23, 24}},
      {"FEEDSPIRE 7-BIN", 1, {1, 3, 5, 6, 13, 18, 19, 20, 21, 22, 23, 24, 25}},
      {"SOMETHING NEW", 1, {1, 3, 5, 6, 13, 18, 19, 20, 21, 22, 23, 24, 25, 26}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accessory);
    Apply({{kInputAccessory, 0, c.accessory}, {kEnvelopeFeeder, c.envelope_feeder}});
    session_->AddListener(new GInputAccessoryRule(session_.get()));
    // The rule is added after the settings are applied and is then notified with 1, as in the
    // first-show test below.
    session_->Notify(1);
    EXPECT_EQ(StoredList(*session_), c.offered);
    // A new session is made after each case, so the next case does not start with this case's
    // listener or stored list.
    MakeSession();
  }
}

// The 7-BIN list has 13 entries. Switching to X5101 inside an update must narrow that same entry
// to 7 sources, not add a second one.
TEST_F(GInputAccessoryRuleTest, StoredListIsUpdatedInPlace) {
  session_->AddListener(new GInputAccessoryRule(session_.get()));
  Apply({{kInputAccessory, 0, "FEEDSPIRE 7-BIN"}});
  session_->Notify(1);
  ASSERT_EQ(StoredList(*session_).size(), 13U);
  session_->BeginUpdate(kUpdateWindow);
  Apply({{kInputAccessory, 0, "X5101"}});
  session_->Notify(0);
  (void)session_->EndUpdate();
  EXPECT_EQ(StoredList(*session_), (std::vector<std::uint16_t>{1, 3, 5, 6, 13, 18, 19}));
  EXPECT_EQ(StoredListCount(*session_), 1);
}

// The tray rule runs before the list is narrowed; the narrowed list is announced, so the next
// pass moves a source that is no longer offered to automatic selection.
TEST_F(GInputAccessoryRuleTest, SourceNoLongerOfferedBecomesAutomaticSelection) {
  session_->AddListener(new GTrayMediaRule(session_.get()));
  session_->AddListener(new GInputAccessoryRule(session_.get()));
  Apply({{kInputAccessory, 0, "FEEDSPIRE 6-BIN"}, {kTraySelection, 24}});
  session_->Notify(1);
  ASSERT_EQ(session_->GetSettings().ValueOr(kTraySelection, 0), 24);

  session_->BeginUpdate(kUpdateWindow);
  Apply({{kInputAccessory, 0, "FEEDSPIRE 3-BIN"}});
  session_->Notify(0);
  (void)session_->EndUpdate();
  // Source 24 is not in the 3-BIN list, so the next pass moves it to 19, the automatic selection,
  // and the stored list shrinks to nine entries.
  EXPECT_EQ(session_->GetSettings().ValueOr(kTraySelection, 0), 19);
  EXPECT_EQ(StoredList(*session_), (std::vector<std::uint16_t>{1, 3, 5, 6, 13, 18, 19, 20, 21}));
}

// Source 22 is missing from X5101's list, so the first evaluation moves the tray selection to 19.
TEST_F(GInputAccessoryRuleTest, FirstShowMovesASourceTheAccessoriesDoNotHave) {
  session_->AddListener(new GTrayMediaRule(session_.get()));
  session_->AddListener(new GInputAccessoryRule(session_.get()));
  Apply({{kInputAccessory, 0, "X5101"}, {kTraySelection, 22}});
  session_->Notify(1);
  EXPECT_EQ(session_->GetSettings().ValueOr(kTraySelection, 0), 19);
}

// Source 5 is offered only while the envelope feeder is present. Removing the feeder in an update
// drops 5 from the list, and the tray selection moves to 19.
TEST_F(GInputAccessoryRuleTest, EnvelopeFeederRemovedMovesSource5) {
  session_->AddListener(new GTrayMediaRule(session_.get()));
  session_->AddListener(new GInputAccessoryRule(session_.get()));
  Apply({{kTraySelection, 5}, {kPaperId, 8}});
  session_->Notify(1);
  ASSERT_EQ(session_->GetSettings().ValueOr(kTraySelection, 0), 5);
  session_->BeginUpdate(kUpdateWindow);
  Apply({{kEnvelopeFeeder, 0}});
  session_->Notify(0);
  (void)session_->EndUpdate();
  EXPECT_EQ(session_->GetSettings().ValueOr(kTraySelection, 0), 19);
}

// Without the printer's list there is nothing to narrow: no list is stored, and the tray rule,
// finding none, keeps the source.
TEST_F(GInputAccessoryRuleTest, NoSourceListOfThePrinterStoresNoList) {
  // Removing kPaperSources leaves the rule with nothing to narrow. Source 22 therefore stays, even
  // though no accessory is applied.
  delete configuration_->RemoveByKey(kPaperSources);
  session_->AddListener(new GTrayMediaRule(session_.get()));
  session_->AddListener(new GInputAccessoryRule(session_.get()));
  Apply({{kTraySelection, 22}});
  session_->Notify(1);
  EXPECT_EQ(session_->FindUIStateItem(kOfferedSources), nullptr);
  EXPECT_EQ(session_->GetSettings().ValueOr(kTraySelection, 0), 22);
}

}  // namespace
}  // namespace vel::test
