// The one message of a number typed out of its range or unreadable.
#include "ui/pages/NumberRefusal.h"

#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "winnt40/PageUtilities.h"

namespace vel::pages {
namespace {

constexpr UINT kStopIcon = 0x10;

// std::to_string yields only ASCII digits and a minus sign, so widening each char is exact: -5
// becomes u"-5".
std::u16string Decimal(std::int64_t value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

void Say(HWND owner, const std::u16string& text) {
  // The caption is always IDS_NUMBER_REFUSED. The result is discarded because the box offers only
  // OK.
  const std::u16string caption = vel::LoadResourceString(IDS_NUMBER_REFUSED);
  (void)MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | kStopIcon);
}

}  // namespace

std::u16string FillArguments(std::u16string_view text,
                             std::initializer_list<std::u16string_view> arguments) {
  std::u16string filled;
  filled.reserve(text.size());
  // "%1 from %2 to %3" with {u"Size", u"6", u"300"} gives "Size from 6 to 300". Only %1 to %9 are
  // markers, so "%10" is %1 followed by '0'.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
      const auto index = static_cast<std::size_t>(text[i + 1] - u'1');
      // A marker beyond the arguments, such as %4 with three arguments, is copied as typed.
      if (index < arguments.size()) {
        filled += *(arguments.begin() + index);
        // This skips the digit as well, and the substituted text is never scanned again.
        ++i;
        continue;
      }
    }
    filled += text[i];
  }
  return filled;
}

void SayRefused(HWND owner, UINT text) {
  Say(owner, vel::LoadResourceString(text));
}

void SayWholeNumberRange(HWND owner, UINT subject, std::int64_t low, std::int64_t high) {
  // The subject fills %1, the low bound %2 and the high bound %3.
  Say(owner, FillArguments(vel::LoadResourceString(IDS_WHOLE_NUMBER_RANGE),
                           {vel::LoadResourceString(subject), Decimal(low), Decimal(high)}));
}

void SayDecimalNumberRange(HWND owner, UINT subject, std::u16string_view low,
                           std::u16string_view high, std::u16string_view decimal) {
  // The bounds arrive as text that is already formatted, and %4 gets the decimal separator.
  Say(owner, FillArguments(vel::LoadResourceString(IDS_DECIMAL_NUMBER_RANGE),
                           {vel::LoadResourceString(subject), low, high, decimal}));
}

}  // namespace vel::pages
