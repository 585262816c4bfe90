// The PCL XL job checker: the PJL envelope, then one walk over the decoded stream that keeps the
// structure, graphics, image, pattern and font state a printer would keep.
#include "tests/support/PclXlChecker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "tests/support/JpegPicture.h"
#include "tests/support/PackBits.h"
#include "tests/support/PclXlCheckParts.h"
#include "tests/support/PclXlCheckRules.h"
#include "tests/support/PclXlDecoder.h"

namespace vel::test {

namespace {

namespace attr = xl_attr;
namespace op = xl_op;

// The Universal Exit Language sequence of PJL. The envelope must open with it, and it also
// separates the language data from the EOJ trailer and closes the job.
constexpr std::string_view kUel = "\x1b%-12345X";

// Formats a value as "0x" and at least four uppercase hex digits: 9 gives "0x0009", and a
// character code of 0x1F600 truncated to 16 bits would already have been passed in as 0xF600. It
// is used for control bytes in PJL lines and for character codes in font messages.
std::string Hex4(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// The tags C0 to C4 are the five single integer types in the order of the type bits (ubyte,
// uint16, uint32, sint16, sint32). C5 (real32) is left out, so Int never accepts a real value.
bool IsIntegerTag(std::uint8_t tag) {
  return tag >= 0xC0 && tag <= 0xC4;
}

// The matching integer array tags C8 to CC. CD, the real32 array, is left out, so IntArray refuses
// real arrays.
bool IsIntegerArrayTag(std::uint8_t tag) {
  return tag >= 0xC8 && tag <= 0xCC;
}

// One integer value of an attribute sent as a single integer, or nothing.
std::optional<long> Int(const XlOperation& o, std::uint8_t id) {
  // Absent attributes, reals, arrays and pairs all give nothing. Values are held as doubles, so
  // the cast truncates, though an integer tag only ever carries whole numbers. Callers often
  // compare the result with a number directly: nothing compares unequal to every number, so
  // "Int(...) != 1" also counts a missing attribute as a failure.
  const XlAttribute* a = o.Find(id);
  if (a == nullptr || !IsIntegerTag(a->type) || a->values.size() != 1) {
    return std::nullopt;
  }
  return static_cast<long>(a->values[0]);
}

// The two integers of an integer pair, or nothing.
std::optional<std::pair<long, long>> IntPair(const XlOperation& o, std::uint8_t id) {
  // D0 to D4 are the integer XY tags. Real XY (D5) and every box tag fall outside, as does any
  // pair that did not decode to exactly two values.
  const XlAttribute* a = o.Find(id);
  if (a == nullptr || a->type < 0xD0 || a->type > 0xD4 || a->values.size() != 2) {
    return std::nullopt;
  }
  return std::make_pair(static_cast<long>(a->values[0]), static_cast<long>(a->values[1]));
}

// The elements of an integer array, or nothing.
std::optional<std::vector<long>> IntArray(const XlOperation& o, std::uint8_t id) {
  // Any length is accepted, including an empty array, which gives an empty vector rather than
  // nothing. Each element is truncated to long.
  const XlAttribute* a = o.Find(id);
  if (a == nullptr || !IsIntegerArrayTag(a->type)) {
    return std::nullopt;
  }
  std::vector<long> out;
  out.reserve(a->values.size());
  for (double v : a->values) {
    out.push_back(static_cast<long>(v));
  }
  return out;
}

// Only a ubyte array (C8) counts as a name. Text() turns each value into one character, so a
// FontName of the bytes 'A','r' gives "Ar".
std::optional<std::string> Name(const XlOperation& o, std::uint8_t id) {
  const XlAttribute* a = o.Find(id);
  if (a == nullptr || a->type != 0xC8) {
    return std::nullopt;
  }
  return a->Text();
}

// The session phases in their only legal order. Place is the only code that advances them, and it
// moves forward even after reporting a misplaced operator, so one error does not make every later
// operator fail too.
enum class Phase { kBeforeSession, kSession, kDataSource, kClosed, kEnded };

// At most one block is open at a time, held in block_. kStream is the definition of a stream
// (BeginStream to EndStream), not the running of one.
enum class Block { kNone, kImage, kPattern, kScan, kFontHeader, kChar, kStream };

// Used only in messages. The final "?" covers an enum value outside the listed ones, which the
// switch cannot return for.
const char* BlockName(Block block) {
  switch (block) {
    case Block::kNone:
      return "no block";
    case Block::kImage:
      return "an image (BeginImage)";
    case Block::kPattern:
      return "a raster pattern (BeginRastPattern)";
    case Block::kScan:
      return "a scan block (BeginScan)";
    case Block::kFontHeader:
      return "a font header (BeginFontHeader)";
    case Block::kChar:
      return "a character block (BeginChar)";
    case Block::kStream:
      return "a stream (BeginStream)";
  }
  return "?";
}

// The block an operator opens, reads in or closes.
struct BlockUse {
  // Each block has a begin, read and end operator, and each of those codes fills exactly one of
  // these three fields. Every other code leaves all three at kNone, and Place then checks it as an
  // ordinary operator.
  Block opens = Block::kNone;
  Block inside = Block::kNone;
  Block closes = Block::kNone;
};

// Maps the eighteen block operators to their role. Place relies on this table both to demand the
// right open block for read and end operators and to open a block for begin operators.
BlockUse BlockOf(std::uint8_t code) {
  switch (code) {
    case op::kBeginImage:
      return {Block::kImage, Block::kNone, Block::kNone};
    case op::kReadImage:
      return {Block::kNone, Block::kImage, Block::kNone};
    case op::kEndImage:
      return {Block::kNone, Block::kNone, Block::kImage};
    case op::kBeginRastPattern:
      return {Block::kPattern, Block::kNone, Block::kNone};
    case op::kReadRastPattern:
      return {Block::kNone, Block::kPattern, Block::kNone};
    case op::kEndRastPattern:
      return {Block::kNone, Block::kNone, Block::kPattern};
    case op::kBeginScan:
      return {Block::kScan, Block::kNone, Block::kNone};
    case op::kScanLineRel:
      return {Block::kNone, Block::kScan, Block::kNone};
    case op::kEndScan:
      return {Block::kNone, Block::kNone, Block::kScan};
    case op::kBeginFontHeader:
      return {Block::kFontHeader, Block::kNone, Block::kNone};
    case op::kReadFontHeader:
      return {Block::kNone, Block::kFontHeader, Block::kNone};
    case op::kEndFontHeader:
      return {Block::kNone, Block::kNone, Block::kFontHeader};
    case op::kBeginChar:
      return {Block::kChar, Block::kNone, Block::kNone};
    case op::kReadChar:
      return {Block::kNone, Block::kChar, Block::kNone};
    case op::kEndChar:
      return {Block::kNone, Block::kNone, Block::kChar};
    case op::kBeginStream:
      return {Block::kStream, Block::kNone, Block::kNone};
    case op::kReadStream:
      return {Block::kNone, Block::kStream, Block::kNone};
    case op::kEndStream:
      return {Block::kNone, Block::kNone, Block::kStream};
    default:
      return {};
  }
}

// The graphics state the checker follows: the colour space and its palette.
struct GraphicsState {
  // The default matches what BeginPage restores at each page, so an image before any SetColorSpace
  // is sized as gray.
  long color_space = 1;  // 0 black and white, 1 gray, 2 RGB
  // True only when SetColorSpace gave both PaletteDepth and PaletteData. BeginRaster needs it for
  // indexed images.
  bool has_palette = false;
  // The number of values in PaletteData. For example, an 8-bit gray palette has 256 and a 4-bit
  // RGB palette 48.
  std::size_t palette_bytes = 0;
};

// A font is kInHeader from BeginFontHeader to EndFontHeader, kDefined after EndFontHeader (even
// when its header had problems), and kRemoved after RemoveFont. Only a removed name may be defined
// again without an error.
enum class FontStage { kInHeader, kDefined, kRemoved };

struct FontState {
  std::size_t index = 0;  // into the job's font list
  FontStage stage = FontStage::kInHeader;
  // Set at EndFontHeader when ParseXlFontHeader reports nothing. When it is false, characters are
  // not parsed and the character count is not held against the header's count.
  bool header_ok = false;
  std::set<std::uint16_t> codes;  // sent since the header, 0xFFFF included
  std::size_t distinct = 0;       // codes other than 0xFFFF
};

// A stream defined in the session: its data as read so far, whole once EndStream closed it.
struct StreamDef {
  Bytes data;
  // Set by EndStream. ExecStream refuses a stream that is not complete, so a stream cannot run
  // before its definition ends.
  bool complete = false;
};

// A page runs streams inside streams up to this depth. The bytes walked for streams that streams
// run are bounded too, so that streams that run each other twice over cannot blow up the check;
// a stream the page runs itself is walked each time whatever its size.
constexpr std::size_t kStreamNesting = 32;
// 64 << 20 is 67,108,864 bytes. It counts only streams run from inside other streams, summed over
// the whole job, because stream_bytes_walked_ is never reset.
constexpr std::size_t kStreamWalkBytes = std::size_t{64} << 20;

struct ActiveRaster {
  XlRaster raster;
  // When false, ReadRaster and EndRaster do nothing, since BeginRaster has already reported why
  // the geometry is unusable. Without this, every read block would repeat the same error.
  bool valid = false;  // the begin operator gave a usable geometry
  // The StartLine each read block must give, and the total EndRaster compares with the image
  // height.
  long lines = 0;      // lines read so far
};

// One walker serves one check. Run reads the envelope, then the stream, feeding findings into
// result_ and the decoded model (pages, rasters, fonts, operations) into job_. ExecStream
// re-enters Items recursively, with the same state, for each stream a page runs.
class Walker {
 public:
  // job_ is a reference into the same result, so the model and the findings come back together
  // from Check.
  Walker(const XlCheckOptions& options, XlCheckResult* result)
      : options_(options), result_(result), job_(result->job) {}

  void Run(const Bytes& bytes);

 private:
  // Findings.
  void Report(XlSeverity severity, const char* rule, std::size_t offset, std::string message);
  void Error(const char* rule, std::size_t offset, std::string message) {
    Report(XlSeverity::kError, rule, offset, std::move(message));
  }
  void Warn(const char* rule, std::size_t offset, std::string message) {
    Report(XlSeverity::kWarning, rule, offset, std::move(message));
  }
  // Needs op_ to be set, which holds only while Items is checking an operator. Checks outside any
  // operator call Error with an explicit offset instead.
  void OpError(const char* rule, std::string message) {
    Error(rule, op_->offset, std::move(message));
  }

  // The envelope; returns false when there is none. Sets the language data's range.
  bool Envelope(const Bytes& bytes, std::size_t* begin, std::size_t* end);
  void CheckPjlLine(std::string_view line, std::size_t offset);
  // The stream.
  void Stream(const Bytes& bytes, std::size_t base);
  // Turns decoded items into operations: values pair with the attribute id that follows them,
  // lists attach to the next operator, and a data item right after an operator becomes its
  // embedded data. base is added to every item offset.
  void Items(const std::vector<XlItem>& items, std::size_t base, std::size_t end);
  void Header(const std::string& header, std::size_t base, bool decoded_one);
  void Operator(XlOperation& o);
  bool Attributes(const XlOpRule& rule);
  void Data(const XlOpRule& rule);
  void Place(const XlOpRule& rule);
  void Semantics();
  void Finish(std::size_t end_offset);

  // Per-operator checks.
  void BeginPage();
  void EndPage();
  void ColorSpace();
  void Source(bool pen);
  void LineDash();
  void PathForm(bool bezier, bool relative);
  void BeginRaster(bool pattern);
  void ReadRaster();
  void ReadJpegBlock(long start, long lines);
  void EndRaster();
  void ScanLines();
  void BeginFontHeader();
  void ReadFontHeader();
  void EndFontHeader();
  void BeginChar();
  void ReadChar();
  void RemoveFont();
  void BeginStream();
  void ReadStream();
  void EndStream();
  void ExecStream();
  void RemoveStream();
  void SetFont();
  void Text();
  bool RequireOneOf(std::initializer_list<std::uint8_t> ids, const char* what);

  const XlCheckOptions& options_;
  XlCheckResult* result_;
  XlJob& job_;

  // Points at a local XlOperation inside Items. Items saves and restores it around each operator,
  // so after a nested stream returns, op_ again names the ExecStream that ran it, and at top level
  // it is back to null.
  XlOperation* op_ = nullptr;  // the operator being checked
  // The absolute offset of the current operator's data block. It is meaningful only while
  // op_->has_data is true.
  std::size_t data_offset_ = 0;

  Phase phase_ = Phase::kBeforeSession;
  Block block_ = Block::kNone;
  // Set by BeginPage, even a misplaced one, and cleared by EndPage (in Operator, after the page is
  // recorded) or by CloseDataSource.
  bool in_page_ = false;
  // Tracks whether any path operator ran since the last NewPath or BeginPage. SetClipReplace warns
  // when it is false.
  bool path_has_content_ = false;
  GraphicsState gs_;
  // PushGS copies gs_ here and PopGS restores it. BeginPage empties it, so a push cannot outlive
  // its page.
  std::vector<GraphicsState> gs_stack_;
  // Filled only by EndRastPattern. EndPage removes persistence 0 and 1, so SetBrushSource and
  // SetPenSource accept only patterns still alive.
  std::map<long, long> patterns_;  // defined pattern id -> persistence
  // Keyed by font name. Each definition also appends a new XlFont to job_.fonts, and index points
  // at that newest entry.
  std::map<std::string, FontState> fonts_;
  std::string header_font_;               // the font whose header is being read
  std::string char_font_;                 // the font of the open character block
  std::optional<std::string> page_font_;  // set by SetFont in this page
  ActiveRaster raster_;
  std::map<std::string, StreamDef> streams_;
  std::string stream_defined_;        // the stream between BeginStream and EndStream
  // The stream names currently being run. Report uses the last one, ExecStream uses the list to
  // refuse recursion and deep nesting, and Items and EndRaster skip recording into the job while
  // it is non-empty.
  std::vector<std::string> running_;  // the streams being run, outermost first
  // Set only when the job itself runs a stream, so every finding inside nested streams reports the
  // offset of that top-level ExecStream.
  std::size_t exec_offset_ = 0;       // of the job's ExecStream that runs them
  std::size_t stream_bytes_walked_ = 0;
};

// Inside a running stream, offsets are relative to the stream's data. The finding therefore keeps
// that as stream_offset and reports the outer ExecStream's offset as its job offset. Findings made
// with no operator in hand (envelope, header, end of stream) keep op_index at its default.
void Walker::Report(XlSeverity severity,
                    const char* rule,
                    std::size_t offset,
                    std::string message) {
  XlFinding finding;
  finding.severity = severity;
  finding.rule = rule;
  finding.offset = offset;
  if (!running_.empty()) {
    finding.stream = running_.back();
    finding.stream_offset = offset;
    finding.offset = exec_offset_;
  }
  if (op_ != nullptr) {
    finding.op_index = static_cast<long>(op_->index);
    finding.op_name = XlOperatorName(op_->code);
  }
  finding.message = std::move(message);
  result_->findings.push_back(std::move(finding));
}

// Without an envelope, begin and end stay at 0 and the size, so the whole input is read as PCL XL.
// With one, only the language bytes are decoded, and begin is passed as the base so offsets still
// count from the start of the input.
void Walker::Run(const Bytes& bytes) {
  std::size_t begin = 0;
  std::size_t end = bytes.size();
  job_.has_envelope = Envelope(bytes, &begin, &end);
  const Bytes language(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                       bytes.begin() + static_cast<std::ptrdiff_t>(end));
  Stream(language, begin);
}

// ---------------------------------------------------------------------------------------------
// Envelope: UEL, "@PJL" lines each ending in CR LF (the first the JOB NAME= line, the last the
// ENTER LANGUAGE= line), the language data up to the next UEL, the EOJ NAME= line with the same
// name, UEL, end of data.

bool Walker::Envelope(const Bytes& bytes, std::size_t* begin, std::size_t* end) {
  // A view over the raw bytes, so PJL text can be matched with string_view operations without
  // copying.
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // No leading UEL means no envelope at all: the caller checks the whole input as the stream and
  // no envelope error is raised.
  if (all.substr(0, kUel.size()) != kUel) {
    return false;
  }
  std::size_t pos = kUel.size();
  bool entered = false;
  // Reads PJL lines until ENTER LANGUAGE. That line is the last header line, and the language data
  // starts right after its CR LF.
  while (pos < all.size() && !entered) {
    if (all.substr(pos, 4) != "@PJL") {
      Error("envelope", pos, "PJL line expected (\"@PJL ...\" CR LF) before the language data");
      // Leaving here leaves entered false, so the missing ENTER LANGUAGE error below follows as
      // well, and the language range becomes empty.
      break;
    }
    const std::size_t line_end = all.find("\r\n", pos);
    if (line_end == std::string_view::npos) {
      Error("envelope", pos, "PJL line without CR LF");
      *begin = *end = bytes.size();
      return true;
    }
    const std::string_view line = all.substr(pos, line_end - pos);
    CheckPjlLine(line, pos);
    // An empty line list means this is the first line; the line is appended only after this check.
    if (job_.pjl_lines.empty()) {
      constexpr std::string_view kJob = "@PJL JOB NAME=\"";
      // Takes the text between the quotes. For example, @PJL JOB NAME="Report" gives Report, and
      // NAME="" gives an empty name, which the EOJ line must then repeat.
      if (line.substr(0, kJob.size()) == kJob && line.size() > kJob.size() && line.back() == '"') {
        job_.job_name = std::string(line.substr(kJob.size(), line.size() - kJob.size() - 1));
      } else {
        Error("envelope", pos, "the first PJL line is not the JOB NAME=\"...\" line");
      }
    }
    constexpr std::string_view kEnter = "@PJL ENTER LANGUAGE=";
    // The language is the rest of the line as sent, unquoted (for example PCLXL). It is stored,
    // not compared here.
    if (line.substr(0, kEnter.size()) == kEnter) {
      job_.language = std::string(line.substr(kEnter.size()));
      entered = true;
    }
    job_.pjl_lines.emplace_back(line);
    // Skips the CR LF, so the next line, or the language data, starts right after it.
    pos = line_end + 2;
  }
  if (!entered) {
    Error("envelope", pos, "no ENTER LANGUAGE= line before the language data");
    *begin = *end = bytes.size();
    return true;
  }
  *begin = pos;
  // The language data runs to the sequence that opens the trailer: the last one followed by a PJL
  // line. Data may hold the sequence, even followed by "@PJL" (bytes of an image or a downloaded
  // font, say); a sequence followed by anything else is taken as data when a trailer follows.
  std::size_t uel = all.find(kUel, pos);
  std::size_t trailer = std::string_view::npos;
  // Keeps the last UEL that is followed by "@PJL". For example, data holding UEL "@PJL" bytes and
  // then a real trailer UEL "@PJL EOJ..." ends at the trailer, because the later match overwrites
  // the earlier one.
  for (std::size_t next = uel; next != std::string_view::npos; next = all.find(kUel, next + 1)) {
    if (all.substr(next + kUel.size(), 4) == "@PJL") {
      trailer = next;
    }
  }
  if (trailer != std::string_view::npos) {
    uel = trailer;
  }
  if (uel == std::string_view::npos) {
    // The whole rest of the input is then taken as language data.
    Error("envelope", bytes.size(), "the language data is not closed by the UEL sequence");
    *end = bytes.size();
    return true;
  }
  *end = uel;
  pos = uel + kUel.size();
  // The trailer must be exactly one PJL line ending in CR LF, then UEL, then nothing.
  const std::size_t line_end = all.find("\r\n", pos);
  if (line_end == std::string_view::npos) {
    Error("envelope", pos, "no EOJ line (\"@PJL EOJ NAME=...\" CR LF) after the language data");
    return true;
  }
  const std::string_view line = all.substr(pos, line_end - pos);
  CheckPjlLine(line, pos);
  job_.pjl_end_line = std::string(line);
  // Built from the name read from the JOB line. If that line was malformed, the name is empty, so
  // the check expects NAME="".
  const std::string expected = "@PJL EOJ NAME=\"" + job_.job_name + "\"";
  if (line != expected) {
    Error("envelope", pos, "the end line is not " + expected);
  }
  pos = line_end + 2;
  if (all.substr(pos, kUel.size()) != kUel) {
    Error("envelope", pos, "the EOJ line is not followed by the UEL sequence");
    return true;
  }
  pos += kUel.size();
  // Any byte after the closing UEL is reported once, with its count. For example, a trailing CR LF
  // gives "2 bytes after the closing UEL".
  if (pos != all.size()) {
    Error("envelope", pos, std::to_string(all.size() - pos) + " bytes after the closing UEL");
  }
  return true;
}

// A PJL line holds no control byte but TAB; each quoted value stands between two double quotes
// and is followed by the end of the line or a blank.
void Walker::CheckPjlLine(std::string_view line, std::size_t offset) {
  // Stops at the first control byte, so a line full of them gives one finding, and the quote check
  // is skipped for that line.
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte < 32 && byte != '\t') {
      Error("envelope", offset + i, "control byte " + Hex4(byte) + " in a PJL line");
      return;
    }
  }
  std::size_t pos = 0;
  // Walks the quotes in pairs. For NAME="a b" the pair closes at the end of the line. For
  // NAME="a"b, the text after the closing quote shows a quote inside the value.
  while ((pos = line.find('"', pos)) != std::string_view::npos) {
    const std::size_t close = line.find('"', pos + 1);
    if (close == std::string_view::npos) {
      Error("envelope", offset + pos, "unbalanced double quote in a PJL line");
      return;
    }
    // A closing quote at the very end of the line needs nothing after it. Otherwise only a blank
    // may follow.
    if (close + 1 < line.size() && line[close + 1] != ' ') {
      Error("envelope", offset + close,
            "a quoted PJL value holds a double quote (text follows its closing quote)");
      return;
    }
    pos = close + 1;
  }
}

// ---------------------------------------------------------------------------------------------
// Stream.

void Walker::Header(const std::string& header, std::size_t base, bool decoded_one) {
  // Stored even when invalid, so a test can look at what was sent.
  job_.header = header;
  // decoded_one is true when the first byte is one of the three binding selectors. Only ')' is
  // accepted, and a stream with no selector at all gets the same message.
  if (!decoded_one || header.empty() || header[0] != ')') {
    Error("header", base,
          "the stream does not open with the header line of the binding selector ')'");
    return;
  }
  // ") QZ-PCL XL;2;0;Comment ..." : the class and revision are the second and third fields.
  std::vector<std::string> fields;
  std::size_t start = 0;
  // Splits on every ';'. For example, ") X;3;0;text" gives the fields ") X", "3", "0" and "text",
  // so the class is 3 and the revision is 0.
  for (std::size_t semicolon; (semicolon = header.find(';', start)) != std::string::npos;
       start = semicolon + 1) {
    fields.push_back(header.substr(start, semicolon - start));
  }
  fields.push_back(header.substr(start));
  // At most five digits, so stol cannot overflow. Anything that is empty, longer or not made of
  // digits gives -1, which the check below reports.
  auto number = [](const std::string& text) -> long {
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return -1;
    }
    return std::stol(text);
  };
  if (fields.size() >= 3) {
    job_.protocol_class = number(fields[1]);
    job_.revision = number(fields[2]);
  }
  if (job_.protocol_class < 0 || job_.revision < 0) {
    Error("header", base, "the header line has no ;class;revision fields: \"" + header + "\"");
  }
}

