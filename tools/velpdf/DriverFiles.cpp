// The driver's files, installed or of the build.
#include "tools/velpdf/DriverFiles.h"

#include <filesystem>
#include <system_error>

#include "VelTargetPaths.h"

namespace vel::velpdf {

namespace {

namespace fs = std::filesystem;

bool IsFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

DriverFiles FindDriverFiles(const std::string& program) {
  const fs::path folder = fs::path(program).parent_path();
  if (folder.empty()) return {};
  // The install's folders relative to each folder an installed program runs from; made by the
  // build from its install layout, so that the install may be moved (a package's root, DESTDIR).
  for (const char* to_modules : {VEL_PROGRAMS_TO_MODULES, VEL_FILTERS_TO_MODULES}) {
    const fs::path modules = (folder / to_modules).lexically_normal();
    if (!IsFile(modules / "velgr.so")) continue;
    const fs::path models = (modules / VEL_MODULES_TO_MODELS).lexically_normal();
    return {(modules / "velgr.so").string(), (modules / "velui.so").string(),
            (modules / "velres.so").string(), models.string()};
  }
  // A program of the build (or a test) lies in a folder below the build's root, whose files are
  // named relative to that root: no path of the build is written into the program.
  for (fs::path root = folder; root.has_relative_path(); root = root.parent_path()) {
    if (!IsFile(root / VEL_BUILD_VELGR)) continue;
    return {(root / VEL_BUILD_VELGR).string(), (root / VEL_BUILD_VELUI).string(),
            (root / VEL_BUILD_VELRES).string(), (root / VEL_BUILD_MODELS).string()};
  }
  return {};
}

DriverFiles RunningDriverFiles() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return FindDriverFiles(error ? std::string() : self.string());
}

}  // namespace vel::velpdf
