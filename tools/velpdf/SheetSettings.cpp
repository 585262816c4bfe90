// The document sheet, answered from the print request by the scripted user.
#include "tools/velpdf/SheetSettings.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "framework/core/FrameworkClasses.h"
#include "platform/PathMap.h"
#include "platform/WideText.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/loader.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/user/PropertySheet.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/winspool.h"
#include "resources/ResourceIds.h"
#include "platform/print/PrinterSetup.h"
#include "tools/vocabulary/Accessories.h"
#include "tools/vocabulary/RequestOptions.h"

namespace vel::velpdf {
namespace {

// What the sheet must show after the actions: a control's text, or its check.
struct Expect {
  std::string page;
  int id = 0;
  std::string text;  // empty: checked=1
  std::string option;
};

// A text in quotes for a message, on one line: its quotes and control characters escaped.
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

// What a person does on a sheet, as the scripted user does it: a tab brought up, a control
// (named by its resource id, resources/ResourceIds.h) acted on, a look at the tab (kShow: what the
// expected controls of the tab brought up last show), OK; a modal dialog's answer is the actions
// between its kOnDialog (the dialog's template id) and kEnd, run when a later action opens it.
enum class Verb { kPage, kCheck, kSelect, kSet, kLeave, kClick, kShow, kOk, kOnDialog, kEnd };
struct Action {
  Verb verb = Verb::kOk;
  int control = 0;
  std::string text;  // the tab's title, the entry chosen, the text set
};
Action Page(const std::string& title) { return {Verb::kPage, 0, title}; }
Action Check(int control) { return {Verb::kCheck, control, ""}; }
Action Select(int control, const std::string& entry) { return {Verb::kSelect, control, entry}; }
Action Set(int control, const std::string& text) { return {Verb::kSet, control, text}; }
Action Leave(int control) { return {Verb::kLeave, control, ""}; }
Action Click(int control) { return {Verb::kClick, control, ""}; }
Action Show() { return {Verb::kShow, 0, ""}; }
Action Ok() { return {Verb::kOk, 0, ""}; }
Action OnDialog(int dialog) { return {Verb::kOnDialog, dialog, ""}; }
Action End() { return {Verb::kEnd, 0, ""}; }

// A message box's text on one line, as a message quotes it.
std::string OneLine(std::u16string_view text) {
  std::string line;
  for (const char c : platform::ToUtf8(text)) {
    switch (c) {
      case '\\': line += "\\\\"; break;
      case '\n': line += "\\n"; break;
      case '\r': line += "\\r"; break;
      case '\t': line += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
          line += escaped;
        } else {
          line += c;
        }
    }
  }
  return line;
}

}  // namespace

