// GShapeGraphic and its point list.
#include "framework/pipeline/GShapeGraphic.h"

#include <algorithm>
#include <new>
#include <type_traits>
#include <vector>

#include "framework/core/BlockPool.h"
#include "framework/core/ClassIdentity.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/StoredFields.h"
#include "framework/pipeline/CommandParts.h"
#include "framework/pipeline/GGraphicBundle.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWError.h"
#include "rw/RWVirtualStream.h"

namespace {

// Points read before the rest of a stored count is believed: a damaged count costs no more than
// this until the points are really there.
constexpr std::uint32_t kInitialReserve = 1024;

// Two 16-bit coordinates per stored point, as Save writes x then y for each.
constexpr std::uint32_t kPointSize = 4;
// Arc direction and list flag, after the version word.
constexpr std::uint32_t kFixedFieldsSize = 8;
// Bounds, start, end and corner.
constexpr std::uint32_t kGeometrySize = 20;

}  // namespace

namespace vel {

// A null array or a count of 0 returns the default rectangle. Otherwise each point enters as a
// zero-size rectangle, merged by Unite into the first point's, so a single point (4, 9) gives (4,
// 9, 4, 9).
GRect BoundsOfPoints(const GPoint* points, std::uint32_t count) {
  GRect bounds;
  if (points == nullptr || count == 0) {
    return bounds;
  }
  bounds = GRect{points[0].x, points[0].y, points[0].x, points[0].y};
  for (std::uint32_t i = 1; i < count; ++i) {
    Unite(bounds, GRect{points[i].x, points[i].y, points[i].x, points[i].y});
  }
  return bounds;
}

}  // namespace vel

// A null array forces the count to 0, so Count never claims points that are not there.
GPointList::GPointList(const GPoint* points, std::uint32_t count)
    : points_(points), count_(points == nullptr ? 0 : count) {}

// The throwing form. The nothrow form below returns null instead, which CopyOf and MadeOf test
// for.
void* GPointList::operator new(std::size_t size) {
  return vel::TakeBlockOrThrow(size);
}

void* GPointList::operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  return vel::TakeBlock(size);
}

// The sized delete hands the block back to the pool together with its size, pairing with
// TakeBlock.
void GPointList::operator delete(void* block, std::size_t size) noexcept {
  vel::KeepBlock(block, size);
}

void GPointList::operator delete(void* block, const std::nothrow_t& /*tag*/) noexcept {
  ::operator delete(block);
}

// Up to kInlinePoints points use inline_ with no allocation, while 9 or more allocate into owned_.
// points_ may then point inside the list itself, which is why copying a list is deleted. On
// failure null is returned and points_ and owns_ stay as they were. The caller sets count_
// afterwards.
GPoint* GPointList::Own(std::uint32_t count) {
  GPoint* storage = inline_;
  if (count > kInlinePoints) {
    owned_.reset(new (std::nothrow) GPoint[count]);
    storage = owned_.get();
    if (storage == nullptr) {
      return nullptr;
    }
  }
  owns_ = true;
  points_ = storage;
  return storage;
}

// A null array or a count of 0 returns an empty, unowned list rather than null. Only a failed
// allocation gives null.
GPointList* GPointList::CopyOf(const GPoint* points, std::uint32_t count) {
  auto* list = new (std::nothrow) GPointList;
  if (list == nullptr) {
    return nullptr;
  }
  if (points != nullptr && count != 0) {
    GPoint* storage = list->Own(count);
    if (storage == nullptr) {
      // Deleting here frees the half-built list through the pooled delete, so a failed copy leaks
      // nothing.
      delete list;
      return nullptr;
    }
    std::copy(points, points + count, storage);
    list->count_ = count;
  }
  return list;
}

// Lists that are already owned, empty or null need no copy and report success.
bool GPointList::MakeOwned() {
  if (owns_ || points_ == nullptr || count_ == 0) {
    return true;
  }
  // Kept because Own repoints points_ on success, and the copy must still read the caller's array.
  const GPoint* from = points_;
  GPoint* storage = Own(count_);
  if (storage == nullptr) {
    // Keeps the list on the caller's array, so it still works unowned.
    points_ = from;
    return false;
  }
  std::copy(from, from + count_, storage);
  return true;
}

// The counts compare first. With count 0 the arrays are never read, so two null arrays match.
bool GPointList::SamePoints(const GPointList& other) const {
  return count_ == other.count_ &&
         (count_ == 0 || std::equal(points_, points_ + count_, other.points_));
}

// Only the view moves. owned_ keeps the start of its allocation, and for inline points points_
// moves to inline_ + 1.
void GPointList::DropFirst() {
  if (count_ == 0) {
    return;
  }
  ++points_;
  --count_;
}

