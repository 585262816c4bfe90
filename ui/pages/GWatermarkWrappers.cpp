// The watermark controls of the Effects tab and of the Watermark Details dialog.
#include "ui/pages/GWatermarkWrappers.h"

#include <algorithm>
#include <new>
#include <string>

#include "framework/core/FrameworkIds.h"
#include "platform/win32/text.h"
#include "platform/win32/user/commctrl.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "ui/pages/GModalDialog.h"
#include "ui/pages/NumberRefusal.h"
#include "ui/pages/PreviewControl.h"
#include "ui/pages/WatermarkValues.h"
#include "winnt40/GComboBox.h"
#include "winnt40/GListBox.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace {

// Values written to setting 382 by the First Page Only box; value 2 (no watermark) is set only
// through the model's SelectByName, never here.
constexpr std::uint16_t kFirstPageOnly = 1;
constexpr std::uint16_t kEveryPage = 0;

// A WM_COMMAND wparam carries the control ID in its low word and the notification code in its high
// word, so both must match for the command to count.
bool IsCommand(WPARAM wparam, DWORD item, WORD code) {
  return LOWORD(wparam) == item && HIWORD(wparam) == code;
}

// Reads at most limit characters: the buffer has room for limit plus the terminator, and the
// returned count excludes the terminator; e.g. with limit 256 a 300-character edit yields 256
// characters.
std::u16string ItemText(HWND window, DWORD item, std::size_t limit) {
  std::u16string text(limit + 1, u'\0');
  const UINT n = GetDlgItemTextW(window, static_cast<int>(item), text.data(),
                                 static_cast<int>(limit + 1));
  text.resize(n < limit ? n : limit);
  return text;
}

}  // namespace

// ---- watermark combo (6011) -----------------------------------------------------------------

bool GWatermarkComboBinding::NamesWatermark() const {
  // Without a session or a job-options name in the settings there is nothing to name; otherwise a
  // name left in 383 counts only while the list still holds a record of that name.
  if (session_ == nullptr || !session_->GetSettings().Has(vel::key::kJobOptionsName)) {
    return false;
  }
  return Exists(SelectedName());
}

std::int32_t GWatermarkComboWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM) {
  // Only a selection change on the combo's own item is handled; everything else returns 0 and is
  // left to other handlers.
  if (message != WM_COMMAND || !IsCommand(wparam, GetItemId(0), CBN_SELCHANGE)) {
    return 0;
  }
  GComboBox combo(window_, static_cast<std::uint16_t>(GetItemId(0)));
  // Data 0 marks the "(none)" entry that Display adds, so it becomes an empty name, which selects
  // none. SelectByName does not refresh, so Refresh must follow to reload the edited record and
  // its state.
  Model()->SelectByName(combo.GetSelectedData() == 0 ? std::u16string() : combo.GetSelectedText());
  Model()->Refresh();
  return 1;
}

void GWatermarkComboWrapper::Display(std::int32_t) {
  GComboBox combo(window_, static_cast<std::uint16_t>(GetItemId(0)));
  // Rebuilt from scratch: "(none)" carries data 0, and the saved names carry 1, 2, ... in the
  // list's order.
  combo.ResetContent();
  (void)combo.AddItem(Model()->NoneText(), 0);
  std::uint32_t data = 1;
  for (const std::u16string& name : Model()->Names()) {
    (void)combo.AddItem(name, data++);
  }
  const std::u16string selected = Model()->SelectedName();
  // An empty selection, or a name no longer in the list (for example one removed in the details
  // dialog), falls back to "(none)".
  if (selected.empty() || !combo.SelectByText(selected)) {
    combo.SelectByData(0);
  }
}

void GWatermarkComboWrapper::InitControls() {
  // The shared record is null until the first refresh, and Refresh also builds the default list
  // when the settings have none.
  if (Model()->Edited() == nullptr) {
    Model()->Refresh();
  }
  // The tab's Feature Tip tells when the list is full.
  (void)Model()->HasRoom();
}

void GWatermarkComboWrapper::UpdateState() {
  SetState(Binding()->GetState());
}

// ---- First Page Only (6012) -----------------------------------------------------------------

std::int32_t GFirstPageOnlyBinding::GetState() {
  // The check box is greyed while no watermark is selected.
  return SelectedName().empty() ? kDisabled : kEnabled;
}

