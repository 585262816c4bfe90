// GBookletRule: Booklet Printing against the duplex unit and the layout, size and finishing
// settings it needs. A booklet the user chooses that the printer cannot make is refused with the
// reason (the tell form, which undoes the choice and what came with it); one that arrives
// otherwise is switched off, leaving duplex on, long-edge, when the duplex unit is installed and
// off without it. When a change of another setting by the user ends a booklet (Staple, pages per
// sheet, two-sided printing unticked, the scale, "Print Document On"), the user is asked first,
// once per notification (the ask form: Cancel undoes the change and the booklet stays); a record
// that arrives with a booklet it cannot have loses it without a question. With the unit installed
// the rule also says whether the booklet maker is in use (288). Its Feature Tip pair is
// 0x40000025/0x40000026 (Finishing tab).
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
  // True when the current update changed Booklet Printing from a booklet.
  bool BookletWasOn() const;

  // The question of this notification was asked; this rule switched a booklet off in it.
  bool asked_ = false;
  bool switched_off_ = false;
};
