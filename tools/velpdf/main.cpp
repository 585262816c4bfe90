// velpdf: prints a PDF through a printer driver module with the driver's options. See --help.
//
// velpdf links MuPDF and is therefore under the GNU AGPL.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "VelTargetPaths.h"
#include "platform/CallLog.h"
#include "platform/PathMap.h"
#include "platform/WideText.h"
#include "platform/engine/DriverHost.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/EngineFonts.h"
#include "platform/print/PrintDc.h"
#include "platform/print/PrinterSetup.h"
#include "platform/spooler/PrinterStore.h"
#include "tools/velpdf/EngineSink.h"
#include "tools/velpdf/PageSetup.h"
#include "tools/velpdf/PdfDocument.h"
#include "tools/velpdf/SheetSettings.h"
#include "tools/velpdf/Velpdf.h"

namespace {

using namespace vel;
using vel::platform::engine::DeviceContext;
using vel::platform::engine::DriverHost;

constexpr int kPrinted = 0;
constexpr int kDamaged = 1;
constexpr int kUsage = 2;
constexpr int kNoDriver = 3;

constexpr const char* kHelp =
    "usage: velpdf [options] [name=value ...] [FILE.pdf]\n"
    "Prints a PDF (FILE, or standard input) through the printer driver and writes the printer's\n"
    "bytes to -o FILE or to standard output.\n"
    "  -o FILE          the output file (default: standard output)\n"
    "  --data FILE|@NAME  the printer's model: a driver data file, or @pclxl, @postscript\n"
    "                   (default @pclxl)\n"
    "  --driver PATH    the render module (default: the build's velgr)\n"
    "  --password TEXT  the password of an encrypted PDF\n"
    "  -n N             copies (the same as copies=N)\n"
    "  -q               no progress line and no notes on what was left out\n"
    "  --help\n"
    "Options, as print systems name them:\n"
    "  copies=N  collate=true|false\n"
    "  media=NAME (Letter, A4, Legal, ... or Custom.WxH with in, mm, cm or pt)\n"
    "  orientation-requested=3|4 (portrait, landscape)\n"
    "  print-color-mode=color|monochrome  page-ranges=1-3,7\n"
    "The driver's own settings, set on its document sheet, whose rules judge them:\n"
    "  sides=one-sided|two-sided-long-edge|two-sided-short-edge  number-up=1|2|4|6|9|16\n"
    "  number-up-layout=lrtb|tblr|rltb|tbrl  page-border=single  booklet=left|right|none\n"
    "  staple=true  print-quality=3|4|5  fit-to-page=true (the document's paper onto media=)\n"
    "  scaling=PERCENT  watermark=NAME  InputSlot=NAME (Tray2 or \"Tray 2\")  MediaType=NAME\n"
    "  OutputBin=Top|Left|NAME\n"
    "exit status: 0 printed, 1 a damaged PDF printed in part (the pages left out are named),\n"
    "2 usage, a refused option or a PDF that cannot print (nothing is written), 3 the driver\n"
    "could not be loaded\n";

struct Request {
  std::string input;
  std::string output;
  std::string data = "@pclxl";
  std::string driver;
  std::string password;
  bool quiet = false;
  std::map<std::string, std::string> options;
};

int Refuse(const std::string& message) {
  std::cerr << "velpdf: " << message << "\n";
  return kUsage;
}

std::optional<long> Number(const std::string& text, long low, long high) {
  char* end = nullptr;
  long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || n < low || n > high) {
    return std::nullopt;
  }
  return n;
}

