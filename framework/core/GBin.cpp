// GBin.
#include "framework/core/GBin.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GTray.h"
#include "framework/core/StoredFields.h"
#include "framework/core/StoredStrings.h"

// A null name gives the empty name rather than being passed to RWCString.
GBin::GBin(const char* name, std::int16_t bin_id, std::uint32_t key)
    : GAttribute(key), name_(name != nullptr ? RWCString(name) : RWCString()), bin_id_(bin_id) {}

GBin::GBin(const char* name,
           std::int16_t bin_id,
           std::int32_t first_value,
           std::int32_t second_value,
           std::int32_t capacity,
           std::int32_t level,
           std::int32_t third_value,
           std::int32_t fourth_value,
           std::uint32_t key)
    : GAttribute(key),
      name_(name != nullptr ? RWCString(name) : RWCString()),
      bin_id_(bin_id),
      first_value_(first_value),
      second_value_(second_value),
      capacity_(capacity),
      level_(level),
      third_value_(third_value),
      fourth_value_(fourth_value) {}

VEL_DEFINE_CLASS(GBin, GAttribute)

void GBin::SetName(const char* name) {
  name_ = name != nullptr ? RWCString(name) : RWCString();
}

// vel::SetLevel is given the capacity and the level field together, with as_percentage passed on
// unchanged; its answer is returned as is.
int GBin::SetLevel(std::int32_t value, int as_percentage) {
  return vel::SetLevel(capacity_, level_, value, as_percentage);
}

std::uint32_t GBin::StoredByteCount() const {
  // 34 fixed bytes plus one per name character: the 2-byte bin id and the six 4-byte values
  // account for 26 of them, the rest being the version word and the name string's fixed part.
  return GBaseObject::StoredByteCount() + 34 + static_cast<std::uint32_t>(name_.Length());
}

template <typename Carrier>
void GBin::Save(Carrier& carrier) const {
  // The write order (base part, version, name, bin id, then the six values) must match Restore
  // field for field, or every later value is read into the wrong member.
  GBaseObject::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  vel::WriteString(carrier, name_);
  vel::WriteField(carrier, bin_id_);
  // Capacity goes third and level fourth; this list and the one in Restore must keep the same
  // order.
  for (std::int32_t value :
       {first_value_, second_value_, capacity_, level_, third_value_, fourth_value_}) {
    vel::WriteField(carrier, value);
  }
}

void GBin::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GBin::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GBin::Restore(Carrier& carrier) {
  GBaseObject::RestoreContents(carrier);
  // When the base part failed or the version word does not match, the bin's own fields keep their
  // values.
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // The reads short-circuit: after the first failed read the later ones are skipped, the fields
  // already read keep their new values, and the carrier is failed once at the end.
  bool good = vel::ReadString(carrier, name_) && vel::ReadField(carrier, bin_id_);
  for (std::int32_t* value :
       {&first_value_, &second_value_, &capacity_, &level_, &third_value_, &fourth_value_}) {
    good = good && vel::ReadField(carrier, *value);
  }
  if (!good) {
    vel::FailCarrier(carrier);
  }
}

void GBin::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GBin::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

bool GBin::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  // Another class, even one derived from GBin, is never the same; the key test comes before the
  // field comparison.
  if (other == nullptr || other->IsA() != IsA() || !GBaseObject::IsSameKey(other)) {
    return false;
  }
  const auto& bin = static_cast<const GBin&>(*other);
  return name_ == bin.name_ && bin_id_ == bin.bin_id_ && first_value_ == bin.first_value_ &&
         second_value_ == bin.second_value_ && capacity_ == bin.capacity_ && level_ == bin.level_ &&
         third_value_ == bin.third_value_ && fourth_value_ == bin.fourth_value_;
}

// Handlers are not consulted; every bin answers 1.
std::uint16_t GBin::Accept(GTypedHandlers& /*handlers*/) {
  return 1;
}
