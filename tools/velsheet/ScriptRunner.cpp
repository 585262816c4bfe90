// The sheet's user: script commands one at a time, or a person at the terminal.
#include "tools/velsheet/ScriptRunner.h"

#include <filesystem>
#include <string_view>

#include "platform/WideText.h"
#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/user/PropertySheet.h"
#include "platform/win32/user/UserFixture.h"

namespace vel::velsheet {

namespace platform = vel::platform;

namespace {

// A file name part from a page title or a window label: letters and digits kept, runs of
// anything else one '-'.
std::string FilePart(std::string_view text) {
  std::string part;
  for (const char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain) {
      part += c;
    } else if (!part.empty() && part.back() != '-') {
      // A '-' is added only after a kept character, so a leading run adds nothing and a run of
      // several characters adds one: "Paper / Quality" gives "Paper-Quality".
      part += '-';
    }
  }
  // A trailing run has left one '-' at the end, and it is dropped here, so "Layout:" gives
  // "Layout".
  while (!part.empty() && part.back() == '-') {
    part.pop_back();
  }
  // A text with no letter or digit, such as "...", still gives a file name.
  return part.empty() ? std::string("window") : part;
}

// The answer of a message box by its name or number; 0 when the word is none of them.
int BoxAnswer(std::string_view word) {
  // Names match exactly and case-sensitively, so "OK" is not a name; it is not a number either, so
  // it gives 0.
  static constexpr std::pair<std::string_view, int> kAnswers[] = {
      {"ok", IDOK},       {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
      {"ignore", IDIGNORE}, {"yes", IDYES},     {"no", IDNO}};
  for (const auto& [name, answer] : kAnswers) {
    if (word == name) {
      return answer;
    }
  }
  // Otherwise the word must be all digits: "6" gives 6. Once the value passes 100000 before a
  // further digit, the word gives 0. An empty word also gives 0, the loop never running.
  int number = 0;
  for (const char c : word) {
    if (c < '0' || c > '9' || number > 100000) {
      return 0;
    }
    number = number * 10 + (c - '0');
  }
  return number;
}

std::string Trimmed(const std::string& line) {
  // Blanks, tabs and carriage returns go at both ends, the '\r' covering lines that end in CRLF; a
  // line of nothing else gives an empty string.
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) {
    return std::string();
  }
  const auto last = line.find_last_not_of(" \t\r");
  return line.substr(first, last - first + 1);
}

}  // namespace

ScriptRunner::ScriptRunner(RunnerOptions options, std::istream& terminal, std::ostream& out,
                           std::ostream& errors)
    : options_(std::move(options)), terminal_(terminal), out_(out), errors_(errors) {}

ScriptRunner::~ScriptRunner() {
  // The hook set by Install captures this runner, so it is removed with it; user_ is set only once
  // Install ran.
  if (user_ != nullptr) {
    platform::SetPaintHook(nullptr);
  }
}

bool ScriptRunner::Prepare() {
  // Commands come later from the terminal, one at a time, so there is nothing to parse yet.
  if (options_.interactive) {
    return true;
  }
  std::string error;
  if (!platform::ParseUserScript(options_.script_text, script_, error)) {
    errors_ << options_.script_name << ": " << error << "\n";
    return false;
  }
  return true;
}

void ScriptRunner::Install() {
  // Succeeded needs user_, so a runner that was never installed never succeeds.
  user_ = std::make_unique<platform::ScriptedUser>();
  // The paint step runs before each action and as a modal dialog comes up: the moment to take
  // the pictures of open dialogs too.
  platform::SetPaintHook([this] {
    // frame_ is set only while RunSheet answers a sheet, so paints outside a sheet take no
    // pictures; the painted count goes back to the hook's caller.
    const int painted = platform::PaintMarkedWindows();
    if (frame_ != nullptr && user_ != nullptr) {
      Pictures(*user_, frame_);
    }
    return painted;
  });
  user_->SetErrorSink(
      [this](const std::string& error) { errors_ << options_.script_name << ": " << error << "\n"; });
  user_->OnSheet([this](platform::ScriptedUser& user) { RunSheet(user); });
  // The caption and text go to out_, so the state text shows which box the script's fixed answer
  // went to.
  if (!options_.interactive && options_.box_answer != 0) {
    user_->SetMessageBoxFallback(
        [this](std::u16string_view text, std::u16string_view caption, UINT) {
          out_ << "message box \"" << platform::ToUtf8(caption) << "\": " << platform::ToUtf8(text)
               << "\n";
          return options_.box_answer;
        });
  }
  // In a session the person answers any dialog or box that no command awaited.
  if (options_.interactive) {
    user_->SetDialogFallback(
        [this](platform::ScriptedUser& user, HWND dialog) { return AskDialog(user, dialog); });
    user_->SetMessageBoxFallback(
        [this](std::u16string_view text, std::u16string_view caption, UINT flags) {
          return AskMessageBox(text, caption, flags);
        });
  }
}

