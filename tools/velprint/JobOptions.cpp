// The option tables of the job file's statements, and the reading of a line's options by them.
#include "tools/velprint/JobOptions.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace vel::velprint::syntax {

// The kinds an option takes.
// kFile: a file name, quoted or bare (kept as a string); kReal: a plain number with a fraction.
enum class OptionKind { kFlag, kInteger, kLength, kString, kColour, kHex, kWord, kText, kFile, kReal };

// low and high are inclusive bounds that only kInteger options use; words is the list that only
// kWord options use.
struct OptionSpec {
  OptionKind kind;
  std::int64_t low = 0;
  std::int64_t high = 0;
  std::vector<std::string> words;  // kWord: the allowed words
};

namespace {

using OptionTable = std::map<std::string, OptionSpec, std::less<>>;

// One table serves both "dc" and "reset": VerbOptions copies it into each of their entries.
const OptionTable& DcOptions() {
  static const OptionTable table{
      {"paper", {OptionKind::kInteger, 1, 32767, {}}},
      {"orientation", {OptionKind::kWord, 0, 0, {"portrait", "landscape"}}},
      {"copies", {OptionKind::kInteger, 1, 32767, {}}},
      {"dpi", {OptionKind::kText, 0, 0, {}}},
      {"duplex", {OptionKind::kInteger, 1, 3, {}}},
      {"collate", {OptionKind::kInteger, 0, 1, {}}},
      {"color", {OptionKind::kInteger, 1, 2, {}}},
      {"source", {OptionKind::kInteger, 0, 32767, {}}},
      {"form", {OptionKind::kString, 0, 0, {}}},
      {"private", {OptionKind::kFile, 0, 0, {}}},
      {"driverversion", {OptionKind::kInteger, 0, 65535, {}}},
  };
  return table;
}

// The options each verb accepts, by verb name. An empty table means the verb takes no options, so
// every token after it is positional. It is built once, on the first call.
const std::unordered_map<std::string, OptionTable>& VerbOptions() {
  static const std::unordered_map<std::string, OptionTable> table{
      {"engine",
       {{"acp", {OptionKind::kInteger, 0, 65535, {}}},
        {"poison", {OptionKind::kWord, 0, 0, {"on", "off"}}},
        {"maxpoints", {OptionKind::kInteger, 1, 65535, {}}},
        {"emptyglyph", {OptionKind::kWord, 0, 0, {"0x0", "1x1"}}},
        {"version", {OptionKind::kInteger, 0, 0xFFFFFFFF, {}}},
        {"cj", {OptionKind::kInteger, 0, 0xFFFF, {}}},
        {"time", {OptionKind::kText, 0, 0, {}}}}},
      {"printer",
       {{"model", {OptionKind::kString, 0, 0, {}}},
        {"port", {OptionKind::kString, 0, 0, {}}},
        {"data", {OptionKind::kFile, 0, 0, {}}},
        {"devmode", {OptionKind::kFile, 0, 0, {}}}}},
      {"output", {}},
      {"dc", DcOptions()},
      {"reset", DcOptions()},
      {"deletedc", {}},
      {"doc", {{"job", {OptionKind::kInteger, 0, 0xFFFFFFFF, {}}}}},
      {"page", {}},
      {"endpage", {}},
      {"enddoc", {{"abort", {OptionKind::kFlag, 0, 0, {}}}}},
      {"bitmap",
       {{"format", {OptionKind::kWord, 0, 0, {"1", "4", "8", "16", "24", "32", "rle4", "rle8"}}},
        {"size", {OptionKind::kText, 0, 0, {}}},
        {"topdown", {OptionKind::kFlag, 0, 0, {}}},
        {"palette", {OptionKind::kText, 0, 0, {}}},
        {"xlate", {OptionKind::kWord, 0, 0, {"none", "indexed", "bitfields", "rgb", "bgr"}}},
        {"novector", {OptionKind::kFlag, 0, 0, {}}},
        {"data", {OptionKind::kHex, 0, 0, {}}},
        {"file", {OptionKind::kFile, 0, 0, {}}},
        {"fill", {OptionKind::kWord, 0, 0, {"gradient", "checker", "noise"}}},
        {"seed", {OptionKind::kInteger, 0, 0xFFFFFFFF, {}}}}},
      {"font",
       {{"file", {OptionKind::kFile, 0, 0, {}}},
        {"raster", {OptionKind::kFlag, 0, 0, {}}},
        {"face", {OptionKind::kInteger, 0, 255, {}}},
        {"size", {OptionKind::kLength, 0, 0, {}}},
        {"esc", {OptionKind::kInteger, -3600, 3600, {}}},
        {"width", {OptionKind::kLength, 0, 0, {}}},
        {"bold", {OptionKind::kFlag, 0, 0, {}}},
        {"italic", {OptionKind::kFlag, 0, 0, {}}},
        {"device", {OptionKind::kFlag, 0, 0, {}}}}},
      {"pen",
       {{"width", {OptionKind::kLength, 0, 0, {}}},
        {"geometric", {OptionKind::kFlag, 0, 0, {}}},
        {"join", {OptionKind::kWord, 0, 0, {"round", "bevel", "miter"}}},
        {"cap", {OptionKind::kWord, 0, 0, {"round", "square", "butt"}}},
        {"color", {OptionKind::kColour, 0, 0, {}}},
        {"style", {OptionKind::kText, 0, 0, {}}},
        {"startgap", {OptionKind::kFlag, 0, 0, {}}},
        {"alternate", {OptionKind::kFlag, 0, 0, {}}},
        {"miter", {OptionKind::kReal, 0, 0, {}}}}},
      {"bitblt",
       {{"rop", {OptionKind::kInteger, 0, 0xFFFF, {}}},
        {"src", {OptionKind::kText, 0, 0, {}}},
        {"from", {OptionKind::kText, 0, 0, {}}},
        {"mask", {OptionKind::kFlag, 0, 0, {}}}}},
      {"stretchblt",
       {{"from", {OptionKind::kText, 0, 0, {}}}, {"mask", {OptionKind::kFlag, 0, 0, {}}}}},
      {"copybits", {{"from", {OptionKind::kText, 0, 0, {}}}}},
      {"text",
       {{"charinc", {OptionKind::kInteger, 0, 32767, {}}},
        {"nosubst", {OptionKind::kFlag, 0, 0, {}}},
        {"opaque", {OptionKind::kText, 0, 0, {}}},
        {"extra", {OptionKind::kText, 0, 0, {}}},
        {"glyphindex", {OptionKind::kFlag, 0, 0, {}}},
        {"reversed", {OptionKind::kFlag, 0, 0, {}}},
        {"vertical", {OptionKind::kFlag, 0, 0, {}}},
        {"batch", {OptionKind::kInteger, 0, 65535, {}}},
        {"nopgp", {OptionKind::kFlag, 0, 0, {}}},
        {"codepage", {OptionKind::kInteger, 0, 65535, {}}}}},
      {"escape",
       {{"in", {OptionKind::kHex, 0, 0, {}}},
        {"out", {OptionKind::kInteger, 0, 65536, {}}},
        {"value", {OptionKind::kInteger, 0, 0xFFFFFFFF, {}}},
        {"tag", {OptionKind::kInteger, 0, 0xFFFFFFFF, {}}}}},
      {"expect",
       {{"value", {OptionKind::kInteger, -0x80000000LL, 0xFFFFFFFFLL, {}}},
        {"lasterror", {OptionKind::kInteger, 0, 0xFFFFFFFF, {}}},
        {"out", {OptionKind::kHex, 0, 0, {}}}}},
      {"fault",
       {{"after", {OptionKind::kInteger, 0, 0x7FFFFFFF, {}}},
        {"count", {OptionKind::kInteger, -1, 0x7FFFFFFF, {}}},
        {"short", {OptionKind::kInteger, 0, 0x7FFFFFFF, {}}},
        {"fail", {OptionKind::kFlag, 0, 0, {}}},
        {"page", {OptionKind::kInteger, 1, 0x7FFFFFFF, {}}}}},
  };
  return table;
}

// The statements that take positional operands only (checked by their own code).
const std::unordered_set<std::string>& PositionalVerbs() {
  // FindVerb gives these verbs a null option list.
  static const std::unordered_set<std::string> verbs{"path",  "clip",    "brush",      "mix",
                                           "origin", "stroke", "fill",       "strokefill",
                                           "rect",  "paint",   "destroyfont"};
  return verbs;
}

// Linear search with SameName; the first entry that matches is used.
const OptionSpec* FindOption(const OptionList& options, std::string_view key) {
  for (const OptionEntry& entry : options) {
    if (SameName(entry.name, key)) {
      return entry.spec;
    }
  }
  return nullptr;
}

}  // namespace

