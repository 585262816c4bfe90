// GBookletRule: what booklet printing needs.
#include "ui/pages/GBookletRule.h"

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttribute.h"
#include "framework/core/SettingRead.h"
#include "resources/ResourceIds.h"
#include "winnt40/GUISession.h"

void GBookletRule::Reset() {
  ResetPair(vel::key::kBookletTipState, vel::key::kBookletTipMessage);
  asked_ = false;
  switched_off_ = false;
}

bool GBookletRule::BookletWasOn() const {
  for (const GUISession::ChangeRecord& record : session_->Changes()) {
    if (record.key == vel::key::kBookletMode) {
      std::int32_t before = 0;
      return vel::ReadSetting(record.before.get(), before) && before != 0;
    }
  }
  return false;
}

std::uint16_t GBookletRule::FirstMessage() const {
  using namespace vel::key;
  if (Value(kDuplex) == 0) {
    return IDS_NO_TIP;
  }
  if (Value(kScalePercentage, 100) != 100) {
    return IDS_SET_SCALE_TO_100;
  }
  if (!(Text(kOutputAccessory) == "KBM-20") && Value(kStapling) == 1) {
    return IDS_TURN_STAPLE_OFF;
  }
  if (Value(kPagesPerSheet, 1) != 1) {
    return IDS_SET_PAGES_PER_SHEET_TO_1;
  }
  if (Value(kSecondMediaRequest) == 1) {
    return IDS_TURN_PRINT_DOCUMENT_ON_OFF;
  }
  if (!vel::rules::IsOneOf(Value(kPaperId), {1, 23})) {
    return IDS_SET_LETTER_OR_A4;
  }
  return 0;
}

void GBookletRule::Evaluate(const GAttributeList& /*changed*/, std::int32_t /*force*/) {
  using namespace vel::key;
  const bool installed = Value(kDuplexUnitInstalled) == 1;
  std::uint16_t message = installed ? FirstMessage() : 0;
  // A booklet the user asks for in this update that the printer cannot make now is refused with
  // the reason, and the whole choice undone: the booklet entry had also turned two-sided printing
  // on, which must not stay behind on its own (least of all without a duplex unit).
  if ((!installed || message != 0) && Value(kBookletMode) != 0 && Changed(kBookletMode)) {
    const std::uint16_t reason = installed ? message : IDS_BOOKLET_NEEDS_DUPLEX_UNIT;
    if (reason != IDS_NO_TIP) {
      Tell(reason);
      message = installed ? FirstMessage() : 0;
    }
  }
  // A booklet chosen before, that a change of another setting in this update ends (Staple, pages
  // per sheet, the scale, "Print Document On"), is not dropped without a word: the user is asked,
  // and Cancel undoes the change. Unticking two-sided printing takes the booklet off on its way
  // (its binding does), so there the booklet was on before the update and this rule did not end
  // it. Two-sided printing or the paper changed by another rule was asked about by that rule.
  const bool ended_here = message != 0 && Value(kBookletMode) != 0 && !Changed(kBookletMode) &&
                          (Changed(kStapling) || Changed(kPagesPerSheet) ||
                           Changed(kScalePercentage) || Changed(kSecondMediaRequest));
  const bool ended_by_duplex = !switched_off_ && Changed(kDuplex) && Value(kDuplex) == 0 &&
                               Value(kBookletMode) == 0 && Changed(kBookletMode) &&
                               BookletWasOn();
  if (installed && !asked_ && (ended_here || ended_by_duplex)) {
    asked_ = true;
    if (!Ask(IDS_BOOKLET_TURNED_OFF)) {
      message = FirstMessage();
    }
  }
  const std::uint16_t state = !installed ? 2 : message != 0 ? 1 : 0;
  if (state == 0) {
    ResetPair(kBookletTipState, kBookletTipMessage);
  } else {
    RaiseState(kBookletTipState, state);
    if (message != 0) {
      SetMessage(kBookletTipMessage, message);
    }
    if (Value(kBookletMode) != 0) {
      switched_off_ = true;
      Set(kBookletMode, 0);
      // Two-sided printing stays on as the ordinary long-edge kind, but only on a printer that
      // can print on both sides.
      if (Value(kDuplex) != 0) {
        Set(kDuplex, installed ? 2 : 0);
      }
    }
  }
  if (installed) {
    const bool maker = Text(kOutputAccessory) == "KBM-20" && Value(kOutputBin) == 4;
    Set(kBookletMakerInUse, maker ? 1 : 0);
  }
}
