// The Finishing tab's controls and the Print Quality Details dialog.
#include "ui/pages/GFinishingWrappers.h"

#include <string>

#include "framework/core/FrameworkIds.h"
#include "platform/win32/resources.h"
#include "platform/win32/user/commctrl.h"
#include "platform/win32/user/prsht.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "ui/pages/BasicsControls.h"
#include "ui/pages/GModalDialog.h"
#include "ui/pages/GQualitySummaryWrapper.h"
#include "winnt40/GComboBox.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace {

namespace k = vel::key;

// First of the booklet names; the name of booklet entry i is loaded from kBookletStrings + i.
constexpr UINT kBookletStrings = 11032;
// This string resource holds a decimal count that FinishingCount parses; it decides the booklet
// choices and how many page orders are offered.
constexpr UINT kCountString = 11051;
constexpr UINT kPageOrderStrings = 11047;
// The only pages-per-sheet counts accepted, in ascending order; StepPagesPerSheet walks this array
// by position.
constexpr std::uint16_t kPagesAllowed[] = {1, 2, 4, 6, 9, 16};
constexpr std::uint16_t kLetter = 1;
// ReadSettings turns any positive first setting into this value, and GEdgeluxBinding::ShownOn
// compares against it.
constexpr std::uint16_t kElxOn = 4;

}  // namespace

namespace vel::quality {

// Each settings key is read with its own default from kAbsent. A positive first value is collapsed
// to kElxOn so that different non-zero values still compare equal to a preset; for example 1 reads
// as 4.
Values ReadSettings(const GSettingsRef& settings) {
  Values values{};
  for (std::size_t i = 0; i < kSettingsKeys.size(); ++i) {
    values[i] = settings.ValueOr(kSettingsKeys[i], kAbsent[i]);
  }
  if (values[0] > 0) {
    values[0] = kElxOn;
  }
  return values;
}

// The group is entered on a copy of the reference, so the caller's reference stays where it was. A
// missing group, where Descend gives 0, yields nullopt. Values are read from kPresetKeys, and
// position i matches kSettingsKeys[i], as SetValue and SaveCustom assume.
std::optional<Values> ReadPreset(const GSettingsRef& composite, std::uint32_t group) {
  GSettingsRef preset = composite;
  if (preset.Descend(group) == 0) {
    return std::nullopt;
  }
  Values values{};
  for (std::size_t i = 0; i < kPresetKeys.size(); ++i) {
    values[i] = preset.ValueOr(kPresetKeys[i], kAbsent[i]);
  }
  return values;
}

// Best quality is tried first, so if both presets match the current values the state is 0. A
// missing preset is nullopt, which never equals the current values, so the result falls through to
// 2.
std::int32_t StateOf(const GSettingsRef& settings, const GSettingsRef& configuration) {
  const Values current = ReadSettings(settings);
  if (ReadPreset(configuration, kBestQuality) == current) {
    return 0;
  }
  if (ReadPreset(configuration, kDraft600) == current) {
    return 1;
  }
  return 2;
}

}  // namespace vel::quality

