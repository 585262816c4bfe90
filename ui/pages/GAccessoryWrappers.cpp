// The output and input accessory controls of the Configure tab.
#include "ui/pages/GAccessoryWrappers.h"

#include "framework/core/FrameworkIds.h"
#include "platform/win32/user/winuser.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"
#include "winnt40/SettingStringIds.h"

namespace {

// Indexed by output accessory index. Entry 0 is empty and OutputAccessoryIndex searches from 1, so
// an empty or unknown setting reads as 0.
constexpr std::string_view kOutputNames[vel::kOutputAccessoryCount] = {
    "",       "X5108", "X5105", "X5106", "KBM-20", "2500SHEET OUTPUT TRAY", "STACKMOUNT 2000",
    "STACKMOUNT 3000"};
// Input accessories use the same layout: kInputAccessoryCount entries, with an empty entry 0.
constexpr std::string_view kInputNames[vel::kInputAccessoryCount] = {
    "", "X5101", "X5102", "FEEDSPIRE 3-BIN", "FEEDSPIRE 4-BIN", "FEEDSPIRE 6-BIN",
    "FEEDSPIRE 7-BIN"};

// The accessories with a stapler.
constexpr std::uint16_t kMailboxWithStapler = 1;
// SetIndex marks the stapler installed only for index 1 or 4. Any other index also turns stapling
// off.
constexpr std::uint16_t kBookletMaker = 4;
// Destination Top Bin, and the paper source "automatic selection".
constexpr std::uint16_t kTopBin = 1;
// Written to both tray selections when the input accessory changes.
constexpr std::uint16_t kAutomaticSource = 19;
// 313: the configuration was set from what the printer reported.
constexpr std::uint16_t kSetAutomatically = 2;

// The view points into text's buffer. Callers pass the RWCString returned by GetString, which
// lives until the end of the full expression where the view is compared.
std::string_view View(const RWCString& text) {
  return std::string_view(text.Data(), text.Length());
}

// The combo's entries: each offered index whose display string loads.
void FillCombo(GComboBox& combo, const std::vector<std::uint16_t>& offered,
               std::int32_t (*string_id)(std::uint16_t)) {
  // Cleared first, so refilling does not duplicate entries.
  combo.ResetContent();
  for (const std::uint16_t index : offered) {
    const std::int32_t id = string_id(index);
    // An index with no string id, or whose string loads empty, gets no entry, so the combo can
    // hold fewer entries than offered. Each entry carries its index as data, which Read gets back.
    if (id <= 0) {
      continue;
    }
    const std::u16string text = vel::LoadResourceString(static_cast<UINT>(id));
    if (!text.empty()) {
      (void)combo.AddItem(text, index);
    }
  }
}

}  // namespace

namespace vel {

std::string_view OutputAccessoryName(std::uint16_t index) {
  // Example: index 8 is past the eight-entry table and gives an empty view, which
  // OutputAccessoryIndex maps back to 0.
  return index < kOutputAccessoryCount ? kOutputNames[index] : std::string_view();
}

std::string_view InputAccessoryName(std::uint16_t index) {
  return index < kInputAccessoryCount ? kInputNames[index] : std::string_view();
}

std::uint16_t OutputAccessoryIndex(std::string_view name) {
  for (std::uint16_t i = 1; i < kOutputAccessoryCount; ++i) {
    if (kOutputNames[i] == name) {
      return i;
    }
  }
  return 0;
}

std::uint16_t InputAccessoryIndex(std::string_view name) {
  for (std::uint16_t i = 1; i < kInputAccessoryCount; ++i) {
    if (kInputNames[i] == name) {
      return i;
    }
  }
  return 0;
}

std::vector<std::uint16_t> OfferedValues(const GSettingsRef& configuration, std::uint32_t key) {
  GAttributeList ids;
  (void)configuration.GetEnumIds(key, &ids);
  // The GetEnumIds result is not checked. Whatever ids holds is narrowed element by element to 16
  // bits.
  return std::vector<std::uint16_t>(ids.begin(), ids.end());
}

}  // namespace vel

