// The Custom Paper Size dialog's controls and the "Custom..." button.
#include "ui/pages/GCustomPaper.h"

#include <memory>
#include <utility>
#include <vector>

#include "common/GDriverObject.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttribute.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GCustomMediaSize.h"
#include "framework/core/GIterator.h"
#include "framework/core/GMedia.h"
#include "platform/win32/text.h"
#include "platform/win32/user/commctrl.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "ui/pages/GModalDialog.h"
#include "ui/pages/GPaperControls.h"
#include "ui/pages/PaperSizeText.h"
#include "ui/pages/StoredNames.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace {

// The stop icon of a message box.
constexpr UINT kStopIcon = 0x10;
// The paper id written to a setting whose custom paper was deleted.
constexpr std::uint16_t kFallbackPaper = 1;
// The help context passed to the Custom Paper Size dialog.
constexpr std::uint16_t kCustomPaperHelp = 219;

std::string Narrow(std::u16string_view text) {
  return vel::platform::NarrowAnsi(text);
}

std::u16string WideName(const RWCString& text) {
  std::u16string wide;
  for (std::size_t i = 0; i < text.Length(); ++i) {
    // Each byte is widened unchanged, so a byte above 0x7F becomes a code point from U+0080 to
    // U+00FF, with no code page conversion; Fill widens names the same way.
    wide.push_back(static_cast<unsigned char>(text.Data()[i]));
  }
  return wide;
}

// Both ends of the custom id range are included.
bool IsCustomPaper(std::uint16_t media_id) {
  return media_id >= GPaperSizeBinding::kFirstCustomPaper &&
         media_id <= GPaperSizeBinding::kLastCustomPaper;
}

// The size of a pool medium in hundredths of an inch, rounded half up; false without one.
bool HundredthsOf(const GSettingsRef& settings, std::uint16_t media_id, std::uint32_t* size) {
  const std::unique_ptr<GAttribute> item = settings.GetMediaItem(media_id);
  const auto* media = dynamic_cast<const GMedia*>(item.get());
  // A zero resolution would divide by zero, so such a medium counts as absent.
  if (media == nullptr || media->GetResolutionX() == 0 || media->GetResolutionY() == 0) {
    return false;
  }
  // Example: 2550 device units at resolution 300 is 8.5 inches, which gives 850 hundredths; the
  // added 0.5 rounds before the truncation.
  size[0] = static_cast<std::uint32_t>(
      static_cast<double>(media->GetSize()[0]) / media->GetResolutionX() * 100 + 0.5);
  size[1] = static_cast<std::uint32_t>(
      static_cast<double>(media->GetSize()[1]) / media->GetResolutionY() * 100 + 0.5);
  return true;
}

}  // namespace

// ---- GPaperSizeBinding -------------------------------------------------------------------------

std::uint16_t GPaperSizeBinding::GetValue() {
  // The selected paper id (260).
  return GetValue(vel::key::kPaperId);
}

GDriverObject* GPaperSizeBinding::Driver() {
  return dynamic_cast<GDriverObject*>(session_->DriverSession());
}

void GPaperSizeBinding::Refresh() {
  // Without a driver object nothing is refreshed, and the lists are read as the settings hold
  // them.
  if (GDriverObject* driver = Driver()) {
    (void)driver->RefreshCustomSizes(session_->Settings());
  }
}

std::uint32_t GPaperSizeBinding::Unit() {
  // The unit follows the stored paper measure: inches give hundredths of an inch, any other
  // measure gives micrometres.
  return vel::pages::MeasureInInches(GetValue(vel::key::kPaperMeasure))
             ? vel::pages::kUnitHundredthInch
             : vel::pages::kUnitMicrometre;
}

void GPaperSizeBinding::SetUnit(std::uint32_t unit) {
  GSettingsRef settings = session_->GetSettings();
  // Micrometres are stored as measure 2 and every other unit as 1.
  const std::uint16_t measure = unit == vel::pages::kUnitMicrometre ? 2 : 1;
  (void)vel::pages::StoreMeasure(settings, measure);
  Edited()->SetUnit(unit);
}