namespace vel::finishing {

// Rounds a typed count to an allowed one: 1 or less gives 1, 2 gives 2, 3 to 4 give 4, 5 to 7 give
// 6, 8 to 12 give 9, and 13 or more give 16. So 7 gives 6 but 8 gives 9.
std::uint16_t SnapPagesPerSheet(std::int64_t typed) {
  if (typed <= 2) {
    return typed <= 1 ? 1 : 2;
  }
  if (typed <= 4) {
    return 4;
  }
  if (typed <= 7) {
    return 6;
  }
  return typed <= 12 ? 9 : 16;
}

// The loop finds the first allowed entry not below the snapped current count, stopping at the last
// one, and then steps one position with wrap-around. Examples: 6 up gives 9, 16 up gives 1, and 1
// down gives 16. A delta of 0 counts as a step down.
std::uint16_t StepPagesPerSheet(std::uint16_t current, int delta) {
  constexpr std::size_t kCount = std::size(kPagesAllowed);
  std::size_t at = 0;
  while (at + 1 < kCount && kPagesAllowed[at] < SnapPagesPerSheet(current)) {
    ++at;
  }
  if (delta > 0) {
    return kPagesAllowed[(at + 1) % kCount];
  }
  return kPagesAllowed[(at + kCount - 1) % kCount];
}

// Only with orientation 0 are values 1 and 2 swapped; 0 and any value above 2 pass through.
// Because the swap undoes itself, DuplexFromStored can reuse this same mapping.
std::uint16_t DuplexToStored(std::uint16_t value, std::uint16_t orientation) {
  if (orientation != 0 || value == 0) {
    return value;
  }
  return value == 1 ? 2 : value == 2 ? 1 : value;
}

std::uint16_t DuplexFromStored(std::uint16_t stored, std::uint16_t orientation) {
  return DuplexToStored(stored, orientation);
}

// Entry 0, meaning off, is always offered first. Letter paper gets entries 1 and 2, other sizes
// get 3 and 4, and a count of 3 or more adds 5 and 6, or 7 and 8.
std::vector<std::uint16_t> OfferedBooklets(std::uint16_t paper_size, std::int32_t count) {
  const bool both_bindings = count >= 3;
  if (paper_size == kLetter) {
    return both_bindings ? std::vector<std::uint16_t>{0, 1, 2, 5, 6}
                         : std::vector<std::uint16_t>{0, 1, 2};
  }
  return both_bindings ? std::vector<std::uint16_t>{0, 3, 4, 7, 8}
                       : std::vector<std::uint16_t>{0, 3, 4};
}

// The search starts at 1, so entry 0 is never matched; a combination found in no entry also
// returns 0, which shows booklet printing as off.
std::uint16_t BookletIndexOf(std::uint16_t binding, std::uint16_t paper) {
  for (std::uint16_t i = 1; i < kBookletEntries.size(); ++i) {
    if (kBookletEntries[i].binding == binding && kBookletEntries[i].paper == paper) {
      return i;
    }
  }
  return 0;
}

// Leading decimal digits are parsed and parsing stops at the first non-digit, so an empty or
// non-numeric string gives 0 and "3" gives 3. The check on values above 100000 comes before the
// next multiply, which keeps the result well inside 32 bits.
std::int32_t FinishingCount() {
  const std::u16string text = vel::LoadResourceString(kCountString);
  std::int32_t value = 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9' || value > 100000) {
      break;
    }
    value = value * 10 + (c - u'0');
  }
  return value;
}

}  // namespace vel::finishing

// --- Group-box layout
// ------------------------------------------------------------------------------

std::uint16_t GFinishingLayoutBinding::GetValue() {
  // The value is used as the first group box's top in dialog units. The duplex unit takes
  // precedence, so the stapler is only looked at without it.
  if (GBinding::GetValue(k::kDuplexUnitInstalled) == 1) {
    return kWithDuplexUnit;
  }
  return GBinding::GetValue(k::kStaplerInstalled) == 1 ? kWithStaplerOnly : kWithNeither;
}

bool GFinishingLayoutBinding::HasChanged() {
  const GSettingsRef settings = session_->GetSettings();
  return settings.HasChanged(k::kDuplexUnitInstalled) || settings.HasChanged(k::kStaplerInstalled);
}

// Groups are placed once at startup, whether or not anything has changed.
void GFinishingLayoutWrapper::InitControls() {
  Place();
}

void GFinishingLayoutWrapper::Display(std::int32_t force) {
  if (force != 0 || Binding()->HasChanged()) {
    Place();
  }
}

// Each group is placed from kGroups, up to whichever is shorter, that table or the item list. A
// missing window or a failed GetWindowPlacement skips that group. MapDialogRect turns dialog units
// into pixels, and a group already at the target is not moved again.
void GFinishingLayoutWrapper::Place() {
  for (std::size_t i = 0; i < std::size(kGroups) && i < ItemCount(); ++i) {
    HWND group = GetItem(i);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (group == nullptr || GetWindowPlacement(group, &placement) == FALSE) {
      continue;
    }
    RECT rect = kGroups[i];
    if (i == 0) {
      rect.top = Binding()->GetValue();
    }
    MapDialogRect(window_, &rect);
    const RECT& now = placement.rcNormalPosition;
    if (now.left == rect.left && now.top == rect.top && now.right == rect.right &&
        now.bottom == rect.bottom) {
      continue;
    }
    placement.rcNormalPosition = rect;
    SetWindowPlacement(group, &placement);
  }
}