namespace {

// Links the modules into the driver folder of the platform root and names them as the printer's.
JobStatus PrepareModules(const SheetJob& job, std::string* message) {
  const std::filesystem::path folder =
      platform::MapPlatformPath(std::u16string(platform::print::kDriverFolder));
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  for (const std::string& module : {job.velui, job.velres, job.velgr}) {
    const std::filesystem::path target = std::filesystem::absolute(module);
    const std::filesystem::path link = folder / target.filename();
    std::filesystem::remove(link, error);
    std::filesystem::create_symlink(target, link, error);
    if (error) {
      *message = "cannot link " + target.string() + " into the driver folder";
      return JobStatus::kNoDriver;
    }
  }
  GRegisterFrameworkClasses();
  platform::SetModuleFolder(folder.string(), platform::print::kDriverFolder);
  const std::u16string name = platform::ToUtf16(job.printer);
  if (!platform::spooler::SetPrinterModules(
          name, std::u16string(platform::print::kDriverFolder) + u"\\velgr.dll",
          std::u16string(platform::print::kDriverFolder) + u"\\velui.dll") ||
      !platform::spooler::SetPrinterDataFile(name, platform::ToUtf16(job.data_file))) {
    *message = "the printer store refuses the printer's modules";
    return JobStatus::kNoDriver;
  }
  return JobStatus::kDone;
}

// A sheet's script: its actions, the option each serves ("" for the sheet's own steps), and what
// the tabs must show after them.
struct SheetScript {
  std::vector<Action> actions;
  std::vector<std::string> options;
  std::vector<Expect> expects;
  void Add(const std::string& option, Action action) {
    actions.push_back(std::move(action));
    options.push_back(option);
  }
};

// What a control shows: its text, and its check.
struct Shown {
  std::string text;
  bool checked = false;
};

// How the sheet took a script.
struct SheetAnswer {
  // Every action worked, nothing unexpected came, and OK closed the sheet.
  bool done = false;
  // The first failure: the option of the action it came in ("" for the sheet's own steps); the
  // text of the message box the sheet showed for it, if one did; whether it was a list that has
  // no entry of the text chosen.
  std::string option;
  std::optional<std::string> box;
  bool no_entry = false;
  // By expectation, what its control showed when its tab was looked at (none: never looked at,
  // or the tab has no such control).
  std::vector<std::optional<Shown>> shown;
};

// Answers the next property sheet that `open` shows with the script, as a person does: the
// actions in order up to the first that fails (a sheet whose actions failed is cancelled).
// `open` answers whether the sheet's caller took what the sheet gave.
SheetAnswer AnswerSheet(const SheetScript& script, const std::function<bool()>& open) {
  SheetAnswer answer;
  answer.shown.resize(script.expects.size());
  platform::ScriptedUser user;
  platform::InstallPaintStep();
  std::size_t running_at = 0;  // the action being done
  std::string running;         // its option
  std::string tab;             // the title of the tab brought up last
  bool failed = false;
  std::size_t failed_at = 0;  // the action in which the first error came
  std::optional<std::u16string> box;  // a message box no action expects, shown just now
  // Every error of the scripted user is a failure; the first one names the option.
  user.SetErrorSink([&](const std::string&) {
    if (!failed) {
      failed = true;
      failed_at = running_at;
      answer.option = running;
      if (box) answer.box = OneLine(*box);
    }
    box.reset();
  });
  user.SetMessageBoxFallback([&](std::u16string_view text, std::u16string_view, UINT) {
    box = std::u16string(text);
    return 0;  // unanswered: the scripted user reports it
  });
  // One action; a dialog's answer is registered, to run when an action opens the dialog.
  std::function<bool(platform::ScriptedUser&, std::size_t&)> act =
      [&](platform::ScriptedUser& u, std::size_t& at) -> bool {
    const Action& action = script.actions[at];
    running_at = at;
    running = script.options[at];
    switch (action.verb) {
      case Verb::kPage:
        tab = action.text;
        return u.ActivatePage(platform::ToUtf16(action.text));
      case Verb::kCheck: return u.Check(action.control, true);
      case Verb::kSet: return u.Set(action.control, platform::ToUtf16(action.text));
      case Verb::kLeave: return u.Leave(action.control);
      case Verb::kClick: return u.Click(action.control);
      case Verb::kOk: return u.Ok();
      case Verb::kShow:
        for (std::size_t k = 0; k < script.expects.size(); ++k) {
          const Expect& expect = script.expects[k];
          HWND control = expect.page == tab ? GetDlgItem(u.Target(), expect.id) : nullptr;
          if (control == nullptr) continue;
          Shown shown;
          if (expect.text.empty()) {
            shown.checked = IsDlgButtonChecked(u.Target(), expect.id) == BST_CHECKED;
          } else {
            std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, 0);
            text.resize(static_cast<std::size_t>(
                std::max(GetWindowTextW(control, text.data(), static_cast<int>(text.size())), 0)));
            shown.text = platform::ToUtf8(text);
          }
          answer.shown[k] = shown;
        }
        return true;
      case Verb::kEnd: return true;
      case Verb::kSelect: {
        if (u.SelectText(action.control, platform::ToUtf16(action.text))) return true;
        // A list that a person can use, which lacks the entry.
        HWND list = GetDlgItem(u.Target(), action.control);
        answer.no_entry = answer.no_entry || (failed_at == at && list != nullptr &&
                                              IsWindowVisible(list) && IsWindowEnabled(list));
        return false;
      }
      case Verb::kOnDialog: {
        // Its actions, up to the matching kEnd, each done even after one fails, as a person
        // goes on through a dialog to close it.
        const std::size_t first = at + 1;
        int depth = 1;
        while (at + 1 < script.actions.size() && depth > 0) {
          ++at;
          if (script.actions[at].verb == Verb::kOnDialog) ++depth;
          if (script.actions[at].verb == Verb::kEnd) --depth;
        }
        const std::size_t last = at;
        u.OnDialog(action.control, [&act, first, last](platform::ScriptedUser& inner) {
          for (std::size_t k = first; k < last; ++k) act(inner, k);
        });
        return true;
      }
    }
    return false;
  };
  user.OnSheet([&](platform::ScriptedUser& u) {
    HWND page = u.Target();
    HWND frame = page != nullptr ? GetParent(page) : nullptr;
    if (frame == nullptr || !platform::user::IsSheetFrame(frame)) {
      u.ReportError("the sheet shows no page");
      return;
    }
    for (std::size_t at = 0; at < script.actions.size() && !failed; ++at) {
      if (platform::user::SheetClosed(frame)) {
        running_at = at;
        running = script.options[at];
        u.ReportError("the sheet is closed; nothing follows OK or Cancel");
        break;
      }
      if (!act(u, at) && !failed) u.ReportError("the action fails");
    }
    if (!failed && !platform::user::SheetClosed(frame)) {
      running.clear();
      u.ReportError("the actions end with the sheet open");
    }
    // The sheet of a failed script is cancelled: nothing of it is stored.
    if (!platform::user::SheetClosed(frame)) platform::user::CancelSheet(frame);
  });
  const bool taken = open();
  platform::SetPaintHook(nullptr);
  answer.done = taken && !failed;
  return answer;
}

