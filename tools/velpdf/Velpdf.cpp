// velpdf's run: a PDF printed through a printer driver module as a print request asks, and
// velpdf's command line read into one. See --help.
//
// velpdf links MuPDF and is therefore under the GNU AGPL.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "common/PrivateEscapes.h"
#include "framework/core/FrameworkClasses.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GPeripheral.h"
#include "framework/core/SettingRead.h"
#include "platform/CallLog.h"
#include "platform/PathMap.h"
#include "platform/WideText.h"
#include "platform/engine/DriverHost.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/EngineFonts.h"
#include "platform/print/PrintDc.h"
#include "platform/print/PrinterSetup.h"
#include "platform/spooler/PrinterStore.h"
#include "tools/velpdf/CopyPasses.h"
#include "tools/velpdf/DocumentInput.h"
#include "tools/velpdf/DriverFiles.h"
#include "tools/velpdf/EngineSink.h"
#include "tools/velpdf/GlyphPainting.h"
#include "tools/velpdf/JobOptions.h"
#include "tools/velpdf/PageSetup.h"
#include "tools/velpdf/PagesAhead.h"
#include "tools/velpdf/PdfDocument.h"
#include "tools/velpdf/Velpdf.h"
#include "tools/veldata/DriverData.h"
#include "tools/vocabulary/GreyPrinter.h"
#include "tools/vocabulary/RequestReader.h"

// The leak checker comes with AddressSanitizer (clang names it a feature, GCC defines a macro).
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define VELPDF_LEAK_CHECKER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VELPDF_LEAK_CHECKER)
#define VELPDF_LEAK_CHECKER 1
#endif
#ifdef VELPDF_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace vel::velpdf {
namespace {

using vel::platform::engine::DeviceContext;
using vel::platform::engine::DriverHost;

constexpr const char* kHelp =
    "usage: velpdf [options] [name=value ...] [FILE.pdf]\n"
    "Prints a PDF (FILE, or standard input) through the printer driver and writes the printer's\n"
    "bytes to -o FILE or to standard output (a pipe or a file, never a terminal).\n"
    "  -o FILE          the output file (default, or -: standard output)\n"
    "  --data FILE|@NAME  the printer's model: a driver data file, or @pclxl, @postscript\n"
    "                   (default @pclxl)\n"
    "  --driver PATH    the render module (default: the installed velgr, else the build's)\n"
    "  --installed LIST the printer's installed accessories, a comma list (default: none, as the\n"
    "                   model comes): duplex, envelope-feeder, disk, font-dimm; one output\n"
    "                   accessory: stapler (or finisher), mailbox7, mailbox8, booklet-maker,\n"
    "                   stacker, stackmount2000, stackmount3000; the input accessory by the last\n"
    "                   tray it gives: tray3 ... tray9 (input-tower: tray9; of several, the\n"
    "                   largest). Without the accessory an option that\n"
    "                   needs it (two-sided printing, booklet, staple, job retention, a tray or\n"
    "                   bin it adds) is refused\n"
    "  --password TEXT  the password of an encrypted PDF (its owner's prints one whose\n"
    "                   permissions do not allow printing)\n"
    "  --job-name TEXT  the job's name as the printer shows it (default: the file's name)\n"
    "  --user NAME      the job's user, as a retained job names it\n"
    "  --               the next argument is the file, whatever it looks like\n"
    "  -n N             copies (the same as copies=N)\n"
    "  -q               no progress line and no notes on what was left out\n"
    "  --workers N      threads that read pages ahead while the driver prints (default:\n"
    "                   $VELPDF_WORKERS, else two; one when the process may use one\n"
    "                   processor); 1 reads each\n"
    "                   page on the printing thread as it prints\n"
    "  --help\n"
    "Options, as print systems name them:\n"
    "  copies=N  collate=true|false\n"
    "  media=NAME (Letter, A4, Legal, Tabloid, ... or Custom.WxH with in, mm, cm or pt, in the\n"
    "                   printer's custom range; default: the paper that holds each page)\n"
    "  print-scaling=auto|fit|fill|none (auto: a page larger than its paper is fitted)\n"
    "                   fitplot (print-scaling=fit)\n"
    "  natural-scaling=PERCENT (1 to 800: the page's own size scaled, then placed)\n"
    "  position=center|top|bottom|left|right|top-left|... (a page at its size on the paper)\n"
    "  page-left|page-right|page-top|page-bottom=POINTS (the area a fitted page fills)\n"
    "  orientation-requested=3|4|5|6 (portrait, landscape, reverse landscape, reverse\n"
    "                   portrait; landscape alone is 4)\n"
    "  print-color-mode=color|monochrome  page-ranges=1-3,7\n"
    "  page-set=all|odd|even (every other side, for two-sided printing by hand)\n"
    "  outputorder=normal|reverse (the last side first; a booklet's last sheet first)\n"
    "  mirror=true|false (each side mirrored)  (page-label is refused: the driver prints none)\n"
    "The driver's own settings, set on its document sheet, whose rules judge them:\n"
    "  sides=one-sided|two-sided-long-edge|two-sided-short-edge  number-up=1|2|4|6|9|16\n"
    "  number-up-layout=lrtb|lrbt|rltb|rlbt|tblr|tbrl|btlr|btrl  page-border=single|none\n"
    "  booklet=left|right|none\n"
    "  staple=true|false  finishings=3|4|20 (none, staple, staple-top-left; a list: 3,4)\n"
    "  print-quality=3|4|5  fit-to-page=true (the document's paper onto media=)\n"
    "  scaling=PERCENT  watermark=NAME  InputSlot=NAME (Tray2 or \"Tray 2\")  MediaType=NAME\n"
    "  OutputBin=Top|Left|Stapler|MailboxN|NAME (NAME: the output accessory's bin)\n"
    "  job-retention=off|quick-copy|proof-and-hold|stored|private (with a disk)\n"
    "  job-retention-name=NAME  job-retention-pin=NNNN (a private job needs one)\n"
    "The print system's names of these (Duplex, media-source, media-type, output-bin,\n"
    "cupsPrintQuality, JobRetention, ...) are taken too.\n"
    "exit status: 0 every page printed (warnings say what printed otherwise, a damaged PDF\n"
    "read past), 1 pages were left out (each named), 2 nothing printed (usage, a refused\n"
    "option, a PDF that cannot print, output that cannot be written), 3 the driver could not\n"
    "be loaded\n";

// What one run tells its caller: its messages, to the hooks (else standard error), and its
// report.
class Teller {
 public:
  Teller(const Hooks& hooks, JobReport& report) : hooks_(hooks), report_(report) {}