const VerbEntry* FindVerb(std::string_view verb) {
  // By length first: most verbs share no length with the one looked for.
  static const std::deque<OptionList> lists = [] {
    std::deque<OptionList> made;
    for (const auto& [name, table] : VerbOptions()) {
      OptionList& list = made.emplace_back();
      for (const auto& [key, spec] : table) {
        list.push_back({key, &spec});
      }
    }
    return made;
  }();
  static const auto by_length = [] {
    // Names are bucketed by length, and every name of 15 or more characters shares the last
    // bucket. "strokefill", for example, goes in bucket 10. The names are views of the static
    // map's keys and set's strings, which never change.
    std::array<std::vector<VerbEntry>, 16> all;
    auto add = [&all](std::string_view name, const OptionList* options) {
      all[std::min<std::size_t>(name.size(), all.size() - 1)].push_back({name, options});
    };
    std::size_t k = 0;
    for (const auto& entry : VerbOptions()) {
      add(entry.first, &lists[k++]);
    }
    for (const std::string& name : PositionalVerbs()) {
      add(name, nullptr);
    }
    return all;
  }();
  // The entry answered points into the static array, so it stays valid for the whole run.
  for (const VerbEntry& entry : by_length[std::min(verb.size(), by_length.size() - 1)]) {
    if (SameName(entry.name, verb)) {
      return &entry;
    }
  }
  return nullptr;
}

