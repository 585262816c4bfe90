// Plays the user of a property sheet: the commands of a script (UserScript.h), or of a person at
// the terminal, run one at a time on the sheet the UI module opened, with pictures of the active
// page and of open modal dialogs after each command.
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserScript.h"

namespace vel::velsheet {

struct RunnerOptions {
  std::string script_name;  // names the script in messages ("-e", a file name, "terminal")
  std::string script_text;  // the commands; unused when interactive
  bool interactive = false;  // commands from `terminal`, the state printed after each
  std::string png_folder;    // where pictures go; empty: none
  // A script's answer to a message box that no `expect box` awaits, the box told in the state
  // text ("message box ..."); 0: such a box fails the script.
  int box_answer = 0;
};

class ScriptRunner {
 public:
  // `terminal` and `out` serve the interactive mode and the state text; errors go to `errors`.
  ScriptRunner(RunnerOptions options, std::istream& terminal, std::ostream& out,
               std::ostream& errors);
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;
  ~ScriptRunner();

  // Reads the script; false (with the message written) when it does not parse.
  bool Prepare();
  // Makes the user answer the next property sheet with the commands. Call before the sheet opens.
  void Install();
  // Whether every command worked and nothing unexpected came (checked after the sheet closed).
  bool Succeeded() const;
  // Whether a sheet came to be answered.
  bool SheetShown() const { return sheet_shown_; }

 private:
  void RunSheet(vel::platform::ScriptedUser& user);
  void RunScript(vel::platform::ScriptedUser& user, HWND frame);
  void RunTerminal(vel::platform::ScriptedUser& user, HWND frame);
  // Runs the terminal's commands while `open` answers true, the state printed after each; false
  // when the input ended first.
  bool RunTerminalCommands(vel::platform::ScriptedUser& user, const std::function<bool()>& open);
  // Reads one command (an on-block with its body) from the terminal; false at the end of input.
  bool ReadTerminalCommand(std::string& text);
  // Parses what ReadTerminalCommand read, its lines numbered from the start of the input.
  bool ParseTerminalCommand(const std::string& text, vel::platform::Script& script);
  // Runs one top-level statement, keeping its script alive for the handlers it registers.
  bool RunStatement(vel::platform::ScriptedUser& user, vel::platform::Script script);
  bool AskDialog(vel::platform::ScriptedUser& user, HWND dialog);
  int AskMessageBox(std::u16string_view text, std::u16string_view caption, UINT flags);
  void Pictures(vel::platform::ScriptedUser& user, HWND frame);

  RunnerOptions options_;
  std::istream& terminal_;
  std::ostream& out_;
  std::ostream& errors_;
  vel::platform::Script script_;
  std::vector<std::unique_ptr<vel::platform::Script>> kept_;
  std::unique_ptr<vel::platform::ScriptedUser> user_;
  HWND frame_ = nullptr;  // the sheet being answered
  bool failed_ = false;
  bool sheet_shown_ = false;
  int terminal_line_ = 0;     // lines read from the terminal
  int chunk_first_line_ = 1;  // the terminal line of the command being read
};

}  // namespace vel::velsheet