  // A message of the job, about the document's page `page` or the whole job: into the report,
  // and to the caller's hook, else to standard error after the program's name.
  void Say(EntryKind kind, const std::string& message, std::optional<int> page = std::nullopt) {
    JobEntry entry{page, kind, message};
    if (hooks_.entry) {
      hooks_.entry(entry);
    } else if (kind != EntryKind::kDetail) {
      std::cerr << (progress_line_ ? "\n" : "") << "velpdf: " << message << "\n";
    }
    report_.entries.push_back(std::move(entry));
  }

  JobStatus Refuse(const std::string& message) {
    Say(EntryKind::kError, message);
    return JobStatus::kRefused;
  }

  // A page that could not print (named once, whichever copy it failed in).
  void Failed(int number) {
    if (std::find(report_.failed.begin(), report_.failed.end(), number) == report_.failed.end()) {
      report_.failed.push_back(number);
    }
  }

  // Whether the printer's port (writing to `output`, "" for standard output) has lost bytes (a
  // full disk, a closed pipe): if so, said once with the system's reason, and the job ends there.
  bool WriteFailed(HANDLE handle, const std::string& output) {
    const int error = platform::spooler::OutputError(handle);
    if (error == 0) return false;
    if (report_.write_error.empty()) {
      report_.write_error = std::strerror(error);
      Say(EntryKind::kError,
          (output.empty() ? std::string("cannot write to the printer") : "cannot write " + output) +
              ": " + report_.write_error);
    }
    return true;
  }

  const Hooks& hooks() const { return hooks_; }
  JobReport& report() { return report_; }
  // Whether a progress line stands on standard error, to be ended before a message.
  void SetProgressLine(bool standing) { progress_line_ = standing; }

 private:
  const Hooks& hooks_;
  JobReport& report_;
  bool progress_line_ = false;
};

// A run: its settings, the job's request, whom it tells, and the run's own temporary folder
// (removed at its end), where standard input is kept while it prints.
struct Request {
  const RunSettings& run;
  const vocabulary::PrintRequest& print;
  Teller& tell;
  const std::string& folder;
};

// The processors this process may run on (its affinity set, as `taskset` or a container's CPU
// set makes it), which may be fewer than the machine has.
unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  return std::thread::hardware_concurrency();
}

// The threads that read pages ahead: the request's, VELPDF_WORKERS, else two (one when the
// process may use a single processor: a worker beside the printing thread there only costs
// processor time and memory). Two keep the printing thread fed; more read no faster, as each
// slows the others, and cost processor time and memory.
int WorkerCount(const Request& request) {
  if (request.run.workers > 0) return request.run.workers;
  if (const char* value = std::getenv("VELPDF_WORKERS"); value != nullptr && *value != '\0') {
    char* end = nullptr;
    const long n = std::strtol(value, &end, 10);
    if (*end == '\0' && n >= 1 && n <= 64) return static_cast<int>(n);
  }
  return static_cast<int>(std::clamp(UsableProcessors(), 1U, 2U));
}

// What places a page on the paper in force: the device's resolution, printable surface and
// its offset, as its GDIINFO says.
struct Surface {
  double dpi_x = 600;
  double dpi_y = 600;
  double width = 0;
  double height = 0;
  double offset_x = 0;
  double offset_y = 0;
  double printable_width = 0;  // points
  double printable_height = 0;
};

Surface SurfaceOf(const GDIINFO& gdi) {
  Surface surface;
  surface.dpi_x = gdi.ulLogPixelsX > 0 ? gdi.ulLogPixelsX : 600;
  surface.dpi_y = gdi.ulLogPixelsY > 0 ? gdi.ulLogPixelsY : 600;
  surface.width = gdi.szlPhysSize.cx * 72.0 / surface.dpi_x;
  surface.height = gdi.szlPhysSize.cy * 72.0 / surface.dpi_y;
  surface.offset_x = gdi.ptlPhysOffset.x;
  surface.offset_y = gdi.ptlPhysOffset.y;
  surface.printable_width = gdi.ulHorzRes * 72.0 / surface.dpi_x;
  surface.printable_height = gdi.ulVertRes * 72.0 / surface.dpi_y;
  return surface;
}

pdfin::Matrix PageTransform(const JobSettings& settings, std::size_t i,
                            const Surface& surface) {
  pdfin::Placement placement;
  const pdfin::Box& box = *settings.boxes.At(i);
  placement.page_x0 = box.left;
  placement.page_y0 = box.top;
  placement.page_x1 = box.right;
  placement.page_y1 = box.bottom;
  placement.upright = settings.upright;
  placement.dpi_x = surface.dpi_x;
  placement.dpi_y = surface.dpi_y;
  placement.surface_width = surface.width;
  placement.surface_height = surface.height;
  placement.offset_x = surface.offset_x;
  placement.offset_y = surface.offset_y;
  placement.printable_width = surface.printable_width;
  placement.printable_height = surface.printable_height;
  placement.scaling = settings.scaling;
  placement.natural = settings.natural;
  placement.position = settings.position;
  placement.margins = settings.margins;
  placement.half_turn = settings.half_turn;
  placement.mirror = settings.mirror;
  return pdfin::PageToDevice(placement);
}

bool SameTransform(const pdfin::Matrix& m, const pdfin::Matrix& n) {
  return m.a == n.a && m.b == n.b && m.c == n.c && m.d == n.d && m.e == n.e && m.f == n.f;
}

using PaperKey = std::tuple<int, double, double>;
PaperKey KeyOf(const pdfin::Paper& paper) { return {paper.id, paper.width, paper.height}; }

// The document's name as the printer shows it by default: its file's name.
std::string DocumentName(const std::string& input) {
  return input.empty() ? "standard input" : std::filesystem::path(input).filename().string();
}

