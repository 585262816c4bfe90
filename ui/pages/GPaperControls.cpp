// The Paper tab's source, size, first-page and tab strip controls.
#include "ui/pages/GPaperControls.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "common/GDriverObject.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttribute.h"
#include "framework/core/GCustomMediaSize.h"
#include "framework/core/GDeviceSession.h"
#include "framework/core/GIterator.h"
#include "framework/core/GMedia.h"
#include "framework/core/GResourceMapping.h"
#include "framework/core/GResourceMappingList.h"
#include "platform/win32/resources.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "ui/pages/GInputAccessoryRule.h"
#include "ui/pages/MediaSize.h"
#include "ui/pages/PaperSizeText.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace {

// The ids of the pool's two limit entries and the custom papers.
constexpr std::uint16_t kFirstCustomPaper = 16384;

// Reads the UI state, not the settings. A missing page-set key reads as 0, which means the first
// (or every) page is being edited.
bool EditingOtherPages(GUISession* session) {
  return session->GetUIState().ValueOr(vel::key::kPaperTabPageSet, 0) != 0;
}

// The strips of the pages by their window: the strip's procedure finds its wrapper here.
std::unordered_map<HWND, GDiffFirstTabsWrapper*>& Strips() {
  // Function-local statics are built once, on first use, so every tab-strip wrapper shares this
  // one map. StripsLock guards each find, insert and erase made on it.
  static std::unordered_map<HWND, GDiffFirstTabsWrapper*> strips;
  return strips;
}
std::mutex& StripsLock() {
  static std::mutex lock;
  return lock;
}

// Answers null for a window that was never registered or whose wrapper has already erased it.
// TabProc then forwards nothing.
GDiffFirstTabsWrapper* FindStrip(HWND window) {
  const std::lock_guard<std::mutex> hold(StripsLock());
  const auto found = Strips().find(window);
  return found != Strips().end() ? found->second : nullptr;
}

}  // namespace

// ---- Paper source ------------------------------------------------------------------------------

bool GPaperSourceBinding::EditingOtherPages() {
  return ::EditingOtherPages(session_);
}

// The key follows the page set. It is the later-pages tray while the other pages are edited, else
// the main tray.
std::uint16_t GPaperSourceBinding::GetValue() {
  return GetValue(EditingOtherPages() ? vel::key::kLaterPagesTraySelection
                                      : vel::key::kTraySelection);
}

// While the other pages are edited, only the later-pages tray is written. Otherwise the main tray
// is written, and while the other pages have no paper of their own it is copied to the later-pages
// tray too. Example: kUseLaterPagesTray 0 and a choice of 5 leaves both trays at 5. The copy's
// result is ignored; the main write's result is returned.
std::int32_t GPaperSourceBinding::SetValue(std::uint16_t value) {
  GSettingsRef settings = session_->GetSettings();
  if (EditingOtherPages()) {
    return settings.SetValue(vel::key::kLaterPagesTraySelection, value);
  }
  const std::int32_t written = settings.SetValue(vel::key::kTraySelection, value);
  if (settings.ValueOr(vel::key::kUseLaterPagesTray, 0) == 0) {
    (void)settings.SetValue(vel::key::kLaterPagesTraySelection, value);
  }
  return written;
}

// Each of these keys alters what the combo lists or which entry it selects: the trays, whether the
// other pages have their own paper, which page set is edited, and the offered sources.
bool GPaperSourceBinding::HasChanged() {
  const GSettingsRef settings = session_->GetSettings();
  for (const std::uint32_t key :
       {vel::key::kTraySelection, vel::key::kLaterPagesTraySelection, vel::key::kUseLaterPagesTray,
        vel::key::kPaperTabPageSet, vel::key::kOfferedSources}) {
    if (settings.HasChanged(key)) {
      return true;
    }
  }
  return false;
}

// A narrowed list stored by the input accessory rule wins. Otherwise the configuration's
// paper-source ids are taken, each truncated to 16 bits. When both yield nothing, the answer is an
// empty list.
std::vector<std::uint16_t> GPaperSourceBinding::Sources() {
  std::vector<std::uint16_t> sources;
  if (GInputAccessoryRule::StoredSources(*session_, &sources)) {
    return sources;
  }
  GAttributeList ids;
  (void)session_->GetConfiguration().GetEnumIds(vel::key::kPaperSources, &ids);
  for (const std::uint32_t id : ids) {
    sources.push_back(static_cast<std::uint16_t>(id));
  }
  return sources;
}

