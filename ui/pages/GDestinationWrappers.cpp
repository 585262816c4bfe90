// The Destination tab's controls and the Job Retention Options dialog.
#include "ui/pages/GDestinationWrappers.h"

#include "framework/core/FrameworkIds.h"
#include "platform/win32/sysinfo.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "ui/pages/GAccessoryWrappers.h"
#include "ui/pages/GModalDialog.h"
#include "winnt40/GComboBox.h"
#include "winnt40/GDialog.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace {

namespace k = vel::key;

// First of a run of consecutive string resources: Display loads mailbox i's name from
// kMailboxNames + i, so for a mailbox accessory with 8 mailboxes the ids run from kMailboxNames to
// kMailboxNames + 7.
constexpr UINT kMailboxNames = 11167;
constexpr std::size_t kNameMax = 16;
constexpr std::size_t kPinDigits = 4;

// Output-bin items by index.
constexpr std::size_t kTopBin = 0;
// Indexes 0 to 2 are the three fixed bin radios, so a stored bin value of 1 to 3 maps to item
// index bin - 1 in Display and Read.
constexpr std::size_t kStaplerBin = 2;
constexpr std::size_t kAccessoryBin = 3;
constexpr std::size_t kMailboxCombo = 4;
constexpr std::size_t kOffsetting = 5;

// Job retention items by index.
constexpr std::size_t kModes = 5;
// Equal to kModes because the five mode radios fill item indexes 0 to 4 and the job name edit
// comes right after them.
constexpr std::size_t kNameEdit = 5;
constexpr std::size_t kPinLabel = 6;
constexpr std::size_t kPinEdit = 7;
constexpr std::size_t kHelpText = 8;
// The mode index whose radio enables the PIN label and PIN edit in Display.
constexpr std::uint16_t kPrivateJob = 4;

// Only BST_CHECKED counts, so an indeterminate button reads as not checked.
bool Checked(HWND window, DWORD item) {
  return IsDlgButtonChecked(window, static_cast<int>(item)) == BST_CHECKED;
}

// Plays the default beep once per counted rule violation; a count of zero or less plays nothing.
void Beep(int count) {
  for (int i = 0; i < count; ++i) {
    MessageBeep(0);
  }
}

}  // namespace

namespace vel::destination {

// Mailbox accessories 1 to 3 share captions that depend on the operation mode; mode 1 and any
// unlisted mode fall back to mode 0's caption. Any accessory not listed returns 0, and UpdateState
// then hides the accessory radio.
std::uint32_t AccessoryCaption(std::uint16_t accessory, std::uint16_t mode) {
  switch (accessory) {
    case 1:
    case 2:
    case 3:
      switch (mode) {
        case 0:
          return 11165;
        case 2:
          return 11163;
        case 3:
          return 11162;
        case 4:
          return 11164;
        default:
          return 11165;
      }
    case 4:
      return 11184;
    case 6:
    case 7:
      return 11190;
    default:
      return 0;
  }
}

// Only accessories 1, 2 and 3 have mailboxes; a zero result hides the mailbox list and makes Read
// store bin 4 instead of 5 + mailbox.
std::uint16_t MailboxCount(std::uint16_t accessory) {
  switch (accessory) {
    case 1:
      return 5;
    case 2:
      return 7;
    case 3:
      return 8;
    default:
      return 0;
  }
}

// Accessories 5, 6 and 7 count as stackers, which decides whether the Offsetting check box is
// shown and written.
bool IsStacker(std::uint16_t accessory) {
  return accessory >= 5 && accessory <= 7;
}

// Example: "ab\tcd" is read up to the tab and gives "AB" with one beep; a 20-letter lowercase name
// gives its first 16 letters upper-cased with one beep; an input with both faults beeps twice.
std::u16string JobNameRule(std::u16string_view text,
                           bool leaving,
                           std::u16string_view untitled,
                           int* beeps) {
  std::u16string name;
  for (const char16_t c : text) {
    // The break drops everything after the first bad character, so any number of later bad
    // characters still costs a single beep.
    if (c < 32 || c > 126) {
      ++*beeps;
      break;
    }
    // Only ASCII a to z are upper-cased; other printable characters pass through unchanged.
    name.push_back(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c);
  }
  if (name.size() > kNameMax) {
    name.resize(kNameMax);
    ++*beeps;
  }
  // Only on leaving does an empty name become the untitled text, and that substitution adds no
  // beep.
  if (leaving && name.empty()) {
    name = untitled.substr(0, kNameMax);
  }
  return name;
}

// Example: "1a2b345" beeps twice for "a" and "b", keeps "1234" and drops the fifth digit without a
// beep. On leaving, "7" becomes "0007" and an empty text becomes "0000", which InitControls relies
// on.
std::u16string PinRule(std::u16string_view text, bool leaving, int* beeps) {
  std::u16string pin;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') {
      ++*beeps;
    } else if (pin.size() < kPinDigits) {
      pin.push_back(c);
    }
  }
  // Padding waits for leaving, so a PIN the user is still typing is not rewritten under the caret.
  if (leaving && pin.size() < kPinDigits) {
    pin.insert(0, kPinDigits - pin.size(), u'0');
  }
  return pin;
}

}  // namespace vel::destination

