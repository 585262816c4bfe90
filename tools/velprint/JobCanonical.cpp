// The job in canonical form: what --canonical prints and --record writes.
#include <string>

#include "tools/velprint/JobFile.h"
#include "tools/velprint/JobTokens.h"

namespace vel::velprint {
namespace {

using syntax::ColourText;
using syntax::LengthText;

// Wraps the text in double quotes so that reading it back gives the same bytes. A quote or
// backslash gets a backslash, newline and tab become \n and \t, and any other control byte or DEL
// becomes \x with two upper-case hex digits: byte 0x1B has high nibble 1 and low nibble 11, so it
// is written \x1B. Bytes from 0x80 up pass through unchanged, so UTF-8 stays as it is.
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// One operand in the spelling the reader accepts: numbers in decimal, strings quoted, and words
// bare.
std::string ValueText(const Value& value) {
  switch (value.kind) {
    case Value::Kind::kNumber: return std::to_string(value.number);
    case Value::Kind::kLength: return LengthText(value.length);
    case Value::Kind::kString: return Quote(value.text);
    case Value::Kind::kColor: return ColourText(value.color);
    case Value::Kind::kWord: return value.text;
  }
  return value.text;
}

}  // namespace

std::string CanonicalText(const Job& job) {
  std::string out = "vjob 1\n";
  for (const Statement& statement : job.statements) {
    std::string line(statement.verb);
    // A path is written as its first operand's text, a colon, then each element's op letter
    // followed by its coordinates.
    if (statement.verb == "path") {
      line += " " + statement.operands[0].text + " :";
      for (const PathElement& element : statement.Path()) {
        line += ' ';
        line += element.op;
        for (const Length& length : element.coordinates) {
          line += " " + LengthText(length);
        }
      }
    } else {
      for (const Value& value : statement.operands) {
        line += " " + ValueText(value);
      }
      // A clip's rectangles follow its operands, four lengths each, with " ," before every
      // rectangle after the first.
      for (std::size_t r = 0; r < statement.Rects().size(); ++r) {
        line += r == 0 ? "" : " ,";
        for (const Length& length : statement.Rects()[r]) {
          line += " " + LengthText(length);
        }
      }
    }
    // The options map is ordered by key, so options come out sorted whatever order the line gave
    // them in.
    for (const auto& [key, value] : statement.options) {
      line += " " + key;
      // A bare flag is a kWord with empty text and is written as its key alone; every other option
      // gets "=value".
      if (value.kind != Value::Kind::kWord || !value.text.empty()) {
        line += "=" + ValueText(value);
      }
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace vel::velprint