void Walker::Stream(const Bytes& bytes, std::size_t base) {
  const XlDecoded decoded = DecodePclXl(bytes);
  // Only the first byte decides whether a selector was sent. The decoder's header text then shows
  // which one.
  const bool has_header =
      !bytes.empty() && (bytes[0] == '\'' || bytes[0] == '(' || bytes[0] == ')');
  Header(decoded.header, base, has_header);
  // Items runs even after a decode error, over the items decoded before it, so problems in the
  // readable part are still reported.
  Items(decoded.items, base, base + bytes.size());
  // On a decode error, Finish is skipped, so a cut stream is not also reported as ending inside a
  // page or before EndSession.
  if (!decoded.error.empty()) {
    Error("decode", base + decoded.error_offset, "cannot decode: " + decoded.error);
    return;
  }
  Finish(base + bytes.size());
}

// The operators of the job, or of a stream the page runs, with their attributes and data.
void Walker::Items(const std::vector<XlItem>& items, std::size_t base, std::size_t end) {
  // PCL XL sends a value first and then its attribute id, so a value waits here until the id
  // arrives.
  std::optional<XlItem> pending;  // a value waiting for its attribute id
  std::vector<XlAttribute> attributes;
  std::size_t operators = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const XlItem& item = items[i];
    switch (item.kind) {
      case XlItemKind::kValue:
        // A second value before any id: the first one is reported and the new one replaces it.
        if (pending) {
          Error("values", base + pending->offset,
                "a " + XlTypeName(pending->code) + " value has no attribute id after it");
        }
        pending = item;
        break;
      case XlItemKind::kAttribute: {
        if (!pending) {
          Error("values", base + item.offset,
                "attribute " + XlAttributeName(item.code) + " has no value before it");
          break;
        }
        // A repeated attribute is reported, and the first one given is kept, so Find always sees
        // one entry per id.
        const bool twice = std::any_of(attributes.begin(), attributes.end(),
                                       [&](const XlAttribute& a) { return a.id == item.code; });
        if (twice) {
          Error("values", base + item.offset,
                "attribute " + XlAttributeName(item.code) + " given twice in one list");
        } else {
          attributes.push_back({item.code, pending->code, pending->values});
        }
        pending.reset();
        break;
      }
      // Only data directly after an operator is taken by that operator, in the operator case, so a
      // data item reaching here stands after a value, an attribute or another data item.
      case XlItemKind::kData:
        Error("data", base + item.offset,
              "embedded data of " + std::to_string(item.data.size()) +
                  " bytes does not follow an operator that takes it");
        break;
      case XlItemKind::kOperator: {
        XlOperation o;
        // Within a running stream, base is 0, so the offset is relative to the stream data. Report
        // then maps it to the ExecStream.
        o.offset = base + item.offset;
        o.index = operators++;
        o.code = item.code;
        o.attributes = std::move(attributes);
        // The list was moved into the operation; clear() makes sure the next operator starts from
        // an empty list.
        attributes.clear();
        // The data item is consumed here, and i is advanced past it so the loop does not report it
        // as stray data.
        if (i + 1 < items.size() && items[i + 1].kind == XlItemKind::kData) {
          o.has_data = true;
          o.data = items[i + 1].data;
          data_offset_ = base + items[i + 1].offset;
          ++i;
        }
        // ExecStream calls Items again while op_ points at the ExecStream operation. Saving it
        // here lets findings after the nested walk still name the right operator.
        XlOperation* const outer = op_;
        op_ = &o;
        if (pending) {
          OpError("values", "a " + XlTypeName(pending->code) +
                                " value has no attribute id before the operator");
          pending.reset();
        }
        Operator(o);
        // Only the job's own operators go into the model. A stream's operators are checked each
        // time the stream runs but never recorded.
        if (running_.empty()) {
          job_.operations.push_back(std::move(o));
        }
        op_ = outer;
        break;
      }
    }
  }
  // Values or attributes after the last operator are reported at the end offset, once, however
  // many there are.
  if (pending || !attributes.empty()) {
    Error("values", end, "values and attributes left without an operator");
  }
}

