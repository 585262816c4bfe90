// The driver's files, installed or of the build.
#include "tools/velpdf/DriverFiles.h"

#include <filesystem>
#include <system_error>

#include "VelTargetPaths.h"

namespace vel::velpdf {

DriverFiles FindDriverFiles(const std::string& program) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(program).parent_path();
  // The install's folders relative to each folder an installed program runs from; made by the
  // build from its install layout, so that the install may be moved (a package's root, DESTDIR).
  for (const char* to_modules : {VEL_PROGRAMS_TO_MODULES, VEL_FILTERS_TO_MODULES}) {
    const fs::path modules = (folder / to_modules).lexically_normal();
    std::error_code error;
    if (folder.empty() || !fs::is_regular_file(modules / "velgr.so", error)) continue;
    const fs::path models =
        (modules / VEL_MODULES_TO_MODELS).lexically_normal();
    return {(modules / "velgr.so").string(), (modules / "velui.so").string(),
            (modules / "velres.so").string(), models.string()};
  }
  return {VELGR_MODULE, VELUI_MODULE, VELRES_MODULE, VEL_MODELS_DIR};
}

DriverFiles RunningDriverFiles() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return FindDriverFiles(error ? std::string() : self.string());
}

}  // namespace vel::velpdf
