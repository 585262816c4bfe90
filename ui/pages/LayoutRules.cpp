// The scale and fit-to-paper rules.
#include "ui/pages/LayoutRules.h"

#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"

// Reset clears the scale tip's state key and its message key together, so each pass starts from no
// conflict on "% of Normal Size".
void GScalePercentRule::Reset() {
  ResetPair(vel::key::kScalePercentTipState, vel::key::kScalePercentTipMessage);
}

// The changed list and force are ignored, so the result depends only on the current values. A
// missing pages-per-sheet value reads as 1.
void GScalePercentRule::Evaluate(const GAttributeList& /*changed*/, std::int32_t /*force*/) {
  using namespace vel::key;
  // The tests run in order and the first that applies wins: pages per sheet 2 with booklet on
  // gives IDS_SET_PAGES_PER_SHEET_TO_1, not IDS_TURN_BOOKLET_OFF.
  const std::uint16_t message = Value(kPagesPerSheet, 1) != 1     ? IDS_SET_PAGES_PER_SHEET_TO_1
                                : Value(kBookletMode) != 0        ? IDS_TURN_BOOKLET_OFF
                                : Value(kSecondMediaRequest) == 1 ? IDS_TURN_PRINT_DOCUMENT_ON_OFF
                                                                  : 0;
  // When no test applies, the message passed is 0.
  Raise(kScalePercentTipState, kScalePercentTipMessage, message);
}

void GFitToPaperRule::Reset() {
  ResetPair(vel::key::kFitToPaperTipState, vel::key::kFitToPaperTipMessage);
}

void GFitToPaperRule::Evaluate(const GAttributeList& /*changed*/, std::int32_t /*force*/) {
  using namespace vel::key;
  // The order is the same as the scale rule's, but the third test is the scale: scale 90 with one
  // page per sheet and booklet off gives IDS_SET_SCALE_TO_100. A missing scale counts as 100.
  const std::uint16_t message = Value(kPagesPerSheet, 1) != 1         ? IDS_SET_PAGES_PER_SHEET_TO_1
                                : Value(kBookletMode) != 0            ? IDS_TURN_BOOKLET_OFF
                                : Value(kScalePercentage, 100) != 100 ? IDS_SET_SCALE_TO_100
                                                                      : 0;
  Raise(kFitToPaperTipState, kFitToPaperTipMessage, message);
}
