// The commands of velsheet: each plays the application or the spooler towards the printer's
// configuration module (velui) through the platform's spooler calls, and prints stable text.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "tools/velsheet/ScriptRunner.h"

namespace vel::velsheet {

// Exit statuses.
inline constexpr int kDone = 0;
inline constexpr int kScriptFailed = 1;
inline constexpr int kUsage = 2;
inline constexpr int kSetup = 3;

// The printer driver folder. The spooler loads a printer's modules by their paths in it, and
// velui loads velres and the page plug-ins by their names, which the loader looks up in it.
inline constexpr char16_t kDriverFolder[] = u"C:\\WINNT\\System32\\spool\\drivers\\w32x86\\2";

struct Options {
  std::string state;    // the printer store's state folder
  std::string data;     // add-printer's driver data file
  std::string model = "vel-laser";  // add-printer's driver (model) name
  std::string port = "LPT1:";
  std::string language;  // ppd: pclxl or postscript
  std::string old_drivers;  // upgrade: the folder of the replaced driver, a platform path
  std::string in;       // a DEVMODE record file to hand in
  std::string out;      // where the resulting DEVMODE record goes
  std::optional<std::uint32_t> mode;  // DocumentPropertiesW or conversion mode
  int pages = 1;        // doc-events: pages of the job
  bool user = false;    // run as a user who is no administrator
  bool hex = false;     // bytes in hex beside the dumps
  std::string log;      // where the platform's call log goes; empty: nowhere
  RunnerOptions runner;
  bool has_script = false;
  std::vector<std::string> arguments;  // the command and its operands
};

// Runs the command of `options.arguments`; the store is open. Answers an exit status.
int RunCommand(const Options& options, std::istream& terminal, std::ostream& out,
               std::ostream& errors);

// The mode words of --mode: names (in_prompt, in_buffer, out_buffer, update, advanced,
// nopermission, user_default; convert, convert351, driver_default) or numbers, joined by '|'.
std::optional<std::uint32_t> ParseMode(const std::string& text);

}  // namespace vel::velsheet
