// Printing on another paper, the scale and the effects picture of the Effects tab.
#include "ui/pages/GFitScaleControls.h"

#include <algorithm>
#include <memory>
#include <string>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttribute.h"
#include "framework/core/GMedia.h"
#include "platform/win32/user/prsht.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "ui/pages/GPaperControls.h"
#include "ui/pages/NumberRefusal.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace {

// Caption of the first check box, written by Display whatever the paper, and also the caption
// CaptionId gives for a paper it does not list.
constexpr std::uint32_t kPrintDocumentOn = 11617;
// Scale shown when another paper is requested without fitting, or when either paper's size cannot
// be used.
constexpr std::uint16_t kFullSize = 100;
// A page step of the scroll bar is this many line steps; Display also uses it for the bar's page
// size.
constexpr std::int32_t kLinesPerPage = 10;

// True when at least one of the keys changed in the settings; any_of stops at the first changed
// key.
bool AnyChanged(GUISession* session, std::initializer_list<std::uint32_t> keys) {
  const GSettingsRef settings = session->GetSettings();
  return std::any_of(keys.begin(), keys.end(),
                     [&](std::uint32_t key) { return settings.HasChanged(key); });
}

}  // namespace

// ---- Print Document On -------------------------------------------------------------------------

GFitToPaperBinding::GFitToPaperBinding(GUISession* session)
    : GAttributeBinding(session, vel::key::kSecondMediaRequest) {}

// Covers every key the check boxes and the combo show, so Display refreshes when the document
// paper or the orientation changes too.
bool GFitToPaperBinding::HasChanged() {
  return AnyChanged(session_,
                    {vel::key::kPaperId, vel::key::kOrientation, vel::key::kSecondMediaRequest,
                     vel::key::kScaleToFit, vel::key::kSecondMediaPaperId});
}

// Linear search where the first match wins; a paper not listed gets 11616 in the range 16384 to
// 17383 inclusive, else kPrintDocumentOn. Example: 40 gives 11608, 16500 gives 11616, 2 gives
// 11617.
std::uint32_t GFitToPaperBinding::CaptionId(std::uint16_t paper) {
  struct Entry {
    std::uint16_t paper;
    std::uint32_t caption;
  };
  static constexpr Entry kCaptions[] = {{1, 11600},  {6, 11601},  {17, 11602}, {27, 11603},
                                        {23, 11604}, {22, 11605}, {21, 11606}, {40, 11608},
                                        {39, 11609}, {14, 11610}, {13, 11611}, {15, 11612},
                                        {8, 11613},  {16, 11614}, {41, 11615}};
  for (const Entry& entry : kCaptions) {
    if (entry.paper == paper) {
      return entry.caption;
    }
  }
  return paper >= 16384 && paper <= 17383 ? 11616 : kPrintDocumentOn;
}

// Display and Read use combo_, so it must be attached to item 1 before either runs.
void GFitToLetterWrapper::InitControls() {
  combo_.Attach(window_, static_cast<std::uint16_t>(GetItemId(1)));
}

// Forwards each listed paper to the paper-size page's callback, with the combo_ that Display
// passes as the context.
std::int32_t GFitToLetterWrapper::MediaNameCallback(std::uint16_t media_id,
                                                    const std::u16string& name,
                                                    void* context) {
  return GPaperSizeWrapper::MediaNameCallback(media_id, name, context);
}

// Other messages go to the base; a click on either box or a new combo selection stores all three
// controls at once through Read, and any other command returns 0.
std::int32_t GFitToLetterWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_COMMAND) {
    return GWrapper::HandleMessage(message, wparam, lparam);
  }
  const DWORD id = LOWORD(wparam);
  const WORD code = HIWORD(wparam);
  const bool box = (id == GetItemId(0) || id == GetItemId(2)) && code == BN_CLICKED;
  const bool paper = id == GetItemId(1) && code == CBN_SELCHANGE;
  if (!box && !paper) {
    return 0;
  }
  Read();
  return 1;
}

