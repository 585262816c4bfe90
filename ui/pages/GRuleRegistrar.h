// GRuleRegistrar: registers the option-conflict rules of a sheet with its session once the pages
// are built. The sheet's own rules go first, in their evaluation order; rules that a page builder
// made for its page (the pages-per-sheet rule of the Finishing page) follow in the order they were
// made.
#pragma once

#include <memory>
#include <vector>

#include "winnt40/GRule.h"

class GUISession;

class GRuleRegistrar {
 public:
  explicit GRuleRegistrar(GUISession* session) : session_(session) {}
  GRuleRegistrar(const GRuleRegistrar&) = delete;
  GRuleRegistrar& operator=(const GRuleRegistrar&) = delete;
  // Deletes the deferred rules that were never registered.
  ~GRuleRegistrar();

  // Keeps a rule that a page made until RegisterAll (null is kept too, as the session keeps it).
  void Defer(GRule* rule);
  // The sheet's rules in their order, then the deferred ones; the session takes them over. A rule
  // whose allocation fails is added as null.
  void RegisterAll();

 private:
  GUISession* session_;
  std::vector<std::unique_ptr<GRule>> deferred_;
};
