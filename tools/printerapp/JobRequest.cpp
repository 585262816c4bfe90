// A job's IPP attributes as option words of the one reader.
#include "tools/printerapp/JobRequest.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/vocabulary/Names.h"

namespace vel::printerapp {
namespace {

constexpr double kPointsPerHundredthMm = 72.0 / 2540.0;

// The size a PWG self-describing name ends in ("na_letter_8.5x11in", "iso_a4_210x297mm"), in
// points; nullopt when the name ends in none.
std::optional<std::pair<double, double>> NamedSize(const std::string& name) {
  const std::size_t underscore = name.rfind('_');
  if (underscore == std::string::npos)
    return std::nullopt;
  const std::string size = name.substr(underscore + 1);
  double unit = 0;
  if (size.size() > 2 && size.compare(size.size() - 2, 2, "in") == 0)
    unit = 72.0;
  if (size.size() > 2 && size.compare(size.size() - 2, 2, "mm") == 0)
    unit = 72.0 / 25.4;
  if (unit == 0)
    return std::nullopt;
  char* end = nullptr;
  const double width = std::strtod(size.c_str(), &end);
  if (end == size.c_str() || *end != 'x')
    return std::nullopt;
  const char* height_at = end + 1;
  const double height = std::strtod(height_at, &end);
  if (end == height_at || width <= 0 || height <= 0)
    return std::nullopt;
  return std::make_pair(width * unit, height * unit);
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

}  // namespace

std::optional<std::string> PaperKeyword(const ModelOffer& model,
                                        const std::string& pwg_name,
                                        int width,
                                        int length) {
  std::optional<std::pair<double, double>> size;
  if (width > 0 && length > 0) {
    size = std::make_pair(width * kPointsPerHundredthMm, length * kPointsPerHundredthMm);
  } else {
    size = NamedSize(pwg_name);
  }
  if (!size)
    return std::nullopt;
  // A paper within a point of the size: the PWG names round (A4 is 595.28 points, 210 mm).
  for (const OfferPaper& paper : model.papers) {
    if (std::abs(paper.width - size->first) < 1.5 && std::abs(paper.height - size->second) < 1.5) {
      return paper.keyword;
    }
  }
  if (model.max_width > 0 && size->first >= model.min_width - 0.5 &&
      size->first <= model.max_width + 0.5 && size->second >= model.min_height - 0.5 &&
      size->second <= model.max_height + 0.5) {
    return "Custom." + Number(size->first) + "x" + Number(size->second);
  }
  return std::nullopt;
}

std::vector<vocabulary::OptionWord> JobWords(const ModelOffer& model,
                                             const Installed& installed,
                                             const JobAsked& asked) {
  std::vector<vocabulary::OptionWord> words;
  auto say = [&](std::string name, std::string value) {
    words.push_back({std::move(name), std::move(value), false});
  };
  // The printer's accessories first, as the PPD's installable options.
  for (const OfferAccessory& accessory : model.accessories) {
    say(accessory.keyword, IsInstalled(model, installed, accessory.keyword) ? "True" : "False");
  }
  if (!asked.media.empty() || asked.media_width > 0) {
    // A paper the model lacks is left to the reader to refuse by its name.
    say("media", PaperKeyword(model, asked.media, asked.media_width, asked.media_length)
                     .value_or(asked.media));
  }
  // The sources, types and bins by the names the printer advertised them by.
  auto by_ipp = [&](const std::vector<OfferChoice>& choices, const std::string& value,
                    const char* option) {
    if (value.empty() || vocabulary::SameName(value, "auto"))
      return;
    for (const OfferChoice& choice : choices) {
      if (choice.ipp == value)
        return say(option, choice.keyword);
    }
    say(option, value);
  };
  by_ipp(model.sources, asked.source, "InputSlot");
  by_ipp(model.types, asked.type, "MediaType");
  by_ipp(model.bins, asked.bin, "OutputBin");
  if (!asked.sides.empty())
    say("sides", asked.sides);
  if (asked.color_mode == "monochrome" || asked.color_mode == "bi-level") {
    say("print-color-mode", "monochrome");
  } else if (asked.color_mode == "color") {
    say("print-color-mode", "color");
  }
  if (asked.quality >= 3 && asked.quality <= 5)
    say("print-quality", std::to_string(asked.quality));
  if (asked.copies > 0)
    say("copies", std::to_string(asked.copies));
  if (!asked.page_ranges.empty())
    say("page-ranges", asked.page_ranges);
  if (asked.orientation == 3 || asked.orientation == 4) {
    say("orientation-requested", std::to_string(asked.orientation));
  }
  if (!asked.print_scaling.empty())
    say("print-scaling", asked.print_scaling);
  for (const int finishing : asked.finishings) {
    // Staple (4) and the staples at a corner or an edge (20 to 33): the finisher staples where
    // its one stapler sits.
    if (finishing == 4 || (finishing >= 20 && finishing <= 33))
      say("staple", "true");
  }
  for (const auto& [name, value] : asked.vendor) {
    if (name == "job-retention-pin") {
      // An integer on the wire: the PIN's four digits.
      char pin[8];
      std::snprintf(pin, sizeof pin, "%04d", std::atoi(value.c_str()) % 10000);
      say(name, pin);
    } else if (name == "watermark") {
      if (value != "none")
        by_ipp(model.watermarks, value, "watermark");
    } else if (name == "job-retention") {
      if (value != "none")
        say(name, value);
    } else {
      say(name, value);
    }
  }
  return words;
}

vocabulary::RequestReading ReadJobRequest(const ModelOffer& model,
                                          const Installed& installed,
                                          const JobAsked& asked) {
  vocabulary::PrintRequest start;
  start.job_name = asked.job_name;
  start.user = asked.user;
  return vocabulary::ReadRequest(JobWords(model, installed, asked), vocabulary::Door::kPrintSystem,
                                 &model.ppd, std::move(start));
}

}  // namespace vel::printerapp
