// GRule: the state keys of the option-conflict rules in the UI-state group.
#include "winnt40/GRule.h"

#include "platform/win32/user/winuser.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"

void GRule::RaiseState(std::uint32_t key, std::uint16_t value) {
  GSettingsRef state = session_->GetUIState();
  std::uint16_t current = 0;
  // The state is only ever raised: with 2 stored, raising to 1 keeps 2, while a missing key is
  // written with the value.
  if (state.GetValue(key, &current) != 0 && current >= value) {
    return;
  }
  (void)state.SetValue(key, value);
}

void GRule::ClearState(std::uint32_t key) {
  (void)session_->GetUIState().SetValue(key, 0);
}

int GRule::ShowMessage(HWND window, const char16_t* text, const char16_t* title, UINT flags) {
  return MessageBoxW(window, text, title, flags);
}
