// The job-file reader.
//
// A job file is UTF-8 text, one statement a line; the first line is `vjob 1`. A `#` that begins
// a token starts a comment, unless six hex digits follow it and then a space, a comma or the end
// of the line: then it is a colour `#RRGGBB`. Numbers are decimal or `0x` hex. Lengths and
// coordinates are numbers, possibly with a fraction, in device pixels or with a unit `in`, `mm`
// or `pt` (`1in`, `25.4mm`, `72pt`). Strings are in double quotes with the escapes
// `\" \\ \n \t \xHH \uXXXX`. An option is `key=value` (a string value in quotes) or a bare flag.
// Coordinates are measured from the paper's top-left corner; the player converts units with the
// PDEV's resolution and subtracts the physical offset.
//
// Statements, one example each:
//   vjob 1
//   engine acp=1252 poison=off version=0x20000 cj=32 maxpoints=16 emptyglyph=1x1
//          time=2024-01-31T12:00:00.000                     set-up of the engine, outside a DC
//   printer "Office" model="Laser 5" port="LPT1:" data=@pclxl devmode=office.dm
//                                                           the printer, outside a DC; data= is
//                                                           the driver data file, @NAME the
//                                                           model NAME.dat of the models
//                                                           folder; devmode= the
//                                                           default DEVMODE
//   output out.prn                                          the output file (-o wins)
//   dc paper=9 orientation=portrait copies=2 dpi=600 duplex=1 collate=1 color=1 source=7 form="A4"
//      private=extra.bin driverversion=14                   the DEVMODE's private part (the
//                                                           bytes after the 220 public ones)
//                                                           and the driver version it is for
//                                                           (default 14, velgr's)
//   reset orientation=landscape                             the DC's reset, outside a page
//   deletedc                                                ends the DC, outside a document
//   doc "Report" job=3    doc none                          starts a document
//   page    endpage    enddoc    enddoc abort
//   path tri : M 1in 1in L 2in 1in C 2in 2in 1in 2in 1in 1.5in Z
//   font f1 raster size=12pt esc=90 width=1.5 bold italic device    font f2 file=a.ttf face=1 size=50
//   bitmap img format=8 size=8,8 topdown palette=#000000,#FF0000 xlate=indexed novector fill=noise
//          seed=7                                           bitmap b2 format=1 size=8,2 data=FF00FF00FF00FF00
//   bitmap photo format=24 size=64,48 file=photo.ppm       (PBM, PGM or PPM, of the same size)
//     formats 1 4 8 16 24 32 rle4 rle8; xlate= is the source type of the colour translation
//     (none: no translation object; default indexed for 1-8 bits, bitfields for 16, bgr for 24
//     and 32); novector hands the translation without its table; fill= is gradient, checker or
//     noise; data= gives the bits in the format's layout (rows of 4-byte multiples, bottom row
//     first unless topdown; the run-length encoding for rle4/rle8).
//   clip none    clip rect 0 0 100 100    clip rects 0 0 10 10, 20 20 30 30    clip path tri
//   brush none    brush solid #FF0000    brush hatch cross #000000 #FFFFFF
//   brush pattern img    brush pattern img bottomup
//   pen width=3 geometric join=miter cap=butt color=#000000
//   pen width=2 geometric style=10,5 startgap alternate join=miter miter=4 color=#000000
//   mix 0x0D0D    mix none    origin 4 4
//   stroke tri    fill tri winding    strokefill tri alternate    rect 0 0 1in 1in fill
//   paint    bitblt 0 0 100 100 rop=0xF0F0    bitblt 0 0 8 8 src=img from=2,2 rop=0xAACC mask
//   stretchblt img 100 0 0 100 from=0,0,8,8    copybits img 10 10 18 18 from=0,0
//     (`mask` on bitblt src= and stretchblt hands a 1-bit mask of the source: set where the
//     source pixel is not black or index 0; a run-length source has none)
//   text f1 1in 1in "Hello\x21" charinc=30 nosubst opaque=0,0,1in,1in extra=0,0,9,1;0,4,9,5
//   text f1 0 0 "\x05\x06" glyphindex reversed vertical batch=1 nopgp codepage=1250
//   escape 8 in=01000000 out=4    escape query 8    escape copies 2    escape passthrough 1B45
//     (query is QUERYESCSUPPORT; copies is SETCOPYCOUNT with a 4-byte answer, the count granted;
//     passthrough is the render module's pass-through escape 19025 with the bytes as they are:
//     the platform's PASSTHROUGH is `escape 19 in=...`)
//   escape rop value=168 tag=0xCFC14712
//   destroyfont f1
//   expect true    expect false    expect error    expect value=4 lasterror=87 out=0100
//   fault EngWritePrinter after=2 count=1    fault write short=10    fault write fail
//   fault abort page=2
//
// Objects are named and defined before use. A job plays as it is read (a job file error stops it
// where it stands; --canonical reads the whole file first); an error names FILE:LINE:COLUMN.
// Limits: a line of at most 64 KiB, lengths within +-32767 device pixels, bitmaps at most 32767
// pixels on a side and 256 MiB of bits. Named files (fonts, bitmap pictures, printer data,
// DEVMODEs) are read when the job plays.
//
// The reader checks each statement as it comes; the tokens and the values they hold are read in
// JobTokens.cpp, the options of each statement by the tables of JobOptions.cpp.
#include <cstring>
#include <set>
#include <sstream>
#include <stdexcept>