bool GFirstPageOnlyBinding::IsChecked() const {
  // Shown checked only for 382 == 1 with a name selected; both 0 and 2 show it unchecked.
  return !SelectedName().empty() &&
         session_->GetSettings().ValueOr(vel::key::kJobOptionsMode, 0) == kFirstPageOnly;
}

void GFirstPageOnlyBinding::SetChecked(bool checked) {
  // With nothing selected, 382 keeps whatever SelectByName left there (2), so clicking cannot turn
  // "no watermark" into on or off.
  if (SelectedName().empty()) {
    return;
  }
  (void)session_->GetSettings().SetValue(vel::key::kJobOptionsMode,
                                         checked ? kFirstPageOnly : kEveryPage);
}

std::int32_t GFirstPageOnlyWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM) {
  if (message != WM_COMMAND || !IsCommand(wparam, GetItemId(0), BN_CLICKED)) {
    return 0;
  }
  Read();
  return 1;
}

void GFirstPageOnlyWrapper::Display(std::int32_t) {
  // The wrapper must be built on a GFirstPageOnlyBinding, because the cast is unchecked.
  auto* box = static_cast<GFirstPageOnlyBinding*>(Binding());
  CheckDlgButton(window_, static_cast<int>(GetItemId(0)),
                 box->IsChecked() ? BST_CHECKED : BST_UNCHECKED);
}

void GFirstPageOnlyWrapper::Read() {
  static_cast<GFirstPageOnlyBinding*>(Binding())
      ->SetChecked(IsDlgButtonChecked(window_, static_cast<int>(GetItemId(0))) == BST_CHECKED);
}

void GFirstPageOnlyWrapper::UpdateState() {
  SetState(Binding()->GetState());
}

// ---- Edit... (6013) -------------------------------------------------------------------------

std::int32_t GWatermarkEditWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM) {
  if (message != WM_COMMAND || !IsCommand(wparam, GetItemId(0), BN_CLICKED)) {
    return 0;
  }
  auto* model = static_cast<GWatermarkListBinding*>(Binding());
  // Refresh first, so the state and the remembered name match setting 383 as the dialog opens.
  model->Refresh();
  const std::u16string remembered = model->SelectedName();
  std::unique_ptr<GModalDialog> dialog(
      vel::pages::BuildWatermarkDetails(model->Session(), window_));
  // A dialog that could not be built yields -1 and is handled like Cancel.
  const INT_PTR result = dialog != nullptr ? dialog->DoModal(window_, 0) : -1;
  // The dialog and its bindings are destroyed before the state is read; the shared record outlives
  // them because this binding still holds a use count.
  dialog.reset();
  const std::uint16_t state = model->GetSelectionState();
  // On OK a pending new or changed watermark (states 1, 2, 4) is stored; states 0 and 3 have
  // nothing to save.
  if (result == IDOK) {
    if (state == GWatermarkListBinding::kNewUnchanged ||
        state == GWatermarkListBinding::kNewChanged ||
        state == GWatermarkListBinding::kSavedChanged) {
      model->Commit();
    }
  } else {
    // On Cancel the old name is selected again if the dialog did not remove it, else none. Refresh
    // then reloads the record from the list, which drops uncommitted edits; commits made inside
    // the dialog (for example on a list click) stay.
    model->SelectByName(model->Exists(remembered) ? remembered : std::u16string());
    model->Refresh();
  }
  (void)model->HasRoom();
  return 1;
}

// ---- the details list (5002, 5003, 5004, 5006) ----------------------------------------------

void GWatermarkListWrapper::FillList() {
  // Saved names come first in the list's order; a pending record is not in the list yet, so it is
  // appended after them.
  GListBox list(window_, static_cast<std::uint16_t>(GetItemId(0)));
  list.ResetContent();
  for (const std::u16string& name : Model()->Names()) {
    (void)list.AddString(name);
  }
  const std::uint16_t state = Model()->GetSelectionState();
  const bool edited_listed = state == GWatermarkListBinding::kNewUnchanged ||
                             state == GWatermarkListBinding::kNewChanged ||
                             state == GWatermarkListBinding::kSavedChanged;
  if (edited_listed) {
    const std::uint16_t index = list.AddString(Model()->Name());
    // AddString returns the new row's index; e.g. with three saved names the pending one lands at
    // index 3 and is selected.
    list.SetCurSel(index);
  } else if (state == GWatermarkListBinding::kSaved) {
    (void)list.SelectByText(Model()->SelectedName());
  } else {
    // In state 0 no row is selected.
    list.SetCurSel(GListBox::kNone);
  }
}