// Each link may be missing: the driver session, its tray list or the mapping for this source. Any
// gap gives 0, which Display skips.
std::uint32_t GPaperSourceBinding::SourceStringId(std::uint16_t source) {
  GDeviceSession* driver = session_->DriverSession();
  GResourceMappingList* trays = driver != nullptr ? driver->GetTrayMappingList() : nullptr;
  const GResourceMapping* mapping = trays != nullptr ? trays->FindByItemId(source) : nullptr;
  return mapping != nullptr ? mapping->GetStringId() : 0;
}

void GPaperSourceWrapper::InitControls() {
  combo_.Attach(window_, static_cast<std::uint16_t>(GetItemId(0)));
}

std::int32_t GPaperSourceWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return ReadOnSelectionChange(message, wparam, lparam);
}

// The list is rebuilt only when forced or when the binding reports a change. Each rebuild clears
// the combo, adds every source that has a display string, then selects the stored tray.
void GPaperSourceWrapper::Display(std::int32_t force) {
  if (force == 0 && !Binding()->HasChanged()) {
    return;
  }
  combo_.ResetContent();
  for (const std::uint16_t source : Source()->Sources()) {
    const std::uint32_t string_id = Source()->SourceStringId(source);
    // The signed cast skips both a string id of 0 and any id with the top bit set. An id that
    // loads as an empty string is skipped just after.
    if (static_cast<std::int32_t>(string_id) <= 0) {
      continue;
    }
    const std::u16string name = vel::LoadResourceString(string_id);
    if (!name.empty()) {
      (void)combo_.AddItem(name, source);
    }
  }
  combo_.SelectByData(Binding()->GetValue());
}

void GPaperSourceWrapper::Read() {
  // An empty selection is not ignored: it stores kNoSource.
  const std::uint32_t data = combo_.GetSelectedData();
  (void)Binding()->SetValue(data == GComboBox::kNone ? GPaperSourceBinding::kNoSource
                                                     : static_cast<std::uint16_t>(data));
}

// ---- Paper size --------------------------------------------------------------------------------

GPaperSizeSelectionBinding::GPaperSizeSelectionBinding(GUISession* session)
    : GAttributeBinding(session, vel::key::kPaperId) {}

// The new value is compared with the stored size before anything is written, so reselecting the
// same size leaves booklet mode alone. Booklet mode is cleared before the size is written. The
// size write's result is the answer.
std::int32_t GPaperSizeSelectionBinding::SetValue(std::uint16_t value) {
  GSettingsRef settings = session_->GetSettings();
  if (value != GetValue()) {
    (void)settings.SetValue(vel::key::kBookletMode, 0);
  }
  return settings.SetValue(key_, value);
}

// Orientation and measure are included because FormatSizeText reads both.
bool GPaperSizeSelectionBinding::HasChanged() {
  const GSettingsRef settings = session_->GetSettings();
  for (const std::uint32_t key : {vel::key::kPaperId, vel::key::kUseLaterPagesTray,
                                  vel::key::kOrientation, vel::key::kPaperMeasure}) {
    if (settings.HasChanged(key)) {
      return true;
    }
  }
  return false;
}