// What the user asked for with the request's option `key`, in words, with the option word that
// asked for it as the user wrote it ("booklet printing (Booklet=Left)").
std::string Asked(const std::string& key, const vocabulary::PrintRequest& request) {
  // A value is the user's: its control characters are shown, never written.
  auto shown = [](const std::string& raw) {
    std::string value;
    for (const char c : raw) {
      value += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : std::string(1, c);
    }
    return value;
  };
  auto said = request.said.find(key);
  const std::string given = said == request.said.end() ? "" : " (" + said->second + ")";
  if (key == "InputSlot") return "paper from " + shown(request.source) + given;
  if (key == "OutputBin") return "the output bin " + shown(request.bin) + given;
  if (key == "MediaType") return "the paper type " + shown(request.media_type) + given;
  if (key == "watermark") return "the watermark " + shown(request.watermark) + given;
  if (key == "number-up") return std::to_string(request.number_up) + " pages to a sheet" + given;
  if (key == "natural-scaling" || key == "scaling") {
    return "the page at " + std::to_string(request.scaling) + "%" + given;
  }
  const vocabulary::RequestOption* option = vocabulary::RequestOptionByKey(key);
  if (option == nullptr) return key + given;
  return std::string(option->words) + given;
}

// The accessory the request's option `key` needs (its --installed name, or the smallest that
// gives a tray); null when none.
const vocabulary::AccessoryName* AccessoryOf(const std::string& key,
                                             const vocabulary::PrintRequest& request) {
  if (key == "OutputBin") {
    if (request.bin == "Stapler") return vocabulary::AccessoryByName("stapler");
    if (request.bin.rfind("Mailbox", 0) == 0) return vocabulary::AccessoryByName("mailbox8");
    return nullptr;
  }
  if (key == "InputSlot") {
    const std::string& source = request.source;
    if (source == "Envelope Feeder") return vocabulary::AccessoryByName("envelope-feeder");
    if (source.rfind("Tray ", 0) == 0 && source.size() == 6 && source[5] >= '3' &&
        source[5] <= '9') {
      return vocabulary::AccessoryByName("tray" + source.substr(5));
    }
    return nullptr;
  }
  const vocabulary::RequestOption* option = vocabulary::RequestOptionByKey(key);
  if (option == nullptr || option->accessory.empty()) return nullptr;
  return vocabulary::AccessoryByName(option->accessory);
}

// The first failure of a script, in the user's words: what the option asked for, why the
// driver's sheet does not take it (an accessory the printer lacks, the sheet's own message for a
// combination it refuses, a choice it does not offer), and what to do.
std::string Refusal(const SheetAnswer& answer, const SheetJob& job) {
  const std::string& option_name = answer.option;
  if (option_name.empty()) return "the driver's settings refuse the options";
  const std::string asked = Asked(option_name, job.request);
  // A message box: the sheet's own reason, which says what to change.
  if (answer.box) {
    return asked + " cannot be combined with the other options; the driver says: " + *answer.box;
  }
  if (const auto* needed = AccessoryOf(option_name, job.request);
      needed != nullptr && !vocabulary::ListInstalls(job.request.installed, needed->name)) {
    return asked + " needs " + std::string(needed->words) +
           ", which the printer does not have installed; if it has, name it: --installed " +
           std::string(needed->name);
  }
  if (answer.no_entry) {
    return asked + " is not offered by this printer's driver";
  }
  return asked + " is not available with the other options";
}

