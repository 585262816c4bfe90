// The job file's tokens: strings with their escapes, words, key=value pairs and colours; the
// numbers, lengths and colours they hold, and the spellings these are written back in.
#include "tools/velprint/JobTokens.h"

#include "platform/WideText.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace vel::velprint::syntax {
namespace {

// Reads the hex digits of an escape at line[i]; false where one is missing or not a digit.
bool ReadHex(std::string_view line, std::size_t i, std::size_t digits, std::uint32_t& code) {
  // The digits must all lie within the line; `code` is rebuilt from zero, so a caller's earlier
  // value never mixes in.
  if (i + digits > line.size()) {
    return false;
  }
  code = 0;
  for (std::size_t k = 0; k < digits; ++k) {
    const char h = line[i + k];
    if (!IsHex(h)) {
      return false;
    }
    // Each digit is parsed alone and shifted in, most significant first. For example, "4A" gives
    // 4, then 4*16+10 = 74.
    code = code * 16 + static_cast<std::uint32_t>(std::stoul(std::string(1, h), nullptr, 16));
  }
  return true;
}

// Reads a quoted string starting at line[i] == '"'; i ends after the closing quote.
std::string ReadString(std::string_view line, std::size_t& i) {
  // The 1-based column of the opening quote. Errors about the string as a whole point there.
  int start = static_cast<int>(i) + 1;
  // Mostly a string without escapes: taken whole.
  const std::size_t close = line.find('"', i + 1);
  // This fast path applies only when no backslash comes before the first closing quote. Any
  // backslash sends the string through the escape loop below, even when it sits inside an escaped
  // quote.
  if (close != std::string_view::npos &&
      line.substr(i + 1, close - i - 1).find('\\') == std::string_view::npos) {
    std::string text(line.substr(i + 1, close - i - 1));
    i = close + 1;
    return text;
  }
  std::string out;
  ++i;
  while (true) {
    if (i >= line.size()) {
      // Fail throws, so the loop never reads past the end of the line.
      Fail(start, "unterminated string");
    }
    char c = line[i];
    if (c == '"') {
      ++i;
      return out;
    }
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    // The 1-based column of the backslash, where escape errors point.
    int escape_column = static_cast<int>(i) + 1;
    if (i + 1 >= line.size()) {
      Fail(start, "unterminated string");
    }
    char e = line[i + 1];
    i += 2;
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'x': {
        std::uint32_t code = 0;
        if (!ReadHex(line, i, 2, code)) {
          Fail(escape_column, "bad escape");
        }
        i += 2;
        out += static_cast<char>(code);
        break;
      }
      case 'u': {
        // A character beyond U+FFFF is written as its surrogate pair, \uD83D\uDE00; a lone
        // surrogate is no character.
        std::uint32_t code = 0;
        // A low surrogate (DC00-DFFF) cannot come first.
        if (!ReadHex(line, i, 4, code) || (code >= 0xDC00 && code < 0xE000)) {
          Fail(escape_column, "bad escape");
        }
        i += 4;
        if (code >= 0xD800 && code < 0xDC00) {
          std::uint32_t low = 0;
          if (i + 1 >= line.size() || line[i] != '\\' || line[i + 1] != 'u' ||
              !ReadHex(line, i + 2, 4, low) || low < 0xDC00 || low >= 0xE000) {
            Fail(escape_column, "bad escape");
          }
          i += 6;
          // For example, D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        vel::platform::AppendUtf8(out, code);
        break;
      }
      default:
        Fail(escape_column, "bad escape");
    }
  }
}

// Requires i < line.size(). A '#' is a colour only with exactly six hex digits that end at the
// line's end, a blank or a comma. "#FF0000," is a colour, but "#abc" and "#FF00001" are not.
bool IsColourAt(std::string_view line, std::size_t i) {
  if (line[i] != '#' || i + 7 > line.size()) {
    return false;
  }
  for (std::size_t k = 1; k <= 6; ++k) {
    if (!IsHex(line[i + k])) {
      return false;
    }
  }
  return i + 7 == line.size() || line[i + 7] == ' ' || line[i + 7] == '\t' || line[i + 7] == ',';
}

// What a character is to the tokenizer: part of a word, a blank, a quote, or an equals sign.
enum CharClass : unsigned char { kWordChar, kBlank, kQuote, kEquals };

// Every byte not set here stays 0 (kWordChar), including ',' and '#'. A '#' inside a word
// therefore never starts a comment.
constexpr std::array<unsigned char, 256> kCharClasses = [] {
  std::array<unsigned char, 256> classes{};
  classes[' '] = kBlank;
  classes['\t'] = kBlank;
  classes['\r'] = kBlank;
  classes['"'] = kQuote;
  classes['='] = kEquals;
  return classes;
}();

unsigned char ClassOf(char c) {
  return kCharClasses[static_cast<unsigned char>(c)];
}

}  // namespace