// --- Output bin
// ------------------------------------------------------------------------------------

GOutputBinBinding::GOutputBinBinding(GUISession* session)
    : GAttributeBinding(session, k::kOutputBin) {}

// Reads the accessory as a name string from the settings and turns it into the numeric index that
// the helper functions above switch on; the explicit length is passed so the name is not cut at an
// embedded terminator.
std::uint16_t GOutputBinBinding::Accessory() {
  const RWCString name = session_->GetSettings().GetString(k::kOutputAccessory);
  return vel::OutputAccessoryIndex(std::string_view(name.Data(), name.Length()));
}

std::uint16_t GOutputBinBinding::Mode() {
  return GBinding::GetValue(k::kOutputOperationMode);
}

bool GOutputBinBinding::StaplerInstalled() {
  return GBinding::GetValue(k::kStaplerInstalled) == 1;
}

// The accessory, operation mode and stapler keys decide the caption and which items are shown, so
// a change to any of them must trigger a redraw even when the bin itself is unchanged.
bool GOutputBinBinding::HasChanged() {
  const GSettingsRef settings = session_->GetSettings();
  return GAttributeBinding::HasChanged() || settings.HasChanged(k::kOutputAccessory) ||
         settings.HasChanged(k::kOutputOperationMode) || settings.HasChanged(k::kStaplerInstalled);
}

// The mailbox index goes into UI state under kDestinationChanged, not into the settings.
void GOutputBinBinding::SetMailbox(std::uint16_t index) {
  (void)session_->GetUIState().SetValue(k::kDestinationChanged, index);
}

// The whole raw PJL setting is replaced by one of two fixed commands, so any other text stored
// there is overwritten.
void GOutputBinBinding::SetOffsetting(bool on) {
  (void)session_->GetSettings().SetString(
      k::kRawPJL, on ? vel::destination::kOffsettingOn : vel::destination::kOffsettingOff);
}

// Offsetting reads as on only when the raw PJL text equals the on command exactly; any other text,
// including an empty one, reads as off.
bool GOutputBinBinding::Offsetting() {
  const RWCString text = session_->GetSettings().GetString(k::kRawPJL);
  return std::string_view(text.Data(), text.Length()) == vel::destination::kOffsettingOn;
}

