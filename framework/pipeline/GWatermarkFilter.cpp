// GWatermarkFilter: the settings, the page selection, the device's watermark and the stored form.
#include "framework/pipeline/GWatermarkFilter.h"

#include <new>
#include <utility>

#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GRenderDevice.h"
#include "framework/core/GState.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/SettingRead.h"
#include "framework/core/StringWidth.h"
#include "framework/pipeline/CommandParts.h"
#include "framework/pipeline/GCommand.h"
#include "framework/pipeline/GCommandComposite.h"
#include "framework/pipeline/GDocumentCommand.h"
#include "framework/pipeline/PageFilterParts.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"

namespace {

namespace classid = vel::classid;
namespace key = vel::key;

// The weight written into the description when bit 0 of the style setting is set.
constexpr std::int32_t kBoldWeight = 700;
// Turns the point size into units of the media resolution in MakeWatermark.
constexpr std::int32_t kPointsPerInch = 72;

// The text of a string attribute of the group, widened; empty without one.
RWWString WideText(const GBaseObject* group, std::uint32_t k) {
  // If the setting is missing or is not a string attribute, the text stays empty. The result of
  // the widening is ignored.
  RWWString wide;
  if (const auto* text = dynamic_cast<const GStringAttribute*>(vel::FindSetting(group, k))) {
    (void)WidenString(text->GetValue(), wide);
  }
  return wide;
}

}  // namespace

GWatermarkFilter::GWatermarkFilter() = default;

VEL_DEFINE_PAGE_FILTER_CLASS(GWatermarkFilter)

GWatermarkFilter::~GWatermarkFilter() = default;

// ---------------------------------------------------------------------------------------------
// Settings

void GWatermarkFilter::Setup(const GBaseObject* group) {
  // Starts with no watermark and no graphic. A document with no device or with unusable settings
  // therefore ends here with mode_ kNoWatermark and active_ 0.
  mode_ = kNoWatermark;
  active_ = 0;
  watermark_.Reset();
  if (device_ == nullptr) {
    return;
  }
  // A pages setting of 0 means every page and 1 means only the first page. A missing setting
  // (fallback -1) or any other value keeps no watermark.
  switch (vel::SettingOr(group, key::kWatermarkPages, -1)) {
    case 0:
      mode_ = kEveryPage;
      break;
    case 1:
      mode_ = kFirstPage;
      break;
    default:
      break;
  }
  if (mode_ == kNoWatermark) {
    return;
  }
  // This setting must be present and equal to 0. A missing setting (-1) or a non-zero one turns
  // the watermark off again.
  if (vel::SettingOr(group, key::kWatermarkNamed, -1) != 0) {
    mode_ = kNoWatermark;
    return;
  }
  // This is the only place active_ becomes 1, and both MakeWatermark and DropWatermark require it.
  active_ = 1;
  (void)ReadSettings(group);
}