// The combo is emptied and filled again on each refresh; it selects the second paper when that is
// requested (the document paper when the key is absent), else the document paper.
void GFitToLetterWrapper::Display(std::int32_t force) {
  if (force == 0 && !Binding()->HasChanged()) {
    return;
  }
  GUISession* session = Binding()->Session();
  const GSettingsRef settings = session->GetSettings();
  vel::SetDlgItemTextIfChanged(window_, static_cast<int>(GetItemId(0)),
                               vel::LoadResourceString(kPrintDocumentOn));
  const bool on = settings.ValueOr(vel::key::kSecondMediaRequest, 0) == 1;
  CheckDlgButton(window_, static_cast<int>(GetItemId(0)), on ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(window_, static_cast<int>(GetItemId(2)),
                 settings.ValueOr(vel::key::kScaleToFit, 0) != 0 ? BST_CHECKED : BST_UNCHECKED);
  combo_.ResetContent();
  GPaperSizeWrapper::ListMedia(*session, &MediaNameCallback, &combo_);
  const std::uint16_t document = settings.ValueOr(vel::key::kPaperId, 0);
  combo_.SelectByData(on ? settings.ValueOr(vel::key::kSecondMediaPaperId, document) : document);
}

// With nothing selected (kNone) the document paper is stored as the second paper; the fit box is
// written only while it exists and is enabled, so a disabled box keeps the stored value.
void GFitToLetterWrapper::Read() {
  GSettingsRef settings = Binding()->Session()->GetSettings();
  const std::uint32_t chosen = combo_.GetSelectedData();
  (void)settings.SetValue(vel::key::kSecondMediaPaperId,
                          chosen != GComboBox::kNone ? static_cast<std::uint16_t>(chosen)
                                                     : settings.ValueOr(vel::key::kPaperId, 0));
  (void)settings.SetValue(
      vel::key::kSecondMediaRequest,
      IsDlgButtonChecked(window_, static_cast<int>(GetItemId(0))) == BST_CHECKED ? 1 : 0);
  if (HWND fit = GetItem(2); fit != nullptr && IsWindowEnabled(fit)) {
    (void)settings.SetValue(
        vel::key::kScaleToFit,
        IsDlgButtonChecked(window_, static_cast<int>(GetItemId(2))) == BST_CHECKED ? 1 : 0);
  }
}

// ---- Scale -------------------------------------------------------------------------------------

GScalePercentBinding::GScalePercentBinding(GUISession* session)
    : GRangeBinding(session, vel::key::kScalePercentage, vel::key::kScaleRange) {}

// Covers every key ShownValue reads, so the edit and the bar follow a change of paper, orientation
// or fitting.
bool GScalePercentBinding::HasChanged() {
  return AnyChanged(
      session_, {vel::key::kScalePercentage, vel::key::kSecondMediaRequest, vel::key::kScaleToFit,
                 vel::key::kSecondMediaPaperId, vel::key::kPaperId, vel::key::kOrientation});
}

// Without the second-paper request the stored scale is shown; with it but without fitting, 100;
// with fitting, the ratio of the two papers' sizes.
std::uint16_t GScalePercentBinding::ShownValue() {
  const GSettingsRef settings = session_->GetSettings();
  if (settings.ValueOr(vel::key::kSecondMediaRequest, 0) != 1) {
    return GetValue();
  }
  if (settings.ValueOr(vel::key::kScaleToFit, 0) == 0) {
    return kFullSize;
  }
  const std::unique_ptr<GAttribute> source_item =
      settings.GetMediaItem(settings.ValueOr(vel::key::kPaperId, 0));
  const std::unique_ptr<GAttribute> target_item =
      settings.GetMediaItem(settings.ValueOr(vel::key::kSecondMediaPaperId, 0));
  const auto* source = dynamic_cast<const GMedia*>(source_item.get());
  const auto* target = dynamic_cast<const GMedia*>(target_item.get());
  // A paper missing from the pool has no size to divide by.
  if (source == nullptr || target == nullptr || source->GetSize()[0] <= 0 ||
      source->GetSize()[1] <= 0) {
    return kFullSize;
  }
  // Integer percent per axis, truncated, and the smaller one wins. Example: source 2100 x 2970,
  // target 1480 x 2100 gives 148000/2100 = 70 across and 210000/2970 = 70 down, so 70.
  const std::int32_t across = target->GetSize()[0] * 100 / source->GetSize()[0];
  const std::int32_t down = target->GetSize()[1] * 100 / source->GetSize()[1];
  // The clamp keeps the result within the uint16_t range.
  return static_cast<std::uint16_t>(std::clamp(std::min(across, down), 0, 65535));
}

// Line requests move by step, page requests by step x 10, and thumb requests jump to the thumb;
// any other request returns current unchanged. Example: 100, step 5, SB_PAGERIGHT gives 150.
std::int32_t ScrolledScale(std::int32_t current,
                           WORD request,
                           std::int32_t thumb,
                           std::int32_t minimum,
                           std::int32_t maximum,
                           std::int32_t step) {
  std::int32_t value = current;
  switch (request) {
    case SB_LINELEFT:
      value -= step;
      break;
    case SB_LINERIGHT:
      value += step;
      break;
    case SB_PAGELEFT:
      value -= step * kLinesPerPage;
      break;
    case SB_PAGERIGHT:
      value += step * kLinesPerPage;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      value = thumb;
      break;
    default:
      return current;
  }
  // std::clamp needs low <= high, so a maximum below the minimum is raised to it.
  return std::clamp(value, minimum, std::max(minimum, maximum));
}

// The value is narrowed to uint16_t; callers pass values that are already clamped or checked
// against the range.
void GScalePercentWrapper::Store(std::int32_t value) {
  (void)Binding()->SetValue(static_cast<std::uint16_t>(value));
}

// Scroll messages count only when they come from the bar (item 2); after storing, EM_SETSEL 0,0 on
// the edit moves the caret to the start.
std::int32_t GScalePercentWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_HSCROLL) {
    if (reinterpret_cast<HWND>(lparam) != GetItem(2)) {
      return 0;
    }
    Store(ScrolledScale(Binding()->GetValue(), LOWORD(wparam), HIWORD(wparam),
                        Scale()->GetMinimum(), Scale()->GetMaximum(), Scale()->GetStep()));
    (void)SendDlgItemMessageW(window_, static_cast<int>(GetItemId(0)), EM_SETSEL, 0, 0);
    return 1;
  }
  if (message == WM_NOTIFY) {
    // Typed and never left: read as the page closes (a refused text keeps it open).
    const auto* header = reinterpret_cast<const NMHDR*>(lparam);
    // When the page is left, an in-range number is stored only if it differs from both the shown
    // and the stored scale, so an effective scale that was only shown is not written as the stored
    // scale.
    if (header == nullptr || header->code != static_cast<UINT>(PSN_KILLACTIVE)) {
      return 0;
    }
    const std::optional<std::int32_t> typed = Typed();
    if (!typed || *typed == Scale()->ShownValue() || *typed == Binding()->GetValue()) {
      return 0;
    }
    Store(*typed);
    return 1;
  }
  if (message != WM_COMMAND) {
    return 0;
  }
  // Setting the edit's text also sends EN_CHANGE, which is passed to refusal_ here.
  if (LOWORD(wparam) == GetItemId(0) && HIWORD(wparam) == EN_CHANGE) {
    refusal_.TextChanged();
    return 0;
  }
  if (LOWORD(wparam) != GetItemId(0) || HIWORD(wparam) != EN_KILLFOCUS) {
    return 0;
  }
  // A scale out of the range, or no number, is refused with the range and stays typed.
  if (TypedIsRefused()) {
    SayRange();
    refusal_.Told();
    return 0;
  }
  Read();
  return 1;
}