// Two kinds of command are taken: a BN_CLICKED from any of this wrapper's items other than the
// mailbox combo, and a CBN_SELCHANGE from the combo. Both end in Read, so the new choice is stored
// at once.
std::int32_t GOutputBinWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM /*lparam*/) {
  if (message != WM_COMMAND) {
    return 0;
  }
  const DWORD id = LOWORD(wparam);
  const UINT code = HIWORD(wparam);
  // The combo's id is excluded so that its notifications are never treated as a radio click.
  const bool clicked = code == BN_CLICKED && id != GetItemId(kMailboxCombo) && HasItemId(id);
  const bool mailbox = id == GetItemId(kMailboxCombo) && code == CBN_SELCHANGE;
  if (!clicked && !mailbox) {
    return 0;
  }
  // The clicked radio (or the mailbox list's radio) becomes the one checked.
  const DWORD radio = mailbox ? GetItemId(kAccessoryBin) : id;
  // The Offsetting check box sits outside the bin radios; running CheckRadioButton with its id
  // would uncheck every bin radio.
  if (radio != GetItemId(kOffsetting)) {
    CheckRadioButton(window_, static_cast<int>(GetItemId(kTopBin)),
                     static_cast<int>(GetItemId(kAccessoryBin)), static_cast<int>(radio));
  }
  // Read runs after the radios are set, so it sees the button state this message produced.
  Read();
  return 1;
}

// The mailbox list is shown only when the accessory has mailboxes and the mode is 0. The accessory
// radio is shown whenever AccessoryCaption gives a non-zero string, and Offsetting is shown only
// for stackers.
void GOutputBinWrapper::UpdateState() {
  SetState(Binding()->GetState());
  const std::uint16_t accessory = Bins()->Accessory();
  const bool mailboxes = vel::destination::MailboxCount(accessory) != 0 && Bins()->Mode() == 0;
  ShowItem(kStaplerBin, Bins()->StaplerInstalled() ? 1 : 0);
  ShowItem(kAccessoryBin, vel::destination::AccessoryCaption(accessory, Bins()->Mode()) != 0);
  ShowItem(kMailboxCombo, mailboxes ? 1 : 0);
  ShowItem(kOffsetting, vel::destination::IsStacker(accessory) ? 1 : 0);
}

// Nothing is redrawn unless the call is forced or the binding reports a change. When it proceeds,
// the mailbox combo is rebuilt from scratch each time.
void GOutputBinWrapper::Display(std::int32_t force) {
  if (force == 0 && !Binding()->HasChanged()) {
    return;
  }
  const std::uint16_t accessory = Bins()->Accessory();
  const std::uint32_t caption = vel::destination::AccessoryCaption(accessory, Bins()->Mode());
  // A zero caption means the radio is hidden, so its old text is left alone.
  if (caption != 0) {
    vel::SetDlgItemTextIfChanged(window_, static_cast<int>(GetItemId(kAccessoryBin)),
                                 vel::LoadResourceString(caption));
  }
  GComboBox combo(window_, static_cast<std::uint16_t>(GetItemId(kMailboxCombo)));
  combo.ResetContent();
  // In any mode other than 0 the combo is left empty.
  const std::uint16_t mailboxes =
      Bins()->Mode() == 0 ? vel::destination::MailboxCount(accessory) : 0;
  for (std::uint16_t i = 0; i < mailboxes; ++i) {
    (void)combo.AddItem(vel::LoadResourceString(kMailboxNames + i), i);
  }
  // Bin to radio: 1 to 3 map to radio indexes 0 to 2, 4 and above map to the accessory radio, and
  // 0 maps to Top Bin. Example: bin 7 checks the accessory radio and selects mailbox data 2.
  const std::uint16_t bin = Binding()->GetValue();
  std::size_t checked = kTopBin;
  if (bin >= 1 && bin <= 3) {
    checked = bin - 1;
  } else if (bin >= 4) {
    checked = kAccessoryBin;
  }
  CheckRadioButton(window_, static_cast<int>(GetItemId(kTopBin)),
                   static_cast<int>(GetItemId(kAccessoryBin)),
                   static_cast<int>(GetItemId(checked)));
  // Bin 4, the accessory as one bin, selects no mailbox.
  if (bin >= 5) {
    combo.SelectByData(bin - 5u);
  }
  CheckDlgButton(window_, static_cast<int>(GetItemId(kOffsetting)),
                 Bins()->Offsetting() ? BST_CHECKED : BST_UNCHECKED);
}

