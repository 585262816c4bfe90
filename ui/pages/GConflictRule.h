// GConflictRule: what the option-conflict rules share on top of the rule base: reading the
// settings being edited, the trigger test of a sub-check, the conflict dialog in its two forms,
// and the state and message pair of a Feature Tip.
//
// The conflict dialog shows a string of the resource module with the caption "Incompatible
// Options", owned by the window that began the current update. The ask form (OK and Cancel, 0x41)
// undoes every change of the update when the user cancels; the tell form (OK, 0x40) always does.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "rw/RWCString.h"
#include "winnt40/GRule.h"
#include "winnt40/GSettingsRef.h"

class GConflictRule : public GRule {
 public:
  using GRule::GRule;

 protected:
  // The settings being edited.
  GSettingsRef Settings() const;
  // A 16-bit value of the settings, `absent` when there is none.
  std::uint16_t Value(std::uint32_t key, std::uint16_t absent = 0) const;
  // A string of the settings, empty when there is none.
  RWCString Text(std::uint32_t key) const;
  // Writes a value of the settings (nothing when the key is missing or the settings read only).
  void Set(std::uint32_t key, std::uint16_t value);
  // The paper size a document is printed on: 272 while "Print Document On" (270) is set, else 260.
  std::uint16_t EffectiveSize() const;
  // True when the user changed the key in the current update.
  bool Changed(std::uint32_t key) const;

  // True when one of the keys is among the changed ones, or always with force.
  static bool Triggered(const GAttributeList& changed,
                        std::int32_t force,
                        std::initializer_list<std::uint32_t> keys);

  // The ask form: true on OK; Cancel undoes the update's changes and answers false.
  bool Ask(std::uint32_t text_id);
  // The tell form; the update's changes are undone afterwards.
  void Tell(std::uint32_t text_id);

  // The message id of a Feature Tip pair (the key is made when missing).
  void SetMessage(std::uint32_t key, std::uint16_t text_id);
  // State to 0 and message to 0.
  void ResetPair(std::uint32_t state_key, std::uint32_t message_key);
  // A message raises the state to 1 and is written to the message key; 0 does nothing.
  void Raise(std::uint32_t state_key, std::uint32_t message_key, std::uint16_t text_id);

 private:
  int ShowConflict(std::uint32_t text_id, UINT flags);
};

namespace vel::rules {

// The media type names that the rules test (exact, case-sensitive).
inline constexpr char kTransparency[] = "Transparency";
inline constexpr char kLabels[] = "Labels";
inline constexpr char kCardStock[] = "Card Stock";

inline bool IsOneOf(std::uint16_t value, std::initializer_list<std::uint16_t> values) {
  for (const std::uint16_t candidate : values) {
    if (candidate == value) {
      return true;
    }
  }
  return false;
}

inline bool IsOneOf(const RWCString& text, std::initializer_list<const char*> texts) {
  for (const char* candidate : texts) {
    if (text == candidate) {
      return true;
    }
  }
  return false;
}

}  // namespace vel::rules
