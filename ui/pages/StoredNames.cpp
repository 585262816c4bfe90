// The names of Quick Sets and custom papers, which are stored as text of code page 1252.
#include "ui/pages/StoredNames.h"

#include <string>

#include "platform/win32/text.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "winnt40/PageUtilities.h"

namespace vel::pages {

bool NameKeepsItsLetters(std::u16string_view name) {
  // A pasted line break or tab is no letter of a name: shown as a box, or splitting a list.
  for (const char16_t c : name) {
    if (c < u' ' || c == u'\x7F') {
      return false;
    }
  }
  return vel::platform::WidenAnsi(vel::platform::NarrowAnsi(name)) == name;
}

void SayNameLettersRefused(HWND owner, UINT caption) {
  constexpr UINT kStopIcon = 0x10;
  const std::u16string text = vel::LoadResourceString(IDS_NAME_LETTERS_REFUSED);
  const std::u16string title = vel::LoadResourceString(caption);
  (void)MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK | kStopIcon);
}

}  // namespace vel::pages