std::int32_t GWatermarkListWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM) {
  if (message != WM_COMMAND) {
    return 0;
  }
  GWatermarkListBinding* model = Model();
  const std::uint16_t state = model->GetSelectionState();
  // Taken before the command is handled, so it reflects the edit as it stood when the command
  // arrived.
  const bool pending = state == GWatermarkListBinding::kNewUnchanged ||
                       state == GWatermarkListBinding::kNewChanged ||
                       state == GWatermarkListBinding::kSavedChanged;
  if (IsCommand(wparam, GetItemId(0), LBN_SELCHANGE)) {
    GListBox list(window_, static_cast<std::uint16_t>(GetItemId(0)));
    // The chosen name is read before the commit, which changes the list the box is filled from.
    const std::u16string chosen = list.GetSelectedText();
    // Choosing another entry saves a pending edit instead of dropping it.
    if (pending) {
      model->Commit();
    }
    model->SelectByName(chosen);
    model->Refresh();
    return 1;
  }
  if (IsCommand(wparam, GetItemId(1), BN_CLICKED)) {
    // New commits any pending edit itself before starting "Untitled".
    model->New();
    return 1;
  }
  if (IsCommand(wparam, GetItemId(2), BN_CLICKED)) {
    model->Remove();
    return 1;
  }
  // Programmatic text changes (Display, the restore below) also raise EN_CHANGE; they match the
  // model's text and go to the focus branch further down.
  if (IsCommand(wparam, GetItemId(3), EN_CHANGE)) {
    const std::u16string text =
        ItemText(window_, GetItemId(3), GWatermarkListBinding::kTextLimit);
    if (text != model->Text()) {
      // A pasted line break or tab would print as a box: the text is one line.
      const bool one_line = std::none_of(text.begin(), text.end(),
                                         [](char16_t c) { return c < u' ' || c == u'\x7F'; });
      // SetText returns false when no character set here can hold the text. The message is picked
      // by cause: the refused-text message for one-line text, the one-line message otherwise.
      if (!one_line || !model->SetText(text)) {
        // Said at once, and the edit shows the text that is kept.
        const std::u16string message = vel::LoadResourceString(
            one_line ? IDS_WATERMARK_TEXT_REFUSED : IDS_WATERMARK_TEXT_ONE_LINE);
        const std::u16string title = vel::LoadResourceString(IDS_FOR_YOUR_INFORMATION);
        (void)MessageBoxW(window_, message.c_str(), title.c_str(), MB_OK | MB_ICONEXCLAMATION);
        // Putting the kept text back raises EN_CHANGE again, which now matches the model and makes
        // no change.
        vel::SetDlgItemTextIfChanged(window_, static_cast<int>(GetItemId(3)), model->Text());
        return 1;
      }
      // A new text renames the record and moves the state to 2 or 4, so the list's last row must
      // be rebuilt.
      FillList();
      return 1;
    }
    HWND edit = GetItem(3);
    // The edit gets focus for every state but a saved, unchanged watermark; in state 1 all of
    // "Untitled" is selected so typing replaces it.
    if (state != GWatermarkListBinding::kSaved && edit != nullptr) {
      if (GetFocus() != edit) {
        SetFocus(edit);
      }
      if (state == GWatermarkListBinding::kNewUnchanged) {
        SendMessageW(edit, EM_SETSEL, 0, -1);
      }
    }
    return 0;
  }
  return 0;
}

// shown_state_ keeps the last displayed state, so the text is selected and focused only when a
// new-watermark state first shows, not on every redisplay while the user types.
void GWatermarkListWrapper::Display(std::int32_t) {
  FillList();
  const std::uint16_t state = Model()->GetSelectionState();
  vel::SetDlgItemTextIfChanged(window_, static_cast<int>(GetItemId(3)), Model()->Text());
  // A new watermark's text is offered for typing once, when it comes up.
  const bool fresh = (state == GWatermarkListBinding::kNewUnchanged ||
                      state == GWatermarkListBinding::kNewChanged) &&
                     state != shown_state_;
  shown_state_ = state;
  if (HWND edit = GetItem(3); fresh && edit != nullptr) {
    SendMessageW(edit, EM_SETSEL, 0, -1);
    if (GetFocus() != edit) {
      SetFocus(edit);
    }
  }
}

