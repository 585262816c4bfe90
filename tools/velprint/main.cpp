// velprint: prints job files through a printer driver module. See --help.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/PathMap.h"
#include "platform/engine/EngineFixture.h"
#include "platform/print/PrinterSetup.h"
#include "tools/velprint/JobFile.h"
#include "tools/velprint/Player.h"

namespace {

// Shown whole on --help (standard output) and after a missing job or an unknown option (standard
// error); its exit statuses are the values of kPrinted, kFailed, kUsage and kNoDriver, in order.
constexpr const char* kHelp =
    "usage: velprint [options] JOB.vjob...\n"
    "Plays each job file through a printer driver module and writes the printer's bytes.\n"
    "  -o FILE          output file (default: the job's `output`, else JOB.prn)\n"
    "  --driver PATH    the render module (default: velgr beside velprint)\n"
    "  --ui PATH|none   the printer's configuration module, which gets the document events\n"
    "                   of each DC and draws the watermark (default: velui beside velprint;\n"
    "                   its folder is the driver folder, where it finds velres); none: no\n"
    "                   document events\n"
    "  --models DIR     folder of the default models, for `printer data=@NAME`\n"
    "                   (default: models beside velprint)\n"
    "  --data FILE|@NAME  the driver data file of every printer whose job names none\n"
    "                   (@NAME: the model NAME.dat of the models folder, e.g. @pclxl)\n"
    "  --fonts DIR      a folder where relative `font file=` names not beside the job are\n"
    "                   looked for (may be repeated)\n"
    "  --state DIR      spooler state folder (default: a fresh one in memory)\n"
    "  --root DIR       the folder that NT names map to\n"
    "  --trace          the engine's log lines on standard error, after each statement\n"
    "  --check          fail when an `expect` fails\n"
    "  --canonical      print each parsed job in canonical form and exit\n"
    "  --record FILE    write the job as it played: canonical, every default explicit and\n"
    "                   every result as an `expect`; it replays to the same bytes\n"
    "  --parallel N     play each job on N threads at once (1-64), each with its own DC,\n"
    "                   printer handle and output OUT.1 ... OUT.N\n"
    "  -q               quiet: no warnings (the driver's notes on what it printed otherwise\n"
    "                   than the settings asked are warnings)\n"
    "  -v               the engine's debug print on standard error\n"
    "  --help, --version\n"
    "exit status: 0 printed, 1 a call or an expect failed, 2 usage or job-file error,\n"
    "3 the module could not be loaded or refused DrvEnableDriver\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace vel::velprint;
  // Filled as the arguments are read; the defaults that depend on where velprint lives are filled
  // after the loop.
  PlayOptions options;
  bool canonical = false;
  bool verbose = false;
  // Kept apart from options.ui because its default and the word `none` are settled after every
  // argument has been read.
  std::string ui;
  std::vector<std::string> jobs;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument as the value of the current option and moves `i` past it, so the
    // loop does not read it as a job. Example: for `-o out.prn a.vjob`, `-o` is at i=0, the value
    // is args[1], i becomes 1, and the loop goes on at 2. At the last argument it answers false,
    // and the caller returns kUsage.
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) {
        std::cerr << "velprint: " << arg << " needs a value\n";
        return false;
      }
      *out = args[++i];
      return true;
    };
    if (arg == "--help") {
      std::cout << kHelp;
      return kPrinted;
    } else if (arg == "--version") {
      std::cout << "velprint 1 (job files version 1)\n";
      return kPrinted;
    } else if (arg == "-o") {
      if (!value(&options.output)) return kUsage;
    } else if (arg == "--driver") {
      if (!value(&options.driver)) return kUsage;
    } else if (arg == "--ui") {
      if (!value(&ui)) return kUsage;
    } else if (arg == "--models") {
      if (!value(&options.models)) return kUsage;
    } else if (arg == "--data") {
      if (!value(&options.data)) return kUsage;
    } else if (arg == "--fonts") {
      std::string folder;
      if (!value(&folder)) return kUsage;
      options.fonts.push_back(folder);
    } else if (arg == "--state") {
      if (!value(&options.state)) return kUsage;
    } else if (arg == "--record") {
      if (!value(&options.record)) return kUsage;
    } else if (arg == "--parallel") {
      std::string count;
      if (!value(&count)) return kUsage;
      char* end = nullptr;
      // `end` must reach the terminating NUL, so `4x` is refused, as are 0 and 65.
      long n = std::strtol(count.c_str(), &end, 10);
      if (count.empty() || *end != '\0' || n < 1 || n > 64) {
        std::cerr << "velprint: --parallel takes a count of 1 to 64\n";
        return kUsage;
      }
      options.parallel = static_cast<int>(n);
    } else if (arg == "-v") {
      verbose = true;
    } else if (arg == "--root") {
      std::string root;
      if (!value(&root)) return kUsage;
      // Takes effect at once, while the remaining arguments are still being read.
      vel::platform::SetPlatformRoot(root);
    } else if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--check") {
      options.check = true;
    } else if (arg == "--canonical") {
      canonical = true;
    } else if (arg == "-q") {
      options.quiet = true;
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "velprint: unknown option " << arg << "\n" << kHelp;
      return kUsage;
    } else {
      jobs.push_back(arg);
    }
  }
  if (jobs.empty()) {
    std::cerr << kHelp;
    return kUsage;
  }
  // A single output file or recording cannot hold several jobs.
  if ((!options.output.empty() || !options.record.empty()) && jobs.size() > 1) {
    std::cerr << "velprint: -o and --record take one job file\n";
    return kUsage;
  }
  // The same refusal PlayJob makes, checked here before any job file is read.
  if (options.parallel > 0 && (options.trace || !options.record.empty())) {
    std::cerr << "velprint: --trace and --record play on one thread\n";
    return kUsage;
  }
  // Set before any play. debug_print tells the player that the driver's notes already reach
  // standard error, so they are not given again as warnings.
  vel::platform::engine::SetDebugPrintEcho(verbose);
  options.debug_print = verbose;
  if (options.models.empty()) {
    // The default folders and modules sit beside the executable, taken from argv[0]'s folder; a
    // bare argv[0] gives an empty folder, so the names resolve against the working directory.
    options.models = (std::filesystem::path(argv[0]).parent_path() / "models").string();
  }
  if (options.driver.empty()) {
    options.driver = (std::filesystem::path(argv[0]).parent_path() / "velgr.so").string();
  }
  // A bare relative name would send the module loader to its search path.
  options.driver = std::filesystem::absolute(options.driver).string();
  // With no --ui, velui.so is used only if it exists beside velprint; otherwise `ui` stays empty
  // and no document events are sent. The error_code overloads keep a failing check from throwing.
  if (ui.empty()) {
    const std::filesystem::path beside =
        std::filesystem::path(argv[0]).parent_path() / "velui.so";
    std::error_code error;
    if (std::filesystem::exists(beside, error)) {
      ui = beside.string();
    }
  }
  // An explicit path that is not a regular file ends the run with kNoDriver. `none` leaves
  // options.ui empty.
  if (!ui.empty() && ui != "none") {
    std::error_code error;
    if (!std::filesystem::is_regular_file(ui, error)) {
      std::cerr << "velprint: no configuration module " << ui << "\n";
      return kNoDriver;
    }
    options.ui = std::filesystem::absolute(ui).string();
    // The configuration module's folder becomes the driver folder.
    vel::platform::print::UseDriverFolder(
        std::filesystem::path(options.ui).parent_path().string());
  }
  // A job plays as it is read, so that memory stays flat however long it is; the canonical form
  // and a parallel play read each job whole first.
  if (!canonical && options.parallel <= 0) {
    int status = kPrinted;
    for (const std::string& file : jobs) {
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        std::cerr << file << ": cannot read the job file\n";
        return kUsage;
      }
      JobReader reader(in, file);
      // std::max keeps the highest status, so with kNoDriver > kUsage > kFailed > kPrinted, the
      // worst outcome of any job is returned.
      status = std::max(status, PlayJobStream(reader, options, std::cerr));
      // A job file error stops the run after that job's partial play; later jobs are not played.
      if (!reader.Error().empty()) {
        return status;
      }
    }
    return status;
  }
  // Every job is read and checked before any plays.
  std::vector<Job> parsed;
  // A read or parse error in any file returns kUsage before any job plays, and ParseJob is reached
  // only when the text was read.
  for (const std::string& file : jobs) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::cerr << file << ": cannot read the job file\n";
      return kUsage;
    }
    std::string error;
    std::optional<std::string> text = ReadJobText(in, file, &error);
    std::optional<Job> job;
    if (text) {
      job = ParseJob(*text, file, &error);
    }
    if (!job) {
      std::cerr << error << "\n";
      return kUsage;
    }
    parsed.push_back(std::move(*job));
  }
  // Prints every parsed job and exits without loading or playing anything.
  if (canonical) {
    for (const Job& job : parsed) {
      std::cout << CanonicalText(job);
    }
    return kPrinted;
  }
  int status = kPrinted;
  // Each job plays even when an earlier one failed.
  for (const Job& job : parsed) {
    int result = PlayJob(job, options, std::cerr);
    status = std::max(status, result);
  }
  return status;
}
