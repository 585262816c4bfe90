// The Basics tab's controls: copies, orientation, About and the banner.
#include "ui/pages/BasicsControls.h"

#include <algorithm>
#include <array>
#include <limits>

#include "framework/core/FrameworkIds.h"
#include "platform/win32/resources.h"
#include "platform/win32/user/commctrl.h"
#include "platform/win32/user/prsht.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "rw/RWWString.h"
#include "ui/pages/GVersionInfo.h"
#include "ui/pages/NumberRefusal.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace vel::pages {

namespace {

// Only space and tab count as blanks, so a text with a newline or other white space reads as no
// number.
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

// Any non-zero number of degrees is landscape, so a change between 90 and 270 stays landscape and
// leaves duplex alone in GOrientationBinding::SetValue.
bool IsLandscape(std::uint16_t orientation) {
  return orientation != 0;
}

// At most 63 characters are read into the zeroed buffer, with room for the terminator; a longer
// text is cut there.
std::u16string EditText(HWND dialog, int id) {
  std::array<char16_t, 64> buffer{};
  GetDlgItemTextW(dialog, id, buffer.data(), static_cast<int>(buffer.size()));
  return std::u16string(buffer.data());
}

// Centres the dialog over its parent, fills the version line, and ends on OK or Cancel with that
// button's id as the result RunAboutDialog passes on.
INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wparam, LPARAM /*lparam*/) {
  if (message == WM_INITDIALOG) {
    if (HWND parent = GetParent(dialog)) {
      RECT outer{};
      RECT own{};
      GetWindowRect(parent, &outer);
      GetWindowRect(dialog, &own);
      const int width = own.right - own.left;
      const int height = own.bottom - own.top;
      // Example: a parent from 0 to 800 and a dialog 300 wide give x = 0 + (800 - 300) / 2 = 250;
      // SWP_NOSIZE keeps the dialog's own size.
      const int x = outer.left + (outer.right - outer.left - width) / 2;
      const int y = outer.top + (outer.bottom - outer.top - height) / 2;
      SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    // The product and its version from the UI module's own version block.
    GVersionInfo version(GetUIModule());
    RWWString product;
    RWWString number;
    version.GetProductName(product);
    version.GetProductVersion(number);
    // With both strings empty the item keeps the text the dialog resource gives it.
    if (product.Length() != 0 || number.Length() != 0) {
      std::u16string text(product.Data(), product.Length());
      text += u" ";
      text.append(number.Data(), number.Length());
      SetDlgItemTextW(dialog, IDC_ABOUT_VERSION, text.c_str());
    }
    // TRUE from WM_INITDIALOG lets the dialog manager give the default control the focus.
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wparam));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

// After trimming, every character must be an ASCII digit, so a sign, a decimal point or a space
// inside the number refuses. Since value never exceeds 4294967295 before a digit is added, value *
// 10 + 9 fits in 64 bits. "4294967296" reaches 4294967296, is held at 4294967295, and further
// digits keep it there.
bool ParseTypedCount(std::u16string_view text, std::uint32_t* out) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) {
    ++begin;
  }
  while (end > begin && IsBlank(text[end - 1])) {
    --end;
  }
  if (begin == end) {
    return false;
  }
  std::uint64_t value = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const char16_t c = text[i];
    if (c < u'0' || c > u'9') {
      return false;
    }
    value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - u'0'),
                                    std::numeric_limits<std::uint32_t>::max());
  }
  // A null `out` only tests whether the text reads as a number.
  if (out != nullptr) {
    *out = static_cast<std::uint32_t>(value);
  }
  return true;
}

// Example: value 4000000000 with range 1..999 becomes 999, and 0 becomes 1. The minimum is applied
// last, so it wins if it exceeds the maximum, and the final max with 0 keeps a negative minimum
// from wrapping when narrowed.
std::uint16_t ClampCount(std::uint32_t value, std::int32_t minimum, std::int32_t maximum) {
  std::int64_t clamped = value;
  if (clamped > maximum) {
    clamped = maximum;
  }
  if (clamped < minimum) {
    clamped = minimum;
  }
  return static_cast<std::uint16_t>(std::max<std::int64_t>(clamped, 0));
}

