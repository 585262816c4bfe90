// The printer application's own state beside PAPPL's: the models (one driver a shipped model and
// language), each printer's installed accessories, and what a printer advertises made from both.
// Every call may come from any of PAPPL's threads.
#pragma once

#include <pappl/pappl.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/printerapp/PrinterOffer.h"

namespace vel::printerapp {

// A driver: a model in one language.
struct Driver {
  std::string name;         // vel-laser-pclxl
  std::string description;  // as users read it
  std::string device_id;    // IEEE 1284 device ID
  std::string format;       // the printer's own format
  std::string ppd;          // the model's PPD
  ModelOffer model;
  // The PWG names of the model's papers and the custom range, kept for PAPPL's lists.
  std::vector<std::string> media;
};

class AppState {
 public:
  // The drivers of the models whose PPDs are in `ppd_folder` (each NAME.ppd, or
  // MODEL-NAME.ppd as installed), in name order. Problems go to *problems, one a line.
  void LoadDrivers(const std::string& ppd_folder, std::string* problems);
  const std::vector<std::unique_ptr<Driver>>& drivers() const { return drivers_; }
  const Driver* FindDriver(const std::string& name) const;

  // Where the state is kept: the folder (made if missing), PAPPL's file and ours.
  void SetStateFolder(const std::string& folder);
  const std::string& state_file() const { return state_file_; }
  // Reads the accessories file (before PAPPL's state, whose printers are made from it).
  void LoadAccessories();
  // Writes the accessories file whole (a new file renamed over the old one).
  bool SaveAccessories();

  // A printer's installed accessories, by PAPPL's printer id (PAPPL never gives an id twice:
  // a deleted printer's line stays, unused; the server's end deletes every printer, so the
  // line cannot go with the printer).
  Installed AccessoriesOf(int printer_id);
  void SetAccessories(int printer_id, const Installed& installed);

  // Fills PAPPL's driver data (and its extra printer attributes) for a printer of `driver` with
  // `installed`.
  void FillDriverData(const Driver& driver,
                      const Installed& installed,
                      pappl_pr_driver_data_t* data,
                      ipp_t** attrs) const;
  // Advertises again what a printer offers with its accessories as they are now.
  void Readvertise(pappl_printer_t* printer);

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<Driver>> drivers_;
  std::string folder_, state_file_, accessories_file_;
  std::map<int, std::string> accessories_;  // printer id -> InstalledText
};

// The one state of the process (PAPPL's callbacks take it as their data).
AppState& App();

// The driver callback, the printer-creation callback, the save callback and the MIME filter
// of the documents the application prints.
bool DriverCallback(pappl_system_t* system,
                    const char* driver_name,
                    const char* device_uri,
                    const char* device_id,
                    pappl_pr_driver_data_t* data,
                    ipp_t** attrs,
                    void* cbdata);
void CreateCallback(pappl_printer_t* printer, void* cbdata);
bool SaveCallback(pappl_system_t* system, void* cbdata);
bool PrintFilter(pappl_job_t* job, pappl_device_t* device, void* cbdata);

// The accessories page: added to the system before it runs, linked from each printer's page.
void AddAccessoriesPage(pappl_system_t* system);
void LinkAccessoriesPage(pappl_printer_t* printer);

}  // namespace vel::printerapp
