// PAPPL's callbacks: a printer's driver data, its creation, saving the state, and a job's
// document printed through the driver in a process of its own.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/printerapp/AppState.h"
#include "tools/printerapp/JobProcess.h"
#include "tools/printerapp/JobRequest.h"

namespace vel::printerapp {
namespace {

void Identify(pappl_printer_t* printer, pappl_identify_actions_t, const char* message) {
  papplLog(papplPrinterGetSystem(printer), PAPPL_LOGLEVEL_INFO, "Identify %s: %s",
           papplPrinterGetName(printer), message != nullptr ? message : "");
}

bool Status(pappl_printer_t*) { return true; }

// PAPPL takes a driver only with raster callbacks. Every document format goes through the
// driver's own filter (PrintFilter), so these are never asked to print: a raster that reached
// them would fail its job rather than print something else.
bool RasterStartJob(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
  papplJobSetMessage(job, "this printer prints rasters through its driver only");
  return false;
}
bool RasterPage(pappl_job_t*, pappl_pr_options_t*, pappl_device_t*, unsigned) { return false; }
bool RasterLine(pappl_job_t*, pappl_pr_options_t*, pappl_device_t*, unsigned,
                const unsigned char*) {
  return false;
}
bool RasterEndJob(pappl_job_t*, pappl_pr_options_t*, pappl_device_t*) { return false; }

std::string Text(ipp_attribute_t* attribute) {
  if (attribute == nullptr) return "";
  const char* value = ippGetString(attribute, 0, nullptr);
  return value != nullptr ? value : "";
}

// What the job asked, from its attributes (only what it named: the printer's defaults are the
// driver's too).
JobAsked Asked(pappl_job_t* job) {
  JobAsked asked;
  if (ipp_attribute_t* media = papplJobGetAttribute(job, "media")) asked.media = Text(media);
  if (ipp_attribute_t* col = papplJobGetAttribute(job, "media-col")) {
    ipp_t* media_col = ippGetCollection(col, 0);
    if (ipp_attribute_t* size = ippFindAttribute(media_col, "media-size", IPP_TAG_BEGIN_COLLECTION)) {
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
  if (ipp_attribute_t* ranges = papplJobGetAttribute(job, "page-ranges")) {
    for (int k = 0; k < ippGetCount(ranges); ++k) {
      int upper = 0;
      const int lower = ippGetRange(ranges, k, &upper);
      if (!asked.page_ranges.empty()) asked.page_ranges += ",";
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
      if (kind.rfind("staple", 0) == 0) asked.finishings.push_back(4);
    }
  }
  if (ipp_attribute_t* orientation = papplJobGetAttribute(job, "orientation-requested")) {
    asked.orientation = ippGetInteger(orientation, 0);
  }
  asked.print_scaling = Text(papplJobGetAttribute(job, "print-scaling"));
  for (const char* name : {"number-up", "booklet", "watermark", "job-retention", "job-retention-pin"}) {
    ipp_attribute_t* attribute = papplJobGetAttribute(job, name);
    if (attribute == nullptr) continue;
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

bool DriverCallback(pappl_system_t*, const char* driver_name, const char*, const char*,
                    pappl_pr_driver_data_t* data, ipp_t** attrs, void* cbdata) {
  AppState& app = *static_cast<AppState*>(cbdata);
  const Driver* driver = app.FindDriver(driver_name);
  if (driver == nullptr) return false;
  data->identify_cb = Identify;
  data->status_cb = Status;
  data->rstartjob_cb = RasterStartJob;
  data->rstartpage_cb = RasterPage;
  data->rwriteline_cb = RasterLine;
  data->rendpage_cb = RasterPage;
  data->rendjob_cb = RasterEndJob;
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
  toner.level = -1;
  toner.type = PAPPL_SUPPLY_TYPE_TONER_CARTRIDGE;
  papplPrinterSetSupplies(printer, 1, &toner);
  app.Readvertise(printer);
  AddAccessoriesPage(printer);
}

bool SaveCallback(pappl_system_t* system, void* cbdata) {
  AppState& app = *static_cast<AppState*>(cbdata);
  const bool saved = papplSystemSaveState(system, app.state_file().c_str());
  return app.SaveAccessories() && saved;
}

bool PrintFilter(pappl_job_t* job, pappl_device_t* device, void* cbdata) {
  AppState& app = *static_cast<AppState*>(cbdata);
  pappl_printer_t* printer = papplJobGetPrinter(job);
  const Driver* driver = app.FindDriver(papplPrinterGetDriverName(printer));
  if (driver == nullptr) {
    papplJobSetMessage(job, "the printer's driver is not installed");
    return false;
  }
  const Installed installed = app.AccessoriesOf(papplPrinterGetID(printer));
  const vocabulary::RequestReading reading = ReadJobRequest(driver->model, installed, Asked(job));
  if (!reading.request) {
    papplJobSetMessage(job, "%s", reading.problem.c_str());
    return false;
  }
  for (const std::string& warning : reading.warnings) {
    papplLogJob(job, PAPPL_LOGLEVEL_WARN, "%s", warning.c_str());
  }

  // The job's own folder, for a document made a PDF and velpdf's own files; removed however
  // the job ends.
  std::string folder = std::filesystem::temp_directory_path().string() + "/vel-job-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) {
    papplJobSetMessage(job, "cannot make the job's folder (%s)", std::strerror(errno));
    return false;
  }
  JobInput input;
  input.document = papplJobGetFilename(job);
  input.format = papplJobGetFormat(job);
  const char* name = papplJobGetName(job);
  input.name = name != nullptr && *name != '\0' ? name : "the document";
  input.data = driver->model.ppd.model;
  input.folder = folder;
  input.request = *reading.request;

  bool device_failed = false;
  int sides = 0;
  JobHooks hooks;
  hooks.write = [&](const void* bytes, std::size_t size) {
    if (papplDeviceWrite(device, bytes, size) < 0) {
      device_failed = true;
      return false;
    }
    return true;
  };
  hooks.page_done = [&](int done, int total) {
    if (done == 1) papplJobSetImpressions(job, total);
    papplJobSetImpressionsCompleted(job, done - sides);
    sides = done;
  };
  hooks.entry = [&](const velpdf::JobEntry& entry) {
    papplLogJob(job, entry.kind == velpdf::EntryKind::kError ? PAPPL_LOGLEVEL_ERROR
                                                              : PAPPL_LOGLEVEL_INFO,
                "%s", entry.text.c_str());
  };
  hooks.cancelled = [&] { return papplJobIsCanceled(job); };
  const JobOutcome outcome = RunJobProcess(input, hooks);
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  if (outcome.end == JobEnd::kPrinted) {
    papplDeviceFlush(device);
    return true;
  }
  if (outcome.end == JobEnd::kCancelled) return false;
  if (device_failed) {
    papplJobSetMessage(job, "the printer does not take the job's bytes (its connection failed)");
  } else {
    papplJobSetMessage(job, "%s", outcome.message.c_str());
  }
  return false;
}

}  // namespace vel::printerapp
