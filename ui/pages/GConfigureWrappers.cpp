// The driver work space, Update Now and the compression radios.
#include "ui/pages/GConfigureWrappers.h"

#include <algorithm>
#include <string>

#include "framework/core/FrameworkIds.h"
#include "platform/win32/profile.h"
#include "platform/win32/user/commctrl.h"
#include "platform/win32/user/prsht.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "ui/pages/GCheckBoxWrapper.h"
#include "ui/pages/WorkSpaceText.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace {

// The locale's decimal separator: one character of the profile's "intl" "sDecimal".
char16_t DecimalSeparator() {
  // Room for one separator character and the terminator; a longer profile value is cut to its
  // first character.
  char16_t buffer[2] = {};
  (void)GetProfileStringW(u"intl", u"sDecimal", u".", buffer, 2);
  // An empty profile value falls back to a point.
  return buffer[0] != 0 ? buffer[0] : u'.';
}

}  // namespace

// ---- driver work space ---------------------------------------------------------------------

GDriverWorkSpaceBinding::GDriverWorkSpaceBinding(GUISession* session)
    : GRangeBinding(session, vel::key::kDriverWorkSpace, vel::key::kDeviceMemory) {}

bool GDriverWorkSpaceBinding::HasChanged() {
  // A disk change counts as a work space change because GPrinterHardDiskBinding::SetValue rewrites
  // 307 with it; this makes the edit redraw after the disk box is clicked.
  return GRangeBinding::HasChanged() ||
         session_->GetSettings().HasChanged(vel::key::kPrinterHardDisk);
}

GDriverWorkSpaceWrapper::GDriverWorkSpaceWrapper(const GItemEntry* table,
                                                 GDriverWorkSpaceBinding* binding)
    : GWrapper(table, binding),
      maximum_(binding->GetMaximum()),
      minimum_(binding->GetMinimum()),
      step_(binding->GetStep()) {}

void GDriverWorkSpaceWrapper::InitControls() {
  // UDM_SETRANGE takes the upper limit in the low word and the lower limit in the high word, so
  // the maximum goes first.
  SendDlgItemMessageW(window_, static_cast<int>(GetItemId(1)), UDM_SETRANGE, 0,
                      MAKELONG(static_cast<WORD>(maximum_), static_cast<WORD>(minimum_)));
  // The edit's limit matches the buffer in Typed, which holds that many characters plus the
  // terminator.
  SendDlgItemMessageW(window_, static_cast<int>(GetItemId(0)), EM_LIMITTEXT,
                      vel::kWorkSpaceTextLimit, 0);
}

std::int32_t GDriverWorkSpaceWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND) {
    if (LOWORD(wparam) == GetItemId(0) && HIWORD(wparam) == EN_CHANGE) {
      // Each change of the text is reported to refusal_, and the message is left unanswered (0).
      refusal_.TextChanged();
      return 0;
    }
    if (LOWORD(wparam) != GetItemId(0) || HIWORD(wparam) != EN_KILLFOCUS) {
      return 0;
    }
    // A work space out of the range, or no number, is refused with the range and stays typed.
    if (TypedIsRefused()) {
      SayRange();
      // Told records that the range box was shown, so KeepsPageOpen does not show it a second time
      // for the same refusal.
      refusal_.Told();
      return 0;
    }
    Read();
    return 1;
  }
  if (message == WM_NOTIFY) {
    const auto* change = reinterpret_cast<const NMUPDOWN*>(lparam);
    // Only the shared header is read here, so this test holds for any notification. The value is
    // stored when the page is left without leaving the edit; an unreadable text or an unchanged
    // value writes nothing, and a refused text is left to KeepsPageOpen.
    if (change != nullptr && change->hdr.code == static_cast<UINT>(PSN_KILLACTIVE)) {
      // Typed and never left: read as the page closes (a refused text keeps it open).
      const std::optional<std::int32_t> typed = Typed();
      if (!typed || *typed == WorkSpace()->GetValue()) {
        return 0;
      }
      (void)WorkSpace()->SetValue(static_cast<std::uint16_t>(*typed));
      return 1;
    }
    // Only the position change of this wrapper's own up-down is taken.
    if (change == nullptr || change->hdr.code != UDN_DELTAPOS ||
        change->hdr.idFrom != GetItemId(1)) {
      return 0;
    }
    Step(change->iDelta);
    return 1;
  }
  if (message == WM_VSCROLL) {
    // The message is not checked for its sender, and 0 leaves it to the other handlers.
    SendDlgItemMessageW(window_, static_cast<int>(GetItemId(0)), EM_SETSEL, 0, 0);
  }
  return 0;
}

void GDriverWorkSpaceWrapper::Step(int delta) {
  std::int32_t value = WorkSpace()->GetValue();
  // Only the sign of the delta counts: any positive delta is one step up, and zero or a negative
  // delta is one step down.
  value += delta > 0 ? step_ : -step_;
  // The arrows stop at the ends of the range; a value outside it (a hand-edited store) comes in.
  value = std::clamp<std::int32_t>(value, minimum_, maximum_);
  (void)WorkSpace()->SetValue(static_cast<std::uint16_t>(value));
}

void GDriverWorkSpaceWrapper::Display(std::int32_t force) {
  if (force == 0 && !WorkSpace()->HasChanged()) {
    return;
  }
  // The text is rebuilt from the stored hundredths and the current locale separator each time.
  vel::SetDlgItemTextIfChanged(window_, static_cast<int>(GetItemId(0)),
                               vel::FormatWorkSpace(WorkSpace()->GetValue(), DecimalSeparator()));
}