#include "tools/velprint/Images.h"
#include "tools/velprint/JobFile.h"
#include "tools/velprint/JobOptions.h"
#include "tools/velprint/JobTokens.h"

namespace vel::velprint {
namespace {

using syntax::CheckDpi;
using syntax::CheckHex;
using syntax::ColourText;
using syntax::Fail;
using syntax::Failure;
using syntax::FindVerb;
using syntax::Integer;
using syntax::IntegerList;
using syntax::IsName;
using syntax::kMaxLine;
using syntax::LengthList;
using syntax::ParseColour;
using syntax::ParseLength;
using syntax::SameName;
using syntax::Split;
using syntax::TakeOptions;
using syntax::Token;
using syntax::Tokenize;
using syntax::VerbEntry;
using syntax::operator+;

// The names a job has defined, of one kind, and the one a statement used last.
struct Names : std::set<std::string, std::less<>> {
  std::string last;
};

class Reader {
 public:
  Reader(std::string file) { job_.file = std::move(file); }

  void Line(std::string_view line, int number) {
    line_ = number;
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (line.size() > kMaxLine) {
      Fail(1, "line longer than 64 KiB");
    }
    std::vector<Token>& tokens = tokens_;
    Tokenize(line, &end_column_, tokens, strings_);
    if (!seen_header_) {
      if (tokens.size() != 2 || tokens[0].text != "vjob" || tokens[0].quoted) {
        Fail(1, "the first line must be 'vjob 1'");
      }
      if (tokens[1].text != "1") {
        Fail(tokens[1].column, "unsupported job file version '" + tokens[1].text + "'");
      }
      seen_header_ = true;
      return;
    }
    if (tokens.empty()) {
      return;
    }
    const Token& verb = tokens[0];
    if (verb.quoted || verb.has_key) {
      Fail(verb.column, "expected a statement");
    }
    // Built in place; a failure throws and the whole job is dropped.
    const VerbEntry* entry = FindVerb(verb.text);
    if (entry == nullptr) {
      Fail(verb.column, "unknown statement '" + verb.text + "'");
    }
    Statement& statement = job_.statements.emplace_back(job_.pool.get());
    statement.line = number;
    // The table's spelling, which outlives the line.
    statement.verb = entry->name;
    std::vector<Token>& positional = positional_;
    positional.clear();
    if (entry->options != nullptr) {
      TakeOptions(tokens, *entry->options, statement, positional);
    } else {
      positional.assign(std::make_move_iterator(tokens.begin() + 1),
                        std::make_move_iterator(tokens.end()));
    }
    // Mostly one operand for each positional token.
    statement.operands.reserve(positional.size());
    Check(statement, positional, verb.column);
  }

  void Reserve(std::size_t lines, std::size_t bytes) {
    job_.statements.reserve(lines);
    // A job's operands and options take about twelve times its text (an 80-byte value for a few
    // characters); the pool grows past its first block, by half again at each new block. Blocks
    // of moderate size come from the heap, which the next job reuses; one huge block would be
    // mapped afresh for every job.
    const std::size_t first = std::min<std::size_t>(8 * bytes, std::size_t{1} << 24) + 4096;
    job_.pool = std::make_shared<std::pmr::monotonic_buffer_resource>(first);
  }

  Job Finish(int last_line) {
    End(last_line);
    return std::move(job_);
  }

  // The checks of the job's end.
  void End(int last_line) {
    line_ = last_line;
    if (!seen_header_) {
      Fail(1, "the first line must be 'vjob 1'");
    }
  }

  // The statements read so far, which the streaming reader takes from the front.
  std::vector<Statement>& Statements() { return job_.statements; }
  // A pool of its own for a job read line by line, whose memory the reader gives back when no
  // statement uses it any more.
  void UsePool(std::size_t first_block) {
    job_.pool = std::make_shared<std::pmr::monotonic_buffer_resource>(first_block);
  }
  std::pmr::monotonic_buffer_resource& Pool() { return *job_.pool; }