// --- Booklet
// --------------------------------------------------------------------------------------

std::int32_t GBookletBinding::GetState() {
  // Without the duplex unit the booklet control is hidden, not just disabled.
  return GBinding::GetValue(k::kDuplexUnitInstalled) == 1 ? kEnabled : kHidden;
}

std::uint16_t GBookletBinding::GetValue() {
  return vel::finishing::BookletIndexOf(GBinding::GetValue(k::kBookletMode),
                                        GBinding::GetValue(k::kThirdMediaPaperId));
}

// Index 0 or any index past the table switches booklet printing off; only if it had been on is
// duplex then set to stored value 2. A valid entry writes its binding and paper and sets duplex to
// 1. The return value reflects only the booklet mode write.
std::int32_t GBookletBinding::SetValue(std::uint16_t index) {
  GSettingsRef settings = session_->GetSettings();
  if (index == 0 || index >= vel::finishing::kBookletEntries.size()) {
    const bool was_on = settings.ValueOr(k::kBookletMode, 0) != 0;
    const std::int32_t written = settings.SetValue(k::kBookletMode, 0);
    if (was_on) {
      (void)settings.SetValue(k::kDuplex, 2);
    }
    return written;
  }
  const auto& entry = vel::finishing::kBookletEntries[index];
  const std::int32_t written = settings.SetValue(k::kBookletMode, entry.binding);
  (void)settings.SetValue(k::kThirdMediaPaperId, entry.paper);
  (void)settings.SetValue(k::kDuplex, 1);
  return written;
}

// Paper id is watched because it changes which booklets Offered lists.
bool GBookletBinding::HasChanged() {
  const GSettingsRef settings = session_->GetSettings();
  return settings.HasChanged(k::kBookletMode) || settings.HasChanged(k::kThirdMediaPaperId) ||
         settings.HasChanged(k::kPaperId);
}

std::vector<std::uint16_t> GBookletBinding::Offered() {
  return vel::finishing::OfferedBooklets(GBinding::GetValue(k::kPaperId),
                                         vel::finishing::FinishingCount());
}

std::int32_t GBookletWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM /*lparam*/) {
  // Only a selection change in item 1 is acted on.
  if (!IsCommandFrom(message, wparam, 1, CBN_SELCHANGE)) {
    return 0;
  }
  Read();
  return 1;
}

void GBookletWrapper::Display(std::int32_t force) {
  auto* booklet = static_cast<GBookletBinding*>(Binding());
  GComboBox combo(window_, static_cast<std::uint16_t>(GetItemId(1)));
  // A choice the rules refused is undone with its update, which then counts as no change: the
  // combo still showing it is refreshed all the same.
  if (force == 0 && !Binding()->HasChanged() && combo.GetSelectedData() == booklet->GetValue()) {
    return;
  }
  // The list is rebuilt from Offered on each pass that gets this far, then the entry for the
  // current setting is selected.
  combo.ResetContent();
  for (const std::uint16_t index : booklet->Offered()) {
    (void)combo.AddItem(vel::LoadResourceString(kBookletStrings + index), index);
  }
  combo.SelectByData(booklet->GetValue());
}

void GBookletWrapper::Read() {
  GComboBox combo(window_, static_cast<std::uint16_t>(GetItemId(1)));
  const std::uint32_t index = combo.GetSelectedData();
  // Only indexes inside the entry table are written; anything else, such as the combo having no
  // selection, changes nothing.
  if (index < vel::finishing::kBookletEntries.size()) {
    (void)Binding()->SetValue(static_cast<std::uint16_t>(index));
  }
}

// --- Two-sided printing
// ----------------------------------------------------------------------------

GDuplexBinding::GDuplexBinding(GUISession* session)
    : GAttributeBinding(session, k::kDuplex), booklet_(session) {}

std::int32_t GDuplexBinding::GetState() {
  return GBinding::GetValue(k::kDuplexUnitInstalled) == 1 ? kEnabled : kHidden;
}

std::uint16_t GDuplexBinding::Orientation() {
  return GBinding::GetValue(k::kOrientation);
}