std::string DataFile(const std::string& data) {
  if (!data.empty() && data[0] == '@') {
    return (std::filesystem::path(RunningDriverFiles().models) / (data.substr(1) + ".dat"))
        .string();
  }
  return std::filesystem::absolute(data).string();
}

// What the job is, once collected: the document and its name in messages, the printer as the
// spooler keeps it, and the job's settings.
struct Job {
  std::string name;
  std::shared_ptr<pdfin::PdfDocument> document;  // shared with a worker reading pages ahead
  PrinterModules printer;
  JobSettings settings;
};

// A step that collects the job ends it early with a status (a refusal, or nothing to print), else
// nothing and the job goes on.
using Ended = std::optional<JobStatus>;

// The options and the document. The options are checked before the document is read, so that a
// wrong one is named first.
Ended OpenDocument(const Request& request, Job* job) {
  Teller& tell = request.tell;
  job->name = !request.run.name.empty() ? request.run.name
              : request.run.input.empty() ? "standard input"
                                          : request.run.input;
  // The head is judged before the rest is read, and the whole is bounded. A file is read where
  // it lies as pages need it; standard input is kept in the run's folder and read there.
  std::string path = request.run.input;
  InputResult input;
  if (path.empty()) {
    path = request.folder + "/standard-input.pdf";
    input = SpoolPdf(STDIN_FILENO, path, kMaxDocumentBytes);
  } else {
    input = JudgePdf(path, kMaxDocumentBytes);
  }
  if (input.problem == InputProblem::kCannotRead) {
    return tell.Refuse(job->name + ": cannot read the file (" + input.why + ")");
  }
  if (input.problem == InputProblem::kCannotKeep) {
    return tell.Refuse(job->name + ": cannot keep the file in a temporary folder (" + input.why +
                       ")");
  }
  if (input.problem != InputProblem::kNone) return tell.Refuse(job->name + ": " + input.why);
  pdfin::OpenStatus open_status{};
  std::string reason;
  job->document = pdfin::PdfDocument::OpenFile(path, request.run.password, &open_status, &reason);
  if (!job->document) {
    return tell.Refuse(job->name + ": " + reason);
  }
  // As the print system's own chain does: a document whose owner forbids printing is not printed.
  if (!job->document->PrintingAllowed()) {
    return tell.Refuse(job->name + ": the PDF's permissions do not allow printing" +
                       (request.run.password.empty()
                            ? std::string(" (only its owner's password lifts them)")
                            : std::string(" (the password given is not its owner's)")));
  }
  return std::nullopt;
}

// The printer, as the spooler keeps it, with its output in memory or in the file. Its
// configuration module (velui, from the driver folder: the folder velui is built in) receives
// the document events of the job and draws the watermark the job's settings choose.
Ended MakePrinter(const Request& request, Job* job) {
  Teller& tell = request.tell;
  const std::string data_file = DataFile(request.run.data);
  if (!std::filesystem::is_regular_file(data_file)) {
    return tell.Refuse("no driver data file " + data_file);
  }
  PrinterModules& printer = job->printer;
  printer.data_file = data_file;
  const DriverFiles files = RunningDriverFiles();
  printer.velui = files.velui;
  printer.velres = files.velres;
  printer.velgr = request.run.driver;
  std::string message;
  if (SetUpPrinter(printer, &message) != JobStatus::kDone) {
    return tell.Refuse(message);
  }
  return std::nullopt;
}

// The job's settings on the driver's sheets. A selection of no page ends the job: nothing
// prints, and the job is done (the output, if a file, is left empty, as the job is).
Ended MakeSettings(const Request& request, Job* job) {
  Teller& tell = request.tell;
  JobSettings& settings = job->settings;
  std::string message;
  if (const JobStatus status = MakeJobSettings(job->printer, request.print,
                                                      *job->document, &settings, &message);
      status != JobStatus::kDone) {
    const bool refused = status == JobStatus::kRefused;
    tell.Say(EntryKind::kError,
        (refused && message.rfind("page-ranges", 0) == 0 ? job->name + ": " : "") + message);
    return status;
  }
  if (settings.pages.empty()) {
    tell.Say(EntryKind::kWarning, job->name + ": " + message);
    if (!request.run.output.empty()) {
      std::ofstream empty(request.run.output, std::ios::binary | std::ios::trunc);
      if (!empty) return tell.Refuse("cannot write " + request.run.output);
    }
    return JobStatus::kDone;
  }
  {
    JobReport& report = tell.report();
    const auto* dm = reinterpret_cast<const DEVMODEW*>(settings.devmode.data());
    report.collated = (dm->dmFields & DM_COLLATE) != 0 && dm->dmCollate != 0;
    report.two_sided = (dm->dmFields & DM_DUPLEX) != 0 && dm->dmDuplex != 1;
    report.copies = settings.copies;
  }
  return std::nullopt;
}

// A document none of whose pages can be printed (a page larger than 200 inches, a page that
// does not load) is refused before anything is written. Boxes are read up to the first that
// reads (all of them only when none does).
Ended CheckSomePagePrints(const Request& request, Job* job) {
  Teller& tell = request.tell;
  JobSettings& settings = job->settings;
  while (settings.boxes.End() < settings.pages.size() && !settings.boxes.AnyReadable()) {
    ReadBoxes(settings, *job->document, 0, settings.boxes.End() + 1);
  }
  if (!settings.boxes.AnyReadable()) {
    return tell.Refuse(job->name + ": no page can be printed: page " +
                  std::to_string(settings.pages.front() + 1) + ": " +
                  settings.boxes.Problem(0));
  }
  return std::nullopt;
}

// Pages read ahead: while the driver prints a page, worker threads read the next ones, each
// from a document of its own, into recordings played here in page order; the first worker reads
// the job's own document, whose calls take turns with this thread's (a document's cross-reference
// table and page map cost memory a page: one opening fewer keeps the job's memory flat). A page
// is asked for with the transform of the paper it is expected to print on (the surface of that
// paper when it was last in force); a page whose paper has not been in force yet waits until
// it is, and a page whose transform turns out otherwise is read here. A document whose
// cross-reference table was rebuilt is read here page by page: its damage is met as it is read.
class ReadAhead {
 public:
  // MuPDF's heap an opened document may hold for it to be opened again for a worker.
  static constexpr std::size_t kMostCopyBytes = std::size_t{16} << 20;