void GWatermarkListWrapper::UpdateState() {
  // UpdateState may run before any Refresh, while the shared record is still null.
  if (Model()->Edited() == nullptr) {
    Model()->Refresh();
  }
  SetState(Binding()->GetState());
  // Delete and the message edit need a selection; New needs room, and HasRoom also sets the
  // Feature Tip pair.
  const bool selected = Model()->GetSelectionState() != GWatermarkListBinding::kNone;
  EnableItem(2, selected ? 1 : 0);
  EnableItem(3, selected ? 1 : 0);
  EnableItem(1, Model()->HasRoom() ? 1 : 0);
}

// ---- angle (5008, 5009) ---------------------------------------------------------------------

std::int32_t GWatermarkAngleWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM) {
  // Item 0 (diagonal) and item 1 (horizontal) are handled; the diagonal one maps to angle 1 and
  // the horizontal one to 0.
  if (message != WM_COMMAND || HIWORD(wparam) != BN_CLICKED ||
      (LOWORD(wparam) != GetItemId(0) && LOWORD(wparam) != GetItemId(1))) {
    return 0;
  }
  auto* model = static_cast<GWatermarkListBinding*>(Binding());
  model->SetAngle(LOWORD(wparam) == GetItemId(0) ? 1 : 0);
  return 1;
}

void GWatermarkAngleWrapper::Display(std::int32_t) {
  auto* model = static_cast<GWatermarkListBinding*>(Binding());
  const int diagonal = static_cast<int>(GetItemId(0));
  const int horizontal = static_cast<int>(GetItemId(1));
  // CheckRadioButton checks one ID and clears the others in the range, so the two IDs must bound
  // the group. Any angle other than 1 shows as horizontal.
  CheckRadioButton(window_, diagonal, horizontal, model->Angle() == 1 ? diagonal : horizontal);
}

void GWatermarkAngleWrapper::Read() {
  auto* model = static_cast<GWatermarkListBinding*>(Binding());
  const bool diagonal = IsDlgButtonChecked(window_, static_cast<int>(GetItemId(0))) == BST_CHECKED;
  // Writing only on a difference keeps a saved, unchanged watermark in state 3, since SetAngle
  // would move it to 4.
  if ((model->Angle() == 1) != diagonal) {
    model->SetAngle(diagonal ? 1 : 0);
  }
}

void GWatermarkAngleWrapper::UpdateState() {
  SetState(Binding()->GetState());
}

// ---- size (5016, 5017) ----------------------------------------------------------------------

void GWatermarkSizeWrapper::InitControls() {
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  Model()->SizeRange(&minimum, &maximum);
  // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word; e.g. the
  // default 1 to 999 gives MAKELONG(999, 1).
  SendDlgItemMessageW(window_, static_cast<int>(GetItemId(1)), UDM_SETRANGE, 0,
                      MAKELONG(static_cast<WORD>(maximum), static_cast<WORD>(minimum)));
  SendDlgItemMessageW(window_, static_cast<int>(GetItemId(0)), EM_LIMITTEXT,
                      vel::kWatermarkSizeTextLimit, 0);
}

std::int32_t GWatermarkSizeWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND) {
    if (IsCommand(wparam, GetItemId(0), EN_CHANGE)) {
      // Each keystroke is reported to refusal_, the counterpart of Told and TakeTold below.
      refusal_.TextChanged();
      return 0;
    }
    // Typed text is checked only when focus leaves the edit, not on each keystroke.
    if (!IsCommand(wparam, GetItemId(0), EN_KILLFOCUS)) {
      return 0;
    }
    // A size out of the range, or no number, is refused with the range and stays typed.
    if (TypedIsRefused()) {
      SayRange();
      // Told marks the range as already said, so KeepsPageOpen does not repeat it for the same
      // text.
      refusal_.Told();
      return 0;
    }
    const std::uint16_t before = Model()->Size();
    Read();
    // Returns 1 only when the size actually changed.
    return Model()->Size() != before ? 1 : 0;
  }
  if (message == WM_NOTIFY) {
    const auto* change = reinterpret_cast<const NMUPDOWN*>(lparam);
    if (change == nullptr || change->hdr.code != UDN_DELTAPOS ||
        change->hdr.idFrom != GetItemId(1)) {
      return 0;
    }
    // The arrows move the size one point per notification, whatever iDelta's magnitude.
    Step(change->iDelta);
    return 1;
  }
  return 0;
}

