// GStapleRule: Staple against the stapler, the destination bin, the paper size and the paper
// type. Staple and the stapler's bin follow each other (bin 3, or the booklet maker's bin 4 with
// "KBM-20"); with the booklet maker the rule also writes the output-bin process line that goes
// with the job (240). Its Feature Tip pair is 0x4000002E/0x4000002F (Finishing tab).
#pragma once

#include <cstdint>

#include "ui/pages/GConflictRule.h"

class GStapleRule : public GConflictRule {
 public:
  using GConflictRule::GConflictRule;

  void Reset() override;
  void Evaluate(const GAttributeList& changed, std::int32_t force) override;

  // The PJL lines of key 240: stapling in the booklet maker, and not.
  static constexpr char kStapleProcess[] = "@PJL SET OUTBINPROCESS =0 \r\n";
  static constexpr char kNoStapleProcess[] = "@PJL SET OUTBINPROCESS =1 \r\n";

 private:
  void CoupleBinAndStaple(const GAttributeList& changed);
  // Staple off by a paper check, with the stapler bin left for the top bin.
  void TurnStapleOff();
};