GShapeGraphic::GShapeGraphic(const GRect& bounds, GGraphicBundle* bundle, std::uint32_t key)
    : GGraphic(bundle, key), bounds_(bounds) {}

// A null list leaves bounds_ at its default.
GShapeGraphic::GShapeGraphic(GPointList* list, GGraphicBundle* bundle, std::uint32_t key)
    : GGraphic(bundle, key), list_(list) {
  if (list_ != nullptr) {
    bounds_ = vel::BoundsOfPoints(list_->Points(), list_->Count());
  }
}

GShapeGraphic::GShapeGraphic(const GRect& bounds,
                             GPointList* list,
                             GGraphicBundle* bundle,
                             std::uint32_t key)
    : GShapeGraphic(bounds, list, kDefaultArcDirection, bundle, key) {}

GShapeGraphic::GShapeGraphic(const GRect& bounds,
                             GPointList* list,
                             std::int32_t arc_direction,
                             GGraphicBundle* bundle,
                             std::uint32_t key)
    : GGraphic(bundle, key), arc_direction_(arc_direction), list_(list), bounds_(bounds) {}

GShapeGraphic::GShapeGraphic(const GShapeGraphic& other)
    : GGraphic(other),
      arc_direction_(other.arc_direction_),
      bounds_(other.bounds_),
      start_(other.start_),
      end_(other.end_),
      corner_(other.corner_) {
  if (other.list_ == nullptr) {
    return;
  }
  // A failed allocation leaves the copy without a list.
  if (other.list_->IsOwned() != 0) {
    // An owned source gets a fresh owned copy. An unowned one gets another view of the same
    // caller's array, which then has to outlive both shapes.
    list_.reset(GPointList::CopyOf(other.list_->Points(), other.list_->Count()));
  } else {
    list_.reset(new (std::nothrow) GPointList(other.list_->Points(), other.list_->Count()));
  }
}

GShapeGraphic::~GShapeGraphic() = default;

VEL_DEFINE_ABSTRACT_CLASS(GShapeGraphic, GGraphic)

bool GShapeGraphic::IsSameKey(const GBaseObject* other) const {
  // Cheapest checks come first: identity, then class and command key, then the fixed fields, and
  // the point arrays last.
  if (other == this) {
    return true;
  }
  const auto* shape = dynamic_cast<const GShapeGraphic*>(other);
  if (shape == nullptr || !SameClass(other) || !GCommand::IsSameKey(other)) {
    return false;
  }
  if (bounds_ != shape->bounds_ || arc_direction_ != shape->arc_direction_ ||
      start_ != shape->start_ || end_ != shape->end_ || corner_ != shape->corner_) {
    return false;
  }
  // A present list and an absent one never match.
  if (list_ == nullptr || shape->list_ == nullptr) {
    return list_ == nullptr && shape->list_ == nullptr;
  }
  return list_->SamePoints(*shape->list_);
}

// A failure is ignored, and the list then still points at the caller's array.
void GShapeGraphic::MakeUnique() {
  if (list_ != nullptr) {
    (void)list_->MakeOwned();
  }
}

// bounds_ is not recomputed, so it still covers the dropped point.
void GShapeGraphic::TakeFirstPointAsStart() {
  if (list_ == nullptr || list_->Count() == 0) {
    return;
  }
  start_ = list_->Points()[0];
  list_->DropFirst();
}

std::uint32_t GShapeGraphic::GetPointCount() const {
  return list_ == nullptr ? 0 : list_->Count();
}

// If RWRaiseIndex returns instead of throwing, the caller gets null. For example, index 3 of a
// 3-point list is already out of range.
const GPoint* GShapeGraphic::GetPoint(std::uint32_t index) const {
  const std::uint32_t count = GetPointCount();
  if (index >= count) {
    RWRaiseIndex(index, count);
    return nullptr;
  }
  return list_->Points() + index;
}

// Example: with a 4-byte version word and 3 points, the shape's own part is 4 + 8 + 20 + 4 + 12 =
// 48 bytes.
std::uint32_t GShapeGraphic::StoredByteCount() const {
  std::uint32_t size = GGraphic::StoredByteCount() + vel::kClassVersionSize + kFixedFieldsSize +
                       kGeometrySize;
  if (list_ != nullptr) {
    size += 4 + kPointSize * list_->Count();
  }
  return size;
}

