// GBookletRule: Booklet Printing against the duplex unit and the layout, size and finishing
// settings it needs. A booklet the user chooses that the printer cannot make is refused with the
// reason (the tell form, which undoes the choice and what came with it); one that arrives
// otherwise (a record, another setting changed) is switched off, leaving duplex on, long-edge,
// when the duplex unit is installed and off without it. With the unit installed the rule also says
// whether the booklet maker is in use (288). Its Feature Tip pair is 0x40000025/0x40000026
// (Finishing tab).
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
