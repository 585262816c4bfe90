// GFitToSizeFilter: the target media, the page's target and transform, and the stored form.
#include "framework/pipeline/GFitToSizeFilter.h"

#include <algorithm>
#include <memory>
#include <new>

#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GState.h"
#include "framework/core/SettingRead.h"
#include "framework/pipeline/CommandParts.h"
#include "framework/pipeline/GCommand.h"
#include "framework/pipeline/PageFilterParts.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"
#include "rw/rwstore.h"

namespace {

namespace classid = vel::classid;
namespace key = vel::key;

bool HasSize(const GMedia& media) {
  // Both dimensions must be positive; a zero or negative one fails.
  return media.GetSize()[0] > 0 && media.GetSize()[1] > 0;
}

}  // namespace

GFitToSizeFilter::GFitToSizeFilter() = default;

VEL_DEFINE_PAGE_FILTER_CLASS(GFitToSizeFilter)

bool GFitToSizeFilter::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  if (other == nullptr || other->IsA() != IsA() || !GPeripheral::IsSameKey(other)) {
    return false;
  }
  // Beyond the peripheral part only the target media is compared; the transform and the source
  // media are working state.
  return target_media_.IsSameKey(&static_cast<const GFitToSizeFilter&>(*other).target_media_);
}

// ---------------------------------------------------------------------------------------------
// Geometry

GTransformAttribute GFitToSizeFilter::FitTransform(const GMedia& target,
                                                   const GMedia& source,
                                                   bool scale_to_fit) {
  const std::int32_t target_width = target.GetSize()[0];
  const std::int32_t target_height = target.GetSize()[1];
  const std::int32_t source_width = source.GetSize()[0];
  const std::int32_t source_height = source.GetSize()[1];
  const std::int32_t printable_width = source.GetPrintableSize()[0];
  const std::int32_t printable_height = source.GetPrintableSize()[1];
  // Without scaling, the printable area is only centred: a target 1000 wide with 800 printable
  // gives an x offset of 100, at scale 1.
  if (!scale_to_fit) {
    return GTransformAttribute(
        0,
        GPoint{static_cast<std::int16_t>((target_width - printable_width) / 2),
               static_cast<std::int16_t>((target_height - printable_height) / 2)},
        GScale{});
  }
  // A source of no size would divide by zero, so it gets the identity transform.
  if (source_width <= 0 || source_height <= 0) {
    return GTransformAttribute();
  }
  // The smaller ratio keeps the whole page on the target; the page is centred along the axis
  // that has room to spare.
  const float by_width = static_cast<float>(target_width) / static_cast<float>(source_width);
  const float by_height = static_cast<float>(target_height) / static_cast<float>(source_height);
  GPoint translation{target.GetPrintableOrigin()[0], target.GetPrintableOrigin()[1]};
  float s = by_height;
  // Example: a target of 2000 x 3000 and a source of 1000 x 2000 give by_width 2 and by_height
  // 1.5, so s is 1.5. With 900 printable width, x = (2000 - 1350) / 2 = 325, and y stays at the
  // target's printable origin. A tie takes by_height.
  if (by_height <= by_width) {
    translation.x = vel::TruncateToShort(
        (static_cast<float>(target_width) - static_cast<float>(printable_width) * s) * 0.5f);
  } else {
    s = by_width;
    translation.y = vel::TruncateToShort(
        (static_cast<float>(target_height) - static_cast<float>(printable_height) * s) * 0.5f);
  }
  return GTransformAttribute(0, translation, GScale{s, s});
}

GMedia GFitToSizeFilter::PageTarget(const GMedia& target, std::int32_t orientation) {
  // Turned when the target's and the page's orientations differ by 90 modulo 180: 0 against 90
  // swaps width and height, while 0 against 180 does not.
  const bool turned =
      vel::ReduceDegrees(target.GetOrientation()) % 180 != vel::ReduceDegrees(orientation) % 180;
  const int w = turned ? 1 : 0;
  const int h = turned ? 0 : 1;
  const std::int16_t size[2] = {target.GetSize()[w], target.GetSize()[h]};
  const std::int16_t printable[2] = {target.GetPrintableSize()[w], target.GetPrintableSize()[h]};
  const std::int16_t origin[2] = {target.GetPrintableOrigin()[w], target.GetPrintableOrigin()[h]};
  // The new media has the page's orientation, with the paper and the resolutions of the target.
  return GMedia(nullptr, size, printable, origin, orientation, target.GetPaperId(),
                target.GetResolutionX(), target.GetResolutionY(), key::kMedia, 0, nullptr,
                nullptr);
}

// ---------------------------------------------------------------------------------------------
// Commands

GCommandRef GFitToSizeFilter::HandleCommand(GCommandRef command) {
  // A null command passes through untouched.
  if (!command) {
    return command;
  }
  switch (command->IsA()) {
    case classid::kGDocumentStart:
      return DocumentStart(command);
    case classid::kGPageStart:
      return PageStart(command);
    default:
      // Every other command gets the current page transform concatenated, which is the identity
      // when the page is not fitted.
      vel::ConcatenateCommandTransform(*command.Get(), transform_);
      return command;
  }
}