// With effective 0 the text shows the chosen paper in the chosen orientation. Otherwise a
// second-media request of exactly 1 takes the second paper. Failing that, booklet mode takes the
// third paper and turns the orientation. Each of these falls back to the current paper id when its
// key is absent. Example: booklet on, portrait, 2 pages per sheet gives the third paper, landscape
// true and swap true.
std::u16string GPaperSizeSelectionBinding::FormatSizeText(GUISession& session,
                                                          std::int32_t effective) {
  const GSettingsRef settings = session.GetSettings();
  std::uint16_t paper = settings.ValueOr(vel::key::kPaperId, 0);
  bool landscape = settings.ValueOr(vel::key::kOrientation, 0) != 0;
  bool swap = false;
  if (effective != 0) {
    if (settings.ValueOr(vel::key::kSecondMediaRequest, 0) == 1) {
      paper = settings.ValueOr(vel::key::kSecondMediaPaperId, paper);
    } else if (settings.ValueOr(vel::key::kBookletMode, 0) != 0) {
      paper = settings.ValueOr(vel::key::kThirdMediaPaperId, paper);
      landscape = !landscape;
    }
    const std::uint16_t pages = settings.ValueOr(vel::key::kPagesPerSheet, 1);
    swap = pages == 2 || pages == 6;
  }
  // The size in inches, the orientation, the swap flag, the unit, the system's decimal separator
  // and three words loaded from resources are all that FormatSizeText formats from.
  const vel::rules::PaperInches inches = vel::rules::MediaSizeInInches(session, paper);
  vel::pages::SizeTextInput input;
  input.width = inches.width;
  input.height = inches.height;
  input.landscape = landscape;
  input.swap = swap;
  // A stored measure of 0 leaves the unit to MeasureInInches. ToggleMeasure asks the same
  // function, also with 0, for the system's default.
  input.in_inches = vel::pages::MeasureInInches(settings.ValueOr(vel::key::kPaperMeasure, 0));
  const vel::pages::SizeWords words{vel::LoadResourceString(IDS_BY),
                                    vel::LoadResourceString(IDS_UNIT_INCHES),
                                    vel::LoadResourceString(IDS_UNIT_MM)};
  return vel::pages::FormatSizeText(input, vel::pages::SystemDecimal(), words);
}

void GPaperSizeWrapper::InitControls() {
  combo_.Attach(window_, static_cast<std::uint16_t>(GetItemId(0)));
  // The size text shows the hand: its class cursor is cleared and WM_SETCURSOR sets it.
  if (HWND text = GetItem(1)) {
    (void)SetClassLongPtrW(text, GCLP_HCURSOR, 0);
  }
}

// Answers 1 to keep listing, and 0 when the combo refused the item. That 0 makes ListMedia stop at
// once.
std::int32_t GPaperSizeWrapper::MediaNameCallback(std::uint16_t media_id,
                                                  const std::u16string& name,
                                                  void* context) {
  auto* combo = static_cast<GComboBox*>(context);
  return combo->AddItem(name, media_id) != GComboBox::kNone ? 1 : 0;
}

// The spooler's forms are refreshed first. Then the standard media are listed from the settings'
// pool, or from the configuration's pool when the settings give no ids. Then the custom sizes
// follow in their list's order. A callback answer of 0 ends the whole listing, custom papers
// included.
void GPaperSizeWrapper::ListMedia(GUISession& session,
                                  std::int32_t (*callback)(std::uint16_t,
                                                           const std::u16string&,
                                                           void*),
                                  void* context) {
  // The custom papers are the spooler's forms as they are now.
  if (auto* driver = dynamic_cast<GDriverObject*>(session.DriverSession())) {
    (void)driver->RefreshCustomSizes(session.Settings());
  }
  const GSettingsRef settings = session.GetSettings();
  GAttributeList ids;
  if (settings.GetEnumIds(vel::key::kMediaPool, &ids) == 0) {
    (void)session.GetConfiguration().GetEnumIds(vel::key::kMediaPool, &ids);
  }
  std::vector<std::uint16_t> listed;
  for (const std::uint32_t id : ids) {
    const auto media_id = static_cast<std::uint16_t>(id);
    // Id 0, ids at or above kFirstCustomPaper and repeated ids are skipped. The linear search in
    // `listed` keeps each id to its first occurrence.
    if (media_id == 0 || media_id >= kFirstCustomPaper ||
        std::find(listed.begin(), listed.end(), media_id) != listed.end()) {
      continue;
    }
    listed.push_back(media_id);
    // The id is recorded as listed before the item is checked. A pool entry that is not a GMedia
    // is therefore skipped, and so are any later repeats of it.
    const std::unique_ptr<GAttribute> item = settings.GetMediaItem(media_id);
    const auto* media = dynamic_cast<const GMedia*>(item.get());
    if (media == nullptr) {
      continue;
    }
    // The resource string named by the auxiliary value comes first; an empty result falls back to
    // the medium's own name.
    std::u16string name = vel::LoadResourceString(media->GetAuxiliaryValue());
    if (name.empty()) {
      const RWCString& own = media->GetName();
      name.assign(own.Data(), own.Data() + own.Length());
    }
    if (callback(media_id, name, context) == 0) {
      return;
    }
  }
  // The custom papers, by their form names.
  GBaseObject* list = settings.Find(vel::key::kCustomMediaSizes);
  if (list == nullptr) {
    return;
  }
  // A null iterator skips the loop. Each Advance that answers nonzero makes Current valid for one
  // entry.
  const std::unique_ptr<GIterator> walk(list->CreateIterator());
  while (walk && walk->Advance() != 0) {
    const auto* custom = dynamic_cast<const GCustomMediaSize*>(walk->Current());
    if (custom == nullptr) {
      continue;
    }
    const RWCString& own = custom->GetName();
    const std::u16string name(own.Data(), own.Data() + own.Length());
    // The custom size's media id is truncated to 16 bits, as the combo data.
    if (callback(static_cast<std::uint16_t>(custom->GetMediaId()), name, context) == 0) {
      return;
    }
  }
}