// ---- output accessory ----------------------------------------------------------------------

std::uint16_t GOutputAccessoryBinding::GetIndex() {
  return vel::OutputAccessoryIndex(View(session_->GetSettings().GetString(vel::key::kOutputAccessory)));
}

// Shared by SetIndex and SetMode. It moves the output bin setting to kTopBin and clears the
// destination-changed flag, which lives in the UI state rather than the settings.
void GOutputAccessoryBinding::ResetDestination() {
  (void)session_->GetSettings().SetValue(vel::key::kOutputBin, kTopBin);
  (void)session_->GetUIState().SetValue(vel::key::kDestinationChanged, 0);
}

void GOutputAccessoryBinding::SetIndex(std::uint16_t index) {
  // Read before writing, so the comparison below sees the old accessory. Choosing the same index
  // again rewrites the stapler values but leaves the destination alone.
  const std::uint16_t before = GetIndex();
  GSettingsRef settings = session_->GetSettings();
  (void)settings.SetString(vel::key::kOutputAccessory, vel::OutputAccessoryName(index));
  // Example: changing 1 to 4 keeps the stapler installed yet resets the destination. Changing 4 to
  // 2 clears the stapler and stapling, then resets the destination.
  if (index == kMailboxWithStapler || index == kBookletMaker) {
    (void)settings.SetValue(vel::key::kStaplerInstalled, 1);
  } else {
    (void)settings.SetValue(vel::key::kStaplerInstalled, 0);
    (void)settings.SetValue(vel::key::kStapling, 0);
  }
  if (index != before) {
    ResetDestination();
  }
}

std::uint16_t GOutputAccessoryBinding::GetMode() {
  return GetValue(vel::key::kOutputOperationMode);
}

void GOutputAccessoryBinding::SetMode(std::uint16_t mode) {
  // Compared before the write. Compared after it, the values would never differ and the
  // destination would never be reset.
  if (mode != GetMode()) {
    ResetDestination();
  }
  (void)session_->GetSettings().SetValue(vel::key::kOutputOperationMode, mode);
}

std::uint16_t GOutputAccessoryBinding::GetAutoConfigStatus() {
  return GetValue(vel::key::kStatusAgentAvailable);
}

bool GOutputAccessoryBinding::HasChanged() {
  const GSettingsRef settings = session_->GetSettings();
  return settings.HasChanged(vel::key::kOutputAccessory) ||
         settings.HasChanged(vel::key::kOutputOperationMode);
}

std::vector<std::uint16_t> GOutputAccessoryBinding::OfferedAccessories() {
  return vel::OfferedValues(session_->GetConfiguration(), vel::key::kOfferedOutputAccessories);
}

std::vector<std::uint16_t> GOutputAccessoryBinding::OfferedModes() {
  return vel::OfferedValues(session_->GetConfiguration(), vel::key::kOfferedOperationModes);
}

// The combos attach to items 0 and 2. Item 1, the label, is only enabled or disabled.
void GOutputAccessoryWrapper::InitControls() {
  accessories_.Attach(window_, static_cast<std::uint16_t>(GetItemId(0)));
  modes_.Attach(window_, static_cast<std::uint16_t>(GetItemId(2)));
  FillCombo(accessories_, Accessory()->OfferedAccessories(), vel::OutputAccessoryStringId);
  FillCombo(modes_, Accessory()->OfferedModes(), vel::MailboxModeStringId);
}

std::int32_t GOutputAccessoryWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM /*lparam*/) {
  // Only a selection change in the accessory combo or the mode combo is handled; anything else
  // returns 0.
  if (message != WM_COMMAND || HIWORD(wparam) != CBN_SELCHANGE ||
      (LOWORD(wparam) != GetItemId(0) && LOWORD(wparam) != GetItemId(2))) {
    return 0;
  }
  // Read applies both combos, not just the one that changed. An unchanged mode makes SetMode write
  // the same value without a reset.
  Read();
  return 1;
}