[[noreturn]] void Fail(int column, std::string message) {
  throw Failure{column, std::move(message)};
}

std::string operator+(std::string left, std::string_view right) {
  left.append(right);
  return left;
}
std::string operator+(const char* left, std::string_view right) {
  return std::string(left).append(right);
}

void Tokenize(std::string_view line, int* end, std::vector<Token>& tokens,
              std::deque<std::string>& strings) {
  tokens.clear();
  strings.clear();
  const std::size_t size = line.size();
  // On an empty or all-blank line the loop never moves `last` past what the caller passed in.
  int last = *end;
  std::size_t i = 0;
  while (i < size) {
    last = static_cast<int>(i) + 1;
    const char c = line[i];
    if (ClassOf(c) == kBlank) {
      ++i;
      continue;
    }
    // A comment begins only where a token would begin; the rest of the line is skipped.
    if (c == '#' && !IsColourAt(line, i)) {
      break;
    }
    // Built in place: a token assembled elsewhere and copied in costs more than its parsing.
    Token& token = tokens.emplace_back();
    token.column = static_cast<int>(i) + 1;
    if (c == '"') {
      // A deque never moves its elements when it grows, so this view into the stored string stays
      // valid while later strings are added.
      token.text = strings.emplace_back(ReadString(line, i));
      token.quoted = true;
      last = static_cast<int>(i) + 1;
      continue;
    }
    // A comma that starts a token is a token of its own. A comma later in a word stays part of
    // that word, as in "0,0".
    if (c == ',') {
      token.text = ",";
      ++i;
      last = static_cast<int>(i) + 1;
      continue;
    }
    // A word runs to a blank or a quote; its first '=' makes it key=value.
    const std::size_t word_start = i;
    std::size_t equals = std::string_view::npos;
    for (; i < size; ++i) {
      const unsigned char kind = ClassOf(line[i]);
      if (kind == kWordChar) {
        continue;
      }
      if (kind != kEquals) {
        break;
      }
      if (equals == std::string_view::npos) {
        // The offset from the word's start of the first '='; later '=' signs stay in the value.
        equals = i - word_start;
      }
    }
    std::string_view word = line.substr(word_start, i - word_start);
    // A word that begins with '=' has no key and is taken as a bare word.
    if (equals != std::string::npos && equals > 0) {
      token.has_key = true;
      token.key = word.substr(0, equals);
      token.text = word.substr(equals + 1);
      // Only `key=` with nothing after it may be followed by a quoted value, as in key="a b".
      if (token.text.empty() && i < size && line[i] == '"') {
        token.text = strings.emplace_back(ReadString(line, i));
        token.quoted = true;
      }
    } else {
      if (i < size && line[i] == '"') {
        // A bare word directly followed by a quote, as in abc"d", fails.
        Fail(static_cast<int>(i) + 1, "unexpected quote");
      }
      // A comma that ends a bare word separates rectangles.
      const bool comma = word.size() > 1 && word.back() == ',';
      if (comma) {
        word.remove_suffix(1);
      }
      token.text = word;
      if (comma) {
        // For example, "10," at column 5 leaves "10", and the comma is at column 7. This is
        // computed before the push_back below, which may reallocate the vector so that `token` is
        // no longer valid.
        const int comma_column = token.column + static_cast<int>(word.size());
        tokens.push_back(Token{",", false, {}, false, comma_column});
      }
    }
    last = static_cast<int>(i) + 1;
  }
  *end = last;
}

