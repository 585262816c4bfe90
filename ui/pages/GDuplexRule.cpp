// GDuplexRule: the duplex unit, the size test with its source and the type test.
#include "ui/pages/GDuplexRule.h"

#include <algorithm>

#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"
#include "ui/pages/MediaSize.h"
#include "winnt40/GUISession.h"

using vel::rules::IsOneOf;

void GDuplexRule::Reset() {
  ResetPair(vel::key::kDuplexTipState, vel::key::kDuplexTipMessage);
}

bool GDuplexRule::SizeAllowsDuplex(std::uint16_t size, std::uint16_t source) {
  if (size >= 8 && size <= 16) {
    return false;
  }
  if (IsOneOf(size, {1, 6, 17, 21, 22, 23, 27, 39, 40, 42, 43, 44})) {
    return true;
  }
  if (size == 41 || session_->GetMediaClass(size) != 2) {
    return false;
  }
  if (source == 3 || (source == 20 && Text(vel::key::kInputAccessory) == "X5102")) {
    return true;
  }
  const vel::rules::PaperInches paper = vel::rules::MediaSizeInInches(*session_, size);
  if (!paper.known) {
    return false;
  }
  const double shorter = std::min(paper.width, paper.height);
  const double longer = std::max(paper.width, paper.height);
  return shorter >= 5.0 && longer >= 7.5;
}

void GDuplexRule::Evaluate(const GAttributeList& changed, std::int32_t force) {
  using namespace vel::key;
  if (Value(kDuplexUnitInstalled) == 0) {
    // Without the unit the printer cannot print on both sides: the setting goes off (a record
    // made for another printer may carry it) and the sheet does not offer it.
    RaiseState(kDuplexTipState, 2);
    SetMessage(kDuplexTipMessage, 0);
    if (Value(kDuplex) != 0) {
      Set(kDuplex, 0);
    }
    return;
  }
  std::uint16_t message = 0;
  if (Triggered(changed, force,
                {kDuplex, kPaperId, kTraySelection, kSecondMediaRequest, kSecondMediaPaperId})) {
    if (Value(kDuplex) != 0 && !SizeAllowsDuplex(EffectiveSize(), Value(kTraySelection)) &&
        Ask(IDS_DUPLEX_PAPER_SIZE)) {
      Set(kDuplex, 0);
    }
    if (!SizeAllowsDuplex(EffectiveSize(), Value(kTraySelection))) {
      message = IDS_NOT_WITH_PAPER_SIZE;
    }
  }
  if (message == 0) {
    const auto refused_type = [this] {
      return vel::rules::IsOneOf(Text(kFirstPageMediaType),
                                 {vel::rules::kTransparency, vel::rules::kLabels});
    };
    if (Triggered(changed, force, {kDuplex, kFirstPageMediaType}) && Value(kDuplex) != 0 &&
        refused_type() && Ask(IDS_DUPLEX_PAPER_TYPE)) {
      Set(kDuplex, 0);
    }
    if (refused_type()) {
      message = IDS_NOT_WITH_PAPER_TYPE;
    }
  }
  // The pair was cleared when the notification began; a later pass without the size triggers
  // leaves what an earlier pass reported.
  Raise(kDuplexTipState, kDuplexTipMessage, message);
}
