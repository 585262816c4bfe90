// GRule: the base of the option-conflict rules. A rule listens to the changes of one sheet's
// settings (it is a listener of the UI session): each notification first resets every rule, then
// hands every rule the changed keys, pass after pass while the rules correct settings themselves.
// A rule leaves a state and a message id in the UI-state group for the Feature Tip of its
// feature; a state is only ever raised within one evaluation (0 nothing, 1 conflict, 2 not
// installed).
#pragma once

#include <cstdint>

#include "platform/PlatformTypes.h"
#include "winnt40/GAttributeList.h"

class GUISession;

class GRule {
 public:
  explicit GRule(GUISession* session) : session_(session) {}
  GRule(const GRule&) = delete;
  GRule& operator=(const GRule&) = delete;
  virtual ~GRule() = default;

  // Once per notification, before any rule evaluates.
  virtual void Reset() {}
  // The rule's check; force 1 evaluates as if every trigger key had changed.
  virtual void Evaluate(const GAttributeList& changed, std::int32_t force) = 0;
  virtual std::int32_t Query(std::int32_t /*argument*/) { return 0; }
  // In the UI-state group: a missing key is added with the value; a lower value is replaced.
  virtual void RaiseState(std::uint32_t key, std::uint16_t value);
  // In the UI-state group: the key becomes 0 (added when missing).
  virtual void ClearState(std::uint32_t key);

  // MessageBoxW with the given texts; answers the button.
  int ShowMessage(HWND window, const char16_t* text, const char16_t* title, UINT flags);

  GUISession* Session() const { return session_; }

 protected:
  GUISession* session_;
};