// ---- copies ----

GCopiesBinding::GCopiesBinding(GUISession* session)
    : GRangeBinding(session, vel::key::kRequestedCopies, vel::key::kCopiesLimit) {}

// The range and step are copied once from the binding. Without a binding the wrapper uses
// kMaximumWithoutRange, minimum 0 and step 0.
GCopiesWrapper::GCopiesWrapper(const GItemEntry* table, GCopiesBinding* binding)
    : GWrapper(table, binding),
      maximum_(binding != nullptr ? binding->GetMaximum() : GRangeBinding::kMaximumWithoutRange),
      minimum_(binding != nullptr ? binding->GetMinimum() : 0),
      step_(binding != nullptr ? binding->GetStep() : 0) {}

// The downcast relies on the binding given to the constructor being a GCopiesBinding.
GCopiesBinding* GCopiesWrapper::Copies() const {
  return static_cast<GCopiesBinding*>(binding_.get());
}

// UDM_SETRANGE takes the maximum in the low word and the minimum in the high word; the WORD casts
// cut values beyond 16 bits. The position starts at the binding's default, not its current value.
void GCopiesWrapper::InitControls() {
  HWND updown = GetItem(1);
  if (updown == nullptr || Copies() == nullptr) {
    return;
  }
  SendMessageW(updown, UDM_SETRANGE, 0,
               static_cast<LPARAM>(MAKELONG(static_cast<WORD>(maximum_),
                                            static_cast<WORD>(minimum_))));
  SendMessageW(updown, UDM_SETPOS, 0,
               static_cast<LPARAM>(MAKELONG(static_cast<WORD>(Copies()->GetDefault()), 0)));
}

// The edit is rewritten only when its text does not already read as the value, so " 07" typed for
// 7 stays as typed. Item 2 shows for exactly one copy and item 3 otherwise.
void GCopiesWrapper::Display(std::int32_t force) {
  if (Copies() == nullptr || window_ == nullptr || (force == 0 && !Copies()->HasChanged())) {
    return;
  }
  const std::uint16_t value = Copies()->GetValue();
  const DWORD edit = GetItemId(0);
  std::uint32_t shown = 0;
  if (!ParseTypedCount(EditText(window_, static_cast<int>(edit)), &shown) || shown != value) {
    SetDlgItemInt(window_, static_cast<int>(edit), value, FALSE);
  }
  ShowItem(2, value == 1 ? 1 : 0);
  ShowItem(3, value == 1 ? 0 : 1);
}

// Example with range 1..999: " 12 " gives 12, while "0" and "abc" give nothing.
std::optional<std::uint16_t> GCopiesWrapper::Typed() const {
  std::uint32_t typed = 0;
  if (!ParseTypedCount(EditText(window_, static_cast<int>(GetItemId(0))), &typed)) {
    return std::nullopt;
  }
  // Compared in 32 bits before it is narrowed: 99999 is out of a range up to 999.
  if (static_cast<std::int64_t>(typed) < minimum_ || static_cast<std::int64_t>(typed) > maximum_) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(typed);
}

// Example: with range 1..999 and a value of 1000 set elsewhere, Display writes "1000"; Typed
// refuses it, but it equals the value, so the edit is not refused.
bool GCopiesWrapper::TypedIsRefused() const {
  if (Copies() == nullptr || window_ == nullptr || enabled_ == 0 || Typed()) {
    return false;
  }
  // The count the page shows itself is never refused.
  std::uint32_t typed = 0;
  return !ParseTypedCount(EditText(window_, static_cast<int>(GetItemId(0))), &typed) ||
         typed != Copies()->GetValue();
}