bool ScriptRunner::Succeeded() const {
  // A person at the terminal sees each refused command and goes on: only a script fails by one.
  return !failed_ && user_ != nullptr && (options_.interactive || user_->errors().empty());
}

void ScriptRunner::RunSheet(platform::ScriptedUser& user) {
  // Set before the checks, so SheetShown is true even for a sheet that shows no page.
  sheet_shown_ = true;
  HWND page = user.Target();
  // A page's parent is the sheet's frame window.
  HWND frame = page != nullptr ? GetParent(page) : nullptr;
  if (frame == nullptr || !platform::user::IsSheetFrame(frame)) {
    user.ReportError("the sheet shows no page");
    failed_ = true;
    return;
  }
  // frame_ lets the paint hook take pictures between commands; it goes back to null below so later
  // paints take none.
  frame_ = frame;
  // The first pictures, before any command runs.
  Pictures(user, frame);
  if (options_.interactive) {
    RunTerminal(user, frame);
  } else {
    RunScript(user, frame);
  }
  frame_ = nullptr;
}

void ScriptRunner::RunScript(platform::ScriptedUser& user, HWND frame) {
  // Kept for the messages after the loop; it stays 0 for a script with no statement.
  int last_line = 0;
  for (const platform::ScriptStatement& statement : script_.statements) {
    last_line = statement.line;
    // Checked before each statement: once ok or cancel has closed the sheet, any statement still
    // left is an error.
    if (platform::user::SheetClosed(frame)) {
      user.ReportError("line " + std::to_string(statement.line) +
                       ": the sheet is closed; nothing follows OK or Cancel");
      failed_ = true;
      return;
    }
    // Each statement runs as a script of its own, so a run stops at the first statement that
    // fails.
    platform::Script one;
    one.statements.push_back(statement);
    // The script paints after each command, and the paint step takes the pictures.
    if (!RunStatement(user, std::move(one))) {
      failed_ = true;
      break;
    }
  }
  // An expected box that never came is a failed expectation, as an unexpected one is.
  if (!failed_ && user.PendingMessageBoxes() > 0) {
    // Reported only when nothing failed before, so the line is the script's last one.
    user.ReportError("line " + std::to_string(last_line) + ": " +
                     std::to_string(user.PendingMessageBoxes()) +
                     " expected message box(es) never shown");
    failed_ = true;
  }
  // A sheet closed with nothing failed is a success.
  if (platform::user::SheetClosed(frame)) {
    return;
  }
  // A script of "page \"Paper\"" and "show" alone, with no ok or cancel, ends here.
  if (!failed_) {
    user.ReportError("line " + std::to_string(last_line) +
                     ": the script ended with the sheet open (end it with ok or cancel)");
    failed_ = true;
  }
  // The sheet of a failed script is cancelled: nothing of it is stored.
  platform::user::CancelSheet(frame);
}

bool ScriptRunner::ReadTerminalCommand(std::string& text) {
  text.clear();
  // Blank lines before the command move this start past them, so the renumbering counts from the
  // command's first written line.
  chunk_first_line_ = terminal_line_ + 1;
  int depth = 0;
  std::string line;
  out_ << "> " << std::flush;
  while (std::getline(terminal_, line)) {
    ++terminal_line_;
    const std::string word = Trimmed(line);
    // A blank line is skipped only before a command starts; a blank line inside an on-block is
    // kept in its text.
    if (text.empty() && word.empty()) {
      chunk_first_line_ = terminal_line_ + 1;
      out_ << "> " << std::flush;
      continue;
    }
    text += line + "\n";
    // "on ..." opens a block and "end" closes one, and reading goes on until the depth is 0 again:
    // the lines "on dialog 11000", "  show" and "end" give depths 1, 1 and 0, so the command ends
    // at "end". An "end" at depth 0 is a one-line command.
    if (word.rfind("on ", 0) == 0) {
      ++depth;
    } else if (word == "end" && depth > 0) {
      --depth;
    }
    if (depth == 0 && !word.empty()) {
      return true;
    }
    out_ << (depth == 0 ? "> " : ". ") << std::flush;
  }
  // The input ended, perhaps inside an open block, whose lines are then not run.
  return false;
}

void ScriptRunner::RunTerminal(platform::ScriptedUser& user, HWND frame) {
  // The state comes before the first prompt.
  out_ << user.State() << std::flush;
  // Each check while the sheet is open also takes its pictures, so they follow every command.
  const bool closed = RunTerminalCommands(user, [&] {
    if (platform::user::SheetClosed(frame)) {
      return false;
    }
    Pictures(user, frame);
    return true;
  });
  // Input ran out with the sheet open: it is cancelled, so nothing of it is stored.
  if (!closed) {
    out_ << "\n";
    errors_ << "terminal: end of input with the sheet open: Cancel\n";
    platform::user::CancelSheet(frame);
  }
}