// The displayed value is the stored one mapped through the orientation, so the same stored value
// can show differently once the orientation changes.
std::uint16_t GDuplexBinding::GetValue() {
  return vel::finishing::DuplexFromStored(GAttributeBinding::GetValue(), Orientation());
}

std::int32_t GDuplexBinding::SetValue(std::uint16_t value) {
  if (value == 0) {
    // Booklet printing goes first: switching it off would store two-sided printing again.
    (void)booklet_.SetValue(0);
  }
  return GAttributeBinding::SetValue(vel::finishing::DuplexToStored(value, Orientation()));
}

// Booklet mode and orientation are watched because both alter what GetValue shows without touching
// the duplex key.
bool GDuplexBinding::HasChanged() {
  return GAttributeBinding::HasChanged() || session_->GetSettings().HasChanged(k::kBookletMode) ||
         session_->GetSettings().HasChanged(k::kOrientation);
}

// Clicks on either check box lead to Read.
std::int32_t GDuplexWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM /*lparam*/) {
  if (!IsCommandFrom(message, wparam, 0, BN_CLICKED) &&
      !IsCommandFrom(message, wparam, 1, BN_CLICKED)) {
    return 0;
  }
  Read();
  return 1;
}

void GDuplexWrapper::Display(std::int32_t force) {
  if (force == 0 && !Binding()->HasChanged()) {
    return;
  }
  const std::uint16_t value = Binding()->GetValue();
  // Item 0 is checked for any non-zero value and item 1 only for value 2.
  CheckDlgButton(window_, static_cast<int>(GetItemId(0)), value != 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(window_, static_cast<int>(GetItemId(1)), value == 2 ? BST_CHECKED : BST_UNCHECKED);
}

// Item 1 counts only when item 0 is checked; the result is 0 for off, otherwise 2 when item 1 is
// checked and 1 when it is not.
void GDuplexWrapper::Read() {
  std::uint16_t value = 0;
  if (IsDlgButtonChecked(window_, static_cast<int>(GetItemId(0))) == BST_CHECKED) {
    value = IsDlgButtonChecked(window_, static_cast<int>(GetItemId(1))) == BST_CHECKED ? 2 : 1;
  }
  (void)Binding()->SetValue(value);
}

// --- Pages per sheet
// -------------------------------------------------------------------------------

GPagesPerSheetBinding::GPagesPerSheetBinding(GUISession* session)
    : GAttributeBinding(session, k::kPagesPerSheet) {}

std::uint16_t GPagesPerSheetBinding::GetValue() {
  // An absent setting reads as 1 page per sheet.
  return session_->GetSettings().ValueOr(k::kPagesPerSheet, 1);
}

bool GPagesPerSheetBinding::HasChanged() {
  const GSettingsRef settings = session_->GetSettings();
  return settings.HasChanged(k::kNupGroup) || settings.HasChanged(k::kPagesPerSheet) ||
         settings.HasChanged(k::kNupFrames) || settings.HasChanged(k::kPageOrder);
}

std::uint16_t GPagesPerSheetBinding::Borders() {
  return GBinding::GetValue(k::kNupFrames);
}

std::uint16_t GPagesPerSheetBinding::Order() {
  return GBinding::GetValue(k::kPageOrder);
}

void GPagesPerSheetBinding::SetBorders(std::uint16_t value) {
  (void)session_->GetSettings().SetValue(k::kNupFrames, value);
}

void GPagesPerSheetBinding::SetOrder(std::uint16_t value) {
  (void)session_->GetSettings().SetValue(k::kPageOrder, value);
}

void GPagesPerSheetWrapper::InitControls() {
  // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word, so the range
  // is 1 to 16; the position starts at 1.
  SendDlgItemMessageW(window_, static_cast<int>(GetItemId(1)), UDM_SETRANGE, 0, MAKELONG(16, 1));
  SendDlgItemMessageW(window_, static_cast<int>(GetItemId(1)), UDM_SETPOS, 0, MAKELONG(1, 0));
}

std::int32_t GPagesPerSheetWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND) {
    const DWORD id = LOWORD(wparam);
    const UINT code = HIWORD(wparam);
    // Any edit change resets the refusal tracking before the next kill-focus check.
    if (id == GetItemId(0) && code == EN_CHANGE) {
      refusal_.TextChanged();
      return 0;
    }
    // This test comes before the general kill-focus branch below, so Read runs on leaving the edit
    // only when the typed count is allowed.
    if (id == GetItemId(0) && code == EN_KILLFOCUS && !Typed()) {
      // A count the page does not offer is refused with the counts it does, and stays typed.
      vel::pages::SayRefused(window_, IDS_PAGES_PER_SHEET_REFUSED);
      refusal_.Told();
      return 0;
    }
    if ((id == GetItemId(0) && code == EN_KILLFOCUS) ||
        (id == GetItemId(3) && code == BN_CLICKED) ||
        (id == GetItemId(5) && code == CBN_SELCHANGE)) {
      Read();
      return 1;
    }
    return 0;
  }
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lparam);
    if (header == nullptr) {
      return 0;
    }
    // Leaving the page stores a valid count; whether the page may close is decided in
    // KeepsPageOpen.
    if (header->code == static_cast<UINT>(PSN_KILLACTIVE)) {
      Read();
      return 0;
    }
    // The step starts from the stored count, not the edit's text, and Display(1) then rewrites the
    // edit with the result.
    if (header->code == UDN_DELTAPOS && header->idFrom == GetItemId(1)) {
      const auto* change = reinterpret_cast<const NMUPDOWN*>(lparam);
      (void)Binding()->SetValue(
          vel::finishing::StepPagesPerSheet(Binding()->GetValue(), change->iDelta));
      Display(1);
      return 1;
    }
    return 0;
  }
  if (message == WM_VSCROLL) {
    // Clears the edit's selection to its start.
    SendDlgItemMessageW(window_, static_cast<int>(GetItemId(0)), EM_SETSEL, 0, 0);
  }
  return 0;
}