// The order matters. Attributes and Data are checked first, Place then updates the structure state
// whatever they found, and Semantics runs only when the attributes passed, so the per-operator
// checks can trust that attributes have allowed types and required ones are present.
void Walker::Operator(XlOperation& o) {
  const XlOpRule* rule = FindXlOpRule(o.code);
  // An operator without a rule does not go through Place, so it changes no phase, page or block
  // state.
  if (rule == nullptr) {
    OpError("operator", "operator " + XlOperatorName(o.code) + " is not one our jobs may send");
    if (o.has_data) {
      Error("data", data_offset_, "embedded data after an operator that takes none");
    }
    return;
  }
  const bool attributes_ok = Attributes(*rule);
  Data(*rule);
  Place(*rule);
  if (attributes_ok) {
    Semantics();
  }
  // The page's model: BeginPage opens it in Place, EndPage closes it in Semantics.
  if ((in_page_ || o.code == op::kEndPage) && running_.empty()) {
    // Guards an EndPage with no BeginPage before it, when no page model exists.
    if (!job_.pages.empty()) {
      job_.pages.back().operations.push_back(o);
    }
  }
  if (o.code == op::kEndPage) {
    in_page_ = false;
  }
}

// Every attribute known to the operator with an allowed type, every needed one present.
bool Walker::Attributes(const XlOpRule& rule) {
  // Every problem is reported rather than stopping at the first, and the result only decides
  // whether Semantics runs.
  bool ok = true;
  for (const XlAttribute& a : op_->attributes) {
    const auto found = std::find_if(rule.attributes.begin(), rule.attributes.end(),
                                    [&](const XlAttrRule& r) { return r.id == a.id; });
    if (found == rule.attributes.end()) {
      OpError("attributes", std::string(rule.name) + " does not take " + XlAttributeName(a.id));
      ok = false;
    } else if ((XlTypeBitOf(a.type) & found->types) == 0) {
      OpError("types", XlAttributeName(a.id) + " of " + rule.name + " takes " +
                           XlTypeBitsText(found->types) + ", not " + XlTypeName(a.type));
      ok = false;
    }
  }
  for (const XlAttrRule& r : rule.attributes) {
    if (r.required && op_->Find(r.id) == nullptr) {
      OpError("attributes", std::string(rule.name) + " needs " + XlAttributeName(r.id));
      ok = false;
    }
  }
  return ok;
}