void GCopiesWrapper::SayRange() {
  SayWholeNumberRange(window_, IDS_COPIES_SUBJECT, minimum_, maximum_);
}

// A refused text writes nothing, so the binding keeps its last value.
void GCopiesWrapper::Read() {
  if (Copies() == nullptr || window_ == nullptr) {
    return;
  }
  if (const std::optional<std::uint16_t> typed = Typed()) {
    Copies()->SetValue(*typed);
  }
}

// The range box is shown here only when refusal_.TakeTold() answers false. That state is set by
// Told() on EN_KILLFOCUS and cleared by TextChanged() on EN_CHANGE, so one text is not refused
// twice in a row.
bool GCopiesWrapper::KeepsPageOpen() {
  if (!TypedIsRefused()) {
    return false;
  }
  if (!refusal_.TakeTold()) {
    SayRange();
  }
  return true;
}

void GCopiesWrapper::UpdateState() {
  SetState(Copies() != nullptr ? Copies()->GetState() : GBinding::kHidden);
}

std::int32_t GCopiesWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND) {
    if (LOWORD(wparam) == GetItemId(0) && HIWORD(wparam) == EN_KILLFOCUS) {
      // A number out of the range, or no number, is refused with the range and stays typed.
      if (TypedIsRefused()) {
        SayRange();
        refusal_.Told();
        // Returning without Read leaves both the binding and the refused text as they were.
        return 0;
      }
      Read();
      return 1;
    }
    if (LOWORD(wparam) == GetItemId(0) && HIWORD(wparam) == EN_CHANGE) {
      refusal_.TextChanged();
    }
    return 0;
  }
  if (message == WM_NOTIFY) {
    // Only hdr is read before the code is checked, and every notification starts with an NMHDR.
    const auto* change = reinterpret_cast<const NMUPDOWN*>(lparam);
    if (change != nullptr && change->hdr.code == static_cast<UINT>(PSN_KILLACTIVE)) {
      // Typed and never left: read as the page closes (a refused text keeps it open).
      const std::optional<std::uint16_t> typed = Copies() != nullptr ? Typed() : std::nullopt;
      // With no binding, typed is empty, so the value is dereferenced only when a binding exists.
      if (!typed || *typed == Copies()->GetValue()) {
        return 0;
      }
      Copies()->SetValue(*typed);
      return 1;
    }
    if (change == nullptr || change->hdr.code != UDN_DELTAPOS || Copies() == nullptr) {
      return 0;
    }
    // One step is taken per notification, whatever the size of iDelta, and a step of 0 counts as
    // 1. Example: value 998, step 5 and range 1..999 give 1003, clamped to 999.
    const std::int32_t step = std::max<std::int32_t>(step_, 1);
    std::int64_t value = Copies()->GetValue();
    value += change->iDelta > 0 ? step : -step;
    value = std::clamp<std::int64_t>(value, minimum_, maximum_);
    Copies()->SetValue(static_cast<std::uint16_t>(std::max<std::int64_t>(value, 0)));
    return 1;
  }
  if (message == WM_VSCROLL) {
    // After the up-down scrolls, the edit's selection collapses to the start, so the new number is
    // not left selected.
    SendMessageW(GetItem(0), EM_SETSEL, 0, 0);
  }
  return 0;
}

// ---- orientation ----

GOrientationBinding::GOrientationBinding(GUISession* session)
    : GAttributeBinding(session, vel::key::kOrientation) {}

// Example: duplex 1 with orientation 0, set to 90, becomes duplex 2. Duplex values other than 1
// and 2 are left as they are. Duplex is written to the settings before the orientation itself is
// stored.
std::int32_t GOrientationBinding::SetValue(std::uint16_t value) {
  const std::uint16_t old_value = GetValue();
  if (IsLandscape(old_value) != IsLandscape(value) && session_ != nullptr) {
    GSettingsRef settings = session_->GetSettings();
    const std::uint16_t duplex = settings.ValueOr(vel::key::kDuplex, 0);
    if (duplex == 1 || duplex == 2) {
      settings.SetValue(vel::key::kDuplex, duplex == 1 ? 2 : 1);
    }
  }
  return GAttributeBinding::SetValue(value);
}

