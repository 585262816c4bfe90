// The PPD's constraints from what the sheets offer.
#include "tools/velsheet/SheetRules.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "platform/WideText.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/winspool.h"
#include "tools/velsheet/Commands.h"
#include "tools/velsheet/ScriptRunner.h"

namespace vel::velsheet {
namespace {

namespace spooler = vel::platform::spooler;

// A control as `show` prints it: its items (a list's), and whether a user can use it.
struct Shown {
  bool usable = false;  // enabled and visible
  // A list's items, in the order that show printed them.
  std::vector<std::string> items;
};
// The controls of each page or dialog that `show` printed, by the page's title or "dialog ID".
using Shows = std::map<std::string, std::map<int, Shown>>;

// A quoted text of `show` at *at (on its opening quote), its escapes taken out.
std::string QuotedAt(const std::string& line, std::size_t* at) {
  // Copies from just after the opening quote up to the next unescaped quote or the end of the
  // line. \xHH takes two hex digits; \n, \r and \t are control characters, and any other escaped
  // character stands for itself, so "a\"b" gives a"b. *at ends one past the closing quote.
  std::string text;
  std::size_t i = *at + 1;
  for (; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      const char next = line[++i];
      // With fewer than two characters after the 'x', the 'x' is taken as itself.
      if (next == 'x' && i + 2 < line.size()) {
        text += static_cast<char>(std::strtol(line.substr(i + 1, 2).c_str(), nullptr, 16));
        i += 2;
        continue;
      }
      text += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
      continue;
    }
    text += line[i];
  }
  *at = i + 1;
  return text;
}

Shows ParseShows(const std::string& out) {
  Shows shows;
  std::string target;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("page \"", 0) == 0) {
      // Index 5 is the opening quote after "page ".
      std::size_t at = 5;
      target = QuotedAt(line, &at);
      continue;
    }
    if (line.rfind("dialog ", 0) == 0) {
      // Only the number after "dialog " is kept, so the key is "dialog 11000", as kChoiceControls
      // names the dialog.
      target = "dialog " + std::to_string(std::strtol(line.c_str() + 7, nullptr, 10));
      continue;
    }
    char* end = nullptr;
    const long id = std::strtol(line.c_str(), &end, 10);
    // A line that does not start with a number and a blank, or that comes before any page or
    // dialog line, is not a control.
    if (end == line.c_str() || *end != ' ' || target.empty()) continue;
    std::size_t at = line.find('"');
    if (at == std::string::npos) continue;
    (void)QuotedAt(line, &at);
    // at is now one past the control's quoted text, where its state follows.
    Shown shown;
    // Usable only when exactly " enabled visible" follows the text; any other state is not.
    shown.usable = line.compare(at, 16, " enabled visible") == 0;
    if (const std::size_t items = line.find(" items=[", at); items != std::string::npos) {
      std::size_t i = items + 8;
      // The items are quoted and parted by commas and blanks; the loop stops at the first other
      // character, such as ']'.
      while (i < line.size() && line[i] == '"') {
        shown.items.push_back(QuotedAt(line, &i));
        while (i < line.size() && (line[i] == ',' || line[i] == ' ')) ++i;
      }
    }
    // A later show of the same target and id replaces the earlier entry.
    shows[target][static_cast<int>(id)] = shown;
  }
  return shows;
}