int GWatermarkFilter::ReadSettings(const GBaseObject* group) {
  GWatermarkDescription& d = description_;
  // The fixed fields are reset on every read, so nothing carries over from an earlier document.
  // height is filled in later, once per graphic, from the page media.
  d.height = 0;
  d.font_width = 0;
  d.reserved[0] = d.reserved[1] = d.reserved[2] = 0;
  d.char_set = 1;
  d.fourth_value = 4;
  d.fixed_value = 168;
  // The watermark's numbers are signed 16-bit values (an angle below zero is kept in a value
  // attribute as its 16-bit pattern).
  auto number = [group](std::uint32_t k, std::int32_t fallback) {
    // SettingOr's result is narrowed to int16 and then widened back to int32, so a stored 65446
    // becomes -90.
    return static_cast<std::int16_t>(vel::SettingOr(group, k, fallback));
  };
  d.text = WideText(group, key::kWatermarkText);
  d.text_length = static_cast<std::uint32_t>(d.text.Length());
  d.font_name = WideText(group, key::kWatermarkFontName);
  d.font_width = number(key::kWatermarkFontWidth, 0);
  d.char_set = number(key::kWatermarkCharSet, 1);
  // The style is read as unsigned 16-bit, so the shifts below see its bit pattern and not a
  // sign-extended value.
  const auto style = static_cast<std::uint16_t>(number(key::kWatermarkStyle, 0));
  d.weight = (style & 1) != 0 ? kBoldWeight : 0;
  // Bits 1, 2 and 3 go to style_flags[0] to [2] as 0 or 1. For example, style 0b1011 gives weight
  // 700 and flags {1, 0, 1}.
  for (int bit = 1; bit <= 3; ++bit) {
    d.style_flags[bit - 1] = (style >> bit) & 1;
  }
  d.size = static_cast<std::uint16_t>(number(key::kWatermarkSize, 0));
  // Each colour component keeps only its low 8 bits, and the fourth byte is fixed at 255.
  d.colour = GRGBColor(static_cast<std::uint8_t>(number(key::kWatermarkRed, 0)),
                       static_cast<std::uint8_t>(number(key::kWatermarkGreen, 0)),
                       static_cast<std::uint8_t>(number(key::kWatermarkBlue, 0)), 255);
  d.further_first = number(key::kWatermarkPresetValue, 0);
  d.further_second = number(key::kWatermarkPassedValue, 0);
  d.angle_mode = number(key::kWatermarkAngle, 0);
  d.custom_angle = number(key::kWatermarkCustomAngle, 0);
  // Always returns 1, and Setup ignores the result.
  return 1;
}

// ---------------------------------------------------------------------------------------------
// The device's watermark

void GWatermarkFilter::MakeWatermark() {
  // Any earlier graphic is cleared first, so a failure below leaves none. Making a graphic needs
  // an active setup, a device, and the media that PageEnd moved into previous_media_.
  watermark_.Reset();
  if (active_ != 1 || device_ == nullptr || !previous_media_) {
    return;
  }
  const GMedia& media = *previous_media_;
  std::uint32_t& handle = description_.handle;
  // Height and preparation run only while no handle is held. Because the handle is released after
  // every graphic, they run again each time a graphic is made.
  if (handle == 0) {
    // Units of the page's resolution; negative: the height of the characters, not of the cell.
    description_.height = static_cast<std::int32_t>(
        static_cast<std::int64_t>(media.GetResolutionX()) * description_.size / -kPointsPerInch);
    handle = device_->PrepareWatermark(description_, media.GetSize()[0], media.GetSize()[1]);
  }
  // The device returned no handle, so there is no graphic, and PageEnd passes the page end through
  // on its own.
  if (handle == 0) {
    return;
  }
  watermark_ =
      GCommandRef(device_->MakeWatermark(RWWString(description_.text), handle, description_.colour,
                                         media, static_cast<std::int16_t>(description_.char_set)));
  // A handle serves one graphic: released at once and never again.
  device_->ReleaseWatermark(&handle);
  // Zeroed after the release so that DropWatermark does not release the same handle again.
  handle = 0;
}

void GWatermarkFilter::DropWatermark() {
  // The release call is made only when the filter is active, a handle is held and a device is set,
  // but the handle is zeroed in every case.
  watermark_.Reset();
  std::uint32_t& handle = description_.handle;
  if (active_ == 1 && handle != 0 && device_ != nullptr) {
    device_->ReleaseWatermark(&handle);
  }
  handle = 0;
}

void GWatermarkFilter::ReleaseMedia() {
  previous_media_.reset();
  current_media_.reset();
}

// ---------------------------------------------------------------------------------------------
// Commands

GCommandRef GWatermarkFilter::HandleCommand(GCommandRef command) {
  // A null command passes through. Document start, end and job abort go to
  // GPeripheral::HandleCommand, page start and end are handled here, and anything else passes
  // unchanged.
  if (!command) {
    return command;
  }
  switch (command->IsA()) {
    case classid::kGDocumentStart:
    case classid::kGDocumentEnd:
    case classid::kGJobAbort:
      return GPeripheral::HandleCommand(std::move(command));
    case classid::kGPageStart:
      PageStart(*command.Get());
      return command;
    case classid::kGPageEnd:
      return PageEnd(command);
    default:
      return command;
  }
}

