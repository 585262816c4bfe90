// The document sheet, scripted from the options.
#include "tools/velpdf/SheetSettings.h"

#include <cctype>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

#include "framework/core/FrameworkClasses.h"
#include "platform/PathMap.h"
#include "platform/WideText.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/loader.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/winspool.h"
#include "resources/ResourceIds.h"
#include "tools/velsheet/Commands.h"
#include "tools/velsheet/ScriptRunner.h"
#include "tools/vocabulary/Accessories.h"

namespace vel::velpdf {
namespace {

// What the sheet must show after the commands: a control's text, or its check.
struct Expect {
  std::string page;
  int id = 0;
  std::string text;  // empty: checked=1
  std::string option;
};

// A text as the script language quotes it: a value can neither end its quotes nor its line, so an
// option never becomes a command of its own.
std::string Quote(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default: quoted += c;
    }
  }
  return quoted + "\"";
}

// A command on a dialog control named by its resource id (resources/ResourceIds.h), with the text
// it takes when it takes one: Command("select", IDC_SIZE_COMBO, "A4") is select 2015 "A4".
std::string Command(const std::string& verb, int control) {
  return verb + " " + std::to_string(control);
}
std::string Command(const std::string& verb, int control, const std::string& text) {
  return Command(verb, control) + " " + Quote(text);
}

// The controls' lines of `show` by page: "ID Kind "text" ... checked=N".
std::map<std::string, std::map<int, std::string>> ParseShows(const std::string& out) {
  std::map<std::string, std::map<int, std::string>> pages;
  std::string page;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("page \"", 0) == 0) {
      page = line.substr(6, line.find('"', 6) - 6);
      continue;
    }
    char* end = nullptr;
    const long id = std::strtol(line.c_str(), &end, 10);
    if (end != line.c_str() && *end == ' ' && !page.empty()) {
      pages[page][static_cast<int>(id)] = line;
    }
  }
  return pages;
}

std::string ControlText(const std::string& line) {
  const std::size_t open = line.find('"');
  const std::size_t close = line.find('"', open + 1);
  return open == std::string::npos || close == std::string::npos
             ? std::string()
             : line.substr(open + 1, close - open - 1);
}

}  // namespace