// A text as the script language quotes it.
std::string Quote(const std::string& text) {
  // Only quotes and backslashes are escaped; any other character is kept as it is.
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Runs a script on the sheet that `open` shows; the state text it printed, or false with
// *message.
template <typename Open>
bool RunScript(const std::string& text, Open open, std::string* shown, std::string* message,
               int box_answer = 0) {
  // The runner plays a script, never a person, so the empty terminal is never read.
  RunnerOptions options;
  options.script_name = "sheet rules";
  options.script_text = text;
  options.box_answer = box_answer;
  std::istringstream terminal;
  std::ostringstream out;
  std::ostringstream errors;
  ScriptRunner runner(options, terminal, out, errors);
  if (!runner.Prepare()) {
    *message = errors.str();
    return false;
  }
  runner.Install();
  // open must bring up the sheet within the call: the runner answers it there, from the sheet hook
  // set by Install.
  open();
  if (!runner.SheetShown() || !runner.Succeeded()) {
    *message = "the sheet did not run its script: " + errors.str();
    return false;
  }
  *shown = out.str();
  return true;
}

// The controls that show whether the document sheet offers a choice other than a paper source:
// its page, or the Job Retention Options dialog, and its id.
struct ChoiceControl {
  const char* option;
  const char* choice;
  const char* page;  // "dialog 11000": in the Job Retention Options dialog
  int id;
};
// Duplex's two choices share one control, as do Booklet's and JobRetention's dialog entries, so
// they are offered or refused together; JobRetention's controls are read in the dialog, not on a
// page.
constexpr ChoiceControl kChoiceControls[] = {
    {"Duplex", "DuplexNoTumble", "Finishing", 3011},
    {"Duplex", "DuplexTumble", "Finishing", 3011},
    {"Booklet", "Left", "Finishing", 3025},
    {"Booklet", "Right", "Finishing", 3025},
    {"Staple", "True", "Finishing", 3027},
    {"OutputBin", "Top", "Destination", 4010},
    {"OutputBin", "Left", "Destination", 4011},
    {"OutputBin", "Stapler", "Destination", 4012},
    {"JobRetention", "QuickCopy", "dialog 11000", 11004},
    {"JobRetention", "ProofAndHold", "dialog 11000", 11005},
    {"JobRetention", "Stored", "dialog 11000", 11006},
    {"JobRetention", "Private", "dialog 11000", 11007},
};
constexpr int kPaperSize = 2015;
constexpr int kPaperSource = 2020;
constexpr int kJobRetentionButton = 4019;

}  // namespace

namespace {

// A new printer of the store with `installed` on its Configure tab, open in *handle. False with
// *message.
bool NewPrinter(const std::string& printer, const std::string& data_file,
                const std::vector<data::PpdInstallable>& installed, HANDLE* handle,
                std::string* message) {
  // The store takes the printer's record, modules and data file first; only then is it opened and,
  // when there are accessories, configured.
  const std::u16string name = platform::ToUtf16(printer);
  spooler::PrinterRecord record;
  record.name = name;
  record.driver_name = u"vel-laser";
  record.port_name = u"LPT1:";
  if (!spooler::PutPrinter(record) ||
      !spooler::SetPrinterModules(name, std::u16string(kDriverFolder) + u"\\velgr.dll",
                                  std::u16string(kDriverFolder) + u"\\velui.dll") ||
      !spooler::SetPrinterDataFile(
          name, platform::ToUtf16(std::filesystem::absolute(data_file).string()))) {
    *message = "the store refuses the printer " + printer;
    return false;
  }
  std::u16string device = name;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(device.data(), handle, &defaults)) {
    *message = "cannot open the printer " + printer;
    return false;
  }
  // With no accessory, no sheet is run, and the printer keeps what the store gave it.
  if (installed.empty()) return true;
  std::string script = "page \"Configure\"\n";
  // An accessory with no entry is a check box that is checked; one with an entry is a list:
  // control 5 with entry "Tray 3" gives select 5 "Tray 3".
  for (const data::PpdInstallable& accessory : installed) {
    script += accessory.entry.empty()
                  ? "check " + std::to_string(accessory.control) + "\n"
                  : "select " + std::to_string(accessory.control) + " " + Quote(accessory.entry) +
                        "\n";
  }
  // ok stores the Configure tab; a cancel would keep nothing.
  script += "ok\n";
  std::string shown;
  // On failure the handle is closed here; on success the caller owns it and closes it.
  if (!RunScript(script, [&] { (void)PrinterProperties(nullptr, *handle); }, &shown, message)) {
    ClosePrinter(*handle);
    return false;
  }
  return true;
}

// The text of control `id` in each state of the Paper tab that `show` printed, in order.
std::vector<std::string> PaperTabTexts(const std::string& out, int id) {
  std::vector<std::string> texts;
  std::istringstream in(out);
  std::string line;
  // The blank in the prefix keeps 2020 from matching a line for control 20200.
  const std::string start = std::to_string(id) + " ";
  while (std::getline(in, line)) {
    if (line.rfind(start, 0) != 0) continue;
    std::size_t at = line.find('"');
    if (at != std::string::npos) texts.push_back(QuotedAt(line, &at));
  }
  return texts;
}

}  // namespace