// Reads an unsigned number; a minimum or maximum below zero counts as 0, and both ends are
// inclusive. Example: with 25 to 400, "20" gives none and "400" gives 400.
std::optional<std::int32_t> GScalePercentWrapper::Typed() const {
  BOOL read = FALSE;
  const UINT typed = GetDlgItemInt(window_, static_cast<int>(GetItemId(0)), &read, FALSE);
  if (read != FALSE &&
      typed >= static_cast<UINT>(std::max<std::int16_t>(Scale()->GetMinimum(), 0)) &&
      typed <= static_cast<UINT>(std::max<std::int16_t>(Scale()->GetMaximum(), 0))) {
    return static_cast<std::int32_t>(typed);
  }
  return std::nullopt;
}

// Nothing is refused without a window, while disabled, or for a number in range.
bool GScalePercentWrapper::TypedIsRefused() const {
  if (window_ == nullptr || enabled_ == 0 || Typed()) {
    return false;
  }
  // The scale the page shows itself (the effective scale of another paper) is never refused.
  BOOL read = FALSE;
  const UINT typed = GetDlgItemInt(window_, static_cast<int>(GetItemId(0)), &read, FALSE);
  // Text that is not a number is refused; an out-of-range number is accepted only when it equals
  // ShownValue.
  return read == FALSE || typed != Scale()->ShownValue();
}