 private:
  // End column of the statement, for "missing operand".
  int end_column_ = 1;
  // The resolved strings of the line's tokens.
  std::deque<std::string> strings_;

  void Want(const std::vector<Token>& positional, std::size_t count, const char* what) {
    if (positional.size() < count) {
      Fail(end_column_, std::string("missing operand: ") + what);
    }
    if (positional.size() > count) {
      Fail(positional[count].column, "unexpected operand '" + positional[count].text + "'");
    }
  }


  // The operand built in place at the end of the statement's operands.
  void AddLength(Statement& statement, const Token& token) {
    Value& value = statement.operands.emplace_back();
    value.kind = Value::Kind::kLength;
    value.column = token.column;
    value.length = ParseLength(token);
  }

  void AddWord(Statement& statement, const Token& token) {
    Value& value = statement.operands.emplace_back();
    value.column = token.column;
    value.text = token.text;
    if (token.quoted) {
      value.kind = Value::Kind::kString;
    }
  }

  Value WordValue(const Token& token) {
    Value value;
    value.column = token.column;
    value.text = token.text;
    if (token.quoted) {
      value.kind = Value::Kind::kString;
    }
    return value;
  }

  void UseName(const Token& token, Names& defined, const char* kind) {
    // A defined name passed the check of names when it was defined. Names are never undefined, so
    // the one found last is still there.
    if (!token.quoted && !defined.last.empty() && SameName(token.text, defined.last)) {
      return;
    }
    if (!token.quoted && defined.count(token.text) != 0) {
      defined.last = token.text;
      return;
    }
    if (!IsName(token.text) || token.quoted) {
      Fail(token.column, std::string("bad ") + kind + " name '" + token.text + "'");
    }
    if (defined.count(token.text) == 0) {
      Fail(token.column, std::string("unknown ") + kind + " '" + token.text + "'");
    }
  }

  void Place(bool ok, int column, std::string_view what) {
    if (!ok) {
      Fail(column, "'" + std::string(what) + "' out of place");
    }
  }

  void Lengths(const std::vector<Token>& positional, std::size_t first, std::size_t count,
               Statement& statement) {
    for (std::size_t i = first; i < first + count; ++i) {
      AddLength(statement, positional[i]);
    }
  }

  // Whether the verb is `word`: the length and the first letter rule out most verbs cheaply.
  template <std::size_t N>
  static bool Is(std::string_view verb, const char (&word)[N]) {
    return SameName(verb, std::string_view(word, N - 1));
  }

