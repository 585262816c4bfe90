// velpdf as a call: a front end that prints a PDF through the driver (a print-system filter)
// runs it in its own process with the arguments it would give the program, and hears of the
// job's pages and messages as values.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/velpdf/JobReport.h"

namespace vel::velpdf {

// What a caller hears while the job runs. Unset hooks leave the program's behaviour: messages on
// standard error after "velpdf: ", with a progress line on a terminal.
struct Hooks {
  // A message of the job, as it is told.
  std::function<void(const pdfin::JobEntry& entry)> entry;
  // Page `done` of the job's `total` pages (after page ranges, one copy) has been given to the
  // driver, and what the driver made of it has left for the printer.
  std::function<void(int done, int total)> page_done;
};

// Runs velpdf with its command-line arguments (without the program's name; see its --help): the
// printer's bytes go to -o FILE or standard output as the driver makes them, messages to the
// hooks (or standard error). Answers how the job ended (its status is the program's exit
// status, ExitStatus) and its report, the messages among it. Once per process: the run sets up
// the platform for itself.
pdfin::JobResult Run(const std::vector<std::string>& args, const Hooks& hooks = {});

// Ends a forked job's process with `status` at once (_exit: no exit handlers, no destructors of
// what the parent process made), after flushing its output. In a build with the leak checker the
// job's memory is checked first, since _exit would skip the checker's own exit handler: a leak
// ends the process with the checker's report and its exit status.
[[noreturn]] void EndJobProcess(int status);

}  // namespace vel::velpdf
