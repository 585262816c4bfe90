// A print job's options made into the printer's accessories and the job's DEVMODE.
#include "tools/velpdf/JobOptions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "platform/PathMap.h"
#include "platform/WideText.h"
#include "platform/print/PrinterSetup.h"
#include "platform/win32/winspool.h"
#include "tools/velpdf/PdfDocument.h"
#include "tools/velpdf/SheetSettings.h"
#include "tools/vocabulary/Names.h"
#include "tools/vocabulary/OptionWords.h"
#include "tools/vocabulary/PageRanges.h"
#include "tools/vocabulary/Papers.h"

namespace vel::pdfin {
namespace {

using vocabulary::SameName;

std::optional<long> Number(const std::string& text, long low, long high) {
  char* end = nullptr;
  const long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || n < low || n > high) {
    return std::nullopt;
  }
  return n;
}

// The sheet's name of a paper: the driver's name of its form (a custom paper by its own name).
std::string SheetPaperName(const Paper& paper) {
  for (const vocabulary::PaperName& known : vocabulary::Papers()) {
    if (known.keyword == paper.name) return std::string(known.driver_name);
  }
  return paper.name;
}

bool Landscape(const Box& box) {
  return box.right - box.left > (box.bottom - box.top) * 1.01;
}

// The options the document sheet sets, and their values in the order a refusal lists them.
const std::map<std::string, std::vector<std::string>>& ChoiceOptions() {
  static const std::map<std::string, std::vector<std::string>> choices = {
      {"sides", {"one-sided", "two-sided-long-edge", "two-sided-short-edge"}},
      {"number-up", {"1", "2", "4", "6", "9", "16"}},
      {"number-up-layout", {"lrtb", "tblr", "rltb", "tbrl"}},
      {"page-border",
       {"none", "single", "single-thick", "double", "double-thick", "true", "false"}},
      {"booklet", {"left", "right", "none"}},
      {"staple", {"true", "false", "none"}},
      {"print-quality", {"3", "4", "5"}},
      {"job-retention", {"off", "quick-copy", "proof-and-hold", "stored", "private"}},
  };
  return choices;
}

// Print systems' names of a paper source (Tray2, Auto, Manual) as the sheet's (Tray 2, ...).
std::string SheetSource(const std::string& value) {
  if (value.size() > 4 && SameName(value.substr(0, 4), "Tray") &&
      std::isdigit(static_cast<unsigned char>(value[4]))) {
    return "Tray " + value.substr(4);
  }
  if (SameName(value, "Auto"))
    return "Auto Select";
  // The PPD's keywords (the names' letters) and the short names print systems use.
  if (SameName(value, "Manual") || SameName(value, "ManualFeed"))
    return "Manual Feed";
  if (SameName(value, "Middle") || SameName(value, "MiddleTray"))
    return "Middle Tray";
  if (SameName(value, "Envelope") || SameName(value, "EnvelopeFeeder"))
    return "Envelope Feeder";
  return value;
}

// Print systems' names of an output bin (Top, Left, Stapler, Mailbox3) as the sheet's.
std::string SheetBin(const std::string& value) {
  if (SameName(value, "Top") || SameName(value, "FaceDown") || SameName(value, "Upper")) {
    return "Top";
  }
  if (SameName(value, "Left") || SameName(value, "FaceUp") || SameName(value, "Rear")) {
    return "Left";
  }
  if (SameName(value, "Stapler"))
    return "Stapler";
  if (value.size() > 7 && SameName(value.substr(0, 7), "Mailbox")) {
    std::string number = value.substr(7);
    number.erase(0, number.find_first_not_of(' '));
    return "Mailbox " + number;
  }
  return value;
}

// The options of the job into *settings and the sheet's options into *sheet; kRefused with
// *message for an unknown option or value.
JobStatus ReadOptions(const std::vector<std::pair<std::string, std::string>>& options,
                      JobSettings* settings,
                      std::map<std::string, std::string>* sheet,
                      std::optional<std::string>* ranges,
                      bool* orientation_given,
                      std::string* message) {
  std::vector<std::uint8_t> record(sizeof(DEVMODEW), 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(record.data());
  dm->dmSpecVersion = 0x0401;
  dm->dmSize = sizeof(DEVMODEW);
  const std::u16string device = u"velpdf";
  std::memcpy(dm->dmDeviceName, device.data(), device.size() * 2);
  // Colour unless the user asks for grey (a monochrome model prints grey either way).
  dm->dmFields |= DM_COLOR;
  dm->dmColor = 2;
  auto refuse = [&](const std::string& text) {
    *message = text;
    return JobStatus::kRefused;
  };
  for (const auto& [key, value] : options) {
    if (auto choice = ChoiceOptions().find(key); choice != ChoiceOptions().end()) {
      if (std::find(choice->second.begin(), choice->second.end(), value) == choice->second.end()) {
        std::string list;
        for (const std::string& v : choice->second)
          list += (list.empty() ? "" : ", ") + v;
        return refuse(key + " takes " + list);
      }
      if ((key == "page-border" || key == "staple") && (value == "none" || value == "false")) {
        sheet->erase(key);
        continue;
      }
      (*sheet)[key] = value;
      if ((key == "number-up" && value != "1") || (key == "booklet" && value != "none")) {
        settings->one_paper = settings->upright = true;
      }
    } else if (key == "copies") {
      auto n = Number(value, 1, 9999);
      if (!n)
        return refuse("copies takes 1 to 9999");
      dm->dmFields |= DM_COPIES;
      dm->dmCopies = static_cast<SHORT>(*n);
      settings->copies = static_cast<int>(*n);
    } else if (key == "collate") {
      if (value != "true" && value != "false")
        return refuse("collate takes true or false");
      dm->dmFields |= DM_COLLATE;
      dm->dmCollate = value == "true" ? 1 : 0;
    } else if (key == "media") {
      settings->media = PaperByName(value);
      if (!settings->media)
        return refuse("media " + value + " is no paper name nor Custom.WxH size");
    } else if (key == "orientation-requested") {
      if (value == "5" || value == "6") {
        // The driver turns a document a quarter one way: the sheet's Rotated landscape would be
        // reverse landscape, but the pages' own placement here does not turn with it.
        return refuse(std::string(value == "5" ? "reverse landscape" : "reverse portrait") +
                      " (orientation-requested=" + value +
                      ") cannot be printed: this driver turns pages only one way; ask for " +
                      (value == "5" ? "landscape (orientation-requested=4)"
                                    : "portrait (orientation-requested=3)") +
                      " and turn the paper");
      }
      if (value != "3" && value != "4") {
        return refuse("orientation-requested takes 3 (portrait) or 4 (landscape)");
      }
      settings->landscape = value == "4";
      *orientation_given = true;
    } else if (key == "print-color-mode") {
      if (value != "color" && value != "monochrome") {
        return refuse("print-color-mode takes color or monochrome");
      }
      dm->dmColor = value == "color" ? 2 : 1;
    } else if (key == "print-scaling") {
      auto scaling = ScalingByName(value);
      if (!scaling) return refuse("print-scaling takes auto, fit, fill or none");
      settings->scaling = *scaling;
    } else if (key == "fit-to-page") {
      if (value != "true" && value != "false")
        return refuse("fit-to-page takes true or false");
      settings->fit_to_page = value == "true";
    } else if (key == "scaling") {
      if (!Number(value, 25, 400))
        return refuse("scaling takes a percentage of 25 to 400");
      (*sheet)[key] = value;
    } else if (key == "InputSlot") {
      (*sheet)[key] = SheetSource(value);
    } else if (key == "OutputBin") {
      (*sheet)[key] = SheetBin(value);
    } else if (key == "watermark" || key == "MediaType" || key == "job-retention-name") {
      (*sheet)[key] = value;
    } else if (key == "job-retention-pin") {
      if (value.empty() || value.size() > 4 ||
          value.find_first_not_of("0123456789") != std::string::npos) {
        return refuse("job-retention-pin takes one to four digits");
      }
      (*sheet)[key] = value;
    } else if (key == "page-ranges") {
      *ranges = value;
    } else if (key == "page-set") {
      if (value != "all" && value != "odd" && value != "even") {
        return refuse("page-set takes all, odd or even");
      }
      settings->page_set = value == "odd"    ? PageSet::kOdd
                           : value == "even" ? PageSet::kEven
                                             : PageSet::kAll;
    } else if (key == "outputorder") {
      if (value != "normal" && value != "reverse") {
        return refuse("outputorder takes normal or reverse");
      }
      settings->reverse = value == "reverse";
    } else if (key == "natural-scaling") {
      // The page at a percentage of its own size: the driver's scaling on its Effects tab.
      if (!Number(value, 25, 400)) {
        return refuse("natural-scaling takes a percentage of 25 to 400 (the driver's scaling)");
      }
      if (value != "100") (*sheet)["scaling"] = value;
    } else if (key == "mirror") {
      if (value == "true") {
        return refuse("mirrored printing (mirror=true) is not offered by this driver");
      }
      if (value != "false") return refuse("mirror takes true or false");
    } else if (key == "page-label") {
      if (!value.empty()) {
        return refuse("page labels (page-label) are not printed by this driver; a watermark "
                      "(watermark=NAME) prints a text on every page");
      }
    } else {
      return refuse("unknown option " + key);
    }
  }
  if ((sheet->count("job-retention-name") != 0 || sheet->count("job-retention-pin") != 0) &&
      (sheet->count("job-retention") == 0 || sheet->at("job-retention") == "off")) {
    return refuse("job-retention-name and job-retention-pin go with job-retention");
  }
  settings->devmode = std::move(record);
  return JobStatus::kDone;
}

}  // namespace

std::optional<std::vector<std::pair<std::string, std::string>>> ParseOptions(std::string_view text,
                                                                             std::string* problem) {
  vocabulary::OptionWords read = vocabulary::ReadOptionWords(text);
  if (!read.problem.empty()) {
    *problem = read.problem;
    return std::nullopt;
  }
  std::vector<std::pair<std::string, std::string>> options;
  for (vocabulary::OptionWord& word : read.words) {
    options.emplace_back(std::move(word.name), word.bare ? "true" : std::move(word.value));
  }
  return options;
}

std::vector<int> SidesInOrder(const std::vector<int>& pages, int per_side, PageSet set,
                              bool reverse) {
  const std::size_t size = static_cast<std::size_t>(std::max(per_side, 1));
  std::vector<std::vector<int>> sides;
  for (std::size_t i = 0; i < pages.size(); i += size) {
    const std::size_t side = i / size + 1;  // counted from 1
    if ((set == PageSet::kOdd && side % 2 == 0) || (set == PageSet::kEven && side % 2 == 1)) {
      continue;
    }
    sides.emplace_back(pages.begin() + static_cast<std::ptrdiff_t>(i),
                       pages.begin() + static_cast<std::ptrdiff_t>(std::min(i + size, pages.size())));
  }
  if (reverse) std::reverse(sides.begin(), sides.end());
  std::vector<int> ordered;
  for (const std::vector<int>& side : sides) ordered.insert(ordered.end(), side.begin(), side.end());
  return ordered;
}

bool MostlyLandscape(const std::vector<std::optional<Box>>& boxes) {
  int landscape = 0;
  int portrait = 0;
  for (const auto& box : boxes) {
    if (box) {
      (Landscape(*box) ? landscape : portrait) += 1;
    }
  }
  return landscape > portrait;
}

JobStatus SetUpPrinter(const PrinterModules& printer, std::string* message) {
  std::error_code error;
  std::filesystem::create_directories(
      platform::MapPlatformPath("\\SystemRoot\\System32\\Spool\\Printers"), error);
  platform::print::UseDriverFolder(std::filesystem::path(printer.velui).parent_path().string());
  platform::print::PrinterChoice choice;
  choice.name = platform::ToUtf16(printer.name);
  choice.model = u"vel-laser";
  choice.port = u"LPT1:";
  choice.data_file = platform::ToUtf16(printer.data_file);
  choice.render_module = platform::print::DriverFolderName(printer.velgr);
  choice.config_module = platform::print::DriverFolderName(printer.velui);
  if (!platform::print::PreparePrinter(choice, message)) {
    return JobStatus::kNoDriver;
  }
  return JobStatus::kDone;
}

void ReadBoxes(JobSettings& settings, PdfDocument& document, std::size_t count) {
  count = std::min(count, settings.pages.size());
  settings.unreadable.resize(settings.pages.size());
  for (std::size_t i = settings.boxes.size(); i < count; ++i) {
    settings.boxes.push_back(document.PageBox(settings.pages[i], &settings.unreadable[i]));
  }
}

Paper PagePaper(const JobSettings& settings, std::size_t i, bool* fits) {
  if (fits != nullptr) *fits = true;
  if (settings.one_paper) {
    return settings.paper;
  }
  if (settings.media)
    return *settings.media;
  if (i >= settings.boxes.size() || !settings.boxes[i])
    return StandardPapers().front();
  const Box& box = *settings.boxes[i];
  return PaperForPage(box.right - box.left, box.bottom - box.top, fits);
}

std::vector<std::uint8_t> PageDevmode(const JobSettings& settings, const Paper& paper) {
  std::vector<std::uint8_t> record = settings.devmode;
  auto* dm = reinterpret_cast<DEVMODEW*>(record.data());
  dm->dmFields |= DM_ORIENTATION;
  dm->dmOrientation = settings.landscape ? 2 : 1;
  if (paper.id == kCustomPaper) {
    // The user's custom size: the sheet saved it as a custom paper and chose it.
    return record;
  }
  dm->dmFields |= DM_PAPERSIZE;
  // The paper number names the paper; a form name of an earlier paper would contradict it.
  dm->dmFields &= ~DM_FORMNAME;
  std::memset(dm->dmFormName, 0, sizeof dm->dmFormName);
  dm->dmPaperSize = static_cast<SHORT>(paper.id);
  return record;
}

JobStatus MakeJobSettings(const PrinterModules& printer,
                          const std::string& options,
                          PdfDocument& document,
                          JobSettings* settings,
                          std::string* message) {
  std::string problem;
  auto pairs = ParseOptions(options, &problem);
  if (!pairs) {
    *message = problem;
    return JobStatus::kRefused;
  }
  auto accessories = vocabulary::InstalledAccessories(printer.installed, &problem);
  if (!accessories) {
    *message = problem;
    return JobStatus::kRefused;
  }
  JobSettings job;
  std::map<std::string, std::string> sheet_options;
  std::optional<std::string> ranges;
  bool orientation_given = false;
  if (const JobStatus status =
          ReadOptions(*pairs, &job, &sheet_options, &ranges, &orientation_given, message);
      status != JobStatus::kDone) {
    return status;
  }
  if (ranges) {
    auto chosen = vocabulary::PageRanges(*ranges, document.PageCount());
    if (!chosen) {
      *message = "page-ranges takes ranges such as 1-3,7,9-";
      return JobStatus::kRefused;
    }
    // Pages past the end are no pages: a range wholly past it chooses nothing, a job that
    // prints no page (as the print system takes an empty selection), not a failed one.
    if (chosen->empty()) {
      *message = "page-ranges " + *ranges + " names no page of the document's " +
                 std::to_string(document.PageCount()) + "; nothing is printed";
    }
    job.pages = *chosen;
  } else {
    for (int i = 0; i < document.PageCount(); ++i)
      job.pages.push_back(i);
  }
  // Every other side, or the sides last first: chosen here, before the driver lays pages out
  // n-up, by the sides they will make. A booklet's and a two-sided job's sides are the
  // driver's to pair: page-set and a reversed order are refused with them.
  if (!job.pages.empty() && (job.page_set != PageSet::kAll || job.reverse)) {
    const char* what = job.page_set != PageSet::kAll ? "printing every other side (page-set)"
                                                     : "printing the last side first (outputorder=reverse)";
    if (sheet_options.count("booklet") != 0 && sheet_options["booklet"] != "none") {
      *message = std::string(what) + " cannot be combined with booklet printing, whose sheets "
                 "the driver folds in order";
      return JobStatus::kRefused;
    }
    if (sheet_options.count("sides") != 0 && sheet_options["sides"] != "one-sided") {
      *message = std::string(what) + " cannot be combined with two-sided printing, whose "
                 "sides the driver pairs on its sheets";
      return JobStatus::kRefused;
    }
    const int per_side =
        sheet_options.count("number-up") != 0 ? std::atoi(sheet_options["number-up"].c_str()) : 1;
    job.pages = SidesInOrder(job.pages, per_side, job.page_set, job.reverse);
    if (job.pages.empty()) {
      *message = "page-set=even chooses no side of a job of one side; nothing is printed";
    }
  }
  // The pages' boxes are read as the job needs them, so that a long job's first sheet does not
  // wait for its last page: here the first page's (the job's paper), and every page's only
  // where the job's orientation is that of most of its pages.
  job.unreadable.resize(job.pages.size());
  ReadBoxes(job, document, 1);
  // Several pages to a sheet: the sheet's cells take the orientation of most of the pages, so
  // that the driver turns the cells of landscape pages as it does for a landscape document and
  // every page reads upright in order.
  if (job.upright && !orientation_given) {
    ReadBoxes(job, document, job.pages.size());
    job.landscape = MostlyLandscape(job.boxes);
  }
  // Landscape asked for: the driver turns its landscape surface onto the paper, so the pages go
  // on that surface as they are (a portrait page scaled down to fit, never turned itself: a turn
  // of its own would undo the landscape, or put the page upside down).
  if (orientation_given && job.landscape) {
    job.upright = true;
  }
  // The job's paper: the user's, else the paper that holds its first page. Fitted to the page,
  // the job's paper is the document's and the user's paper is the one it prints on.
  if (job.media && !job.fit_to_page) {
    job.paper = *job.media;
  } else if (!job.boxes.empty() && job.boxes.front()) {
    const Box& box = *job.boxes.front();
    job.paper = PaperForPage(box.right - box.left, box.bottom - box.top);
  } else {
    job.paper = StandardPapers().front();
  }
  const bool custom = job.media && job.media->id == kCustomPaper;
  std::string custom_name;
  if (custom) {
    // The sheet's name of the custom paper: its size as the user wrote it.
    custom_name = job.media->name.substr(7, 31);
  }
  if (job.fit_to_page) {
    sheet_options["fit-to-page"] =
        custom ? custom_name : SheetPaperName(job.media ? *job.media : StandardPapers().front());
    job.one_paper = true;
  }

  velpdf::SheetJob sheet;
  sheet.printer = printer.name;
  sheet.data_file = printer.data_file;
  sheet.velui = printer.velui;
  sheet.velres = printer.velres;
  sheet.velgr = printer.velgr;
  sheet.installed = printer.installed;
  if (const JobStatus status = velpdf::ConfigureAccessories(sheet, *accessories, message);
      status != JobStatus::kDone) {
    return status;
  }
  if (custom) {
    // A custom size prints on a custom paper saved on the Paper tab, in the range the printer
    // takes.
    sheet.custom_name = custom_name;
    sheet.custom_width = static_cast<int>(std::lround(job.media->width / 72 * 100));
    sheet.custom_height = static_cast<int>(std::lround(job.media->height / 72 * 100));
    int min_width = 0, min_height = 0, max_width = 0, max_height = 0;
    if (!velpdf::CustomSizeRange(sheet, &min_width, &min_height, &max_width, &max_height)) {
      *message = "the printer takes no custom paper size";
      return JobStatus::kRefused;
    }
    if (sheet.custom_width < min_width || sheet.custom_height < min_height ||
        sheet.custom_width > max_width || sheet.custom_height > max_height) {
      auto inches = [](int hundredths) {
        std::string text = std::to_string(hundredths / 100);
        if (hundredths % 100 != 0) {
          text += "." + std::to_string(hundredths % 100 / 10);
          if (hundredths % 10 != 0) text += std::to_string(hundredths % 10);
        }
        return text;
      };
      *message = "media " + job.media->name + " is outside the printer's custom sizes, " +
                 inches(min_width) + "x" + inches(min_height) + " to " + inches(max_width) + "x" +
                 inches(max_height) + " in";
      return JobStatus::kRefused;
    }
  }
  std::vector<std::uint8_t> devmode = PageDevmode(job, job.paper);
  if (!sheet_options.empty() || custom) {
    sheet.public_devmode = devmode;
    sheet.options = sheet_options;
    sheet.paper = job.paper.id == kCustomPaper ? std::string() : SheetPaperName(job.paper);
    if (const JobStatus status = velpdf::SettingsFromSheet(sheet, &devmode, message);
        status != JobStatus::kDone) {
      return status;
    }
  }
  job.devmode = std::move(devmode);
  *settings = std::move(job);
  return JobStatus::kDone;
}

}  // namespace vel::pdfin