void Walker::Data(const XlOpRule& rule) {
  // kWithForm operators take data only in their counted form. Which attribute marks that form
  // depends on the operator.
  bool takes = rule.data == XlData::kAlways;
  if (rule.data == XlData::kWithForm) {
    switch (op_->code) {
      case op::kVendorUnique:
        // VendorUnique takes data exactly when attribute 0x92 is present.
        takes = op_->Find(0x92) != nullptr;
        break;
      case op::kSetHalftoneMethod:
        takes = op_->Find(attr::kDitherMatrixSize) != nullptr;
        break;
      default:  // the four counted path operators
        takes = op_->Find(attr::kNumberOfPoints) != nullptr;
        break;
    }
  }
  // A missing block is reported at the operator and an extra one at the data's own offset.
  if (takes && !op_->has_data) {
    OpError("data", std::string(rule.name) + " is not followed by its embedded data");
  } else if (!takes && op_->has_data) {
    Error("data", data_offset_,
          std::string("embedded data after ") + rule.name + ", which takes none here");
  }
}

// Where the operator stands: session structure, pages and blocks.
void Walker::Place(const XlOpRule& rule) {
  const std::string name = rule.name;
  // After EndSession, every operator is reported and nothing else is checked or changed.
  if (phase_ == Phase::kEnded) {
    OpError("order", name + " after EndSession");
    return;
  }
  const BlockUse use = BlockOf(op_->code);
  // Read and end operators are checked only against the open block, not the phase or page. An end
  // operator closes its block only when that block is open, so a stray EndImage inside a font
  // header leaves the header open.
  if (use.inside != Block::kNone || use.closes != Block::kNone) {
    const Block needed = use.inside != Block::kNone ? use.inside : use.closes;
    if (block_ != needed) {
      OpError("order", name + " outside " + BlockName(needed));
    }
    if (use.closes != Block::kNone && block_ == needed) {
      block_ = Block::kNone;
    }
    return;
  }
  // No operator other than the block's own read and end may stand inside a block, structure
  // operators included. Such an operator opens no block of its own either.
  if (block_ != Block::kNone) {
    OpError("order", name + " inside " + BlockName(block_));
    return;
  }
  // Structure operators move the phase forward even when misplaced, so the rest of the job is
  // checked against the phase they were meant to start.
  switch (op_->code) {
    case op::kBeginSession:
      if (phase_ != Phase::kBeforeSession) {
        OpError("order", "BeginSession after the session began");
      }
      phase_ = Phase::kSession;
      return;
    case op::kOpenDataSource:
      if (phase_ != Phase::kSession) {
        OpError("order", "OpenDataSource not right after BeginSession");
      }
      phase_ = Phase::kDataSource;
      return;
    case op::kBeginPage:
      if (phase_ != Phase::kDataSource) {
        OpError("order", "BeginPage outside the open data source");
      } else if (in_page_) {
        OpError("order", "BeginPage inside a page");
      }
      // Even a misplaced BeginPage starts a page model, so Operator can record it and what
      // follows.
      in_page_ = true;
      job_.pages.emplace_back();
      return;
    case op::kEndPage:
      if (!in_page_) {
        OpError("order", "EndPage without BeginPage");
      }
      return;
    case op::kCloseDataSource:
      if (phase_ != Phase::kDataSource || in_page_) {
        OpError("order", in_page_ ? "CloseDataSource inside a page"
                                  : "CloseDataSource without an open data source");
      }
      // Closing the data source also ends any open page, so Finish does not report it a second
      // time.
      phase_ = Phase::kClosed;
      in_page_ = false;
      return;
    case op::kEndSession:
      if (phase_ != Phase::kClosed) {
        OpError("order", "EndSession before CloseDataSource");
      }
      phase_ = Phase::kEnded;
      return;
    default:
      break;
  }
  // The placement rule from the table. kSession and kBlock operators are already placed by the
  // structure switch or the block logic above.
  switch (rule.place) {
    case XlPlace::kAnywhere:
      if (phase_ == Phase::kBeforeSession) {
        OpError("order", name + " before BeginSession");
      }
      break;
    case XlPlace::kDataSource:
      if (phase_ != Phase::kDataSource) {
        OpError("order", name + " outside the open data source");
      }
      break;
    case XlPlace::kPage:
      if (!in_page_) {
        OpError("order", name + " outside a page");
      }
      break;
    case XlPlace::kSession:
    case XlPlace::kBlock:
      break;
  }
  // A begin operator is checked as an ordinary operator first, and only then opens its block.
  if (use.opens != Block::kNone) {
    block_ = use.opens;
  }
}

// Reports one open structure only, the innermost: an open block first, then an open page, then a
// missing EndSession.
void Walker::Finish(std::size_t end_offset) {
  if (block_ != Block::kNone) {
    Error("order", end_offset, std::string("the stream ends inside ") + BlockName(block_));
  } else if (in_page_) {
    Error("order", end_offset, "the stream ends inside a page");
  } else if (phase_ != Phase::kEnded) {
    Error("order", end_offset, "the stream ends before EndSession");
  }
}

// Counts how many of the given attributes are present. For example, SetBrushSource with both
// GrayLevel and RGBColor gives "needs exactly one colour source, not 2", and with none "not 0".
bool Walker::RequireOneOf(std::initializer_list<std::uint8_t> ids, const char* what) {
  int count = 0;
  for (std::uint8_t id : ids) {
    count += op_->Find(id) != nullptr ? 1 : 0;
  }
  if (count != 1) {
    OpError("attributes", XlOperatorName(op_->code) + " needs exactly one " + what + ", not " +
                              std::to_string(count));
    return false;
  }
  return true;
}

// Path tracking runs before the switch, so NewPath and every path operator that passed its
// attribute check update path_has_content_.
void Walker::Semantics() {
  const std::uint8_t code = op_->code;
  if (code == op::kNewPath) {
    path_has_content_ = false;
  } else if (XlBuildsPath(code)) {
    path_has_content_ = true;
  }
  switch (code) {
    case op::kOpenDataSource:
      // A missing DataOrg compares unequal to 1 and is reported as well. The binding ')' is the
      // one the header check demands.
      if (Int(*op_, attr::kDataOrg) != 1) {
        OpError("header", "DataOrg is not 1 (low byte first), which the binding ')' needs");
      }
      break;
    case op::kBeginPage:
      BeginPage();
      break;
    case op::kEndPage:
      EndPage();
      break;
    case op::kPushGS:
      // A copy, so changes after PushGS do not reach the saved state.
      gs_stack_.push_back(gs_);
      break;
    case op::kPopGS:
      if (gs_stack_.empty()) {
        OpError("order", "PopGS without PushGS");
      } else {
        gs_ = gs_stack_.back();
        gs_stack_.pop_back();
      }
      break;
    case op::kSetColorSpace:
      ColorSpace();
      break;
    case op::kSetBrushSource:
      Source(false);
      break;
    case op::kSetPenSource:
      Source(true);
      break;
    case op::kSetLineDash:
      LineDash();
      break;
    case op::kSetClipReplace:
      // Only a warning: clipping to an empty path is allowed, though unusual.
      if (!path_has_content_) {
        Warn("clip", op_->offset, "SetClipReplace with no path since NewPath");
      }
      break;
    case op::kLinePath:
      PathForm(false, false);
      break;
    case op::kLineRelPath:
      PathForm(false, true);
      break;
    case op::kBezierPath:
      PathForm(true, false);
      break;
    case op::kBezierRelPath:
      PathForm(true, true);
      break;
    case op::kBeginImage:
      BeginRaster(false);
      break;
    case op::kBeginRastPattern:
      BeginRaster(true);
      break;
    case op::kReadImage:
    case op::kReadRastPattern:
      ReadRaster();
      break;
    case op::kEndImage:
    case op::kEndRastPattern:
      EndRaster();
      break;
    case op::kScanLineRel:
      ScanLines();
      break;
    case op::kBeginFontHeader:
      BeginFontHeader();
      break;
    case op::kReadFontHeader:
      ReadFontHeader();
      break;
    case op::kEndFontHeader:
      EndFontHeader();
      break;
    case op::kBeginChar:
      BeginChar();
      break;
    case op::kReadChar:
      ReadChar();
      break;
    case op::kEndChar:
      // Ends the character block, so a ReadChar after EndChar finds no font.
      char_font_.clear();
      break;
    case op::kRemoveFont:
      RemoveFont();
      break;
    case op::kBeginStream:
      BeginStream();
      break;
    case op::kReadStream:
      ReadStream();
      break;
    case op::kEndStream:
      EndStream();
      break;
    case op::kExecStream:
      ExecStream();
      break;
    case op::kRemoveStream:
      RemoveStream();
      break;
    case op::kSetFont:
      SetFont();
      break;
    case op::kText:
    case op::kTextPath:
      Text();
      break;
    default:
      break;
  }
}

