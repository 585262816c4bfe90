// The reader's messages in the user's words.
#include "tools/velpdf/ReaderWords.h"

#include <cstdlib>

namespace vel::pdfin {
namespace {

// Nesting that a document made by a program has (a form or two, a stitching function of a few
// parts) stays below these: deeper nesting is what the reader stopped at.
constexpr int kDeepForms = 16;
constexpr int kDeepFunctions = 8;

bool Has(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

bool MayBeNesting(std::string_view reader_message) {
  return Has(reader_message, "stack overflow") || Has(reader_message, "left on stack") ||
         Has(reader_message, "function") || Has(reader_message, "recursion") ||
         Has(reader_message, "too deep") || Has(reader_message, "nest");
}

std::string InUserWords(std::string_view reader_message, const Nesting& nesting) {
  const std::string_view m = reader_message;
  if (MayBeNesting(m)) {
    if (nesting.forms >= kDeepForms) {
      return "its forms nest " + std::to_string(nesting.forms) +
             " deep, deeper than the reader follows";
    }
    if (nesting.functions >= kDeepFunctions) {
      return "its colour functions nest " + std::to_string(nesting.functions) +
             " deep, deeper than the reader follows";
    }
    if (Has(m, "stack overflow") || Has(m, "left on stack")) {
      return "its drawing nests deeper than the reader follows";
    }
  }
  if (Has(m, "out of memory") || Has(m, "malloc")) return "out of memory";
  // "cannot load object (6 0 R) into cache", "object (6 0 R) out of range"
  if (const auto at = m.find("object ("); at != std::string_view::npos) {
    const int number = std::atoi(std::string(m.substr(at + 8, 12)).c_str());
    if (number > 0) return "object " + std::to_string(number) + " of the document is damaged";
  }
  if (Has(m, "function")) return "a colour function is damaged";
  if (Has(m, "syntax error") || Has(m, "unknown keyword") || Has(m, "content stream")) {
    return "its drawing instructions are damaged";
  }
  // FreeType's own words ("FT_Load_Glyph(F,2,...): broken file", "freetype could not find any
  // cmaps"), a glyph that cannot be drawn, an encoding that cannot be read: all about a font.
  if (Has(m, "font") || Has(m, "FT_") || Has(m, "freetype") || Has(m, "glyph") ||
      Has(m, "cmap") || Has(m, "CMap") || Has(m, "CIDToGIDMap") || Has(m, "encode character")) {
    return "a font is damaged";
  }
  if (Has(m, "image") || Has(m, "jpeg") || Has(m, "jbig2") || Has(m, "jpx") ||
      Has(m, "flate") || Has(m, "lzw") || Has(m, "filter")) {
    return "its compressed data is damaged";
  }
  return "";
}

}  // namespace vel::pdfin
