// GBookletRule: Booklet Printing against the duplex unit and the layout, size and finishing
// settings it needs. A conflict switches booklet printing off (leaving duplex on, long-edge); with
// the unit installed the rule also says whether the booklet maker is in use (288). Its Feature Tip
// pair is 0x40000025/0x40000026 (Finishing tab).
#pragma once

#include <cstdint>

#include "ui/pages/GConflictRule.h"

class GBookletRule : public GConflictRule {
 public:
  using GConflictRule::GConflictRule;

  void Reset() override;
  void Evaluate(const GAttributeList& changed, std::int32_t force) override;

 private:
  // The first message that applies with the unit installed, 0 when none.
  std::uint16_t FirstMessage() const;
};