  void Check(Statement& statement, std::vector<Token>& positional, int verb_column) {
    // A view compares lengths before bytes, which keeps this chain of verbs cheap.
    const std::string_view v = statement.verb;
    bool calls = false;
    if (Is(v, "engine") || Is(v, "printer") || Is(v, "output")) {
      Place(!in_dc_, verb_column, v);
      if (Is(v, "printer")) {
        Want(positional, 1, "printer name");
        if (!positional[0].quoted) {
          Fail(positional[0].column, "the printer name is a string in quotes");
        }
        AddWord(statement, positional[0]);
      } else if (Is(v, "output")) {
        Want(positional, 1, "file");
        AddWord(statement, positional[0]);
      } else {
        Want(positional, 0, "");
        if (statement.Has("time")) {
          CheckTime(statement.options["time"]);
        }
      }
    } else if (Is(v, "dc") || Is(v, "reset")) {
      Want(positional, 0, "");
      CheckDpi(statement);
      if (Is(v, "dc")) {
        Place(!in_doc_, verb_column, v);
        in_dc_ = true;
      } else {
        Place(in_dc_ && !in_page_, verb_column, v);
      }
      calls = true;
    } else if (Is(v, "deletedc")) {
      Want(positional, 0, "");
      Place(in_dc_ && !in_doc_, verb_column, v);
      in_dc_ = false;
    } else if (Is(v, "doc")) {
      Place(in_dc_ && !in_doc_, verb_column, v);
      if (positional.size() > 1) {
        Fail(positional[1].column, "unexpected operand '" + positional[1].text + "'");
      }
      if (!positional.empty()) {
        if (!positional[0].quoted && positional[0].text != "none") {
          Fail(positional[0].column, "the title is a string in quotes or none");
        }
        AddWord(statement, positional[0]);
      }
      in_doc_ = true;
      calls = true;
    } else if (Is(v, "page")) {
      Want(positional, 0, "");
      Place(in_doc_ && !in_page_, verb_column, v);
      in_page_ = true;
      calls = true;
    } else if (Is(v, "endpage")) {
      Want(positional, 0, "");
      Place(in_page_, verb_column, v);
      in_page_ = false;
      calls = true;
    } else if (Is(v, "enddoc")) {
      Want(positional, 0, "");
      Place(in_doc_ && (!in_page_ || statement.Has("abort")), verb_column, v);
      in_doc_ = false;
      in_page_ = false;
      calls = true;
    } else if (Is(v, "path")) {
      CheckPath(statement, positional);
    } else if (Is(v, "font")) {
      Want(positional, 1, "font name");
      DefineName(positional[0], fonts_, "font");
      AddWord(statement, positional[0]);
      if (statement.Has("file") == statement.Has("raster")) {
        Fail(end_column_, "a font takes file=FILE or raster");
      }
      if (!statement.Has("size")) {
        Fail(end_column_, "missing operand: size=LEN");
      }
    } else if (Is(v, "clip")) {
      CheckClip(statement, positional, verb_column);
    } else if (Is(v, "brush")) {
      CheckBrush(statement, positional);
    } else if (Is(v, "pen")) {
      Want(positional, 0, "");
      if (!statement.Has("color")) {
        Fail(end_column_, "missing operand: color=#RRGGBB");
      }
      if (statement.Has("style")) {
        Value& style = statement.options["style"];
        LengthList(style, "style", 0, false);
        for (const Length& dash : style.Lengths()) {
          if (dash.value < 0) {
            Fail(style.column, "a style takes lengths of 0 or more");
          }
        }
      }
    } else if (Is(v, "mix")) {
      Want(positional, 1, "mix");
      Value value = WordValue(positional[0]);
      if (value.text != "none") {
        value.kind = Value::Kind::kNumber;
        value.number = Integer(positional[0], 0, 0xFFFF);
      }
      statement.operands.push_back(value);
    } else if (Is(v, "origin")) {
      Want(positional, 2, "X Y");
      Lengths(positional, 0, 2, statement);
    } else if (Is(v, "stroke") || Is(v, "fill") || Is(v, "strokefill")) {
      Place(in_page_, verb_column, v);
      if (positional.empty()) {
        Fail(end_column_, "missing operand: path name");
      }
      AddWord(statement, positional[0]);
      UseName(positional[0], paths_, "path");
      if (v != "stroke" && positional.size() > 1) {
        FillMode(positional[1]);
        AddWord(statement, positional[1]);
        positional.erase(positional.begin() + 1);
      }
      Want(positional, 1, "path name");
      calls = true;
    } else if (Is(v, "rect")) {
      Place(in_page_, verb_column, v);
      Want(positional, 5, "L T R B stroke|fill|strokefill");
      Lengths(positional, 0, 4, statement);
      const std::string_view op = positional[4].text;
      if (!Is(op, "stroke") && !Is(op, "fill") && !Is(op, "strokefill")) {
        Fail(positional[4].column, "expected stroke, fill or strokefill");
      }
      AddWord(statement, positional[4]);
      calls = true;
    } else if (Is(v, "paint")) {
      Place(in_page_, verb_column, v);
      Want(positional, 0, "");
      calls = true;
    } else if (Is(v, "bitblt")) {
      Place(in_page_, verb_column, v);
      Want(positional, 4, "L T R B");
      Lengths(positional, 0, 4, statement);
      if (statement.Has("src")) {
        const Value& src = *statement.Option("src");
        UseName(Token{src.text, false, "", false, src.column}, bitmaps_, "bitmap");
      }
      if (statement.Has("from")) {
        Value& from = statement.options["from"];
        if (!statement.Has("src")) {
          Fail(from.column, "from= goes with src=");
        }
        IntegerList(from, "from", 2, -32767, 32767);
      }
      if (statement.Has("mask") && !statement.Has("src")) {
        Fail(statement.Option("mask")->column, "mask goes with src=");
      }
      calls = true;
    } else if (Is(v, "stretchblt") || Is(v, "copybits")) {
      Place(in_page_, verb_column, v);
      Want(positional, 5, "BITMAP L T R B");
      UseName(positional[0], bitmaps_, "bitmap");
      AddWord(statement, positional[0]);
      Lengths(positional, 1, 4, statement);
      if (statement.Has("from")) {
        IntegerList(statement.options["from"], "from", Is(v, "copybits") ? 2 : 4, -32767, 32767);
      }
      calls = true;
    } else if (Is(v, "bitmap")) {
      CheckBitmap(statement, positional);
    } else if (Is(v, "text")) {
      Place(in_page_, verb_column, v);
      Want(positional, 4, "FONT X Y \"string\"");
      AddWord(statement, positional[0]);
      UseName(positional[0], fonts_, "font");
      Lengths(positional, 1, 2, statement);
      if (!positional[3].quoted) {
        Fail(positional[3].column, "the text is a string in quotes");
      }
      AddWord(statement, positional[3]);
      if (statement.Has("opaque")) {
        LengthList(statement.options["opaque"], "opaque", 4, false);
      }
      if (statement.Has("extra")) {
        LengthList(statement.options["extra"], "extra", 4, true);
      }
      calls = true;
    } else if (Is(v, "escape")) {
      CheckEscape(statement, positional, verb_column);
      calls = true;
    } else if (Is(v, "destroyfont")) {
      Place(in_dc_, verb_column, v);
      Want(positional, 1, "font name");
      UseName(positional[0], fonts_, "font");
      AddWord(statement, positional[0]);
      calls = true;
    } else if (Is(v, "expect")) {
      if (!last_was_call_) {
        Fail(verb_column, "'expect' must follow a call");
      }
      if (positional.size() > 1) {
        Fail(positional[1].column, "unexpected operand '" + positional[1].text + "'");
      }
      if (positional.empty() == !statement.Has("value")) {
        Fail(end_column_, "expect takes true, false, error or value=N");
      }
      if (!positional.empty()) {
        const std::string_view w = positional[0].text;
        if (w != "true" && w != "false" && w != "error") {
          Fail(positional[0].column, "expected true, false, error or value=N");
        }
        AddWord(statement, positional[0]);
      }
    } else if (Is(v, "fault")) {
      CheckFault(statement, positional);
    }
    last_was_call_ = calls;
  }