void GWatermarkSizeWrapper::Step(int delta) {
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  Model()->SizeRange(&minimum, &maximum);
  // delta 0 or below steps down, anything else steps up; e.g. size 12 with iDelta 5 becomes 13,
  // and at 999 the step clamps back to 999 and nothing is written.
  std::int32_t value = Model()->Size() + (delta < 1 ? -1 : 1);
  value = value < minimum ? minimum : value > maximum ? maximum : value;
  // Skipping an equal value keeps state 3 from turning into 4.
  if (value != Model()->Size()) {
    Model()->SetSize(static_cast<std::uint16_t>(value));
  }
}

void GWatermarkSizeWrapper::Display(std::int32_t force) {
  const std::uint16_t size = Model()->Size();
  // force 0 skips an unchanged size; Read passes 1, so the edit is rewritten from the model even
  // when the typed value equals the current size.
  if (force == 0 && has_shown_ && size == shown_) {
    return;
  }
  // Eight characters hold the largest 16-bit value (65535, five digits) and the terminator.
  char16_t text[8] = {};
  (void)wsprintfW(reinterpret_cast<LPWSTR>(text), reinterpret_cast<LPCWSTR>(u"%hu"), size);
  vel::SetDlgItemTextIfChanged(window_, static_cast<int>(GetItemId(0)), text);
  shown_ = size;
  has_shown_ = true;
}

std::optional<std::uint16_t> GWatermarkSizeWrapper::Typed() const {
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  Model()->SizeRange(&minimum, &maximum);
  std::uint16_t value = 0;
  const std::u16string text = ItemText(window_, GetItemId(0), vel::kWatermarkSizeTextLimit);
  // Text that does not parse, or that falls outside the range, gives no value.
  if (!vel::ParseWatermarkSize(text, minimum, maximum, &value)) {
    return std::nullopt;
  }
  return value;
}

bool GWatermarkSizeWrapper::TypedIsRefused() const {
  // A disabled control, or one with no window, never refuses its text.
  return window_ != nullptr && enabled_ != 0 && !Typed();
}

void GWatermarkSizeWrapper::SayRange() {
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  Model()->SizeRange(&minimum, &maximum);
  vel::pages::SayWholeNumberRange(window_, IDS_WATERMARK_SIZE_SUBJECT, minimum, maximum);
}

bool GWatermarkSizeWrapper::KeepsPageOpen() {
  if (!TypedIsRefused()) {
    return false;
  }
  // TakeTold consumes the flag set on focus loss, so the range is said once, not a second time
  // when the page closes.
  if (!refusal_.TakeTold()) {
    SayRange();
  }
  return true;
}

void GWatermarkSizeWrapper::Read() {
  const std::optional<std::uint16_t> value = Typed();
  // With no valid value the size is left alone, and Display(1) still replaces the typed text with
  // the model's size.
  if (value && *value != Model()->Size()) {
    Model()->SetSize(*value);
  }
  Display(1);
}

void GWatermarkSizeWrapper::UpdateState() {
  SetState(Binding()->GetState());
}

// ---- font (5012, 5014, 5019) ----------------------------------------------------------------

int CALLBACK GWMFontWrapper::EnumMethodWrapper(const LOGFONTW* font, const TEXTMETRICW*,
                                               DWORD font_type, LPARAM data) {
  // data is the wrapper pointer passed by InitControls; returning 1 keeps the enumeration going.
  auto* wrapper = reinterpret_cast<GWMFontWrapper*>(data);
  return wrapper != nullptr && font != nullptr ? wrapper->AddFace(*font, font_type) : 1;
}

int GWMFontWrapper::AddFace(const LOGFONTW& font, DWORD font_type) {
  // Only TrueType faces are listed, each carrying its lfCharSet as item data, which Read takes as
  // the record's character set.
  if ((font_type & TRUETYPE_FONTTYPE) != 0) {
    std::u16string face;
    // lfFaceName is a fixed array that may fill up with no terminator, so the copy also stops at
    // LF_FACESIZE.
    for (std::size_t i = 0; i < LF_FACESIZE && font.lfFaceName[i] != 0; ++i) {
      face.push_back(static_cast<char16_t>(font.lfFaceName[i]));
    }
    GComboBox names(window_, static_cast<std::uint16_t>(GetItemId(0)));
    (void)names.AddItem(face, font.lfCharSet);
  }
  return 1;
}