namespace {

// Links the modules into the driver folder of the platform root and names them as the printer's.
pdfin::JobStatus PrepareModules(const SheetJob& job, std::string* message) {
  const std::filesystem::path folder =
      platform::MapPlatformPath(std::u16string(velsheet::kDriverFolder));
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  for (const std::string& module : {job.velui, job.velres, job.velgr}) {
    const std::filesystem::path target = std::filesystem::absolute(module);
    const std::filesystem::path link = folder / target.filename();
    std::filesystem::remove(link, error);
    std::filesystem::create_symlink(target, link, error);
    if (error) {
      *message = "cannot link " + target.string() + " into the driver folder";
      return pdfin::JobStatus::kNoDriver;
    }
  }
  GRegisterFrameworkClasses();
  platform::SetModuleFolder(folder.string(), velsheet::kDriverFolder);
  const std::u16string name = platform::ToUtf16(job.printer);
  if (!platform::spooler::SetPrinterModules(
          name, std::u16string(velsheet::kDriverFolder) + u"\\velgr.dll",
          std::u16string(velsheet::kDriverFolder) + u"\\velui.dll") ||
      !platform::spooler::SetPrinterDataFile(name, platform::ToUtf16(job.data_file))) {
    *message = "the printer store refuses the printer's modules";
    return pdfin::JobStatus::kNoDriver;
  }
  return pdfin::JobStatus::kDone;
}

// A sheet's script: its lines, the option each line serves, and what the tabs must show after.
struct SheetScript {
  std::string text;
  std::vector<std::string> line_options = {""};
  std::vector<Expect> expects;
  void Add(const std::string& option, const std::string& command) {
    text += command + "\n";
    line_options.push_back(option);
  }
};

// What the user asked for with an option, in words.
std::string Asked(const std::string& option, const std::string& raw) {
  // A value is the user's: its control characters are shown, never written.
  std::string value;
  for (const char c : raw) {
    value += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : std::string(1, c);
  }
  const std::string given = " (" + option + "=" + value + ")";
  if (option == "sides") return "two-sided printing" + given;
  if (option == "booklet") return "booklet printing" + given;
  if (option == "staple") return "stapling" + given;
  if (option == "job-retention") return "job retention" + given;
  if (option == "InputSlot") return "paper from " + value + given;
  if (option == "OutputBin") return "the output bin " + value + given;
  if (option == "number-up") return value + " pages to a sheet" + given;
  if (option == "watermark") return "the watermark " + value + given;
  if (option == "MediaType") return "the paper type " + value + given;
  return option + "=" + value;
}

// The accessory a choice needs (its --installed name, or the smallest that gives a tray); null
// when none.
const vocabulary::AccessoryName* AccessoryOf(const std::string& option, const std::string& value) {
  const char* name = nullptr;
  if (option == "sides" || option == "booklet") name = "duplex";
  if (option == "staple" || (option == "OutputBin" && value == "Stapler")) name = "stapler";
  if (option == "OutputBin" && value.rfind("Mailbox", 0) == 0) name = "mailbox8";
  if (option == "job-retention") name = "disk";
  if (option == "InputSlot" && value == "Envelope Feeder") name = "envelope-feeder";
  if (option == "InputSlot" && value.rfind("Tray ", 0) == 0 && value.size() == 6 &&
      value[5] >= '3' && value[5] <= '9') {
    return vocabulary::AccessoryByName("tray" + value.substr(5));
  }
  return name == nullptr ? nullptr : vocabulary::AccessoryByName(name);
}

// The first error of a failed script, in the user's words: what the option asked for, why the
// driver's sheet does not take it (an accessory the printer lacks, the sheet's own message for a
// combination it refuses, a choice it does not offer), and what to do.
std::string Refusal(const SheetScript& script, const SheetJob& job, const std::string& errors) {
  // "velpdf: line N: command: reason" names the option of line N.
  std::string first;
  std::getline(std::istringstream(errors), first);
  std::string option_name;
  const std::size_t at = first.find("line ");
  if (at != std::string::npos) {
    const long line = std::strtol(first.c_str() + at + 5, nullptr, 10);
    if (line > 0 && static_cast<std::size_t>(line) < script.line_options.size()) {
      option_name = script.line_options[static_cast<std::size_t>(line)];
    }
  }
  auto value = job.options.find(option_name);
  if (option_name.empty() || value == job.options.end()) {
    return "the driver's settings refuse the options" +
           (option_name.empty() ? std::string() : " (" + option_name + ")");
  }
  const std::string asked = Asked(option_name, value->second);
  // A message box: the sheet's own reason, which says what to change.
  const std::size_t box = first.find("unexpected message box \"");
  if (box != std::string::npos) {
    std::string text = first.substr(box + 24);
    const std::size_t end = text.find("\" (caption");
    text = text.substr(0, end);
    for (std::size_t q = text.find("\\\""); q != std::string::npos; q = text.find("\\\"", q)) {
      text.erase(q, 1);
    }
    return asked + " cannot be combined with the other options; the driver says: " + text;
  }
  if (const auto* needed = AccessoryOf(option_name, value->second);
      needed != nullptr && !vocabulary::ListInstalls(job.installed, needed->name)) {
    return asked + " needs " + std::string(needed->words) +
           ", which the printer does not have installed; if it has, name it: --installed " +
           std::string(needed->name);
  }
  if (first.find(" has no entry ") != std::string::npos) {
    return asked + " is not offered by this printer's driver";
  }
  return asked + " is not available with the other options";
}

// Whether the tabs, as `show` printed them, hold what the script expects; else *message.
bool ShowsExpected(const SheetScript& script, const SheetJob& job, const std::string& out,
                   std::string* message) {
  const auto shown = ParseShows(out);
  for (const Expect& expect : script.expects) {
    auto page = shown.find(expect.page);
    if (page == shown.end()) continue;
    auto control = page->second.find(expect.id);
    if (control == page->second.end()) continue;
    const std::string& line = control->second;
    const bool holds = expect.text.empty() ? line.find("checked=1") != std::string::npos
                                           : ControlText(line) == expect.text;
    if (!holds) {
      // A rule of the sheet undid the choice for another option's sake.
      auto value = job.options.find(expect.option);
      const std::string asked = value == job.options.end() ? expect.option
                                                           : Asked(expect.option, value->second);
      *message = asked + " cannot be combined with the other options: the driver's " +
                 expect.page + " tab turns it " +
                 (expect.text.empty() ? std::string("off")
                                      : "to " + Quote(ControlText(line)));
      return false;
    }
  }
  return true;
}

}  // namespace