// The three fixed radios are scanned in order, so if several were checked the last one would win.
// Only when none is checked does the accessory radio count, giving 4, or 5 + mailbox when the list
// is in use. With no selection the mailbox is 0, so bin 5; combo data 3 gives bin 8.
void GOutputBinWrapper::Read() {
  const std::uint16_t accessory = Bins()->Accessory();
  std::uint16_t bin = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (Checked(window_, GetItemId(i))) {
      bin = static_cast<std::uint16_t>(i + 1);
    }
  }
  if (bin == 0 && Checked(window_, GetItemId(kAccessoryBin))) {
    bin = 4;
    if (vel::destination::MailboxCount(accessory) != 0 && Bins()->Mode() == 0) {
      GComboBox combo(window_, static_cast<std::uint16_t>(GetItemId(kMailboxCombo)));
      const std::uint32_t selected = combo.GetSelectedData();
      const std::uint16_t mailbox =
          selected == vel::ListControl::kNone ? 0 : static_cast<std::uint16_t>(selected);
      Bins()->SetMailbox(mailbox);
      bin = static_cast<std::uint16_t>(5 + mailbox);
    }
  }
  // When no radio is checked the stored bin is left unchanged.
  if (bin != 0) {
    (void)Binding()->SetValue(bin);
  }
  // Offsetting is written only for a stacker, so the state of a hidden check box never reaches the
  // raw PJL setting.
  if (vel::destination::IsStacker(accessory)) {
    Bins()->SetOffsetting(Checked(window_, GetItemId(kOffsetting)));
  }
}

// --- Destination features
// ---------------------------------------------------------------------------

std::int32_t GDestinationFeaturesBinding::GetState() {
  // Enabled only when the hard disk key reads exactly 1; any other value, including a missing one,
  // disables the controls.
  return GetValue(vel::destination::kHardDisk) == 1 ? kEnabled : kDisabled;
}

bool GDestinationFeaturesBinding::HasChanged() {
  return session_->GetSettings().HasChanged(vel::destination::kHardDisk);
}

std::int32_t GDestinationFeaturesWrapper::HandleMessage(UINT message,
                                                        WPARAM wparam,
                                                        LPARAM /*lparam*/) {
  // Only a click on item 2 is handled; every other command falls through with 0.
  if (message != WM_COMMAND || LOWORD(wparam) != GetItemId(2) || HIWORD(wparam) != BN_CLICKED) {
    return 0;
  }
  return RunJobRetention() == IDOK ? 1 : 0;
}

void GDestinationFeaturesWrapper::Display(std::int32_t force) {
  GComboBox combo(window_, static_cast<std::uint16_t>(GetItemId(1)));
  // The combo is filled once; later unforced calls leave an existing list and its selection alone.
  if (force == 0 && combo.GetCount() != 0) {
    return;
  }
  combo.ResetContent();
  for (std::uint16_t i = 0; i < GDestinationFeaturesBinding::kFeatures; ++i) {
    (void)combo.AddItem(vel::LoadResourceString(IDS_JOB_RETENTION + i), i);
  }
  // After a refill the first feature is always selected.
  combo.SetCurSel(0);
}

INT_PTR GDestinationFeaturesWrapper::RunJobRetention() {
  GUISession* session = Binding()->Session();
  GModalDialog dialog(IDD_JOB_RETENTION, session, window_, GDialog::kNoHelp);
  // The order must match the index constants at the top: radios 0 to 4, then name edit, PIN label,
  // PIN edit and help text. The {0, 0} entry ends the table.
  const GItemEntry table[] = {{IDC_RETENTION_OFF, 0},  {IDC_QUICK_COPY, 0},
                              {IDC_PROOF_AND_HOLD, 0}, {IDC_STORED_JOB, 0},
                              {IDC_PRIVATE_JOB, 0},    {IDC_JOB_NAME_EDIT, 0},
                              {IDC_PIN_LABEL, 0},      {IDC_PIN_EDIT, 0},
                              {IDC_RETENTION_HELP, 0}, {0, 0}};
  // The wrapper and its binding are created here and passed to the dialog; this function keeps no
  // pointer to either.
  dialog.AddControl(new GJobRetentionWrapper(table, new GJobRetentionBinding(session)));
  return dialog.DoModal(window_, 1);
}