void GWMFontWrapper::InitControls() {
  GComboBox names(window_, static_cast<std::uint16_t>(GetItemId(0)));
  names.ResetContent();
  // Without a screen DC the face combo stays empty.
  if (HDC screen = GetDC(nullptr)) {
    (void)EnumFontFamiliesW(screen, nullptr, &GWMFontWrapper::EnumMethodWrapper,
                            reinterpret_cast<LPARAM>(this));
    ReleaseDC(nullptr, screen);
  }
  GComboBox shading(window_, static_cast<std::uint16_t>(GetItemId(1)));
  shading.ResetContent();
  // Six shading strings and four style strings, each carrying its resource ID as data, which
  // Display and Read map to and from the record's values.
  for (UINT id = IDS_SHADING_BASE; id < IDS_SHADING_BASE + 6; ++id) {
    (void)shading.AddItem(vel::LoadResourceString(id), id);
  }
  GComboBox style(window_, static_cast<std::uint16_t>(GetItemId(2)));
  style.ResetContent();
  for (UINT id = IDS_STYLE_BASE; id < IDS_STYLE_BASE + 4; ++id) {
    (void)style.AddItem(vel::LoadResourceString(id), id);
  }
}

std::int32_t GWMFontWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM) {
  // A selection change in any of the three combos re-reads all of them.
  if (message != WM_COMMAND || HIWORD(wparam) != CBN_SELCHANGE) {
    return 0;
  }
  const WORD item = LOWORD(wparam);
  if (item != GetItemId(0) && item != GetItemId(1) && item != GetItemId(2)) {
    return 0;
  }
  Read();
  return 1;
}

void GWMFontWrapper::Display(std::int32_t) {
  GWatermarkListBinding* model = Model();
  GComboBox names(window_, static_cast<std::uint16_t>(GetItemId(0)));
  // Face fallback: the record's face, then "Arial", then the first entry; nothing is written back
  // to the model here.
  if (!names.SelectByText(model->Face()) && !names.SelectByText(u"Arial") &&
      names.GetCount() > 0) {
    names.SetCurSel(0);
  }
  GComboBox shading(window_, static_cast<std::uint16_t>(GetItemId(1)));
  shading.SelectByData(vel::ShadingIdOfLevel(model->Shading()));
  GComboBox style(window_, static_cast<std::uint16_t>(GetItemId(2)));
  style.SelectByData(IDS_STYLE_BASE + model->Style());
}

void GWMFontWrapper::Read() {
  GWatermarkListBinding* model = Model();
  GComboBox names(window_, static_cast<std::uint16_t>(GetItemId(0)));
  const std::u16string face = names.GetSelectedText();
  const std::uint32_t char_set = names.GetSelectedData();
  if (face != model->Face()) {
    model->SetFont(face);
  }
  // With no face selected, set 1 is used.
  const std::uint16_t set = char_set == GComboBox::kNone ? 1 : static_cast<std::uint16_t>(char_set);
  if (set != model->CharSet()) {
    model->SetCharSet(set);
  }
  GComboBox shading(window_, static_cast<std::uint16_t>(GetItemId(1)));
  const std::uint32_t shading_id = shading.GetSelectedData();
  // Each field is written only when it differs, so a saved watermark stays in state 3 unless
  // something really changed.
  if (shading_id != GComboBox::kNone && vel::ShadingLevel(shading_id) != model->Shading()) {
    model->SetShading(vel::ShadingLevel(shading_id));
  }
  GComboBox style(window_, static_cast<std::uint16_t>(GetItemId(2)));
  const std::uint32_t style_id = style.GetSelectedData();
  if (style_id != GComboBox::kNone && vel::StyleValue(style_id) != model->Style()) {
    model->SetStyle(vel::StyleValue(style_id));
  }
}

void GWMFontWrapper::UpdateState() {
  SetState(Binding()->GetState());
}

// ---- the details dialog ---------------------------------------------------------------------