void GPagesPerSheetWrapper::Display(std::int32_t force) {
  if (force == 0 && !Binding()->HasChanged()) {
    return;
  }
  // to_string gives ASCII digits only, so widening each byte into a char16_t gives the right text.
  const std::u16string number = [this] {
    const std::string text = std::to_string(Binding()->GetValue());
    return std::u16string(text.begin(), text.end());
  }();
  vel::SetDlgItemTextIfChanged(window_, static_cast<int>(GetItemId(0)), number);
  CheckDlgButton(window_, static_cast<int>(GetItemId(3)),
                 Pages()->Borders() == 1 ? BST_CHECKED : BST_UNCHECKED);
  GComboBox order(window_, static_cast<std::uint16_t>(GetItemId(5)));
  order.ResetContent();
  // With a finishing count above 2, four page orders are listed, otherwise two; the combo is
  // rebuilt on each redraw.
  const std::uint16_t orders = vel::finishing::FinishingCount() > 2 ? 4 : 2;
  for (std::uint16_t i = 0; i < orders; ++i) {
    (void)order.AddItem(vel::LoadResourceString(kPageOrderStrings + i), i);
  }
  order.SelectByData(Pages()->Order());
}

// Up to 16 characters are read. A parse failure or any value not in kPagesAllowed gives nullopt;
// "3" is refused while "9" gives 9.
std::optional<std::uint16_t> GPagesPerSheetWrapper::Typed() const {
  char16_t buffer[17] = {};
  GetDlgItemTextW(window_, static_cast<int>(GetItemId(0)), buffer, 17);
  std::uint32_t typed = 0;
  if (!vel::pages::ParseTypedCount(buffer, &typed)) {
    return std::nullopt;
  }
  for (const std::uint16_t allowed : kPagesAllowed) {
    if (typed == allowed) {
      return allowed;
    }
  }
  return std::nullopt;
}

// The page is held open only when a window exists and the typed count is invalid. The refusal is
// shown here only when refusal_.TakeTold() returns false.
bool GPagesPerSheetWrapper::KeepsPageOpen() {
  if (window_ == nullptr || Typed()) {
    return false;
  }
  if (!refusal_.TakeTold()) {
    vel::pages::SayRefused(window_, IDS_PAGES_PER_SHEET_REFUSED);
  }
  return true;
}