GCustomMediaSize* GPaperSizeBinding::Edited() {
  // The edited size is made on first use from the selected paper, then looked up again; it can
  // still be null if nothing was added.
  auto* edited =
      dynamic_cast<GCustomMediaSize*>(session_->FindUIStateItem(vel::key::kEditedCustomSize));
  if (edited == nullptr) {
    LoadPaper(GetValue());
    edited =
        dynamic_cast<GCustomMediaSize*>(session_->FindUIStateItem(vel::key::kEditedCustomSize));
  }
  // On every access the edited size is converted to the current unit, so a unit change made
  // elsewhere reaches it.
  if (edited != nullptr && edited->GetUnit() != Unit()) {
    edited->SetUnit(Unit());
  }
  return edited;
}

void GPaperSizeBinding::LoadPaper(std::uint16_t media_id) {
  const std::uint32_t unit = Unit();
  GCustomMediaSize* size = nullptr;
  // Only a custom id is looked up in the custom list; a custom id missing from the list falls
  // through to the pool medium branch.
  if (const GCustomMediaSize* custom =
          IsCustomPaper(media_id) ? FindMediaById(media_id) : nullptr) {
    std::uint32_t dimensions[2] = {};
    custom->GetSize(dimensions);
    size = new GCustomMediaSize(custom->GetMediaId(), custom->GetName().Data(), custom->GetUnit(),
                                dimensions[0], dimensions[1], vel::key::kEditedCustomSize);
  } else {
    // A standard paper gives an unnamed edited size with id 0 and the pool medium's size in
    // hundredths; an unknown medium gives 0 by 0.
    std::uint32_t hundredths[2] = {0, 0};
    (void)HundredthsOf(session_->GetSettings(), media_id, hundredths);
    size = new GCustomMediaSize(0, "", vel::pages::kUnitHundredthInch, hundredths[0], hundredths[1],
                                vel::key::kEditedCustomSize);
  }
  // Converted to the current unit, the new size goes into the session's UI state under
  // kEditedCustomSize, where Edited finds it.
  size->SetUnit(unit);
  session_->AddUIStateItem(size);
}

void GPaperSizeBinding::GetLimits(std::uint32_t* minimum, std::uint32_t* maximum) {
  const GSettingsRef settings = session_->GetSettings();
  std::uint32_t smallest[2] = {0, 0};
  // A missing smallest medium leaves a minimum of 0, and a missing largest medium leaves
  // 0xFFFFFFFF / 1000 in each dimension.
  std::uint32_t largest[2] = {0xFFFFFFFF / 1000, 0xFFFFFFFF / 1000};
  (void)HundredthsOf(settings, kSmallestSizeMedia, smallest);
  (void)HundredthsOf(settings, kLargestSizeMedia, largest);
  GCustomMediaSize low(0, "MinSize", vel::pages::kUnitHundredthInch, smallest[0], smallest[1], 0);
  GCustomMediaSize high(0, "MaxSize", vel::pages::kUnitHundredthInch, largest[0], largest[1], 0);
  // Both limits come back in the current unit, so they compare directly with the edited size.
  low.GetSizeInUnit(minimum, Unit());
  high.GetSizeInUnit(maximum, Unit());
}

std::vector<std::pair<std::string, std::uint16_t>> GPaperSizeBinding::Papers() {
  // Refreshing first lets the list reflect the driver's current custom sizes.
  Refresh();
  std::vector<std::pair<std::string, std::uint16_t>> papers;
  GBaseObject* list = session_->GetSettings().Find(vel::key::kCustomMediaSizes);
  if (list == nullptr) {
    return papers;
  }
  const std::unique_ptr<GIterator> walk(list->CreateIterator());
  while (walk && walk->Advance() != 0) {
    // Entries that are not custom sizes are skipped; names are copied by length, not up to a
    // terminator.
    if (const auto* size = dynamic_cast<const GCustomMediaSize*>(walk->Current())) {
      papers.emplace_back(std::string(size->GetName().Data(), size->GetName().Length()),
                          static_cast<std::uint16_t>(size->GetMediaId()));
    }
  }
  return papers;
}

