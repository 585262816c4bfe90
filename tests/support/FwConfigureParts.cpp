// The Configure tab's parts of a test printer model.
#include "tests/support/FwConfigureParts.h"

#include "framework/core/FrameworkIds.h"
#include "framework/core/GPeripheralComposite.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/MPersistentComposite.h"

namespace vel::test {

// Walks from the model to the head peripheral, then to its printer peripheral. A missing key, or
// an object of another type under it, yields null at that step and so for the whole lookup.
GBaseObject* PrinterConfigurationOf(MPersistentComposite& model) {
  namespace k = vel::key;
  auto* head = dynamic_cast<GPeripheralComposite*>(model.FindByKey(k::kHeadPeripheral));
  auto* printer = head != nullptr
                      ? dynamic_cast<GPeripheralComposite*>(head->FindByKey(k::kPrinterPeripheral))
                      : nullptr;
  return printer != nullptr ? printer->OwnConfiguration() : nullptr;
}

// Only checks the model and returns false at the first missing part. The device part must be under
// the document part; the four offered-list keys must be directly in the configuration.
bool AddConfigureParts(MPersistentComposite& model) {
  namespace k = vel::key;
  GBaseObject* configuration = PrinterConfigurationOf(model);
  GBaseObject* defaults =
      configuration != nullptr ? configuration->FindByKey(k::kDocumentPart) : nullptr;
  if (defaults == nullptr || defaults->FindByKey(k::kDetectedConfiguration) == nullptr) {
    return false;
  }
  for (const std::uint32_t key : {k::kOfferedOutputAccessories, k::kOfferedOperationModes,
                                  k::kOfferedInputAccessories, k::kFontDimmSlot}) {
    if (configuration->FindByKey(key) == nullptr) {
      return false;
    }
  }
  // The work space's range is the first of its key, not the device group's memory.
  const auto* range =
      dynamic_cast<const GRangeAttribute*>(configuration->FindByKey(k::kDeviceMemory));
  // True only when the first object found under kDeviceMemory is a GRangeAttribute whose maximum
  // is 2000. Another type or another maximum gives false.
  return range != nullptr && range->GetMax() == 2000;
}

}  // namespace vel::test
