// The names of Quick Sets and custom papers, which are stored as single-byte text of code page
// 1252 (the sets' name attributes, the custom papers' media names and the spooler forms made of
// them): a name is taken only when that text holds every one of its characters, so that two names
// never become the same "?????" and a name is never stored other than it was typed.
#pragma once

#include <string_view>

#include "platform/PlatformTypes.h"

namespace vel::pages {

// Whether the name survives its stored form unchanged and holds no control character (a pasted
// line break or tab).
bool NameKeepsItsLetters(std::u16string_view name);

// The box that refuses a name whose letters the stored form cannot hold, with `caption` (a string
// id) as its caption.
void SayNameLettersRefused(HWND owner, UINT caption);

}  // namespace vel::pages