const GCustomMediaSize* GPaperSizeBinding::FindMediaById(std::uint16_t media_id) {
  Refresh();
  GBaseObject* list = session_->GetSettings().Find(vel::key::kCustomMediaSizes);
  if (list == nullptr) {
    return nullptr;
  }
  const std::unique_ptr<GIterator> walk(list->CreateIterator());
  while (walk && walk->Advance() != 0) {
    const auto* size = dynamic_cast<const GCustomMediaSize*>(walk->Current());
    // The id is compared after truncation to 16 bits, matching the ids the settings hold.
    if (size != nullptr && static_cast<std::uint16_t>(size->GetMediaId()) == media_id) {
      return size;
    }
  }
  return nullptr;
}

const GCustomMediaSize* GPaperSizeBinding::FindByName(const std::string& name) {
  // The first paper whose name matches exactly is the one found; its entry is then looked up by
  // id, which refreshes the list again.
  for (const auto& [paper, id] : Papers()) {
    if (paper == name) {
      return FindMediaById(id);
    }
  }
  return nullptr;
}

std::int32_t GPaperSizeBinding::SaveEdited(bool overwrite) {
  GDriverObject* driver = Driver();
  GCustomMediaSize* edited = Edited();
  if (driver == nullptr || edited == nullptr) {
    return 0;
  }
  std::uint32_t size[2] = {};
  edited->GetSize(size);
  GCustomMediaSize form(*edited);
  // The form is always saved with width no larger than height: for example, an edited 1100 by 850
  // is saved as 850 by 1100.
  if (size[0] > size[1]) {
    form.SetSize(size[1], size[0]);
  }
  if (driver->SaveCustomMediaSize(form, overwrite ? 1 : 0) == 0) {
    return 0;
  }
  // Only after a successful save is the edited size put in the same order, so the dialog shows the
  // size as it was stored.
  edited->SetSize(std::min(size[0], size[1]), std::max(size[0], size[1]));
  const std::string name(edited->GetName().Data(), edited->GetName().Length());
  // The new paper's id is found again by name, so the edited size takes the id the driver gave it.
  if (const GCustomMediaSize* saved = FindByName(name)) {
    edited->SetMediaId(saved->GetMediaId());
  }
  return 1;
}

bool GPaperSizeBinding::IsStandardPaperName(const std::u16string& name) {
  GDriverObject* driver = Driver();
  vel::SpoolerForm form;
  // A name counts as a standard paper only when the driver reads a form of that name that is not a
  // user form; an empty name, or no driver, gives false.
  return driver != nullptr && !name.empty() &&
         driver->ReadForm(RWWString(name.data(), name.size()), form) && form.flags != FORM_USER;
}

std::int32_t GPaperSizeBinding::DeletePaper(const std::string& name) {
  GDriverObject* driver = Driver();
  const GCustomMediaSize* paper = FindByName(name);
  if (driver == nullptr || paper == nullptr) {
    return 0;
  }
  const GCustomMediaSize copy(*paper);
  // The driver receives a copy of the list entry together with the settings.
  return driver->DeleteCustomMediaSize(copy, session_->Settings());
}

// ---- Name, action and Close --------------------------------------------------------------------

GCustomPaperNameWrapper::GCustomPaperNameWrapper(const GItemEntry* table,
                                                 GPaperSizeBinding* binding)
    : GWrapper(table, binding) {}

void GCustomPaperNameWrapper::InitControls() {
  // The combo is attached once the dialog's controls exist; every later call goes through it.
  combo_.Attach(window_, static_cast<std::uint16_t>(GetItemId(0)));
}

void GCustomPaperNameWrapper::Fill() {
  combo_.ResetContent();
  for (const auto& [name, id] : Size()->Papers()) {
    std::u16string wide;
    // Names are widened byte by byte, the same way WideName does it.
    for (const char c : name) {
      wide.push_back(static_cast<unsigned char>(c));
    }
    (void)combo_.AddItem(wide, id);
  }
}

void GCustomPaperNameWrapper::SetAction(Action action) {
  state_ = action;
  // The action button's caption follows the state: Save, Rename or Delete.
  const UINT caption = action == Action::kSave     ? IDS_SAVE
                       : action == Action::kRename ? IDS_RENAME
                                                   : IDS_DELETE;
  if (HWND button = GetItem(1)) {
    SetWindowTextW(button, vel::LoadResourceString(caption).c_str());
  }
  // In the Delete state Enter presses Close; in the other states Enter presses the action button.
  const WPARAM default_id = action == Action::kDelete ? GModalDialog::kCloseButton : GetItemId(1);
  (void)SendMessageW(window_, DM_SETDEFID, default_id, 0);
}