  // No reading ahead with one worker, for a single page, or for a damaged document. `judge`
  // outlives the workers, which ask it.
  ReadAhead(const Request& request, const Job& job, TextJudge& judge) {
    const std::shared_ptr<pdfin::PdfDocument>& document = job.document;
    const int workers = WorkerCount(request);
    if (workers <= 1 || job.settings.pages.size() <= 1 || document->Repaired()) return;
    auto faces = std::make_shared<pdfin::FaceTable>();
    document->ShareFaces(faces, true);
    std::vector<std::shared_ptr<pdfin::PdfDocument>> documents{document};
    // A document whose opening holds much memory (a cross-reference table of millions of
    // objects, claimed or real) is not opened again: each copy would hold as much, and one
    // worker reads its pages ahead from the job's own document.
    const int copies = document->OpeningBytes() > kMostCopyBytes ? 0 : workers - 1;
    for (int k = 1; k <= copies; ++k) {
      pdfin::OpenStatus copy_status{};
      std::string copy_reason;
      std::shared_ptr<pdfin::PdfDocument> copy =
          document->OpenAgain(request.run.password, &copy_status, &copy_reason);
      if (!copy) break;
      copy->ShareFaces(faces, true);
      documents.push_back(std::move(copy));
    }
    ahead_ = std::make_unique<pdfin::PagesAhead>(
        std::move(documents), [&judge](const pdfin::GlyphRun& run, const pdfin::Clip& clip) {
          return judge.Settable(run, clip);
        });
  }

  // How many pages past the one printing are read ahead.
  std::size_t LookAhead() const {
    return ahead_ ? 2 * static_cast<std::size_t>(ahead_->Workers()) : 0;
  }

  // The paper in force prints on `surface`: pages expected on it may be asked for.
  void PaperInForce(const pdfin::Paper& paper, const Surface& surface) {
    surfaces_[KeyOf(paper)] = surface;
  }

  // Asks for printed pages `first` to `last` whose paper has been in force, in order up to the
  // first whose paper has not.
  void Ask(const JobSettings& settings, std::size_t first, std::size_t last) {
    // A page left behind (its paper never came in force) was read here: asking goes on after it.
    next_ask_ = std::max(next_ask_, first);
    for (; ahead_ && next_ask_ < settings.boxes.End() && next_ask_ <= last; ++next_ask_) {
      if (!settings.boxes.At(next_ask_) || settings.pages[next_ask_] == kBlankPage) continue;
      auto surface = surfaces_.find(KeyOf(PagePaper(settings, next_ask_)));
      if (surface == surfaces_.end()) break;
      const pdfin::Matrix to_device = PageTransform(settings, next_ask_, surface->second);
      ahead_->Ask(next_ask_, settings.pages[next_ask_], to_device);
      asked_[next_ask_] = to_device;
    }
  }

  // Plays printed page i into the sink when it was read ahead with the transform it prints
  // with; false when it was not (the page is read here).
  bool Play(std::size_t i, const pdfin::Matrix& to_device, EngineSink& sink,
            pdfin::PageReport* report) {
    auto it = asked_.find(i);
    if (it == asked_.end()) return false;
    bool played = false;
    // A page the workers do not hold (never the case for one asked for) is read here.
    std::optional<pdfin::DrawnPage> drawn = ahead_->Take(i);
    if (drawn && SameTransform(it->second, to_device)) {
      // A run the driver refuses when it is played has no outlines to fall back on (they
      // were the worker's to draw): it is named as left out.
      const int refused = drawn->recording.Play(sink);
      *report = std::move(drawn->report);
      if (refused > 0) report->left_out.push_back("text the driver refused");
      played = true;
    }
    if (drawn) ahead_->GiveBack(std::move(*drawn));
    asked_.erase(it);
    return played;
  }

  // Stops the workers.
  void Stop() { ahead_.reset(); }

 private:
  std::unique_ptr<pdfin::PagesAhead> ahead_;
  std::map<PaperKey, Surface> surfaces_;
  std::map<std::size_t, pdfin::Matrix> asked_;
  std::size_t next_ask_ = 0;
};

// What the page's report says, to the job's messages; a page that could not be read, or was
// damaged, raises the job's status.
void ReportPage(const Request& request, int number, const pdfin::PageReport& report,
                JobStatus* status) {
  Teller& tell = request.tell;
  const std::string page = "page " + std::to_string(number);
  if (!report.drawn) {
    tell.Say(EntryKind::kError, page + " cannot be read: " + report.problem, number);
    tell.Failed(number);
    *status = std::max(*status, JobStatus::kDamaged);
  } else if (report.damaged) {
    tell.Say(EntryKind::kWarning,
             page + " is damaged; what could be read printed" +
                 (report.problem.empty() ? "" : " (" + report.problem + ")"),
             number);
  }
  if ((!report.drawn || report.damaged) && !report.reader_words.empty()) {
    tell.Say(EntryKind::kDetail, page + ": the PDF reader says: " + report.reader_words, number);
  }
  if (!report.left_out.empty() && !request.run.quiet) {
    std::string text = page + " leaves out ";
    for (std::size_t k = 0; k < report.left_out.size(); ++k) {
      text += (k == 0 ? "" : ", ") + report.left_out[k];
    }
    tell.Say(EntryKind::kLeftOut, text, number);
  }
  for (const std::string& note : report.notes) {
    if (!request.run.quiet) tell.Say(EntryKind::kNote, page + ": " + note, number);
  }
}

