// Reader of resource scripts: tokens, the small preprocessor, expressions and the statements.
#include "tools/velrc/ScriptReader.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>

#include "platform/WideText.h"
#include "tools/velrc/WindowStyles.h"

namespace vel::velrc {

std::string ScriptError::Format() const {
  return place.file + ":" + std::to_string(place.line) + ": " + message;
}

namespace {

// These limits bound work on hostile or mistaken input: at most 16 sources stacked counting the
// main script, 32 levels of macro replacement, a million macro-produced tokens over the whole run,
// and 32 levels of parentheses and unary signs, menus or version blocks.
constexpr int kMaxIncludeDepth = 16;
constexpr int kMaxMacroDepth = 32;
constexpr long kMaxExpandedTokens = 1000000;
constexpr int kMaxNesting = 32;  // menus and version blocks inside each other

// A fault while reading; caught at the top and turned into a ScriptError.
struct Fault {
  SourcePlace place;
  std::string message;
};

enum class TokenKind { kEnd, kIdent, kNumber, kString, kPunct };

// Only the fields for its kind are filled: text for identifiers and punctuation, number and
// is_long for numbers, string for quoted text; place is set for every kind.
struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;  // identifier, or the punctuation character
  std::int64_t number = 0;
  bool is_long = false;  // a number written with an L suffix
  std::u16string string;
  SourcePlace place;
  // Lets a macro whose body names itself, such as #define A A, fail after 32 rounds of replacement
  // instead of expanding forever.
  int depth = 0;  // macro expansions that produced it
};

// Compares byte by byte after ASCII upper-casing, so "begin", "Begin" and "BEGIN" all match the
// keyword BEGIN.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Keeps the trailing slash so a name can be appended directly: "res/app.rc" gives "res/", and
// "app.rc" gives an empty string, which leaves the name relative to the working directory.
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The default loader; binary mode keeps carriage returns, which the lexer then treats as white
// space.
bool DiskLoader(const std::string& path, std::string& contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  contents = buffer.str();
  // A read that stopped at end of file still counts as success.
  return static_cast<bool>(in) || in.eof();
}

// One file being read, with the position of the next character.
struct Source {
  std::string name;
  std::string text;
  std::size_t pos = 0;
  int line = 1;
  bool at_line_start = true;
};

// A value of an expression: the number, the bits that NOT removed (so that a default style loses
// them), and whether an operand carried the L suffix.
struct Value {
  std::int64_t number = 0;
  std::uint32_t cleared = 0;
  bool is_long = false;
};

// Keeps the low 32 bits and sign-extends them, so every computed value fits a 32-bit int:
// 0xFFFFFFFF becomes -1 and 0x100000001 becomes 1.
std::int64_t Wrap32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// Item classes written as atoms.
struct ClassAtom {
  const char* name;
  std::uint16_t atom;
};
// CONTROL statements whose class matches one of these names, ignoring case, store the ordinal
// instead of the text.
constexpr ClassAtom kClassAtoms[] = {{"BUTTON", 0x80},  {"EDIT", 0x81},      {"STATIC", 0x82},
                                     {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};

NameOrOrdinal Ordinal(std::uint16_t value) {
  NameOrOrdinal n;
  n.is_ordinal = true;
  n.ordinal = value;
  return n;
}

// A text name keeps is_ordinal false and ordinal 0, so only text distinguishes two text names.
NameOrOrdinal Text(std::u16string text) {
  NameOrOrdinal n;
  n.text = std::move(text);
  return n;
}

// Widens one char to one UTF-16 unit; used for identifiers and upper-cased words taken from the
// script.
std::u16string Widen(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// Holds all state of one read: the stack of open sources, tokens pushed back or produced by
// macros, the macro table, the current language and the names already used. Statements are parsed
// by recursive descent over Next and Peek, and each resource is appended to the script only once
// its statement is complete.
class Reader {
 public:
  // options_ is a member copy, so installing DiskLoader here leaves the caller's options
  // untouched.
  Reader(const ReadOptions& options, ResourceScript& script) : options_(options), script_(script) {
    if (!options_.loader)
      options_.loader = DiskLoader;
  }

  // Each top-level statement begins from one already macro-expanded token; reading stops when the
  // main script and every included file are exhausted.
  void Run(const std::string& name, std::string text) {
    PushSource(name, std::move(text));
    for (;;) {
      Token token = Next();
      if (token.kind == TokenKind::kEnd)
        return;
      Statement(token);
    }
  }

 private:
  // ---- sources and characters ------------------------------------------------------------

  void PushSource(const std::string& name, std::string text) {
    // The new source goes on top of the stack, so Lex reads it to its end before resuming the file
    // that included it.
    Source source;
    source.name = name;
    source.text = std::move(text);
    sources_.push_back(std::move(source));
  }

  // Every error throws out of the whole read; ReadScriptText turns the Fault into a ScriptError.
  [[noreturn]] void FailAt(const SourcePlace& place, std::string message) {
    throw Fault{place, std::move(message)};
  }

  SourcePlace Here() const {
    // After the last source has been popped, errors point at where the last file ended.
    if (sources_.empty())
      return last_place_;
    return SourcePlace{sources_.back().name, sources_.back().line};
  }

  // Finds a file named in the script: beside the file that names it, then in the include folders.
  bool Load(const std::string& name,
            const SourcePlace& from,
            std::string& path,
            std::string& contents) {
    // An absolute name is tried as given; otherwise beside the naming file first, then each
    // include folder in order, and the first candidate the loader accepts wins. For "icons/a.ico"
    // named in "res/app.rc" with folder "inc", the tries are "res/icons/a.ico" then
    // "inc/icons/a.ico".
    std::vector<std::string> candidates;
    if (!name.empty() && name[0] == '/') {
      candidates.push_back(name);
    } else {
      candidates.push_back(DirectoryOf(from.file) + name);
      for (const std::string& dir : options_.include_dirs) {
        // A slash is added only when the folder lacks one; an empty folder name leaves the name as
        // written.
        candidates.push_back(dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name);
      }
    }
    for (const std::string& candidate : candidates) {
      if (options_.loader(candidate, contents)) {
        path = candidate;
        return true;
      }
    }
    return false;
  }

  // ---- tokens ----------------------------------------------------------------------------

  // The next token of the sources, after directives and comments; no macro replacement.
  Token Lex(bool stop_at_newline = false) {
    // Works on the top source; when it runs out, the source is popped and reading continues in the
    // file beneath, so tokens flow across include boundaries.
    while (!sources_.empty()) {
      Source& s = sources_.back();
      while (s.pos < s.text.size()) {
        char c = s.text[s.pos];
        if (c == '\n') {
          // In directive mode the newline stays unread, ending the directive; the normal pass
          // later consumes it and counts the line.
          if (stop_at_newline)
            return Token{TokenKind::kEnd, {}, 0, false, {}, Here(), 0};
          ++s.line;
          ++s.pos;
          s.at_line_start = true;
          continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
          ++s.pos;
          continue;
        }
        // A line comment stops before its newline so line counting and the end of a directive
        // still see it.
        if (c == '/' && s.pos + 1 < s.text.size() && s.text[s.pos + 1] == '/') {
          while (s.pos < s.text.size() && s.text[s.pos] != '\n')
            ++s.pos;
          continue;
        }
        if (c == '/' && s.pos + 1 < s.text.size() && s.text[s.pos + 1] == '*') {
          // An unterminated comment is reported at the line where it opened, not at the end of the
          // file.
          SourcePlace start = Here();
          s.pos += 2;
          for (;;) {
            if (s.pos + 1 >= s.text.size())
              FailAt(start, "unterminated comment");
            if (s.text[s.pos] == '*' && s.text[s.pos + 1] == '/')
              break;
            if (s.text[s.pos] == '\n') {
              if (stop_at_newline)
                FailAt(start, "comment runs past the end of the directive");
              ++s.line;
            }
            ++s.pos;
          }
          s.pos += 2;
          continue;
        }
        // A '#' is a directive only when nothing but white space or comments precede it on the
        // line, and never inside another directive, where it falls through to LexToken and is
        // rejected.
        if (c == '#' && s.at_line_start && !stop_at_newline) {
          ++s.pos;
          Directive();
          // An include pushes onto sources_, which can move the vector's storage and leave s
          // dangling; breaking out makes the outer loop take sources_.back() afresh.
          break;  // the directive may have pushed or ended a source
        }
        s.at_line_start = false;
        return LexToken();
      }
      // In directive mode the end of a file ends the directive without popping the source, so a
      // directive never runs on into the file that included it.
      if (sources_.back().pos >= sources_.back().text.size()) {
        if (stop_at_newline)
          return Token{TokenKind::kEnd, {}, 0, false, {}, Here(), 0};
        // Remembered so End tokens and later errors point at the last line of the file just
        // finished.
        last_place_ = Here();
        sources_.pop_back();
      }
    }
    return Token{TokenKind::kEnd, {}, 0, false, {}, last_place_, 0};
  }

  // Called with pos on a character that is neither white space nor a comment or directive start;
  // the first character alone selects the kind of token.
  Token LexToken() {
    Source& s = sources_.back();
    Token token;
    token.place = Here();
    char c = s.text[s.pos];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t start = s.pos;
      while (s.pos < s.text.size() &&
             (std::isalnum(static_cast<unsigned char>(s.text[s.pos])) || s.text[s.pos] == '_')) {
        ++s.pos;
      }
      token.kind = TokenKind::kIdent;
      token.text = s.text.substr(start, s.pos - start);
      return token;
    }
    if (std::isdigit(static_cast<unsigned char>(c)))
      return LexNumber(token);
    if (c == '"')
      return LexString(token);
    // These single characters are the only punctuation; anything else, such as '.', ';' or a '#'
    // after the start of a line, is an error.
    if (std::string_view(",|&+-~(){}").find(c) != std::string_view::npos) {
      ++s.pos;
      token.kind = TokenKind::kPunct;
      token.text = std::string(1, c);
      return token;
    }
    char shown[16];
    // A printable character is shown quoted, any other byte as two hex digits, so the message
    // stays readable.
    std::snprintf(shown, sizeof shown,
                  std::isprint(static_cast<unsigned char>(c)) ? "'%c'" : "0x%02X",
                  static_cast<unsigned char>(c));
    FailAt(token.place, std::string("unexpected character ") + shown);
  }

  // Decimal or 0x hexadecimal only, with no octal: "010" is ten.
  Token LexNumber(Token& token) {
    Source& s = sources_.back();
    std::uint64_t value = 0;
    int base = 10;
    if (s.text[s.pos] == '0' && s.pos + 1 < s.text.size() &&
        (s.text[s.pos + 1] == 'x' || s.text[s.pos + 1] == 'X')) {
      base = 16;
      s.pos += 2;
    }
    std::size_t digits = 0;
    for (; s.pos < s.text.size(); ++s.pos) {
      char c = s.text[s.pos];
      int d;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c))) {
        d = std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
      } else {
        break;
      }
      if (base == 10 && d >= 10)
        break;
      value = value * base + d;
      // Checked after each digit, so the value never exceeds 0xFFFFFFFF times 16 plus 15 and
      // cannot overflow 64 bits; "4294967296" fails.
      if (value > 0xFFFFFFFFu)
        FailAt(token.place, "number too large");
      ++digits;
    }
    // Only a bare "0x" can get here, since a decimal number starts with a digit.
    if (digits == 0)
      FailAt(token.place, "hexadecimal number without digits");
    // Any run of L and U suffixes is taken in any order; only L is remembered, as it makes a VALUE
    // number a double word.
    while (s.pos < s.text.size()) {
      char c = s.text[s.pos];
      if (c == 'L' || c == 'l') {
        token.is_long = true;
      } else if (c != 'U' && c != 'u') {
        break;
      }
      ++s.pos;
    }
    // A number may not run straight into a name: "12ab" or "0x1G" is rejected rather than split
    // into two tokens.
    if (s.pos < s.text.size() &&
        (std::isalnum(static_cast<unsigned char>(s.text[s.pos])) || s.text[s.pos] == '_')) {
      FailAt(token.place, "bad number");
    }
    token.kind = TokenKind::kNumber;
    // The value is at most 0xFFFFFFFF and not negative here; operators later fold it into 32-bit
    // signed form.
    token.number = static_cast<std::int64_t>(value);
    return token;
  }

  // A quoted string: UTF-8 text with the escapes \n \r \t \\ and "" for a quote; it must end on
  // its line.
  Token LexString(Token& token) {
    // Steps past the opening quote; token.place still points at it for any error.
    Source& s = sources_.back();
    ++s.pos;
    std::u16string out;
    for (;;) {
      if (s.pos >= s.text.size() || s.text[s.pos] == '\n') {
        FailAt(token.place, "unterminated string");
      }
      unsigned char c = static_cast<unsigned char>(s.text[s.pos]);
      if (c == '"') {
        // A doubled quote stands for one quote: "say ""hi""" reads as say "hi".
        if (s.pos + 1 < s.text.size() && s.text[s.pos + 1] == '"') {
          out += u'"';
          s.pos += 2;
          continue;
        }
        ++s.pos;
        break;
      }
      if (c == '\\') {
        if (s.pos + 1 >= s.text.size())
          FailAt(token.place, "unterminated string");
        char e = s.text[s.pos + 1];
        // Only these four escapes exist; a backslash before a quote is rejected, so quotes inside
        // strings are written doubled.
        switch (e) {
          case 'n':
            out += u'\n';
            break;
          case 'r':
            out += u'\r';
            break;
          case 't':
            out += u'\t';
            break;
          case '\\':
            out += u'\\';
            break;
          default:
            FailAt(token.place, std::string("bad escape '\\") +
                                    (std::isprint(static_cast<unsigned char>(e)) ? std::string(1, e)
                                                                                 : std::string()) +
                                    "' in string");
        }
        s.pos += 2;
        continue;
      }
      // ASCII control characters other than tab are rejected; a newline never gets here because it
      // already ended the string as unterminated.
      if (c < 0x80) {
        if (c < 0x20 && c != '\t')
          FailAt(token.place, "control character in string");
        out += static_cast<char16_t>(c);
        ++s.pos;
        continue;
      }
      // Bytes from 0x80 up must start a valid UTF-8 sequence, which is appended in UTF-16 form;
      // s.pos is not advanced in this branch, so only the call moves it.
      char32_t cp = 0;
      if (!vel::platform::DecodeUtf8(s.text, s.pos, cp)) {
        FailAt(token.place, "string is not UTF-8");
      }
      vel::platform::AppendUtf16(out, cp);
    }
    token.kind = TokenKind::kString;
    token.string = std::move(out);
    return token;
  }

  // ---- preprocessor ----------------------------------------------------------------------

  void SkipRestOfLine() {
    // Stops before the newline so Lex still counts the line.
    Source& s = sources_.back();
    while (s.pos < s.text.size() && s.text[s.pos] != '\n')
      ++s.pos;
  }

  // Entered with pos just past '#'; all parts are read with Lex(true), so the directive ends at
  // the end of its line.
  void Directive() {
    SourcePlace place = Here();
    Token word = Lex(true);
    if (word.kind != TokenKind::kIdent)
      FailAt(place, "bad preprocessor directive");
    if (word.text == "include") {
      Token name = Lex(true);
      if (name.kind != TokenKind::kString)
        FailAt(place, "#include needs a quoted file name");
      ExpectEndOfDirective(place);
      // sources_ includes the main script, so at most 15 nested includes fit beneath it.
      if (static_cast<int>(sources_.size()) >= kMaxIncludeDepth) {
        FailAt(place, "includes nested too deeply");
      }
      std::string path, contents;
      std::string file = ToUtf8(name.string);
      // The file name is looked up relative to the file holding the #include, since place names
      // that file.
      if (!Load(file, place, path, contents))
        FailAt(place, "cannot open include file '" + file + "'");
      // Only the newline remains of the directive line, so the whole included file is read before
      // anything that follows the #include.
      PushSource(path, std::move(contents));
      return;
    }
    if (word.text == "define") {
      Token name = Lex(true);
      if (name.kind != TokenKind::kIdent)
        FailAt(place, "#define needs a name");
      Source& s = sources_.back();
      // Only a '(' directly after the name, with no space, marks a macro with parameters; "#define
      // X (1)" is an ordinary macro whose body begins with '('.
      if (s.pos < s.text.size() && s.text[s.pos] == '(') {
        FailAt(place, "macros with parameters are not supported");
      }
      // The body is stored unexpanded, so names in it are replaced at each use with the macros
      // defined by then; an empty body makes the name vanish, and redefining a name replaces it
      // silently.
      std::vector<Token> body;
      for (;;) {
        Token t = Lex(true);
        if (t.kind == TokenKind::kEnd)
          break;
        body.push_back(std::move(t));
      }
      macros_[name.text] = std::move(body);
      return;
    }
    if (word.text == "undef") {
      Token name = Lex(true);
      if (name.kind != TokenKind::kIdent)
        FailAt(place, "#undef needs a name");
      ExpectEndOfDirective(place);
      // Undefining a name that was never defined is not an error.
      macros_.erase(name.text);
      return;
    }
    if (word.text == "pragma") {
      SkipRestOfLine();
      return;
    }
    FailAt(place, "unsupported directive #" + word.text);
  }

  void ExpectEndOfDirective(const SourcePlace& place) {
    if (Lex(true).kind != TokenKind::kEnd)
      FailAt(place, "extra text after directive");
  }

  // The next token after macro replacement.
  Token Next() {
    // Pushed-back and macro-produced tokens are used before new ones are lexed, so a replaced
    // name's body is read in place of the name.
    for (;;) {
      Token token;
      if (!pending_.empty()) {
        token = std::move(pending_.front());
        pending_.pop_front();
      } else {
        token = Lex();
      }
      if (token.kind != TokenKind::kIdent)
        return token;
      auto macro = macros_.find(token.text);
      if (macro == macros_.end())
        return token;
      if (token.depth >= kMaxMacroDepth)
        FailAt(token.place, "macros nested too deeply");
      // The count runs over the whole read, bounding total expansion even when no single chain is
      // deep.
      expanded_ += static_cast<long>(macro->second.size());
      if (expanded_ > kMaxExpandedTokens)
        FailAt(token.place, "macro expansion too large");
      // Pushed in reverse onto the front, so they come out in body order ahead of anything already
      // pending; with #define S 1 | 2 the name S yields 1, |, 2, each carrying the place of S and
      // one more level of depth.
      for (auto it = macro->second.rbegin(); it != macro->second.rend(); ++it) {
        Token copy = *it;
        copy.place = token.place;
        copy.depth = token.depth + 1;
        pending_.push_front(std::move(copy));
      }
    }
  }

  // Next never returns a macro name, so the pushed-back token comes back unchanged from the
  // following Next.
  Token Peek() {
    Token token = Next();
    pending_.push_front(token);
    return token;
  }

  bool IsPunct(const Token& t, char c) const {
    return t.kind == TokenKind::kPunct && t.text.size() == 1 && t.text[0] == c;
  }

  bool IsWord(const Token& t, std::string_view word) const {
    return t.kind == TokenKind::kIdent && EqualsIgnoringCase(t.text, word);
  }

  // BEGIN and END may be written as braces and mixed freely, such as BEGIN ... }.
  bool IsBegin(const Token& t) const { return IsWord(t, "BEGIN") || IsPunct(t, '{'); }
  bool IsEnd(const Token& t) const { return IsWord(t, "END") || IsPunct(t, '}'); }

  std::string Describe(const Token& t) const {
    switch (t.kind) {
      case TokenKind::kEnd:
        return "end of file";
      case TokenKind::kIdent:
        return "'" + t.text + "'";
      case TokenKind::kNumber:
        return "number " + std::to_string(t.number);
      case TokenKind::kString:
        return "string \"" + ToUtf8(t.string) + "\"";
      case TokenKind::kPunct:
        return "'" + t.text + "'";
    }
    return "?";
  }

  [[noreturn]] void Expected(const Token& t, std::string_view what) {
    FailAt(t.place, "expected " + std::string(what) + ", found " + Describe(t));
  }

  void ExpectComma() {
    Token t = Next();
    if (!IsPunct(t, ','))
      Expected(t, "','");
  }

  // Consumes a comma only when one is next; used where the grammar makes the comma optional or
  // starts an optional part.
  bool SkipComma() {
    if (IsPunct(Peek(), ',')) {
      Next();
      return true;
    }
    return false;
  }

  void ExpectBegin() {
    Token t = Next();
    if (!IsBegin(t))
      Expected(t, "BEGIN");
  }

  std::u16string ExpectString() {
    Token t = Next();
    if (t.kind != TokenKind::kString)
      Expected(t, "a quoted string");
    return t.string;
  }

  // ---- expressions -----------------------------------------------------------------------

  bool StartsExpression(const Token& t) const {
    return t.kind == TokenKind::kNumber || t.kind == TokenKind::kIdent || IsPunct(t, '(') ||
           IsPunct(t, '-') || IsPunct(t, '~');
  }

  // An operand is a number, a parenthesized expression, a unary -, ~ or NOT, or a name
  // FindWindowConstant knows; macros were already replaced by Next, so any other name is
  // undefined. depth grows with each parenthesis and unary prefix and is capped at 32.
  Value Primary(int depth) {
    if (depth > kMaxNesting)
      FailAt(Here(), "expression nested too deeply");
    Token t = Next();
    if (t.kind == TokenKind::kNumber)
      return Value{t.number, 0, t.is_long};
    if (IsPunct(t, '(')) {
      Value v = Expression(depth + 1);
      Token close = Next();
      if (!IsPunct(close, ')'))
        Expected(close, "')'");
      return v;
    }
    if (IsPunct(t, '-')) {
      Value v = Primary(depth + 1);
      v.number = Wrap32(-v.number);
      return v;
    }
    if (IsPunct(t, '~')) {
      Value v = Primary(depth + 1);
      v.number = Wrap32(~v.number);
      return v;
    }
    if (IsWord(t, "NOT")) {
      Value v = Primary(depth + 1);
      // NOT yields 0 and records the operand's bits as cleared: NOT 0x10 is number 0 with cleared
      // 0x10.
      return Value{0, static_cast<std::uint32_t>(v.number), v.is_long};
    }
    if (t.kind == TokenKind::kIdent) {
      std::uint32_t value;
      if (FindWindowConstant(t.text, value))
        return Value{Wrap32(value), 0, false};
      FailAt(t.place, "undefined name '" + t.text + "'");
    }
    Expected(t, "a number");
  }

  // The operators |, &, + and - share one precedence and run left to right: "4 | 1 & 2" is
  // (4|1)&2, which is 0, and "1 + 2 | 4" is 7.
  Value Expression(int depth = 0) {
    Value acc = Primary(depth);
    for (;;) {
      Token t = Peek();
      if (t.kind != TokenKind::kPunct || t.text.find_first_of("|&+-") == std::string::npos) {
        return acc;
      }
      Next();
      Value rhs = Primary(depth);
      switch (t.text[0]) {
        case '|':
          acc.number = Wrap32(acc.number | rhs.number);
          break;
        case '&':
          acc.number = Wrap32(acc.number & rhs.number);
          break;
        case '+':
          acc.number = Wrap32(acc.number + rhs.number);
          break;
        case '-':
          acc.number = Wrap32(acc.number - rhs.number);
          break;
      }
      // NOT clears bits in what came before; a later plain operand sets them again.
      acc.number = Wrap32(acc.number & ~static_cast<std::int64_t>(rhs.cleared));
      // Worked through "0x10 | NOT 0x4 | 0x4": after the second operand the number is 0x10 with
      // cleared 0x4; the third makes the number 0x14 and cleared 0x4 & ~0x4, which is 0.
      acc.cleared = (acc.cleared & ~static_cast<std::uint32_t>(rhs.number)) | rhs.cleared;
      // One long operand makes the whole result long.
      acc.is_long = acc.is_long || rhs.is_long;
    }
  }

  // A style expression applied to a default: the default, the bits named, less those after NOT.
  std::uint32_t Style(std::uint32_t default_style) {
    Value v = Expression();
    return (default_style | static_cast<std::uint32_t>(v.number)) & ~v.cleared;
  }

  // Any NOT bits are dropped, and negatives become their 32-bit pattern: -1 gives 0xFFFFFFFF.
  std::uint32_t Number32() { return static_cast<std::uint32_t>(Expression().number); }

  std::int16_t Coordinate() {
    // The place is taken before parsing so the error points at the start of the expression.
    SourcePlace place = Peek().place;
    std::int64_t v = Expression().number;
    if (v < -32768 || v > 32767)
      FailAt(place, "value " + std::to_string(v) + " out of range");
    return static_cast<std::int16_t>(v);
  }

  // A 16-bit id; -1 (and other negatives) are the unsigned word of the same bits.
  std::uint16_t Word(std::string_view what) {
    SourcePlace place = Peek().place;
    std::int64_t v = Expression().number;
    if (v < -32768 || v > 65535) {
      FailAt(place, std::string(what) + " " + std::to_string(v) + " out of range");
    }
    return static_cast<std::uint16_t>(v);
  }

  // ---- statements ------------------------------------------------------------------------

  // A resource's name: a number (or a name defined as one), else the identifier or string itself,
  // in capitals.
  NameOrOrdinal ResourceName(const Token& first) {
    if (first.kind == TokenKind::kString)
      return NameFromText(first.string, first.place);
    if (first.kind == TokenKind::kIdent && !IsWord(first, "NOT")) {
      std::uint32_t ignored;
      // A name FindWindowConstant knows is read as a number rather than as a text name.
      if (!FindWindowConstant(first.text, ignored)) {
        std::string upper;
        for (char c : first.text)
          upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return Text(Widen(upper));
      }
    }
    // The first token is pushed back so Word reads it as the start of an expression; "100 + 1
    // DIALOG" names the dialog 101. A leading NOT takes this path and yields id 0, which is
    // rejected.
    pending_.push_front(first);
    std::uint16_t id = Word("resource id");
    if (id == 0)
      FailAt(first.place, "resource id 0");
    return Ordinal(id);
  }

  NameOrOrdinal NameFromText(const std::u16string& text, const SourcePlace& place) {
    if (text.empty())
      FailAt(place, "empty resource name");
    std::u16string upper;
    // Only ASCII a to z are raised to capitals; every other character is kept as written.
    for (char16_t c : text)
      upper += (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    return Text(std::move(upper));
  }

  // These words are accepted in any number and order and have no effect on the result.
  void SkipMemoryOptions() {
    static constexpr const char* kOptions[] = {"DISCARDABLE", "MOVEABLE", "FIXED",     "PURE",
                                               "IMPURE",      "PRELOAD",  "LOADONCALL"};
    for (;;) {
      Token t = Peek();
      bool option = false;
      for (const char* o : kOptions)
        option = option || IsWord(t, o);
      if (!option)
        return;
      Next();
    }
  }

  void Statement(const Token& first) {
    if (IsWord(first, "LANGUAGE")) {
      language_ = Language();
      return;
    }
    if (IsWord(first, "STRINGTABLE")) {
      StringTable(first.place);
      return;
    }
    // Punctuation may start a statement only as '(' or '-', the openings of an id expression.
    if (first.kind == TokenKind::kPunct && !IsPunct(first, '(') && !IsPunct(first, '-')) {
      FailAt(first.place, "unexpected " + Describe(first));
    }
    bool named_by_word = first.kind == TokenKind::kIdent;
    NameOrOrdinal name = ResourceName(first);
    Token type = Next();
    if (IsWord(type, "DIALOG"))
      return DialogStatement(first.place, std::move(name));
    if (IsWord(type, "BITMAP"))
      return Picture(first.place, std::move(name), kTypeBitmap);
    if (IsWord(type, "CURSOR"))
      return Picture(first.place, std::move(name), kTypeCursor);
    if (IsWord(type, "ICON"))
      return Picture(first.place, std::move(name), kTypeIcon);
    if (IsWord(type, "MENU"))
      return MenuStatement(first.place, std::move(name));
    if (IsWord(type, "VERSIONINFO"))
      return VersionStatement(first.place, std::move(name));
    // When the statement began with an identifier, the error names that identifier rather than the
    // token after it.
    if (named_by_word)
      FailAt(first.place, "unknown statement '" + first.text + "'");
    FailAt(type.place, "unknown resource type " + Describe(type));
  }

  // Packs the sublanguage above the primary language: 9, 1 gives 0x0409; primary must fit 10 bits
  // and sublanguage 6 bits.
  std::uint16_t Language() {
    std::uint16_t primary = Word("language");
    ExpectComma();
    std::uint16_t sub = Word("sublanguage");
    if (primary > 0x3FF || sub > 0x3F)
      FailAt(Here(), "language out of range");
    return static_cast<std::uint16_t>((sub << 10) | primary);
  }

  void CheckUnique(ResourceType type,
                   const NameOrOrdinal& name,
                   std::uint16_t language,
                   const SourcePlace& place) {
    // Keyed by type, name and language, so one id may be reused for another type or another
    // language; text names are compared after upper-casing.
    auto key =
        std::make_tuple(static_cast<int>(type), name.is_ordinal, name.ordinal, name.text, language);
    if (!names_.insert(key).second) {
      std::string shown =
          name.is_ordinal ? std::to_string(name.ordinal) : "'" + ToUtf8(name.text) + "'";
      FailAt(place, "duplicate " + std::string(TypeWord(type)) + " id " + shown);
    }
  }

  static const char* TypeWord(ResourceType type) {
    switch (type) {
      case kTypeDialog:
        return "DIALOG";
      case kTypeBitmap:
        return "BITMAP";
      case kTypeCursor:
        return "CURSOR";
      case kTypeIcon:
        return "ICON";
      case kTypeMenu:
        return "MENU";
      case kTypeVersion:
        return "VERSIONINFO";
      default:
        return "resource";
    }
  }

  // A LANGUAGE after the options applies to this table only and leaves language_ as it was; each
  // entry is an id, an optional comma and one quoted string.
  void StringTable(const SourcePlace& place) {
    SkipMemoryOptions();
    std::uint16_t language = language_;
    if (IsWord(Peek(), "LANGUAGE")) {
      Next();
      language = Language();
    }
    ExpectBegin();
    for (;;) {
      Token t = Peek();
      if (IsEnd(t)) {
        Next();
        return;
      }
      if (t.kind == TokenKind::kEnd)
        FailAt(place, "STRINGTABLE without END");
      StringEntry entry;
      entry.place = t.place;
      entry.language = language;
      entry.id = Word("string id");
      SkipComma();
      entry.text = ExpectString();
      if (entry.text.size() > 0xFFFF)
        FailAt(entry.place, "string too long");
      // Ids must be unique per language across all string tables in the script, not only within
      // this one.
      if (!string_ids_.insert({language, entry.id}).second) {
        FailAt(entry.place, "duplicate string id " + std::to_string(entry.id));
      }
      script_.strings.push_back(std::move(entry));
    }
  }

  // The file is loaded while the statement is read, relative to the script file holding it, and
  // its bytes are stored without being checked; the keyword alone decides the type.
  void Picture(const SourcePlace& place, NameOrOrdinal name, ResourceType type) {
    SkipMemoryOptions();
    PictureResource picture;
    picture.place = place;
    picture.type = type;
    picture.name = std::move(name);
    picture.language = language_;
    Token file = Next();
    if (file.kind != TokenKind::kString)
      Expected(file, "a quoted file name");
    std::string file_name = ToUtf8(file.string);
    std::string contents;
    if (!Load(file_name, place, picture.path, contents)) {
      FailAt(place, "cannot open '" + file_name + "'");
    }
    picture.bytes.assign(contents.begin(), contents.end());
    // Checked after loading, so a missing file is reported ahead of a duplicate id.
    CheckUnique(type, picture.name, picture.language, place);
    script_.pictures.push_back(std::move(picture));
  }

  // ---- dialogs ---------------------------------------------------------------------------

  void DialogStatement(const SourcePlace& place, NameOrOrdinal name) {
    // The form is name DIALOG x, y, cx, cy, then options in any order up to BEGIN, then items up
    // to END.
    SkipMemoryOptions();
    Dialog dialog;
    dialog.place = place;
    dialog.name = std::move(name);
    dialog.language = language_;
    dialog.x = Coordinate();
    ExpectComma();
    dialog.y = Coordinate();
    ExpectComma();
    dialog.cx = Coordinate();
    ExpectComma();
    dialog.cy = Coordinate();
    bool has_style = false, has_caption = false;
    std::uint32_t style = 0;
    for (;;) {
      Token t = Next();
      if (IsBegin(t))
        break;
      if (IsWord(t, "STYLE")) {
        // The default is 0 here, so a NOT in a dialog STYLE has no default bits to remove.
        style = Style(0);
        has_style = true;
      } else if (IsWord(t, "EXSTYLE")) {
        dialog.ex_style = Number32();
      } else if (IsWord(t, "CAPTION")) {
        dialog.caption = ExpectString();
        has_caption = true;
      } else if (IsWord(t, "FONT")) {
        dialog.has_font = true;
        dialog.point_size = Word("point size");
        ExpectComma();
        dialog.face = ExpectString();
      } else if (IsWord(t, "LANGUAGE")) {
        dialog.language = Language();
      } else if (t.kind == TokenKind::kIdent) {
        FailAt(t.place, "unknown statement '" + t.text + "' in DIALOG");
      } else {
        Expected(t, "BEGIN");
      }
    }
    // The default applies only without STYLE, but CAPTION and FONT add their bits even to an
    // explicit STYLE.
    if (!has_style)
      style = kWsPopup | kWsBorder | kWsSysMenu;
    if (has_caption)
      style |= kWsCaption;
    if (dialog.has_font)
      style |= kDsSetFont;
    dialog.style = style;
    for (;;) {
      Token t = Next();
      if (IsEnd(t))
        break;
      if (t.kind == TokenKind::kEnd)
        FailAt(place, "DIALOG without END");
      dialog.items.push_back(Item(t));
    }
    if (dialog.items.size() > 0xFFFF)
      FailAt(place, "too many dialog items");
    CheckUnique(kTypeDialog, dialog.name, dialog.language, place);
    script_.dialogs.push_back(std::move(dialog));
  }

  // One keyword form: its class atom, the style added to WS_CHILD and WS_VISIBLE, and whether a
  // text comes before the id.
  struct ItemKind {
    const char* word;
    std::uint16_t atom;
    std::uint32_t style;  // beside WS_CHILD | WS_VISIBLE
    bool has_text;
  };

  // Text kinds read text, id, x, y, cx, cy; the others read id, x, y, cx, cy; both accept an
  // optional style and then an optional extended style after them.
  DialogItem Item(const Token& word) {
    static constexpr ItemKind kKinds[] = {
        {"PUSHBUTTON", 0x80, kBsPushButton | kWsTabStop, true},
        {"DEFPUSHBUTTON", 0x80, kBsDefPushButton | kWsTabStop, true},
        {"CHECKBOX", 0x80, kBsCheckBox | kWsTabStop, true},
        {"AUTOCHECKBOX", 0x80, kBsAutoCheckBox | kWsTabStop, true},
        {"RADIOBUTTON", 0x80, kBsRadioButton, true},
        {"AUTORADIOBUTTON", 0x80, kBsAutoRadioButton, true},
        {"GROUPBOX", 0x80, kBsGroupBox, true},
        {"LTEXT", 0x82, kSsLeft | kWsGroup, true},
        {"CTEXT", 0x82, kSsCenter | kWsGroup, true},
        {"RTEXT", 0x82, kSsRight | kWsGroup, true},
        {"EDITTEXT", 0x81, kEsLeft | kWsBorder | kWsTabStop, false},
        {"COMBOBOX", 0x85, kCbsSimple | kWsTabStop, false},
        {"LISTBOX", 0x83, kLbsNotify | kWsBorder, false},
        {"SCROLLBAR", 0x84, kSbsHorz, false},
    };
    DialogItem item;
    item.place = word.place;
    if (IsWord(word, "CONTROL"))
      return Control(item);
    if (IsWord(word, "ICON"))
      return IconItem(item);
    for (const ItemKind& kind : kKinds) {
      if (!IsWord(word, kind.word))
        continue;
      item.window_class = Ordinal(kind.atom);
      if (kind.has_text) {
        item.title = TitleText();
        ExpectComma();
      } else {
        // Kinds without text still get an empty text title, never an ordinal.
        item.title = Text({});
      }
      item.id = Word("control id");
      ExpectComma();
      Placement(item);
      item.style = kWsChild | kWsVisible | kind.style;
      if (SkipComma()) {
        // A combo box's type is the one given (simple, drop-down or drop-down list), not the
        // default's type combined with it.
        const bool combo = kind.atom == 0x85;
        item.style = Style(combo ? item.style & ~kCbsTypeMask : item.style);
        // If the given style names no combo type, the simple type is restored, so a style naming
        // only other bits keeps the simple box.
        if (combo && (item.style & kCbsTypeMask) == 0) {
          item.style |= kCbsSimple;
        }
        if (SkipComma())
          item.ex_style = Number32();
      }
      return item;
    }
    if (word.kind == TokenKind::kIdent) {
      FailAt(word.place, "unknown statement '" + word.text + "' in DIALOG");
    }
    Expected(word, "a control statement");
  }

  // An item's text: a string, or a number naming an icon or bitmap resource.
  NameOrOrdinal TitleText() {
    // A string is taken as text; anything else is read as a 16-bit resource id, so 5 gives ordinal
    // 5.
    Token t = Peek();
    if (t.kind == TokenKind::kString)
      return Text(ExpectString());
    return Ordinal(Word("resource id"));
  }

  // Reads x, y, cx, cy in that order, each within -32768 to 32767.
  void Placement(DialogItem& item) {
    item.x = Coordinate();
    ExpectComma();
    item.y = Coordinate();
    ExpectComma();
    item.cx = Coordinate();
    ExpectComma();
    item.cy = Coordinate();
  }

  // CONTROL text, id, class, style, x, y, cx, cy [, extended style]
  DialogItem Control(DialogItem& item) {
    // Unlike the keyword forms, the style comes before the placement and its default is only
    // WS_CHILD and WS_VISIBLE. A class that is not a known atom name is stored as written, not
    // upper-cased.
    item.title = TitleText();
    ExpectComma();
    item.id = Word("control id");
    ExpectComma();
    Token cls = Next();
    std::u16string class_name;
    if (cls.kind == TokenKind::kString) {
      class_name = cls.string;
    } else if (cls.kind == TokenKind::kIdent) {
      class_name = Widen(cls.text);
    } else {
      Expected(cls, "a window class");
    }
    if (class_name.empty())
      FailAt(cls.place, "empty window class");
    item.window_class = Text(class_name);
    std::string narrow = ToUtf8(class_name);
    // The match runs on the UTF-8 form of the class name, ignoring case.
    for (const ClassAtom& atom : kClassAtoms) {
      if (EqualsIgnoringCase(narrow, atom.name))
        item.window_class = Ordinal(atom.atom);
    }
    ExpectComma();
    item.style = Style(kWsChild | kWsVisible);
    ExpectComma();
    Placement(item);
    if (SkipComma())
      item.ex_style = Number32();
    return item;
  }

  // ICON icon, id, x, y [, cx, cy [, style [, extended style]]]: a static item showing an icon.
  DialogItem IconItem(DialogItem& item) {
    // Always the static class; cx and cy stay 0 when omitted.
    item.window_class = Ordinal(0x82);
    item.title = TitleText();
    ExpectComma();
    item.id = Word("control id");
    ExpectComma();
    item.x = Coordinate();
    ExpectComma();
    item.y = Coordinate();
    item.style = kWsChild | kWsVisible | kSsIcon;
    if (SkipComma()) {
      item.cx = Coordinate();
      ExpectComma();
      item.cy = Coordinate();
      if (SkipComma()) {
        item.style = Style(item.style);
        if (SkipComma())
          item.ex_style = Number32();
      }
    }
    return item;
  }

  // ---- menus -----------------------------------------------------------------------------

  void MenuStatement(const SourcePlace& place, NameOrOrdinal name) {
    // The form is name MENU [LANGUAGE p, s] BEGIN entries END; the LANGUAGE applies to this menu
    // only.
    SkipMemoryOptions();
    Menu menu;
    menu.place = place;
    menu.name = std::move(name);
    menu.language = language_;
    if (IsWord(Peek(), "LANGUAGE")) {
      Next();
      menu.language = Language();
    }
    ExpectBegin();
    MenuEntries(menu.entries, place, 0);
    // A menu must hold at least one entry, as must each POPUP.
    if (menu.entries.empty())
      FailAt(place, "empty MENU");
    CheckUnique(kTypeMenu, menu.name, menu.language, place);
    script_.menus.push_back(std::move(menu));
  }

  // Depth 0 is the top level and each POPUP adds one; the END or brace closing this level is
  // consumed before returning.
  void MenuEntries(std::vector<MenuEntry>& entries, const SourcePlace& place, int depth) {
    if (depth > kMaxNesting)
      FailAt(place, "menus nested too deeply");
    for (;;) {
      Token t = Next();
      if (IsEnd(t))
        return;
      if (t.kind == TokenKind::kEnd)
        FailAt(place, "MENU without END");
      MenuEntry entry;
      if (IsWord(t, "MENUITEM")) {
        // A separator keeps every default: not a popup, empty text, id 0, flags 0.
        if (IsWord(Peek(), "SEPARATOR")) {
          Next();
        } else {
          entry.text = ExpectString();
          ExpectComma();
          entry.id = Word("menu id");
          entry.flags = MenuOptions();
        }
      } else if (IsWord(t, "POPUP")) {
        entry.popup = true;
        entry.text = ExpectString();
        entry.flags = MenuOptions();
        ExpectBegin();
        // Errors inside the popup point at its POPUP word.
        MenuEntries(entry.children, t.place, depth + 1);
        if (entry.children.empty())
          FailAt(t.place, "empty POPUP");
      } else if (t.kind == TokenKind::kIdent) {
        FailAt(t.place, "unknown statement '" + t.text + "' in MENU");
      } else {
        Expected(t, "MENUITEM or POPUP");
      }
      entries.push_back(std::move(entry));
    }
  }

  // Options follow the id or popup text, each optionally preceded by a comma: ", GRAYED CHECKED"
  // gives 0x09; names must match whole, so MENUBREAK is not read as part of MENUBARBREAK.
  std::uint16_t MenuOptions() {
    static constexpr std::pair<const char*, std::uint16_t> kOptions[] = {
        {"GRAYED", 0x01},       {"INACTIVE", 0x04},  {"CHECKED", 0x08},
        {"MENUBARBREAK", 0x20}, {"MENUBREAK", 0x40}, {"HELP", 0x4000}};
    std::uint16_t flags = 0;
    for (;;) {
      Token t = Peek();
      bool comma = IsPunct(t, ',');
      if (comma) {
        Next();
        t = Peek();
      }
      bool found = false;
      for (const auto& option : kOptions) {
        if (IsWord(t, option.first)) {
          flags |= option.second;
          found = true;
        }
      }
      // A comma with no option after it is an error, so a trailing comma such as "MENUITEM "x",
      // 100," fails at the next line.
      if (!found) {
        if (comma)
          Expected(t, "a menu option");
        return flags;
      }
      Next();
    }
  }

  // ---- version blocks --------------------------------------------------------------------

  void VersionStatement(const SourcePlace& place, NameOrOrdinal name) {
    // Unlike other resources no memory options are skipped; fixed fields come in any order before
    // BEGIN, unset ones stay 0, and a repeated field overwrites the earlier one.
    VersionInfo info;
    info.place = place;
    info.name = std::move(name);
    info.language = language_;
    for (;;) {
      Token t = Next();
      if (IsBegin(t))
        break;
      if (IsWord(t, "FILEVERSION")) {
        VersionQuad(info.file_version_ms, info.file_version_ls);
      } else if (IsWord(t, "PRODUCTVERSION")) {
        VersionQuad(info.product_version_ms, info.product_version_ls);
      } else if (IsWord(t, "FILEFLAGSMASK")) {
        info.file_flags_mask = Number32();
      } else if (IsWord(t, "FILEFLAGS")) {
        info.file_flags = Number32();
      } else if (IsWord(t, "FILEOS")) {
        info.file_os = Number32();
      } else if (IsWord(t, "FILETYPE")) {
        info.file_type = Number32();
      } else if (IsWord(t, "FILESUBTYPE")) {
        info.file_subtype = Number32();
      } else if (t.kind == TokenKind::kIdent) {
        FailAt(t.place, "unknown statement '" + t.text + "' in VERSIONINFO");
      } else {
        Expected(t, "BEGIN");
      }
    }
    VersionChildren(info.children, place, 0);
    CheckUnique(kTypeVersion, info.name, info.language, place);
    script_.versions.push_back(std::move(info));
  }

  // Missing parts are 0: "1, 2" gives ms 0x00010002 and ls 0, and "1, 2, 3, 4" gives ms 0x00010002
  // and ls 0x00030004.
  void VersionQuad(std::uint32_t& ms, std::uint32_t& ls) {
    std::uint16_t parts[4] = {};
    for (int i = 0; i < 4; ++i) {
      if (i > 0 && !SkipComma())
        break;
      parts[i] = Word("version part");
    }
    ms = (static_cast<std::uint32_t>(parts[0]) << 16) | parts[1];
    ls = (static_cast<std::uint32_t>(parts[2]) << 16) | parts[3];
  }

  // Blocks may be empty; each BLOCK recurses one level deeper until its own END.
  void VersionChildren(std::vector<VersionNode>& children, const SourcePlace& place, int depth) {
    if (depth > kMaxNesting)
      FailAt(place, "version blocks nested too deeply");
    for (;;) {
      Token t = Next();
      if (IsEnd(t))
        return;
      if (t.kind == TokenKind::kEnd)
        FailAt(place, "VERSIONINFO without END");
      VersionNode node;
      if (IsWord(t, "BLOCK")) {
        node.is_block = true;
        node.key = ExpectString();
        ExpectBegin();
        VersionChildren(node.children, t.place, depth + 1);
      } else if (IsWord(t, "VALUE")) {
        node.key = ExpectString();
        VersionValues(node, t.place);
      } else if (t.kind == TokenKind::kIdent) {
        FailAt(t.place, "unknown statement '" + t.text + "' in VERSIONINFO");
      } else {
        Expected(t, "BLOCK or VALUE");
      }
      children.push_back(std::move(node));
    }
  }

  // VALUE "key", "text" or VALUE "key", number, ...: numbers are words, or double words when
  // written with L.
  void VersionValues(VersionNode& node, const SourcePlace& place) {
    while (SkipComma()) {
      Token t = Peek();
      if (t.kind == TokenKind::kString) {
        if (!node.binary.empty())
          FailAt(t.place, "text and numbers mixed in one VALUE");
        node.is_text = true;
        node.text += ExpectString();
        // The limit counts UTF-16 units of the joined text, and the error points at the VALUE
        // word.
        if (node.text.size() > 0x4000) FailAt(place, "VALUE too long");
        continue;
      }
      if (node.is_text)
        FailAt(t.place, "text and numbers mixed in one VALUE");
      Value v = Expression();
      auto n = static_cast<std::uint32_t>(v.number);
      node.binary.push_back(static_cast<std::uint8_t>(n));
      node.binary.push_back(static_cast<std::uint8_t>(n >> 8));
      if (v.is_long) {
        node.binary.push_back(static_cast<std::uint8_t>(n >> 16));
        node.binary.push_back(static_cast<std::uint8_t>(n >> 24));
      }
      // This limit counts bytes, checked after each number is added.
      if (node.binary.size() > 0x8000)
        FailAt(place, "VALUE too long");
    }
  }

  ReadOptions options_;
  ResourceScript& script_;
  std::vector<Source> sources_;
  // Front-first queue: Peek pushes a token back and macro bodies are inserted ahead of what is
  // already waiting.
  std::deque<Token> pending_;
  // Maps a name to its unexpanded body tokens; #undef removes entries.
  std::map<std::string, std::vector<Token>> macros_;
  // Total tokens produced by macro replacement during this read.
  long expanded_ = 0;
  SourcePlace last_place_;
  std::uint16_t language_ = 0;  // neutral until a LANGUAGE statement
  // Holds type, name and language of every resource but string entries, for CheckUnique.
  std::set<std::tuple<int, bool, std::uint16_t, std::u16string, std::uint16_t>> names_;
  // Pairs of language and string id already used.
  std::set<std::pair<std::uint16_t, std::uint16_t>> string_ids_;
};

}  // namespace

// A fresh Reader per call, so macros and the current language never carry over between calls;
// resources are appended to script, and those completed before a fault stay in it.
bool ReadScriptText(const std::string& name,
                    std::string_view text,
                    const ReadOptions& options,
                    ResourceScript& script,
                    ScriptError& error) {
  try {
    Reader reader(options, script);
    reader.Run(name, std::string(text));
    return true;
  } catch (const Fault& fault) {
    error.place = fault.place;
    error.message = fault.message;
    return false;
  }
}

bool ReadScript(const std::string& path,
                const ReadOptions& options,
                ResourceScript& script,
                ScriptError& error) {
  std::string contents;
  FileLoader loader = options.loader ? options.loader : FileLoader(DiskLoader);
  if (!loader(path, contents)) {
    error.place = SourcePlace{path, 0};
    error.message = "cannot open script";
    return false;
  }
  return ReadScriptText(path, contents, options, script, error);
}

}  // namespace vel::velrc