void TakeOptions(std::vector<Token>& tokens, const OptionList& table, Statement& statement,
                 std::vector<Token>& positional) {
  // Token 0 is the verb. Each later token either becomes an option or is moved, in order, to
  // `positional`.
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    Token& token = tokens[i];
    const std::string_view key = token.has_key ? token.key : token.text;
    // Only words can be flags: a number or a colour is an operand without a look-up.
    const char first = key.empty() ? '\0' : static_cast<char>(key[0] | 0x20);
    bool word = token.has_key || (!token.quoted && first >= 'a' && first <= 'z');
    const OptionSpec* spec = word ? FindOption(table, key) : nullptr;
    // A token that does not fit its spec is not taken as an option. In the font table, "bold=1"
    // gives a flag with a key (equal sides), so it is reported as unknown. A bare "size" has kind
    // kLength and no key (false equals false), so it is passed on as a positional operand.
    if (spec == nullptr || (spec->kind == OptionKind::kFlag) == token.has_key) {
      if (token.has_key) {
        Fail(token.column, "unknown option '" + token.key + "'");
      }
      positional.push_back(std::move(token));
      continue;
    }
    // Counted by the key as written on the line; a second key=value or flag with that key is
    // reported.
    if (statement.options.count(key) != 0) {
      Fail(token.column, "option '" + key + "' given twice");
    }
    Value value;
    value.column = token.column;
    // The text is kept as written. kText options stay kWord with this raw text, and CheckDpi,
    // IntegerList and LengthList later parse it into numbers.
    value.text = token.text;
    const OptionSpec& s = *spec;
    switch (s.kind) {
      // An empty text is what makes CanonicalText write the flag bare.
      case OptionKind::kFlag: value.text.clear(); break;
      case OptionKind::kInteger:
        value.kind = Value::Kind::kNumber;
        value.number = Integer(token, s.low, s.high);
        break;
      case OptionKind::kLength:
        value.kind = Value::Kind::kLength;
        value.length = ParseLength(token);
        break;
      case OptionKind::kString:
        if (!token.quoted) {
          Fail(token.column, "option '" + key + "' takes a string in quotes");
        }
        value.kind = Value::Kind::kString;
        break;
      case OptionKind::kColour:
        value.kind = Value::Kind::kColor;
        value.color = ParseColour(token);
        break;
      // kHex keeps kind kWord and its text once CheckHex has passed it.
      case OptionKind::kHex:
        // An empty value would print as a bare flag and read back as an operand.
        if (token.text.empty()) {
          Fail(token.column, "option '" + key + "' takes hex bytes");
        }
        CheckHex(token);
        break;
      case OptionKind::kWord: {
        bool known = false;
        for (const std::string& word : s.words) {
          known = known || word == token.text;
        }
        if (!known) {
          Fail(token.column, "bad value '" + token.text + "' of option '" + key + "'");
        }
        break;
      }
      case OptionKind::kText: break;
      // A file name may be bare or quoted, but it is stored as a string so that CanonicalText
      // writes it in quotes.
      case OptionKind::kFile:
        if (token.text.empty()) {
          Fail(token.column, "option '" + key + "' takes a file name");
        }
        value.kind = Value::Kind::kString;
        break;
      // Parsed as a length, then refused unless it has no unit and is not negative: miter=4.5
      // passes, while miter=4mm and miter=-1 are refused. It is stored as a kLength in pixels.
      case OptionKind::kReal: {
        value.kind = Value::Kind::kLength;
        value.length = ParseLength(token);
        if (value.length.unit != Unit::kPixels || value.length.value < 0) {
          Fail(token.column, "bad number '" + token.text + "'");
        }
        break;
      }
    }
    statement.options.emplace(std::string(key), std::move(value));
  }
}

