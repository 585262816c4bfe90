// The value-to-string-id tables of the accessory and layout settings.
#include "winnt40/SettingStringIds.h"

#include <cstddef>

#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"
#include "winnt40/GAttributeList.h"
#include "winnt40/GSettingsRef.h"

namespace vel {

namespace {

constexpr std::int32_t kNoString = -1;
constexpr std::int32_t kNoEnumeration = 65535;

std::int32_t ThroughEnumeration(const GSettingsRef& configuration,
                                std::uint32_t key,
                                std::uint16_t value,
                                std::int32_t (*map)(std::uint16_t)) {
  GAttributeList offered;
  if (configuration.GetEnumIds(key, &offered) == 0) {
    return kNoEnumeration;
  }
  return ListHasKey(offered, value) ? map(value) : kNoString;
}

template <std::size_t N>
std::int32_t Lookup(const std::int32_t (&ids)[N], std::uint16_t value) {
  return value < N ? ids[value] : kNoString;
}

}  // namespace

std::int32_t OutputAccessoryStringId(std::uint16_t value) {
  // (None), 5-Bin Mailbox with Stapler, 7-Bin Mailbox, 8-Bin Mailbox, Brenna KBM-20 Booklet
  // Maker, 2500-Sheet Stackora, 2000-Sheet Stackmount, 3000-Sheet Stackmount.
  static constexpr std::int32_t kIds[] = {11150, 11151, 11152, 11153, 11183, 11185, 11186, 11187};
  return Lookup(kIds, value);
}

std::int32_t MailboxModeStringId(std::uint16_t value) {
  // Mailbox, (no text), Collator, Stacker, Job Separator.
  static constexpr std::int32_t kIds[] = {11155, kNoString, 11157, 11158, 11159};
  return Lookup(kIds, value);
}

std::int32_t InputAccessoryStringId(std::uint16_t value) {
  // (None), 2000-Sheet Input Tray, 2x500-Sheet Input Tray, then the Feedspire 33, 44, 66, 77.
  static constexpr std::int32_t kIds[] = {11150, 11160, 11161, 11179, 11180, 11181, 11182};
  return Lookup(kIds, value);
}

std::int32_t BookletStringId(std::uint16_t value) {
  // Off, then the eight bindings in order.
  return value <= 8 ? IDS_BOOKLET_BASE + value : kNoString;
}

std::int32_t PageOrderStringId(std::uint16_t value) {
  return value <= 3 ? IDS_PAGE_ORDER_BASE + value : kNoString;
}

std::int32_t OffOnStringId(std::uint16_t value) {
  return value <= 1 ? IDS_OFF_ON_BASE + value : kNoString;
}

std::int32_t NoYesStringId(std::uint16_t value) {
  return value <= 1 ? IDS_NO_YES_BASE + value : kNoString;
}

std::int32_t OfferedOutputAccessoryStringId(const GSettingsRef& configuration,
                                            std::uint16_t value) {
  return ThroughEnumeration(configuration, key::kOfferedOutputAccessories, value,
                            &OutputAccessoryStringId);
}

std::int32_t OfferedInputAccessoryStringId(const GSettingsRef& configuration, std::uint16_t value) {
  return ThroughEnumeration(configuration, key::kOfferedInputAccessories, value,
                            &InputAccessoryStringId);
}

}  // namespace vel
