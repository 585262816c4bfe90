// GStringAttribute.
#include "framework/core/GStringAttribute.h"

#include <type_traits>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GTypedHandlers.h"
#include "rw/RWBinaryFile.h"

GStringAttribute::GStringAttribute(const char* text, std::uint32_t key) : GAttribute(key) {
  // SetValue maps a null text to an empty string, so the constructor accepts null.
  SetValue(text);
}

void GStringAttribute::SetValue(const char* text) {
  value_ = text != nullptr ? RWCString(text) : RWCString();
}

VEL_DEFINE_CLASS(GStringAttribute, GAttribute)

std::uint32_t GStringAttribute::StoredByteCount() const {
  // 8 fixed bytes beside the characters of value_; this must stay in step with SaveContents.
  return GAttribute::StoredByteCount() + 8 + static_cast<std::uint32_t>(value_.Length());
}

template <typename Carrier>
void GStringAttribute::Restore(Carrier& carrier) {
  // The value is read only after a good base restore and an accepted version word; otherwise
  // value_ keeps what it held.
  GAttribute::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // From a binary file a failed RestoreFrom marks the file failed; from a virtual stream the
  // stream's own state carries the outcome.
  if constexpr (std::is_same_v<Carrier, RWBinaryFile>) {
    if (!value_.RestoreFrom(carrier)) {
      vel::FailCarrier(carrier);
    }
  } else {
    value_.RestoreFrom(carrier);
  }
}

void GStringAttribute::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GStringAttribute::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GStringAttribute::SaveContents(RWVirtualOutStream& stream) const {
  GAttribute::SaveContents(stream);
  vel::WriteClassVersion(stream);
  value_.SaveOn(stream);
}

void GStringAttribute::SaveContents(RWBinaryFile& file) const {
  GAttribute::SaveContents(file);
  vel::WriteClassVersion(file);
  (void)value_.SaveOn(file);
}

bool GStringAttribute::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  // The class check guards the cast; then the key through GAttribute, then the string values.
  return other != nullptr && other->IsA() == IsA() && GAttribute::IsSameKey(other) &&
         static_cast<const GStringAttribute*>(other)->value_ == value_;
}

// The visitor's string handler gets this object, and its answer is passed back.
std::uint16_t GStringAttribute::Accept(GTypedHandlers& handlers) {
  return handlers.HandleStringAttribute(*this);
}
