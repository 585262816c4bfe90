// The Finishing and Destination tabs' parts of a test printer model.
#include "tests/support/FwFinishingParts.h"

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/MPersistentComposite.h"
#include "tests/support/FwConfigureParts.h"

namespace vel::test {

// The document part must be a GAttributeComposite. All four attributes are looked up and
// type-checked before any is set, so the model is changed either fully or not at all.
bool AddFinishingParts(MPersistentComposite& model, const char* output_accessory) {
  namespace k = vel::key;
  GBaseObject* configuration = PrinterConfigurationOf(model);
  auto* defaults = dynamic_cast<GAttributeComposite*>(
      configuration != nullptr ? configuration->FindByKey(k::kDocumentPart) : nullptr);
  if (defaults == nullptr) {
    return false;
  }
  auto* disk = dynamic_cast<GValueAttribute*>(defaults->FindByKey(k::kPrinterHardDisk));
  auto* stapler = dynamic_cast<GValueAttribute*>(defaults->FindByKey(k::kStaplerInstalled));
  auto* duplex_unit = dynamic_cast<GValueAttribute*>(defaults->FindByKey(k::kDuplexUnitInstalled));
  auto* accessory = dynamic_cast<GStringAttribute*>(defaults->FindByKey(k::kOutputAccessory));
  if (disk == nullptr || stapler == nullptr || duplex_unit == nullptr || accessory == nullptr) {
    return false;
  }
  // The duplex unit, hard disk and stapler are all set to 1 (installed). The output accessory
  // takes the given string, "X5108" by default.
  duplex_unit->SetValue(1);
  disk->SetValue(1);
  stapler->SetValue(1);
  accessory->SetValue(output_accessory);
  return true;
}

// Both attributes are found and checked before either is set, so a false return leaves the model
// unchanged.
bool SetFinishingHardware(MPersistentComposite& model, int duplex_unit, int stapler) {
  namespace k = vel::key;
  GBaseObject* configuration = PrinterConfigurationOf(model);
  GBaseObject* defaults =
      configuration != nullptr ? configuration->FindByKey(k::kDocumentPart) : nullptr;
  if (defaults == nullptr) {
    return false;
  }
  auto* unit = dynamic_cast<GValueAttribute*>(defaults->FindByKey(k::kDuplexUnitInstalled));
  auto* staples = dynamic_cast<GValueAttribute*>(defaults->FindByKey(k::kStaplerInstalled));
  if (unit == nullptr || staples == nullptr) {
    return false;
  }
  // The ints are narrowed to std::uint16_t, so for example -1 is stored as 65535.
  unit->SetValue(static_cast<std::uint16_t>(duplex_unit));
  staples->SetValue(static_cast<std::uint16_t>(stapler));
  return true;
}

}  // namespace vel::test
