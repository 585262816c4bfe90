// A print request made into the printer's accessories and the job's DEVMODE.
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
#include "platform/win32/sysinfo.h"
#include "platform/win32/winspool.h"
#include "tools/velpdf/PdfDocument.h"
#include "tools/velpdf/SheetSettings.h"
#include "tools/vocabulary/Names.h"
#include "tools/vocabulary/PageRanges.h"
#include "tools/vocabulary/Papers.h"
#include "tools/vocabulary/PjlNames.h"

namespace vel::velpdf {

using pdfin::kCustomPaper;
using pdfin::PaperForPage;
using pdfin::StandardPapers;

namespace {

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

// The job's DEVMODE before the sheet runs: the public fields the request sets outside it.
std::vector<std::uint8_t> PublicDevmode(const vocabulary::PrintRequest& request) {
  std::vector<std::uint8_t> record(sizeof(DEVMODEW), 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(record.data());
  dm->dmSpecVersion = 0x0401;
  dm->dmSize = sizeof(DEVMODEW);
  const std::u16string device = u"velpdf";
  std::memcpy(dm->dmDeviceName, device.data(), device.size() * 2);
  // The colour the user asks for; else the model's own (its sheet's default: grey for a model
  // without colour), so that the job is sent as the PPD and the sheets say the printer prints.
  if (request.color) {
    dm->dmFields |= DM_COLOR;
    dm->dmColor = *request.color == vocabulary::ColorMode::kMonochrome ? 1 : 2;
  }
  if (request.said.count("copies") != 0 || request.copies != 1) {
    dm->dmFields |= DM_COPIES;
    dm->dmCopies = static_cast<SHORT>(request.copies);
  }
  if (request.collate) {
    dm->dmFields |= DM_COLLATE;
    dm->dmCollate = *request.collate ? 1 : 0;
  }
  return record;
}

// Whether the request asks for anything of the document sheet.
bool NeedsSheet(const vocabulary::PrintRequest& request) {
  using namespace vocabulary;
  return request.sides != Sides::kOneSided || request.number_up != 1 ||
         request.page_border != PageBorder::kNone || request.booklet != Booklet::kNone ||
         request.staple || (request.quality && *request.quality != Quality::kNormal) ||
         request.scaling != 100 || !request.watermark.empty() || !request.source.empty() ||
         !request.media_type.empty() || !request.bin.empty() ||
         request.retention != Retention::kOff;
}

}  // namespace

std::vector<std::vector<int>> SheetsInOrder(const std::vector<int>& pages, int per_side,
                                            bool two_sided, PageSet set, bool reverse) {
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
  // Reversed, the sides print last first; two-sided, an odd count of them starts on a blank
  // side, so that the sides of each sheet stay on one sheet (its back printed first).
  if (reverse) {
    std::reverse(sides.begin(), sides.end());
    if (two_sided && sides.size() % 2 == 1) {
      sides.insert(sides.begin(), std::vector<int>(size, kBlankPage));
    }
  }
  const std::size_t per_sheet = two_sided ? 2 : 1;
  std::vector<std::vector<int>> sheets;
  for (std::size_t k = 0; k < sides.size(); ++k) {
    if (k % per_sheet == 0) sheets.emplace_back();
    sheets.back().insert(sheets.back().end(), sides[k].begin(), sides[k].end());
    // A short front (reversed, the job's last side) is made whole with blank cells: its back
    // starts a side of its own.
    if (k % per_sheet == 0 && k + 1 < sides.size() && per_sheet == 2) {
      sheets.back().resize(size, kBlankPage);
    }
  }
  std::vector<std::vector<int>> runs;
  bool open = false;  // the last run takes more sheets
  for (const std::vector<int>& sheet : sheets) {
    if (!open) runs.emplace_back();
    runs.back().insert(runs.back().end(), sheet.begin(), sheet.end());
    open = sheet.size() == size * per_sheet;
  }
  return runs;
}

std::vector<int> BookletInReverse(const std::vector<int>& pages) {
  std::vector<int> padded = pages;
  while (padded.size() % 4 != 0) padded.push_back(kBlankPage);
  // The driver's sheet j (from 0, of k) holds pages 2j, 2j+1 of the first half and their
  // partners of the second half: the pairs of each half reversed reverse the sheets.
  const std::size_t half = padded.size() / 2;
  std::vector<int> out;
  for (std::size_t start : {std::size_t{0}, half}) {
    for (std::size_t pair = half / 2; pair-- > 0;) {
      out.push_back(padded[start + 2 * pair]);
      out.push_back(padded[start + 2 * pair + 1]);
    }
  }
  return out;
}

vocabulary::NumberUpLayout SeenLayout(vocabulary::NumberUpLayout layout, bool half_turn,
                                      bool mirror) {
  using L = vocabulary::NumberUpLayout;
  // Mirrored, a line's way along runs the other way; turned a half turn, both ways do.
  auto across = [](L l) {
    switch (l) {
      case L::kLrtb: return L::kRltb;
      case L::kRltb: return L::kLrtb;
      case L::kLrbt: return L::kRlbt;
      case L::kRlbt: return L::kLrbt;
      case L::kTblr: return L::kTbrl;
      case L::kTbrl: return L::kTblr;
      case L::kBtlr: return L::kBtrl;
      case L::kBtrl: return L::kBtlr;
    }
    return l;
  };
  auto down = [](L l) {
    switch (l) {
      case L::kLrtb: return L::kLrbt;
      case L::kLrbt: return L::kLrtb;
      case L::kRltb: return L::kRlbt;
      case L::kRlbt: return L::kRltb;
      case L::kTblr: return L::kBtlr;
      case L::kBtlr: return L::kTblr;
      case L::kTbrl: return L::kBtrl;
      case L::kBtrl: return L::kTbrl;
    }
    return l;
  };
  if (half_turn != mirror) layout = across(layout);
  if (half_turn) layout = down(layout);
  return layout;
}

vocabulary::NumberUpLayout DriverLayout(vocabulary::NumberUpLayout layout) {
  using L = vocabulary::NumberUpLayout;
  switch (layout) {
    case L::kLrbt: return L::kLrtb;
    case L::kRlbt: return L::kRltb;
    case L::kBtlr: return L::kTblr;
    case L::kBtrl: return L::kTbrl;
    default: return layout;
  }
}

std::vector<int> PagesInCells(const std::vector<int>& pages, int per_side, int rows,
                              vocabulary::NumberUpLayout layout) {
  using L = vocabulary::NumberUpLayout;
  if (per_side <= 1 || rows <= 0 || DriverLayout(layout) == layout) return pages;
  const int columns = (per_side + rows - 1) / rows;
  // The driver fills line after line from the top; these layouts fill them from the bottom: the
  // page of the driver's cell j is the page the layout puts in that cell.
  const bool by_rows = layout == L::kLrbt || layout == L::kRlbt;
  std::vector<int> out;
  const std::size_t size = static_cast<std::size_t>(per_side);
  for (std::size_t first = 0; first < pages.size(); first += size) {
    const std::size_t count = std::min(size, pages.size() - first);
    for (int j = 0; j < per_side; ++j) {
      const int i = by_rows ? (rows - 1 - j / columns) * columns + j % columns
                            : (j / rows) * rows + (rows - 1 - j % rows);
      out.push_back(i >= 0 && static_cast<std::size_t>(i) < count
                        ? pages[first + static_cast<std::size_t>(i)]
                        : kBlankPage);
    }
    // The last side ends at its last page that prints: no blank cells past it.
    while (!out.empty() && out.back() == kBlankPage) out.pop_back();
  }
  return out;
}

int LandscapeVote(const std::optional<Box>& box) {
  if (!box) return 0;
  return Landscape(*box) ? 1 : -1;
}

bool MostlyLandscape(const std::vector<std::optional<Box>>& boxes) {
  int lead = 0;  // landscape pages more than portrait ones
  for (const auto& box : boxes) lead += LandscapeVote(box);
  return lead > 0;
}

bool PageBoxes::AnyReadable() const {
  return std::any_of(pages_.begin(), pages_.end(), [](const Page& page) { return page.box; });
}

void PageBoxes::Add(std::optional<Box> box, std::string problem) {
  pages_.push_back(Page{box, std::move(problem)});
}

void PageBoxes::MoveTo(std::size_t first) {
  if (first < first_ || first >= End()) {
    pages_.clear();
    first_ = first;
    return;
  }
  pages_.erase(pages_.begin(), pages_.begin() + static_cast<std::ptrdiff_t>(first - first_));
  first_ = first;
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

namespace {

// Printed page i's box, or why it cannot be read.
std::optional<Box> BoxOf(const JobSettings& settings, pdfin::PdfDocument& document,
                         std::size_t i, std::string* problem) {
  // A blank cell: the job's paper, which nothing is drawn on.
  if (settings.pages[i] == kBlankPage) {
    return Box{0, 0, settings.paper.width, settings.paper.height};
  }
  return document.PageBox(settings.pages[i], problem);
}

}  // namespace

void ReadBoxes(JobSettings& settings, pdfin::PdfDocument& document, std::size_t first,
               std::size_t end) {
  end = std::min(end, settings.pages.size());
  settings.boxes.MoveTo(first);
  for (std::size_t i = settings.boxes.End(); i < end; ++i) {
    std::string problem;
    std::optional<Box> box = BoxOf(settings, document, i, &problem);
    settings.boxes.Add(box, std::move(problem));
  }
}

Paper PagePaper(const JobSettings& settings, std::size_t i, bool* fits) {
  if (fits != nullptr) *fits = true;
  if (settings.one_paper) {
    return settings.paper;
  }
  if (settings.media)
    return *settings.media;
  if (!settings.boxes.Has(i) || !settings.boxes.At(i))
    return StandardPapers().front();
  const Box& box = *settings.boxes.At(i);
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
                          const vocabulary::PrintRequest& request,
                          pdfin::PdfDocument& document,
                          JobSettings* settings,
                          std::string* message) {
  std::string problem;
  auto accessories = vocabulary::InstalledAccessories(request.installed, &problem);
  if (!accessories) {
    *message = problem;
    return JobStatus::kRefused;
  }
  JobSettings job;
  job.devmode = PublicDevmode(request);
  if (!request.media.empty()) {
    job.media = pdfin::PaperByName(request.media);
    if (!job.media) {
      *message = "media " + request.media + " is no paper name nor Custom.WxH size";
      return JobStatus::kRefused;
    }
  }
  const bool orientation_given = request.orientation.has_value();
  job.landscape = request.orientation == vocabulary::Orientation::kLandscape ||
                  request.orientation == vocabulary::Orientation::kReverseLandscape;
  job.one_paper = job.upright =
      request.number_up != 1 || request.booklet != vocabulary::Booklet::kNone;
  job.scaling = request.print_scaling;
  job.natural = request.natural_scaling / 100.0;
  job.position = request.position;
  job.margins = request.margins;
  job.fit_to_page = request.fit_to_page;
  job.copies = request.copies;
  job.page_set = request.page_set;
  job.reverse = request.reverse;
  const std::optional<std::string>& ranges = request.page_ranges;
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
  // Every other side, or the sheets last first: chosen here, before the driver lays pages out
  // n-up, by the sides they will make. A booklet's sheets are the driver's to make: in reverse,
  // its pages go to the driver in the order that reverses them; every other side of a booklet
  // is refused.
  const bool booklet = request.booklet != vocabulary::Booklet::kNone;
  const bool two_sided = request.sides != vocabulary::Sides::kOneSided;
  std::vector<std::vector<int>> runs{job.pages};
  if (!job.pages.empty() && booklet && job.page_set != PageSet::kAll) {
    *message = "printing every other side (page-set) cannot be combined with booklet printing, "
               "whose sheets the driver folds in order";
    return JobStatus::kRefused;
  }
  if (!job.pages.empty() && booklet && job.reverse) {
    runs = {BookletInReverse(job.pages)};
  } else if (!job.pages.empty() && (job.page_set != PageSet::kAll || job.reverse)) {
    runs = SheetsInOrder(job.pages, request.number_up, two_sided, job.page_set, job.reverse);
    if (runs.empty()) {
      *message = "page-set=even chooses no side of a job of one side; nothing is printed";
    }
  }
  job.half_turn = request.orientation == vocabulary::Orientation::kReverseLandscape ||
                  request.orientation == vocabulary::Orientation::kReversePortrait;
  job.mirror = request.mirror;
  job.per_side = booklet ? 2 : std::max(request.number_up, 1);
  job.two_sided = two_sided || booklet;
  job.booklet = booklet;
  auto flatten = [&job](const std::vector<std::vector<int>>& from) {
    job.pages.clear();
    job.breaks.clear();
    for (const std::vector<int>& run : from) {
      if (run.empty()) continue;
      if (!job.pages.empty()) job.breaks.push_back(job.pages.size());
      job.pages.insert(job.pages.end(), run.begin(), run.end());
    }
  };
  flatten(runs);
  // The pages' boxes are read as the job needs them, so that a long job's first sheet does not
  // wait for its last page: here the first page's (the job's paper), and every page's only
  // where the job's orientation is that of most of its pages.
  ReadBoxes(job, document, 0, 1);
  // Several pages to a sheet: the sheet's cells take the orientation of most of the pages, so
  // that the driver turns the cells of landscape pages as it does for a landscape document and
  // every page reads upright in order. Each page has its say as it is read; none is kept.
  if (job.upright && !orientation_given) {
    int lead = 0;
    for (std::size_t i = 0; i < job.pages.size(); ++i) {
      std::string problem;
      lead += LandscapeVote(job.boxes.Has(i) ? job.boxes.At(i)
                                             : BoxOf(job, document, i, &problem));
    }
    job.landscape = lead > 0;
  }
  // Landscape asked for: the driver turns its landscape surface onto the paper, so the pages go
  // on that surface as they are (a portrait page scaled down to fit, never turned itself: a turn
  // of its own would undo the landscape, or put the page upside down).
  if (orientation_given && job.landscape) {
    job.upright = true;
  }
  // The job's paper: the user's, else the paper that holds its first page (a blank side or
  // cell before it has none of its own). Fitted to the page, the job's paper is the document's
  // and the user's paper is the one it prints on.
  const auto first_page = std::find_if(job.pages.begin(), job.pages.end(),
                                       [](int page) { return page != kBlankPage; });
  std::string first_problem;
  const std::optional<Box> first_box =
      first_page == job.pages.end() ? std::nullopt
      : first_page == job.pages.begin() && job.boxes.Has(0)
          ? job.boxes.At(0)
          : document.PageBox(*first_page, &first_problem);
  if (job.media && !job.fit_to_page) {
    job.paper = *job.media;
  } else if (first_box) {
    const Box& box = *first_box;
    job.paper = PaperForPage(box.right - box.left, box.bottom - box.top);
  } else {
    job.paper = StandardPapers().front();
  }
  // A blank read before the job's paper was known takes it now.
  if (!job.pages.empty() && job.pages.front() == kBlankPage) {
    job.boxes = PageBoxes();
    ReadBoxes(job, document, 0, 1);
  }
  // Pages in the cells of a layout the driver does not do itself: its own layout of the lines
  // the same way along, the pages placed anew. The lines are those of the driver's grid, which
  // turns the sheet so that its cells have the pages' shape: a square grid, or of a grid of r by
  // k (r the whole root of the count) k lines of r pages where the job is landscape, else r
  // lines.
  // The sheet turned or mirrored whole, as the print system turns and mirrors each side: its
  // cells too, so that the layout is the one of the pages as they then read.
  const vocabulary::NumberUpLayout layout =
      SeenLayout(request.number_up_layout, job.half_turn, job.mirror);
  if (request.number_up > 1 && DriverLayout(layout) != layout && !job.pages.empty()) {
    int root = 1;
    while ((root + 1) * (root + 1) <= request.number_up) ++root;
    const int lines = (request.number_up + root - 1) / root;
    for (std::vector<int>& run : runs) {
      run = PagesInCells(run, request.number_up, job.landscape ? lines : root, layout);
    }
    flatten(runs);
    job.boxes = PageBoxes();
    ReadBoxes(job, document, 0, 1);
  }
  const bool custom = job.media && job.media->id == kCustomPaper;
  std::string custom_name;
  std::string fit_paper;  // the paper the document's paper is fitted onto
  if (custom) {
    // The sheet's name of the custom paper: its size as the user wrote it.
    custom_name = job.media->name.substr(7, 31);
  }
  if (job.fit_to_page) {
    fit_paper =
        custom ? custom_name : SheetPaperName(job.media ? *job.media : StandardPapers().front());
    job.one_paper = true;
  }

  // The job's user is the platform's user while the sheets run, as the one who prints is on the
  // platform: a retained job's name on the printer is the user's unless the request names one.
  // PJL takes printable ASCII, made as job titles are.
  platform::SetUserName(request.user.empty()
                            ? std::u16string(u"User")
                            : platform::ToUtf16(vocabulary::PjlJobName(request.user)));
  SheetJob sheet;
  sheet.printer = printer.name;
  sheet.data_file = printer.data_file;
  sheet.velui = printer.velui;
  sheet.velres = printer.velres;
  sheet.velgr = printer.velgr;
  sheet.request = request;
  sheet.request.number_up_layout = DriverLayout(layout);
  // The driver frames every cell it is given, a blank one too: where a side has blank cells,
  // the job draws the frames of its pages itself (PageFrame), and the driver none.
  job.own_borders = request.page_border != vocabulary::PageBorder::kNone &&
                    request.number_up > 1 &&
                    std::find(job.pages.begin(), job.pages.end(), kBlankPage) != job.pages.end();
  if (job.own_borders) sheet.request.page_border = vocabulary::PageBorder::kNone;
  sheet.fit_paper = fit_paper;
  if (const JobStatus status = ConfigureAccessories(sheet, *accessories, message);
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
    if (!CustomSizeRange(sheet, &min_width, &min_height, &max_width, &max_height)) {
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
  if (NeedsSheet(request) || job.fit_to_page || custom) {
    sheet.public_devmode = devmode;
    sheet.paper = job.paper.id == kCustomPaper ? std::string() : SheetPaperName(job.paper);
    if (const JobStatus status = SettingsFromSheet(sheet, &devmode, message);
        status != JobStatus::kDone) {
      return status;
    }
  }
  job.devmode = std::move(devmode);
  *settings = std::move(job);
  return JobStatus::kDone;
}

}  // namespace vel::velpdf