  void FillMode(const Token& token) {
    if (!Is(token.text, "winding") && !Is(token.text, "alternate")) {
      Fail(token.column, "expected winding or alternate");
    }
  }

  void DefineName(const Token& token, Names& names, const char* kind) {
    if (token.quoted || !IsName(token.text)) {
      Fail(token.column, std::string("bad ") + kind + " name '" + token.text + "'");
    }
    names.insert(std::string(token.text));
  }

  void CheckPath(Statement& statement, const std::vector<Token>& positional) {
    if (positional.size() < 2) {
      Fail(end_column_, "missing operand: NAME : M x y ...");
    }
    if (positional[1].text != ":") {
      Fail(positional[1].column, "expected ':'");
    }
    std::size_t i = 2;
    bool open = false;
    if (i >= positional.size()) {
      Fail(end_column_, "missing operand: M x y");
    }
    while (i < positional.size()) {
      const Token& op = positional[i];
      PathElement element;
      std::size_t points = 0;
      if (op.text == "M") {
        points = 1;
      } else if (op.text == "L") {
        points = 1;
      } else if (op.text == "C") {
        points = 3;
      } else if (op.text == "Z") {
        points = 0;
      } else {
        Fail(op.column, "expected M, L, C or Z");
      }
      if (op.text != "M" && !open) {
        Fail(op.column, "a figure starts with M");
      }
      element.op = op.text[0];
      ++i;
      // L and C take one or more groups of points.
      do {
        if (i + 2 * points > positional.size()) {
          Fail(end_column_, "missing operand: coordinates of " + op.text);
        }
        for (std::size_t k = 0; k < 2 * points; ++k) {
          element.coordinates.push_back(ParseLength(positional[i++]));
        }
      } while ((element.op == 'L' || element.op == 'C') && i < positional.size() &&
               !(positional[i].text == "M" || positional[i].text == "L" ||
                 positional[i].text == "C" || positional[i].text == "Z"));
      open = element.op != 'Z';
      statement.MutablePath().push_back(std::move(element));
    }
    DefineName(positional[0], paths_, "path");
    AddWord(statement, positional[0]);
  }

  void CheckClip(Statement& statement, const std::vector<Token>& positional, int verb_column) {
    (void)verb_column;
    if (positional.empty()) {
      Fail(end_column_, "missing operand: none, rect, rects or path");
    }
    const std::string_view kind = positional[0].text;
    AddWord(statement, positional[0]);
    if (kind == "none") {
      Want(positional, 1, "");
    } else if (kind == "rect") {
      Want(positional, 5, "L T R B");
      Lengths(positional, 1, 4, statement);
    } else if (kind == "rects") {
      std::size_t i = 1;
      while (true) {
        if (i + 4 > positional.size()) {
          Fail(end_column_, "missing operand: L T R B");
        }
        std::vector<Length> rect;
        for (std::size_t k = 0; k < 4; ++k) {
          if (positional[i + k].text == ",") {
            Fail(positional[i + k].column, "missing operand: L T R B");
          }
          rect.push_back(ParseLength(positional[i + k]));
        }
        statement.MutableRects().push_back(rect);
        i += 4;
        if (i == positional.size()) {
          break;
        }
        if (positional[i].text != ",") {
          Fail(positional[i].column, "expected ','");
        }
        ++i;
      }
    } else if (kind == "path") {
      Want(positional, 2, "path name");
      UseName(positional[1], paths_, "path");
      AddWord(statement, positional[1]);
    } else {
      Fail(positional[0].column, "expected none, rect, rects or path");
    }
  }

