// The one message of a number typed out of its range or unreadable: which value, its range and
// how to write it, in a stop box over the control's window. The typed text stays for the user to
// correct; nothing is stored.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "platform/PlatformTypes.h"
#include "winnt40/GWrapper.h"

namespace vel::pages {

// One box for one refused text: leaving the edit says why it is refused, and the close that
// follows at once (a click on OK leaves the edit first) keeps the page open without saying it
// again. A close after the user did something else with the controls says it again, so that a
// page that stays open always says why. A change of the text, or a close that found nothing
// said, starts over.
class RefusalMemory {
 public:
  void Told() {
    told_ = true;
    told_at_ = ControlCommandCount();
  }
  void TextChanged() { told_ = false; }
  // Whether the box was shown for the text as it stands, and nothing was done since; forgotten
  // once asked.
  bool TakeTold() { return std::exchange(told_, false) && told_at_ == ControlCommandCount(); }

 private:
  bool told_ = false;
  std::uint32_t told_at_ = 0;
};

// `text` with %1, %2, ... replaced by the arguments in one pass (an argument holding a % mark is
// not replaced again).
std::u16string FillArguments(std::u16string_view text,
                             std::initializer_list<std::u16string_view> arguments);

// "<subject> is a whole number from <low> to <high>. ..." (`subject` a string id).
void SayWholeNumberRange(HWND owner, UINT subject, std::int64_t low, std::int64_t high);

// A refused text by the string `text` (a string id) alone, in the same box.
void SayRefused(HWND owner, UINT text);

// "<subject> is a number from <low> to <high>, with at most two decimals after "<decimal>". ..."
void SayDecimalNumberRange(HWND owner, UINT subject, std::u16string_view low,
                           std::u16string_view high, std::u16string_view decimal);

}  // namespace vel::pages