GOrientationWrapper::GOrientationWrapper(const GItemEntry* table, GOrientationBinding* binding)
    : GWrapper(table, binding) {}

// Portrait is checked for 0, Landscape for any other value, and Rotated only for 270. Rotated is
// enabled only in landscape.
void GOrientationWrapper::Display(std::int32_t force) {
  if (binding_ == nullptr || window_ == nullptr || (force == 0 && !binding_->HasChanged())) {
    return;
  }
  const std::uint16_t value = binding_->GetValue();
  const int portrait = static_cast<int>(GetItemId(0));
  const int landscape = static_cast<int>(GetItemId(1));
  const int rotated = static_cast<int>(GetItemId(2));
  CheckDlgButton(window_, portrait, value == 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(window_, landscape, value == 0 ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(window_, rotated, value == 270 ? BST_CHECKED : BST_UNCHECKED);
  EnableItem(2, value == 0 ? 0 : 1);
}

// Portrait's button is never read: anything but a checked Landscape gives 0, and Rotated counts
// only under Landscape.
void GOrientationWrapper::Read() {
  if (binding_ == nullptr || window_ == nullptr) {
    return;
  }
  std::uint16_t value = 0;
  if (IsDlgButtonChecked(window_, static_cast<int>(GetItemId(1))) == BST_CHECKED) {
    value = IsDlgButtonChecked(window_, static_cast<int>(GetItemId(2))) == BST_CHECKED ? 270 : 90;
  }
  binding_->SetValue(value);
}

// Rotated is disabled after SetState, so in portrait it stays off whatever state the binding
// gives.
void GOrientationWrapper::UpdateState() {
  SetState(binding_ != nullptr ? binding_->GetState() : GBinding::kHidden);
  if (binding_ != nullptr && binding_->GetValue() == 0) {
    EnableItem(2, 0);
  }
}

// ---- About and the banner ----

INT_PTR RunAboutDialog(HWND parent) {
  // The dialog template comes from the resource module, while AboutProc reads the version from the
  // UI module.
  return DialogBoxParamW(GetResourceModule(), MAKEINTRESOURCEW(IDD_ABOUT), parent, AboutProc, 0);
}

GAboutWrapper::GAboutWrapper(const GItemEntry* table, GBinding* binding)
    : GWrapper(table, binding) {}

std::int32_t GAboutWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM /*lparam*/) {
  if (message == WM_COMMAND && LOWORD(wparam) == GetItemId(0) && HIWORD(wparam) == BN_CLICKED) {
    RunAboutDialog(window_);
  }
  return 0;
}

// Without a binding the About button is enabled, where the copies and orientation wrappers hide
// their items.
void GAboutWrapper::UpdateState() {
  SetState(binding_ != nullptr ? binding_->GetState() : GBinding::kEnabled);
}

GBannerWrapper::GBannerWrapper(const GItemEntry* table, GBinding* binding)
    : GWrapper(table, binding) {}

std::int32_t GBannerWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  const DWORD item = GetItemId(0);
  if (message == WM_DRAWITEM) {
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
    // Only ODA_DRAWENTIRE draws; focus and selection actions leave the bitmap as it is.
    if (draw != nullptr && draw->CtlID == item && draw->itemAction == ODA_DRAWENTIRE) {
      DrawResourceBitmap(draw->hwndItem, IDB_BANNER, IDB_BANNER_MASK, BitmapAlignment::kVertical,
                         BitmapMode::kTransparent);
    }
  } else if (message == WM_COMMAND && LOWORD(wparam) == item && HIWORD(wparam) == BN_CLICKED) {
    RunAboutDialog(window_);
  }
  return 0;
}

}  // namespace vel::pages