// A border around printed page i, as the driver frames a cell: a thin black line around the
// page where it lies on the paper, within the printable area (the job's cells print the page
// scaled, the line with it).
void DrawFrame(const JobSettings& settings, std::size_t i, const Surface& surface,
               const pdfin::Matrix& to_device, EngineSink& sink) {
  const pdfin::Box& box = *settings.boxes.At(i);
  double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
  for (const auto& [x, y] : {std::pair{box.left, box.top}, std::pair{box.right, box.top},
                             std::pair{box.left, box.bottom}, std::pair{box.right, box.bottom}}) {
    const double dx = to_device.a * x + to_device.c * y + to_device.e;
    const double dy = to_device.b * x + to_device.d * y + to_device.f;
    left = std::min(left, dx);
    right = std::max(right, dx);
    top = std::min(top, dy);
    bottom = std::max(bottom, dy);
  }
  pdfin::Pen pen;
  pen.width = 4;  // the driver's two pixels of the sheet, the cell at about half the page
  const double half = pen.width / 2;
  left = std::max(left, 0.0) + half;
  top = std::max(top, 0.0) + half;
  right = std::min(right, surface.printable_width * surface.dpi_x / 72) - half;
  bottom = std::min(bottom, surface.printable_height * surface.dpi_y / 72) - half;
  if (!(left < right && top < bottom)) return;
  using Kind = pdfin::PathPart::Kind;
  const pdfin::Path frame = {{Kind::kMove, {{left, top}}},
                             {Kind::kLine, {{right, top}}},
                             {Kind::kLine, {{right, bottom}}},
                             {Kind::kLine, {{left, bottom}}},
                             {Kind::kClose, {}}};
  sink.Stroke(frame, pen, pdfin::Rgb{0, 0, 0}, pdfin::Clip{});
}

// The driver's print path for the job's pages, as an application's: the device context, its
// sink and the paper in force.
struct PrintPath {
  platform::print::PrintDc& dc;
  EngineSink& sink;
  HANDLE handle;
  pdfin::Paper paper;
  bool progress;     // a progress line on standard error
  int printed = 0;  // the pages read and written whole, in the documents that count them
  // The document printing: the copies the printer makes of it, whether it counts the pages
  // that print, the cells the driver has been given (n-up: a side is full at per_side) and
  // whether the side being filled holds a page that printed, and the sides that have left.
  int copies = 1;
  bool counts = true;
  int cells = 0;
  bool side_printed = false;
  int sides = 0;
};

// A side of the document has left for the printer: told with the copies the printer makes of
// it, when a page or blank cell of it printed (a side of pages that could not be read is no
// printed side).
void SideLeft(const Request& request, PrintPath& path) {
  if (!path.side_printed) return;
  path.side_printed = false;
  ++path.sides;
  if (request.tell.hooks().side_done) request.tell.hooks().side_done(path.copies);
}

// How many pages' boxes are read at once, past those the job needs.
constexpr std::size_t kBoxesAtOnce = 32;

// Whether the job goes on after a page.
enum class NextPage { kGoOn, kStop };

// Prints printed page i: its paper in force (when the driver takes it), the page read ahead or
// here, and its report. A damaged page does not end the job: the pages after it print too.
NextPage PrintPage(const Request& request, Job& job, std::size_t i, PrintPath& path,
                   ReadAhead& ahead, JobStatus* status) {
  Teller& tell = request.tell;
  JobSettings& settings = job.settings;
  const std::vector<int>& pages = settings.pages;
  const int number = pages[i] + 1;
  const bool blank = pages[i] == kBlankPage;  // an empty cell of an n-up side
  // This page's box and those of the pages read ahead, as the job comes to them: a batch at a
  // time, as the document's turn, which a worker holds while it draws a page, is waited for.
  const std::size_t wanted = i + 1 + ahead.LookAhead();
  ReadBoxes(settings, *job.document, i,
            settings.boxes.End() >= wanted ? wanted : wanted + kBoxesAtOnce);
  if (path.progress && !blank) {
    std::cerr << "\rvelpdf: page " << number << " (" << i + 1 << " of " << pages.size() << ")"
              << std::flush;
    tell.SetProgressLine(true);
  }
  if (!settings.boxes.At(i)) {
    tell.Say(EntryKind::kError,
        "page " + std::to_string(number) + " cannot be read: " + settings.boxes.Problem(i), number);
    tell.Failed(number);
    *status = std::max(*status, JobStatus::kDamaged);
    return NextPage::kGoOn;
  }
  bool fits = true;
  const pdfin::Paper page_paper = PagePaper(settings, i, &fits);
  if (!fits) {
    const pdfin::Box& box = *settings.boxes.At(i);
    tell.Say(EntryKind::kWarning,
        "page " + std::to_string(number) + " (" + std::to_string(std::lround(box.right - box.left)) +
            " x " + std::to_string(std::lround(box.bottom - box.top)) +
            " pt) is larger than every paper of the printer; it is " +
            (settings.scaling == pdfin::Scaling::kNone ? "cut to " : "fitted to ") +
            page_paper.name,
        number);
  }
  pdfin::Paper& paper = path.paper;
  if ((page_paper.id != paper.id || page_paper.width != paper.width ||
                              page_paper.height != paper.height)) {
    if (!path.dc.ResetDC(PageDevmode(settings, page_paper))) {
      tell.Say(EntryKind::kWarning,
          "page " + std::to_string(number) + ": the driver refuses its paper " +
              page_paper.name + "; it prints on " + paper.name,
          number);
    } else {
      paper = page_paper;
    }
  }
  const Surface surface = SurfaceOf(path.dc.Engine().GdiInfo());
  const pdfin::Matrix to_device = PageTransform(settings, i, surface);
  ahead.PaperInForce(paper, surface);
  ahead.Ask(settings, i, i + ahead.LookAhead());
  if (!path.dc.StartPage()) {
    if (tell.WriteFailed(path.handle, request.run.output)) return NextPage::kStop;
    tell.Say(EntryKind::kError, "the driver refuses page " + std::to_string(number), number);
    for (std::size_t k = i; k < pages.size(); ++k) {
      if (pages[k] != kBlankPage) tell.Failed(pages[k] + 1);
    }
    *status = JobStatus::kDamaged;
    return NextPage::kStop;
  }
  pdfin::PageReport report;
  if (blank) {
    report.drawn = true;
  } else if (!ahead.Play(i, to_device, path.sink, &report)) {
    report = job.document->DrawPage(pages[i], to_device, path.sink);
  }
  if (settings.own_borders && !blank && report.drawn) {
    DrawFrame(settings, i, surface, to_device, path.sink);
  }
  // The platform's call log would otherwise grow with every page.
  platform::ClearCallLog();
  if (!path.dc.EndPage()) {
    if (tell.WriteFailed(path.handle, request.run.output)) return NextPage::kStop;
    tell.Say(EntryKind::kError, "the driver fails page " + std::to_string(number), number);
    for (std::size_t k = i; k < pages.size(); ++k) {
      if (pages[k] != kBlankPage) tell.Failed(pages[k] + 1);
    }
    *status = JobStatus::kDamaged;
    return NextPage::kStop;
  }
  // What the driver made of the page leaves now, as a port sends it on; a page whose bytes
  // did not leave is not printed.
  if (!platform::spooler::FlushOutput(path.handle) &&
      tell.WriteFailed(path.handle, request.run.output)) {
    return NextPage::kStop;
  }
  if (report.drawn && !blank && path.counts) ++path.printed;
  // A blank cell fills its side as asked (a blank side of its own prints as one).
  if (report.drawn) path.side_printed = true;
  ++path.cells;
  if (!settings.booklet && path.cells % settings.per_side == 0) SideLeft(request, path);
  if (!blank) ReportPage(request, number, report, status);
  return NextPage::kGoOn;
}

