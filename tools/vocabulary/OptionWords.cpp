// The one reader of option strings.
#include "tools/vocabulary/OptionWords.h"

namespace vel::vocabulary {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

OptionWords ReadOptionWords(std::string_view text) {
  OptionWords out;
  // Only the first flaw is kept and later ones are dropped, so problem names the earliest flaw in
  // reading order while the reading goes on to the end.
  auto flaw = [&](std::string problem) {
    if (out.problem.empty()) out.problem = std::move(problem);
  };
  std::size_t i = 0;
  for (;;) {
    while (i < text.size() && Blank(text[i])) ++i;
    if (i == text.size()) break;
    OptionWord word;
    while (i < text.size() && !Blank(text[i]) && text[i] != '=') word.name += text[i++];
    if (word.name.empty()) flaw("an option without a name");
    // A word followed by a blank or by the end of the text has no '='. It is bare, with an empty
    // value.
    if (i == text.size() || text[i] != '=') {
      word.bare = true;
      out.words.push_back(std::move(word));
      continue;
    }
    ++i;
    char quote = 0;
    // Inside quotes a blank belongs to the value, and outside quotes it ends the word. Example:
    // a='b c' d reads a with the value "b c", then a bare d.
    while (i < text.size() && (quote != 0 || !Blank(text[i]))) {
      const char c = text[i++];
      if (c == '\\') {
        if (i == text.size()) {
          flaw("option " + word.name + " ends in a backslash");
          word.value += c;
          break;
        }
        word.value += text[i++];
      } else if (quote != 0 && c == quote) {
        quote = 0;
      } else if (quote == 0 && (c == '\'' || c == '"')) {
        quote = c;
      } else {
        word.value += c;
      }
    }
    if (quote != 0) flaw("option " + word.name + " has an open quote");
    out.words.push_back(std::move(word));
  }
  return out;
}

// Only the single quote and the backslash need a backslash inside single quotes. Blanks and double
// quotes are kept as they are, so it's becomes 'it\'s'.
std::string QuoteOption(std::string_view value) {
  std::string quoted = "'";
  for (const char c : value) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

}  // namespace vel::vocabulary
