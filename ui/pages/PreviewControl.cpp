// The page preview control: its binding over the settings and the button's messages.
#include "ui/pages/PreviewControl.h"

#include <algorithm>
#include <new>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GMedia.h"
#include "platform/win32/resources.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "ui/pages/PaperSizeText.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace vel::pages {

namespace {

// The keys whose change repaints the picture besides orientation, duplex and paper.
constexpr std::uint32_t kPictureKeys[] = {
    vel::key::kPageStartGroup,     vel::key::kTonerSaving,       vel::key::kPagesPerSheet,
    vel::key::kNupFrames,          vel::key::kPageOrder,         vel::key::kScalePercentage,
    vel::key::kSecondMediaRequest, vel::key::kScaleToFit,        vel::key::kSecondMediaPaperId,
    vel::key::kStapling,           vel::key::kThirdMediaRequest, vel::key::kThirdMediaPaperId,
    vel::key::kGreyPictures,       vel::key::kResolutionX,       vel::key::kResolutionY,
    vel::key::kWatermarkPages};

// Half-open test: the right and bottom edges lie outside, so a zeroed RECT contains no point.
bool InRect(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
         point.y < rect.bottom;
}

}  // namespace

// ---- binding ----

GPreviewBinding::GPreviewBinding(GUISession* session)
    : GBinding(session),
      orientation_(session),
      duplex_(session, vel::key::kDuplex),
      paper_(session) {
  // Marks the preview context key with 1 in the UI state; a right click on the picture sets it
  // back to 0.
  if (session_ != nullptr) {
    GSettingsRef state = session_->GetUIState();
    state.AddValue(kPreviewContextKey, 1);
  }
}

void GPreviewBinding::SetWatermarkSource(std::unique_ptr<PreviewWatermarkSource> source) {
  watermark_ = std::move(source);
}

bool GPreviewBinding::HasChanged() {
  // Checks short-circuit in order: the orientation, duplex and paper bindings, then the watermark
  // source, then each picture key; with no session only the first two kinds decide.
  if (orientation_.HasChanged() || duplex_.HasChanged() || paper_.HasChanged()) {
    return true;
  }
  if (watermark_ != nullptr && watermark_->HasChanged()) {
    return true;
  }
  if (session_ == nullptr) {
    return false;
  }
  const GSettingsRef settings = session_->GetSettings();
  return std::any_of(std::begin(kPictureKeys), std::end(kPictureKeys),
                     [&settings](std::uint32_t key) { return settings.HasChanged(key); });
}

// Uses the smaller of the two resolutions: 600 by 1200 gives 600. A zero or negative value on
// either axis (no session leaves both 0) falls back to 600.
std::int32_t GPreviewBinding::PictureResolution() {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int32_t rotation = 0;
  if (session_ != nullptr) {
    session_->GetSettingsResolution(&x, &y, &rotation);
  }
  const std::int32_t lower = std::min(x, y);
  return lower > 0 ? lower : 600;
}

// Outputs are zeroed first, so with no session, or an item that is not a GMedia, the caller gets 0
// by 0.
void GPreviewBinding::MediumSize(std::uint16_t id, std::int32_t* width, std::int32_t* height) {
  *width = 0;
  *height = 0;
  if (session_ == nullptr) {
    return;
  }
  const std::unique_ptr<GAttribute> item = session_->GetSettings().GetMediaItem(id);
  // item owns the attribute; the size is read before it is released at the end of the function.
  const auto* medium = dynamic_cast<const GMedia*>(item.get());
  if (medium == nullptr) {
    return;
  }
  *width = medium->GetSize()[0];
  *height = medium->GetSize()[1];
}

// The size of medium id 1 is passed to the free ReferenceExtent function.
std::int32_t GPreviewBinding::ReferenceExtent() {
  std::int32_t width = 0;
  std::int32_t height = 0;
  MediumSize(1, &width, &height);
  return vel::pages::ReferenceExtent(width, height);
}