bool TrayPaperRefusals(const std::string& data_file,
                       const std::vector<data::PpdInstallable>& installed,
                       const std::vector<data::PpdChoice>& choices,
                       const std::vector<data::PpdPaper>& papers,
                       std::vector<data::PpdTrayPaper>* refused, std::string* message) {
  HANDLE handle = nullptr;
  if (!NewPrinter("tray rules", data_file, installed, &handle, message)) return false;
  std::u16string device = u"tray rules";
  // A call with no output record gives the size of one, which the buffer is made to.
  const LONG size = DocumentPropertiesW(nullptr, handle, device.data(), nullptr, nullptr, 0);
  // A size of 0 or less leaves the buffer empty, and ran false below.
  std::vector<BYTE> output(static_cast<std::size_t>(std::max<LONG>(size, 0)), 0);
  // The prompt shows the document sheet; its result is not read, only the state text that the
  // script prints.
  auto document_sheet = [&] {
    (void)DocumentPropertiesW(nullptr, handle, device.data(),
                              reinterpret_cast<DEVMODEW*>(output.data()), nullptr,
                              DM_IN_PROMPT | DM_OUT_BUFFER);
  };
  std::string shown;
  // The first run lists the sources that the Paper tab offers at all.
  bool ran = size > 0 && RunScript("page \"Paper\"\nshow\ncancel\n", document_sheet, &shown,
                                   message);
  // The items of the first page, in title order, that has the paper source control; none when no
  // page has it.
  const std::vector<std::string> offered_list = [&] {
    for (const auto& [page, controls] : ParseShows(shown)) {
      if (auto it = controls.find(kPaperSource); it != controls.end()) return it->second.items;
    }
    return std::vector<std::string>();
  }();
  for (const data::PpdChoice& choice : choices) {
    // Once a run failed, no further source is probed.
    if (!ran) break;
    // Only InputSlot choices that the source list offers are probed.
    if (choice.option != "InputSlot" ||
        std::find(offered_list.begin(), offered_list.end(), choice.sheet_name) ==
            offered_list.end()) {
      continue;
    }
    // Each paper, then the source: a source that does not feed the paper is set back.
    std::string script = "page \"Paper\"\n";
    // Paper, then source, then show: with papers A4 and Letter and source "Tray 2", two shows
    // follow, and if the second shows another source, the sheet set it back, so Tray 2 refuses
    // Letter.
    for (const data::PpdPaper& paper : papers) {
      script += "select " + std::to_string(kPaperSize) + " " + Quote(paper.sheet_name) + "\n";
      script += "select " + std::to_string(kPaperSource) + " " + Quote(choice.sheet_name) + "\n";
      script += "show\n";
    }
    script += "cancel\n";
    // IDOK answers any box the sheet raises on a refused pair; with 0, such a box would fail the
    // run.
    ran = RunScript(script, document_sheet, &shown, message, IDOK);
    const std::vector<std::string> sources = PaperTabTexts(shown, kPaperSource);
    // Bounded by both counts, so only the papers that a show was printed for are compared.
    for (std::size_t k = 0; ran && k < papers.size() && k < sources.size(); ++k) {
      if (sources[k] != choice.sheet_name) refused->push_back({choice.choice, papers[k].keyword});
    }
  }
  // Closed on every path once NewPrinter succeeded.
  ClosePrinter(handle);
  return ran;
}

bool OfferedChoices(const std::string& printer, const std::string& data_file,
                    const std::vector<data::PpdInstallable>& installed,
                    const std::vector<data::PpdChoice>& choices, ChoiceSet* offered,
                    std::string* message) {
  HANDLE handle = nullptr;
  if (!NewPrinter(printer, data_file, installed, &handle, message)) return false;
  std::u16string device = platform::ToUtf16(printer);
  std::string shown;
  bool ran = true;
  const LONG size = DocumentPropertiesW(nullptr, handle, device.data(), nullptr, nullptr, 0);
  std::vector<BYTE> output(static_cast<std::size_t>(std::max<LONG>(size, 0)), 0);
  auto document_sheet = [&] {
    (void)DocumentPropertiesW(nullptr, handle, device.data(),
                              reinterpret_cast<DEVMODEW*>(output.data()), nullptr,
                              DM_IN_PROMPT | DM_OUT_BUFFER);
  };
  // One run shows all three pages, then cancels so nothing is stored.
  ran = ran && size > 0 &&
        RunScript("page \"Paper\"\nshow\npage \"Finishing\"\nshow\npage \"Destination\"\nshow\n"
                  "cancel\n",
                  document_sheet, &shown, message);
  Shows shows = ParseShows(shown);
  // The dialog is probed only when its button is usable. The on-block is read before the click, so
  // it shows the dialog and cancels it; then the sheet is cancelled.
  if (ran && shows["Destination"][kJobRetentionButton].usable) {
    ran = RunScript("on dialog 11000\n  show\n  cancel\nend\npage \"Destination\"\nclick " +
                        std::to_string(kJobRetentionButton) + "\ncancel\n",
                    document_sheet, &shown, message);
    // merge moves only the targets missing from shows, such as "dialog 11000"; the pages of the
    // first run keep their entries.
    shows.merge(ParseShows(shown));
  }
  ClosePrinter(handle);
  // The printer is closed before the result decides, so no handle is left open on failure.
  if (!ran) return false;
  for (const data::PpdChoice& choice : choices) {
    bool usable = false;
    // A paper source is offered when the Paper tab's source list has its sheet name.
    if (choice.option == "InputSlot") {
      const Shown& source = shows["Paper"][kPaperSource];
      usable = std::find(source.items.begin(), source.items.end(), choice.sheet_name) !=
               source.items.end();
    }
    for (const ChoiceControl& control : kChoiceControls) {
      if (choice.option == control.option && choice.choice == control.choice) {
        // operator[] gives a default, unusable entry for a page or control that show never
        // printed, so such a choice counts as not offered.
        usable = shows[control.page][control.id].usable;
      }
    }
    // A choice is recorded by its option and choice pair.
    if (usable) offered->insert({choice.option, choice.choice});
  }
  return true;
}

