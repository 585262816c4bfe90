// The PDF reader's own messages become the user's words: what happened and why, with the depth
// of the nesting the reader stopped at; never the reader's text.
#include "tools/velpdf/ReaderWords.h"

#include <gtest/gtest.h>

#include <string>

namespace vel::pdfin {
namespace {

TEST(ReaderWordsTest, TheReadersMessagesSayWhatHappenedInTheUsersWords) {
  const Nesting forms{300, 1};
  const Nesting functions{1, 300};
  const Nesting shallow{2, 1};
  const struct {
    const char* message;
    Nesting nesting;
    std::string words;
  } cases[] = {
      {"exception stack overflow!", forms, "its forms nest 300 deep, deeper than the reader follows"},
      {"items left on stack in draw device: 246", shallow,
       "its drawing nests deeper than the reader follows"},
      {"too few sample function dimension sizes", functions,
       "its colour functions nest 300 deep, deeper than the reader follows"},
      {"too few sample function dimension sizes", shallow, "a colour function is damaged"},
      {"cannot load object (6 0 R) into cache", shallow, "object 6 of the document is damaged"},
      {"syntax error in content stream", shallow, "its drawing instructions are damaged"},
      {"out of memory", shallow, "out of memory"},
      {"FT_Load_Glyph(Subrs,2,FT_LOAD_NO_HINTING): broken file", shallow, "a font is damaged"},
      {"freetype could not find any cmaps", shallow, "a font is damaged"},
      {"recursive CMap", shallow, "a font is damaged"},
      {"cannot encode character", shallow, "a font is damaged"},
      {"ignoring unknown CIDToGIDMap entry", shallow, "a font is damaged"},
      {"type3 glyph doesn't specify masked or colored", shallow, "a font is damaged"},
      // Nothing a user can act on: the page is damaged, no more is said.
      {"unknown colorspace: Foo", shallow, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InUserWords(c.message, c.nesting), c.words) << c.message;
  }
}

}  // namespace
}  // namespace vel::pdfin