// How a job that went to the driver ends, by what printed of its `pages`: every page (warnings
// aside), some (the others left out, each named), or none. A page printed when it was read and
// its bytes left for the printer.
JobStatus EndStatus(int pages, int printed, JobStatus status) {
  if (pages > 0 && printed == 0) return JobStatus::kRefused;
  if (printed < pages) return std::max(status, JobStatus::kDamaged);
  return status;
}

// How the job's pictures of many tones go (EngineSink.h): as grey levels to a PCL XL printer
// that prints grey (a model without colour, or grey asked of a colour one), whose driver would
// dither them to one bit a pixel; as they are otherwise.
Tones TonesOf(const Job& job) {
  GRegisterFrameworkClasses();  // the file's objects are read by their classes
  const std::unique_ptr<GBaseObject> data(vel::data::ReadDriverData(job.printer.data_file));
  const GBaseObject* head = data != nullptr ? data->FindByKey(vel::key::kHeadPeripheral) : nullptr;
  const auto* language = dynamic_cast<const GPeripheral*>(
      head != nullptr ? head->FindByKey(vel::key::kLanguagePeripheral) : nullptr);
  if (language == nullptr || language->GetName() != vel::data::kPclXlLanguage) {
    return Tones::kAsTheyAre;
  }
  const GConfiguration* configuration = vel::data::PrinterConfigurationOf(*data);
  const bool colour_model = configuration != nullptr &&
                            vel::SettingOr(configuration, vel::key::kColourCapable, 0) != 0;
  const auto* dm = reinterpret_cast<const DEVMODEW*>(job.settings.devmode.data());
  const bool grey_asked = job.settings.devmode.size() >= sizeof(DEVMODEW) &&
                          (dm->dmFields & DM_COLOR) != 0 && dm->dmColor == 1;
  return !colour_model || grey_asked ? Tones::kGreyLevels : Tones::kAsTheyAre;
}

// A document of the job: printed pages [first, end), the copies the printer makes of it, and
// whether its pages count as the job's printed pages (one document of each run of pages does)
// and it ends a copy of the whole job (of the copies it prints).
struct PrintDocument {
  std::size_t first = 0, end = 0;
  int copies = 1;
  bool collated = false;
  bool counts = true;
  bool last_of_copy = true;
};

// The documents the job prints in: each run of pages (a sheet of their own starts each, after
// the breaks) in as many documents as its copies need (`passes`: a printer takes so many
// copies a document). Collated copies of several runs print the whole job again for each
// copy, a document of one copy a run; uncollated ones each run with all its copies.
std::vector<PrintDocument> DocumentsOf(const JobSettings& settings, const std::vector<int>& passes,
                                       bool collated) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  std::size_t first = 0;
  for (std::size_t at : settings.breaks) {
    runs.emplace_back(first, at);
    first = at;
  }
  runs.emplace_back(first, settings.pages.size());
  std::vector<PrintDocument> documents;
  if (runs.size() > 1 && collated && settings.copies > 1) {
    for (int copy = 0; copy < settings.copies; ++copy) {
      for (std::size_t r = 0; r < runs.size(); ++r) {
        documents.push_back({runs[r].first, runs[r].second, 1, false, copy + 1 == settings.copies,
                             r + 1 == runs.size()});
      }
    }
    return documents;
  }
  for (std::size_t r = 0; r < runs.size(); ++r) {
    for (std::size_t pass = 0; pass < passes.size(); ++pass) {
      documents.push_back({runs[r].first, runs[r].second, passes[pass], collated,
                           pass + 1 == passes.size(), r + 1 == runs.size()});
    }
  }
  return documents;
}