void GPagesPerSheetWrapper::Read() {
  // A count the page does not offer is never taken, nor put right in the edit: the user is told
  // (leaving the edit, or closing the page) and corrects it.
  const std::optional<std::uint16_t> typed = Typed();
  if (!typed) {
    return;
  }
  const std::uint16_t pages = *typed;
  (void)Binding()->SetValue(pages);
  // Borders and order are written only for more than one page per sheet; with no order selected,
  // order 0 is stored.
  if (pages > 1) {
    Pages()->SetBorders(
        IsDlgButtonChecked(window_, static_cast<int>(GetItemId(3))) == BST_CHECKED ? 1 : 0);
    GComboBox order(window_, static_cast<std::uint16_t>(GetItemId(5)));
    const std::uint32_t selected = order.GetSelectedData();
    Pages()->SetOrder(selected == vel::ListControl::kNone ? 0
                                                          : static_cast<std::uint16_t>(selected));
  }
  // The forced redraw puts the edit back in step with the stored count.
  Display(1);
}

// --- Check boxes
// -----------------------------------------------------------------------------------

GStapleBinding::GStapleBinding(GUISession* session)
    : GCheckBoxBinding(session, k::kStapling, 1, 0) {}

// Without the stapler the staple check box is hidden.
std::int32_t GStapleBinding::GetState() {
  return GBinding::GetValue(k::kStaplerInstalled) == 1 ? kEnabled : kHidden;
}

GTonersaveBinding::GTonersaveBinding(GUISession* session)
    : GCheckBoxBinding(session, k::kTonerSaving, 1, 0) {}

// --- Print quality
// ---------------------------------------------------------------------------------

std::uint16_t GPrintQualityBinding::GetValue() {
  // 0 means the stored values match the best-quality preset, 1 the draft preset, and 2 neither.
  return static_cast<std::uint16_t>(
      vel::quality::StateOf(session_->GetSettings(), session_->GetConfiguration()));
}

// States 0 and 1 copy their configuration preset. Any other state first uses the custom group
// stored in the settings and falls back to the configuration's. If no preset is found nothing is
// written and the call returns 0; otherwise each value goes to its settings key by position.
std::int32_t GPrintQualityBinding::SetValue(std::uint16_t state) {
  std::optional<vel::quality::Values> values;
  if (state == 0) {
    values = vel::quality::ReadPreset(session_->GetConfiguration(), vel::quality::kBestQuality);
  } else if (state == 1) {
    values = vel::quality::ReadPreset(session_->GetConfiguration(), vel::quality::kDraft600);
  } else {
    values = vel::quality::ReadPreset(session_->GetSettings(), vel::quality::kCustom);
    if (!values) {
      values = vel::quality::ReadPreset(session_->GetConfiguration(), vel::quality::kCustom);
    }
  }
  if (!values) {
    return 0;
  }
  GSettingsRef settings = session_->GetSettings();
  for (std::size_t i = 0; i < values->size(); ++i) {
    (void)settings.SetValue(vel::quality::kSettingsKeys[i], (*values)[i]);
  }
  return 1;
}

bool GPrintQualityBinding::HasChanged() {
  const GSettingsRef settings = session_->GetSettings();
  for (const std::uint32_t key : vel::quality::kSettingsKeys) {
    if (settings.HasChanged(key)) {
      return true;
    }
  }
  // The page-start group is watched together with every key that StateOf compares.
  return settings.HasChanged(k::kPageStartGroup);
}

// The custom group is created with the preset keys when it is missing, then filled with the
// current values through ReadSettings, so the first value is already normalised. If the group
// cannot be entered, nothing is written.
void GPrintQualityBinding::SaveCustom() {
  GSettingsRef settings = session_->GetSettings();
  if (!settings.Has(vel::quality::kCustom)) {
    GAttributeList keys;
    for (const std::uint32_t key : vel::quality::kPresetKeys) {
      keys.push_back(key);
    }
    (void)settings.AddGroup(vel::quality::kCustom, keys);
  }
  GSettingsRef custom = settings;
  if (custom.Descend(vel::quality::kCustom) == 0) {
    return;
  }
  const vel::quality::Values values = vel::quality::ReadSettings(settings);
  for (std::size_t i = 0; i < values.size(); ++i) {
    (void)custom.SetValue(vel::quality::kPresetKeys[i], values[i]);
  }
}