  void CheckBrush(Statement& statement, const std::vector<Token>& positional) {
    if (positional.empty()) {
      Fail(end_column_, "missing operand: none, solid, hatch or pattern");
    }
    const std::string_view kind = positional[0].text;
    AddWord(statement, positional[0]);
    auto colour = [&](const Token& token) {
      Value value;
      value.kind = Value::Kind::kColor;
      value.column = token.column;
      value.text = token.text;
      value.color = ParseColour(token);
      statement.operands.push_back(value);
    };
    if (kind == "none") {
      Want(positional, 1, "");
    } else if (kind == "solid") {
      Want(positional, 2, "#RRGGBB");
      colour(positional[1]);
    } else if (kind == "hatch") {
      Want(positional, 4, "style #fg #bg");
      static const std::set<std::string, std::less<>> styles{"horizontal", "vertical", "fdiagonal",
                                                "bdiagonal",  "cross",    "diagcross"};
      if (styles.count(positional[1].text) == 0) {
        Fail(positional[1].column, "unknown hatch style '" + positional[1].text + "'");
      }
      AddWord(statement, positional[1]);
      colour(positional[2]);
      colour(positional[3]);
    } else if (kind == "pattern") {
      if (positional.size() < 2) {
        Fail(end_column_, "missing operand: bitmap name");
      }
      UseName(positional[1], bitmaps_, "bitmap");
      AddWord(statement, positional[1]);
      if (positional.size() > 2 && positional[2].text == "bottomup") {
        AddWord(statement, positional[2]);
        Want(positional, 3, "");
      } else {
        Want(positional, 2, "bitmap name");
      }
    } else {
      Fail(positional[0].column, "expected none, solid, hatch or pattern");
    }
  }

  void CheckEscape(Statement& statement, const std::vector<Token>& positional, int verb_column) {
    Place(in_dc_, verb_column, "escape");
    if (positional.empty()) {
      Fail(end_column_, "missing operand: escape number");
    }
    const std::string_view form = positional[0].text;
    AddWord(statement, positional[0]);
    if (form == "query" || form == "copies") {
      Want(positional, 2, "N");
      Value value = WordValue(positional[1]);
      value.kind = Value::Kind::kNumber;
      value.number = Integer(positional[1], 0, form == "copies" ? 32767 : 0xFFFFFFFF);
      statement.operands.push_back(value);
    } else if (form == "rop") {
      Want(positional, 1, "");
      if (!statement.Has("value")) {
        Fail(end_column_, "missing operand: value=N");
      }
    } else if (form == "passthrough") {
      Want(positional, 2, "HEX");
      CheckHex(positional[1]);
      if (positional[1].text.size() / 2 > 0xFFFF) {
        Fail(positional[1].column, "number out of range: passthrough longer than 65535 bytes");
      }
      AddWord(statement, positional[1]);
    } else {
      Want(positional, 1, "escape number");
      statement.operands[0].kind = Value::Kind::kNumber;
      statement.operands[0].number = Integer(positional[0], 0, 0xFFFFFFFF);
    }
    for (const char* key : {"value", "tag"}) {
      if (form != "rop" && statement.Has(key)) {
        Fail(statement.Option(key)->column, std::string("option '") + key + "' goes with escape rop");
      }
    }
  }

