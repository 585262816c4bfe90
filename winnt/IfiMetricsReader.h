// Reading the variable parts of an engine font's IFIMETRICS block safely: its names and its list
// of character sets lie at byte offsets from the block's start, and nothing past the block's size
// (cjThis) is read.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/winddi.h"

namespace vel {

// What CharSetIndex answers when the character set is not in the list.
inline constexpr std::uint32_t kNoCharSetIndex = 16;

// The zero-terminated UTF-16 name at `offset` of the block, read no further than its end; empty
// when the offset lies outside the block. `skip_at` leaves out one leading "@".
std::u16string IfiName(const IFIMETRICS* ifi, PTRDIFF offset, bool skip_at);

// The first position (0 to 15) of the character set in the font's dpCharSets list; 16 when it is
// not among the first 16 entries inside the block, or when the font has no list (dpCharSets 0).
std::uint32_t CharSetIndex(const IFIMETRICS* ifi, std::uint32_t char_set);

}  // namespace vel
