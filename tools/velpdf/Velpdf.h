// velpdf as a call: a front end that prints a PDF through the driver (a print-system filter)
// hands it the program's settings and the job's print request, and hears of the job's pages and
// messages as values.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/velpdf/JobReport.h"
#include "tools/vocabulary/PrintRequest.h"

namespace vel::velpdf {

// What a caller hears while the job runs. Unset hooks leave the program's behaviour: messages on
// standard error after "velpdf: ", with a progress line on a terminal.
struct Hooks {
  // A message of the job, as it is told.
  std::function<void(const JobEntry& entry)> entry;
  // The job goes to the driver: it prints `pages` pages a copy (after page ranges and page
  // sets; blank cells of n-up sides are none).
  std::function<void(int pages)> job_begins;
  // A side has left for the printer, which makes `copies` copies of it: a side that holds a
  // page that printed, or the blank back a two-sided document ends on where a copy or a
  // document of the job follows on a new sheet. The print system counts these.
  std::function<void(int copies)> side_done;
};

// How a run prints, beside what the job asks (the print request): where the document is and
// where the printer's bytes go, the printer's model and driver, and how pages are read.
struct RunSettings {
  std::string input;   // the PDF; "" standard input
  // The document as messages name it (a print system's job title); "": the file as given, or
  // "standard input".
  std::string name;
  std::string output;  // the printer's bytes; "": standard output (a pipe or a file)
  std::string data = "@pclxl";  // the model: a driver data file, or @NAME of the models' folder
  std::string driver;           // the render module; "": the installed velgr, else the build's
  std::string password;         // of an encrypted PDF
  bool quiet = false;  // no progress line and no notes on what was left out
  int workers = 0;     // threads that read pages ahead; 0: VELPDF_WORKERS, else two
};

// Prints the PDF of `settings` as `request` asks: the printer's bytes go to the output as the
// driver makes them, messages to the hooks (or standard error). Answers how the job ended (its
// status is the program's exit status, ExitStatus) and its report, the messages among it. Each
// run sets up the platform's folders for itself (in TMPDIR) and removes them at its end, so a
// run made twice in one process behaves the same.
JobResult Run(const RunSettings& settings, const vocabulary::PrintRequest& request,
              const Hooks& hooks = {});

// Runs velpdf with its command-line arguments (without the program's name; see its --help):
// the settings and the job's option words read into a request, then Run.
JobResult RunCommandLine(const std::vector<std::string>& args, const Hooks& hooks = {});

// Ends a forked job's process with `status` at once (_exit: no exit handlers, no destructors of
// what the parent process made), after flushing its output. In a build with the leak checker the
// job's memory is checked first, since _exit would skip the checker's own exit handler: a leak
// ends the process with the checker's report and its exit status.
[[noreturn]] void EndJobProcess(int status);

}  // namespace vel::velpdf
