// The job's settings as the driver's own document sheet makes them: the options become what a
// user does on the sheet's tabs (velui's, answered by the scripted user), so the sheet's rules
// judge each combination, and OK gives the DEVMODE with the driver's private settings.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/PlatformTypes.h"
#include "tools/velpdf/JobReport.h"
#include "tools/vocabulary/Accessories.h"
#include "tools/vocabulary/PrintRequest.h"

namespace vel::velpdf {

struct SheetJob {
  std::string printer;    // the printer's name in the store
  std::string data_file;  // its driver data file
  std::string velui, velres, velgr;  // the modules
  std::vector<BYTE> public_devmode;  // the public fields the request sets outside the sheet
  vocabulary::PrintRequest request;  // what the job asks of the sheet, and its accessories
  std::string paper;      // the sheet's name of the job's paper ("" to leave it)
  std::string fit_paper;  // the sheet's name of the paper the document is fitted onto; "": none
  // A custom paper the user asks for, saved on the Paper tab's Custom Paper Size dialog under
  // `custom_name` (width and height in hundredths of an inch, portrait). It becomes the job's
  // paper unless `paper` names another (fit-to-page prints on it then).
  std::string custom_name;
  int custom_width = 0;
  int custom_height = 0;
};

// The custom sizes the printer takes, in hundredths of an inch (from its device capabilities);
// false when the driver does not say.
[[nodiscard]] bool CustomSizeRange(const SheetJob& job, int* min_width, int* min_height,
                                   int* max_width, int* max_height);

// Stores the printer's installed accessories as its device sheet does: the Configure tab's check
// boxes and entries set (the others left as the model has them) and OK. kDone when the tab shows
// each one afterwards; kRefused with a one-line *message when the tab refuses one; kNoDriver when
// the modules cannot be set up. The job's options and paper are not used.
JobStatus ConfigureAccessories(const SheetJob& job,
                                      const std::vector<vocabulary::Accessory>& accessories,
                                      std::string* message);

// Runs the sheet with the request. kDone with *devmode; kRefused with a one-line *message when an option is
// refused (a name the sheet does not offer, a control the other options disable, a choice a rule
// undoes); kNoDriver with *message when the modules cannot be set up.
JobStatus SettingsFromSheet(const SheetJob& job, std::vector<BYTE>* devmode,
                                   std::string* message);

}  // namespace vel::velpdf