  void CheckBitmap(Statement& statement, const std::vector<Token>& positional) {
    Want(positional, 1, "bitmap name");
    if (!statement.Has("format")) {
      Fail(end_column_, "missing operand: format=1|4|8|16|24|32|rle4|rle8");
    }
    if (!statement.Has("size")) {
      Fail(end_column_, "missing operand: size=W,H");
    }
    Value& size = statement.options["size"];
    IntegerList(size, "size", 2, 1, kMaxBitmapSide);
    ULONG format = FormatOfWord(statement.Option("format")->text);
    bool rle = format == BMF_4RLE || format == BMF_8RLE;
    std::uint64_t bytes = BitmapBytes(format, size.Numbers()[0], size.Numbers()[1]);
    if (bytes > kMaxBitmapBytes) {
      Fail(size.column, "bitmap larger than 256 MiB");
    }
    if (statement.Has("data") + statement.Has("file") + statement.Has("fill") != 1) {
      Fail(end_column_, "a bitmap takes one of data=, file= or fill=");
    }
    if (statement.Has("seed") && !statement.Has("fill")) {
      Fail(statement.Option("seed")->column, "seed= goes with fill=");
    }
    if (statement.Has("palette")) {
      Value& palette = statement.options["palette"];
      int bits = BitsPerPixel(format);
      std::vector<std::string> parts = Split(palette.text, ',');
      if (bits > 8) {
        Fail(palette.column, "a palette goes with a format of 1, 4 or 8 bits");
      }
      if (parts.size() > (std::size_t{1} << bits)) {
        Fail(palette.column, "a palette of " + std::to_string(parts.size()) +
                                 " colours for " + std::to_string(bits) + "-bit pixels");
      }
      std::string text;
      for (const std::string& part : parts) {
        Value colour;
        colour.kind = Value::Kind::kColor;
        colour.color = ParseColour(Token{part, false, "", false, palette.column});
        palette.MutableNumbers().push_back(colour.color);
        text += (text.empty() ? "" : ",") + ColourText(colour.color);
      }
      palette.text = text;
    }
    if (statement.Has("data")) {
      const Value& data = *statement.Option("data");
      std::uint64_t given = data.text.size() / 2;
      if (rle ? given == 0 : given != bytes) {
        Fail(data.column, "size mismatch: data= has " + std::to_string(given) +
                              " bytes, the bitmap takes " + (rle ? "some" : std::to_string(bytes)));
      }
    }
    DefineName(positional[0], bitmaps_, "bitmap");
    AddWord(statement, positional[0]);
  }

  // Reads `time=YYYY-MM-DDTHH:MM:SS.mmm` into numbers {year, month, day, hour, minute, second,
  // millisecond}.
  static void CheckTime(Value& time) {
    const std::string& t = time.text;
    static const char kShape[] = "dddd-dd-ddTdd:dd:dd.ddd";
    bool ok = t.size() == sizeof kShape - 1;
    for (std::size_t i = 0; ok && i < t.size(); ++i) {
      ok = kShape[i] == 'd' ? (t[i] >= '0' && t[i] <= '9') : t[i] == kShape[i];
    }
    if (!ok) {
      Fail(time.column, "bad time '" + t + "' (YYYY-MM-DDTHH:MM:SS.mmm)");
    }
    auto at = [&](std::size_t from, std::size_t count) {
      return static_cast<std::int64_t>(std::stoi(t.substr(from, count)));
    };
    time.MutableNumbers() = {at(0, 4), at(5, 2), at(8, 2), at(11, 2), at(14, 2), at(17, 2), at(20, 3)};
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const auto& n = time.Numbers();
    std::int64_t year = n[0];
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (year < 1601 || n[1] < 1 || n[1] > 12 || n[2] < 1 || n[2] > kDays[n[1] - 1] ||
        (n[1] == 2 && n[2] == 29 && !leap) || n[3] > 23 || n[4] > 59 || n[5] > 59) {
      Fail(time.column, "time out of range: " + t);
    }
  }

  void CheckFault(Statement& statement, const std::vector<Token>& positional) {
    Want(positional, 1, "function name");
    const std::string_view name = positional[0].text;
    AddWord(statement, positional[0]);
    if (name == "write") {
      if (statement.Has("short") == statement.Has("fail")) {
        Fail(end_column_, "fault write takes short=N or fail");
      }
    } else if (name == "abort") {
      if (!statement.Has("page")) {
        Fail(end_column_, "missing operand: page=N");
      }
    } else if (!IsName(name) || statement.Has("short") || statement.Has("fail") ||
               statement.Has("page")) {
      Fail(positional[0].column, "bad fault '" + name + "'");
    }
  }

  Job job_;
  int line_ = 0;
  bool seen_header_ = false;
  bool in_dc_ = false;
  bool in_doc_ = false;
  bool in_page_ = false;
  bool last_was_call_ = false;
  Names paths_;
  Names fonts_;
  Names bitmaps_;
  // Reused from line to line.
  std::vector<Token> tokens_;
  std::vector<Token> positional_;
};

}  // namespace

std::optional<Job> ParseJob(const std::string& text, const std::string& file,
                            std::string* error) {
  Reader reader(file);
  // Lines counted by memchr, which scans many bytes at a step.
  std::size_t lines = 1;
  const char* const stop = text.data() + text.size();
  for (const char* at = text.data();
       (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(stop - at)))) !=
       nullptr;
       ++at) {
    ++lines;
  }
  reader.Reserve(lines, text.size());
  int number = 0;
  try {
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) {
        end = text.size();
      }
      ++number;
      if (end - start > kMaxLine + 1) {
        throw Failure{1, "line longer than 64 KiB"};
      }
      reader.Line(std::string_view(text).substr(start, end - start), number);
      start = end + 1;
    }
    return reader.Finish(number == 0 ? 1 : number);
  } catch (const Failure& failure) {
    if (error != nullptr) {
      *error = file + ":" + std::to_string(number == 0 ? 1 : number) + ":" + std::to_string(failure.column) + ": " + failure.message;
    }
    return std::nullopt;
  }
}