std::uint16_t GWatermarkFilter::HandleDocumentStart(GDocumentStart& object) {
  // Per-document state is reset before the new device and settings are read, so a second document
  // does not inherit the first one's page count, media or handle.
  page_counter_ = 0;
  ReleaseMedia();
  // Runs before device_ is replaced, so a held handle is released on the device that issued it.
  DropWatermark();
  // If the printer handle is not a GRenderDevice this gives nullptr, and Setup then leaves no
  // watermark.
  device_ = dynamic_cast<GRenderDevice*>(object.GetPrinterHandle());
  const GState* bundle = object.GetGraphicBundle();
  Setup(vel::FindSetting(bundle, key::kWatermarkGroup));
  if (mode_ == kNoWatermark) {
    Disable();
  }
  return 0;
}

std::uint16_t GWatermarkFilter::HandleDocumentEnd(GDocumentEnd& /*object*/) {
  // Media and handle are released while device_ is still set. Clearing device_ afterwards makes
  // MakeWatermark and DropWatermark skip the device until the next document start.
  ReleaseMedia();
  DropWatermark();
  device_ = nullptr;
  return 0;
}

std::uint16_t GWatermarkFilter::HandleJobAbort(GJobAbort& /*object*/) {
  ReleaseMedia();
  DropWatermark();
  device_ = nullptr;
  return 0;
}

bool GWatermarkFilter::Watermarks() const {
  // In first-page mode only page 1 qualifies. PageStart increments page_counter_ before it checks
  // this.
  return mode_ == kEveryPage || (mode_ == kFirstPage && page_counter_ == 1);
}

void GWatermarkFilter::PageStart(GCommand& command) {
  ++page_counter_;
  if (!Watermarks()) {
    return;
  }
  const GState* bundle = command.GetGraphicBundle();
  if (bundle == nullptr) {
    return;
  }
  // Cleared first, so a qualifying page whose bundle has no selected media ends with none, and
  // PageEnd then makes no new graphic.
  current_media_.reset();
  if (const auto* media = dynamic_cast<const GMedia*>(bundle->FindByKey(key::kSelectedMedia))) {
    current_media_ = *media;
    if (!previous_media_) {
      previous_media_ = *media;
    }
  }
}

GCommandRef GWatermarkFilter::PageEnd(const GCommandRef& command) {
  if (Watermarks()) {
    // The media of the page just ended becomes previous_media_, which MakeWatermark sizes the
    // graphic for. A graphic that already exists is used as it is and not remade.
    previous_media_ = std::move(current_media_);
    current_media_.reset();
    if (!watermark_) {
      MakeWatermark();
    }
  }
  if (!watermark_) {
    return command;
  }
  // The composite holds the watermark ahead of the page end, so the graphic goes out before the
  // page closes. If the allocation fails, the page end goes out alone and watermark_ is kept.
  auto* list = new (std::nothrow) GCommandComposite;
  if (list == nullptr) {
    return command;
  }
  GCommandRef held(list);
  list->Add(watermark_.Get());
  list->Add(command.Get());
  // Dropped once used, so the next qualifying page gets a freshly made graphic.
  watermark_.Reset();
  return held;
}

// ---------------------------------------------------------------------------------------------
// Stored form

std::uint32_t GWatermarkFilter::StoredByteCount() const {
  // Only the class version follows the base content. The watermark settings are not stored and are
  // read again at the next document start.
  const vel::StoredSizeScope scope(this);
  return GPeripheral::StoredByteCount() + vel::kClassVersionSize;
}

void GWatermarkFilter::SaveContents(RWVirtualOutStream& stream) const {
  vel::SaveVersionAfter<GPeripheral>(*this, stream);
}

void GWatermarkFilter::SaveContents(RWBinaryFile& file) const {
  vel::SaveVersionAfter<GPeripheral>(*this, file);
}

template <typename Carrier>
void GWatermarkFilter::Restore(Carrier& carrier) {
  GPeripheral::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  page_counter_ = 0;
  mode_ = kNoWatermark;
  active_ = 0;
  watermark_.Reset();
  description_.handle = 0;
}

void GWatermarkFilter::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GWatermarkFilter::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}
