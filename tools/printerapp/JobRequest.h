// A job's IPP attributes as the driver's print request: what a client asked (the values the IPP
// server took), as the option words of the print system's door of the one reader, over the
// model's PPD and the printer's installed accessories. No print-system library: the glue hands
// the values in as text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/printerapp/PrinterOffer.h"
#include "tools/vocabulary/RequestReader.h"

namespace vel::printerapp {

// What a job asked, each as the IPP value ("" or none: not asked, the printer's default holds).
struct JobAsked {
  // The paper: a PWG self-describing name ("iso_a4_210x297mm") or its size in hundredths of a
  // millimetre (media-col), with the source and type.
  std::string media;
  int media_width = 0, media_length = 0;
  std::string source, type;
  std::string bin;
  std::string sides;       // one-sided, two-sided-long-edge, two-sided-short-edge
  std::string color_mode;  // color, monochrome, auto, bi-level
  int quality = 0;         // 3, 4, 5
  int copies = 0;
  std::string page_ranges;  // "1-3,7-9"
  std::vector<int> finishings;
  int orientation = 0;  // 3 to 6
  std::string print_scaling;
  // The driver's own choices (vendor attributes): number-up, booklet, watermark, job-retention,
  // job-retention-pin.
  std::vector<std::pair<std::string, std::string>> vendor;
  std::string job_name, user;
};

// The PPD keyword of the paper of a PWG name or a size (hundredths of a millimetre), or
// "Custom.WxH" in points for a size in the custom range; nullopt for a paper the model lacks.
[[nodiscard]] std::optional<std::string> PaperKeyword(const ModelOffer& model,
                                                      const std::string& pwg_name,
                                                      int width,
                                                      int length);

// The option words of the job.
[[nodiscard]] std::vector<vocabulary::OptionWord> JobWords(const ModelOffer& model,
                                                           const Installed& installed,
                                                           const JobAsked& asked);

// The job's print request (JobWords read by the one reader over the PPD).
[[nodiscard]] vocabulary::RequestReading ReadJobRequest(const ModelOffer& model,
                                                        const Installed& installed,
                                                        const JobAsked& asked);

}  // namespace vel::printerapp
