// vel-printer-app: the driver as an IPP Everywhere printer, on PAPPL. One driver a shipped
// model and language; PDF, JPEG, PNG, PWG Raster and URF printed through velpdf, each job in a
// process of its own; the state (printers, their defaults, media and accessories) kept in a
// folder that follows HOME.
//
//   vel-printer-app server [-o server-port=N] [-o listen-hostname=H] [-o spool-directory=DIR]
//                          [-o log-file=F] [-o log-level=L]
//   vel-printer-app add -d NAME -m vel-laser-pclxl -v file:///tmp/out   (and PAPPL's other
//   sub-commands: submit, jobs, cancel, drivers, status, shutdown, ...)
//
// VEL_PRINTER_APP_STATE names the state folder (default $HOME/.config/vel-printer-app),
// VEL_PRINTER_APP_PPDS the folder of the models' PPDs (default the install's or the build's).
//
// It links MuPDF through velpdf and is therefore under the GNU AGPL.
#include <pappl/pappl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/printerapp/AppState.h"
#include "tools/printerapp/DocumentPdf.h"
#include "tools/printerapp/JobProcess.h"
#include "tools/printerapp/JobRequest.h"
#include "tools/velpdf/DriverFiles.h"
#include "tools/velpdf/Velpdf.h"

namespace vel::printerapp {
namespace {

constexpr const char* kName = "vel-printer-app";
constexpr const char* kVersion = "1.0.0";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The models' PPDs: the build keeps them beside the models folder, an install in the print
// system's PPD folder.
std::string PpdFolder() {
  std::string folder = Environment("VEL_PRINTER_APP_PPDS");
  if (!folder.empty())
    return folder;
  const velpdf::DriverFiles files = velpdf::RunningDriverFiles();
  if (files.models.empty())
    return "";
  const std::filesystem::path models(files.models);
  std::error_code error;
  for (const auto& candidate :
       {models.parent_path() / "ppd", models.parent_path().parent_path() / "ppd" / "vel"}) {
    if (std::filesystem::is_directory(candidate, error))
      return candidate.string();
  }
  return "";
}

std::string StateFolder() {
  std::string folder = Environment("VEL_PRINTER_APP_STATE");
  if (!folder.empty())
    return folder;
  std::string home = Environment("HOME");
  if (home.empty())
    home = "/var/lib";
  return home + "/.config/" + kName;
}

const char* OptionValue(int num_options, cups_option_t* options, const char* name) {
  return cupsGetOption(name, num_options, options);
}

pappl_loglevel_t LogLevel(const char* name) {
  if (name == nullptr)
    return PAPPL_LOGLEVEL_WARN;
  if (std::strcmp(name, "debug") == 0)
    return PAPPL_LOGLEVEL_DEBUG;
  if (std::strcmp(name, "info") == 0)
    return PAPPL_LOGLEVEL_INFO;
  if (std::strcmp(name, "error") == 0)
    return PAPPL_LOGLEVEL_ERROR;
  if (std::strcmp(name, "fatal") == 0)
    return PAPPL_LOGLEVEL_FATAL;
  return PAPPL_LOGLEVEL_WARN;
}

std::vector<pappl_pr_driver_t>& DriverList() {
  static std::vector<pappl_pr_driver_t>* list = new std::vector<pappl_pr_driver_t>;
  return *list;
}

// The system: PAPPL's options, the drivers, the document formats and our state file.
pappl_system_t* MakeSystem(int num_options, cups_option_t* options, void*) {
  AppState& app = App();
  const char* port_text = OptionValue(num_options, options, "server-port");
  const int port = port_text != nullptr ? std::atoi(port_text) : 0;
  const std::string folder = StateFolder();
  app.SetStateFolder(folder);
  std::string spool = folder + "/spool";
  if (const char* value = OptionValue(num_options, options, "spool-directory"))
    spool = value;
  std::error_code error;
  std::filesystem::create_directories(spool, error);
  const char* log_file = OptionValue(num_options, options, "log-file");
  pappl_system_t* system = papplSystemCreate(
      PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE | PAPPL_SOPTIONS_WEB_LOG |
          PAPPL_SOPTIONS_WEB_SECURITY | PAPPL_SOPTIONS_NO_TLS,
      kName, port, "_print,_universal", spool.c_str(), log_file != nullptr ? log_file : "-",
      LogLevel(OptionValue(num_options, options, "log-level")),
      OptionValue(num_options, options, "auth-service"), false);
  if (system == nullptr)
    return nullptr;
  const char* listen = OptionValue(num_options, options, "listen-hostname");
  papplSystemAddListeners(system, listen != nullptr ? listen : "localhost");
  if (const char* admin = OptionValue(num_options, options, "admin-group")) {
    papplSystemSetAdminGroup(system, admin);
  }
  std::vector<pappl_pr_driver_t>& drivers = DriverList();
  papplSystemSetPrinterDrivers(system, static_cast<int>(drivers.size()), drivers.data(), nullptr,
                               CreateCallback, DriverCallback, &app);
  // Every printer's own format, from every document format the driver prints.
  for (const auto& driver : app.drivers()) {
    for (const char* format : {"application/pdf", kJpeg, kPng, kPwgRaster, kUrf}) {
      papplSystemAddMIMEFilter(system, format, driver->format.c_str(), PrintFilter, &app);
    }
  }
  AddAccessoriesPage(system);
  papplSystemSetFooterHTML(system, "vel-printer-app: the Vel laser driver for every client");
  app.LoadAccessories();
  papplSystemLoadState(system, app.state_file().c_str());
  papplSystemSetSaveCallback(system, SaveCallback, &app);
  return system;
}

}  // namespace
}  // namespace vel::printerapp

// Under the leak checker: what PAPPL and the print system's library keep to the process's end
// (the main loop's options, the footer) is theirs, not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libpappl.so\nleak:libcups.so\n";
}

int main(int argc, char** argv) {
  using namespace vel::printerapp;
  if (argc > 1 && std::strcmp(argv[1], kJobArgument) == 0) {
    vel::velpdf::EndJobProcess(JobProcessMain(argc, argv));
  }
  std::string problems;
  const std::string folder = PpdFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "%s: cannot find the models' PPDs (set VEL_PRINTER_APP_PPDS)\n", kName);
    return 1;
  }
  App().LoadDrivers(folder, &problems);
  if (!problems.empty())
    std::fprintf(stderr, "%s: %s", kName, problems.c_str());
  if (App().drivers().empty()) {
    std::fprintf(stderr, "%s: no model's PPD in %s\n", kName, folder.c_str());
    return 1;
  }
  for (const auto& driver : App().drivers()) {
    DriverList().push_back(
        {driver->name.c_str(), driver->description.c_str(), driver->device_id.c_str(), nullptr});
  }
  return papplMainloop(argc, argv, kVersion, nullptr, static_cast<int>(DriverList().size()),
                       DriverList().data(), nullptr, DriverCallback, nullptr, nullptr, MakeSystem,
                       nullptr, &App());
}
