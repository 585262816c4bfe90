// velpdf as a call: a front end that prints a PDF through the driver (a print-system filter)
// runs it in its own process with the arguments it would give the program, and hears of the
// job's pages and messages as values.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vel::velpdf {

// How much a message of the job weighs: a note, a loss that still printed the pages, or pages
// (or the whole job) that could not print.
enum class Level { kInfo, kWarning, kError };

// What a caller hears while the job runs. Unset hooks leave the program's behaviour: messages on
// standard error after "velpdf: ".
struct Hooks {
  // A message of the job, without the program's name.
  std::function<void(Level level, const std::string& text)> message;
  // Page `done` of the job's `total` pages (after page ranges, one copy) has been given to the
  // driver, and what the driver made of it has left for the printer.
  std::function<void(int done, int total)> page_done;
};

// How the job went, for a caller that must tell a printed job from a failed one.
struct Report {
  int pages = 0;            // the pages the job prints (after page ranges, one copy)
  std::vector<int> failed;  // the numbers of the document's pages that could not print
  bool repaired = false;    // the document was damaged and read by a rebuilt table
  // How the driver was asked to print the job's copies (by its DEVMODE): collated, each copy
  // starting on a new sheet, and on both sides of the sheet.
  int copies = 1;
  bool collated = false;
  bool two_sided = false;
};

// Runs velpdf with its command-line arguments (without the program's name; see its --help): the
// printer's bytes go to -o FILE or standard output as the driver makes them, messages to the
// hooks (or standard error). Returns the program's exit status. Once per process: the run sets
// up the platform for itself.
int Run(const std::vector<std::string>& args, const Hooks& hooks = {}, Report* report = nullptr);

}  // namespace vel::velpdf
