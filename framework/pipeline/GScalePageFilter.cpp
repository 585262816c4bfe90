// GScalePageFilter: the percentage, the page transform and the stored form.
#include "framework/pipeline/GScalePageFilter.h"

#include <new>

#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GState.h"
#include "framework/core/SettingRead.h"
#include "framework/pipeline/CommandParts.h"
#include "framework/pipeline/GCommand.h"
#include "framework/pipeline/GCommandComposite.h"
#include "framework/pipeline/GGraphicBundle.h"
#include "framework/pipeline/GMarkerCommands.h"
#include "framework/pipeline/PageFilterParts.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"

namespace {

namespace classid = vel::classid;
namespace key = vel::key;

// The percentage becomes a scale through this 32-bit constant, so 33 gives 0.32999998 (one step
// below 0.33f) and 100 exactly 1.0.
constexpr float kPercent = 0.01f;

}  // namespace

GScalePageFilter::GScalePageFilter() = default;

VEL_DEFINE_PAGE_FILTER_CLASS(GScalePageFilter)

GCommandRef GScalePageFilter::HandleCommand(GCommandRef command) {
  // A null command is handed back as it is.
  if (!command) {
    return command;
  }
  // Only document and page starts change the filter's state; every other command gets transform_
  // concatenated into it and passes on.
  switch (command->IsA()) {
    case classid::kGDocumentStart:
      return DocumentStart(command);
    case classid::kGPageStart:
      return PageStart(command);
    default:
      vel::ConcatenateCommandTransform(*command.Get(), transform_);
      return command;
  }
}

GCommandRef GScalePageFilter::DocumentStart(const GCommandRef& command) {
  // Each document starts again from a default transform and a scale of 1, so a percentage from an
  // earlier document never carries over. Without a percentage setting the scale stays 1.
  transform_ = GTransformAttribute();
  scale_ = 1.0f;
  const GState* bundle = command->GetGraphicBundle();
  // A setting that gives no value counts as 100. A value of 50 gives 0.5 and 200 gives 2.0.
  if (const GBaseObject* percentage = vel::FindSetting(bundle, key::kScalePercentage)) {
    // The percentage is a signed 16-bit number: 65486 in a value attribute is -50.
    scale_ =
        static_cast<float>(static_cast<std::int16_t>(vel::SettingOr(percentage, 100))) * kPercent;
  }
  // The filter is enabled only for a scale other than exactly 1.0f. For example, 100 disables it,
  // while 33 enables it with 0.32999998.
  if (scale_ != 1.0f) {
    Enable();
  } else {
    Disable();
  }
  vel::ConcatenateCommandTransform(*command.Get(), transform_);
  return command;
}

GCommandRef GScalePageFilter::PageStart(const GCommandRef& command) {
  // The scale is set on transform_ at each page start, and the default case then concatenates it
  // into the page's later commands.
  transform_.SetScale(scale_, scale_);
  if (GState* bundle = command->GetGraphicBundle()) {
    // A transform already in the page's bundle is replaced by its concatenation with transform_
    // (its own first). A bundle without one gets a copy of transform_.
    if (const auto* own = dynamic_cast<const GTransformAttribute*>(
            bundle->FindByClassId(classid::kGTransformAttribute))) {
      const GTransformAttribute placed = Concatenate(*own, transform_);
      (void)bundle->ReplaceByClassId(classid::kGTransformAttribute, &placed);
    } else {
      bundle->SetAttribute(new (std::nothrow) GTransformAttribute(transform_));
    }
  }
  command->MakeUnique();
  // If the composite cannot be allocated, the page start goes on alone, without the placement
  // carrier.
  auto* list = new (std::nothrow) GCommandComposite;
  if (list == nullptr) {
    return command;
  }
  // held owns the list, so it is freed if nothing takes it over. The answer is the page start
  // followed by a GNullCommand whose bundle carries the scale transform.
  GCommandRef held(list);
  list->Add(command.Get());
  auto* placement = new (std::nothrow) GGraphicBundle;
  if (placement != nullptr) {
    placement->SetAttribute(new (std::nothrow) GTransformAttribute(transform_));
    if (auto* carrier = new (std::nothrow) GNullCommand(placement, 0)) {
      list->Add(carrier);
    } else {
      // No command took over the placement bundle, so it is deleted here.
      delete placement;
    }
  }
  return held;
}

// ---------------------------------------------------------------------------------------------
// Stored form

std::uint32_t GScalePageFilter::StoredByteCount() const {
  const vel::StoredSizeScope scope(this);
  // Neither the scale nor the transform is stored: the form is the peripheral's plus a class
  // version.
  return GPeripheral::StoredByteCount() + vel::kClassVersionSize;
}

void GScalePageFilter::SaveContents(RWVirtualOutStream& stream) const {
  vel::SaveVersionAfter<GPeripheral>(*this, stream);
}

void GScalePageFilter::SaveContents(RWBinaryFile& file) const {
  vel::SaveVersionAfter<GPeripheral>(*this, file);
}

template <typename Carrier>
void GScalePageFilter::Restore(Carrier& carrier) {
  GPeripheral::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // After a good restore, scale and transform are reset and are worked out again at the next
  // document start. A bad carrier or version leaves them as they were.
  transform_ = GTransformAttribute();
  scale_ = 1.0f;
}

void GScalePageFilter::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GScalePageFilter::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}
