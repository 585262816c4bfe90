// GDestinationBinRule: the destination bin against the output accessory (316) and the paper, and
// job retention against the printer hard disk. Its Feature Tip pair is 0x40000037/0x40000038
// (Destination tab).
#pragma once

#include <cstdint>

#include "rw/RWCString.h"
#include "ui/pages/GConflictRule.h"

class GDestinationBinRule : public GConflictRule {
 public:
  using GConflictRule::GConflictRule;

  void Reset() override;
  void Evaluate(const GAttributeList& changed, std::int32_t force) override;

  // Bins 0 to 2 take every size; the accessory's bins take Letter, Legal and A4, and 17, 21, 22,
  // 39 and 40 unless the accessory is "X5105".
  static bool BinRefusesSize(std::uint16_t bin, std::uint16_t size, const RWCString& accessory);
};
