// GDeviceNT40: the page content held under a coming watermark, for back ends that paint opaquely.
#include <new>
#include <utility>

#include "common/PrivateEscapes.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/SettingRead.h"
#include "framework/output/GLanguagePeripheral.h"
#include "framework/pipeline/GCommand.h"
#include "winnt/GDeviceNT40.h"

bool GDeviceNT40::WatermarkUnderContent() {
  const auto* language = dynamic_cast<const GLanguagePeripheral*>(GetLanguagePeripheral());
  if (language == nullptr || language->MixesWithPage()) {
    return false;
  }
  const GBaseObject* options = FindSetting(vel::key::kWatermarkGroup);
  if (vel::SettingOr(options, vel::key::kWatermarkNamed, -1) != 0) {
    return false;
  }
  switch (vel::SettingOr(options, vel::key::kWatermarkPages, -1)) {
    case 0:
      return true;
    case 1:
      return GetPageCounter() == 1;
    default:
      return false;
  }
}

std::uint16_t GDeviceNT40::SendGraphic(GCommand* graphic) {
  if (!holding_ || GetRopOverride() == vel::escape::kWatermarkRop) {
    return GRenderDevice::SendGraphic(graphic);
  }
  return SendOrHold(graphic);
}

std::uint16_t GDeviceNT40::SendOrHold(GCommand* command) {
  if (!holding_ || command == nullptr || GetRopOverride() == vel::escape::kWatermarkRop) {
    return SendCommand(command);
  }
  // The engine's memory that the command may borrow (an image's pixels, a font's glyphs) lasts
  // only as long as the call that drew it: a held command takes copies of its own.
  command->MakeUnique();
  held_.emplace_back(command);
  return 0;
}

std::uint16_t GDeviceNT40::ReleaseHeldContent() {
  holding_ = false;
  std::vector<GCommandRef> held = std::move(held_);
  held_.clear();
  std::uint16_t status = 0;
  // Each command goes as it would have gone when drawn; once one fails, the chain has had the job
  // abort, and the rest of the page goes with `held`.
  for (GCommandRef& command : held) {
    if (status != 0) {
      break;
    }
    status = SendCommand(command.Release());
  }
  return status;
}

void GDeviceNT40::DropHeldContent() {
  holding_ = false;
  held_.clear();
}
