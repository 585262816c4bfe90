// The rule registrar: the sheet's twelve rules in their evaluation order, then the pages-per-sheet
// rule that the Finishing page made.
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "platform/win32/user/prsht.h"
#include "tests/ui/RuleTestSupport.h"
#include "ui/pages/GBookletRule.h"
#include "ui/pages/GDestinationBinRule.h"
#include "ui/pages/GDuplexRule.h"
#include "ui/pages/GInputAccessoryRule.h"
#include "ui/pages/GPagesPerSheetRule.h"
#include "ui/pages/GRuleRegistrar.h"
#include "ui/pages/GStapleRule.h"
#include "ui/pages/GTrayMediaRule.h"
#include "ui/pages/LayoutRules.h"
#include "ui/pages/NoteRules.h"
#include "ui/pages/PageBuilders.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/GPropertyPage.h"

namespace vel::test {
namespace {

using GRuleRegistrarTest = RuleTest;

// Builds the Finishing page through its page builder with the registrar handed in, checks that the
// session still has no listeners, then calls RegisterAll and compares the session's listeners with
// the expected list by dynamic type. Thirteen listeners must come out: the twelve sheet rules in
// evaluation order, then the pages-per-sheet rule. So the rule the page hands over is held back
// and appended after the registrar's own. The entry's lParam points at a GPageRecord because the
// builder is given the PROPSHEETPAGEW entry. The size check is an ASSERT so the loop never reads
// past the expected array.
TEST_F(GRuleRegistrarTest, RulesInTheirOrderThenTheFinishingPagesRule) {
  GRuleRegistrar registrar(session_.get());
  PROPSHEETPAGEW entry{};
  GPageRecord record;
  entry.lParam = reinterpret_cast<LPARAM>(&record);
  const std::unique_ptr<GPropertyPage> finishing(
      vel::pages::BuildFinishingPage({&entry, session_.get(), &registrar}));
  ASSERT_NE(finishing, nullptr);
  EXPECT_TRUE(session_->Listeners().empty());  // deferred until the sheet's rules are in
  registrar.RegisterAll();

  const std::type_info* expected[] = {
      &typeid(GPaperSizeNoteRule),  &typeid(GDestinationBinRule), &typeid(GTrayMediaRule),
      &typeid(GInputAccessoryRule), &typeid(GDuplexRule),         &typeid(GBookletRule),
      &typeid(GStapleRule),         &typeid(GResolutionRule),     &typeid(GSystemSettingsRule),
      &typeid(GScalePercentRule),   &typeid(GFitToPaperRule),     &typeid(GAutoConfigRule),
      &typeid(GPagesPerSheetRule),
  };
  const auto& rules = session_->Listeners();
  ASSERT_EQ(rules.size(), std::size(expected));
  for (std::size_t i = 0; i < rules.size(); ++i) {
    ASSERT_NE(rules[i], nullptr) << i;
    const GRule& rule = *rules[i];
    EXPECT_EQ(typeid(rule), *expected[i]) << i;
  }
}

}  // namespace
}  // namespace vel::test