std::int32_t GPrintQualityWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM /*lparam*/) {
  for (std::uint16_t i = 0; i < 3; ++i) {
    if (IsCommandFrom(message, wparam, i, BN_CLICKED)) {
      // A preset is written only when the state really differs, so clicking the custom radio while
      // already custom does not reload the saved custom values over the current ones.
      if (Binding()->GetValue() != i) {
        (void)Binding()->SetValue(i);
      }
      // The forced redraw checks the radio for the state actually reached, which may not be the
      // one clicked when its preset is missing.
      Display(1);
      return 1;
    }
  }
  return 0;
}

void GPrintQualityWrapper::Display(std::int32_t force) {
  if (force == 0 && !Binding()->HasChanged()) {
    return;
  }
  const std::uint16_t state = Binding()->GetValue();
  // Any state above 2 checks the third radio.
  CheckRadioButton(window_, static_cast<int>(GetItemId(0)), static_cast<int>(GetItemId(2)),
                   static_cast<int>(GetItemId(state < 3 ? state : 2)));
}

void GPrintQualityWrapper::Read() {
  for (std::uint16_t i = 0; i < 3; ++i) {
    if (IsDlgButtonChecked(window_, static_cast<int>(GetItemId(i))) == BST_CHECKED) {
      if (Binding()->GetValue() != i) {
        (void)Binding()->SetValue(i);
      }
      return;
    }
  }
}

std::int32_t GQualityDetailsWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM /*lparam*/) {
  if (!IsCommandFrom(message, wparam, 0, BN_CLICKED)) {
    return 0;
  }
  (void)RunDetails();
  return 1;
}

namespace {

// The item ids are copied into a table closed by a {0, 0} entry; a new wrapper and its binding are
// built on the session and passed to the dialog.
template <typename Wrapper, typename Binding>
void AddDialogControl(GModalDialog& dialog,
                      GUISession* session,
                      std::initializer_list<DWORD> items) {
  std::vector<GItemEntry> table;
  for (const DWORD item : items) {
    table.push_back(GItemEntry{item, 0});
  }
  table.push_back(GItemEntry{0, 0});
  dialog.AddControl(new Wrapper(table.data(), new Binding(session)));
}

}  // namespace

INT_PTR GQualityDetailsWrapper::RunDetails() {
  GUISession* session = Binding()->Session();
  GModalDialog dialog(IDD_QUALITY_DETAILS, session, window_, kHelpId);
  AddDialogControl<GQualitySummaryWrapper, GPrintQualityBinding>(dialog, session,
                                                                 {IDC_QUALITY_SUMMARY});
  AddDialogControl<GTrueTypeBitmapsWrapper, GTrueTypeBitmapsBinding>(dialog, session,
                                                                     {IDC_TRUETYPE_AS_BITMAPS});
  AddDialogControl<GMemoraWrapper, GMemoraBinding>(dialog, session,
                                                   {IDC_USE_MEMORA, IDC_MORE_MEMORY});
  AddDialogControl<GScalePatternsWrapper, GScalePatternsBinding>(dialog, session,
                                                                 {IDC_SCALE_PATTERNS});
  AddDialogControl<GOptimizeForSpeedWrapper, GOptimizeForSpeedBinding>(dialog, session,
                                                                       {IDC_OPTIMIZE_FOR_SPEED});
  AddDialogControl<GResolutionWrapper, GResolutionBinding>(
      dialog, session, {IDC_RESOLUTION_1200, IDC_RESOLUTION_600});
  AddDialogControl<GEdgeluxWrapper, GEdgeluxBinding>(dialog, session, {IDC_ELX_ON, IDC_ELX_OFF});
  const INT_PTR result = dialog.DoModal(window_, 1);
  auto* quality = static_cast<GPrintQualityBinding*>(Binding());
  // After OK, a custom state is saved into the custom group, so choosing custom again later brings
  // back these values.
  if (result == IDOK && quality->GetValue() == 2) {
    quality->SaveCustom();
  }
  // Redrawn whatever the result, so the radios match any values the dialog changed.
  Display(1);
  return result;
}

// --- Dialog 9000's radio pairs
// ---------------------------------------------------------------------

GMemoraBinding::GMemoraBinding(GUISession* session)
    : GAttributeBinding(session, k::kPageProtection) {}