template <typename Carrier>
void GShapeGraphic::Save(Carrier& carrier) const {
  // The field order here is the stored form that Restore reads back, so changing one means
  // changing both.
  const vel::SaveScope scope(this);
  GGraphic::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  vel::WriteField(carrier, arc_direction_);
  // The flag is written as a 32-bit integer, matching the int32 that Restore reads.
  vel::WriteField(carrier, std::int32_t{list_ != nullptr ? 1 : 0});
  if (list_ != nullptr) {
    vel::WriteField(carrier, list_->Count());
    for (std::uint32_t i = 0; i < list_->Count(); ++i) {
      vel::WriteField(carrier, list_->Points()[i].x);
      vel::WriteField(carrier, list_->Points()[i].y);
    }
  }
  // The order bounds, start, end, corner is the order Restore unpacks into geometry[0..9].
  const short geometry[10] = {bounds_.left, bounds_.top, bounds_.right, bounds_.bottom,
                              start_.x,     start_.y,   end_.x,        end_.y,
                              corner_.x,    corner_.y};
  // if constexpr picks the branch at compile time, so the file's block Write is never instantiated
  // for streams.
  if constexpr (std::is_same_v<Carrier, RWBinaryFile>) {
    // Ten 16-bit words in a row: one write.
    (void)carrier.Write(geometry, 10);
  } else {
    for (const short value : geometry) {
      vel::WriteField(carrier, static_cast<std::int16_t>(value));
    }
  }
}

void GShapeGraphic::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GShapeGraphic::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

namespace {

// Reads a stored point list into `points`; false when it is damaged or not all there.
template <typename Carrier>
bool ReadPoints(Carrier& carrier, std::vector<GPoint>& points) {
  // The limit check comes before any allocation.
  std::uint32_t count = 0;
  if (!vel::ReadField(carrier, count) || count > GShapeGraphic::kMaxStoredPoints) {
    return false;
  }
  try {
    // Example: a damaged count of 4,000,000 passes the limit but reserves only 1024 points. If the
    // data ends after 10 points, the read fails at the eleventh with little memory used.
    points.reserve(std::min(count, kInitialReserve));
    for (std::uint32_t i = 0; i < count; ++i) {
      GPoint point;
      if (!vel::ReadField(carrier, point.x) || !vel::ReadField(carrier, point.y)) {
        return false;
      }
      points.push_back(point);
    }
  } catch (const std::bad_alloc&) {
    // Growth past the reserve can still run out of memory. That is reported as damage rather than
    // escaping as an exception.
    return false;
  }
  return true;
}

}  // namespace

template <typename Carrier>
void GShapeGraphic::Restore(Carrier& carrier) {
  // The graphic part is restored first. A failure there, or in the version word, returns without
  // touching the shape's own fields.
  const vel::RestoreScope scope(this, carrier);
  GGraphic::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // Everything is read into locals, so a failure part way through leaves the members unchanged.
  std::int32_t arc_direction = 0;
  std::int32_t flag = 0;
  std::vector<GPoint> points;
  // Short-circuit order matters here: points are read only for flag 1, and a flag other than 0 or
  // 1 fails before any point is read.
  if (!vel::ReadField(carrier, arc_direction) || !vel::ReadField(carrier, flag) ||
      (flag != 0 && flag != 1) || (flag == 1 && !ReadPoints(carrier, points))) {
    vel::FailCarrier(carrier);
    return;
  }
  std::int16_t geometry[10] = {};
  // Binary files read the ten words in one block, mirroring Save.
  if constexpr (std::is_same_v<Carrier, RWBinaryFile>) {
    // Ten 16-bit words in a row: one read.
    short words[10] = {};
    if (!carrier.Read(words, 10)) {
      vel::FailCarrier(carrier);
      return;
    }
    for (int i = 0; i < 10; ++i) {
      geometry[i] = static_cast<std::int16_t>(words[i]);
    }
  } else {
    for (std::int16_t& value : geometry) {
      if (!vel::ReadField(carrier, value)) {
        vel::FailCarrier(carrier);
        return;
      }
    }
  }
  std::unique_ptr<GPointList> list;
  // A stored count of 0 with flag 1 still yields a non-null, empty, unowned list, because CopyOf
  // gets a count of 0.
  if (flag == 1) {
    list.reset(GPointList::CopyOf(points.data(), static_cast<std::uint32_t>(points.size())));
    if (list == nullptr) {
      vel::FailCarrier(carrier);
      return;
    }
  }
  // The members are replaced only after every read and allocation has succeeded.
  arc_direction_ = arc_direction;
  list_ = std::move(list);
  bounds_ = GRect{geometry[0], geometry[1], geometry[2], geometry[3]};
  start_ = GPoint{geometry[4], geometry[5]};
  end_ = GPoint{geometry[6], geometry[7]};
  corner_ = GPoint{geometry[8], geometry[9]};
}

void GShapeGraphic::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GShapeGraphic::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}
