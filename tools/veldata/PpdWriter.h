// The PPD of a printer model, written from its driver data: what a print system shows the user
// and hands to the filter (velfilter) that prints through the driver.
#pragma once

#include <string>

class GConfiguration;

namespace vel::data {

struct PpdModel {
  std::string model;        // the model's name, e.g. "vel-laser"
  std::string language;     // "PCL XL" or "PostScript", as the product says it
  std::string driver_data;  // what the filter gives velpdf's --data: "@pclxl" or a file
  std::string file_name;    // the PPD's 8.3 file name, e.g. "VELLPXL.PPD"
};

// The PPD text of a model from its printer configuration: the papers of its media pool with
// their sizes and imageable areas, the custom size range, the trays of its paper-handling devices
// (an optional device's trays constrained by its installable option), output bins, media types,
// two-sided printing, quality and the driver's features (booklet, watermark, stapling, job
// retention), with the accessories as installable options and the constraints that take an
// option away when its accessory is not installed.
std::string WritePpd(const GConfiguration& configuration, const PpdModel& model);

}  // namespace vel::data
