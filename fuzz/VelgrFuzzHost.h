// The build's velgr, loaded once for a fuzz target, with one printer of each default model in a
// platform root of the process's own, which goes when the run ends. The including target names
// VEL_VELGR and VEL_MODELS_DIR (VelTargetPaths.h).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzTempRoot.h"
#include "VelTargetPaths.h"
#include "platform/PathMap.h"
#include "platform/engine/DriverHost.h"
#include "platform/engine/EngineFixture.h"
#include "platform/spooler/PrinterStore.h"

namespace vel::fuzz {

// The printers, by model: 0 PCL XL, 1 PostScript.
inline constexpr const char16_t* kModelPrinters[] = {u"Fuzz PCL XL", u"Fuzz PostScript"};

// The host, made at the first call; `target` names the root's folder. A velgr that does not
// load ends the run: the target cannot test anything without it.
inline platform::engine::DriverHost& VelgrHost(const char* target) {
  static platform::engine::DriverHost* host = [target] {
    const std::filesystem::path& root = ProcessTempRoot(target);
    std::filesystem::create_directories(root / "C" / "WINNT" / "System32" / "Spool" / "Printers");
    platform::SetPlatformRoot(root.string());
    platform::spooler::OpenStore("");
    platform::engine::SetDebugPrintEcho(false);
    const char* models[] = {"pclxl.dat", "postscript.dat"};
    for (int k = 0; k < 2; ++k) {
      platform::spooler::PrinterRecord record;
      record.name = kModelPrinters[k];
      record.driver_name = u"vel-laser";
      record.port_name = u"LPT1:";
      const std::string model = std::string(VEL_MODELS_DIR) + "/" + models[k];
      record.data_file = std::u16string(model.begin(), model.end());
      platform::spooler::PutPrinter(record);
    }
    std::string error;
    std::unique_ptr<platform::engine::DriverHost> loaded = platform::engine::DriverHost::Load(
        VEL_VELGR, platform::engine::DriverHostOptions{}, &error);
    if (loaded == nullptr) {
      std::abort();
    }
    return loaded.release();
  }();
  return *host;
}

}  // namespace vel::fuzz