void GPreviewBinding::ReadPicture(PreviewPicture* picture) {
  if (picture == nullptr || session_ == nullptr) {
    return;
  }
  const GSettingsRef settings = session_->GetSettings();
  const GSettingsRef configuration = session_->GetConfiguration();
  PreviewPicture& p = *picture;
  p.pages_per_sheet = settings.ValueOr(vel::key::kPagesPerSheet, 1);
  p.page_borders = settings.ValueOr(vel::key::kNupFrames, 0) == 1;
  p.page_order = settings.ValueOr(vel::key::kPageOrder, 0);
  p.orientation = orientation_.GetValue();
  p.percent = settings.ValueOr(vel::key::kScalePercentage, 100);
  p.print_on = settings.ValueOr(vel::key::kSecondMediaRequest, 0) == 1;
  p.scale_to_fit = settings.ValueOr(vel::key::kScaleToFit, 0) == 1;
  p.staple = settings.ValueOr(vel::key::kStapling, 0) == 1;
  // Booklet mode other than 0 takes its paper from the third media paper id; mode 2 also means
  // right binding.
  const std::uint16_t booklet = settings.ValueOr(vel::key::kBookletMode, 0);
  p.booklet_paper = booklet != 0 ? settings.ValueOr(vel::key::kThirdMediaPaperId, 0) : 0;
  p.right_binding = booklet == 2;
  p.first_page_only = settings.ValueOr(vel::key::kWatermarkPages, 0) == 1;
  p.grey = settings.ValueOr(vel::key::kGreyPictures, 0) == 1;
  const std::uint16_t paper = paper_.GetValue();
  // Paper ids 8 through 16 are drawn as envelopes.
  p.envelope = paper >= 8 && paper <= 16;
  // Two-sided printing shows only when a duplex unit is reported in the configuration or the
  // settings; otherwise it is 0 whatever the duplex value is.
  const bool duplex_unit = configuration.ValueOr(vel::key::kDuplexUnitInstalled, 0) != 0 ||
                           settings.ValueOr(vel::key::kDuplexUnitInstalled, 0) != 0;
  p.two_sided = duplex_unit ? duplex_.GetValue() : 0;
  p.resolution = PictureResolution();
  MediumSize(paper, &p.width, &p.height);
  // The target and booklet sizes are reset because the same picture is read again on each refresh;
  // without this a size from an earlier read would stay when its option is off.
  p.target_width = 0;
  p.target_height = 0;
  if (p.print_on) {
    MediumSize(settings.ValueOr(vel::key::kSecondMediaPaperId, 0), &p.target_width,
               &p.target_height);
  }
  p.booklet_width = 0;
  p.booklet_height = 0;
  if (p.booklet_paper != 0) {
    MediumSize(static_cast<std::uint16_t>(p.booklet_paper), &p.booklet_width, &p.booklet_height);
  }
  p.dimension_text = GPaperSizeSelectionBinding::FormatSizeText(*session_, 1);
  // With no watermark source the picture gets a default-constructed watermark.
  p.watermark = watermark_ != nullptr ? watermark_->Current() : PreviewWatermark{};
}

void GPreviewBinding::SwitchOrientation() {
  // Any orientation but 0 becomes 0, so 270 gives 0, and 0 gives 90.
  orientation_.SetValue(orientation_.GetValue() != 0 ? 0 : 90);
}

void GPreviewBinding::SwitchUnit() {
  if (session_ == nullptr) {
    return;
  }
  GSettingsRef settings = session_->GetSettings();
  (void)ToggleMeasure(settings);
}

// ---- wrapper ----

GPreviewWrapper::GPreviewWrapper(const GItemEntry* table, GPreviewBinding* binding)
    : GWrapper(table, binding) {}

// The cast holds because MakePreviewWrapper builds this wrapper with a GPreviewBinding.
GPreviewBinding* GPreviewWrapper::Preview() const {
  return static_cast<GPreviewBinding*>(binding_.get());
}

void GPreviewWrapper::InitControls() {
  hand_ = LoadCursorW(GetResourceModule(), MAKEINTRESOURCEW(IDCUR_HAND));
  // The click areas start empty, so clicks and the cursor test hit nothing until DrawPagePreview
  // has drawn.
  areas_ = PreviewAreas{};
  if (Preview() != nullptr) {
    picture_.resolution = Preview()->PictureResolution();
    picture_.reference_extent = Preview()->ReferenceExtent();
  }
}

void GPreviewWrapper::Refresh(std::int32_t force) {
  // The state is updated on every refresh, even when the picture is left alone.
  UpdateState();
  if (Preview() == nullptr || (force == 0 && !Preview()->HasChanged())) {
    return;
  }
  Display(0);
  // Invalidating the button makes the system send WM_DRAWITEM, which draws the picture just read.
  if (HWND button = GetItem(0)) {
    InvalidateRect(button, nullptr, TRUE);
  }
}