// Page ranges "1-3,7,9-" as a set of 0-based page numbers within `pages`.
std::optional<std::vector<int>> PageRanges(const std::string& text, int pages) {
  std::vector<int> chosen;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    const std::size_t dash = part.find('-');
    std::optional<long> first, last;
    if (dash == std::string::npos) {
      first = last = Number(part, 1, 1000000);
    } else {
      first = dash == 0 ? 1 : Number(part.substr(0, dash), 1, 1000000);
      last = dash + 1 == part.size() ? std::optional<long>(1000000)
                                     : Number(part.substr(dash + 1), 1, 1000000);
    }
    if (!first || !last || *first > *last) {
      return std::nullopt;
    }
    for (long p = *first; p <= std::min<long>(*last, pages); ++p) {
      chosen.push_back(static_cast<int>(p - 1));
    }
  }
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  return chosen;
}

// The DEVMODE of the job: the public fields that the options name.
struct JobSettings {
  std::vector<BYTE> devmode;
  std::optional<pdfin::Paper> media;
  bool landscape = false;
  bool fit_to_page = false;
  bool one_paper = false;  // n-up, booklet or fit-to-page: one paper for the whole job
  std::map<std::string, std::string> sheet;  // the options the driver's sheet sets
};

// The sheet's name of a paper.
std::string SheetPaperName(const pdfin::Paper& paper) {
  static const std::map<std::string, std::string> names = {
      {"Tabloid", "11x17"},           {"B5", "B5 (JIS)"},        {"Env10", "Envelope #10"},
      {"EnvDL", "Envelope DL"},       {"EnvC5", "Envelope C5"},  {"EnvMonarch", "Envelope Monarch"}};
  auto it = names.find(paper.name);
  return it == names.end() ? paper.name : it->second;
}