void GScalePercentWrapper::SayRange() {
  vel::pages::SayWholeNumberRange(window_, IDS_SCALE_SUBJECT, Scale()->GetMinimum(),
                                  Scale()->GetMaximum());
}

// The range is said here only when refusal_ does not report it as already said on focus loss, so
// each refusal is said once.
bool GScalePercentWrapper::KeepsPageOpen() {
  if (!TypedIsRefused()) {
    return false;
  }
  if (!refusal_.TakeTold()) {
    SayRange();
  }
  return true;
}

// The forced Display rewrites the edit and the bar from ShownValue, whether or not a number was
// stored.
void GScalePercentWrapper::Read() {
  if (const std::optional<std::int32_t> typed = Typed()) {
    Store(*typed);
  }
  Display(1);
}

// The edit is rewritten only when its number differs, which avoids a needless EN_CHANGE and a
// reset of refusal_.
void GScalePercentWrapper::Display(std::int32_t force) {
  if (force == 0 && !Binding()->HasChanged()) {
    return;
  }
  const std::uint16_t shown = Scale()->ShownValue();
  BOOL read = FALSE;
  const UINT current = GetDlgItemInt(window_, static_cast<int>(GetItemId(0)), &read, FALSE);
  if (read == FALSE || current != shown) {
    SetDlgItemInt(window_, static_cast<int>(GetItemId(0)), shown, FALSE);
  }
  if (HWND bar = GetItem(2)) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = Scale()->GetMinimum();
    info.nMax = Scale()->GetMaximum();
    // A negative step gives a page size of 0.
    info.nPage = static_cast<UINT>(std::max(0, Scale()->GetStep() * kLinesPerPage));
    info.nPos = shown;
    (void)SetScrollInfo(bar, SB_CTL, &info, TRUE);
  }
}

// The bar is enabled only in the kEnabled state; SetState handles the other items.
void GScalePercentWrapper::UpdateState() {
  const std::int32_t state = Binding()->GetState();
  SetState(state);
  if (HWND bar = GetItem(2)) {
    (void)EnableWindow(bar, state == GBinding::kEnabled ? TRUE : FALSE);
  }
}

// ---- Picture -----------------------------------------------------------------------------------

std::int32_t GEffectsPictureWrapper::HandleMessage(UINT message, WPARAM /*wparam*/, LPARAM lparam) {
  // Only full redraws of item 0 are painted: the face colour first, then the bitmap at the item's
  // top-left corner with transparency; every path returns 0.
  if (message != WM_DRAWITEM) {
    return 0;
  }
  const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
  if (draw == nullptr || draw->CtlID != GetItemId(0) || (draw->itemAction & ODA_DRAWENTIRE) == 0) {
    return 0;
  }
  vel::FillWithFaceColour(draw->hDC, draw->rcItem);
  vel::DrawResourceBitmapAt(draw->hDC, draw->rcItem.left, draw->rcItem.top, IDB_EFFECTS_STRIP,
                            IDB_BANNER_MASK, vel::BitmapMode::kTransparent);
  return 0;
}