// Each page starts from the default graphics state, an empty stack, no font and no path. Patterns
// are not touched here; EndPage prunes them.
void Walker::BeginPage() {
  gs_ = GraphicsState{};
  gs_stack_.clear();
  page_font_.reset();
  path_has_content_ = false;
  const bool size = op_->Find(attr::kMediaSize) != nullptr;
  const bool custom = op_->Find(attr::kCustomMediaSize) != nullptr;
  const bool units = op_->Find(attr::kCustomMediaSizeUnits) != nullptr;
  if (size && custom) {
    OpError("attributes", "BeginPage with both MediaSize and CustomMediaSize");
  } else if (!size && !custom) {
    Warn("media", op_->offset, "BeginPage without MediaSize or CustomMediaSize");
  }
  // Reports either one without the other.
  if (custom != units) {
    OpError("attributes", "CustomMediaSize and CustomMediaSizeUnits come together");
  }
}

void Walker::EndPage() {
  // Temporary (0) and page (1) patterns end with the page; session patterns (2) stay.
  for (auto it = patterns_.begin(); it != patterns_.end();) {
    // erase returns the next iterator, so the loop keeps its place while it removes entries.
    it = it->second < 2 ? patterns_.erase(it) : std::next(it);
  }
  // Text on the next page must then send its own SetFont.
  page_font_.reset();
}

void Walker::ColorSpace() {
  // The count result is not used, so the palette checks below run even when the colour space
  // attributes are wrong.
  RequireOneOf({attr::kColorSpace, attr::kColorimetricColorSpace}, "colour space");
  const bool depth = op_->Find(attr::kPaletteDepth) != nullptr;
  const bool data = op_->Find(attr::kPaletteData) != nullptr;
  if (depth != data) {
    OpError("attributes", "PaletteDepth and PaletteData come together");
  }
  // Without an integer ColorSpace (for example with ColorimetricColorSpace alone), the state falls
  // back to gray, 1.
  gs_.color_space = Int(*op_, attr::kColorSpace).value_or(1);
  gs_.has_palette = depth && data;
  // Counts the values, so an 8-bit gray palette of 256 entries gives 256. BeginRaster compares
  // this with the size the image needs.
  gs_.palette_bytes = data ? op_->Find(attr::kPaletteData)->values.size() : 0;
  // A missing or non-integer PaletteDepth also compares unequal to 2, but only when PaletteDepth
  // is present at all.
  if (depth && Int(*op_, attr::kPaletteDepth) != 2) {
    OpError("image", "PaletteDepth is not 2 (8 bits an entry)");
  }
}

void Walker::Source(bool pen) {
  // The one null attribute that is allowed depends on whether this is the pen or the brush.
  const std::uint8_t null_id = pen ? attr::kNullPen : attr::kNullBrush;
  RequireOneOf(
      {attr::kGrayLevel, attr::kRGBColor, attr::kPatternSelectID, attr::kPrimaryArray, null_id},
      "colour source");
  if (op_->Find(attr::kNewDestinationSize) && !op_->Find(attr::kPatternSelectID)) {
    OpError("attributes", "NewDestinationSize without PatternSelectID");
  }
  if ((op_->Find(attr::kPrimaryDepth) != nullptr) != (op_->Find(attr::kPrimaryArray) != nullptr)) {
    OpError("attributes", "PrimaryDepth and PrimaryArray come together");
  }
  // The pattern must be defined by an earlier EndRastPattern and still alive; page patterns are
  // gone after their page's EndPage.
  if (const std::optional<long> id = Int(*op_, attr::kPatternSelectID)) {
    if (patterns_.count(*id) == 0) {
      OpError("pattern", "PatternSelectID " + std::to_string(*id) + " was never defined");
    }
  }
}

void Walker::LineDash() {
  RequireOneOf({attr::kLineDashStyle, attr::kSolidLine}, "of LineDashStyle and SolidLine");
  if (op_->Find(attr::kDashOffset) && !op_->Find(attr::kLineDashStyle)) {
    OpError("attributes", "DashOffset without LineDashStyle");
  }
  // A printer refuses a pattern of more than 20 entries (IllegalArraySize) and one of zeros
  // only (IllegalAttributeValue).
  if (const XlAttribute* style = op_->Find(attr::kLineDashStyle)) {
    // The 20-entry limit is checked first, so an array that is too long and all zeros gives only
    // the length error.
    if (style->values.size() > 20) {
      OpError("values", "LineDashStyle of " + std::to_string(style->values.size()) +
                            " entries; at most 20");
    } else if (std::all_of(style->values.begin(), style->values.end(),
                           [](double v) { return v == 0; })) {
      OpError("values", "LineDashStyle of zeros only");
    }
  }
}

// Counted form: NumberOfPoints and PointType, then data of the points (PointType 0 and 1: two
// bytes a point, 2 and 3: four). Single form: EndPoint (and both control points for Beziers).
void Walker::PathForm(bool bezier, bool relative) {
  // The operator name is used in each message, since four operators share this check.
  const std::string name = XlOperatorName(op_->code);
  const bool count = op_->Find(attr::kNumberOfPoints) != nullptr;
  const bool type = op_->Find(attr::kPointType) != nullptr;
  const bool single = op_->Find(attr::kEndPoint) || op_->Find(attr::kControlPoint1) ||
                      op_->Find(attr::kControlPoint2);
  // Counted form: one attribute without the other, or either one mixed with single-point
  // attributes, is reported once, and the rest is skipped.
  if (count || type) {
    if (count != type || single) {
      OpError("attributes", name + " mixes its forms: NumberOfPoints with PointType, or points");
      return;
    }
    // A missing or non-integer count reads as 0, and the zero-points check below reports it.
    const long n = Int(*op_, attr::kNumberOfPoints).value_or(0);
    const long point_type = Int(*op_, attr::kPointType).value_or(-1);
    // Relative forms take only the signed types 1 and 3; absolute forms take 0 to 3.
    const bool type_ok =
        relative ? (point_type == 1 || point_type == 3) : (point_type >= 0 && point_type <= 3);
    if (!type_ok) {
      OpError("path", name + " PointType " + std::to_string(point_type) + " is not " +
                          (relative ? "1 (sbyte) or 3 (sint16)" : "0 to 3"));
      return;
    }
    if (n == 0) {
      OpError("path", name + " of no points");
    }
    if (bezier && n % 3 != 0) {
      OpError("path", name + " of " + std::to_string(n) + " points, not a multiple of 3");
    }
    // For example, 6 Bezier points of type 3 need 6 × 4 = 24 bytes, and 5 line points of type 0
    // need 10.
    const std::size_t expected = static_cast<std::size_t>(n) * (point_type <= 1 ? 2 : 4);
    // A missing data block was already reported by Data, so only a wrong size is checked here.
    if (op_->has_data && op_->data.size() != expected) {
      OpError("path", name + " of " + std::to_string(n) + " points of type " +
                          std::to_string(point_type) + " needs " + std::to_string(expected) +
                          " data bytes, not " + std::to_string(op_->data.size()));
    }
    return;
  }
  // Single form: EndPoint, and for Beziers both control points as well.
  const bool complete =
      op_->Find(attr::kEndPoint) &&
      (!bezier || (op_->Find(attr::kControlPoint1) && op_->Find(attr::kControlPoint2)));
  if (!complete) {
    OpError("attributes", name + " needs NumberOfPoints and PointType, or " +
                              (bezier ? "ControlPoint1, ControlPoint2 and EndPoint" : "EndPoint"));
  }
}