bool SheetNeeds(const std::string& data_file,
                const std::vector<data::PpdInstallable>& installables,
                const std::vector<data::PpdChoice>& choices, std::vector<data::PpdNeed>* needs,
                std::string* message) {
  // Each probe creates a printer, so each gets a new name: "sheet rules 1", "sheet rules 2" and so
  // on.
  int printers = 0;
  auto offered_with = [&](const std::vector<data::PpdInstallable>& installed, ChoiceSet* offered) {
    return OfferedChoices("sheet rules " + std::to_string(++printers), data_file, installed,
                          choices, offered, message);
  };
  ChoiceSet bare;
  // Any probe that fails fails the whole result.
  if (!offered_with({}, &bare)) return false;
  std::vector<ChoiceSet> alone(installables.size());
  for (std::size_t i = 0; i < installables.size(); ++i) {
    if (!offered_with({installables[i]}, &alone[i])) return false;
  }
  std::map<std::pair<std::size_t, std::size_t>, ChoiceSet> together;  // pairs probed
  for (const data::PpdChoice& choice : choices) {
    const std::pair<std::string, std::string> key{choice.option, choice.choice};
    // A choice offered by the bare printer needs no accessory.
    if (bare.count(key) != 0) continue;
    data::PpdNeed need{choice.option, choice.choice, {}};
    for (std::size_t i = 0; i < installables.size(); ++i) {
      // any_of lists every accessory that offers the choice alone: any one of them is enough.
      if (alone[i].count(key) != 0) need.any_of.push_back(installables[i].keyword);
    }
    if (!need.any_of.empty()) {
      needs->push_back(need);
      continue;
    }
    // Offered by no accessory alone: the accessories that every pair offering it holds are
    // each needed. A choice that no pair offers is left to the sheets at print time.
    std::vector<int> held(installables.size(), 0);
    // With accessories A, B and C and the choice offered by the pairs (A,B) and (A,C), pairs is 2
    // and held is 2, 1 and 1, so only A is needed; offered by (A,B) alone, pairs is 1, so A and B
    // are each needed.
    int pairs = 0;
    for (std::size_t i = 0; i < installables.size(); ++i) {
      for (std::size_t j = i + 1; j < installables.size(); ++j) {
        // Each pair is probed at most once, its result kept for the later choices, since each
        // probe creates a printer.
        auto probed = together.find({i, j});
        if (probed == together.end()) {
          ChoiceSet offered;
          if (!offered_with({installables[i], installables[j]}, &offered)) return false;
          probed = together.emplace(std::make_pair(i, j), std::move(offered)).first;
        }
        if (probed->second.count(key) == 0) continue;
        ++pairs;
        ++held[i];
        ++held[j];
      }
    }
    // With pairs at 0, no pair offers the choice, and no need is recorded.
    for (std::size_t i = 0; pairs > 0 && i < installables.size(); ++i) {
      if (held[i] == pairs) needs->push_back({choice.option, choice.choice, {installables[i].keyword}});
    }
  }
  return true;
}

}  // namespace vel::velsheet