// WM_SETCURSOR answers 1 only for the size text, after setting the hand. Other windows get 0 and
// keep their usual cursor. A left click answers 1 only when it lands on the size text. Everything
// else falls through to the combo's selection handling.
std::int32_t GPaperSizeWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_SETCURSOR) {
    if (reinterpret_cast<HWND>(wparam) != GetItem(1)) {
      return 0;
    }
    (void)SetCursor(LoadCursorW(vel::GetResourceModule(), MAKEINTRESOURCEW(IDCUR_HAND)));
    return 1;  // the hand is set: no window after the page replaces it
  }
  if (message == WM_LBUTTONDOWN) {
    // LOWORD and HIWORD go through int16 so that negative client coordinates stay negative.
    const POINT point{static_cast<std::int16_t>(LOWORD(lparam)),
                      static_cast<std::int16_t>(HIWORD(lparam))};
    // The mouse position is in window_'s client coordinates, which is what ChildWindowFromPoint
    // expects.
    if (GetItem(1) != nullptr && ChildWindowFromPoint(window_, point) == GetItem(1)) {
      ToggleMeasure();
      return 1;
    }
    return 0;
  }
  return ReadOnSelectionChange(message, wparam, lparam);
}

// SetValue is tried first. Only when it answers 0 is the key added, and AddValue's result becomes
// the answer.
std::int32_t vel::pages::StoreMeasure(GSettingsRef& settings, std::uint16_t measure) {
  if (settings.SetValue(vel::key::kPaperMeasure, measure) != 0) {
    return 1;
  }
  return settings.AddValue(vel::key::kPaperMeasure, measure);
}

// A stored 0 is first resolved to the system's unit: 1 for inches, 2 otherwise. Then 1 becomes 2
// and anything else becomes 1. Example: stored 0 on a metric system resolves to 2, and 1 is
// stored. When the store fails, the resolved old measure is answered.
std::uint16_t vel::pages::ToggleMeasure(GSettingsRef& settings) {
  std::uint16_t measure = settings.ValueOr(vel::key::kPaperMeasure, 0);
  if (measure == 0) {
    measure = MeasureInInches(0) ? 1 : 2;
  }
  const std::uint16_t next = measure == 1 ? 2 : 1;
  return StoreMeasure(settings, next) != 0 ? next : measure;
}

// Only the size text is rewritten, always with effective 0. The combo is left as it is.
void GPaperSizeWrapper::ToggleMeasure() {
  GSettingsRef settings = session().GetSettings();
  (void)vel::pages::ToggleMeasure(settings);
  SetDlgItemTextW(window_, static_cast<int>(GetItemId(1)),
                  std::u16string(GPaperSizeSelectionBinding::FormatSizeText(session(), 0)).c_str());
}

// The list is rebuilt only when forced or changed. The combo itself is the callback's context. The
// size text is written only when the page has that control, and only if its text differs.
void GPaperSizeWrapper::Display(std::int32_t force) {
  if (force == 0 && !Binding()->HasChanged()) {
    return;
  }
  combo_.ResetContent();
  ListMedia(session(), &MediaNameCallback, &combo_);
  combo_.SelectByData(Binding()->GetValue());
  if (GetItem(1) != nullptr) {
    vel::SetDlgItemTextIfChanged(window_, static_cast<int>(GetItemId(1)),
                                 GPaperSizeSelectionBinding::FormatSizeText(session(), 0));
  }
}

