// Reading settings by key.
#include "framework/core/SettingRead.h"

#include "framework/core/FrameworkIds.h"
#include "framework/core/GBaseObject.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GValueAttribute.h"

namespace vel {

GBaseObject* FindSetting(const GBaseObject* group, std::uint32_t key) {
  return group != nullptr ? group->FindByKey(key) : nullptr;
}

bool ReadSetting(const GBaseObject* attribute, std::int32_t& value) {
  if (attribute == nullptr) {
    return false;
  }
  // Settings are read on every page: the two classes themselves are recognised without a cast
  // search, anything else (a class derived from them) by the casts below.
  const RWClassID id = attribute->IsA();
  if (id == classid::kGValueAttribute) {
    value = static_cast<const GValueAttribute*>(attribute)->GetValue();
    return true;
  }
  if (id == classid::kGRangeAttribute) {
    value = static_cast<const GRangeAttribute*>(attribute)->GetValue();
    return true;
  }
  if (const auto* v = dynamic_cast<const GValueAttribute*>(attribute)) {
    value = v->GetValue();
    return true;
  }
  if (const auto* r = dynamic_cast<const GRangeAttribute*>(attribute)) {
    value = r->GetValue();
    return true;
  }
  return false;
}

bool ReadSetting(const GBaseObject* group, std::uint32_t key, std::int32_t& value) {
  return ReadSetting(FindSetting(group, key), value);
}

std::int32_t SettingOr(const GBaseObject* attribute, std::int32_t fallback) {
  std::int32_t value = fallback;
  return ReadSetting(attribute, value) ? value : fallback;
}

std::int32_t SettingOr(const GBaseObject* group, std::uint32_t key, std::int32_t fallback) {
  return SettingOr(FindSetting(group, key), fallback);
}

}  // namespace vel
