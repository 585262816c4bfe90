// GInputAccessoryRule: the paper sources that the installed accessories leave. It narrows the
// printer's sources (configuration list 81) by the Envelope Feeder (275) and the input accessory
// (315) and keeps the result in the UI state as 0x40000048, the list the Paper tab offers. It
// shows no message and moves no source itself.
//
// A change of the list is announced as a change of the settings, so that the paper source check
// of the next pass sees a source that is no longer offered.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/pages/GConflictRule.h"

class GInputAccessoryRule : public GConflictRule {
 public:
  using GConflictRule::GConflictRule;

  void Reset() override {}
  void Evaluate(const GAttributeList& changed, std::int32_t force) override;

  // The printer's sources (copied into the UI state by SetEnumSelection of 81) that the
  // accessories leave, in the printer's order.
  std::vector<std::uint16_t> OfferedSources();

  // The sources of the stored list 0x40000048, whose entries are keyed by the source ids; false
  // (and nothing added) while the UI state holds no such list.
  static bool StoredSources(GUISession& session, std::vector<std::uint16_t>* sources);
};
