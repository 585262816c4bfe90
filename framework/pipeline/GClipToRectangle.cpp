// GClipToRectangle.
#include "framework/pipeline/GClipToRectangle.h"

#include <algorithm>
#include <vector>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/pipeline/StoredRect.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"

namespace {

// Rectangles read before the rest of a stored count is believed.
constexpr std::uint32_t kInitialReserve = 256;

}  // namespace

// The rectangles are copied into this clip's own ordered vector.
GClipToRectangle::GClipToRectangle(const GRectOrderedVector& rectangles,
                                   std::int32_t clip_region,
                                   std::int32_t fill_rule,
                                   std::uint32_t key)
    : GClipAttribute(clip_region, fill_rule, key), rectangles_(rectangles) {}

// A single rectangle becomes a one-entry list. The insert result is not checked here.
GClipToRectangle::GClipToRectangle(const GRect& rectangle,
                                   std::int32_t clip_region,
                                   std::int32_t fill_rule,
                                   std::uint32_t key)
    : GClipAttribute(clip_region, fill_rule, key) {
  (void)rectangles_.insert(rectangle);
}

VEL_DEFINE_CLASS(GClipToRectangle, GClipAttribute)

bool GClipToRectangle::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  const auto* clip = dynamic_cast<const GClipToRectangle*>(other);
  // The rectangle counts are compared first, so the loop below never indexes past the shorter
  // list.
  if (clip == nullptr || !SameClass(other) || !GClipAttribute::IsSameKey(other) ||
      clip->GetRectangleCount() != GetRectangleCount()) {
    return false;
  }
  // Rectangles are paired by position, so the same rectangles held in another order do not match.
  for (std::uint32_t i = 0; i < GetRectangleCount(); ++i) {
    if (GetRectangle(i) != clip->GetRectangle(i)) {
      return false;
    }
  }
  return true;
}

std::uint16_t GClipToRectangle::Accept(GTypedHandlers& handlers) {
  return handlers.HandleClipToRectangle(*this);
}

GRect GClipToRectangle::GetRectangle(std::uint32_t i) const {
  // An index out of range gives a default GRect and does not fail.
  return i < rectangles_.Count() ? *rectangles_.At(i) : GRect{};
}

bool GClipToRectangle::GetBounds(GRect& bounds) const {
  // An empty list has no bounds, so the method returns false and leaves `bounds` untouched.
  if (rectangles_.Count() == 0) {
    return false;
  }
  // The result starts from the first rectangle and unites each later one into it in turn.
  GRect united = *rectangles_.At(0);
  for (std::uint32_t i = 1; i < rectangles_.Count(); ++i) {
    vel::Unite(united, *rectangles_.At(i));
  }
  bounds = united;
  return true;
}

std::uint32_t GClipToRectangle::StoredByteCount() const {
  // The 4 is the stored 32-bit count. For example, three rectangles take the base size, plus the
  // version, plus 4, plus 3 × kStoredRectSize.
  return GClipAttribute::StoredByteCount() + vel::kClassVersionSize + 4 +
         vel::kStoredRectSize * rectangles_.Count();
}

template <typename Carrier>
void GClipToRectangle::Save(Carrier& carrier) const {
  GClipAttribute::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  // The count is written before the rectangles, so ReadRectangles can reject it before reading any
  // rectangle.
  vel::WriteField(carrier, rectangles_.Count());
  for (std::uint32_t i = 0; i < rectangles_.Count(); ++i) {
    vel::WriteRect(carrier, *rectangles_.At(i));
  }
}

void GClipToRectangle::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GClipToRectangle::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

namespace {

template <typename Carrier>
bool ReadRectangles(Carrier& carrier, std::vector<GRect>& rectangles) {
  std::uint32_t count = 0;
  // A count above kMaxStoredRectangles is refused outright, before any memory is reserved.
  if (!vel::ReadField(carrier, count) || count > GClipToRectangle::kMaxStoredRectangles) {
    return false;
  }
  try {
    // Damaged data can still claim a large allowed count, so only up to 256 slots are reserved at
    // first. For example, a count of 100000 reserves 256, and the vector grows only as real
    // rectangles are read.
    rectangles.reserve(std::min(count, kInitialReserve));
    for (std::uint32_t i = 0; i < count; ++i) {
      GRect rect;
      if (!vel::ReadRect(carrier, rect)) {
        return false;
      }
      rectangles.push_back(rect);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

template <typename Carrier>
void GClipToRectangle::Restore(Carrier& carrier) {
  GClipAttribute::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // Reading into a temporary vector keeps rectangles_ unchanged if the data is short or damaged.
  std::vector<GRect> read;
  if (!ReadRectangles(carrier, read)) {
    vel::FailCarrier(carrier);
    return;
  }
  // The new vector is sized for exactly the rectangles read.
  GRectOrderedVector rectangles(static_cast<std::uint32_t>(read.size()));
  for (const GRect& rect : read) {
    // If any insert is rejected, the whole restore fails and the old rectangles are kept.
    if (!rectangles.insert(rect)) {
      vel::FailCarrier(carrier);
      return;
    }
  }
  // The member is replaced only after every rectangle has been read and inserted.
  rectangles_ = std::move(rectangles);
}

void GClipToRectangle::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GClipToRectangle::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}
