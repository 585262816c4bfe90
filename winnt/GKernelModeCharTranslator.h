// GKernelModeCharTranslator: the render module's code-page translator over the engine's
// conversions, and the code page of each of the framework's character-set numbers.
#pragma once

#include <cstdint>

#include "framework/core/GCharTranslator.h"

// The code page of a character-set number (the numbers the font and text code carry):
//   4 1252   5 1250   6 1254   7 1253   8 1255   9 1256   12 1257   14 1251   15 874
//   17 932   18, 19 936   20, 21 949   22 1361   23 950   any other 0 (the system ANSI code page)
std::uint32_t CodePageForCharSet(std::uint32_t char_set);

class GKernelModeCharTranslator : public GCharTranslator {
 public:
  // A code up to 0xFF is one byte; a larger one the two bytes lead = code >> 8 and trail =
  // code & 0xFF, converted together in the character set's code page. 0 when the engine converts
  // nothing.
  char16_t ToWide(std::uint16_t code, std::uint32_t char_set) override;
  // The character in the character set's code page: one byte as it is, two bytes as
  // lead * 256 + trail; 0 when the engine gives any other count.
  std::uint16_t ToMultiByte(char16_t character, std::uint32_t char_set) override;
};
