// The check-box family: one numeric setting per box.
#include "ui/pages/GCheckBoxWrapper.h"

#include "framework/core/FrameworkIds.h"
#include "platform/win32/user/winuser.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"

// Only a click on this wrapper's own box is taken: the box's new state goes to the binding through
// Read, and 1 tells the caller the message was handled.
std::int32_t GCheckBoxWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM /*lparam*/) {
  if (message != WM_COMMAND || LOWORD(wparam) != BoxId() || HIWORD(wparam) != BN_CLICKED) {
    return 0;
  }
  Read();
  return 1;
}

void GCheckBoxWrapper::Display(std::int32_t force) {
  // Without force the box is redrawn only while the binding reports a pending change, so repeated
  // unforced displays leave the control alone.
  if (force == 0 && !Binding()->HasChanged()) {
    return;
  }
  // The box shows checked only when the stored value equals the checked value; any other stored
  // value, including one that is neither value, shows unchecked.
  CheckDlgButton(window_, BoxId(), Box()->IsChecked() ? BST_CHECKED : BST_UNCHECKED);
}

void GCheckBoxWrapper::Read() {
  Box()->SetChecked(IsDlgButtonChecked(window_, BoxId()) == BST_CHECKED);
}

void GCheckBoxWrapper::UpdateState() {
  SetState(Binding()->GetState());
}

GTrueTypeBitmapsBinding::GTrueTypeBitmapsBinding(GUISession* session)
    : GCheckBoxBinding(session, vel::key::kTrueTypeAsBitmaps, 1, 0) {}

GScalePatternsBinding::GScalePatternsBinding(GUISession* session)
    : GCheckBoxBinding(session, vel::key::kScalePatterns, 1, 0) {}

// Checked writes 2 and unchecked writes 1, so a stored 0 is a third case that the box itself never
// writes.
GOptimizeForSpeedBinding::GOptimizeForSpeedBinding(GUISession* session)
    : GCheckBoxBinding(session, vel::key::kOptimizeForSpeed, 2, 1) {}

std::int32_t GOptimizeForSpeedBinding::GetState() {
  // A stored 0 hides the box; any nonzero value enables it.
  return GetValue() == 0 ? kHidden : kEnabled;
}

void GOptimizeForSpeedBinding::SetChecked(bool checked) {
  // With a stored 0 a click writes nothing, so the 0 is never replaced from the box.
  if (GetValue() != 0) {
    GCheckBoxBinding::SetChecked(checked);
  }
}

GEnvelopeFeederBinding::GEnvelopeFeederBinding(GUISession* session)
    : GCheckBoxBinding(session, vel::key::kEnvelopeFeeder, 1, 0) {}

GReplicorEnabledBinding::GReplicorEnabledBinding(GUISession* session)
    : GCheckBoxBinding(session, vel::key::kDeviceMakesCopies, 1, 0) {}

void GReplicorEnabledBinding::SetChecked(bool checked) {
  GCheckBoxBinding::SetChecked(checked);
  (void)session_->GetSettings().SetValue(vel::key::kCollate, checked ? 1 : 0);
}

GDuplexUnitBinding::GDuplexUnitBinding(GUISession* session)
    : GCheckBoxBinding(session, vel::key::kDuplexUnitInstalled, 1, 0) {}

GPrinterHardDiskBinding::GPrinterHardDiskBinding(GUISession* session)
    : GCheckBoxBinding(session, vel::key::kPrinterHardDisk, 1, 0) {}

std::int32_t GPrinterHardDiskBinding::SetValue(std::uint16_t value) {
  // The work space is rewritten only on a real change, so storing the same disk state again keeps
  // a work space the user typed. For example, 0 to 1 writes 1157 to 307 first and then 1 to 239.
  if (value != GetValue()) {
    (void)session_->GetSettings().SetValue(
        vel::key::kDriverWorkSpace, value != 0 ? kWorkSpaceWithDisk : kWorkSpaceWithoutDisk);
  }
  return GCheckBoxBinding::SetValue(value);
}

void GPrinterHardDiskBinding::SetWorkSpaceFromDisk() {
  (void)session_->GetSettings().SetValue(
      vel::key::kDriverWorkSpace, GetValue() != 0 ? kWorkSpaceWithDisk : kWorkSpaceWithoutDisk);
}

GFontDimmBinding::GFontDimmBinding(GUISession* session)
    : GCheckBoxBinding(session, vel::key::kFontDimm, 1, 0) {}

std::int32_t GFontDimmBinding::GetState() {
  // Enabled only for a slot value of exactly 1; a missing slot reads as 0 and hides the box.
  return session_->GetConfiguration().ValueOr(vel::key::kFontDimmSlot, 0) == 1 ? kEnabled
                                                                                : kHidden;
}

void GFontDimmWrapper::Display(std::int32_t force) {
  // A hidden box is neither drawn nor read, so its stored value stays as it is while hidden.
  if (Binding()->GetState() != GBinding::kHidden) {
    GCheckBoxWrapper::Display(force);
  }
}

void GFontDimmWrapper::Read() {
  if (Binding()->GetState() != GBinding::kHidden) {
    GCheckBoxWrapper::Read();
  }
}