void GCustomPaperNameWrapper::Reset() {
  const std::u16string untitled = vel::LoadResourceString(IDS_UNTITLED);
  // The edited size is named "Untitled" from the resource, and the combo shows the same text.
  Size()->Edited()->SetName(Narrow(untitled).c_str());
  combo_.SetText(untitled);
  SetAction(Action::kSave);
}

void GCustomPaperNameWrapper::Display(std::int32_t force) {
  // Only a forced display refills the list, so unforced updates leave the name and the action as
  // the user left them.
  if (force == 0) {
    return;
  }
  Fill();
  const std::uint16_t paper = Size()->GetValue();
  // A selected custom paper that is still in the list is loaded and selected, and offered for
  // deletion; any other paper starts an untitled paper to save, keeping the size loaded before the
  // dialog opened.
  if (IsCustomPaper(paper) && Size()->FindMediaById(paper) != nullptr) {
    Size()->LoadPaper(paper);
    combo_.SelectByData(paper);
    combo_.SetText(WideName(Size()->Edited()->GetName()));
    SetAction(Action::kDelete);
  } else {
    Reset();
  }
}

void GCustomPaperNameWrapper::StoreName() {
  std::u16string text = combo_.GetEditText();
  // An empty name becomes "Untitled", both in the combo and in the edited size.
  if (text.empty()) {
    text = vel::LoadResourceString(IDS_UNTITLED);
    combo_.SetText(text);
  }
  Size()->Edited()->SetName(Narrow(text).c_str());
}

int GCustomPaperNameWrapper::Problem(UINT text_id, UINT flags) {
  const std::u16string text = vel::LoadResourceString(text_id);
  const std::u16string title = vel::LoadResourceString(IDS_CUSTOM_PAPER_PROBLEM);
  return ShowMessage(window_, text.c_str(), title.c_str(), flags);
}

bool GCustomPaperNameWrapper::NameRefused() {
  const std::u16string name = combo_.GetEditText();
  // The tests run in order (letters, then length, then standard name) and only the first failure
  // is shown; focus then returns to the combo, and true is returned.
  if (!vel::pages::NameKeepsItsLetters(name)) {
    vel::pages::SayNameLettersRefused(window_, IDS_CUSTOM_PAPER_PROBLEM);
  } else if (name.size() > kLongestName) {
    // The record names its paper in 31 characters: a longer name would be cut there, and the
    // record would name no paper.
    (void)Problem(IDS_PAPER_NAME_TOO_LONG, MB_OK | kStopIcon);
  } else if (Size()->IsStandardPaperName(name)) {
    (void)Problem(IDS_PAPER_NAME_STANDARD, MB_OK | kStopIcon);
  } else {
    return false;
  }
  (void)SetFocus(GetItem(0));
  return true;
}

// A refused name stops the save before anything is written.
void GCustomPaperNameWrapper::Save() {
  if (NameRefused()) {
    return;
  }
  const RWCString& own = Size()->Edited()->GetName();
  const std::string name(own.Data(), own.Length());
  const bool exists = Size()->FindByName(name) != nullptr;
  // An existing name asks before overwriting: No returns focus to the combo, and Yes saves with
  // overwrite set.
  if (exists && Problem(IDS_CUSTOM_PAPER_EXISTS, MB_YESNO | MB_ICONQUESTION) == IDNO) {
    (void)SetFocus(GetItem(0));
    return;
  }
  // A failed save is reported as too many custom papers.
  if (Size()->SaveEdited(exists) == 0) {
    (void)Problem(IDS_TOO_MANY_CUSTOM_PAPERS, MB_OK | kStopIcon);
    return;
  }
  Fill();
  // After the save the list is refilled and the new paper's id is selected in it.
  combo_.SelectByData(static_cast<std::uint16_t>(Size()->Edited()->GetMediaId()));
  combo_.SetText(WideName(Size()->Edited()->GetName()));
  SetAction(Action::kDelete);
}