std::optional<std::int64_t> ParseInteger(std::string_view text) {
  if (text.empty()) {
    return std::nullopt;
  }
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '-' || text[0] == '+') {
    negative = text[0] == '-';
    i = 1;
  }
  int base = 10;
  // "0x" needs at least one more character to count as hex. On its own, the 'x' makes it a bad
  // decimal number.
  if (text.size() > i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && IsHex(c)) {
      // Setting bit 0x20 lowercases a letter, so 'F' and 'f' both give 15.
      digit = (c | 0x20) - 'a' + 10;
    } else {
      return std::nullopt;
    }
    // This rejects a value above INT64_MAX before it overflows. Negation then gives at least
    // -INT64_MAX, so INT64_MIN is never produced.
    if (value > (INT64_C(0x7FFFFFFFFFFFFFFF) - digit) / base) {
      return std::nullopt;
    }
    value = value * base + digit;
  }
  return negative ? -value : value;
}

std::int64_t Integer(const Token& token, std::int64_t low, std::int64_t high) {
  auto value = ParseInteger(token.text);
  if (!value) {
    Fail(token.column, "bad number '" + token.text + "'");
  }
  if (*value < low || *value > high) {
    Fail(token.column, "number out of range: " + token.text);
  }
  return *value;
}

Length ParseLength(const Token& token) {
  Length length;
  // Most coordinates are whole pixels: read them without the general path.
  {
    const std::string_view t = token.text;
    const std::size_t i = !t.empty() && t[0] == '-' ? 1 : 0;
    int value = 0;
    // At most five digits after an optional '-'. "+5", fractions, units and hex all take the
    // general path.
    bool digits = i < t.size() && t.size() - i <= 5;
    for (std::size_t k = i; digits && k < t.size(); ++k) {
      // The unsigned subtraction wraps for bytes below '0', so a single `<= 9` test rejects every
      // non-digit.
      const unsigned digit = static_cast<unsigned char>(t[k]) - unsigned{'0'};
      digits = digit <= 9;
      value = value * 10 + static_cast<int>(digit);
    }
    if (digits) {
      if (value > kMaxCoordinate) {
        Fail(token.column, "number out of range: " + token.text);
      }
      length.value = i == 1 ? -value : value;
      return length;
    }
  }
  std::string text(token.text);
  auto ends = [&](const char* unit) {
    std::size_t n = std::char_traits<char>::length(unit);
    // The suffix must follow at least one character, so "mm" alone stays in pixels and fails as a
    // number.
    return text.size() > n && text.compare(text.size() - n, n, unit) == 0;
  };
  if (ends("in")) {
    length.unit = Unit::kInch;
  } else if (ends("mm")) {
    length.unit = Unit::kMm;
  } else if (ends("pt")) {
    length.unit = Unit::kPoint;
  }
  if (length.unit != Unit::kPixels) {
    // Every unit suffix is two characters.
    text.resize(text.size() - 2);
  }
  // Decimal with an optional sign and fraction; no exponent, no hex fractions.
  bool digits = false;
  bool dot = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !dot) {
      dot = true;
    } else if (!((c == '-' || c == '+') && i == 0)) {
      // Any text that is not plain decimal may still be a hex integer, but only in pixels. "0x10"
      // gives 16, while "0x10mm" fails.
      if (auto hex = ParseInteger(text); hex && length.unit == Unit::kPixels) {
        if (std::llabs(*hex) > static_cast<std::int64_t>(kMaxCoordinate)) {
          Fail(token.column, "number out of range: " + token.text);
        }
        length.value = static_cast<double>(*hex);
        return length;
      }
      Fail(token.column, "bad number '" + token.text + "'");
    }
  }
  // "-" or "." alone has no digit and fails.
  if (!digits || text.size() > 32) {
    Fail(token.column, "bad number '" + token.text + "'");
  }
  length.value = std::strtod(text.c_str(), nullptr);
  if (length.value == 0) {
    length.value = 0;  // no negative zero: it would be spelt "-0" and read back as 0
  }
  // Within the limit at the highest resolution a unit may meet is checked when played; here the
  // value itself must already be a plausible coordinate.
  if (std::fabs(length.value) > kMaxCoordinate) {
    Fail(token.column, "number out of range: " + token.text);
  }
  return length;
}