std::optional<std::int32_t> GDriverWorkSpaceWrapper::Typed() const {
  char16_t text[vel::kWorkSpaceTextLimit + 1] = {};
  (void)GetDlgItemTextW(window_, static_cast<int>(GetItemId(0)), text,
                        static_cast<int>(vel::kWorkSpaceTextLimit + 1));
  // Below the range's minimum nothing is a work space: the minimum less one says "none".
  const std::int32_t none = std::int32_t{minimum_} - 1;
  const std::int32_t value = vel::ParseWorkSpace(text, DecimalSeparator(), minimum_, maximum_, none);
  if (value == none) {
    return std::nullopt;
  }
  return value;
}

bool GDriverWorkSpaceWrapper::TypedIsRefused() const {
  // A stored value outside the range (a hand-edited store) is refused as well: it is shown as it
  // is and not stored back unless it is corrected.
  return window_ != nullptr && enabled_ != 0 && !Typed();
}

void GDriverWorkSpaceWrapper::SayRange() {
  const char16_t separator = DecimalSeparator();
  vel::pages::SayDecimalNumberRange(
      window_, IDS_WORK_SPACE_SUBJECT,
      vel::FormatWorkSpace(static_cast<std::uint16_t>(std::max<std::int16_t>(minimum_, 0)),
                           separator),
      vel::FormatWorkSpace(static_cast<std::uint16_t>(std::max<std::int16_t>(maximum_, 0)),
                           separator),
      std::u16string(1, separator));
}

bool GDriverWorkSpaceWrapper::KeepsPageOpen() {
  if (!TypedIsRefused()) {
    return false;
  }
  // If the box was already shown when the edit lost focus it is not repeated; in either case the
  // page stays open.
  if (!refusal_.TakeTold()) {
    SayRange();
  }
  return true;
}

void GDriverWorkSpaceWrapper::Read() {
  // Display(1) then rewrites the edit from the stored value: accepted text is shown in the
  // standard form, and text that could not be read is replaced.
  if (const std::optional<std::int32_t> value = Typed()) {
    (void)WorkSpace()->SetValue(static_cast<std::uint16_t>(*value));
  }
  Display(1);
}

// ---- Update Now ----------------------------------------------------------------------------

std::uint16_t GUpdateNowBinding::GetAutoConfigStatus() {
  // The automatic configuration status (313) as the settings hold it.
  return GetValue(vel::key::kStatusAgentAvailable);
}

std::int32_t GUpdateNowBinding::Update() {
  return session_->UpdateFromPrinter();
}

std::int32_t GUpdateNowWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM /*lparam*/) {
  if (message != WM_COMMAND || LOWORD(wparam) != GetItemId(0) || HIWORD(wparam) != BN_CLICKED) {
    return 0;
  }
  Read();
  return 1;
}

void GUpdateNowWrapper::Read() {
  auto* binding = static_cast<GUpdateNowBinding*>(Binding());
  // The previous cursor comes back before any message box is shown.
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  const std::int32_t updated = binding->Update();
  SetCursor(previous);
  // A failed update shows the error and leaves the work space as it was.
  if (updated == 0) {
    const std::u16string text = vel::LoadResourceString(IDS_COMMUNICATION_ERROR);
    const std::u16string title = vel::LoadResourceString(IDS_FOR_YOUR_INFORMATION);
    (void)ShowMessage(window_, text.c_str(), title.c_str(), MB_ICONHAND);
    return;
  }
  // A temporary disk binding sets 307 from the disk state brought by the update, with no change
  // test, unlike its SetValue.
  GPrinterHardDiskBinding disk(binding->Session());
  disk.SetWorkSpaceFromDisk();
}

void GUpdateNowWrapper::UpdateState() {
  SetState(Binding()->GetState());
  // Status 0 disables the button; any status from 1 up enables it.
  EnableItem(0, static_cast<GUpdateNowBinding*>(Binding())->GetAutoConfigStatus() >= 1 ? 1 : 0);
}

// ---- compression ---------------------------------------------------------------------------

GCompressionBinding::GCompressionBinding(GUISession* session)
    : GAttributeBinding(session, vel::key::kImageCompression) {}

std::int32_t GCompressionWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM /*lparam*/) {
  // Either radio's click is taken, because HasItemId tests every item of the table.
  if (message != WM_COMMAND || !HasItemId(LOWORD(wparam)) || HIWORD(wparam) != BN_CLICKED) {
    return 0;
  }
  Read();
  return 1;
}

void GCompressionWrapper::Display(std::int32_t force) {
  if (force == 0 && !Binding()->HasChanged()) {
    return;
  }
  const int none = static_cast<int>(GetItemId(0));
  const int rle = static_cast<int>(GetItemId(1));
  // Every stored value other than kNone shows the RLE radio checked.
  CheckRadioButton(window_, none, rle, Binding()->GetValue() == GCompressionBinding::kNone ? none : rle);
}

void GCompressionWrapper::Read() {
  // Only the "No Compression" radio is tested: unless it is checked, RLE is written.
  const bool none = IsDlgButtonChecked(window_, static_cast<int>(GetItemId(0))) == BST_CHECKED;
  (void)Binding()->SetValue(none ? GCompressionBinding::kNone : GCompressionBinding::kRle);
}
