// The lexical layer of the job-file reader: a line split into tokens, and the numbers, lengths,
// colours and names read from them; the spellings the canonical form writes them in. A reading
// error throws a Failure with its column, which the reader turns into "FILE:LINE:COLUMN: message".
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/velprint/JobFile.h"

namespace vel::velprint::syntax {

inline constexpr std::size_t kMaxLine = 64 * 1024;

struct Failure {
  int column;
  std::string message;
};

[[noreturn]] void Fail(int column, std::string message);

// Views into the line, or for a string into the reader's store of resolved strings: valid while
// the line is read.
struct Token {
  std::string_view text;  // raw text (for a string: the resolved text)
  bool quoted = false;
  std::string_view key;   // for key=value
  bool has_key = false;
  int column = 0;      // 1-based
};

// Messages join text and the views of tokens.
std::string operator+(std::string left, std::string_view right);
std::string operator+(const char* left, std::string_view right);

inline bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Whether two short names are equal, compared here (a library comparison costs a call each).
inline bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      return false;
    }
  }
  return true;
}

// Splits a line into `tokens` (emptied first; its capacity is reused from line to line); *end is
// the column just after the last token (after a line's trailing blanks, the column of the last
// one). Resolved strings go to `strings` (emptied first).
void Tokenize(std::string_view line, int* end, std::vector<Token>& tokens,
              std::deque<std::string>& strings);

// A decimal or 0x hex integer with an optional sign; nullopt when it is none or overflows.
std::optional<std::int64_t> ParseInteger(std::string_view text);
// The token's integer within [low, high].
std::int64_t Integer(const Token& token, std::int64_t low, std::int64_t high);
// A length or coordinate with its unit, within +-32767.
Length ParseLength(const Token& token);
// A colour #RRGGBB in the engine's order 0x00BBGGRR.
std::uint32_t ParseColour(const Token& token);
// The token is an even number of hex digits.
void CheckHex(const Token& token);
// A name of a path, font or bitmap: a letter or '_', then letters, digits, '_', '-' and '.'.
bool IsName(std::string_view text);

// Ten significant digits, never with an exponent (the reader takes none): a magnitude below
// 1e-4, which the stream would write as "4e-05", is spelt out in full as "0.00004".
std::string FormatNumber(double value);
// A length in its unit's spelling (`1.5in`), a colour as #RRGGBB.
std::string LengthText(const Length& length);
std::string ColourText(std::uint32_t color);

}  // namespace vel::velprint::syntax