// ---- JobReader ---------------------------------------------------------------------------------

namespace {

// Room for the longest line a job may hold, its '\r', and one byte more that shows a line is
// longer.
constexpr std::size_t kLineRoom = kMaxLine + 2;

// Reads the next line of `in` (without its '\n') into `line`, through `buffer` of kLineRoom + 1
// bytes. Of a longer line only kLineRoom bytes are read, enough to refuse it: a stream without
// line ends (/dev/zero) is read no further. false at the end of the stream.
bool ReadLine(std::istream& in, char* buffer, std::string& line) {
  in.getline(buffer, static_cast<std::streamsize>(kLineRoom + 1));
  auto stored = static_cast<std::size_t>(in.gcount());
  if (in.eof()) {
    if (stored == 0) {
      return false;
    }
    in.clear(std::ios::eofbit);
  } else if (in.fail()) {
    // kLineRoom bytes and no line end yet.
    in.clear();
  } else {
    --stored;  // the '\n' taken
  }
  line.assign(buffer, stored);
  return true;
}

}  // namespace

std::optional<std::string> ReadJobText(std::istream& in, const std::string& file,
                                       std::string* error) {
  std::unique_ptr<char[]> buffer(new char[kLineRoom + 1]);
  std::string text;
  std::string line;
  int number = 0;
  while (ReadLine(in, buffer.get(), line)) {
    ++number;
    if (line.size() > kMaxLine + 1) {
      *error = file + ":" + std::to_string(number) + ":1: line longer than 64 KiB";
      return std::nullopt;
    }
    if (text.size() + line.size() + 1 > kMaxJobText) {
      *error = file + ":" + std::to_string(number) +
               ":1: job file larger than 1 GiB (read whole here; a job played as it is read "
               "has no such limit)";
      return std::nullopt;
    }
    text += line;
    text += '\n';
  }
  if (in.bad()) {
    *error = file + ": cannot read the job file";
    return std::nullopt;
  }
  return text;
}

struct JobReader::State {
  explicit State(std::string file) : reader(std::move(file)) {}
  Reader reader;
  std::size_t taken = 0;  // statements of the window handed out by Next
  int number = 0;         // lines read
  bool ended = false;
  std::string line;
  std::unique_ptr<char[]> buffer{new char[kLineRoom + 1]};
};

JobReader::JobReader(std::istream& in, std::string file)
    : in_(in), file_(file), state_(std::make_unique<State>(std::move(file))) {
  state_->reader.UsePool(kPoolBlock);
  // Room for the whole window and the statement read ahead: a statement handed out stays where
  // it is while the next is read.
  state_->reader.Statements().reserve(kWindow + 2);
}

JobReader::~JobReader() = default;

bool JobReader::Fill(std::size_t wanted) {
  State& st = *state_;
  std::vector<Statement>& window = st.reader.Statements();
  try {
    while (window.size() < wanted && !st.ended) {
      if (!ReadLine(in_, st.buffer.get(), st.line)) {
        st.ended = true;
        st.reader.End(st.number == 0 ? 1 : st.number);
        break;
      }
      ++st.number;
      if (st.line.size() > kMaxLine + 1) {
        throw Failure{1, "line longer than 64 KiB"};
      }
      st.reader.Line(st.line, st.number);
    }
  } catch (const Failure& failure) {
    error_ = file_ + ":" + std::to_string(st.number == 0 ? 1 : st.number) + ":" +
             std::to_string(failure.column) + ": " + failure.message;
    st.ended = true;
    return false;
  }
  return window.size() >= wanted;
}

const Statement* JobReader::Next() {
  State& st = *state_;
  std::vector<Statement>& window = st.reader.Statements();
  // Every statement handed out before is done with: once enough of them gathered, the window
  // starts again and the pool's memory is given back (a statement read ahead is carried over in
  // memory of its own).
  if (st.taken >= kWindow && error_.empty()) {
    std::vector<Statement> ahead(window.begin() + static_cast<std::ptrdiff_t>(st.taken),
                                 window.end());
    window.clear();
    st.reader.Pool().release();
    for (Statement& statement : ahead) {
      window.push_back(std::move(statement));
    }
    st.taken = 0;
  }
  if (!error_.empty() || !Fill(st.taken + 1)) {
    return nullptr;
  }
  return &window[st.taken++];
}

const Statement* JobReader::Peek() {
  State& st = *state_;
  if (!error_.empty() || !Fill(st.taken + 1)) {
    return nullptr;
  }
  return &st.reader.Statements()[st.taken];
}

}  // namespace vel::velprint
