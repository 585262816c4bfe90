// The children of a framework container as object records.
#include "framework/core/ChildRecords.h"

#include <utility>

#include "framework/core/GAttributeComposite.h"
#include "framework/core/GBaseObject.h"
#include "framework/core/GCountedPtrArray.h"
#include "framework/core/MPersistentComposite.h"
#include "framework/core/StoredFields.h"
#include "rw/rwstore.h"

namespace vel {

namespace {

// Writes the count, then each target through the carrier's collectable-pointer insertion, null
// targets included; the restore reads those back as nil records.
template <typename Carrier>
void Save(Carrier& carrier, const GCountedPtrArray& children) {
  WriteField(carrier, children.Count());
  for (std::uint32_t i = 0; i < children.Count(); ++i) {
    carrier << static_cast<const RWCollectable*>(children.TargetAt(i));
  }
}

// On any failure it fails the carrier and stops, leaving the children appended so far in the
// array.
template <typename Carrier>
bool Restore(Carrier& carrier, GCountedPtrArray& children) {
  std::uint32_t count = 0;
  if (!ReadField(carrier, count)) {
    FailCarrier(carrier);
    return false;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    RWRestoredMember member(carrier, nullptr);
    RWCollectable* object = member.Object();
    const bool accepted = CarrierGood(carrier) &&
                          (object == nullptr || GBaseObject::IsFrameworkObject(object)) &&
                          !member.NamesOpenRecord();
    if (!accepted) {
      // A refused member is still given its hold before the carrier fails.
      member.Keep(RWHold::kRefuses);
      FailCarrier(carrier);
      return false;
    }
    member.Keep(member.IsNew() ? RWHold::kOwns : RWHold::kHolds);
    if (object == nullptr) {
      continue;
    }
    // The array's storage is made at its first insertion, so that one may fail as well as a growth.
    GCountedPtr held(static_cast<GBaseObject*>(object));
    // Growth jumps from any capacity under 32 straight to 64, then doubles: 0 becomes 64, 64
    // becomes 128, and 128 becomes 256.
    if ((children.Count() == children.Capacity() &&
         !children.Resize(children.Capacity() < 32 ? 64 : 2 * children.Capacity())) ||
        !children.Insert(std::move(held))) {
      // The object is not kept by anything else yet: `held` hands it to the array's rules.
      FailCarrier(carrier);
      return false;
    }
  }
  return true;
}

}  // namespace

// The sum is kept in 64 bits and checked after every child, so it cannot wrap before passing the
// bound. A container child counts the steps it noted, or its Count when it noted 0. For example, a
// leaf and a container that noted 5 give 1 + 1 + 5 = 7, and an empty array gives 1.
std::uint32_t RestoredWalkSteps(const GCountedPtrArray& children) {
  std::uint64_t steps = 0;
  for (std::uint32_t i = 0; i < children.Count(); ++i) {
    steps += 1;
    const GBaseObject* child = children.TargetAt(i);
    const GBaseObject* container = child != nullptr ? child->AsComposite() : nullptr;
    if (container != nullptr) {
      std::uint32_t below = 0;
      if (const auto* group = dynamic_cast<const GAttributeComposite*>(container)) {
        below = group->RestoredWalkSteps();
      } else if (const auto* list = dynamic_cast<const MPersistentComposite*>(container)) {
        below = list->RestoredWalkSteps();
      }
      steps += below != 0 ? below : container->Count();
    }
    if (steps > kMaxRestoredWalkSteps) {
      return 0;
    }
  }
  return steps == 0 ? 1 : static_cast<std::uint32_t>(steps);
}

// Adds RWTotalStoredSize of every target, null ones included, in a 32-bit sum.
std::uint32_t ChildRecordsSize(const GCountedPtrArray& children) {
  std::uint32_t size = 0;
  for (std::uint32_t i = 0; i < children.Count(); ++i) {
    size += RWTotalStoredSize(children.TargetAt(i));
  }
  return size;
}

// These four overloads instantiate the shared templates for the stream and file carriers.
void SaveChildRecords(RWVirtualOutStream& stream, const GCountedPtrArray& children) {
  Save(stream, children);
}

void SaveChildRecords(RWBinaryFile& file, const GCountedPtrArray& children) {
  Save(file, children);
}

bool RestoreChildRecords(RWVirtualInStream& stream, GCountedPtrArray& children) {
  return Restore(stream, children);
}

bool RestoreChildRecords(RWBinaryFile& file, GCountedPtrArray& children) {
  return Restore(file, children);
}

}  // namespace vel
