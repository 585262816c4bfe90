// velsheet: the sheet host. Plays the application and the spooler for the printer's UI module
// and drives its property sheets with the scripted user. See --help.
#include "VelTargetPaths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/FrameworkClasses.h"
#include "platform/PathMap.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/loader.h"
#include "tools/velsheet/Commands.h"

namespace {

// The text printed by --help. The parser below does not read it, so an option added to or renamed
// in the loop in main has to be changed here by hand as well.
constexpr const char* kHelp =
    "usage: velsheet [options] COMMAND ...\n"
    "Plays the application and the spooler for a printer's UI module (velui) on the stand-in\n"
    "platform, and drives its property sheets as a user would.\n"
    "\n"
    "Commands:\n"
    "  add-printer NAME --data FILE   a printer of this driver in the store: the driver data\n"
    "                                 file (from veldata) and the modules of the build\n"
    "  printers                       the printers of the store\n"
    "  document NAME [--in DEVMODE] [--out DEVMODE] [--mode FLAGS]\n"
    "                                 the document sheet through DocumentPropertiesW (default\n"
    "                                 mode in_prompt|in_buffer|out_buffer)\n"
    "  device NAME                    the printer's sheet through PrinterProperties\n"
    "  caps NAME CAPABILITY [--in DEVMODE]  DeviceCapabilitiesW: fields papers papersize\n"
    "                                 minextent maxextent bins duplex size extra version driver\n"
    "                                 binnames enumresolutions filedependencies truetype\n"
    "                                 papernames orientation copies, or the number\n"
    "  convert NAME [--in A] [--out B] [--mode convert|convert351|driver_default]\n"
    "                                 the spooler's DEVMODE conversion\n"
    "  query NAME --in DEVMODE        the print-time check; prints the module's message\n"
    "  upgrade NAME --old-drivers DIR\n"
    "                                 the spooler's upgrade call after a driver update: DIR is\n"
    "                                 the folder of the replaced driver's files, as the spooler\n"
    "                                 names it (a Windows path, e.g. ...\\w32x86\\2\\Old\\1)\n"
    "  event NAME EVENT               a printer event: initialize delete cache-refresh\n"
    "                                 add-connection delete-connection cache-delete, or the number\n"
    "  doc-events NAME [--in DEVMODE] [--pages N]\n"
    "                                 the document events of a job of N pages (default 1) on a\n"
    "                                 printer DC with a surface; prints the drawing journal\n"
    "  ppd MODEL --data FILE --language pclxl|postscript --out FILE.ppd\n"
    "                                 the model's PPD for the print system's filter velfilter,\n"
    "                                 its driver data named @pclxl or @postscript; its\n"
    "                                 constraints are what the document sheet offers with each\n"
    "                                 accessory installed on new printers of FILE\n"
    "\n"
    "The sheets' user (document and device):\n"
    "  --script FILE    the commands of a script file\n"
    "  -e 'commands'    the commands given here (one a line; may be repeated)\n"
    "  -i               commands from the terminal, line by line, the state of the page or\n"
    "                   dialog printed after each; an unexpected message box or dialog is asked\n"
    "                   at the terminal (without -i it fails the script)\n"
    "  --png DIR        a picture of the active page, and of open modal dialogs, after each\n"
    "                   command: DIR/page-TITLE.png, DIR/dialog-ID.png\n"
    "The script language (page, show, click, check, select, type, ok, cancel, on dialog ...\n"
    "end, expect box ...) is described in platform/win32/user/UserScript.h, and the state text\n"
    "that `show` and -i print in platform/win32/user/ScriptedUser.h. The commands act on the\n"
    "open sheet; the script ends it with ok or cancel.\n"
    "\n"
    "After a sheet closes velsheet prints the result (OK or Cancel), the DEVMODE (public fields,\n"
    "the private header, the settings as key = value with groups indented) and the printer's\n"
    "data, sorted by name, named parts listed like the settings.\n"
    "\n"
    "Options:\n"
    "  --state DIR      the printer store's state folder (required)\n"
    "  --user           run as a user who is no administrator: the printer is opened with\n"
    "                   use access and the module's own administer opens are refused\n"
    "  --hex            the records' and binary values' bytes in hex as well\n"
    "  --root DIR       the folder that Windows names map to (default STATE/root); its\n"
    "                   driver folder C:\\WINNT\\System32\\spool\\drivers\\w32x86\\2 gets the\n"
    "                   modules below, where the spooler and velui find them by name\n"
    "  --velui PATH     the configuration module (default the build's velui)\n"
    "  --velres PATH    the resource module (default the build's velres)\n"
    "  --velgr PATH     the render module (default the build's velgr)\n"
    "  --module PATH    one more module for the driver folder, e.g. a page plug-in named in\n"
    "                   the driver data (may be repeated)\n"
    "  --model NAME     the driver (model) name add-printer records (default vel-laser)\n"
    "  --port PORT      the port add-printer records (default LPT1:)\n"
    "  --log FILE       the platform's call log (OpenPrinterW, SetPrinterW, ...) into FILE\n"
    "  --help\n"
    "\n"
    "Exit status: 0 done; 1 the script failed (the message names its line: an unknown page or\n"
    "control, a disabled or hidden control, an unexpected box or dialog, an expected box that\n"
    "never came, Apply on a sheet without Apply); 2 usage; 3 setup (no such printer, a module\n"
    "that does not load, a printer that cannot be opened, a sheet that does not open).\n";

// Links each module into the driver folder under the platform root, by its file name, replacing
// a link of that name; answers the folder's host path, or empty with `problem` set.
std::string MakeDriverFolder(const std::vector<std::string>& modules, std::string* problem) {
  // The driver folder's Windows name is mapped to a host path under the platform root, so
  // SetPlatformRoot has to be called before this function; main does so just before calling it.
  const std::filesystem::path folder =
      vel::platform::MapPlatformPath(std::u16string(vel::velsheet::kDriverFolder));
  std::error_code error;
  // With an error_code, create_directories reports failure instead of throwing, and a folder that
  // already exists is no error, so a second run over the same root goes on.
  std::filesystem::create_directories(folder, error);
  if (error) {
    *problem = "cannot make the driver folder " + folder.string();
    return std::string();
  }
  for (const std::string& module : modules) {
    // The target is made absolute because a relative symlink target would resolve from the link's
    // own folder rather than from the current directory.
    const std::filesystem::path target = std::filesystem::absolute(module);
    const std::filesystem::path link = folder / target.filename();
    // create_symlink fails when the name exists, so any link left by an earlier run is removed
    // first. A missing link is no error here.
    std::filesystem::remove(link, error);
    // create_symlink sets or clears `error` itself, so the check below sees only whether this link
    // was made.
    std::filesystem::create_symlink(target, link, error);
    if (error) {
      *problem = "cannot link " + target.string() + " into the driver folder " + folder.string();
      return std::string();
    }
  }
  // The host path of the folder. main hands it to SetModuleFolder, so that modules asked for by
  // name under the driver folder are found here.
  return folder.string();
}

int Usage(const std::string& message) {
  // Each usage error goes to stderr with a pointer to --help and ends the run with kUsage, the
  // exit status the help text lists as 2.
  std::cerr << "velsheet: " << message << " (see velsheet --help)\n";
  return vel::velsheet::kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vel::velsheet;
  Options options;
  // Slots 0, 1 and 2 hold velui, velres and velgr, and --velui, --velres and --velgr overwrite
  // them in place. Each --module is appended after them, so options given in any order never move
  // these three.
  std::vector<std::string> modules = {VELUI_MODULE, VELRES_MODULE, VELGR_MODULE};
  std::string root;
  std::vector<std::string> expressions;
  std::string script_file;
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the argument after the option as its value and advances i past it, so the loop does
    // not read the value as an option or operand. It answers false when the option is the last
    // argument.
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) {
        return false;
      }
      *out = args[++i];
      return true;
    };
    std::string text;
    // --help prints and exits at once. An unknown option earlier on the line has already returned
    // a usage error by then.
    if (arg == "--help" || arg == "-h") {
      std::cout << kHelp;
      return kDone;
    } else if (arg == "--user") {
      options.user = true;
    } else if (arg == "--hex") {
      options.hex = true;
    } else if (arg == "-i") {
      options.runner.interactive = true;
    } else if (arg == "-e") {
      if (!value(&text)) return Usage("-e needs commands");
      expressions.push_back(text);
    } else if (arg == "--pages") {
      if (!value(&text)) return Usage("--pages needs a count");
      char* end = nullptr;
      // The end pointer catches trailing text ("3x" stops at 'x') and empty text is refused on its
      // own. An out-of-range number makes strtol return LONG_MAX or LONG_MIN, which the 0 to 10000
      // bounds refuse. "-1" and "20000" both fail.
      const long pages = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || pages < 0 || pages > 10000) {
        return Usage("--pages takes a count of 0 to 10000");
      }
      options.pages = static_cast<int>(pages);
    } else if (arg == "--mode") {
      if (!value(&text)) return Usage("--mode needs flags");
      // A mode that tests false is taken as flags that were not understood.
      options.mode = ParseMode(text);
      if (!options.mode) return Usage("unknown mode " + text);
    } else if (arg == "--state" || arg == "--root" || arg == "--module" || arg == "--velui" ||
               arg == "--velres" || arg == "--velgr" || arg == "--model" || arg == "--port" ||
               arg == "--data" || arg == "--language" || arg == "--old-drivers" ||
               arg == "--in" ||
               arg == "--out" || arg == "--png" || arg == "--log" || arg == "--script") {
      // Every option that takes a value shares this branch. A repeated option keeps its last
      // value, except --module, which adds one module each time.
      if (!value(&text)) return Usage(arg + " needs a value");
      if (arg == "--state") options.state = text;
      if (arg == "--root") root = text;
      if (arg == "--module") modules.push_back(text);
      if (arg == "--velui") modules[0] = text;
      if (arg == "--velres") modules[1] = text;
      if (arg == "--velgr") modules[2] = text;
      if (arg == "--model") options.model = text;
      if (arg == "--port") options.port = text;
      if (arg == "--data") options.data = text;
      if (arg == "--language") options.language = text;
      if (arg == "--old-drivers") options.old_drivers = text;
      if (arg == "--in") options.in = text;
      if (arg == "--out") options.out = text;
      if (arg == "--png") options.runner.png_folder = text;
      if (arg == "--log") options.log = text;
      if (arg == "--script") script_file = text;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else {
      // Operands in order: the command word first, then its names and values, which RunCommand
      // reads.
      options.arguments.push_back(arg);
    }
  }
  // --script, -e and -i each count as one source of user commands, and at most one may be given.
  // has_script is set by any of the three, including -i.
  const int sources = (script_file.empty() ? 0 : 1) + (expressions.empty() ? 0 : 1) +
                      (options.runner.interactive ? 1 : 0);
  if (sources > 1) {
    return Usage("the commands come from one of --script, -e and -i");
  }
  options.has_script = sources == 1;
  if (!script_file.empty()) {
    // Binary mode keeps the script's bytes as written, with no newline translation.
    std::ifstream in(script_file, std::ios::binary);
    if (!in) {
      return Usage("cannot read the script " + script_file);
    }
    std::stringstream text;
    text << in.rdbuf();
    options.runner.script_text = text.str();
    options.runner.script_name = script_file;
  } else if (!expressions.empty()) {
    for (const std::string& expression : expressions) {
      // Each -e becomes a line of its own. For example, -e 'page General' -e ok gives "page
      // General\nok\n".
      options.runner.script_text += expression + "\n";
    }
    // The name the script's source goes by: the file, "-e", or "terminal" when the commands are
    // not scripted or come from -i.
    options.runner.script_name = "-e";
  } else {
    options.runner.script_name = "terminal";
  }
  // This is checked after the script has been read, so an unreadable script is reported ahead of a
  // missing --state.
  if (options.state.empty()) {
    return Usage("no printer store: --state DIR");
  }
  if (!options.runner.png_folder.empty()) {
    std::error_code error;
    // The picture folder is made before any sheet runs, so each PNG written after a command has
    // somewhere to go.
    std::filesystem::create_directories(options.runner.png_folder, error);
    if (error) {
      return Usage("cannot make the picture folder " + options.runner.png_folder);
    }
  }
  if (root.empty()) {
    // By default the Windows names map under STATE/root, so one state folder holds both the store
    // and the driver files.
    root = (std::filesystem::path(options.state) / "root").string();
  }
  // The root is made absolute before MakeDriverFolder maps the driver folder under it.
  vel::platform::SetPlatformRoot(std::filesystem::absolute(root).string());
  std::string problem;
  const std::string drivers = MakeDriverFolder(modules, &problem);
  if (drivers.empty()) {
    std::cerr << "velsheet: " << problem << "\n";
    return kSetup;
  }
  // Framework classes are registered before the store is opened and any command runs.
  GRegisterFrameworkClasses();
  const vel::platform::spooler::LoadReport report =
      vel::platform::spooler::OpenStore(options.state);
  // Problems loading the store are printed but do not stop the run; the command still runs on
  // whatever the store loaded.
  for (const std::string& problem : report.problems) {
    std::cerr << "velsheet: " << options.state << ": " << problem << "\n";
  }
  // With --user the platform treats the caller as no administrator, which gives the use-access
  // opens described for --user.
  vel::platform::spooler::SetUserIsAdministrator(!options.user);
  vel::platform::SetModuleFolder(drivers, kDriverFolder);
  // RunCommand's result is the process's exit status.
  return RunCommand(options, std::cin, std::cout, std::cerr);
}
