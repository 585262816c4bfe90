// The Configure tab's parts of a test printer model.
#include "tests/support/FwConfigureParts.h"

#include <utility>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GEnumAttribute.h"
#include "framework/core/GPeripheralComposite.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/MPersistentComposite.h"

namespace vel::test {

GBaseObject* PrinterConfigurationOf(MPersistentComposite& model) {
  namespace k = vel::key;
  auto* head = dynamic_cast<GPeripheralComposite*>(model.FindByKey(k::kHeadPeripheral));
  auto* printer = head != nullptr
                      ? dynamic_cast<GPeripheralComposite*>(head->FindByKey(k::kPrinterPeripheral))
                      : nullptr;
  return printer != nullptr ? printer->OwnConfiguration() : nullptr;
}

bool AddConfigureParts(MPersistentComposite& model) {
  namespace k = vel::key;
  GBaseObject* configuration = PrinterConfigurationOf(model);
  GBaseObject* defaults =
      configuration != nullptr ? configuration->FindByKey(k::kDocumentPart) : nullptr;
  if (defaults == nullptr) {
    return false;
  }
  // The default settings are a copy of the document part: the device part's defaults go there.
  auto* device = new GAttributeComposite(k::kDetectedConfiguration);
  for (const auto& [key, value] :
       std::vector<std::pair<std::uint32_t, std::uint16_t>>{{k::kDuplexUnitInstalled, 0},
                                                            {k::kPrinterHardDisk, 0},
                                                            {k::kDriverWorkSpace, 414},
                                                            {k::kStatusAgentAvailable, 1},
                                                            {k::kOutputOperationMode, 0},
                                                            {k::kStaplerInstalled, 0},
                                                            {k::kEnvelopeFeeder, 0},
                                                            {k::kDeviceMakesCopies, 0},
                                                            {k::kFontDimm, 0}}) {
    device->Add(new GValueAttribute(value, key));
  }
  device->Add(new GStringAttribute("", k::kInputAccessory));
  device->Add(new GStringAttribute("", k::kOutputAccessory));
  defaults->Add(device);
  defaults->Add(new GStringAttribute("", k::kFirstPageMediaType));
  defaults->Add(new GStringAttribute("", k::kLaterPagesMediaType));
  defaults->Add(new GValueAttribute(6, k::kLaterPagesTraySelection));
  defaults->Add(new GValueAttribute(0, k::kUseLaterPagesTray));
  defaults->Add(new GValueAttribute(2, k::kOutputBin));

  const auto offer = [&](std::uint32_t key, std::vector<std::uint16_t> values) {
    auto* list = new GEnumAttribute(key);
    for (const std::uint16_t value : values) {
      list->Add(new GValueAttribute(value, value));
    }
    configuration->Add(list);
  };
  offer(k::kOfferedOutputAccessories, {0, 1, 2, 3, 4, 5, 6, 7});
  offer(k::kOfferedOperationModes, {0, 2, 3, 4});
  offer(k::kOfferedInputAccessories, {0, 1, 2, 3, 4, 5, 6});
  configuration->Add(new GValueAttribute(1, k::kFontDimmSlot));
  GBaseObject* group = configuration->RemoveByKey(k::kDeviceGroup);
  configuration->Add(new GRangeAttribute(100, 2000, 25, 414, k::kDeviceMemory));
  if (group != nullptr) {
    configuration->Add(group);
  }
  return true;
}

}  // namespace vel::test
