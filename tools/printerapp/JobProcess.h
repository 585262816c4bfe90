// One job printed in a process of its own: the job's options read into its print request, the
// document read (a picture or a raster made a PDF first) and drawn by velpdf in a child, whose
// printer bytes come back through a pipe to the caller's device. A document that crashes or hangs
// its reader ends that child only: the job fails with the reason, and the server and every other
// job go on.
#pragma once

#include <functional>
#include <string>

#include "tools/velpdf/JobReport.h"

namespace vel::printerapp {

struct JobInput {
  std::string document;  // the spooled document
  std::string format;    // its MIME type: application/pdf or a DocumentPdf.h format
  std::string name;      // the document as messages name it (the job's name)
  std::string user;      // the job's user
  std::string ppd;       // the model's PPD (the driver data, the rules of its choices)
  std::string options;   // the job's option words (JobWords), as an option string
  std::string folder;    // the job's own folder (made and removed by the caller)
};

// What the caller does while the job runs.
struct JobHooks {
  // The printer's bytes; false when the device cannot take them (the job fails with the
  // device's reason, which the caller holds).
  std::function<bool(const void* bytes, std::size_t size)> write;
  // `done` sides (impressions, copies counted) have left for the printer, of a job of `total`
  // pages.
  std::function<void(int done, int total)> page_done;
  // A message of the job (a warning, a page left out) as it is told.
  std::function<void(const velpdf::JobEntry& entry)> entry;
  // Whether the job has been cancelled (asked now and then).
  std::function<bool()> cancelled;
};

// How a job ended.
enum class JobEnd { kPrinted, kFailed, kCancelled };

struct JobOutcome {
  JobEnd end = JobEnd::kFailed;
  std::string message;  // why it failed (or what printed otherwise), for the job's message
  int pages = 0;        // the pages that left for the printer
};

// The longest a job's child may go without a byte or a page before it is taken as hung, in
// seconds (VEL_PRINTER_APP_JOB_IDLE overrides it).
inline constexpr int kJobIdleSeconds = 300;

// Prints the job in a child process and waits for it, passing its bytes to hooks.write. The
// child is this program again (a fresh process, not a copy of the server's threads), started
// with kJobArgument.
[[nodiscard]] JobOutcome RunJobProcess(const JobInput& input, const JobHooks& hooks);

// The first argument that makes the program a job's process: the job's values follow as
// arguments, its printer bytes go to standard output and its lines to descriptor 3.
inline constexpr const char* kJobArgument = "--job-process";

// The job's process: reads the model's PPD and the job's options into the print request (the
// print system's door of the one reader) and prints. Its exit status.
int JobProcessMain(int argc, char** argv);

}  // namespace vel::printerapp
