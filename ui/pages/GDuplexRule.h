// GDuplexRule: "Print on Both Sides" against the duplex unit, the paper size with its source, and
// the paper type. Its Feature Tip pair is 0x4000001C/0x4000001D (Finishing tab).
#pragma once

#include <cstdint>

#include "ui/pages/GConflictRule.h"

class GDuplexRule : public GConflictRule {
 public:
  using GConflictRule::GConflictRule;

  void Reset() override;
  void Evaluate(const GAttributeList& changed, std::int32_t force) override;

  // Whether paper `size` may be printed on both sides from `source`. Envelopes (8 to 16) and 41
  // never; the standard office sizes always; any other paper only when it is of media class 2 and
  // either comes from source 3, from source 20 of the "X5102" tray, or is at least 5 by 7.5 inches.
  bool SizeAllowsDuplex(std::uint16_t size, std::uint16_t source);
};