// Unlike the paper source, an empty selection leaves the stored size unchanged.
void GPaperSizeWrapper::Read() {
  const std::uint32_t data = combo_.GetSelectedData();
  if (data != GComboBox::kNone) {
    (void)Binding()->SetValue(static_cast<std::uint16_t>(data));
  }
}

// ---- First page --------------------------------------------------------------------------------

GFirstPageBinding::GFirstPageBinding(GUISession* session)
    : GCheckBoxBinding(session, vel::key::kUseLaterPagesTray, 1, 0) {}

// Turning the option off copies the main tray to the later-pages tray, and the first-page media
// type to the later-pages type, before the key is cleared. The other pages then match the first
// page. Turning it on leaves the other pages' values as they were.
std::int32_t GFirstPageBinding::SetValue(std::uint16_t value) {
  GSettingsRef settings = session_->GetSettings();
  if (value == 0) {
    (void)settings.SetValue(vel::key::kLaterPagesTraySelection,
                            settings.ValueOr(vel::key::kTraySelection, 0));
    const RWCString type = settings.GetString(vel::key::kFirstPageMediaType);
    (void)settings.SetString(vel::key::kLaterPagesMediaType,
                             std::string_view(type.Data(), type.Length()));
  }
  return settings.SetValue(key_, value);
}

// ---- First page / other pages tabs -------------------------------------------------------------

GDiffFirstTabsBinding::GDiffFirstTabsBinding(GUISession* session) : GBinding(session) {
  // A null session skips adding the page-set key.
  if (session_ != nullptr) {
    (void)session_->GetUIState().AddValue(vel::key::kPaperTabPageSet, 0);
  }
}

std::uint16_t GDiffFirstTabsBinding::GetValue() {
  return session_->GetUIState().ValueOr(vel::key::kPaperTabPageSet, 0);
}

std::int32_t GDiffFirstTabsBinding::SetValue(std::uint16_t value) {
  return session_->GetUIState().SetValue(vel::key::kPaperTabPageSet, value);
}

bool GDiffFirstTabsBinding::HasChanged() {
  const GSettingsRef settings = session_->GetSettings();
  return settings.HasChanged(vel::key::kUseLaterPagesTray) ||
         settings.HasChanged(vel::key::kPaperTabPageSet);
}

// The strip is erased under the lock, so FindStrip stops answering this wrapper once it is gone.
GDiffFirstTabsWrapper::~GDiffFirstTabsWrapper() {
  if (subclassed_ != nullptr) {
    const std::lock_guard<std::mutex> hold(StripsLock());
    Strips().erase(subclassed_);
  }
}

// A repeated call for the window already subclassed returns early. This keeps saved_proc_ from
// ever holding TabProc itself. A different window replaces the old map entry. The map entry is
// made before the procedure is swapped, and TabProc answers 0 while saved_proc_ is still null.
void GDiffFirstTabsWrapper::InitControls() {
  strip_.Attach(window_, static_cast<std::uint16_t>(GetItemId(0)));
  HWND strip = GetItem(0);
  if (strip == nullptr || strip == subclassed_) {
    return;
  }
  {
    const std::lock_guard<std::mutex> hold(StripsLock());
    if (subclassed_ != nullptr) {
      Strips().erase(subclassed_);
    }
    Strips()[strip] = this;
  }
  subclassed_ = strip;
  saved_proc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(strip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TabProc)));
}

