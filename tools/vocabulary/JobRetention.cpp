// The job retention modes.
#include "tools/vocabulary/JobRetention.h"

namespace vel::vocabulary {

const std::vector<RetentionModeName>& RetentionModes() {
  // Built once on the first call and returned by reference, so references to its entries stay
  // valid until the program ends.
  static const std::vector<RetentionModeName> modes = {
      {"quick-copy", "QuickCopy", "Quick Copy"},
      {"proof-and-hold", "ProofAndHold", "Proof and Hold"},
      {"stored", "Stored", "Stored Job"},
      {"private", "Private", "Private Job"}};
  return modes;
}

}  // namespace vel::vocabulary