void GCustomPaperNameWrapper::Rename() {
  if (NameRefused()) {
    return;
  }
  const RWCString& own = Size()->Edited()->GetName();
  const std::string name(own.Data(), own.Length());
  // A new name that belongs to another paper is refused; an unchanged name only goes back to the
  // Delete state and writes nothing.
  if (name != old_name_ && Size()->FindByName(name) != nullptr) {
    (void)Problem(IDS_CUSTOM_PAPER_NAME_TAKEN, MB_OK | kStopIcon);
    return;
  }
  if (name == old_name_) {
    SetAction(Action::kDelete);
    return;
  }
  // The new paper is added first: when that fails the old one is still there.
  GSettingsRef settings = Binding()->Session()->GetSettings();
  // The selected id is read before saving, because saving and deleting can move custom ids.
  const std::uint16_t paper = settings.ValueOr(vel::key::kPaperId, 0);
  const GCustomMediaSize* old_paper = Size()->FindByName(old_name_);
  // Whether the paper being renamed is the one currently selected.
  const bool old_selected =
      old_paper != nullptr && static_cast<std::uint16_t>(old_paper->GetMediaId()) == paper;
  if (Size()->SaveEdited(false) == 0) {
    (void)Problem(IDS_TOO_MANY_CUSTOM_PAPERS, MB_OK | kStopIcon);
    return;
  }
  std::string selected_name;
  // When a different custom paper is selected, its name is kept so its id can be found again after
  // the delete.
  if (IsCustomPaper(paper) && !old_selected) {
    if (const GCustomMediaSize* current = Size()->FindMediaById(paper)) {
      selected_name.assign(current->GetName().Data(), current->GetName().Length());
    }
  }
  (void)Size()->DeletePaper(old_name_);
  // Custom ids follow the form order: the papers are found again by name.
  const GCustomMediaSize* renamed = Size()->FindByName(name);
  if (renamed != nullptr) {
    Size()->Edited()->SetMediaId(renamed->GetMediaId());
  }
  // The selection follows the renamed paper, or the other selected paper by name; if neither is
  // found, 260 is left as it was.
  if (old_selected && renamed != nullptr) {
    (void)settings.SetValue(vel::key::kPaperId, static_cast<std::uint16_t>(renamed->GetMediaId()));
  } else if (!selected_name.empty()) {
    if (const GCustomMediaSize* again = Size()->FindByName(selected_name)) {
      (void)settings.SetValue(vel::key::kPaperId, static_cast<std::uint16_t>(again->GetMediaId()));
    }
  }
  Fill();
  combo_.SelectByData(static_cast<std::uint16_t>(Size()->Edited()->GetMediaId()));
  combo_.SetText(WideName(Size()->Edited()->GetName()));
  SetAction(Action::kDelete);
}

void GCustomPaperNameWrapper::Delete() {
  const RWCString& own = Size()->Edited()->GetName();
  const std::string name(own.Data(), own.Length());
  GSettingsRef settings = Binding()->Session()->GetSettings();
  // The names of the selected and the fit-to paper, before the ids move.
  const auto name_of = [&](std::uint32_t key) {
    // Names are read before the delete, because ids can move once a paper is removed.
    const std::uint16_t id = settings.ValueOr(key, 0);
    const GCustomMediaSize* paper = IsCustomPaper(id) ? Size()->FindMediaById(id) : nullptr;
    return paper != nullptr ? std::string(paper->GetName().Data(), paper->GetName().Length())
                            : std::string();
  };
  const std::string selected = name_of(vel::key::kPaperId);
  const std::string fitted = name_of(vel::key::kSecondMediaPaperId);
  if (Size()->DeletePaper(name) == 0) {
    return;
  }
  // The selected paper (260) and the fit-to paper (272) are each handled the same way; a key that
  // named no custom paper is left alone.
  for (const auto& [key, before] : {std::pair{vel::key::kPaperId, selected},
                                    std::pair{vel::key::kSecondMediaPaperId, fitted}}) {
    if (before.empty()) {
      continue;
    }
    // A key that named the deleted paper, or whose paper cannot be found by name again, gets
    // kFallbackPaper; otherwise it gets that paper's new id.
    const GCustomMediaSize* again = before == name ? nullptr : Size()->FindByName(before);
    (void)settings.SetValue(
        key, again != nullptr ? static_cast<std::uint16_t>(again->GetMediaId()) : kFallbackPaper);
  }
  Fill();
  // After a delete the dialog goes back to an untitled paper in the Save state.
  Reset();
}