GCommandRef GFitToSizeFilter::DocumentStart(const GCommandRef& command) {
  // All working state is reset, so nothing carries over from the previous document, even when the
  // filter ends up disabled.
  transform_ = GTransformAttribute();
  source_media_ = GMedia();
  target_media_ = GMedia();
  scale_to_fit_ = 0;
  GState* bundle = command->GetGraphicBundle();
  const GBaseObject* request = vel::FindSetting(bundle, key::kSecondMediaRequest);
  const auto* target =
      bundle != nullptr ? dynamic_cast<const GMedia*>(bundle->FindByKey(key::kSecondMedia))
                        : nullptr;
  // A target of no size has nothing to fit a page to.
  if (vel::SettingOr(request, 0) != 1 || target == nullptr || !HasSize(*target)) {
    Disable();
    return command;
  }
  target_media_ = *target;
  // The target is keyed as the selected media, so it takes the place of the document's own media
  // in the bundle.
  target_media_.SetKey(key::kSelectedMedia);
  // The paper printed on keeps the media type the document asks for (the target's own comes
  // from its pool, which the user did not choose; a page filter behind, n-up, sends it).
  auto* replacement = new (std::nothrow) GMedia(target_media_);
  // When the document has no selected media, the replacement keeps the target's media type.
  if (const GBaseObject* media = bundle->FindByKey(key::kSelectedMedia); media != nullptr) {
    if (const auto* document = dynamic_cast<const GMedia*>(media)) {
      if (replacement != nullptr) {
        replacement->SetMediaType(document->GetMediaType().Data());
      }
    } else {
      // An object under that key that is not a GMedia is taken out and destroyed by the unique_ptr
      // before the replacement is set.
      std::unique_ptr<GBaseObject> other(bundle->RemoveByKey(key::kSelectedMedia));
    }
  }
  bundle->SetAttribute(replacement);
  // The scale-to-fit setting defaults to 0 when the bundle has none.
  scale_to_fit_ = static_cast<std::uint16_t>(vel::SettingOr(bundle, key::kScaleToFit, 0));
  Enable();
  // transform_ was reset above, so the document start receives the identity transform.
  vel::ConcatenateCommandTransform(*command.Get(), transform_);
  return command;
}

GCommandRef GFitToSizeFilter::PageStart(const GCommandRef& command) {
  // A page that is not fitted is placed as it comes.
  transform_ = GTransformAttribute();
  GState* bundle = command->GetGraphicBundle();
  const auto* source =
      bundle != nullptr ? dynamic_cast<const GMedia*>(bundle->FindByKey(key::kSelectedMedia))
                        : nullptr;
  const GBaseObject* orientation = vel::FindSetting(bundle, key::kOrientation);
  // Without selected media, an orientation or a page size, the page passes with the identity
  // transform set above.
  if (source == nullptr || orientation == nullptr || !HasSize(*source)) {
    return command;
  }
  source_media_ = *source;
  // A page already on the target media needs no transform.
  if (source_media_.IsSameKey(&target_media_)) {
    return command;
  }
  const auto degrees = static_cast<std::int16_t>(vel::SettingOr(orientation, 0));
  GMedia page_target = PageTarget(target_media_, degrees);
  // The page target takes the source's media type and key, so setting it replaces the page's
  // selected media in the bundle.
  page_target.SetMediaType(source_media_.GetMediaType().Data());
  page_target.SetKey(source_media_.GetKey());
  transform_ = FitTransform(page_target, source_media_, scale_to_fit_ != 0);
  // The bundle receives the refitted media and the transform; the later commands of the page get
  // the same transform through HandleCommand.
  bundle->SetAttribute(new (std::nothrow) GMedia(page_target));
  bundle->SetAttribute(new (std::nothrow) GTransformAttribute(transform_));
  return command;
}

// ---------------------------------------------------------------------------------------------
// Stored form

std::uint32_t GFitToSizeFilter::StoredByteCount() const {
  const vel::StoredSizeScope scope(this);
  // The peripheral part, the version, and the full stored size of the target media record.
  return GPeripheral::StoredByteCount() + vel::kClassVersionSize +
         RWTotalStoredSize(&target_media_);
}

template <typename Carrier>
void GFitToSizeFilter::Save(Carrier& carrier) const {
  const vel::SaveScope scope(this);
  GPeripheral::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  carrier << static_cast<const RWCollectable*>(&target_media_);
}

void GFitToSizeFilter::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GFitToSizeFilter::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GFitToSizeFilter::Restore(Carrier& carrier) {
  const vel::RestoreScope scope(this, carrier);
  GPeripheral::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // The record fills the member itself (a record read into a temporary would leave the read table
  // naming it).
  if (carrier >> static_cast<RWCollectable&>(target_media_) != &target_media_ ||
      !vel::CarrierGood(carrier)) {
    vel::FailCarrier(carrier);
    return;
  }
  // The working state is rebuilt at the next document start and page start, so it is cleared after
  // a restore.
  transform_ = GTransformAttribute();
  source_media_ = GMedia();
}

void GFitToSizeFilter::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GFitToSizeFilter::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}