// Rows are ceil(width x bits / 8) x (3 for direct RGB, else 1) bytes, padded to 4.
void Walker::BeginRaster(bool pattern) {
  // The state is reset first, so a failed begin never leaves the last image's geometry active.
  raster_ = ActiveRaster{};
  XlRaster& r = raster_.raster;
  r.pattern = pattern;
  // Missing values read as -1, which the mapping and depth checks below refuse.
  const long mapping = Int(*op_, attr::kColorMapping).value_or(-1);
  const long depth = Int(*op_, attr::kColorDepth).value_or(-1);
  r.width = Int(*op_, attr::kSourceWidth).value_or(0);
  r.height = Int(*op_, attr::kSourceHeight).value_or(0);
  // A missing or non-integer destination size is recorded as 0 by 0.
  const auto dest = IntPair(*op_, attr::kDestinationSize).value_or(std::make_pair(0L, 0L));
  r.dest_width = dest.first;
  r.dest_height = dest.second;
  if (pattern) {
    r.pattern_id = Int(*op_, attr::kPatternDefineID).value_or(0);
    r.persistence = Int(*op_, attr::kPatternPersistence).value_or(0);
    // Only values above 2 are reported here. A negative persistence passes and is later pruned at
    // EndPage like page patterns.
    if (r.persistence > 2) {
      OpError("pattern", "PatternPersistence " + std::to_string(r.persistence) + " is not 0 to 2");
    }
  }
  if (mapping != 0 && mapping != 1) {
    OpError("image",
            "ColorMapping " + std::to_string(mapping) + " is not 0 (direct) or 1 (indexed)");
    // Returning here leaves valid false, so this raster's read and end operators are not checked.
    return;
  }
  if (depth < 0 || depth > 2) {
    OpError("image", "ColorDepth " + std::to_string(depth) + " is not 0, 1 or 2 (1, 4, 8 bits)");
    return;
  }
  r.color_mapping = static_cast<int>(mapping);
  // ColorDepth 0, 1 and 2 give 1, 4 and 8 bits a pixel.
  r.bits = depth == 0 ? 1 : depth == 1 ? 4 : 8;
  // Three components only for direct RGB. An indexed RGB image still has one index a pixel.
  r.components = mapping == 0 && gs_.color_space == 2 ? 3 : 1;
  // For example, width 10 at 4 bits in gray gives (40 + 7) / 8 = 5 bytes, padded to 8. Direct RGB
  // at 8 bits and width 3 gives 3 × 3 = 9 bytes, padded to 12.
  const std::size_t row =
      (static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.bits) + 7) / 8 *
      static_cast<std::size_t>(r.components);
  r.row_bytes = (row + 3) / 4 * 4;
  if (mapping == 1) {
    // Entries times components: an 8-bit gray palette needs 1 << 8 = 256 bytes, and a 4-bit RGB
    // one 3 << 4 = 48.
    const std::size_t palette = (gs_.color_space == 2 ? 3u : 1u) << r.bits;
    if (!gs_.has_palette) {
      OpError("image", "an indexed image without a palette in the colour space");
    } else if (gs_.palette_bytes != palette) {
      OpError("image", "the palette holds " + std::to_string(gs_.palette_bytes) +
                           " bytes; an indexed " + std::to_string(r.bits) + "-bit " +
                           (gs_.color_space == 2 ? "RGB" : "gray") + " image needs " +
                           std::to_string(palette));
    }
  }
  // Only a warning: the geometry stays usable, and every read block will then overflow the height
  // check.
  if (r.width == 0 || r.height == 0) {
    Warn("image", op_->offset,
         std::string(pattern ? "pattern" : "image") + " of width " + std::to_string(r.width) +
             " and height " + std::to_string(r.height));
  }
  raster_.valid = true;
}

void Walker::ReadRaster() {
  if (!raster_.valid) {
    return;
  }
  XlRaster& r = raster_.raster;
  // Missing values read as -1 (StartLine, CompressMode) or 0 (BlockHeight), and the checks below
  // report them.
  const long start = Int(*op_, attr::kStartLine).value_or(-1);
  const long lines = Int(*op_, attr::kBlockHeight).value_or(0);
  const long mode = Int(*op_, attr::kCompressMode).value_or(-1);
  const std::string name = XlOperatorName(op_->code);
  // Blocks must follow each other with no gap or overlap: after reads of 16 and 16 lines, the next
  // StartLine must be 32.
  if (start != raster_.lines) {
    OpError("image", name + " StartLine " + std::to_string(start) + " is not the " +
                         std::to_string(raster_.lines) + " lines read so far");
  }
  if (lines <= 0) {
    OpError("image", name + " of BlockHeight 0");
    return;
  }
  // An overflow is reported, but the lines are still counted, so EndRaster also sees the wrong
  // total.
  if (raster_.lines + lines > r.height) {
    OpError("image", name + " reads lines " + std::to_string(raster_.lines) + " to " +
                         std::to_string(raster_.lines + lines - 1) + " of an image " +
                         std::to_string(r.height) + " lines high");
  }
  // Counted before the data is checked, so a bad data block does not also make EndRaster report
  // missing lines.
  raster_.lines += lines;
  r.compress_modes.push_back(static_cast<int>(mode));
  // A missing data block was already reported by Data.
  if (!op_->has_data) {
    return;
  }
  const Bytes& data = op_->data;
  // For example, 8 lines of 12-byte rows need 96 bytes of uncompressed data.
  const std::size_t expected = static_cast<std::size_t>(lines) * r.row_bytes;
  if (mode == 0) {
    if (data.size() != expected) {
      OpError("image", name + " of " + std::to_string(lines) + " rows of " +
                           std::to_string(r.row_bytes) + " bytes needs " +
                           std::to_string(expected) + " data bytes, not " +
                           std::to_string(data.size()));
      return;
    }
    // The row_bytes test stops a width-0 image from adding empty rows.
    for (long i = 0; i < lines && r.row_bytes > 0; ++i) {
      const auto at =
          data.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(i) * r.row_bytes);
      r.rows.emplace_back(at, at + static_cast<std::ptrdiff_t>(r.row_bytes));
    }
    return;
  }
  if (mode == 2) {
    ReadJpegBlock(start, lines);
    return;
  }
  if (mode != 1) {
    OpError("image", name + " CompressMode " + std::to_string(mode) +
                         " is not 0 (none), 1 (run-length) or 2 (JPEG)");
    return;
  }
  // Run-length: each row's packets decode to exactly one padded row.
  std::size_t pos = 0;
  std::vector<Bytes> rows;
  // Each row is decoded from where the previous one stopped, into a buffer exactly one padded row
  // long.
  for (long i = 0; i < lines && r.row_bytes > 0; ++i) {
    Bytes row(r.row_bytes);
    const PackBitsResult decoded =
        DecodePackBits(std::span<const std::uint8_t>(data).subspan(pos), row);
    // A row that fails, or falls short, ends the block. Rows decoded so far are dropped, so r.rows
    // gains nothing from a bad block.
    if (decoded.status != PackBitsStatus::kOk || decoded.produced != r.row_bytes) {
      const std::string why = decoded.status == PackBitsStatus::kOk
                                  ? "the data ends after " + std::to_string(decoded.produced) +
                                        " of its " + std::to_string(r.row_bytes) + " bytes"
                                  : std::string(PackBitsStatusText(decoded.status));
      OpError("image", name + " run-length row " + std::to_string(i) + " at data byte " +
                           std::to_string(pos + decoded.consumed) + ": " + why);
      return;
    }
    pos += decoded.consumed;
    rows.push_back(std::move(row));
  }
  // Extra bytes after the last row also drop the whole block's rows.
  if (pos != data.size()) {
    OpError("image", name + " run-length data holds " + std::to_string(data.size() - pos) +
                         " bytes after its " + std::to_string(lines) + " rows");
    return;
  }
  r.rows.insert(r.rows.end(), std::make_move_iterator(rows.begin()),
                std::make_move_iterator(rows.end()));
}

// JPEG: the block is one baseline picture of all the image's rows (a decoder reads an image's
// JPEG data as one picture across its blocks), of direct 8-bit samples, as wide as the image,
// with one component for grey and three for RGB. Its decoded rows stand for the rows.
void Walker::ReadJpegBlock(long start, long lines) {
  XlRaster& r = raster_.raster;
  const std::string name = XlOperatorName(op_->code);
  // Checked in this order, so a JPEG pattern is reported for being a pattern, not for its depth.
  if (r.pattern) {
    OpError("image", name + " with CompressMode 2 (JPEG): patterns take no JPEG data");
    return;
  }
  if (r.color_mapping != 0 || r.bits != 8) {
    OpError("image", name + " with CompressMode 2 (JPEG) needs direct 8-bit pixels");
    return;
  }
  // The picture must be the only block: for a 100-line image, StartLine 0 and BlockHeight 100.
  if (start != 0 || lines != r.height) {
    OpError("image", name + " with CompressMode 2 (JPEG) reads lines " + std::to_string(start) +
                         " to " + std::to_string(start + lines - 1) +
                         ": the picture must hold all " + std::to_string(r.height) + " lines");
    return;
  }
  std::string why;
  const std::optional<JpegPicture> picture = DecodeJpeg(op_->data, &why);
  if (!picture) {
    OpError("image", name + " JPEG data: " + why);
    return;
  }
  // Warnings are reported, but the rows are still used when the size matches.
  if (picture->warnings != 0) {
    OpError("image", name + " JPEG data decodes with " + std::to_string(picture->warnings) +
                         " warnings");
  }
  if (picture->width != static_cast<std::uint32_t>(r.width) ||
      picture->height != static_cast<std::uint32_t>(lines) ||
      picture->components != r.components) {
    OpError("image", name + " JPEG picture of " + std::to_string(picture->width) + " x " +
                         std::to_string(picture->height) + " pixels of " +
                         std::to_string(picture->components) + " components in an image of " +
                         std::to_string(r.width) + " x " + std::to_string(lines) + " of " +
                         std::to_string(r.components));
    return;
  }
  // Samples are stored row after row. picture->height equals lines here, and lines is above 0
  // (BlockHeight 0 returned earlier), so the division has no zero divisor. For a 640-pixel RGB
  // picture, row is 1920, already a multiple of 4.
  const std::size_t row = picture->samples.size() / picture->height;
  for (long i = 0; i < lines; ++i) {
    Bytes padded(r.row_bytes, 0);
    // Copies at most one padded row, and the zero fill covers the padding bytes.
    std::copy_n(picture->samples.begin() + static_cast<std::ptrdiff_t>(row * i),
                std::min(row, r.row_bytes), padded.begin());
    r.rows.push_back(std::move(padded));
  }
}

