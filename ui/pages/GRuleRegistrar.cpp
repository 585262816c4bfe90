// GRuleRegistrar: the option-conflict rules of a sheet, in their evaluation order.
#include "ui/pages/GRuleRegistrar.h"

#include <new>

#include "ui/pages/GBookletRule.h"
#include "ui/pages/GDestinationBinRule.h"
#include "ui/pages/GDuplexRule.h"
#include "ui/pages/GInputAccessoryRule.h"
#include "ui/pages/GStapleRule.h"
#include "ui/pages/GTrayMediaRule.h"
#include "ui/pages/LayoutRules.h"
#include "ui/pages/NoteRules.h"
#include "winnt40/GRule.h"
#include "winnt40/GUISession.h"

// A defaulted destructor is enough because deferred_ holds unique_ptrs. Rules that RegisterAll
// handed over have already been released, so only rules never registered are deleted here.
GRuleRegistrar::~GRuleRegistrar() = default;

void GRuleRegistrar::Defer(GRule* rule) {
  // The raw pointer is wrapped in a unique_ptr, so the registrar owns the rule until RegisterAll
  // hands it to the session.
  deferred_.emplace_back(rule);
}

void GRuleRegistrar::RegisterAll() {
  // Without a session nothing is registered. Clearing deletes the deferred rules rather than
  // leaving them for the destructor.
  if (session_ == nullptr) {
    deferred_.clear();
    return;
  }
  // The sheet's rules, in evaluation order.
  GUISession* session = session_;
  session->AddListener(new (std::nothrow) GPaperSizeNoteRule(session));
  session->AddListener(new (std::nothrow) GDestinationBinRule(session));
  session->AddListener(new (std::nothrow) GTrayMediaRule(session));
  session->AddListener(new (std::nothrow) GInputAccessoryRule(session));
  session->AddListener(new (std::nothrow) GDuplexRule(session));
  session->AddListener(new (std::nothrow) GBookletRule(session));
  session->AddListener(new (std::nothrow) GStapleRule(session));
  session->AddListener(new (std::nothrow) GResolutionRule(session));
  session->AddListener(new (std::nothrow) GSystemSettingsRule(session));
  session->AddListener(new (std::nothrow) GScalePercentRule(session));
  session->AddListener(new (std::nothrow) GFitToPaperRule(session));
  session->AddListener(new (std::nothrow) GAutoConfigRule(session));

  // Then the rules the pages made.
  for (auto& rule : deferred_) {
    // release gives ownership to the session and leaves a null unique_ptr behind, which is why the
    // clear below deletes nothing twice.
    session_->AddListener(rule.release());
  }
  deferred_.clear();
}