void GPreviewWrapper::Display(std::int32_t /*force*/) {
  if (Preview() == nullptr) {
    return;
  }
  // The extent set once in InitControls is saved and put back, so ReadPicture cannot change it.
  const std::int32_t reference = picture_.reference_extent;
  Preview()->ReadPicture(&picture_);
  picture_.reference_extent = reference;
}

void GPreviewWrapper::UpdateState() {
  SetState(Preview() != nullptr ? Preview()->GetState() : GBinding::kHidden);
}

void GPreviewWrapper::Draw(const DRAWITEMSTRUCT& item) {
  // The disabled look follows the button's state at each draw, not the binding.
  picture_.disabled = (item.itemState & ODS_DISABLED) != 0;
  // areas_ is handed to DrawPagePreview; Click and WM_SETCURSOR then test the cursor against these
  // areas.
  DrawPagePreview(item.hDC, item.rcItem, picture_, &areas_);
}

std::int32_t GPreviewWrapper::Click() {
  // When access bit 1 is set, clicks do nothing and 0 is returned.
  if (Preview() == nullptr || (Preview()->GetAccessBits() & 1U) != 0) {
    return 0;
  }
  POINT point{};
  // The cursor position at handling time is mapped into the button's client coordinates to match
  // the areas.
  GetCursorPos(&point);
  ScreenToClient(GetItem(0), &point);
  // The paper is tested first, so a point in both areas switches the orientation.
  if (InRect(areas_.paper, point)) {
    Preview()->SwitchOrientation();
    return 1;
  }
  if (InRect(areas_.dimension, point)) {
    Preview()->SwitchUnit();
    return 1;
  }
  return 0;
}

std::int32_t GPreviewWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_SETCURSOR (32) and WM_COMMAND (273) bound the handled range; WM_DRAWITEM and WM_CONTEXTMENU
  // fall inside it, and everything else returns 0 at once.
  if (message < WM_SETCURSOR || message > WM_COMMAND) {
    return 0;
  }
  const DWORD item = GetItemId(0);
  HWND button = GetItem(0);
  switch (message) {
    case WM_SETCURSOR: {
      POINT point{};
      GetCursorPos(&point);
      ScreenToClient(button, &point);
      if (InRect(areas_.paper, point) || InRect(areas_.dimension, point)) {
        // Both the class cursor and the current cursor are set to the hand; outside the areas the
        // class cursor is cleared and the arrow set explicitly.
        SetClassLongPtrW(button, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(hand_));
        SetCursor(hand_);
      } else {
        SetClassLongPtrW(button, GCLP_HCURSOR, 0);
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      }
      return 1;  // the cursor is set: no window after the page replaces it
    }
    case WM_DRAWITEM: {
      const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      // Only full redraws of this control's own item are drawn; other owner-drawn items and
      // focus-only or selection-only actions are ignored.
      if (draw != nullptr && draw->CtlID == item && draw->itemAction == ODA_DRAWENTIRE) {
        Draw(*draw);
      }
      return 0;
    }
    case WM_CONTEXTMENU:
      if (Preview() != nullptr && Preview()->Session() != nullptr) {
        Preview()->Session()->GetUIState().SetValue(kPreviewContextKey, 0);
      }
      // Returning 1 swallows the right click even when no session is there to update.
      return 1;
    case WM_COMMAND:
      // Only BN_CLICKED from the preview button counts; Click returns 1 when it switched
      // something.
      if (LOWORD(wparam) == item && HIWORD(wparam) == BN_CLICKED) {
        return Click();
      }
      return 0;
    default:
      return 0;
  }
}

GPreviewWrapper* MakePreviewWrapper(GUISession* session, DWORD item) {
  // The item table holds the one preview item, ended by a zero entry.
  const GItemEntry table[] = {{item, 0}, {0, 0}};
  // The nothrow forms return null on allocation failure instead of throwing, so each result is
  // tested.
  auto* binding = new (std::nothrow) GPreviewBinding(session);
  if (binding == nullptr) {
    return nullptr;
  }
  auto* wrapper = new (std::nothrow) GPreviewWrapper(table, binding);
  // If the wrapper cannot be allocated, no wrapper has taken the binding, so it is deleted here
  // and null is returned.
  if (wrapper == nullptr) {
    delete binding;
  }
  return wrapper;
}

}  // namespace vel::pages
