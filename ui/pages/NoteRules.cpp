// The resolution, system settings, paper size note and automatic configuration rules.
#include "ui/pages/NoteRules.h"

#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"
#include "winnt40/GUISession.h"

void GResolutionRule::Reset() {
  // This rule has only a state key and no message key.
  ClearState(vel::key::kResolutionState);
}

void GResolutionRule::Evaluate(const GAttributeList& /*changed*/, std::int32_t /*force*/) {
  // When the page start group cannot be entered, the ref is replaced by an empty one. The
  // resolution is then not read from the top level.
  GSettingsRef resolution = Settings();
  if (resolution.Descend(vel::key::kPageStartGroup) == 0) {
    resolution = GSettingsRef();
  }
  // Both axes must be 1200, and a missing axis counts as 600, so 1200 by 600 raises nothing.
  // Evaluate never lowers the state; only Reset does.
  if (resolution.ValueOr(vel::key::kResolutionX, 600) == 1200 &&
      resolution.ValueOr(vel::key::kResolutionY, 600) == 1200) {
    RaiseState(vel::key::kResolutionState, 1);
  }
}

void GSystemSettingsRule::Reset() {
  ResetPair(vel::key::kSystemSettingsTipState, vel::key::kSystemSettingsTipMessage);
}

void GSystemSettingsRule::Evaluate(const GAttributeList& /*changed*/, std::int32_t /*force*/) {
  // Any nonzero access bit raises the note. Zero resets the pair here in Evaluate itself.
  if (session_->GetAccessBits() != 0) {
    Raise(vel::key::kSystemSettingsTipState, vel::key::kSystemSettingsTipMessage,
          IDS_NO_SYSTEM_SETTINGS_ACCESS);
  } else {
    ResetPair(vel::key::kSystemSettingsTipState, vel::key::kSystemSettingsTipMessage);
  }
}

void GPaperSizeNoteRule::Reset() {
  ResetPair(vel::key::kPaperSizeNoteTipState, vel::key::kPaperSizeNoteTipMessage);
}

void GPaperSizeNoteRule::Evaluate(const GAttributeList& /*changed*/, std::int32_t /*force*/) {
  using namespace vel::key;
  // Evaluated at every pass, whatever changed.
  if (Value(kSecondMediaRequest) == 1 && Value(kPaperId) != Value(kSecondMediaPaperId)) {
    Raise(kPaperSizeNoteTipState, kPaperSizeNoteTipMessage, IDS_PRINTED_ON_OTHER_SIZE);
  }
}

void GAutoConfigRule::Reset() {
  ResetPair(vel::key::kPaperHandlingTipState, vel::key::kPaperHandlingTipMessage);
  // Both pairs are reset because Evaluate may touch either one.
  ResetPair(vel::key::kAutoConfigTipState, vel::key::kAutoConfigTipMessage);
}

void GAutoConfigRule::Evaluate(const GAttributeList& /*changed*/, std::int32_t /*force*/) {
  using namespace vel::key;
  // Status 0 raises the automatic configuration tip. Status 2 writes only the paper handling
  // message and raises no state. Any other status leaves both pairs reset.
  switch (Value(kStatusAgentAvailable)) {
    case 0:
      Raise(kAutoConfigTipState, kAutoConfigTipMessage, IDS_NO_BIDIRECTIONAL_LINK);
      break;
    case 2:
      SetMessage(kPaperHandlingTipMessage, IDS_SET_AUTOMATICALLY);
      break;
    default:
      break;
  }
}
