// The rules that only leave notes for the Feature Tips: the 1200 dpi resolution, the permission
// to save system settings, the paper size printed on another paper, and the state of the
// automatic configuration.
#pragma once

#include <cstdint>

#include "ui/pages/GConflictRule.h"

// 0x40000040 is 1 while both resolutions (322 and 323 in group 249) are 1200 dpi.
class GResolutionRule : public GConflictRule {
 public:
  using GConflictRule::GConflictRule;
  void Reset() override;
  void Evaluate(const GAttributeList& changed, std::int32_t force) override;
};

// 0x4000003D/0x4000003E: 1 with 5137 while the sheet's access bits forbid saving (the Quick Sets
// and save buttons).
class GSystemSettingsRule : public GConflictRule {
 public:
  using GConflictRule::GConflictRule;
  void Reset() override;
  void Evaluate(const GAttributeList& changed, std::int32_t force) override;
};

// 0x4000003A/0x4000003B: 1 with 5301 while "Print Document On" prints on another size than the
// document's (Paper tab).
class GPaperSizeNoteRule : public GConflictRule {
 public:
  using GConflictRule::GConflictRule;
  void Reset() override;
  void Evaluate(const GAttributeList& changed, std::int32_t force) override;
};

// The Configure tab's pairs by the automatic configuration status (313): 0 (no bidirectional
// link) raises 0x40000034 with 5144; 2 (set automatically) writes 5136 to 0x40000032 with both
// states left at 0.
class GAutoConfigRule : public GConflictRule {
 public:
  using GConflictRule::GConflictRule;
  void Reset() override;
  void Evaluate(const GAttributeList& changed, std::int32_t force) override;
};