void Walker::EndRaster() {
  if (!raster_.valid) {
    return;
  }
  XlRaster& r = raster_.raster;
  // Checked against the lines counted by each read, including ones that overflowed the height.
  if (raster_.lines != r.height) {
    OpError("image", XlOperatorName(op_->code) + " after " + std::to_string(raster_.lines) +
                         " of " + std::to_string(r.height) + " lines");
  }
  if (r.pattern) {
    // The pattern is defined even after a line count error. A missing PatternDefineID defines id
    // 0.
    patterns_[r.pattern_id] = r.persistence;
  }
  if (running_.empty()) {  // an image a stream holds is the stream's, run as often as the page says
    job_.rasters.push_back(std::move(r));
  }
  // The raster was moved into the job, so the reset also marks the state invalid until the next
  // begin.
  raster_ = ActiveRaster{};
}

void Walker::ScanLines() {
  // A missing data block was already reported by Data.
  if (!op_->has_data) {
    return;
  }
  long records = 0;
  for (std::string& problem : ParseXlScanLines(op_->data, &records)) {
    OpError("scan", std::move(problem));
  }
  // Without NumberOfScanLines, one record is expected.
  const long expected = Int(*op_, attr::kNumberOfScanLines).value_or(1);
  if (records != expected) {
    OpError("scan", "ScanLineRel data holds " + std::to_string(records) + " records, not the " +
                        std::to_string(expected) + " lines announced");
  }
}

void Walker::BeginFontHeader() {
  // A missing or malformed FontName reads as the empty name, which is still tracked like any
  // other.
  const std::string name = Name(*op_, attr::kFontName).value_or("");
  // A missing FontFormat also compares unequal to 0 and is reported.
  if (Int(*op_, attr::kFontFormat) != 0) {
    OpError("font", "FontFormat is not 0");
  }
  auto found = fonts_.find(name);
  if (found != fonts_.end() && found->second.stage != FontStage::kRemoved) {
    OpError("font", "font \"" + name + "\" is defined again without RemoveFont");
  }
  // Every definition appends a new XlFont, so earlier definitions of the name stay in the job's
  // list. XlJob::FindFont searches from the end and finds the newest.
  XlFont font;
  font.name = name;
  job_.fonts.push_back(std::move(font));
  FontState state;
  state.index = job_.fonts.size() - 1;
  fonts_[name] = state;
  header_font_ = name;
}

// The header may come in several blocks. Each block's length is checked against its own
// FontHeaderLength, and the data is appended either way.
void Walker::ReadFontHeader() {
  const long length = Int(*op_, attr::kFontHeaderLength).value_or(-1);
  if (!op_->has_data) {
    return;
  }
  if (length != static_cast<long>(op_->data.size())) {
    OpError("font", "FontHeaderLength " + std::to_string(length) + " is not the data length " +
                        std::to_string(op_->data.size()));
  }
  auto found = fonts_.find(header_font_);
  if (found != fonts_.end()) {
    Bytes& header = job_.fonts[found->second.index].header;
    header.insert(header.end(), op_->data.begin(), op_->data.end());
  }
}

// The name is cleared first, so a later ReadFontHeader without a new BeginFontHeader finds no
// font.
void Walker::EndFontHeader() {
  auto found = fonts_.find(header_font_);
  header_font_.clear();
  if (found == fonts_.end()) {
    return;
  }
  FontState& state = found->second;
  // The header is parsed only once all its blocks have arrived. The font becomes defined even when
  // parsing fails, so SetFont and BeginChar accept it, but header_ok stays false.
  std::vector<std::string> problems = ParseXlFontHeader(&job_.fonts[state.index]);
  state.header_ok = problems.empty();
  state.stage = FontStage::kDefined;
  for (std::string& problem : problems) {
    OpError("font", "font \"" + found->first + "\": " + problem);
  }
}

void Walker::BeginChar() {
  const std::string name = Name(*op_, attr::kFontName).value_or("");
  auto found = fonts_.find(name);
  // Characters may be sent only for a font whose header has ended and that has not been removed.
  if (found == fonts_.end() || found->second.stage != FontStage::kDefined) {
    OpError("font", "BeginChar for font \"" + name + "\", which is not defined");
    char_font_.clear();
    return;
  }
  char_font_ = name;
}

void Walker::ReadChar() {
  // A missing CharCode reads as -1, and the character is then not recorded.
  const long code = Int(*op_, attr::kCharCode).value_or(-1);
  const long size = Int(*op_, attr::kCharDataSize).value_or(-1);
  if (op_->has_data && size != static_cast<long>(op_->data.size())) {
    OpError("char", "CharDataSize " + std::to_string(size) + " is not the data length " +
                        std::to_string(op_->data.size()));
  }
  auto found = fonts_.find(char_font_);
  // Without an open character block (BeginChar failed, or EndChar came first), char_font_ is empty
  // and matches no font.
  if (found == fonts_.end() || code < 0) {
    return;
  }
  FontState& state = found->second;
  XlFont& font = job_.fonts[state.index];
  XlFontChar ch;
  ch.code = static_cast<std::uint16_t>(code);
  ch.data = op_->data;
  // Characters are parsed against the header only when the header itself parsed cleanly, to avoid
  // errors that follow from a bad header.
  if (state.header_ok) {
    for (std::string& problem : ParseXlFontChar(font, &ch)) {
      OpError("char", "character " + Hex4(ch.code) + " of \"" + font.name + "\": " + problem);
    }
  }
  // 0xFFFF is the default character: it is neither counted nor reported when sent twice.
  if (ch.code != 0xFFFF) {
    if (!state.codes.insert(ch.code).second) {
      OpError("char", "character " + Hex4(ch.code) + " of \"" + font.name + "\" sent twice");
    } else if (++state.distinct > font.num_chars && state.header_ok) {
      OpError("char", "font \"" + font.name + "\" receives more than its " +
                          std::to_string(font.num_chars) + " characters");
    }
  } else {
    state.codes.insert(ch.code);
  }
  // Kept even when parsing reported problems, so a test can inspect what was sent.
  font.chars.push_back(std::move(ch));
}

void Walker::RemoveFont() {
  const std::string name = Name(*op_, attr::kFontName).value_or("");
  auto found = fonts_.find(name);
  // Only a defined font can be removed. A second RemoveFont, or one during the header, is
  // reported.
  if (found == fonts_.end() || found->second.stage != FontStage::kDefined) {
    OpError("font", "RemoveFont of font \"" + name + "\", which is not defined");
    return;
  }
  found->second.stage = FontStage::kRemoved;
  job_.fonts[found->second.index].removed = true;
  // Removing the current font means a later Text on this page is reported as coming before
  // SetFont.
  if (page_font_ == name) {
    page_font_.reset();
  }
}

// A stream is defined under its name (BeginStream, its data in ReadStream blocks, EndStream)
// and stays until RemoveStream. A printer takes a second definition of a name still defined as
// replacing the first; our jobs remove a stream before they reuse its name, so it is a warning.
void Walker::BeginStream() {
  // A missing name reads as empty. ReadStream and EndStream then ignore the definition, because
  // they skip an empty stream_defined_.
  const std::string name = Name(*op_, attr::kStreamName).value_or("");
  stream_defined_ = name;
  if (streams_.count(name) != 0) {
    Warn("stream", op_->offset,
         "BeginStream defines \"" + name + "\" again without RemoveStream; it replaces the first");
  }
  // Replaces any earlier definition with an empty, incomplete one.
  streams_[name] = StreamDef{};
}

void Walker::ReadStream() {
  auto found = streams_.find(stream_defined_);
  // The early return silently skips blocks outside a definition, and any read after EndStream.
  if (stream_defined_.empty() || found == streams_.end() || found->second.complete) {
    return;  // outside a definition, or one already reported
  }
  const std::optional<long> length = Int(*op_, attr::kStreamDataLength);
  // The length is checked only when both the data and an integer StreamDataLength are present. The
  // data is appended even when they disagree.
  if (op_->has_data && length && static_cast<std::size_t>(*length) != op_->data.size()) {
    OpError("data", "ReadStream StreamDataLength " + std::to_string(*length) + " for " +
                        std::to_string(op_->data.size()) + " data bytes");
  }
  found->second.data.insert(found->second.data.end(), op_->data.begin(), op_->data.end());
}

void Walker::EndStream() {
  auto found = streams_.find(stream_defined_);
  // Marks the stream complete, so it can run. Without a matching definition, the end only clears
  // the name.
  if (!stream_defined_.empty() && found != streams_.end()) {
    found->second.complete = true;
  }
  stream_defined_.clear();
}