// Whether the tabs, as the sheet showed them, hold what the script expects; else *message.
bool ShowsExpected(const SheetScript& script, const SheetJob& job, const SheetAnswer& answer,
                   std::string* message) {
  for (std::size_t k = 0; k < script.expects.size(); ++k) {
    const Expect& expect = script.expects[k];
    const std::optional<Shown>& shown = answer.shown[k];
    if (!shown) continue;
    const bool holds = expect.text.empty() ? shown->checked : shown->text == expect.text;
    if (!holds) {
      // A rule of the sheet undid the choice for another option's sake.
      const std::string asked = Asked(expect.option, job.request);
      *message = asked + " cannot be combined with the other options: the driver's " +
                 expect.page + " tab turns it " +
                 (expect.text.empty() ? std::string("off") : "to " + Quote(shown->text));
      return false;
    }
  }
  return true;
}

}  // namespace

JobStatus ConfigureAccessories(const SheetJob& job,
                                      const std::vector<vocabulary::Accessory>& accessories,
                                      std::string* message) {
  if (accessories.empty()) {
    return JobStatus::kDone;
  }
  if (const JobStatus status = PrepareModules(job, message);
      status != JobStatus::kDone) {
    return status;
  }
  SheetScript script;
  script.Add("", Page("Configure"));
  for (const vocabulary::Accessory& accessory : accessories) {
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
      script.Add("installed " + name, Check(accessory.control));
    } else {
      script.Add("installed " + name, Select(accessory.control, accessory.entry));
    }
    script.expects.push_back({"Configure", accessory.control, accessory.entry, "installed " + name});
  }
  script.Add("", Show());
  script.Add("", Ok());
  std::u16string device = platform::ToUtf16(job.printer);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE handle = nullptr;
  if (!OpenPrinterW(device.data(), &handle, &defaults)) {
    *message = "cannot open the printer";
    return JobStatus::kNoDriver;
  }
  const SheetAnswer answer =
      AnswerSheet(script, [&] { return PrinterProperties(nullptr, handle) != FALSE; });
  ClosePrinter(handle);
  if (!answer.done) {
    *message = Refusal(answer, job);
    return JobStatus::kRefused;
  }
  return ShowsExpected(script, job, answer, message) ? JobStatus::kDone
                                                    : JobStatus::kRefused;
}

