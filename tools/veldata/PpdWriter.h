// The PPD of a printer model, written from its driver data, the print system's vocabulary and
// what the driver's sheets offer: what a print system shows the user and hands to the filter
// (velfilter) that prints through the driver.
#pragma once

#include <string>
#include <vector>

class GConfiguration;

namespace vel::data {

struct PpdModel {
  std::string model;        // the model's name, e.g. "vel-laser"
  std::string language;     // "PCL XL" or "PostScript", as the product says it
  std::string driver_data;  // what the filter gives velpdf's --data: "@pclxl" or a file
  std::string file_name;    // the PPD's 8.3 file name, e.g. "VELLPXL.PPD"
};

// An installable option of the PPD (an accessory the user tells the print system the printer
// has), with the Configure tab's control that installs it: a check box (entry empty) or an entry
// of a list.
struct PpdInstallable {
  std::string keyword;  // OptionDuplex, OptionTray3, ...
  std::string text;     // Duplex Unit, Tray 3, ...
  int control = 0;
  std::string entry;
};

// The model's installable options, in the PPD's order.
std::vector<PpdInstallable> PpdInstallables(const GConfiguration& configuration);

// A choice of a PPD option and the installable options that offer it, as the sheets' rules
// decide: the choice is offered while at least one of `any_of` is installed. A choice that needs
// two accessories together comes as two entries.
struct PpdNeed {
  std::string option;  // InputSlot, Duplex, Booklet, Staple, OutputBin, JobRetention
  std::string choice;  // the PPD's keyword of the choice
  std::vector<std::string> any_of;  // installable keywords
};

// The choices of the PPD that the sheets may withhold, each as (option, choice, the sheets'
// control that shows it), for whoever finds out what the sheets offer (velsheet ppd).
struct PpdChoice {
  std::string option, choice;
  std::string sheet_name;  // the tray's name on the Paper tab; "" for the others
};
std::vector<PpdChoice> PpdConstrainableChoices(const GConfiguration& configuration);

// The papers of the PPD by their keyword, with their names on the Paper tab.
struct PpdPaper {
  std::string keyword;
  std::string sheet_name;
};
std::vector<PpdPaper> PpdPapers(const GConfiguration& configuration);

// A paper source that does not feed a paper, as the sheets' rule of trays and papers decides.
struct PpdTrayPaper {
  std::string tray;   // the InputSlot keyword
  std::string paper;  // the PageSize keyword
};

// Whether the model of the configuration prints colour (its colour flag).
bool PpdColour(const GConfiguration& configuration);

// The PPD text of a model. From its printer configuration: the papers of its media pool with
// their sizes and imageable areas, the custom size range, the trays of its paper-handling
// devices, two-sided printing where it has a duplex unit, its accessories as installable
// options, and whether it prints colour (a colour model says so and offers ColorModel, Gray or
// RGB; any other is a grey device). From the print system's vocabulary that the driver's sheets share by every model
// (tools/vocabulary): the papers' keywords, the media types, the job retention modes; and the
// driver's own choices every model offers: the output bins, the quality presets, booklet, two of
// its predefined watermarks and stapling. Then the constraints of `needs` that take a choice away
// while no accessory that offers it is installed, and those of `refused` that keep a paper source
// and a paper it does not feed apart (the paper as PageSize and as PageRegion).
std::string WritePpd(const GConfiguration& configuration, const PpdModel& model,
                     const std::vector<PpdNeed>& needs,
                     const std::vector<PpdTrayPaper>& refused = {});

}  // namespace vel::data