pdfin::JobStatus ConfigureAccessories(const SheetJob& job,
                                      const std::vector<pdfin::Accessory>& accessories,
                                      std::string* message) {
  if (accessories.empty()) {
    return pdfin::JobStatus::kDone;
  }
  if (const pdfin::JobStatus status = PrepareModules(job, message);
      status != pdfin::JobStatus::kDone) {
    return status;
  }
  SheetScript script;
  script.Add("", "page \"Configure\"");
  for (const pdfin::Accessory& accessory : accessories) {
    // An entry by its text, a check box by its caption, for the messages.
    std::string caption = std::to_string(accessory.control);
    for (const vocabulary::AccessoryName& known : vocabulary::Accessories()) {
      if (known.kind == vocabulary::AccessoryKind::kCheckBox &&
          known.control == accessory.control) {
        caption = known.caption;
      }
    }
    const std::string name = Quote(!accessory.entry.empty() ? accessory.entry : caption);
    if (accessory.entry.empty()) {
      script.Add("installed " + name, Command("check", accessory.control));
    } else {
      script.Add("installed " + name, Command("select", accessory.control, accessory.entry));
    }
    script.expects.push_back({"Configure", accessory.control, accessory.entry, "installed " + name});
  }
  script.Add("", "show");
  script.Add("", "ok");
  velsheet::RunnerOptions runner_options;
  runner_options.script_name = "velpdf";
  runner_options.script_text = script.text;
  std::istringstream terminal;
  std::ostringstream out;
  std::ostringstream errors;
  velsheet::ScriptRunner runner(runner_options, terminal, out, errors);
  if (!runner.Prepare()) {
    *message = "the accessories do not make a sheet script: " + errors.str();
    return pdfin::JobStatus::kRefused;
  }
  std::u16string device = platform::ToUtf16(job.printer);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE handle = nullptr;
  if (!OpenPrinterW(device.data(), &handle, &defaults)) {
    *message = "cannot open the printer";
    return pdfin::JobStatus::kNoDriver;
  }
  runner.Install();
  const BOOL result = PrinterProperties(nullptr, handle);
  ClosePrinter(handle);
  if (!runner.Succeeded() || !result) {
    *message = Refusal(script, job, errors.str());
    return pdfin::JobStatus::kRefused;
  }
  return ShowsExpected(script, job, out.str(), message) ? pdfin::JobStatus::kDone
                                                       : pdfin::JobStatus::kRefused;
}