LRESULT CALLBACK GDiffFirstTabsWrapper::TabProc(HWND window,
                                                UINT message,
                                                WPARAM wparam,
                                                LPARAM lparam) {
  // The saved procedure always runs first, and its answer is returned. WM_GETDLGCODE adds
  // DLGC_WANTARROWS so that the dialog delivers left and right to the strip instead of moving
  // focus. A key or click is reported only when the current tab really changed. Focus changes
  // repaint the strip without erasing it.
  GDiffFirstTabsWrapper* wrapper = FindStrip(window);
  if (wrapper == nullptr || wrapper->saved_proc_ == nullptr) {
    return 0;
  }
  LRESULT answer = CallWindowProcW(wrapper->saved_proc_, window, message, wparam, lparam);
  if (message == WM_GETDLGCODE) {
    answer |= DLGC_WANTARROWS;
  } else if (message == WM_KEYDOWN && (wparam == VK_LEFT || wparam == VK_RIGHT)) {
    const std::uint16_t before = wrapper->strip_.Current();
    if (wparam == VK_LEFT) {
      wrapper->strip_.PreviousTab();
    } else {
      wrapper->strip_.NextTab();
    }
    if (wrapper->strip_.Current() != before) {
      wrapper->ReportChoice(window);
    }
  } else if (message == WM_LBUTTONDOWN) {
    const POINT point{static_cast<std::int16_t>(LOWORD(lparam)),
                      static_cast<std::int16_t>(HIWORD(lparam))};
    const std::uint16_t tab = wrapper->strip_.HitTest(point);
    if (tab != GTabStrip::kNoTab && tab != wrapper->strip_.Current()) {
      wrapper->strip_.SetCurrent(tab);
      wrapper->ReportChoice(window);
    }
  } else if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
    // focused_ feeds the focus look that WM_DRAWITEM draws.
    wrapper->focused_ = message == WM_SETFOCUS;
    (void)InvalidateRect(window, nullptr, FALSE);
  }
  return answer;
}

// SendMessageW is synchronous, so the page's WM_COMMAND reaches HandleMessage and Read before
// TabProc returns.
void GDiffFirstTabsWrapper::ReportChoice(HWND strip) {
  (void)SendMessageW(GetParent(strip), WM_COMMAND,
                     MAKEWPARAM(static_cast<WORD>(GetItemId(0)), BN_CLICKED),
                     reinterpret_cast<LPARAM>(strip));
}

// WM_DRAWITEM answers 0 even after drawing this strip. Commands other than the strip's BN_CLICKED
// answer 0, and every other message goes to GWrapper.
std::int32_t GDiffFirstTabsWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DRAWITEM) {
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
    if (draw != nullptr && draw->CtlID == GetItemId(0)) {
      strip_.Draw(draw->hDC, focused_ || (draw->itemState & ODS_FOCUS) != 0);
    }
    return 0;
  }
  if (message != WM_COMMAND) {
    return GWrapper::HandleMessage(message, wparam, lparam);
  }
  if (LOWORD(wparam) != GetItemId(0) || HIWORD(wparam) != BN_CLICKED) {
    return 0;
  }
  Read();
  return 1;
}

// Tabs are removed from the last to the first, so each index stays valid. Labels are cut to
// kMaxLabel UTF-16 units. With one tab it is always current; with two, the page set picks the tab.
void GDiffFirstTabsWrapper::Display(std::int32_t force) {
  if (force == 0 && !Binding()->HasChanged()) {
    return;
  }
  while (strip_.Count() > 0) {
    strip_.RemoveTab(static_cast<std::uint16_t>(strip_.Count() - 1));
  }
  const auto label = [](UINT id) {
    std::u16string text = vel::LoadResourceString(id);
    if (text.size() > kMaxLabel) {
      text.resize(kMaxLabel);
    }
    return text;
  };
  if (Binding()->GetValue(vel::key::kUseLaterPagesTray) == 0) {
    (void)strip_.AddTab(label(IDS_ALL_PAGES));
    strip_.SetCurrent(0);
  } else {
    (void)strip_.AddTab(label(IDS_FIRST_PAGE));
    (void)strip_.AddTab(label(IDS_OTHER_PAGES));
    strip_.SetCurrent(Binding()->GetValue() != 0 ? 1 : 0);
  }
  if (HWND strip = GetItem(0)) {
    (void)InvalidateRect(strip, nullptr, FALSE);
  }
}

// Any tab other than the first maps to 1. With the single "All Pages" tab, the group is therefore
// always 0. An unchanged group writes nothing. A change stores the group, then erases and repaints
// the pane and the page.
void GDiffFirstTabsWrapper::Read() {
  const std::uint16_t group = strip_.Current() != 0 ? 1 : 0;
  if (group == Binding()->GetValue()) {
    return;
  }
  (void)Binding()->SetValue(group);
  // The controls below the strip now show the other group.
  if (HWND pane = GetItem(1)) {
    (void)InvalidateRect(pane, nullptr, TRUE);
  }
  (void)InvalidateRect(window_, nullptr, TRUE);
}
