// GSelectionString.
#include "framework/core/GSelectionString.h"

#include <type_traits>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/StoredFields.h"

VEL_DEFINE_CLASS(GSelectionString, GBaseObject)

std::uint32_t GSelectionString::StoredByteCount() const {
  // The 10 fixed bytes stand for what SaveContents writes besides the text's characters, so this
  // count has to change whenever SaveContents does.
  return GBaseObject::StoredByteCount() + static_cast<std::uint32_t>(text_.Length()) + 10;
}

template <typename Carrier>
void GSelectionString::Restore(Carrier& carrier) {
  // Fields are read in the order SaveContents writes them; a failed base restore or a refused
  // class version word leaves this object's own fields untouched.
  GBaseObject::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // A binary file reports a failed string read through RestoreFrom, which is turned into a failed
  // carrier here; a virtual stream is judged by its own state afterwards, and id_ is read only
  // while it stays good.
  if constexpr (std::is_same_v<Carrier, RWBinaryFile>) {
    if (!text_.RestoreFrom(carrier)) {
      vel::FailCarrier(carrier);
      return;
    }
  } else {
    text_.RestoreFrom(carrier);
    if (!vel::CarrierGood(carrier)) {
      return;
    }
  }
  (void)vel::ReadField(carrier, id_);
}

void GSelectionString::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GSelectionString::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GSelectionString::SaveContents(RWVirtualOutStream& stream) const {
  GBaseObject::SaveContents(stream);
  vel::WriteClassVersion(stream);
  text_.SaveOn(stream);
  vel::WriteField(stream, id_);
}

void GSelectionString::SaveContents(RWBinaryFile& file) const {
  GBaseObject::SaveContents(file);
  vel::WriteClassVersion(file);
  (void)text_.SaveOn(file);
  vel::WriteField(file, id_);
}

bool GSelectionString::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  // IsA is compared first because the cast below depends on it; the base's equality comes next,
  // then id_ and the text.
  if (other == nullptr || other->IsA() != IsA() || !GBaseObject::IsSameKey(other)) {
    return false;
  }
  const auto& selection = static_cast<const GSelectionString&>(*other);
  return selection.id_ == id_ && selection.text_ == text_;
}