std::int32_t GCustomPaperNameWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_COMMAND) {
    return GWrapper::HandleMessage(message, wparam, lparam);
  }
  const DWORD id = LOWORD(wparam);
  const WORD code = HIWORD(wparam);
  if (id == GetItemId(0)) {
    if (code == CBN_SELCHANGE) {
      const std::uint32_t data = combo_.GetSelectedData();
      // kNone means no entry is selected; the message then falls through and is answered 0.
      if (data != GComboBox::kNone) {
        Size()->LoadPaper(static_cast<std::uint16_t>(data));
        SetAction(Action::kDelete);
        return 1;
      }
    } else if (code == CBN_EDITCHANGE && state_ == Action::kDelete) {
      const RWCString& own = Size()->Edited()->GetName();
      old_name_.assign(own.Data(), own.Length());
      SetAction(Action::kRename);
    } else if (code == CBN_KILLFOCUS) {
      // Leaving the combo writes its text into the edited size's name.
      StoreName();
    }
    return 0;
  }
  if (id == GetItemId(1) && code == BN_CLICKED) {
    // The name is stored again before the action, so the typed text is used even when the combo
    // never lost focus, as when Enter presses the default button.
    StoreName();
    if (state_ == Action::kSave) {
      Save();
    } else if (state_ == Action::kRename) {
      Rename();
    } else {
      Delete();
    }
    return 1;
  }
  // Close in the Delete state selects the edited paper's id as 260; in the other states 260 is
  // left unchanged.
  if (id == GModalDialog::kCloseButton && state_ == Action::kDelete) {
    (void)Binding()->Session()->GetSettings().SetValue(
        vel::key::kPaperId, static_cast<std::uint16_t>(Size()->Edited()->GetMediaId()));
    return 1;
  }
  return 0;
}

// ---- Width and height --------------------------------------------------------------------------

void GCustomSizeWrapper::InitControls() {
  // A tiny range from 0 to 1 is enough: HandleMessage steps the size from iDelta, not from the
  // up-down's position.
  if (HWND updown = GetItem(1)) {
    (void)SendMessageW(updown, UDM_SETRANGE, 0, MAKELPARAM(1, 0));
  }
}

namespace {

// The text with %1, %2 and %3 replaced by the arguments.
std::u16string Filled(std::u16string text, std::initializer_list<std::u16string_view> arguments) {
  // Marks are numbered from %1 in the order of the arguments; only the first occurrence of each is
  // replaced, and a mark missing from the text is skipped.
  std::size_t index = 1;
  for (const std::u16string_view argument : arguments) {
    // For example, the third argument builds the mark "%3".
    const std::u16string mark = u"%" + std::u16string(1, static_cast<char16_t>(u'0' + index++));
    const std::size_t at = text.find(mark);
    if (at != std::u16string::npos) {
      text.replace(at, mark.size(), argument);
    }
  }
  return text;
}

}  // namespace

std::pair<std::u16string, std::u16string> GCustomSizeWrapper::Range() {
  std::uint32_t minimum[2] = {};
  std::uint32_t maximum[2] = {};
  Size()->GetLimits(minimum, maximum);
  const std::uint32_t unit = Size()->Unit();
  const std::u16string decimal = vel::pages::SystemDecimal();
  // dimension_ selects the width (0) or the height (1) of each limit.
  return {vel::pages::FormatCustomSize(minimum[dimension_], unit, decimal),
          vel::pages::FormatCustomSize(maximum[dimension_], unit, decimal)};
}