int MakeSettings(const Request& request, JobSettings* settings) {
  std::vector<BYTE> record(sizeof(DEVMODEW), 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(record.data());
  dm->dmSpecVersion = 0x0401;
  dm->dmSize = sizeof(DEVMODEW);
  const std::u16string device = u"velpdf";
  std::memcpy(dm->dmDeviceName, device.data(), device.size() * 2);
  // Colour unless the user asks for grey (a monochrome model prints grey either way).
  dm->dmFields |= DM_COLOR;
  dm->dmColor = 2;
  for (const auto& [key, value] : request.options) {
    if (key == "copies") {
      auto n = Number(value, 1, 9999);
      if (!n) return Refuse("copies takes 1 to 9999");
      dm->dmFields |= DM_COPIES;
      dm->dmCopies = static_cast<SHORT>(*n);
    } else if (key == "collate") {
      if (value != "true" && value != "false") return Refuse("collate takes true or false");
      dm->dmFields |= DM_COLLATE;
      dm->dmCollate = value == "true" ? 1 : 0;
    } else if (key == "media") {
      settings->media = pdfin::PaperByName(value);
      if (!settings->media) return Refuse("media " + value + " is no paper name nor Custom.WxH size");
    } else if (key == "orientation-requested") {
      if (value != "3" && value != "4") return Refuse("orientation-requested takes 3 (portrait) or 4 (landscape)");
      settings->landscape = value == "4";
    } else if (key == "print-color-mode") {
      if (value != "color" && value != "monochrome") return Refuse("print-color-mode takes color or monochrome");
      dm->dmColor = value == "color" ? 2 : 1;
    } else if (key == "sides") {
      if (value != "one-sided" && value != "two-sided-long-edge" && value != "two-sided-short-edge") {
        return Refuse("sides takes one-sided, two-sided-long-edge or two-sided-short-edge");
      }
      settings->sheet[key] = value;
    } else if (key == "number-up") {
      if (value != "1" && value != "2" && value != "4" && value != "6" && value != "9" && value != "16") {
        return Refuse("number-up takes 1, 2, 4, 6, 9 or 16");
      }
      settings->sheet[key] = value;
      settings->one_paper = settings->one_paper || value != "1";
    } else if (key == "number-up-layout") {
      if (value != "lrtb" && value != "tblr" && value != "rltb" && value != "tbrl") {
        return Refuse("number-up-layout takes lrtb, tblr, rltb or tbrl");
      }
      settings->sheet[key] = value;
    } else if (key == "page-border" || key == "staple") {
      settings->sheet[key] = value;
    } else if (key == "booklet") {
      if (value != "left" && value != "right" && value != "none") return Refuse("booklet takes left, right or none");
      settings->sheet[key] = value;
      settings->one_paper = settings->one_paper || value != "none";
    } else if (key == "fit-to-page") {
      if (value != "true" && value != "false") return Refuse("fit-to-page takes true or false");
      settings->fit_to_page = value == "true";
    } else if (key == "scaling") {
      auto n = Number(value, 25, 400);
      if (!n) return Refuse("scaling takes a percentage of 25 to 400");
      settings->sheet[key] = value;
    } else if (key == "print-quality") {
      if (value != "3" && value != "4" && value != "5") return Refuse("print-quality takes 3, 4 or 5");
      settings->sheet[key] = value;
    } else if (key == "InputSlot") {
      // Print systems' names (Tray2, Auto, Manual) or the sheet's (Tray 2, Auto Select).
      std::string slot = value;
      if (slot.size() > 4 && slot.compare(0, 4, "Tray") == 0 && std::isdigit(static_cast<unsigned char>(slot[4]))) {
        slot.insert(4, " ");
      } else if (slot == "Auto") {
        slot = "Auto Select";
      } else if (slot == "Manual") {
        slot = "Manual Feed";
      }
      settings->sheet[key] = slot;
    } else if (key == "watermark" || key == "MediaType" || key == "OutputBin") {
      settings->sheet[key] = value;
    } else if (key == "job-retention") {
      return Refuse("job-retention is not available yet in velpdf");
    } else if (key != "page-ranges") {
      return Refuse("unknown option " + key);
    }
  }
  settings->devmode = std::move(record);
  return kPrinted;
}

// The DEVMODE of a page: the job's, with the paper and orientation the page prints on.
std::vector<BYTE> PageDevmode(const JobSettings& settings, const pdfin::Paper& paper) {
  std::vector<BYTE> record = settings.devmode;
  auto* dm = reinterpret_cast<DEVMODEW*>(record.data());
  dm->dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
  // The paper number names the paper; a form name of an earlier paper would contradict it.
  dm->dmFields &= ~DM_FORMNAME;
  std::memset(dm->dmFormName, 0, sizeof dm->dmFormName);
  dm->dmPaperSize = static_cast<SHORT>(paper.id);
  dm->dmOrientation = settings.landscape ? 2 : 1;
  if (paper.id == 256) {
    // A custom size, in tenths of a millimetre.
    dm->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    dm->dmPaperWidth = static_cast<SHORT>(std::lround(paper.width / 72 * 254));
    dm->dmPaperLength = static_cast<SHORT>(std::lround(paper.height / 72 * 254));
  }
  return record;
}

std::optional<std::vector<std::uint8_t>> ReadInput(const std::string& name) {
  std::vector<std::uint8_t> bytes;
  if (name.empty() || name == "-") {
    bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return bytes;
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return bytes;
}

std::string DataFile(const std::string& data) {
  if (!data.empty() && data[0] == '@') {
    return (std::filesystem::path(VEL_MODELS_DIR) / (data.substr(1) + ".dat")).string();
  }
  return std::filesystem::absolute(data).string();
}

int Print(const Request& request) {
  JobSettings settings;
  if (int status = MakeSettings(request, &settings); status != kPrinted) {
    return status;
  }
  auto bytes = ReadInput(request.input);
  if (!bytes) {
    return Refuse(request.input + ": cannot read the file");
  }
  pdfin::OpenStatus open_status{};
  std::string reason;
  auto document = pdfin::PdfDocument::Open(std::move(*bytes), request.password, &open_status, &reason);
  const std::string name = request.input.empty() ? "standard input" : request.input;
  if (!document) {
    return Refuse(name + ": " + reason);
  }
  std::vector<int> pages;
  if (auto it = request.options.find("page-ranges"); it != request.options.end()) {
    auto chosen = PageRanges(it->second, document->PageCount());
    if (!chosen) return Refuse("page-ranges takes ranges such as 1-3,7,9-");
    if (chosen->empty()) {
      return Refuse(name + ": page-ranges " + it->second + " names no page of its " +
                    std::to_string(document->PageCount()));
    }
    pages = *chosen;
  } else {
    for (int i = 0; i < document->PageCount(); ++i) pages.push_back(i);
  }
  const std::string data_file = DataFile(request.data);
  if (!std::filesystem::is_regular_file(data_file)) {
    return Refuse("no driver data file " + data_file);
  }

  // Each page's paper: the user's, else the standard paper nearest to the page. Fitted to the
  // page, the job's paper is the document's (nearest to its first page) and the user's paper is
  // the one it prints on.
  std::vector<std::optional<pdfin::Box>> boxes;
  std::vector<std::string> unreadable(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    boxes.push_back(document->PageBox(pages[i], &unreadable[i]));
  }
  auto paper_of = [&](std::size_t i) -> pdfin::Paper {
    if (settings.media && !settings.fit_to_page) return *settings.media;
    if (!boxes[i]) return pdfin::StandardPapers().front();
    return pdfin::NearestPaper(boxes[i]->right - boxes[i]->left, boxes[i]->bottom - boxes[i]->top);
  };
  pdfin::Paper paper = paper_of(0);
  if (settings.fit_to_page) {
    settings.sheet["fit-to-page"] =
        SheetPaperName(settings.media ? *settings.media : pdfin::StandardPapers().front());
    settings.one_paper = true;
  }

  // The printer, as the spooler keeps it, with its output in memory or in the file. Its
  // configuration module (velui, from the driver folder: the folder velui is built in) receives
  // the document events of the job and draws the watermark the job's settings choose.
  std::filesystem::create_directories(
      platform::MapPlatformPath("\\SystemRoot\\System32\\Spool\\Printers"));
  platform::print::UseDriverFolder(std::filesystem::path(VELUI_MODULE).parent_path().string());
  platform::print::PrinterChoice choice;
  choice.name = u"velpdf";
  choice.model = u"vel-laser";
  choice.port = u"LPT1:";
  choice.data_file = platform::ToUtf16(data_file);
  choice.render_module = platform::print::DriverFolderName(request.driver);
  choice.config_module = platform::print::DriverFolderName(VELUI_MODULE);
  std::string problem;
  if (!platform::print::PreparePrinter(choice, &problem)) {
    return Refuse(problem);
  }
  std::vector<BYTE> job_devmode = PageDevmode(settings, paper);
  if (!settings.sheet.empty()) {
    velpdf::SheetJob sheet;
    sheet.printer = "velpdf";
    sheet.data_file = data_file;
    sheet.velui = VELUI_MODULE;
    sheet.velres = VELRES_MODULE;
    sheet.velgr = request.driver;
    sheet.public_devmode = job_devmode;
    sheet.options = settings.sheet;
    sheet.paper = paper.id == 256 ? std::string() : SheetPaperName(paper);
    std::string message;
    const int sheet_status = velpdf::SettingsFromSheet(sheet, &job_devmode, &message);
    if (sheet_status != 0) {
      std::cerr << "velpdf: " << message << "\n";
      return sheet_status == 2 ? kUsage : kNoDriver;
    }
    settings.devmode = job_devmode;
  }
  HANDLE handle = platform::spooler::OpenPrinterHandle(choice.name, 8);
  if (handle == nullptr ||
      (!request.output.empty() && !platform::spooler::SetOutputFile(handle, request.output))) {
    return Refuse("cannot write " + request.output);
  }
  platform::engine::DriverHostOptions host_options;
  host_options.log_calls = false;
  std::string error;
  auto host = DriverHost::Load(request.driver, host_options, &error);
  if (!host) {
    std::cerr << "velpdf: cannot load the driver " << request.driver << ": " << error << "\n";
    platform::spooler::ClosePrinterHandle(handle);
    return kNoDriver;
  }
  // The application's print path: each DC, document and page call reaches velui's document
  // events before the render module.
  DWORD load_error = 0;
  auto dc = platform::print::PrintDc::Create({host.get(), handle, choice.name, u"LPT1:", job_devmode},
                                             &load_error);
  if (!dc) {
    platform::spooler::ClosePrinterHandle(handle);
    if (load_error != 0) {
      std::cerr << "velpdf: the printer's configuration module does not load (error " << load_error
                << ")\n";
      return kNoDriver;
    }
    return Refuse("the driver refuses the job's settings");
  }
  // Copies go to the driver as an application asks for them: SETCOPYCOUNT, before the document.
  if (const auto* dm = reinterpret_cast<const DEVMODEW*>(settings.devmode.data());
      (dm->dmFields & DM_COPIES) != 0 && dm->dmCopies > 1) {
    constexpr ULONG kSetCopyCount = 17;
    ULONG copies = static_cast<ULONG>(dm->dmCopies);
    ULONG granted = 0;
    dc->Escape(kSetCopyCount, sizeof copies, &copies, sizeof granted, &granted);
  }
  // One sink for the job: its engine fonts live as long, so the driver sends each face once.
  auto sink = std::make_unique<velpdf::EngineSink>(dc->Engine());
  int status = kPrinted;
  const bool progress = !request.quiet && isatty(2) != 0;
  if (!dc->StartDoc(platform::ToUtf16(std::filesystem::path(name).filename().string()), 1)) {
    std::cerr << "velpdf: the driver refuses to start the document\n";
    status = kDamaged;
  }
  for (std::size_t i = 0; i < pages.size() && status == kPrinted; ++i) {
    const int number = pages[i] + 1;
    if (progress) {
      std::cerr << "\rvelpdf: page " << number << " (" << i + 1 << " of " << pages.size() << ")"
                << std::flush;
    }
    if (!boxes[i]) {
      std::cerr << (progress ? "\n" : "") << "velpdf: page " << number
                << " cannot be read: " << unreadable[i] << "\n";
      status = std::max(status, kDamaged);
      continue;
    }
    const pdfin::Paper page_paper = paper_of(i);
    if (!settings.one_paper && (page_paper.id != paper.id || page_paper.width != paper.width ||
                                page_paper.height != paper.height)) {
      if (!dc->ResetDC(PageDevmode(settings, page_paper))) {
        std::cerr << "velpdf: page " << number << ": the driver refuses its paper "
                  << page_paper.name << "; it prints on " << paper.name << "\n";
      } else {
        paper = page_paper;
      }
    }
    const GDIINFO& gdi = dc->Engine().GdiInfo();
    pdfin::Placement placement;
    placement.page_x0 = boxes[i]->left;
    placement.page_y0 = boxes[i]->top;
    placement.page_x1 = boxes[i]->right;
    placement.page_y1 = boxes[i]->bottom;
    placement.dpi_x = gdi.ulLogPixelsX > 0 ? gdi.ulLogPixelsX : 600;
    placement.dpi_y = gdi.ulLogPixelsY > 0 ? gdi.ulLogPixelsY : 600;
    placement.surface_width = gdi.szlPhysSize.cx * 72.0 / placement.dpi_x;
    placement.surface_height = gdi.szlPhysSize.cy * 72.0 / placement.dpi_y;
    placement.offset_x = gdi.ptlPhysOffset.x;
    placement.offset_y = gdi.ptlPhysOffset.y;
    if (!dc->StartPage()) {
      std::cerr << "velpdf: the driver refuses page " << number << "\n";
      status = kDamaged;
      break;
    }
    const pdfin::PageReport report =
        document->DrawPage(pages[i], pdfin::PageToDevice(placement), *sink);
    // The platform's call log would otherwise grow with every page.
    platform::ClearCallLog();
    if (!dc->EndPage()) {
      std::cerr << "velpdf: the driver fails page " << number << "\n";
      status = kDamaged;
      break;
    }
    if (!report.drawn) {
      std::cerr << (progress ? "\n" : "") << "velpdf: page " << number
                << " cannot be read: " << report.problem << "\n";
      status = std::max(status, kDamaged);
    } else if (report.damaged) {
      std::cerr << (progress ? "\n" : "") << "velpdf: page " << number
                << " is damaged; what could be read printed (" << report.problem << ")\n";
      status = std::max(status, kDamaged);
    }
    if (!report.left_out.empty() && !request.quiet) {
      std::cerr << (progress ? "\n" : "") << "velpdf: page " << number << " leaves out ";
      for (std::size_t k = 0; k < report.left_out.size(); ++k) {
        std::cerr << (k == 0 ? "" : ", ") << report.left_out[k];
      }
      std::cerr << " (not printed yet)\n";
    }
  }
  if (progress) std::cerr << "\n";
  if (!dc->EndDoc()) {
    std::cerr << "velpdf: the driver fails the end of the document\n";
    status = kDamaged;
  }
  sink.reset();
  dc.reset();
  if (request.output.empty()) {
    const std::vector<BYTE> out = platform::spooler::OutputBytes(handle);
    std::cout.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    std::cout.flush();
  }
  platform::spooler::ClosePrinterHandle(handle);
  if (document->Repaired()) {
    std::cerr << "velpdf: " << name << " is damaged: its cross-reference table was rebuilt\n";
    status = std::max(status, kDamaged);
  }
  return status;
}

}  // namespace

int vel::velpdf::Run(const std::vector<std::string>& args) {
  Request request;
  request.driver = VELGR_MODULE;
  bool have_input = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    if (arg == "--help") {
      std::cout << kHelp;
      return kPrinted;
    } else if (arg == "-o") {
      if (!value(&request.output)) return Refuse("-o needs a file");
    } else if (arg == "--data") {
      if (!value(&request.data)) return Refuse("--data needs a file or @NAME");
    } else if (arg == "--driver") {
      if (!value(&request.driver)) return Refuse("--driver needs a path");
    } else if (arg == "--password") {
      if (!value(&request.password)) return Refuse("--password needs a value");
    } else if (arg == "-n") {
      std::string n;
      if (!value(&n)) return Refuse("-n needs a count");
      request.options["copies"] = n;
    } else if (arg == "-q") {
      request.quiet = true;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      std::cerr << "velpdf: unknown option " << arg << "\n" << kHelp;
      return kUsage;
    } else if (arg.find('=') != std::string::npos) {
      const std::size_t eq = arg.find('=');
      request.options[arg.substr(0, eq)] = arg.substr(eq + 1);
    } else {
      if (have_input) return Refuse("one PDF at a time");
      request.input = arg == "-" ? "" : arg;
      have_input = true;
    }
  }
  request.driver = std::filesystem::absolute(request.driver).string();
  // The platform's root (its Windows folders: the driver folder, the spooler's) lives for the run.
  std::string root = (std::filesystem::temp_directory_path() / "velpdf-XXXXXX").string();
  if (mkdtemp(root.data()) == nullptr) {
    return Refuse("cannot make a temporary folder");
  }
  vel::platform::SetPlatformRoot(root);
  vel::platform::engine::SetDebugPrintEcho(false);
  // The engine hands an empty glyph (a space) to drivers as one blank pixel, as the platform's
  // engine does.
  vel::platform::engine::TextSettings text = vel::platform::engine::GetTextSettings();
  text.empty_glyph_one_pixel = true;
  vel::platform::engine::SetTextSettings(text);
  const int status = Print(request);
  std::error_code error;
  std::filesystem::remove_all(root, error);
  return status;
}
