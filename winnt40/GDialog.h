// GDialog: what every dialog of the property sheets holds: the UI session, its template and help
// ids, its window, the help file and the control wrappers placed on it (owned).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/PlatformTypes.h"

class GUISession;
class GWrapper;

class GDialog {
 public:
  // No help id.
  static constexpr std::uint16_t kNoHelp = 65535;

  GDialog(GUISession* session, std::uint16_t dialog_id, std::uint16_t help_id);
  GDialog(const GDialog&) = delete;
  GDialog& operator=(const GDialog&) = delete;
  virtual ~GDialog();

  GUISession* Session() const { return session_; }
  std::uint16_t DialogId() const { return dialog_id_; }
  std::uint16_t HelpId() const { return help_id_; }
  // The help file in code page 1252, as WinHelpA takes it.
  const std::string& HelpFile() const { return help_file_; }
  const std::vector<std::unique_ptr<GWrapper>>& Wrappers() const { return wrappers_; }

 protected:
  GUISession* session_;
  std::uint16_t dialog_id_;
  std::uint16_t help_id_;
  HWND window_ = nullptr;
  std::string help_file_;
  std::vector<std::unique_ptr<GWrapper>> wrappers_;
};
