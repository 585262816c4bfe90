// PAPPL's callbacks: a printer's driver data, its creation, saving the state, and a job's
// document printed through the driver in a process of its own.
#include <cups/raster.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/printerapp/AppState.h"
#include "tools/printerapp/DocumentPdf.h"
#include "tools/printerapp/JobProcess.h"
#include "tools/printerapp/JobRequest.h"
#include "tools/vocabulary/OptionWords.h"

namespace vel::printerapp {

// Prints `document` of `format` for the job, in the job's own process, with the job's folder.
bool PrintDocument(pappl_job_t* job,
                   pappl_device_t* device,
                   const std::string& document,
                   const std::string& format,
                   const std::string& folder);

namespace {

// Identifying only logs the message, with "" for a null one.
void Identify(pappl_printer_t* printer, pappl_identify_actions_t, const char* message) {
  papplLog(papplPrinterGetSystem(printer), PAPPL_LOGLEVEL_INFO, "Identify %s: %s",
           papplPrinterGetName(printer), message != nullptr ? message : "");
}

// Reports success every time and changes nothing.
bool Status(pappl_printer_t*) {
  return true;
}

// A raster job as PAPPL hands it over, line by line: kept as a PWG Raster in the job's folder,
// then printed as any document, in the job's own process.
struct RasterJob {
  // Removed once the job ends, whatever the outcome.
  std::string folder;
  std::string file;
  // -1 means the file was never opened, so RasterEndJob does not close it.
  int descriptor = -1;
  cups_raster_t* raster = nullptr;
  // Once set, it stays set; every later page and line callback then fails at once.
  bool failed = false;
};

// A folder of the job's own in the server's temporary folder; "" when none can be made.
std::string JobFolder() {
  // mkdtemp replaces the XXXXXX in place, and std::string::data() is writable from C++17 on.
  std::string folder = std::filesystem::temp_directory_path().string() + "/vel-job-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr)
    return "";
  return folder;
}

void RemoveFolder(const std::string& folder) {
  std::error_code error;
  // An empty name means no folder was made, so nothing is removed; errors from the removal are
  // ignored.
  if (!folder.empty())
    std::filesystem::remove_all(folder, error);
}

bool RasterStartJob(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
  auto* raster = new RasterJob;
  // The data is attached before anything can fail, so RasterEndJob always finds it and frees it.
  papplJobSetData(job, raster);
  raster->folder = JobFolder();
  if (raster->folder.empty()) {
    papplJobSetMessage(job, "cannot make the job's folder (%s)", std::strerror(errno));
    raster->failed = true;
    return false;
  }
  raster->file = raster->folder + "/document.pwg";
  // 0600 keeps the raster readable by the server's user only; O_CLOEXEC keeps the descriptor out
  // of the job's child process.
  raster->descriptor = open(raster->file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (raster->descriptor >= 0) {
    raster->raster = cupsRasterOpen(raster->descriptor, CUPS_RASTER_WRITE_PWG);
  }
  // Covers both a failed open, where raster stays null, and a failed cupsRasterOpen.
  if (raster->raster == nullptr) {
    papplJobSetMessage(job, "cannot keep the raster in the job's folder");
    raster->failed = true;
    return false;
  }
  return true;
}

bool RasterStartPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned) {
  auto* raster = static_cast<RasterJob*>(papplJobGetData(job));
  if (raster == nullptr || raster->failed)
    return false;
  // Each page's header comes from PAPPL's options for that page and must be written before its
  // lines.
  if (!cupsRasterWriteHeader2(raster->raster, &options->header))
    raster->failed = true;
  return !raster->failed;
}

bool RasterLine(pappl_job_t* job,
                pappl_pr_options_t* options,
                pappl_device_t*,
                unsigned,
                const unsigned char* line) {
  auto* raster = static_cast<RasterJob*>(papplJobGetData(job));
  if (raster == nullptr || raster->failed)
    return false;
  // A short write of a line marks the whole job as failed.
  if (cupsRasterWritePixels(raster->raster, const_cast<unsigned char*>(line),
                            options->header.cupsBytesPerLine) != options->header.cupsBytesPerLine) {
    raster->failed = true;
  }
  return !raster->failed;
}

bool RasterEndPage(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned) {
  auto* raster = static_cast<RasterJob*>(papplJobGetData(job));
  return raster != nullptr && !raster->failed;
}

bool RasterEndJob(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device) {
  auto* raster = static_cast<RasterJob*>(papplJobGetData(job));
  if (raster == nullptr)
    return false;
  // The data is detached first, so no later callback sees the struct after it is deleted.
  papplJobSetData(job, nullptr);
  // The raster stream is closed before its descriptor, since it writes through it. A failed close
  // also fails the job.
  if (raster->raster != nullptr)
    cupsRasterClose(raster->raster);
  bool printed = false;
  if (raster->descriptor >= 0 && close(raster->descriptor) != 0)
    raster->failed = true;
  if (raster->failed) {
    // A cancelled job keeps the message it already has.
    if (!papplJobIsCanceled(job))
      papplJobSetMessage(job, "cannot keep the raster in the job's folder");
  } else {
    // The whole raster is printed like any other document in the PWG Raster format, with the job's
    // folder.
    printed = PrintDocument(job, device, raster->file, kPwgRaster, raster->folder);
  }
  RemoveFolder(raster->folder);
  delete raster;
  return printed;
}

// The first value as a string, or "" for a missing attribute or a value that is not a string.
std::string Text(ipp_attribute_t* attribute) {
  if (attribute == nullptr)
    return "";
  const char* value = ippGetString(attribute, 0, nullptr);
  return value != nullptr ? value : "";
}

// What the job asked, from its attributes (only what it named: the printer's defaults are the
// driver's too).
JobAsked Asked(pappl_job_t* job) {
  JobAsked asked;
  // A media-size-name inside media-col replaces this name below.
  if (ipp_attribute_t* media = papplJobGetAttribute(job, "media"))
    asked.media = Text(media);
  if (ipp_attribute_t* col = papplJobGetAttribute(job, "media-col")) {
    ipp_t* media_col = ippGetCollection(col, 0);
    // Both dimensions must be present to be used; their values are in hundredths of a millimetre.
    if (ipp_attribute_t* size =
            ippFindAttribute(media_col, "media-size", IPP_TAG_BEGIN_COLLECTION)) {
      ipp_t* dimensions = ippGetCollection(size, 0);
      ipp_attribute_t* x = ippFindAttribute(dimensions, "x-dimension", IPP_TAG_INTEGER);
      ipp_attribute_t* y = ippFindAttribute(dimensions, "y-dimension", IPP_TAG_INTEGER);
      if (x != nullptr && y != nullptr) {
        asked.media_width = ippGetInteger(x, 0);
        asked.media_length = ippGetInteger(y, 0);
      }
    }
    if (ipp_attribute_t* name = ippFindAttribute(media_col, "media-size-name", IPP_TAG_ZERO)) {
      asked.media = Text(name);
    }
    asked.source = Text(ippFindAttribute(media_col, "media-source", IPP_TAG_ZERO));
    asked.type = Text(ippFindAttribute(media_col, "media-type", IPP_TAG_ZERO));
  }
  asked.bin = Text(papplJobGetAttribute(job, "output-bin"));
  asked.sides = Text(papplJobGetAttribute(job, "sides"));
  asked.color_mode = Text(papplJobGetAttribute(job, "print-color-mode"));
  if (ipp_attribute_t* quality = papplJobGetAttribute(job, "print-quality")) {
    asked.quality = ippGetInteger(quality, 0);
  }
  if (ipp_attribute_t* copies = papplJobGetAttribute(job, "copies")) {
    asked.copies = ippGetInteger(copies, 0);
  }
  // Ranges 1 to 3 and 7 to 9 become "1-3,7-9".
  if (ipp_attribute_t* ranges = papplJobGetAttribute(job, "page-ranges")) {
    for (int k = 0; k < ippGetCount(ranges); ++k) {
      int upper = 0;
      const int lower = ippGetRange(ranges, k, &upper);
      if (!asked.page_ranges.empty())
        asked.page_ranges += ",";
      asked.page_ranges += std::to_string(lower) + "-" + std::to_string(upper);
    }
  }
  if (ipp_attribute_t* finishings = papplJobGetAttribute(job, "finishings")) {
    for (int k = 0; k < ippGetCount(finishings); ++k) {
      asked.finishings.push_back(ippGetInteger(finishings, k));
    }
  }
  if (ipp_attribute_t* cols = papplJobGetAttribute(job, "finishings-col")) {
    for (int k = 0; k < ippGetCount(cols); ++k) {
      const std::string kind =
          Text(ippFindAttribute(ippGetCollection(cols, k), "finishing-template", IPP_TAG_ZERO));
      // Any template starting with "staple", such as "staple-top-left", adds 4, IPP's finishings
      // value for staple.
      if (kind.rfind("staple", 0) == 0)
        asked.finishings.push_back(4);
    }
  }
  if (ipp_attribute_t* orientation = papplJobGetAttribute(job, "orientation-requested")) {
    asked.orientation = ippGetInteger(orientation, 0);
  }
  asked.print_scaling = Text(papplJobGetAttribute(job, "print-scaling"));
  // The same vendor names AppState advertises. An integer such as number-up 4 is kept as the text
  // "4".
  for (const char* name :
       {"number-up", "booklet", "watermark", "job-retention", "job-retention-pin"}) {
    ipp_attribute_t* attribute = papplJobGetAttribute(job, name);
    if (attribute == nullptr)
      continue;
    const ipp_tag_t tag = ippGetValueTag(attribute);
    const std::string value =
        tag == IPP_TAG_INTEGER ? std::to_string(ippGetInteger(attribute, 0)) : Text(attribute);
    asked.vendor.emplace_back(name, value);
  }
  const char* job_name = papplJobGetName(job);
  asked.job_name = job_name != nullptr ? job_name : "";
  const char* user = papplJobGetUsername(job);
  asked.user = user != nullptr ? user : "";
  return asked;
}

}  // namespace

bool DriverCallback(pappl_system_t*,
                    const char* driver_name,
                    const char*,
                    const char*,
                    pappl_pr_driver_data_t* data,
                    ipp_t** attrs,
                    void* cbdata) {
  // cbdata is the AppState, as the callback's data.
  AppState& app = *static_cast<AppState*>(cbdata);
  const Driver* driver = app.FindDriver(driver_name);
  if (driver == nullptr)
    return false;
  data->identify_cb = Identify;
  data->status_cb = Status;
  data->rstartjob_cb = RasterStartJob;
  data->rstartpage_cb = RasterStartPage;
  data->rwriteline_cb = RasterLine;
  data->rendpage_cb = RasterEndPage;
  data->rendjob_cb = RasterEndJob;
  // Filled with nothing installed; CreateCallback then calls Readvertise, which refills the data
  // with the printer's saved accessories.
  app.FillDriverData(*driver, {}, data, attrs);
  return true;
}

void CreateCallback(pappl_printer_t* printer, void* cbdata) {
  AppState& app = *static_cast<AppState*>(cbdata);
  // The toner's level is not known: the printer reports none back over a file or socket.
  pappl_supply_t toner{};
  toner.color = PAPPL_SUPPLY_COLOR_BLACK;
  std::snprintf(toner.description, sizeof toner.description, "%s", "Black Toner");
  toner.is_consumed = true;
  // -1 advertises the level as unknown.
  toner.level = -1;
  toner.type = PAPPL_SUPPLY_TYPE_TONER_CARTRIDGE;
  papplPrinterSetSupplies(printer, 1, &toner);
  app.Readvertise(printer);
  LinkAccessoriesPage(printer);
}

bool SaveCallback(pappl_system_t* system, void* cbdata) {
  AppState& app = *static_cast<AppState*>(cbdata);
  const bool saved = papplSystemSaveState(system, app.state_file().c_str());
  // SaveAccessories runs even when PAPPL's save failed; the result is true only when both succeed.
  return app.SaveAccessories() && saved;
}

bool PrintDocument(pappl_job_t* job,
                   pappl_device_t* device,
                   const std::string& document,
                   const std::string& format,
                   const std::string& folder) {
  AppState& app = App();
  pappl_printer_t* printer = papplJobGetPrinter(job);
  const Driver* driver = app.FindDriver(papplPrinterGetDriverName(printer));
  if (driver == nullptr) {
    papplJobSetMessage(job, "the printer's driver is not installed");
    return false;
  }
  // The job's options as words of the one reader, which reads them in the job's process.
  const Installed installed = app.AccessoriesOf(papplPrinterGetID(printer));
  const JobAsked asked = Asked(job);
  std::string options;
  // The words are joined with spaces and each value goes through QuoteOption, as in "NAME=VALUE
  // NAME=VALUE".
  for (const vocabulary::OptionWord& word : JobWords(driver->model, installed, asked)) {
    options += (options.empty() ? "" : " ") + word.name + "=" + vocabulary::QuoteOption(word.value);
  }
  JobInput input;
  input.document = document;
  input.format = format;
  // A job with no name is shown as "the document".
  input.name = asked.job_name.empty() ? "the document" : asked.job_name;
  input.user = asked.user;
  input.ppd = driver->ppd;
  input.options = options;
  input.folder = folder;

  bool device_failed = false;
  int sides = 0;
  JobHooks hooks;
  // A failed device write is recorded so the job's message can name the connection and not the job
  // process.
  hooks.write = [&](const void* bytes, std::size_t size) {
    if (papplDeviceWrite(device, bytes, size) < 0) {
      device_failed = true;
      return false;
    }
    return true;
  };
  // The total is set only before the first report. After that, each call adds what was done since
  // the last one: reports of 1 of 4 and then 3 of 4 add 1 and then 2.
  hooks.page_done = [&](int done, int total) {
    if (sides == 0)
      papplJobSetImpressions(job, total);
    papplJobSetImpressionsCompleted(job, done - sides);
    sides = done;
  };
  hooks.entry = [&](const velpdf::JobEntry& entry) {
    papplLogJob(
        job, entry.kind == velpdf::EntryKind::kError ? PAPPL_LOGLEVEL_ERROR : PAPPL_LOGLEVEL_INFO,
        "%s", entry.text.c_str());
  };
  // Polled by the job process so a cancelled job stops early.
  hooks.cancelled = [&] { return papplJobIsCanceled(job); };
  const JobOutcome outcome = RunJobProcess(input, hooks);
  if (outcome.end == JobEnd::kPrinted) {
    // The device is flushed only after a printed job.
    papplDeviceFlush(device);
    return true;
  }
  // A cancelled job returns without a message.
  if (outcome.end == JobEnd::kCancelled)
    return false;
  if (device_failed) {
    papplJobSetMessage(job, "the printer does not take the job's bytes (its connection failed)");
  } else {
    papplJobSetMessage(job, "%s", outcome.message.c_str());
  }
  return false;
}

bool PrintFilter(pappl_job_t* job, pappl_device_t* device, void*) {
  // A job whose document never came (a Create-Job with no Send-Document) has none to print.
  const char* document = papplJobGetFilename(job);
  const char* format = papplJobGetFormat(job);
  // A job with no file name or no format fails with a message before any folder is made.
  if (document == nullptr || format == nullptr) {
    papplJobSetMessage(job, "the job has no document");
    return false;
  }
  // The job's own folder, for a document made a PDF and velpdf's own files; removed however
  // the job ends.
  const std::string folder = JobFolder();
  if (folder.empty()) {
    papplJobSetMessage(job, "cannot make the job's folder (%s)", std::strerror(errno));
    return false;
  }
  const bool printed = PrintDocument(job, device, document, format, folder);
  // The folder is removed whether or not the job printed.
  RemoveFolder(folder);
  return printed;
}

}  // namespace vel::printerapp
