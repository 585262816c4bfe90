// Settings by key.
#include "common/SettingsAccess.h"

#include <new>

#include "framework/core/GAttributeComposite.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GValueAttribute.h"

namespace vel::settings {

void WriteKey(GAttributeComposite* settings, std::uint32_t key, std::int32_t value) {
  if (settings == nullptr) {
    return;
  }
  GBaseObject* found = settings->FindByKey(key);
  // Value attributes take the number as unsigned 16 bits and range attributes as signed 16 bits,
  // so anything outside that range is cut.
  if (auto* v = dynamic_cast<GValueAttribute*>(found)) {
    v->SetValue(static_cast<std::uint16_t>(value));
  } else if (auto* r = dynamic_cast<GRangeAttribute*>(found)) {
    r->SetValue(static_cast<std::int16_t>(value));
  } else if (found == nullptr) {
    if (auto* added = new (std::nothrow) GValueAttribute(static_cast<std::uint16_t>(value), key)) {
      settings->Add(added);
    }
  }
}

}  // namespace vel::settings