std::uint32_t ParseColour(const Token& token) {
  const std::string_view t = token.text;
  if (t.size() != 7 || t[0] != '#') {
    Fail(token.column, "bad colour '" + t + "'");
  }
  for (std::size_t k = 1; k < 7; ++k) {
    if (!IsHex(t[k])) {
      Fail(token.column, "bad colour '" + t + "'");
    }
  }
  // For example, "#FF8000" gives 0xFF8000, and swapping red and blue returns 0x0080FF.
  auto rgb = static_cast<std::uint32_t>(std::stoul(std::string(t.substr(1)), nullptr, 16));
  // #RRGGBB to the engine's 0x00BBGGRR.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

std::string FormatNumber(double value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(10);
  out << value;
  std::string text = out.str();
  // Text without an exponent, or "inf" or "nan", is returned as the stream wrote it.
  if (text.find_first_of("eE") == std::string::npos || !std::isfinite(value)) {
    return text;
  }
  std::ostringstream fixed;
  fixed.imbue(std::locale::classic());
  // Decimals are chosen to keep ten significant digits. For 4e-05, floor(log10) is -5, which gives
  // 14 decimals, "0.00004000000000".
  fixed.precision(9 - static_cast<int>(std::floor(std::log10(std::fabs(value)))));
  fixed << std::fixed << value;
  text = fixed.str();
  // Trailing zeros, and then a bare trailing point, are dropped. "0.00004000000000" becomes
  // "0.00004".
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') {
    text.pop_back();
  }
  // A negative value whose digits all trim away is spelt "0".
  return text == "-0" ? "0" : text;
}

std::string LengthText(const Length& length) {
  static const char* const kUnits[] = {"", "in", "mm", "pt"};
  // The table is indexed by the unit's numeric value, so its order must follow Unit's.
  return FormatNumber(length.value) + kUnits[static_cast<int>(length.unit)];
}

std::string ColourText(std::uint32_t color) {
  static const char kHex[] = "0123456789ABCDEF";
  // This is the inverse of ParseColour's swap: 0x0080FF becomes 0xFF8000 again.
  std::uint32_t rgb = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
  std::string out = "#";
  // The six digits are written most significant first, in uppercase.
  for (int shift = 20; shift >= 0; shift -= 4) {
    out += kHex[(rgb >> shift) & 15];
  }
  return out;
}

void CheckHex(const Token& token) {
  // Empty text passes, since it has zero digits.
  if (token.text.size() % 2 != 0) {
    Fail(token.column, "bad hex bytes");
  }
  for (char c : token.text) {
    if (!IsHex(c)) {
      Fail(token.column, "bad hex bytes");
    }
  }
}

bool IsName(std::string_view text) {
  // A name cannot begin with a digit, '-' or '.'.
  if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) {
    return false;
  }
  for (char c : text) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) {
      return false;
    }
  }
  return true;
}

}  // namespace vel::velprint::syntax