namespace vel::pages {

namespace {

// Each control gets its own binding; all of them share the sheet's editing record. The item table
// ends with a zero entry, and its order fixes GetItemId indexes (the list wrapper's 0 list, 1 New,
// 2 Delete, 3 text).
template <typename Wrapper>
void AddWatermarkControl(GModalDialog& dialog, GUISession* session,
                         std::initializer_list<DWORD> items) {
  std::vector<GItemEntry> table;
  for (const DWORD item : items) {
    table.push_back(GItemEntry{item, 0});
  }
  table.push_back(GItemEntry{0, 0});
  auto* binding = new (std::nothrow) GWatermarkListBinding(session);
  // An allocation failure leaves that control out; the dialog is still built without it.
  if (binding == nullptr) {
    return;
  }
  auto* wrapper = new (std::nothrow) Wrapper(table.data(), binding);
  if (wrapper == nullptr) {
    // Only here is the binding freed; once the wrapper exists, the binding goes with it to the
    // dialog.
    delete binding;
    return;
  }
  dialog.AddControl(wrapper);
}

}  // namespace

namespace {

// Feeds the page preview from its own binding on the shared record, so edits made in the dialog
// show up without a commit.
class WatermarkPreviewSource : public PreviewWatermarkSource {
 public:
  explicit WatermarkPreviewSource(GUISession* session) : model_(session) {}
  bool HasChanged() override {
    const PreviewWatermark now = Current();
    // The first call always reports a change; after that any differing field does, and last_ is
    // updated every time.
    const bool changed = !shown_ || now.selected != last_.selected || now.text != last_.text ||
                         now.face != last_.face || now.charset != last_.charset ||
                         now.size != last_.size || now.style != last_.style ||
                         now.shading != last_.shading || now.horizontal != last_.horizontal;
    last_ = now;
    shown_ = true;
    return changed;
  }
  PreviewWatermark Current() override {
    const std::uint16_t state = model_.GetSelectionState();
    // Outside an edit the record follows the selection.
    if (state == GWatermarkListBinding::kNone || state == GWatermarkListBinding::kSaved ||
        model_.Edited() == nullptr) {
      model_.Refresh();
    }
    PreviewWatermark mark;
    mark.selected = model_.GetSelectionState() != GWatermarkListBinding::kNone;
    mark.text = model_.Text();
    mark.face = model_.Face();
    // The preview gets the style and shading as the same resource IDs the combos use as data, and
    // horizontal means angle 0.
    mark.charset = static_cast<std::uint8_t>(model_.CharSet());
    mark.size = model_.Size();
    mark.style = static_cast<std::uint16_t>(IDS_STYLE_BASE + model_.Style());
    mark.shading = static_cast<std::uint16_t>(vel::ShadingIdOfLevel(model_.Shading()));
    mark.horizontal = model_.Angle() == 0;
    return mark;
  }

 private:
  GWatermarkListBinding model_;
  PreviewWatermark last_;
  bool shown_ = false;
};

}  // namespace

std::unique_ptr<PreviewWatermarkSource> MakeWatermarkPreviewSource(GUISession* session) {
  return std::make_unique<WatermarkPreviewSource>(session);
}

GModalDialog* BuildWatermarkDetails(GUISession* session, HWND owner) {
  auto* dialog = new (std::nothrow) GModalDialog(IDD_WATERMARK_DETAILS, session, owner, 500);
  if (dialog == nullptr) {
    return nullptr;
  }
  // The dialog's controls, in order.
  AddWatermarkControl<GWatermarkListWrapper>(
      *dialog, session,
      {IDC_WATERMARK_LIST, IDC_WATERMARK_NEW, IDC_WATERMARK_DELETE, IDC_MESSAGE_EDIT});
  AddWatermarkControl<GWatermarkAngleWrapper>(*dialog, session, {IDC_DIAGONAL, IDC_HORIZONTAL});
  AddWatermarkControl<GWatermarkSizeWrapper>(*dialog, session,
                                             {IDC_POINT_SIZE_EDIT, IDC_POINT_SIZE_UPDOWN});
  AddWatermarkControl<GWMFontWrapper>(*dialog, session,
                                      {IDC_FONT_NAME_COMBO, IDC_SHADING_COMBO, IDC_STYLE_COMBO});
  // The page preview (5020).
  if (GPreviewWrapper* preview = MakePreviewWrapper(session, IDC_WATERMARK_PREVIEW)) {
    // The preview reads the watermark through the source made above, which holds a binding of its
    // own.
    static_cast<GPreviewBinding*>(preview->Binding())
        ->SetWatermarkSource(MakeWatermarkPreviewSource(session));
    dialog->AddControl(preview);
  }
  return dialog;
}

}  // namespace vel::pages