void GOutputAccessoryWrapper::Display(std::int32_t force) {
  // Without force, the combos are reselected only while the accessory or mode setting has a
  // pending change.
  if (force == 0 && !Accessory()->HasChanged()) {
    return;
  }
  accessories_.SelectByData(Accessory()->GetIndex());
  modes_.SelectByData(Accessory()->GetMode());
}

void GOutputAccessoryWrapper::Read() {
  // kNone means nothing is selected, so that setting is left as it is.
  const std::uint32_t index = accessories_.GetSelectedData();
  if (index != vel::ListControl::kNone) {
    Accessory()->SetIndex(static_cast<std::uint16_t>(index));
  }
  const std::uint32_t mode = modes_.GetSelectedData();
  if (mode != vel::ListControl::kNone) {
    Accessory()->SetMode(static_cast<std::uint16_t>(mode));
  }
}

void GOutputAccessoryWrapper::UpdateState() {
  SetState(Binding()->GetState());
  const std::uint16_t index = Accessory()->GetIndex();
  // Example: index 2 with status 0 enables both items. Index 4, or index 2 with status 2, disables
  // the label and the mode combo.
  const bool mailbox = index >= 1 && index <= 3;
  const std::int32_t modes = mailbox && Accessory()->GetAutoConfigStatus() != kSetAutomatically;
  EnableItem(1, modes);
  EnableItem(2, modes);
}

// ---- input accessory -----------------------------------------------------------------------

std::uint16_t GInputAccessoryBinding::GetIndex() {
  return vel::InputAccessoryIndex(View(session_->GetSettings().GetString(vel::key::kInputAccessory)));
}

void GInputAccessoryBinding::SetIndex(std::uint16_t index) {
  // The old index is read first, as in the output binding.
  const std::uint16_t before = GetIndex();
  GSettingsRef settings = session_->GetSettings();
  (void)settings.SetString(vel::key::kInputAccessory, vel::InputAccessoryName(index));
  // Only a real change clears the later-pages tray flag and sets both tray selections to
  // kAutomaticSource.
  if (index != before) {
    (void)settings.SetValue(vel::key::kUseLaterPagesTray, 0);
    (void)settings.SetValue(vel::key::kTraySelection, kAutomaticSource);
    (void)settings.SetValue(vel::key::kLaterPagesTraySelection, kAutomaticSource);
  }
}

std::uint16_t GInputAccessoryBinding::GetAutoConfigStatus() {
  return GetValue(vel::key::kStatusAgentAvailable);
}

bool GInputAccessoryBinding::HasChanged() {
  return session_->GetSettings().HasChanged(vel::key::kInputAccessory);
}

std::vector<std::uint16_t> GInputAccessoryBinding::OfferedAccessories() {
  return vel::OfferedValues(session_->GetConfiguration(), vel::key::kOfferedInputAccessories);
}

void GInputAccessoryWrapper::InitControls() {
  accessories_.Attach(window_, static_cast<std::uint16_t>(GetItemId(0)));
  FillCombo(accessories_, Accessory()->OfferedAccessories(), vel::InputAccessoryStringId);
}

std::int32_t GInputAccessoryWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM /*lparam*/) {
  // Only CBN_SELCHANGE from item 0 is handled.
  if (!IsCommandFrom(message, wparam, 0, CBN_SELCHANGE)) {
    return 0;
  }
  Read();
  return 1;
}

void GInputAccessoryWrapper::Display(std::int32_t force) {
  // The combo is reselected only on force or on a pending change of the input accessory.
  if (force == 0 && !Accessory()->HasChanged()) {
    return;
  }
  accessories_.SelectByData(Accessory()->GetIndex());
}

void GInputAccessoryWrapper::Read() {
  const std::uint32_t index = accessories_.GetSelectedData();
  if (index != vel::ListControl::kNone) {
    Accessory()->SetIndex(static_cast<std::uint16_t>(index));
  }
}