bool CustomSizeRange(const SheetJob& job, int* min_width, int* min_height, int* max_width,
                     int* max_height) {
  std::string message;
  if (PrepareModules(job, &message) != pdfin::JobStatus::kDone) {
    return false;
  }
  const std::u16string name = platform::ToUtf16(job.printer);
  const std::u16string port = u"LPT1:";
  // Each extent packs a width (low word) and a height in tenths of a millimetre.
  const INT low = DeviceCapabilitiesW(name.c_str(), port.c_str(), DC_MINEXTENT, nullptr, nullptr);
  const INT high = DeviceCapabilitiesW(name.c_str(), port.c_str(), DC_MAXEXTENT, nullptr, nullptr);
  if (low <= 0 || high <= 0) {
    return false;
  }
  auto hundredths = [](unsigned tenth_mm) {
    return static_cast<int>((tenth_mm * 1000 / 254 + 5) / 10);
  };
  *min_width = hundredths(static_cast<unsigned>(low) & 0xFFFF);
  *min_height = hundredths(static_cast<unsigned>(low) >> 16);
  *max_width = hundredths(static_cast<unsigned>(high) & 0xFFFF);
  *max_height = hundredths(static_cast<unsigned>(high) >> 16);
  return *max_width > 0 && *max_height > 0;
}

