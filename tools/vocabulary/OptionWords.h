// The words of an option string as print systems pass a job's options: "name=value name='a
// value' name=\"a value\" name". The print-system filter reads its job's option string through
// it and takes what reads of a flawed one, as the print system does. velpdf's command line needs
// no such reader: the shell hands it one word an argument, split at its first '='.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vel::vocabulary {

// One word: "name=value", or a bare "name" (no '=').
struct OptionWord {
  std::string name;
  std::string value;
  bool bare = false;

  friend bool operator==(const OptionWord& a, const OptionWord& b) {
    return a.name == b.name && a.value == b.value && a.bare == b.bare;
  }
};

// The words of `text`, apart by blanks (space, tab, CR, LF). A name runs to a blank or '=' and is
// taken as written. A value may hold blanks inside quotes (single or double; the other kind of
// quote inside is taken as it is), and a backslash takes the next character as it is, inside
// quotes or not. The reading never stops: a flaw is read as well as it can be (a word with no
// name before its '=' keeps an empty name, an open quote's value runs to the end, a backslash at
// the end stays) and `problem` names the first flaw, "" when there is none.
struct OptionWords {
  std::vector<OptionWord> words;
  std::string problem;
};
[[nodiscard]] OptionWords ReadOptionWords(std::string_view text);

// A value quoted so that ReadOptionWords reads it back as it is.
[[nodiscard]] std::string QuoteOption(std::string_view value);

}  // namespace vel::vocabulary
