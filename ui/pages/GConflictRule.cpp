// GConflictRule: settings access, triggers, the conflict dialog and Feature Tip pairs of the rules.
#include "ui/pages/GConflictRule.h"

#include <string>

#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace {

constexpr UINT kAskFlags = 0x41;   // MB_OKCANCEL | MB_ICONINFORMATION
constexpr UINT kTellFlags = 0x40;  // MB_OK | MB_ICONINFORMATION
constexpr int kCancel = 2;         // IDCANCEL

}  // namespace

GSettingsRef GConflictRule::Settings() const {
  return session_->GetSettings();
}

std::uint16_t GConflictRule::Value(std::uint32_t key, std::uint16_t absent) const {
  return Settings().ValueOr(key, absent);
}

RWCString GConflictRule::Text(std::uint32_t key) const {
  return Settings().GetString(key);
}

void GConflictRule::Set(std::uint32_t key, std::uint16_t value) {
  (void)Settings().SetValue(key, value);
}

std::uint16_t GConflictRule::EffectiveSize() const {
  // While 270 is nonzero the second media's paper (272) decides the size; otherwise it is the
  // paper (260).
  return Value(vel::key::kSecondMediaRequest) != 0 ? Value(vel::key::kSecondMediaPaperId)
                                                   : Value(vel::key::kPaperId);
}

bool GConflictRule::Changed(std::uint32_t key) const {
  return Settings().HasChanged(key);
}

bool GConflictRule::Triggered(const GAttributeList& changed,
                              std::int32_t force,
                              std::initializer_list<std::uint32_t> keys) {
  // Force makes every sub-check run whatever the changed list holds.
  if (force != 0) {
    return true;
  }
  for (const std::uint32_t key : keys) {
    // The first listed key found among the changed attributes is enough.
    if (vel::ListHasKey(changed, key)) {
      return true;
    }
  }
  return false;
}

int GConflictRule::ShowConflict(std::uint32_t text_id, UINT flags) {
  const std::u16string text = vel::LoadResourceString(text_id);
  const std::u16string title = vel::LoadResourceString(IDS_INCOMPATIBLE_OPTIONS);
  // The box is owned by the window that started the update, so it stays modal to that window.
  return ShowMessage(session_->GetUpdateWindow(), text.c_str(), title.c_str(), flags);
}

bool GConflictRule::Ask(std::uint32_t text_id) {
  // Only Cancel undoes the changes (closing the box with Esc also answers IDCANCEL); OK keeps
  // them.
  if (ShowConflict(text_id, kAskFlags) == kCancel) {
    session_->RevertChanges();
    return false;
  }
  return true;
}

void GConflictRule::Tell(std::uint32_t text_id) {
  (void)ShowConflict(text_id, kTellFlags);
  // The changes are undone after the box closes, whatever the user answered.
  session_->RevertChanges();
}

void GConflictRule::SetMessage(std::uint32_t key, std::uint16_t text_id) {
  (void)session_->GetUIState().SetValue(key, text_id);
}

void GConflictRule::ResetPair(std::uint32_t state_key, std::uint32_t message_key) {
  // The message is cleared before the state.
  SetMessage(message_key, 0);
  ClearState(state_key);
}

void GConflictRule::Raise(std::uint32_t state_key,
                          std::uint32_t message_key,
                          std::uint16_t text_id) {
  // A zero message leaves both the state and the message as they were, so a check that finds
  // nothing never clears an earlier raise.
  if (text_id == 0) {
    return;
  }
  RaiseState(state_key, 1);
  SetMessage(message_key, text_id);
}