bool CustomSizeRange(const SheetJob& job, int* min_width, int* min_height, int* max_width,
                     int* max_height) {
  std::string message;
  if (PrepareModules(job, &message) != JobStatus::kDone) {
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

JobStatus SettingsFromSheet(const SheetJob& job, std::vector<BYTE>* devmode,
                                   std::string* message) {
  if (const JobStatus status = PrepareModules(job, message);
      status != JobStatus::kDone) {
    return status;
  }
  const std::u16string name = platform::ToUtf16(job.printer);

  // The user's commands, tab by tab, and what the tabs must show afterwards.
  SheetScript sheet;
  std::vector<Expect>& expects = sheet.expects;
  auto add = [&](const std::string& option, Action action) {
    sheet.Add(option, std::move(action));
  };
  using namespace vocabulary;
  const PrintRequest& request = job.request;
  const std::string& paper = job.paper;
  add("", Page("Paper"));
  if (!job.custom_name.empty()) {
    // The Custom Paper Size dialog (inches, the system's measure): name, width, height, Save,
    // and Close, which makes the saved paper the paper size.
    auto hundredths = [](int value) {
      std::string text = std::to_string(value / 100) + ".";
      text += static_cast<char>('0' + value % 100 / 10);
      text += static_cast<char>('0' + value % 10);
      return text;
    };
    add("media", OnDialog(IDD_CUSTOM_PAPER));
    add("media", Set(IDC_PAPER_NAME_COMBO, job.custom_name));
    add("media", Leave(IDC_PAPER_NAME_COMBO));
    add("media", Set(IDC_WIDTH_EDIT, hundredths(job.custom_width)));
    add("media", Leave(IDC_WIDTH_EDIT));
    add("media", Set(IDC_HEIGHT_EDIT, hundredths(job.custom_height)));
    add("media", Leave(IDC_HEIGHT_EDIT));
    add("media", Click(IDC_PAPER_NAME_ACTION));
    add("media", Click(IDC_CLOSE));
    add("media", End());
    add("media", Click(IDC_CUSTOM_BUTTON));
    if (paper.empty()) {
      expects.push_back({"Paper", IDC_SIZE_COMBO, job.custom_name, "media"});
    }
  }
  if (!paper.empty()) {
    add("media", Select(IDC_SIZE_COMBO, paper));
    expects.push_back({"Paper", IDC_SIZE_COMBO, paper, "media"});
  }
  if (!request.source.empty()) {
    add("InputSlot", Select(IDC_SOURCE_COMBO, request.source));
    expects.push_back({"Paper", IDC_SOURCE_COMBO, request.source, "InputSlot"});
  }
  if (!request.media_type.empty()) {
    add("MediaType", Select(IDC_TYPE_COMBO, request.media_type));
    expects.push_back({"Paper", IDC_TYPE_COMBO, request.media_type, "MediaType"});
  }
  add("", Page("Finishing"));
  if (request.sides != Sides::kOneSided) {
    add("sides", Check(IDC_BOTH_SIDES));
    expects.push_back({"Finishing", IDC_BOTH_SIDES, "", "sides"});
    if (request.sides == Sides::kTwoSidedShortEdge) {
      add("sides", Check(IDC_FLIP_PAGES_UP));
      expects.push_back({"Finishing", IDC_FLIP_PAGES_UP, "", "sides"});
    }
  }
  if (request.number_up != 1) {
    const std::string n = std::to_string(request.number_up);
    add("number-up", Set(IDC_PAGES_PER_SHEET_EDIT, n));
    add("number-up", Leave(IDC_PAGES_PER_SHEET_EDIT));
    expects.push_back({"Finishing", IDC_PAGES_PER_SHEET_EDIT, n, "number-up"});
    // The sheet's page orders: the first page's corner, then along a line, then the lines.
    static const std::map<NumberUpLayout, std::string> layouts = {
        {NumberUpLayout::kLrtb, "Right, then Down"}, {NumberUpLayout::kTblr, "Down, then Right"},
        {NumberUpLayout::kRltb, "Left, then Down"},  {NumberUpLayout::kTbrl, "Down, then Left"}};
    auto it = layouts.find(request.number_up_layout);
    // Chosen where the user named one, or where the job's turn or mirror asks for another.
    if (it != layouts.end() && (request.said.count("number-up-layout") != 0 ||
                                request.number_up_layout != NumberUpLayout::kLrtb)) {
      add("number-up-layout", Select(IDC_PAGE_ORDER_COMBO, it->second));
      expects.push_back({"Finishing", IDC_PAGE_ORDER_COMBO, it->second, "number-up-layout"});
    }
  }
  if (request.page_border != PageBorder::kNone) {
    add("page-border", Check(IDC_PAGE_BORDERS));
    expects.push_back({"Finishing", IDC_PAGE_BORDERS, "", "page-border"});
  }
  if (request.booklet != Booklet::kNone) {
    const std::string side = request.booklet == Booklet::kRight ? "Right" : "Left";
    const std::string text = (paper.empty() ? std::string("Letter") : paper) + " (" + side + " Binding)";
    add("booklet", Select(IDC_BOOKLET_COMBO, text));
    expects.push_back({"Finishing", IDC_BOOKLET_COMBO, text, "booklet"});
  }
  if (request.staple) {
    // Named as the user asked for it: staple, or the IPP finishings that staple.
    const std::string key = request.said.count("staple") == 0 && request.said.count("finishings") != 0
                                ? "finishings"
                                : "staple";
    add(key, Check(IDC_STAPLE));
    expects.push_back({"Finishing", IDC_STAPLE, "", key});
  }
  if (request.quality && *request.quality != Quality::kNormal) {
    const int button = *request.quality == Quality::kHigh ? IDC_BEST_QUALITY : IDC_600_DPI;
    add("print-quality", Click(button));
    expects.push_back({"Finishing", button, "", "print-quality"});
    if (*request.quality == Quality::kDraft) {
      add("print-quality", Check(IDC_TONERSAVE));
      expects.push_back({"Finishing", IDC_TONERSAVE, "", "print-quality"});
    }
  }
  add("", Page("Effects"));
  if (!job.fit_paper.empty()) {
    add("fit-to-page", Check(IDC_PRINT_DOCUMENT_ON));
    add("fit-to-page", Select(IDC_PRINT_ON_COMBO, job.fit_paper));
    add("fit-to-page", Check(IDC_SCALE_TO_FIT));
    expects.push_back({"Effects", IDC_PRINT_ON_COMBO, job.fit_paper, "fit-to-page"});
    expects.push_back({"Effects", IDC_SCALE_TO_FIT, "", "fit-to-page"});
  }
  if (request.scaling != 100) {
    const std::string key = request.said.count("natural-scaling") != 0 ? "natural-scaling" : "scaling";
    const std::string percent = std::to_string(request.scaling);
    add(key, Set(IDC_SCALE_EDIT, percent));
    add(key, Leave(IDC_SCALE_EDIT));
    expects.push_back({"Effects", IDC_SCALE_EDIT, percent, key});
  }
  if (!request.watermark.empty()) {
    add("watermark", Select(IDC_WATERMARK_COMBO, request.watermark));
    expects.push_back({"Effects", IDC_WATERMARK_COMBO, request.watermark, "watermark"});
  }
  add("", Page("Destination"));
  if (!request.bin.empty()) {
    // Top, Left, Stapler, a mailbox ("Mailbox N") or the output accessory as one bin.
    static const std::map<std::string, int> radios = {
        {"Top", IDC_TOP_BIN}, {"Left", IDC_LEFT_BIN}, {"Stapler", IDC_STAPLER_BIN}};
    const std::string& bin = request.bin;
    if (auto it = radios.find(bin); it != radios.end()) {
      add("OutputBin", Click(it->second));
      expects.push_back({"Destination", it->second, "", "OutputBin"});
    } else if (bin.rfind("Mailbox ", 0) == 0) {
      add("OutputBin", Select(IDC_MAILBOX_COMBO, bin));
      expects.push_back({"Destination", IDC_MAILBOX_COMBO, bin, "OutputBin"});
      expects.push_back({"Destination", IDC_ACCESSORY_BIN, "", "OutputBin"});
    } else {
      add("OutputBin", Click(IDC_ACCESSORY_BIN));
      expects.push_back({"Destination", IDC_ACCESSORY_BIN, "", "OutputBin"});
    }
  }
  if (request.retention != Retention::kOff) {
    // The Job Retention Options dialog: the mode's radio, the job's name and PIN.
    static const std::map<Retention, int> modes = {{Retention::kQuickCopy, IDC_QUICK_COPY},
                                                   {Retention::kProofAndHold, IDC_PROOF_AND_HOLD},
                                                   {Retention::kStored, IDC_STORED_JOB},
                                                   {Retention::kPrivate, IDC_PRIVATE_JOB}};
    add("job-retention", OnDialog(IDD_JOB_RETENTION));
    add("job-retention", Check(modes.at(request.retention)));
    if (!request.retention_name.empty()) {
      add("job-retention-name", Set(IDC_JOB_NAME_EDIT, request.retention_name));
      add("job-retention-name", Leave(IDC_JOB_NAME_EDIT));
    }
    if (!request.retention_pin.empty()) {
      add("job-retention-pin", Set(IDC_PIN_EDIT, request.retention_pin));
      add("job-retention-pin", Leave(IDC_PIN_EDIT));
    }
    add("job-retention", Ok());
    add("job-retention", End());
    add("job-retention", Click(IDC_FEATURES_OPTIONS));
  }
  for (const char* page : {"Paper", "Finishing", "Effects", "Destination"}) {
    add("", Page(page));
    add("", Show());
  }
  add("", Ok());

  std::u16string device = name;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE handle = nullptr;
  if (!OpenPrinterW(device.data(), &handle, &defaults)) {
    *message = "cannot open the printer";
    return JobStatus::kNoDriver;
  }
  const LONG size = DocumentPropertiesW(nullptr, handle, device.data(), nullptr, nullptr, 0);
  if (size <= 0) {
    ClosePrinter(handle);
    *message = "the driver gives no DEVMODE size";
    return JobStatus::kNoDriver;
  }
  std::vector<BYTE> input = job.public_devmode;
  std::vector<BYTE> output(static_cast<std::size_t>(size), 0);
  const SheetAnswer answer = AnswerSheet(sheet, [&] {
    return DocumentPropertiesW(nullptr, handle, device.data(),
                               reinterpret_cast<DEVMODEW*>(output.data()),
                               reinterpret_cast<DEVMODEW*>(input.data()),
                               DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER) == IDOK;
  });
  ClosePrinter(handle);
  if (!answer.done) {
    *message = Refusal(answer, job);
    return JobStatus::kRefused;
  }
  if (!ShowsExpected(sheet, job, answer, message)) {
    return JobStatus::kRefused;
  }
  *devmode = std::move(output);
  return JobStatus::kDone;
}

}  // namespace vel::velpdf