// --- Job retention
// ----------------------------------------------------------------------------------

GJobRetentionBinding::GJobRetentionBinding(GUISession* session)
    : GAttributeBinding(session, k::kJobRetention) {}

std::u16string GJobRetentionBinding::Name() {
  return session_->GetSettings().GetWideString(k::kUserName);
}

std::u16string GJobRetentionBinding::Pin() {
  return session_->GetSettings().GetWideString(k::kPrivateJobKey);
}

void GJobRetentionBinding::SetName(std::u16string_view name) {
  (void)session_->GetSettings().SetWideString(k::kUserName, name);
}

void GJobRetentionBinding::SetPin(std::u16string_view pin) {
  (void)session_->GetSettings().SetWideString(k::kPrivateJobKey, pin);
}

bool GJobRetentionBinding::HardDisk() {
  return GetValue(vel::destination::kHardDisk) == 1;
}

// A missing configuration value reads as 0, so it gives false and Display picks the ordinary help
// strings.
bool GJobRetentionBinding::Replicor() {
  return session_->GetConfiguration().ValueOr(vel::destination::kReplicor, 0) != 0;
}

// Runs the pure rule with the untitled text loaded from resources, then plays the beeps it
// counted. Both rules are virtual, so CheckEdit, Read and InitControls all go through whatever
// override is in place.
std::u16string GJobRetentionWrapper::NameRule(std::u16string_view text, bool leaving) {
  int beeps = 0;
  std::u16string name = vel::destination::JobNameRule(
      text, leaving, vel::LoadResourceString(IDS_UNTITLED_JOB), &beeps);
  Beep(beeps);
  return name;
}

std::u16string GJobRetentionWrapper::PinRule(std::u16string_view text, bool leaving) {
  int beeps = 0;
  std::u16string pin = vel::destination::PinRule(text, leaving, &beeps);
  Beep(beeps);
  return pin;
}

// When no job name is stored, the Windows user name goes through the name rule in its leaving
// form; "jsmith" would become "JSMITH". If GetUserNameW fails the buffer is emptied, so the rule
// yields the untitled text.
void GJobRetentionWrapper::InitControls() {
  if (Retention()->Name().empty()) {
    char16_t user[kUserNameRoom] = {};
    DWORD room = kUserNameRoom;
    if (GetUserNameW(user, &room) == FALSE) {
      user[0] = 0;
    }
    Retention()->SetName(NameRule(user, true));
  }
  if (Retention()->Pin().empty()) {
    // PinRule on an empty text in its leaving form pads to four zeros.
    Retention()->SetPin(PinRule(u"", true));
  }
}

// GetDlgItemTextW copies at most room - 1 characters plus a terminator and returns the count,
// which then sets the string's length. With a room of 17, at most 16 characters are read; a return
// of 0 or less gives an empty string.
std::u16string GJobRetentionWrapper::ItemText(std::size_t index, int room) const {
  std::u16string text(static_cast<std::size_t>(room), u'\0');
  const int length =
      GetDlgItemTextW(window_, static_cast<int>(GetItemId(index)), text.data(), room);
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return text;
}

