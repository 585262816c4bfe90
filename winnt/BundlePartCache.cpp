// BundlePartCache.
#include "winnt/BundlePartCache.h"

#include <new>

#include "framework/core/GAttribute.h"
#include "framework/pipeline/GBrush.h"
#include "framework/pipeline/GCap.h"
#include "framework/pipeline/GClipToPage.h"
#include "framework/pipeline/GFillMode.h"
#include "framework/pipeline/GJoint.h"
#include "framework/pipeline/GPaint.h"
#include "framework/pipeline/GPen.h"
#include "framework/pipeline/GRasterOperation.h"
#include "winnt/DrawingBridge.h"

namespace vel {

namespace {

// The held object when a bundle may have it: an enabled one, or a written one (disabled) that only
// the cache still holds, which is then enabled again (nothing else can see it).
GBaseObject* Usable(const GCountedPtr& held) {
  GAttribute* attribute = held ? held->AsAttribute() : nullptr;
  if (attribute == nullptr) {
    return nullptr;
  }
  if (attribute->GetEnabled() == 0 && held->References() == 0) {
    attribute->SetEnabled(1);
  }
  return attribute->GetEnabled() != 0 ? held.Get() : nullptr;
}

}  // namespace

template <typename T, typename Make>
T* BundlePartCache::Shared(Slot& slot, std::uint64_t key, Make make) {
  // An object a stage's back end has written (and so disabled in the states that hold it) is left
  // to them: the bundle gets another, enabled one, which the states then find equal to theirs and
  // leave alone, so that it stays enabled and shared from then on. A bundle's parts are thus always
  // as a new bundle's would be. The slot keeps the written one as well: once the states have let
  // go of it, it serves again (a fill's empty pen, written when a stroke came between, is thus
  // one of two objects for the whole job).
  if (slot.key == key) {
    for (const GCountedPtr* held : {&slot.object, &slot.spare}) {
      if (GBaseObject* usable = Usable(*held)) {
        return static_cast<T*>(usable);
      }
    }
  }
  T* made = make();
  slot.spare = slot.key == key ? std::move(slot.object) : GCountedPtr();
  slot.object = GCountedPtr(made);
  slot.key = key;
  return made;
}

GClipAttribute* BundlePartCache::PageClip() {
  return Shared<GClipAttribute>(page_clip_, 0,
                                [] { return new (std::nothrow) GClipToPage(0); });
}

GRasterOperation* BundlePartCache::RasterOperation(std::uint16_t rop, std::uint16_t mode) {
  return Shared<GRasterOperation>(rop_, (std::uint64_t{rop} << 16) | mode, [&] {
    return new (std::nothrow) GRasterOperation(rop, mode);
  });
}

GFillMode* BundlePartCache::FillMode(std::int32_t mode) {
  const bool winding = mode != 0;
  return Shared<GFillMode>(fill_mode_[winding ? 1 : 0], 0,
                           [&] { return new (std::nothrow) GFillMode(winding ? 1 : 0); });
}

GCap* BundlePartCache::Cap(const LINEATTRS& line) {
  return Shared<GCap>(cap_, line.iEndCap, [&] { return vel::draw::ConvertCap(line); });
}

GJoint* BundlePartCache::Joint(const LINEATTRS& line) {
  // The miter limit counts for miter joints only.
  const std::uint64_t limit =
      line.iJoin == JOIN_MITER ? static_cast<std::uint32_t>(line.eMiterLimit) : 0;
  return Shared<GJoint>(joint_, (std::uint64_t{line.iJoin} << 32) | limit,
                        [&] { return vel::draw::ConvertJoint(line); });
}

GBrush* BundlePartCache::NoBrush() {
  return Shared<GBrush>(no_brush_, 0, [] { return new (std::nothrow) GNoBrush; });
}

GPen* BundlePartCache::NoPen() {
  return Shared<GPen>(no_pen_, 0, [] { return new (std::nothrow) GNoPen(); });
}

GBrush* BundlePartCache::SolidBrush(BRUSHOBJ* brush) {
  if (brush == nullptr || brush->iSolidColor == 0xFFFFFFFF) {
    return nullptr;
  }
  return Shared<GBrush>(solid_brush_, brush->iSolidColor, [&]() -> GBrush* {
    GPaint* paint = vel::draw::PaintOfBrush(brush);
    if (paint == nullptr) {
      return nullptr;
    }
    auto* made = new (std::nothrow) GBrush(paint);
    if (made == nullptr) {
      delete paint;
    }
    return made;
  });
}

GPen* BundlePartCache::SolidPen(BRUSHOBJ* stroke, const LINEATTRS& line) {
  if (stroke == nullptr || stroke->iSolidColor == 0xFFFFFFFF || line.pstyle != nullptr ||
      (line.fl & LA_ALTERNATE) != 0) {
    return nullptr;
  }
  // The pen reads the colour, whether the width is geometric, and the width's 32 bits.
  const std::uint64_t key = (std::uint64_t{static_cast<std::uint32_t>(line.elWidth.l)} << 32) |
                            ((line.fl & LA_GEOMETRIC) != 0 ? 1u << 24 : 0u) |
                            (stroke->iSolidColor & 0x00FFFFFF);
  return Shared<GPen>(solid_pen_, key, [&] { return vel::draw::ConvertPen(stroke, &line, 1); });
}

void BundlePartCache::Clear() {
  for (Slot* slot : {&page_clip_, &rop_, &fill_mode_[0], &fill_mode_[1], &cap_, &joint_,
                     &no_brush_, &no_pen_, &solid_brush_, &solid_pen_}) {
    slot->object = GCountedPtr();
    slot->spare = GCountedPtr();
  }
}

}  // namespace vel
