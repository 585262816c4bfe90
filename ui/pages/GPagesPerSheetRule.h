// GPagesPerSheetRule: Pages per Sheet against "% of Normal Size", booklet printing and "Print
// Document On" (Feature Tip pair 0x4000001F/0x40000020), and the layout of the Finishing tab's
// pages-per-sheet group, which sits lower while the stapler's Staple box is shown above it.
#pragma once

#include <cstdint>

#include "ui/pages/GConflictRule.h"

class GPropertyPage;

class GPagesPerSheetRule : public GConflictRule {
 public:
  // `page` is the Finishing page whose items the rule places (not owned; may be null).
  GPagesPerSheetRule(GUISession* session, GPropertyPage* page)
      : GConflictRule(session), page_(page) {}

  void Reset() override;
  void Evaluate(const GAttributeList& changed, std::int32_t force) override;

 private:
  void LayOut();

  GPropertyPage* page_;
};