pdfin::JobStatus SettingsFromSheet(const SheetJob& job, std::vector<BYTE>* devmode,
                                   std::string* message) {
  if (const pdfin::JobStatus status = PrepareModules(job, message);
      status != pdfin::JobStatus::kDone) {
    return status;
  }
  const std::u16string name = platform::ToUtf16(job.printer);

  // The user's commands, tab by tab, and what the tabs must show afterwards.
  SheetScript sheet;
  std::vector<Expect>& expects = sheet.expects;
  auto add = [&](const std::string& option, const std::string& command) {
    sheet.Add(option, command);
  };
  auto option = [&](const char* key) -> const std::string* {
    auto it = job.options.find(key);
    return it == job.options.end() ? nullptr : &it->second;
  };
  const std::string& paper = job.paper;
  add("", "page \"Paper\"");
  if (!job.custom_name.empty()) {
    // The Custom Paper Size dialog (inches, the system's measure): name, width, height, Save,
    // and Close, which makes the saved paper the paper size.
    auto hundredths = [](int value) {
      std::string text = std::to_string(value / 100) + ".";
      text += static_cast<char>('0' + value % 100 / 10);
      text += static_cast<char>('0' + value % 10);
      return text;
    };
    add("media", Command("on dialog", IDD_CUSTOM_PAPER));
    add("media", Command("  set", IDC_PAPER_NAME_COMBO, job.custom_name));
    add("media", Command("  leave", IDC_PAPER_NAME_COMBO));
    add("media", Command("  set", IDC_WIDTH_EDIT, hundredths(job.custom_width)));
    add("media", Command("  leave", IDC_WIDTH_EDIT));
    add("media", Command("  set", IDC_HEIGHT_EDIT, hundredths(job.custom_height)));
    add("media", Command("  leave", IDC_HEIGHT_EDIT));
    add("media", Command("  click", IDC_PAPER_NAME_ACTION));
    add("media", Command("  click", IDC_CLOSE));
    add("media", "end");
    add("media", Command("click", IDC_CUSTOM_BUTTON));
    if (paper.empty()) {
      expects.push_back({"Paper", IDC_SIZE_COMBO, job.custom_name, "media"});
    }
  }
  if (!paper.empty()) {
    add("media", Command("select", IDC_SIZE_COMBO, paper));
    expects.push_back({"Paper", IDC_SIZE_COMBO, paper, "media"});
  }
  if (auto v = option("InputSlot")) {
    add("InputSlot", Command("select", IDC_SOURCE_COMBO, *v));
    expects.push_back({"Paper", IDC_SOURCE_COMBO, *v, "InputSlot"});
  }
  if (auto v = option("MediaType")) {
    add("MediaType", Command("select", IDC_TYPE_COMBO, *v));
    expects.push_back({"Paper", IDC_TYPE_COMBO, *v, "MediaType"});
  }
  add("", "page \"Finishing\"");
  if (auto v = option("sides"); v != nullptr && *v != "one-sided") {
    add("sides", Command("check", IDC_BOTH_SIDES));
    expects.push_back({"Finishing", IDC_BOTH_SIDES, "", "sides"});
    if (*v == "two-sided-short-edge") {
      add("sides", Command("check", IDC_FLIP_PAGES_UP));
      expects.push_back({"Finishing", IDC_FLIP_PAGES_UP, "", "sides"});
    }
  }
  if (auto v = option("number-up")) {
    add("number-up", Command("set", IDC_PAGES_PER_SHEET_EDIT, *v));
    add("number-up", Command("leave", IDC_PAGES_PER_SHEET_EDIT));
    expects.push_back({"Finishing", IDC_PAGES_PER_SHEET_EDIT, *v, "number-up"});
  }
  if (auto v = option("number-up-layout")) {
    static const std::map<std::string, std::string> layouts = {
        {"lrtb", "Right, then Down"}, {"tblr", "Down, then Right"},
        {"rltb", "Left, then Down"},  {"tbrl", "Down, then Left"}};
    auto it = layouts.find(*v);
    const std::string text = it == layouts.end() ? *v : it->second;
    add("number-up-layout", Command("select", IDC_PAGE_ORDER_COMBO, text));
    expects.push_back({"Finishing", IDC_PAGE_ORDER_COMBO, text, "number-up-layout"});
  }
  if (auto v = option("page-border"); v != nullptr && *v != "none") {
    add("page-border", Command("check", IDC_PAGE_BORDERS));
    expects.push_back({"Finishing", IDC_PAGE_BORDERS, "", "page-border"});
  }
  if (auto v = option("booklet"); v != nullptr && *v != "none") {
    const std::string side = *v == "right" ? "Right" : "Left";
    const std::string text = (paper.empty() ? std::string("Letter") : paper) + " (" + side + " Binding)";
    add("booklet", Command("select", IDC_BOOKLET_COMBO, text));
    expects.push_back({"Finishing", IDC_BOOKLET_COMBO, text, "booklet"});
  }
  if (auto v = option("staple"); v != nullptr && *v != "none") {
    add("staple", Command("check", IDC_STAPLE));
    expects.push_back({"Finishing", IDC_STAPLE, "", "staple"});
  }
  if (auto v = option("print-quality")) {
    add("print-quality",
        *v == "5" ? Command("click", IDC_BEST_QUALITY) : Command("click", IDC_600_DPI));
    expects.push_back(
        {"Finishing", *v == "5" ? IDC_BEST_QUALITY : IDC_600_DPI, "", "print-quality"});
    if (*v == "3") {
      add("print-quality", Command("check", IDC_TONERSAVE));
      expects.push_back({"Finishing", IDC_TONERSAVE, "", "print-quality"});
    }
  }
  add("", "page \"Effects\"");
  if (auto v = option("fit-to-page")) {
    add("fit-to-page", Command("check", IDC_PRINT_DOCUMENT_ON));
    add("fit-to-page", Command("select", IDC_PRINT_ON_COMBO, *v));
    add("fit-to-page", Command("check", IDC_SCALE_TO_FIT));
    expects.push_back({"Effects", IDC_PRINT_ON_COMBO, *v, "fit-to-page"});
    expects.push_back({"Effects", IDC_SCALE_TO_FIT, "", "fit-to-page"});
  }
  if (auto v = option("scaling")) {
    add("scaling", Command("set", IDC_SCALE_EDIT, *v));
    add("scaling", Command("leave", IDC_SCALE_EDIT));
    expects.push_back({"Effects", IDC_SCALE_EDIT, *v, "scaling"});
  }
  if (auto v = option("watermark")) {
    add("watermark", Command("select", IDC_WATERMARK_COMBO, *v));
    expects.push_back({"Effects", IDC_WATERMARK_COMBO, *v, "watermark"});
  }
  add("", "page \"Destination\"");
  if (auto v = option("OutputBin")) {
    // Top, Left, Stapler, a mailbox ("Mailbox N") or the output accessory as one bin.
    static const std::map<std::string, int> radios = {
        {"Top", IDC_TOP_BIN}, {"Left", IDC_LEFT_BIN}, {"Stapler", IDC_STAPLER_BIN}};
    if (auto it = radios.find(*v); it != radios.end()) {
      add("OutputBin", Command("click", it->second));
      expects.push_back({"Destination", it->second, "", "OutputBin"});
    } else if (v->rfind("Mailbox ", 0) == 0) {
      add("OutputBin", Command("select", IDC_MAILBOX_COMBO, *v));
      expects.push_back({"Destination", IDC_MAILBOX_COMBO, *v, "OutputBin"});
      expects.push_back({"Destination", IDC_ACCESSORY_BIN, "", "OutputBin"});
    } else {
      add("OutputBin", Command("click", IDC_ACCESSORY_BIN));
      expects.push_back({"Destination", IDC_ACCESSORY_BIN, "", "OutputBin"});
    }
  }
  if (auto v = option("job-retention"); v != nullptr && *v != "off") {
    // The Job Retention Options dialog: the mode's radio, the job's name and PIN.
    static const std::map<std::string, int> modes = {{"quick-copy", IDC_QUICK_COPY},
                                                     {"proof-and-hold", IDC_PROOF_AND_HOLD},
                                                     {"stored", IDC_STORED_JOB},
                                                     {"private", IDC_PRIVATE_JOB}};
    auto mode = modes.find(*v);
    add("job-retention", Command("on dialog", IDD_JOB_RETENTION));
    add("job-retention", Command("  check", mode == modes.end() ? 0 : mode->second));
    if (auto name = option("job-retention-name")) {
      add("job-retention-name", Command("  set", IDC_JOB_NAME_EDIT, *name));
      add("job-retention-name", Command("  leave", IDC_JOB_NAME_EDIT));
    }
    if (auto pin = option("job-retention-pin")) {
      add("job-retention-pin", Command("  set", IDC_PIN_EDIT, *pin));
      add("job-retention-pin", Command("  leave", IDC_PIN_EDIT));
    }
    add("job-retention", "  ok");
    add("job-retention", "end");
    add("job-retention", Command("click", IDC_FEATURES_OPTIONS));
  }
  for (const char* page : {"Paper", "Finishing", "Effects", "Destination"}) {
    add("", std::string("page \"") + page + "\"");
    add("", "show");
  }
  add("", "ok");

  velsheet::RunnerOptions runner_options;
  runner_options.script_name = "velpdf";
  runner_options.script_text = sheet.text;
  std::istringstream terminal;
  std::ostringstream out;
  std::ostringstream errors;
  velsheet::ScriptRunner runner(runner_options, terminal, out, errors);
  if (!runner.Prepare()) {
    *message = "the options do not make a sheet script: " + errors.str();
    return pdfin::JobStatus::kRefused;
  }
  std::u16string device = name;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE handle = nullptr;
  if (!OpenPrinterW(device.data(), &handle, &defaults)) {
    *message = "cannot open the printer";
    return pdfin::JobStatus::kNoDriver;
  }
  const LONG size = DocumentPropertiesW(nullptr, handle, device.data(), nullptr, nullptr, 0);
  if (size <= 0) {
    ClosePrinter(handle);
    *message = "the driver gives no DEVMODE size";
    return pdfin::JobStatus::kNoDriver;
  }
  std::vector<BYTE> input = job.public_devmode;
  std::vector<BYTE> output(static_cast<std::size_t>(size), 0);
  runner.Install();
  const LONG result = DocumentPropertiesW(
      nullptr, handle, device.data(), reinterpret_cast<DEVMODEW*>(output.data()),
      reinterpret_cast<DEVMODEW*>(input.data()), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
  ClosePrinter(handle);
  if (!runner.Succeeded() || result != IDOK) {
    *message = Refusal(sheet, job, errors.str());
    return pdfin::JobStatus::kRefused;
  }
  if (!ShowsExpected(sheet, job, out.str(), message)) {
    return pdfin::JobStatus::kRefused;
  }
  *devmode = std::move(output);
  return pdfin::JobStatus::kDone;
}

}  // namespace vel::velpdf