void GResolutionBinding::GetResolution(std::uint16_t* x, std::uint16_t* y, std::uint16_t* mode) {
  // Missing values read as 600 by 600 dpi with bits-per-pixel 1.
  const GSettingsRef settings = session_->GetSettings();
  *x = settings.ValueOr(k::kResolutionX, 600);
  *y = settings.ValueOr(k::kResolutionY, 600);
  *mode = settings.ValueOr(k::kBitsPerPixel, 1);
}

std::uint16_t GResolutionBinding::GetValue() {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t mode = 0;
  GetResolution(&x, &y, &mode);
  // 600 by 600 dpi with mode 2 gives 0, and 1200 by 1200 dpi gives 1 in any mode; anything else,
  // such as 600 by 600 with mode 1, gives 2.
  if (x == 600 && y == 600 && mode == 2) {
    return 0;
  }
  if (x == 1200 && y == 1200) {
    return 1;
  }
  return 2;
}

std::int32_t GResolutionBinding::SetValue(std::uint16_t state) {
  GSettingsRef settings = session_->GetSettings();
  // State 1 writes 1200 dpi with mode 1, state 0 writes 600 dpi with mode 2, and any other state
  // writes 600 dpi with mode 1.
  const std::uint16_t dpi = state == 1 ? 1200 : 600;
  const std::uint16_t mode = state == 0 ? 2 : 1;
  std::int32_t written = settings.SetValue(k::kResolutionX, dpi);
  // The three write results are combined with a bitwise AND.
  written &= settings.SetValue(k::kResolutionY, dpi);
  written &= settings.SetValue(k::kBitsPerPixel, mode);
  // Choosing 1200 dpi also switches resolution enhancement off; the result of that write is not
  // part of the return value.
  if (state == 1) {
    (void)settings.SetValue(k::kResolutionEnhancement, 0);
  }
  return written;
}

bool GResolutionBinding::HasChanged() {
  const GSettingsRef settings = session_->GetSettings();
  return settings.HasChanged(k::kPageStartGroup) || settings.HasChanged(k::kResolutionX) ||
         settings.HasChanged(k::kResolutionY) || settings.HasChanged(k::kBitsPerPixel);
}

GEdgeluxBinding::GEdgeluxBinding(GUISession* session)
    : GAttributeBinding(session, k::kResolutionEnhancement) {}

bool GEdgeluxBinding::ShownOn() {
  GResolutionBinding resolution(session_);
  // The check box shows on only when the stored value equals kElxOn and the resolution state is
  // not 1200 dpi; a temporary resolution binding on the same session supplies that state.
  return GetValue() == kElxOn && resolution.GetValue() != 1;
}

bool GEdgeluxBinding::HasChanged() {
  GResolutionBinding resolution(session_);
  // Resolution changes are included because they change what ShownOn reports.
  return GAttributeBinding::HasChanged() || resolution.HasChanged();
}

std::int32_t GRadioPairWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM /*lparam*/) {
  for (std::size_t i = 0; i < 2; ++i) {
    if (IsCommandFrom(message, wparam, i, BN_CLICKED)) {
      // The clicked radio wins, whatever its partner still shows.
      if (FirstChecked() != (i == 0)) {
        (void)Binding()->SetValue(i == 0 ? first_ : second_);
      }
      Display(1);
      return 1;
    }
  }
  return 0;
}

void GRadioPairWrapper::Display(std::int32_t force) {
  if (force == 0 && !Binding()->HasChanged()) {
    return;
  }
  // Exactly one of the two radios ends up checked.
  const bool first = FirstChecked();
  CheckDlgButton(window_, static_cast<int>(GetItemId(0)), first ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(window_, static_cast<int>(GetItemId(1)), first ? BST_UNCHECKED : BST_CHECKED);
}

// If neither radio is checked, nothing is written.
void GRadioPairWrapper::Read() {
  if (IsDlgButtonChecked(window_, static_cast<int>(GetItemId(0))) == BST_CHECKED) {
    if (!FirstChecked()) {
      (void)Binding()->SetValue(first_);
    }
  } else if (IsDlgButtonChecked(window_, static_cast<int>(GetItemId(1))) == BST_CHECKED) {
    if (FirstChecked()) {
      (void)Binding()->SetValue(second_);
    }
  }
}