bool ScriptRunner::RunTerminalCommands(platform::ScriptedUser& user,
                                       const std::function<bool()>& open) {
  std::string text;
  // The check comes before each read, so no prompt follows a closed sheet or dialog.
  while (open()) {
    if (!ReadTerminalCommand(text)) {
      return false;
    }
    platform::Script script;
    // A command that does not parse is reported, and the next one is read.
    if (!ParseTerminalCommand(text, script)) {
      continue;
    }
    // A person corrects a command that failed: it does not end the commands.
    for (const platform::ScriptStatement& statement : script.statements) {
      platform::Script one;
      one.statements.push_back(statement);
      // The result is not checked: a refused command is seen in the output and errors.
      RunStatement(user, std::move(one));
    }
    // In a session RunStatement prints nothing, so the output of all of a command's statements
    // comes here at once.
    out_ << user.TakeOutput();
    // Calling open again takes the pictures of the new state before it is printed.
    if (open()) {
      out_ << user.State() << std::flush;
    }
  }
  return true;
}

bool ScriptRunner::ParseTerminalCommand(const std::string& text, platform::Script& script) {
  std::string error;
  if (!platform::ParseUserScript(text, script, error)) {
    errors_ << "terminal: " << error << "\n";
    return false;
  }
  // Lines count from the start of the terminal's input, not of the command.
  auto renumber = [&](auto& self, std::vector<platform::ScriptStatement>& statements) -> void {
    for (platform::ScriptStatement& statement : statements) {
      statement.line += chunk_first_line_ - 1;
      self(self, statement.body);
    }
  };
  renumber(renumber, script.statements);
  return true;
}

bool ScriptRunner::RunStatement(platform::ScriptedUser& user, platform::Script script) {
  // Each script stays in kept_ for the runner's life, since handlers that its on-blocks register
  // can run after RunUserScript returns; unique_ptr keeps its address fixed as the vector grows.
  kept_.push_back(std::make_unique<platform::Script>(std::move(script)));
  // Counting errors before the run fails a statement that reported an error even when
  // RunUserScript returned true.
  const std::size_t errors_before = user.errors().size();
  const bool ran = platform::RunUserScript(*kept_.back(), user);
  // A script's output goes out after each statement; a session prints after the whole command
  // instead.
  if (!options_.interactive) {
    out_ << user.TakeOutput();
  }
  return ran && user.errors().size() == errors_before;
}

bool ScriptRunner::AskDialog(platform::ScriptedUser& user, HWND dialog) {
  out_ << "unexpected " << platform::WindowLabel(dialog) << ": commands for it until it closes\n"
       << user.State() << std::flush;
  // Commands run until the dialog is destroyed or hidden; the result is false when the input ended
  // first.
  return RunTerminalCommands(user, [&] { return IsWindow(dialog) && IsWindowVisible(dialog); });
}

int ScriptRunner::AskMessageBox(std::u16string_view text, std::u16string_view caption,
                                UINT flags) {
  // The flags are printed in hex, and the stream goes back to decimal for the later numbers.
  out_ << "message box \"" << platform::ToUtf8(caption) << "\": " << platform::ToUtf8(text)
       << "\n(flags 0x" << std::hex << flags << std::dec
       << ") answer ok, cancel, yes, no, abort, retry, ignore or a number: " << std::flush;
  std::string line;
  while (std::getline(terminal_, line)) {
    ++terminal_line_;
    // A line that is neither a name nor a number, or that is "0", is asked again, since 0 is the
    // answer for none.
    if (const int answer = BoxAnswer(Trimmed(line)); answer != 0) {
      return answer;
    }
    out_ << "answer ok, cancel, yes, no, abort, retry, ignore or a number: " << std::flush;
  }
  // End of input answers 0.
  return 0;
}

void ScriptRunner::Pictures(platform::ScriptedUser& user, HWND frame) {
  // With no folder, or with the sheet closed, no picture is taken.
  if (options_.png_folder.empty() || platform::user::SheetClosed(frame)) {
    return;
  }
  HWND target = user.Target();
  if (target == nullptr || !IsWindow(target)) {
    return;
  }
  std::string name;
  // A page is shown in its sheet: the title bar, the tabs, the page and the sheet's buttons.
  HWND shown = target;
  // The active page is pictured with its whole frame and named by its title: the active page
  // "Paper" gives page-Paper.png. Any other target, such as a dialog, is named by its label.
  if (target == platform::user::ActiveSheetPage(frame)) {
    for (const platform::SheetPageInfo& page : platform::user::SheetPages(frame)) {
      if (page.active) {
        name = "page-" + FilePart(platform::ToUtf8(page.title));
        shown = frame;
      }
    }
  }
  if (name.empty()) {
    name = FilePart(platform::WindowLabel(target));
  }
  // A picture of the same name replaces the earlier one, so the folder holds each window's latest
  // state.
  const std::string path = (std::filesystem::path(options_.png_folder) / (name + ".png")).string();
  // A picture that cannot be written fails the run.
  if (!platform::WritePng(platform::PaintWindowWithCaption(shown), path)) {
    user.ReportError("cannot write the picture " + path);
    failed_ = true;
  }
}

}  // namespace vel::velsheet
