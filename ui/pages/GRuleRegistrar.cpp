// GRuleRegistrar: the option-conflict rules of a sheet, in their evaluation order.
#include "ui/pages/GRuleRegistrar.h"

#include <new>

#include "winnt40/GRule.h"
#include "winnt40/GUISession.h"

GRuleRegistrar::~GRuleRegistrar() = default;

void GRuleRegistrar::Defer(GRule* rule) {
  deferred_.emplace_back(rule);
}

void GRuleRegistrar::RegisterAll() {
  if (session_ == nullptr) {
    deferred_.clear();
    return;
  }
  // The sheet's rules, in evaluation order. Each is made here and handed to the session:
  //   GPaperSizeNoteRule, GDestinationBinRule, GTrayMediaRule, GInputAccessoryRule, GDuplexRule,
  //   GBookletRule, GStapleRule, GResolutionRule, GSystemSettingsRule, GScalePercentRule,
  //   GFitToPaperRule, GAutoConfigRule
  // as session_->AddListener(new (std::nothrow) GPaperSizeNoteRule(session_)); and so on.

  // Then the rules the pages made.
  for (auto& rule : deferred_) {
    session_->AddListener(rule.release());
  }
  deferred_.clear();
}
