// The numbers users type into the property pages, from arbitrary text: the driver work space with
// a point or a comma as decimal separator. The answer is always the fallback or a value inside
// the range, and a value formatted for the edit reads back as itself. The same text goes to the
// custom paper size edits in inches and in millimetres: a value is always inside its range, a
// step never leaves it. The watermark's point size is either taken inside its range or leaves the
// old size; the copies edit's count is clamped into its range. The job name and PIN rules of job
// retention take it too: a name is at most 16 printable characters without lower case, a PIN at
// most 4 digits (exactly 4 on leaving), and a rule's result passes the rule again unchanged and
// without a beep.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "ui/pages/BasicsControls.h"
#include "ui/pages/GDestinationWrappers.h"
#include "ui/pages/PaperSizeText.h"
#include "ui/pages/WatermarkValues.h"
#include "ui/pages/WorkSpaceText.h"

namespace {

void CustomSizes(const std::u16string& text, char16_t separator, std::uint32_t a, std::uint32_t b) {
  const std::u16string decimal(1, separator);
  const std::uint32_t minimum = a < b ? a : b;
  const std::uint32_t maximum = a < b ? b : a;
  for (const std::uint32_t unit : {vel::pages::kUnitHundredthInch, vel::pages::kUnitMicrometre}) {
    const std::optional<std::uint32_t> value =
        vel::pages::ParseCustomSize(text, unit, decimal, minimum, maximum);
    if (value && (*value < minimum || *value > maximum)) {
      std::abort();
    }
    const std::uint32_t stepped =
        vel::pages::StepCustomSize(value.value_or(minimum), unit, static_cast<int>(a % 3) - 1,
                                   minimum, maximum);
    if (stepped < minimum || stepped > maximum) {
      std::abort();
    }
    (void)vel::pages::FormatCustomSize(stepped, unit, decimal);
  }
}

// The copies edit: a readable count clamps into the range; a number never wraps into it.
void Copies(const std::u16string& text, std::int32_t minimum, std::int32_t maximum) {
  std::uint32_t typed = 0;
  if (!vel::pages::ParseTypedCount(text, &typed)) {
    return;
  }
  const std::uint16_t copies = vel::pages::ClampCount(typed, minimum, maximum);
  if (minimum >= 0 && (copies < minimum || copies > maximum)) {
    std::abort();
  }
  if (minimum >= 0 && typed > static_cast<std::uint32_t>(maximum) && copies != maximum) {
    std::abort();
  }
}

void JobRetentionRules(const std::u16string& text) {
  for (const bool leaving : {false, true}) {
    int beeps = 0;
    const std::u16string name = vel::destination::JobNameRule(text, leaving, u"UNTITLED", &beeps);
    if (name.size() > 16 || (leaving && name.empty())) {
      std::abort();
    }
    for (const char16_t c : name) {
      if (c < 32 || c > 126 || (c >= u'a' && c <= u'z')) {
        std::abort();
      }
    }
    int again = 0;
    if (vel::destination::JobNameRule(name, leaving, u"UNTITLED", &again) != name || again != 0) {
      std::abort();
    }
    beeps = 0;
    const std::u16string pin = vel::destination::PinRule(text, leaving, &beeps);
    if (pin.size() > 4 || (leaving && pin.size() != 4)) {
      std::abort();
    }
    for (const char16_t c : pin) {
      if (c < u'0' || c > u'9') {
        std::abort();
      }
    }
    again = 0;
    if (vel::destination::PinRule(pin, leaving, &again) != pin || again != 0) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) {
    return 0;
  }
  const char16_t separator = (data[0] & 1) != 0 ? u',' : u'.';
  const auto a = static_cast<std::int16_t>(data[1] | data[2] << 8);
  const auto b = static_cast<std::int16_t>(data[3] | data[4] << 8);
  const std::int32_t minimum = a < b ? a : b;
  const std::int32_t maximum = a < b ? b : a;
  const std::int32_t fallback = 414;
  std::u16string text;
  for (std::size_t i = 5; i + 1 < size; i += 2) {
    text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  }
  Copies(text, minimum, maximum);
  JobRetentionRules(text);
  CustomSizes(text, separator,
              static_cast<std::uint32_t>(data[1] | data[2] << 8) * 1000U,
              static_cast<std::uint32_t>(data[3] | data[4] << 8) * 1000U);
  const std::int32_t value = vel::ParseWorkSpace(text, separator, minimum, maximum, fallback);
  if (value != fallback && (value < minimum || value > maximum)) {
    std::abort();
  }
  if (minimum >= 0) {
    const auto shown = static_cast<std::uint16_t>(minimum);
    if (vel::ParseWorkSpace(vel::FormatWorkSpace(shown, separator), separator, minimum, maximum,
                            -1) != minimum) {
      std::abort();
    }
  }
  std::uint16_t points = 7;
  if (vel::ParseWatermarkSize(text, minimum, maximum, &points)) {
    if (points < minimum || points > maximum) {
      std::abort();
    }
  } else if (points != 7) {
    std::abort();
  }
  return 0;
}