// Writes the collected job through the driver: the printer's port, the driver, the document and
// its pages.
JobStatus WriteJob(const Request& request, Job& job) {
  Teller& tell = request.tell;
  if (!request.run.quiet) {
    for (const std::string& face : job.document->RefusedFaces()) {
      tell.Say(EntryKind::kLeftOut, job.name + ": the embedded face " + face +
                                   " is left out (its composite glyphs nest without bound); its "
                                   "text prints in a substitute face");
    }
  }
  const JobSettings& settings = job.settings;
  const std::u16string printer_name = platform::ToUtf16(job.printer.name);
  const std::vector<int>& pages = settings.pages;
  HANDLE handle = platform::spooler::OpenPrinterHandle(printer_name, 8);
  // The printer's port writes through, to the file or to standard output: each page's bytes
  // leave as the driver makes them, and the job is never held whole.
  if (handle == nullptr ||
      (!request.run.output.empty() && !platform::spooler::SetOutputFile(handle, request.run.output)) ||
      (request.run.output.empty() && !platform::spooler::SetOutputDescriptor(handle, 1))) {
    return tell.Refuse("cannot write " + (request.run.output.empty() ? "standard output" : request.run.output));
  }
  // The pages the job prints, one copy: blank cells of n-up sides and booklets are none.
  const int real_pages = static_cast<int>(
      std::count_if(pages.begin(), pages.end(), [](int page) { return page != kBlankPage; }));
  tell.report().pages = real_pages;
  if (tell.hooks().job_begins) tell.hooks().job_begins(real_pages);
  platform::engine::DriverHostOptions host_options;
  host_options.log_calls = false;
  std::string error;
  auto host = DriverHost::Load(request.run.driver, host_options, &error);
  if (!host) {
    tell.Say(EntryKind::kError, "cannot load the driver " + request.run.driver + ": " + error);
    platform::spooler::ClosePrinterHandle(handle);
    return JobStatus::kNoDriver;
  }
  // The application's print path: each DC, document and page call reaches velui's document
  // events before the render module.
  DWORD load_error = 0;
  auto dc = platform::print::PrintDc::Create(
      {host.get(), handle, printer_name, u"LPT1:", settings.devmode}, &load_error);
  if (!dc) {
    platform::spooler::ClosePrinterHandle(handle);
    if (load_error != 0) {
      tell.Say(EntryKind::kError, "the printer's configuration module does not load (error " +
                                 std::to_string(load_error) + ")");
      return JobStatus::kNoDriver;
    }
    return tell.Refuse("the driver refuses the job's settings");
  }
  // Copies go to the driver as an application asks for them: SETCOPYCOUNT, before each
  // document. The driver takes at most its printer's limit of copies a document (it tells the
  // limit when asked whether it takes SETCOPYCOUNT): more print in passes, each a document.
  std::uint32_t asked = vel::escape::kSetCopyCount;
  const auto limit = static_cast<int>(
      dc->Escape(vel::escape::kQueryEscSupport, sizeof asked, &asked, 0, nullptr));
  const std::vector<PrintDocument> documents =
      DocumentsOf(settings, CopyPasses(settings.copies, limit), tell.report().collated);
  // One sink for the job: its engine fonts live as long, so the driver sends each face once.
  auto sink = std::make_unique<EngineSink>(dc->Engine(), TonesOf(job));
  JobStatus status = JobStatus::kDone;
  const bool progress = !request.run.quiet && isatty(2) != 0 && !request.tell.hooks().entry;
  const std::u16string document_name = platform::ToUtf16(
      request.print.job_name.empty() ? DocumentName(request.run.input) : request.print.job_name);
  TextJudge judge;  // outlives the workers, which ask it
  // The paper in force stays the DC's from one document to the next.
  PrintPath path{*dc, *sink, handle, settings.paper, progress};
  bool stopped = false;  // the driver or the printer's port ended the job
  int copies_sent = 0;   // of the documents printed whole, the copies of the whole job
  for (std::size_t k = 0; k < documents.size() && !stopped && status == JobStatus::kDone; ++k) {
    const PrintDocument& document = documents[k];
    if (settings.copies > 1) {
      ULONG copies = static_cast<ULONG>(document.copies);
      ULONG granted = 0;
      dc->Escape(vel::escape::kSetCopyCount, sizeof copies, &copies, sizeof granted, &granted);
    }
    const bool started = dc->StartDoc(document_name, 1) != 0;
    if (!started && !tell.WriteFailed(handle, request.run.output)) {
      tell.Say(EntryKind::kError, "the driver refuses to start the document");
      status = JobStatus::kDamaged;
    }
    path.copies = document.copies;
    path.counts = document.counts;
    path.cells = 0;
    path.sides = 0;
    path.side_printed = false;
    if (started) {
      ReadAhead ahead(request, job, judge);
      for (std::size_t i = document.first; i < document.end && !stopped; ++i) {
        stopped = PrintPage(request, job, i, path, ahead, &status) == NextPage::kStop;
      }
      ahead.Stop();
    }
    stopped = stopped || !started;
    if (progress) std::cerr << "\n";
    tell.SetProgressLine(false);
    if (!dc->EndDoc() && !tell.WriteFailed(handle, request.run.output)) {
      tell.Say(EntryKind::kError, "the driver fails the end of the document");
      status = JobStatus::kDamaged;
    }
    // The document's last side leaves as it ends; a two-sided document that ends on a front
    // leaves its back blank, a side the printer prints as its own where a copy or a document of
    // the job follows on a new sheet.
    if (started && !stopped && platform::spooler::FlushOutput(handle) &&
        platform::spooler::OutputError(handle) == 0) {
      if (settings.booklet) {
        const bool printed = path.side_printed;
        for (int side = 0; side < 2 * ((path.cells + 3) / 4); ++side) {
          path.side_printed = printed;
          SideLeft(request, path);
        }
      } else if (path.cells % settings.per_side != 0) {
        SideLeft(request, path);
      }
      const bool follows = k + 1 < documents.size() || (document.copies > 1 && document.collated);
      if (settings.two_sided && path.sides % 2 == 1 && follows) {
        path.side_printed = true;
        SideLeft(request, path);
      }
    }
    if (started && document.last_of_copy && !stopped && status == JobStatus::kDone) {
      copies_sent += document.copies;
    }
    // A document that did not print whole ends the job: the copies after it are not printed,
    // and not counted.
    if (started && (stopped || status != JobStatus::kDone) && k + 1 < documents.size() &&
        copies_sent < settings.copies) {
      tell.Say(EntryKind::kError, "the last " + std::to_string(settings.copies - copies_sent) +
                                      " of the " + std::to_string(settings.copies) +
                                      " copies are not printed");
    }
  }
  sink.reset();
  dc.reset();
  if (!platform::spooler::FlushOutput(handle)) tell.WriteFailed(handle, request.run.output);
  if (platform::spooler::OutputError(handle) != 0) status = JobStatus::kDamaged;
  platform::spooler::ClosePrinterHandle(handle);
  if (job.document->Repaired()) {
    tell.report().repaired = true;
    tell.Say(EntryKind::kWarning, job.name + " is damaged: its cross-reference table was rebuilt");
  }
  return EndStatus(real_pages, path.printed, status);
}

// Whether the model of the driver data file prints colour, as its printer configuration says.
bool ModelPrintsColour(const std::string& data_file) {
  GRegisterFrameworkClasses();  // the file's objects are read by their classes
  const std::unique_ptr<GBaseObject> data(vel::data::ReadDriverData(data_file));
  const GConfiguration* configuration =
      data != nullptr ? vel::data::PrinterConfigurationOf(*data) : nullptr;
  return configuration != nullptr &&
         vel::SettingOr(configuration, vel::key::kColourCapable, 0) != 0;
}

