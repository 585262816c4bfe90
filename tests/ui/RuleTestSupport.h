// What the rule tests share: a UI session over settings that hold every key the rules read, a
// configuration with the printer's paper sources and a few measured papers, and a runner for one
// row of a rule table (the settings before, the user's change or a forced evaluation, the message
// box with its scripted answer, the settings and the Feature Tip pair afterwards).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/winnt40/UiTestPrinter.h"

namespace vel::test {

// A setting: a 16-bit value, or a text when `text` is set.
struct Setting {
  std::uint32_t key = 0;
  std::uint16_t value = 0;
  const char* text = nullptr;
};
using Settings = std::vector<Setting>;

// A message box a rule shows: its string id and flags (0x41 ask, 0x40 tell).
struct Box {
  std::uint32_t text_id = 0;
  UINT flags = 0x41;
};

// What a rule leaves: settings checked and its Feature Tip pair (state key, then message key;
// a message key of 0 is not checked).
struct Outcome {
  Settings settings;
  std::uint16_t state = 0;
  std::uint16_t message = 0;
};

struct RuleRow {
  const char* name;
  Settings before;
  Settings change;  // made by the user; empty: a forced evaluation (Notify(1))
  std::optional<Box> box;
  Outcome after_ok;                     // after OK, or the only outcome without a box
  std::optional<Outcome> after_cancel;  // the ask form's Cancel
};

std::ostream& operator<<(std::ostream& out, const RuleRow& row);

// Papers of the configuration's media pool that only some tests measure (600 dpi, portrait).
inline constexpr std::uint16_t kPaper5x75 = 101;    // 5.0 x 7.5 inches, media class 2
inline constexpr std::uint16_t kPaper49x8 = 102;    // 4.9 x 8 inches, media class 2
inline constexpr std::uint16_t kPaperBig = 103;     // 8 x 10 inches, media class 2
inline constexpr std::uint16_t kPaperClass1 = 104;  // 8 x 10 inches, media class 1

// The window that begins the updates of the rule tests.
inline const HWND kUpdateWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x5EE7));

class RuleTest : public UiSessionTest {
 public:
  // Registers the rules of a test with the session.
  using RuleMaker = std::function<void(GUISession&)>;

 protected:
  void SetUp() override;

  // Writes the settings (values or texts) without announcing them as the user's changes.
  void Apply(const Settings& settings);
  // One row with one answer: the settings before, a new session with the rules, an update begun
  // by kUpdateWindow with the change, the notification, and the checks of `expected`.
  void RunRow(const RuleRow& row,
              const RuleMaker& make,
              std::uint32_t state_key,
              std::uint32_t message_key,
              int answer,
              const Outcome& expected);
  // Every row of a table: with a box once with OK (1) and, for the ask form after a change, once
  // with Cancel (2); without a box once.
  void RunTable(const std::vector<RuleRow>& rows,
                const RuleMaker& make,
                std::uint32_t state_key,
                std::uint32_t message_key);
  // Checks the settings (values and texts).
  void ExpectSettings(const Settings& expected);
  std::uint16_t UIValue(std::uint32_t key);
  // A new session over fresh settings (the rules of the old one go with it).
  void ResetSettings();
};

// Makes one rule of type R.
template <typename R>
RuleTest::RuleMaker One() {
  return [](GUISession& session) { session.AddListener(new R(&session)); };
}

}  // namespace vel::test