void GJobRetentionWrapper::CheckEdit(std::size_t index, bool leaving) {
  const bool name = index == kNameEdit;
  // While typing, the name edit is read with a room of 18, so a 17th character reaches the rule
  // and is cut with a beep; the PIN edit is read with a room of 17. On leaving, both are read with
  // a room of 17, which caps them at 16 characters.
  const int room = leaving ? kRoomLeaving : name ? kNameRoomTyping : kPinRoomTyping;
  const std::u16string text = ItemText(index, room);
  const std::u16string ruled = name ? NameRule(text, leaving) : PinRule(text, leaving);
  if (leaving) {
    // On leaving, the ruled text is always written back so that padding and the untitled default
    // appear in the edit.
    SetDlgItemTextW(window_, static_cast<int>(GetItemId(index)), ruled.c_str());
    return;
  }
  // Writing back triggers another EN_CHANGE and so another CheckEdit; this early return ends that
  // second pass once the text already obeys the rule.
  if (ruled == text) {
    return;
  }
  HWND edit = GetItem(index);
  DWORD start = 0;
  DWORD end = 0;
  // The selection is saved before the rewrite and restored after it, because replacing the text
  // would otherwise move the caret.
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  SetDlgItemTextW(window_, static_cast<int>(GetItemId(index)), ruled.c_str());
  SendMessageW(edit, EM_SETSEL, start, static_cast<LPARAM>(end));
}

// A click on a mode radio stores that mode index and forces Display, so PIN enabling and the help
// text follow at once. Edit notifications return 0, leaving them to other handlers as well.
std::int32_t GJobRetentionWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM /*lparam*/) {
  if (message != WM_COMMAND) {
    return 0;
  }
  const DWORD id = LOWORD(wparam);
  const UINT code = HIWORD(wparam);
  for (std::size_t i = 0; i < kModes; ++i) {
    if (id == GetItemId(i) && code == BN_CLICKED) {
      (void)Binding()->SetValue(static_cast<std::uint16_t>(i));
      Display(1);
      return 1;
    }
  }
  for (const std::size_t index : {kNameEdit, kPinEdit}) {
    if (id != GetItemId(index)) {
      continue;
    }
    if (code == EN_CHANGE) {
      CheckEdit(index, false);
      return 0;
    }
    if (code == EN_KILLFOCUS) {
      CheckEdit(index, true);
      return 0;
    }
  }
  return 0;
}

// The force flag is ignored, so every call redraws. An out-of-range mode checks no radio and uses
// the first help string; items 1 and 3, the second and fourth mode radios, are hidden when there
// is no hard disk.
void GJobRetentionWrapper::Display(std::int32_t /*force*/) {
  const std::uint16_t mode = Binding()->GetValue();
  if (mode < kModes) {
    CheckRadioButton(window_, static_cast<int>(GetItemId(0)), static_cast<int>(GetItemId(4)),
                     static_cast<int>(GetItemId(mode)));
  }
  EnableItem(kPinLabel, mode == kPrivateJob ? 1 : 0);
  EnableItem(kPinEdit, mode == kPrivateJob ? 1 : 0);
  const bool disk = Retention()->HardDisk();
  ShowWindow(GetItem(1), disk ? SW_SHOW : SW_HIDE);
  ShowWindow(GetItem(3), disk ? SW_SHOW : SW_HIDE);
  const UINT base =
      Retention()->Replicor() ? IDS_REPLICOR_RETENTION_HELP_BASE : IDS_RETENTION_HELP_BASE;
  vel::SetDlgItemTextIfChanged(window_, static_cast<int>(GetItemId(kHelpText)),
                               vel::LoadResourceString(base + (mode < kModes ? mode : 0)));
  vel::SetDlgItemTextIfChanged(window_, static_cast<int>(GetItemId(kNameEdit)),
                               Retention()->Name());
  vel::SetDlgItemTextIfChanged(window_, static_cast<int>(GetItemId(kPinEdit)), Retention()->Pin());
}

// If several mode radios were checked, the last one wins. Name and PIN are stored through their
// rules in leaving form, so a stored PIN always has four digits and a stored name is never empty.
void GJobRetentionWrapper::Read() {
  for (std::size_t i = 0; i < kModes; ++i) {
    if (Checked(window_, GetItemId(i))) {
      (void)Binding()->SetValue(static_cast<std::uint16_t>(i));
    }
  }
  Retention()->SetName(NameRule(ItemText(kNameEdit, kRoomLeaving), true));
  Retention()->SetPin(PinRule(ItemText(kPinEdit, kRoomLeaving), true));
}