// Collects the job (the document, the printer, the job's settings), then writes it. Colour is
// asked of the model, as the print system asks it of the PPD: the driver would send colour to a
// grey printer.
JobStatus Print(const Request& request) {
  Job job;
  for (auto step : {OpenDocument, MakePrinter}) {
    if (const Ended ended = step(request, &job)) return *ended;
  }
  vocabulary::PrintRequest print = request.print;
  if (auto grey =
          vocabulary::GreyOnGreyPrinter(&print, ModelPrintsColour(job.printer.data_file))) {
    request.tell.Say(EntryKind::kWarning, *grey);
  }
  const Request asked{request.run, print, request.tell, request.folder};
  if (const Ended ended = MakeSettings(asked, &job)) return *ended;
  if (const Ended ended = CheckSomePagePrints(asked, &job)) return *ended;
  return WriteJob(asked, job);
}

// The platform's root (its Windows folders: the driver folder, the spooler's) made for one run
// and removed at its end, whichever way the run ends.
class PlatformRoot {
 public:
  PlatformRoot() {
    std::string root = (std::filesystem::temp_directory_path() / "velpdf-XXXXXX").string();
    if (mkdtemp(root.data()) == nullptr) return;
    root_ = root;
    vel::platform::SetPlatformRoot(root_);
    vel::platform::engine::SetDebugPrintEcho(false);
    // The engine hands an empty glyph (a space) to drivers as one blank pixel, as the platform's
    // engine does.
    vel::platform::engine::TextSettings text = vel::platform::engine::GetTextSettings();
    text.empty_glyph_one_pixel = true;
    vel::platform::engine::SetTextSettings(text);
  }
  ~PlatformRoot() {
    if (root_.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }
  PlatformRoot(const PlatformRoot&) = delete;
  PlatformRoot& operator=(const PlatformRoot&) = delete;

  bool Made() const { return !root_.empty(); }
  const std::string& Folder() const { return root_; }

 private:
  std::string root_;
};

// The run's settings with its driver found, and the job printed; how it ended.
JobStatus PrintWith(RunSettings run, const vocabulary::PrintRequest& print, Teller& tell) {
  // The printer's bytes (escape sequences among them) would garble the terminal and print nowhere.
  if (run.output.empty() && isatty(STDOUT_FILENO) != 0) {
    return tell.Refuse("the job would go to a terminal; use -o FILE or a pipe");
  }
  if (run.driver.empty()) run.driver = RunningDriverFiles().velgr;
  if (!run.driver.empty()) run.driver = std::filesystem::absolute(run.driver).string();
  const PlatformRoot root;
  if (!root.Made()) return tell.Refuse("cannot make a temporary folder");
  return Print(Request{run, print, tell, root.Folder()});
}

// The command line read into the run's settings and the job's request, and the job printed; how
// it ended.
JobStatus RunArguments(const std::vector<std::string>& args, Teller& tell) {
  RunSettings run;
  vocabulary::PrintRequest start;
  std::vector<vocabulary::OptionWord> words;
  bool have_input = false;
  bool options_end = false;  // after "--" every argument is the file
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_end) {
      if (have_input) return tell.Refuse("one PDF at a time");
      run.input = arg == "-" ? "" : arg;
      have_input = true;
      continue;
    }
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    if (arg == "--") {
      options_end = true;
    } else if (arg == "--help") {
      std::cout << kHelp;
      return JobStatus::kDone;
    } else if (arg == "-o") {
      if (!value(&run.output)) return tell.Refuse("-o needs a file");
      if (run.output == "-") run.output.clear();  // as the input's "-": standard output
    } else if (arg == "--data") {
      if (!value(&run.data)) return tell.Refuse("--data needs a file or @NAME");
    } else if (arg == "--driver") {
      if (!value(&run.driver)) return tell.Refuse("--driver needs a path");
    } else if (arg == "--installed") {
      if (!value(&start.installed)) return tell.Refuse("--installed needs a list of accessories");
    } else if (arg == "--job-name") {
      if (!value(&start.job_name)) return tell.Refuse("--job-name needs a name");
    } else if (arg == "--user") {
      if (!value(&start.user)) return tell.Refuse("--user needs a name");
    } else if (arg == "--password") {
      if (!value(&run.password)) return tell.Refuse("--password needs a value");
    } else if (arg == "-n") {
      std::string n;
      if (!value(&n)) return tell.Refuse("-n needs a count");
      words.push_back({"copies", n, false});
    } else if (arg == "--workers") {
      std::string n;
      if (!value(&n) || n.empty() || n.size() > 2 ||
          !std::all_of(n.begin(), n.end(), [](unsigned char c) { return std::isdigit(c) != 0; }) ||
          std::stoi(n) < 1) {
        return tell.Refuse("--workers needs a count from 1");
      }
      run.workers = std::stoi(n);
    } else if (arg == "-q") {
      run.quiet = true;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      tell.Say(EntryKind::kError, "unknown option " + arg);
      if (!tell.hooks().entry) std::cerr << kHelp;
      return JobStatus::kRefused;
    } else if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
      if (eq == 0) return tell.Refuse("an option without a name: " + arg);
      words.push_back({arg.substr(0, eq), arg.substr(eq + 1), false});
    } else {
      if (have_input) return tell.Refuse("one PDF at a time");
      run.input = arg == "-" ? "" : arg;
      have_input = true;
    }
  }
  vocabulary::RequestReading reading =
      vocabulary::ReadRequest(words, vocabulary::Door::kCommandLine, nullptr, std::move(start));
  if (!reading.request) return tell.Refuse(reading.problem);
  for (const std::string& warning : reading.warnings) tell.Say(EntryKind::kWarning, warning);
  return PrintWith(std::move(run), *reading.request, tell);
}

}  // namespace

JobResult Run(const RunSettings& settings, const vocabulary::PrintRequest& request,
              const Hooks& hooks) {
  JobResult result;
  Teller tell(hooks, result.report);
  result.status = PrintWith(settings, request, tell);
  return result;
}

JobResult RunCommandLine(const std::vector<std::string>& args, const Hooks& hooks) {
  JobResult result;
  Teller tell(hooks, result.report);
  result.status = RunArguments(args, tell);
  return result;
}

void EndJobProcess(int status) {
  std::fflush(nullptr);
#ifdef VELPDF_LEAK_CHECKER
  __lsan_do_leak_check();
#endif
  _exit(status);
}

}  // namespace vel::velpdf