void GCustomSizeWrapper::Display(std::int32_t /*force*/) {
  GCustomMediaSize* edited = Size()->Edited();
  // Without an edited size nothing is shown.
  if (edited == nullptr) {
    return;
  }
  std::uint32_t size[2] = {};
  edited->GetSize(size);
  const std::uint32_t unit = Size()->Unit();
  vel::SetDlgItemTextIfChanged(
      window_, static_cast<int>(GetItemId(0)),
      vel::pages::FormatCustomSize(size[dimension_], unit, vel::pages::SystemDecimal()));
  const bool inches = unit == vel::pages::kUnitHundredthInch;
  // Exactly one unit label is visible: item 2 for inches, item 3 for millimetres.
  ShowItem(2, inches ? 1 : 0);
  ShowItem(3, inches ? 0 : 1);
  // The range line is written only when the table has a fifth item.
  if (ItemCount() > 4) {
    const auto [low, high] = Range();
    vel::SetDlgItemTextIfChanged(
        window_, static_cast<int>(GetItemId(4)),
        Filled(vel::LoadResourceString(IDS_CUSTOM_SIZE_RANGE), {low, high}));
  }
}

void GCustomSizeWrapper::Store(std::uint32_t value) {
  GCustomMediaSize* edited = Size()->Edited();
  std::uint32_t size[2] = {};
  edited->GetSize(size);
  // Only this wrapper's dimension is replaced; the other keeps its value.
  size[dimension_] = value;
  edited->SetSize(size);
}

std::optional<std::uint32_t> GCustomSizeWrapper::Typed() {
  // One character more than the longest accepted size, for the terminator.
  char16_t text[vel::pages::kMaxTypedSize + 1] = {};
  GetDlgItemTextW(window_, static_cast<int>(GetItemId(0)), text,
                  static_cast<int>(vel::pages::kMaxTypedSize + 1));
  std::uint32_t minimum[2] = {};
  std::uint32_t maximum[2] = {};
  Size()->GetLimits(minimum, maximum);
  // The text is checked against this dimension's limits in the current unit; anything else gives
  // no value.
  return vel::pages::ParseCustomSize(text, Size()->Unit(), vel::pages::SystemDecimal(),
                                     minimum[dimension_], maximum[dimension_]);
}

void GCustomSizeWrapper::Read() {
  if (const std::optional<std::uint32_t> value = Typed()) {
    Store(*value);
  }
  // Display(1) rewrites the edit from the stored size in either case, so text that was not
  // accepted is replaced.
  Display(1);
}

std::int32_t GCustomSizeWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND) {
    if (LOWORD(wparam) != GetItemId(0) || HIWORD(wparam) != EN_KILLFOCUS) {
      return 0;
    }
    if (const std::optional<std::uint32_t> value = Typed()) {
      Store(*value);
      Display(1);
      return 1;
    }
    // The typed text stays where it was typed, with the reason and the range.
    const auto [low, high] = Range();
    // The unit as its label beside the edit reads ("in." or "mm.").
    const bool inches = Size()->Unit() == vel::pages::kUnitHundredthInch;
    char16_t label[16] = {};
    GetDlgItemTextW(window_, static_cast<int>(GetItemId(inches ? 2 : 3)), label, 16);
    std::u16string unit(label);
    // "in." becomes "in", because the message sentence supplies its own full stop.
    if (!unit.empty() && unit.back() == u'.') {
      unit.pop_back();  // the sentence ends it
    }
    const std::u16string text =
        Filled(vel::LoadResourceString(dimension_ == 0 ? IDS_CUSTOM_WIDTH_REFUSED
                                                       : IDS_CUSTOM_HEIGHT_REFUSED),
               {low, high, unit, vel::pages::SystemDecimal()});
    const std::u16string title = vel::LoadResourceString(IDS_CUSTOM_PAPER_PROBLEM);
    (void)ShowMessage(window_, text.c_str(), title.c_str(), MB_OK | kStopIcon);
    return 0;
  }
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lparam);
    if (header == nullptr || header->code != UDN_DELTAPOS || header->idFrom != GetItemId(1)) {
      return 0;
    }
    // Read first, so a size typed but not yet left is the starting point of the step; an
    // unreadable text is replaced by the stored size.
    Read();
    const auto* step = reinterpret_cast<const NMUPDOWN*>(lparam);
    std::uint32_t minimum[2] = {};
    std::uint32_t maximum[2] = {};
    Size()->GetLimits(minimum, maximum);
    std::uint32_t size[2] = {};
    Size()->Edited()->GetSize(size);
    // The step starts from the stored size and stays within this dimension's limits.
    Store(vel::pages::StepCustomSize(size[dimension_], Size()->Unit(), step->iDelta,
                                     minimum[dimension_], maximum[dimension_]));
    Display(1);
    return 1;
  }
  // Only a scroll from this wrapper's up-down clears the edit's selection.
  if (message == WM_VSCROLL && reinterpret_cast<HWND>(lparam) == GetItem(1)) {
    (void)SendDlgItemMessageW(window_, static_cast<int>(GetItemId(0)), EM_SETSEL, 0, 0);
  }
  return 0;
}