// "600" becomes {600, 600} and keeps text "600"; "600x300" becomes {600, 300}. Each value must lie
// in 1..32767, and the text is rewritten from the parsed numbers in decimal.
void CheckDpi(Statement& statement) {
  auto it = statement.options.find("dpi");
  if (it == statement.options.end()) {
    return;
  }
  Value& dpi = it->second;
  std::string text = dpi.text;
  // When the text begins with "0x", the search for the separating 'x' starts after that prefix, so
  // the prefix's own x is not taken as the separator.
  std::size_t x = text.find('x', text.rfind("0x") == 0 ? 2 : 0);
  std::int64_t across = Integer(Token{text.substr(0, x), false, "", false, dpi.column}, 1, 32767);
  std::int64_t down = across;
  if (x != std::string::npos) {
    down = Integer(Token{text.substr(x + 1), false, "", false, dpi.column}, 1, 32767);
  }
  dpi.MutableNumbers() = {across, down};
  dpi.text = std::to_string(across) + (x == std::string::npos ? "" : "x" + std::to_string(down));
}

// Always answers at least one part: "" gives one empty part, "a,,b" gives "a", "", "b", and a
// trailing separator gives an empty last part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) {
      return parts;
    }
    start = end + 1;
  }
}

// The list must hold exactly `count` numbers, each in [low, high]. size=W,H with count 2 takes
// "10,20" but refuses "10". The old numbers are cleared first, and the text is rewritten from the
// parsed values.
void IntegerList(Value& value, const std::string& key, std::size_t count, std::int64_t low,
                 std::int64_t high) {
  std::vector<std::string> parts = Split(value.text, ',');
  if (parts.size() != count) {
    Fail(value.column, "option '" + key + "' takes " + std::to_string(count) +
                           " numbers separated by commas");
  }
  std::vector<std::int64_t>& numbers = value.MutableNumbers();
  numbers.clear();
  std::string text;
  for (const std::string& part : parts) {
    numbers.push_back(Integer(Token{part, false, "", false, value.column}, low, high));
    text += (text.empty() ? "" : ",") + std::to_string(numbers.back());
  }
  value.text = text;
}

// group 0 allows any number of lengths in a group, one at least; several_groups splits the text on
// ';' first. With group 2, "1mm,2mm;3mm,4mm" adds four lengths and rebuilds the text with
// LengthText, joined by ',' and ';'.
void LengthList(Value& value, const std::string& key, std::size_t group, bool several_groups) {
  std::string text;
  std::vector<std::string> groups =
      several_groups ? Split(value.text, ';') : std::vector<std::string>{value.text};
  for (const std::string& g : groups) {
    std::vector<std::string> parts = Split(g, ',');
    // Split always gives at least one part, so parts[0] exists; an empty first part refuses empty
    // text and empty groups such as the ones in ";;".
    if ((group != 0 && parts.size() != group) || parts[0].empty()) {
      Fail(value.column, "option '" + key + "' takes " +
                             (group != 0 ? std::to_string(group) : std::string("one or more")) +
                             " lengths separated by commas");
    }
    text += text.empty() ? "" : ";";
    for (std::size_t k = 0; k < parts.size(); ++k) {
      value.MutableLengths().push_back(ParseLength(Token{parts[k], false, "", false, value.column}));
      text += (k == 0 ? "" : ",") + LengthText(value.Lengths().back());
    }
  }
  value.text = text;
}

}  // namespace vel::velprint::syntax
