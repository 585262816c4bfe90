// GScalePercentRule and GFitToPaperRule: "% of Normal Size" and "Print Document On" against the
// other layout features (pages per sheet, booklet printing, and each other). Each raises its state
// to 1 with the message of the first test that applies; their Feature Tips are on the Effects tab
// (0x40000022/0x40000023 and 0x40000028/0x40000029).
#pragma once

#include <cstdint>

#include "ui/pages/GConflictRule.h"

class GScalePercentRule : public GConflictRule {
 public:
  using GConflictRule::GConflictRule;
  void Reset() override;
  void Evaluate(const GAttributeList& changed, std::int32_t force) override;
};

class GFitToPaperRule : public GConflictRule {
 public:
  using GConflictRule::GConflictRule;
  void Reset() override;
  void Evaluate(const GAttributeList& changed, std::int32_t force) override;
};