// ---- Units -------------------------------------------------------------------------------------

void GPaperUnitsWrapper::Display(std::int32_t /*force*/) {
  // The button names the other unit, the one a click would switch to.
  const bool inches = Size()->Unit() == vel::pages::kUnitHundredthInch;
  vel::SetDlgItemTextIfChanged(
      window_, static_cast<int>(GetItemId(0)),
      vel::LoadResourceString(inches ? IDS_USE_MILLIMETERS : IDS_USE_INCHES));
}

std::int32_t GPaperUnitsWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_COMMAND) {
    return GWrapper::HandleMessage(message, wparam, lparam);
  }
  if (LOWORD(wparam) != GetItemId(0) || HIWORD(wparam) != BN_CLICKED) {
    return 0;
  }
  // The click switches between the two units; SetUnit stores the measure and converts the edited
  // size.
  Size()->SetUnit(Size()->Unit() == vel::pages::kUnitHundredthInch
                      ? vel::pages::kUnitMicrometre
                      : vel::pages::kUnitHundredthInch);
  return 1;
}

// ---- "Custom..." -------------------------------------------------------------------------------

INT_PTR GCustomPaperButtonWrapper::RunCustomPaperDialog(GUISession* session, HWND owner) {
  GModalDialog dialog(IDD_CUSTOM_PAPER, session, owner, kCustomPaperHelp);
  // Each table ends with {0, 0}; the order of its entries gives the item indexes that the wrappers
  // use.
  const GItemEntry name[] = {{IDC_PAPER_NAME_COMBO, 0},
                             {IDC_PAPER_NAME_ACTION, 0},
                             {GModalDialog::kCloseButton, 0},
                             {0, 0}};
  const GItemEntry width[] = {{IDC_WIDTH_EDIT, 0}, {IDC_WIDTH_UPDOWN, 0}, {IDC_WIDTH_INCHES, 0},
                              {IDC_WIDTH_MM, 0},   {IDC_WIDTH_RANGE, 0},  {0, 0}};
  const GItemEntry height[] = {{IDC_HEIGHT_EDIT, 0}, {IDC_HEIGHT_UPDOWN, 0}, {IDC_HEIGHT_INCHES, 0},
                               {IDC_HEIGHT_MM, 0},   {IDC_HEIGHT_RANGE, 0},  {0, 0}};
  const GItemEntry units[] = {{IDC_UNITS_BUTTON, 0}, {0, 0}};
  // Each wrapper has its own binding over the same session, so all four share the edited size
  // through the UI state.
  dialog.AddControl(new GCustomPaperNameWrapper(name, new GPaperSizeBinding(session)));
  dialog.AddControl(new GCustomWidthWrapper(width, new GPaperSizeBinding(session)));
  dialog.AddControl(new GCustomHeightWrapper(height, new GPaperSizeBinding(session)));
  dialog.AddControl(new GPaperUnitsWrapper(units, new GPaperSizeBinding(session)));
  return dialog.DoModal(owner, 0);
}

std::int32_t GCustomPaperButtonWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_COMMAND) {
    return GWrapper::HandleMessage(message, wparam, lparam);
  }
  if (LOWORD(wparam) != GetItemId(0) || HIWORD(wparam) != BN_CLICKED) {
    return 0;
  }
  auto* size = static_cast<GPaperSizeBinding*>(Binding());
  // The edited size is loaded from the current paper before the dialog opens, so the dialog's
  // first display finds it.
  size->LoadPaper(size->GetValue());
  (void)RunCustomPaperDialog(Binding()->Session(), window_);
  return 1;
}
