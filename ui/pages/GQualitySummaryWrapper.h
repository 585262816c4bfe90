// GQualitySummaryWrapper: the read-only summary text 9002 of the Print Quality Details dialog,
// which names the print-quality state of its binding (0 Best Quality, 1 600 dpi, else Custom).
#pragma once

#include <cstdint>

#include "winnt40/GBinding.h"
#include "winnt40/GWrapper.h"

class GQualitySummaryWrapper : public GWrapper {
 public:
  // Texts of the states, at most this many characters.
  static constexpr int kTextCapacity = 128;

  // `binding`: the print-quality binding, whose value is the state (taken over).
  GQualitySummaryWrapper(const GItemEntry* table, GBinding* binding) : GWrapper(table, binding) {}

  std::int32_t HandleMessage(UINT, WPARAM, LPARAM) override { return 0; }
  void Display(std::int32_t force) override;
  void Read() override {}
  void UpdateState() override { SetState(Binding()->GetState()); }
};
