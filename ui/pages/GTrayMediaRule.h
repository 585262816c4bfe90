// GTrayMediaRule: the paper type and size against the paper source. A source that the installed
// accessories no longer offer becomes automatic selection (19); a type or size that the source
// refuses moves the source to Tray 1 (6), after asking when the user changed the paper, and is
// undone with a note when the user changed the tray. Its state is 0x40000042 (Paper tab).
#pragma once

#include <cstdint>

#include "rw/RWCString.h"
#include "ui/pages/GConflictRule.h"

class GTrayMediaRule : public GConflictRule {
 public:
  using GConflictRule::GConflictRule;

  void Reset() override;
  void Evaluate(const GAttributeList& changed, std::int32_t force) override;

  // Sources 1 and 3 refuse "Transparency" and "Labels", 5 "Transparency", 13 and 20 those and
  // "Card Stock"; the others (and every source outside 1 to 20) take any type.
  static bool SourceRefusesType(std::uint16_t source, const RWCString& type);
  // Whether `source` refuses paper `size` with the input accessory (315) installed.
  bool SourceRefusesSize(std::uint16_t source, std::uint16_t size);

 private:
  bool Offered(std::uint16_t source) const;
  // One paper test of the source: with `ask`, a refused paper is told or asked about; then a
  // source that still refuses it becomes Tray 1 and the state 1. Answers whether a box was shown.
  template <typename Refuses>
  bool CheckSource(bool ask, const Refuses& refuses, std::uint32_t tell_id, std::uint32_t ask_id);
};
