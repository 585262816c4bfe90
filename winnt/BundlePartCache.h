// BundlePartCache: a render device's graphic-state objects of recent bundles (the page clip, the
// raster operation, fill modes, the cap, the joint, the empty brush and pen, the last solid brush
// and the last solid pen without a style), handed to every bundle that needs an equal one.
//
// These objects never change once made: a stage that wants another one puts its own in the bundle,
// and taking one out of a bundle that others hold gives a copy. So the bundles and the stages'
// states that take them in share them by counted reference: a drawing call makes none of them
// afresh, and a state that meets the object it holds already needs no comparison.
//
// One cache belongs to one device, whose drawing calls come one at a time.
#pragma once

#include <cstdint>

#include "framework/core/GCountedPtr.h"
#include "platform/engine/winddi.h"

class GBrush;
class GCap;
class GClipAttribute;
class GFillMode;
class GJoint;
class GPen;
class GRasterOperation;

namespace vel {

class BundlePartCache {
 public:
  // Each answer is held by the cache (a bundle given it takes its own reference); null when memory
  // is short.
  GClipAttribute* PageClip();
  GRasterOperation* RasterOperation(std::uint16_t rop, std::uint16_t mode);
  // 1: winding, 0: alternate.
  GFillMode* FillMode(std::int32_t mode);
  // As vel::draw::ConvertCap and ConvertJoint make them from the line attributes.
  GCap* Cap(const LINEATTRS& line);
  GJoint* Joint(const LINEATTRS& line);
  GBrush* NoBrush();
  GPen* NoPen();
  // The brush of a solid engine brush (iSolidColor not 0xFFFFFFFF) and the pen of a solid stroke
  // brush with line attributes without a style, as vel::draw::PaintOfBrush and ConvertPen make
  // them; null for other brushes and lines (the caller makes its own), or when memory is short.
  GBrush* SolidBrush(BRUSHOBJ* brush);
  GPen* SolidPen(BRUSHOBJ* stroke, const LINEATTRS& line);
  // Lets go of every object.
  void Clear();

 private:
  // The object made last for the key, and the one made before it for the same key.
  struct Slot {
    std::uint64_t key = 0;
    GCountedPtr object;
    GCountedPtr spare;
  };
  // One of the slot's objects when it was made for `key` and a bundle may have it, else a new one
  // from `make` kept in the slot.
  template <typename T, typename Make>
  static T* Shared(Slot& slot, std::uint64_t key, Make make);

  Slot page_clip_;
  Slot rop_;
  Slot fill_mode_[2];
  Slot cap_;
  Slot joint_;
  Slot no_brush_;
  Slot no_pen_;
  Slot solid_brush_;
  Slot solid_pen_;
};

}  // namespace vel
