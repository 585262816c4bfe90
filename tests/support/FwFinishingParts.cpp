// The Finishing and Destination tabs' parts of a test printer model.
#include "tests/support/FwFinishingParts.h"

#include <utility>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/MPersistentComposite.h"
#include "tests/support/FwConfigureParts.h"

namespace vel::test {

bool AddFinishingParts(MPersistentComposite& model, const char* output_accessory) {
  namespace k = vel::key;
  GBaseObject* configuration = PrinterConfigurationOf(model);
  auto* defaults = dynamic_cast<GAttributeComposite*>(
      configuration != nullptr ? configuration->FindByKey(k::kDocumentPart) : nullptr);
  if (defaults == nullptr) {
    return false;
  }
  for (const auto& [key, value] :
       std::vector<std::pair<std::uint32_t, std::uint16_t>>{{k::kResolutionEnhancement, 4},
                                                            {k::kPageProtection, 1},
                                                            {k::kTonerSaving, 0},
                                                            {k::kScalePatterns, 1},
                                                            {k::kStapling, 0},
                                                            {k::kBookletMode, 0},
                                                            {k::kThirdMediaPaperId, 1},
                                                            {k::kTrueTypeAsBitmaps, 0},
                                                            {k::kJobRetention, 0}}) {
    defaults->Add(new GValueAttribute(value, key));
  }
  auto* nup = new GAttributeComposite(k::kNupGroup);
  nup->Add(new GValueAttribute(1, k::kPagesPerSheet));
  nup->Add(new GValueAttribute(0, k::kNupFrames));
  nup->Add(new GValueAttribute(0, k::kPageOrder));
  defaults->Add(nup);
  for (const std::uint32_t key : {k::kRawPJL, k::kUserName, k::kPrivateJobKey}) {
    defaults->Add(new GStringAttribute("", key));
  }
  auto* disk = dynamic_cast<GValueAttribute*>(defaults->FindByKey(k::kPrinterHardDisk));
  auto* stapler = dynamic_cast<GValueAttribute*>(defaults->FindByKey(k::kStaplerInstalled));
  auto* duplex_unit = dynamic_cast<GValueAttribute*>(defaults->FindByKey(k::kDuplexUnitInstalled));
  auto* accessory = dynamic_cast<GStringAttribute*>(defaults->FindByKey(k::kOutputAccessory));
  if (disk == nullptr || stapler == nullptr || duplex_unit == nullptr || accessory == nullptr) {
    return false;
  }
  duplex_unit->SetValue(1);
  disk->SetValue(1);
  stapler->SetValue(1);
  accessory->SetValue(output_accessory);
  return true;
}

}  // namespace vel::test