// The page runs the stream's operators where ExecStream stands, in the page's state: they are
// checked as if they stood there, and findings name the stream and the offset in its data.
void Walker::ExecStream() {
  // A missing name reads as empty and matches only a stream defined under the empty name.
  const std::string name = Name(*op_, attr::kStreamName).value_or("");
  auto found = streams_.find(name);
  if (found == streams_.end() || !found->second.complete) {
    OpError("stream", "ExecStream runs \"" + name + "\", which is not defined");
    return;
  }
  // A stream that runs itself, directly or through others, is refused before any of its bytes are
  // walked.
  if (std::find(running_.begin(), running_.end(), name) != running_.end()) {
    OpError("stream", "ExecStream runs \"" + name + "\" inside itself");
    return;
  }
  if (running_.size() >= kStreamNesting) {
    OpError("stream", "ExecStream nests streams deeper than " + std::to_string(kStreamNesting));
    return;
  }
  const Bytes data = found->second.data;  // a copy: the stream may remove itself
  // Only nested runs use up the budget. Each run the page asks for itself is walked in full.
  if (!running_.empty()) {
    stream_bytes_walked_ += data.size();
    if (stream_bytes_walked_ > kStreamWalkBytes) {
      OpError("stream", "the streams that streams run hold more than " +
                            std::to_string(kStreamWalkBytes) + " bytes in all; not checked");
      return;
    }
  }
  // Only the outermost run sets the job offset that Report uses for every finding inside it.
  if (running_.empty()) {
    exec_offset_ = op_->offset;
  }
  running_.push_back(name);
  const XlDecoded decoded = DecodePclXl(data);
  // Each stream must carry its own ')' header line. Without it, none of its operators are checked.
  if (data.empty() || data[0] != ')' || decoded.header.empty() || decoded.header[0] != ')') {
    // The offset is 0 in the stream's data; Report places it at the ExecStream.
    Error("header", 0, "the stream does not open with the header line of the binding selector ')'");
  } else {
    // The caller's open block is set aside so the stream's blocks are checked on their own, and a
    // block left open at the stream's end is reported. Phase, page, graphics, pattern and font
    // state are shared, so the stream's operators change the page's state as they would on a
    // printer.
    const Block outer_block = block_;
    block_ = Block::kNone;
    Items(decoded.items, 0, data.size());
    if (!decoded.error.empty()) {
      Error("decode", decoded.error_offset, "cannot decode: " + decoded.error);
    } else if (block_ != Block::kNone) {
      Error("order", data.size(), std::string("the stream ends inside ") + BlockName(block_));
    }
    block_ = outer_block;
  }
  running_.pop_back();
}

void Walker::RemoveStream() {
  const std::string name = Name(*op_, attr::kStreamName).value_or("");
  // erase returns the count removed. A name that was never defined, or already removed, gives 0. A
  // stream that removes itself while running keeps running, because ExecStream walks its own copy
  // of the data.
  if (streams_.erase(name) == 0) {
    OpError("stream", "RemoveStream removes \"" + name + "\", which is not defined");
  }
}

void Walker::SetFont() {
  const std::string name = Name(*op_, attr::kFontName).value_or("");
  const XlAttribute* size = op_->Find(attr::kCharSize);
  // Only the first value is examined. isfinite refuses infinities, and NaN fails the "> 0" test
  // anyway.
  if (size != nullptr && !(size->values[0] > 0.0 && std::isfinite(size->values[0]))) {
    OpError("text", "CharSize is not above 0");
  }
  // Names in the options count as resident, so SetFont may name them without a download.
  const bool resident = std::find(options_.resident_fonts.begin(), options_.resident_fonts.end(),
                                  name) != options_.resident_fonts.end();
  auto found = fonts_.find(name);
  const bool defined = found != fonts_.end() && found->second.stage == FontStage::kDefined;
  if (!resident && !defined) {
    // A font still in its header gets its own message; anything else is simply unknown.
    const bool in_header = found != fonts_.end() && found->second.stage == FontStage::kInHeader;
    OpError("font", "SetFont names \"" + name + "\", " +
                        (in_header ? "whose header has not ended"
                                   : "which is neither a downloaded font nor a resident one"));
  }
  // Set even after an error, so each Text on the page is not also reported as coming before
  // SetFont.
  page_font_ = name;
}

void Walker::Text() {
  const std::string name = XlOperatorName(op_->code);
  if (!page_font_) {
    OpError("order", name + " before SetFont in this page");
  }
  // Only an integer array TextData is checked further. Other forms were already judged by the type
  // rules.
  const std::optional<std::vector<long>> codes = IntArray(*op_, attr::kTextData);
  if (!codes) {
    return;
  }
  // Each spacing array must have one value for each character code. For example, 5 codes with 4
  // XSpacingData values is an error.
  for (std::uint8_t spacing : {attr::kXSpacingData, attr::kYSpacingData}) {
    if (const XlAttribute* a = op_->Find(spacing)) {
      if (a->values.size() != codes->size()) {
        OpError("text", XlAttributeName(spacing) + " holds " + std::to_string(a->values.size()) +
                            " values for " + std::to_string(codes->size()) + " characters");
      }
    }
  }
  // With no SetFont on the page there is no font to check codes against, and that is already
  // reported above.
  if (!page_font_) {
    return;
  }
  auto found = fonts_.find(*page_font_);
  if (found == fonts_.end() || found->second.stage != FontStage::kDefined) {
    return;  // a resident font, or one already reported
  }
  // A TrueType font that holds the default character (code 0xFFFF) prints it for any code it
  // was never sent.
  if (found->second.codes.count(0xFFFF) != 0) {
    return;
  }
  std::string missing;
  std::size_t count = 0;
  // Every missing code is counted, but only the first 8 are listed. Ten missing codes give "uses
  // 10" followed by eight codes.
  for (long code : *codes) {
    if (found->second.codes.count(static_cast<std::uint16_t>(code)) == 0) {
      if (++count <= 8) {
        missing += (missing.empty() ? "" : " ") + Hex4(static_cast<unsigned>(code));
      }
    }
  }
  if (count > 0) {
    OpError("text", name + " uses " + std::to_string(count) + " character codes never sent for \"" +
                        *page_font_ + "\": " + missing);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::string FormatFinding(const XlFinding& finding) {
  // For example: "offset 120 (stream "s" offset 14), op #3 SetFont: error [font] ...". The stream
  // part appears only for findings made inside a running stream, and the operator part only when
  // there was an operator.
  std::string text = "offset " + std::to_string(finding.offset);
  if (!finding.stream.empty()) {
    text += " (stream \"" + finding.stream + "\" offset " + std::to_string(finding.stream_offset) +
            ")";
  }
  if (finding.op_index >= 0) {
    text += ", op #" + std::to_string(finding.op_index) + " " + finding.op_name;
  }
  text += finding.severity == XlSeverity::kError ? ": error [" : ": warning [";
  return text + finding.rule + "] " + finding.message;
}

std::string XlAttribute::Text() const {
  std::string text;
  for (double v : values) {
    // NaN fails both comparisons, so it too becomes '?'.
    const bool byte = v >= 0 && v <= 255;  // false for NaN too
    text.push_back(static_cast<char>(byte ? static_cast<std::uint8_t>(v) : '?'));
  }
  return text;
}

// A linear search returning the first match. Items keeps only the first of any repeated id, so it
// is also the only one.
const XlAttribute* XlOperation::Find(std::uint8_t id) const {
  for (const XlAttribute& a : attributes) {
    if (a.id == id) {
      return &a;
    }
  }
  return nullptr;
}

// A linear search over the parsed segments, giving the first segment with the id, or null.
const XlFontSegment* XlFont::Segment(std::uint16_t id) const {
  for (const XlFontSegment& s : segments) {
    if (s.id == id) {
      return &s;
    }
  }
  return nullptr;
}

// Returns the first character sent with the code. ReadChar reports repeats of every code but
// 0xFFFF, and still stores them after the first.
const XlFontChar* XlFont::Char(std::uint16_t code) const {
  for (const XlFontChar& c : chars) {
    if (c.code == code) {
      return &c;
    }
  }
  return nullptr;
}

// Searches from the end, so a name defined more than once gives its newest definition.
const XlFont* XlJob::FindFont(const std::string& name) const {
  for (auto it = fonts.rbegin(); it != fonts.rend(); ++it) {
    if (it->name == name) {
      return &*it;
    }
  }
  return nullptr;
}

// Counts only findings of error severity.
std::size_t XlCheckResult::ErrorCount() const {
  return static_cast<std::size_t>(
      std::count_if(findings.begin(), findings.end(),
                    [](const XlFinding& f) { return f.severity == XlSeverity::kError; }));
}

std::size_t XlCheckResult::WarningCount() const {
  // Every finding that is not an error counts as a warning.
  return findings.size() - ErrorCount();
}

bool XlCheckResult::HasRule(const std::string& rule) const {
  // True when any finding, error or warning, carries the rule name.
  return std::any_of(findings.begin(), findings.end(),
                     [&](const XlFinding& f) { return f.rule == rule; });
}

std::string XlCheckResult::Report() const {
  std::string text;
  // One formatted line for each finding, in the order found.
  for (const XlFinding& finding : findings) {
    text += FormatFinding(finding) + "\n";
  }
  return text;
}

PclXlChecker::PclXlChecker(XlCheckOptions options) : options_(std::move(options)) {}

// Each call builds a fresh result and walker, so repeated checks with one checker share no state.
XlCheckResult PclXlChecker::Check(const Bytes& bytes) const {
  XlCheckResult result;
  Walker(options_, &result).Run(bytes);
  return result;
}

::testing::AssertionResult PassesPclXlCheck(const Bytes& bytes,
                                            const XlCheckOptions& options,
                                            bool warnings_fail) {
  const XlCheckResult result = PclXlChecker(options).Check(bytes);
  // Errors always fail. Warnings fail only when warnings_fail is set, and the message then lists
  // every finding.
  if (result.ErrorCount() == 0 && (!warnings_fail || result.WarningCount() == 0)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the PCL XL check found " << result.ErrorCount()
                                       << " errors and " << result.WarningCount() << " warnings:\n"
                                       << result.Report();
}

}  // namespace vel::test
