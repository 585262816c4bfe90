// The PostScript emitter: buffer, numbers, hexadecimal data and the operators of a page.
#include "framework/output/postscript/GPSLibWriter.h"

#include <cmath>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/output/postscript/GPSLibWriterInternal.h"
#include "framework/output/postscript/PSEncodingVectors.h"

namespace {

using vel::ps::FirstFailure;

// Written in place of a number that WriteReal cannot print. It starts with CR LF so that the
// marker begins its own line, where the leading '%' makes the rest a PostScript comment.
constexpr char kRealError[] = "\r\n%% PSLIB error in converting GReal to asc\r\n";

// The two digits of each byte value, in text order.
struct HexPairs {
  // digits[b] holds the two uppercase hex characters of byte b, high nibble first, without a
  // terminator: digits[0xA7] is 'A', '7'.
  char digits[256][2];
};

// Evaluated at compile time, so the table costs no start-up work. Byte 200 gives kDigits[12] = 'C'
// and kDigits[8] = '8'.
constexpr HexPairs MakeHexPairs() {
  constexpr char kDigits[] = "0123456789ABCDEF";
  HexPairs pairs{};
  for (int byte = 0; byte < 256; ++byte) {
    pairs.digits[byte][0] = kDigits[byte >> 4];
    pairs.digits[byte][1] = kDigits[byte & 0x0F];
  }
  return pairs;
}

constexpr HexPairs kHexPairs = MakeHexPairs();

// Two digits per byte into out. Where the vector unit is there, sixteen bytes at a time: each
// nibble n becomes '0' + n, plus 7 when it is above 9; the rest through the table.
void EncodeHex(const std::uint8_t* bytes, std::uint32_t count, char* out) {
  // The vector loop and the tail loop share i. The vector loop leaves i at the largest multiple of
  // 16 not above count, and the table loop finishes the rest. For count 37, bytes 0 to 31 go
  // sixteen at a time and bytes 32 to 36 one at a time. out needs room for 2 * count characters.
  std::uint32_t i = 0;
#if defined(__SSE2__)
  const __m128i low_nibble = _mm_set1_epi8(0x0F);
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i zero_digit = _mm_set1_epi8('0');
  // 'A' - '0' - 10 = 7, the distance between '9' + 1 and 'A' in ASCII.
  const __m128i letter_gap = _mm_set1_epi8('A' - '0' - 10);
  auto digits = [&](__m128i nibbles) {
    // cmpgt sets a lane to all ones where the nibble is above 9, and the AND with letter_gap (7)
    // leaves 7 there and 0 elsewhere. Nibble 10 then becomes '0' + 10 + 7, which is 'A'. The
    // signed compare is sound because every nibble is 0 to 15.
    const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(nibbles, nine), letter_gap);
    return _mm_add_epi8(_mm_add_epi8(nibbles, zero_digit), letters);
  };
  for (; i + 16 <= count; i += 16) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    // The shift works on 16-bit lanes, so the low nibble of each lane's upper byte slides into the
    // top of its lower byte, and the mask removes it. Bytes 0x3C, 0x5A form the lane 0x5A3C;
    // shifted it is 0x05A3, and the mask leaves 0x03 and 0x05, the two high nibbles.
    const __m128i high = _mm_and_si128(_mm_srli_epi16(in, 4), low_nibble);
    const __m128i low = _mm_and_si128(in, low_nibble);
    // unpacklo interleaves high and low nibbles of bytes 0 to 7, so each byte's high digit comes
    // before its low digit in the text. That fills 16 characters; unpackhi does bytes 8 to 15 into
    // the next 16.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), digits(_mm_unpacklo_epi8(high, low)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16),
                     digits(_mm_unpackhi_epi8(high, low)));
  }
#endif
  // Covers the whole input when the vector unit is absent, and only the last count % 16 bytes when
  // it is present.
  for (; i < count; ++i) {
    std::memcpy(out + 2 * i, kHexPairs.digits[bytes[i]], 2);
  }
}

// Longest "%d " of a 32-bit value: sign, ten digits, blank.
constexpr std::size_t kIntText = 12;

// Decimal digits of value, right-aligned so that they end at end; returns the first digit.
char* DigitsBefore(char* end, std::uint32_t value) {
  // A do-while, so that value 0 still writes one digit '0'. For 407 it writes '7', '0', '4' moving
  // backwards and returns a pointer to the '4'.
  do {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return end;
}

// "%d" into out; returns the length.
std::size_t FormatInt(char* out, std::int32_t value) {
  // Ten digits of the largest magnitude fit in these twelve bytes. out itself needs room for sign
  // plus ten digits, and no terminator is written.
  char digits[kIntText];
  char* end = digits + sizeof digits;
  // The magnitude is taken in unsigned arithmetic, so -2147483648 gives 0u - 0x80000000 =
  // 2147483648; negating it as int32 would overflow.
  const std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  char* first = DigitsBefore(end, magnitude);
  std::size_t length = 0;
  if (value < 0) {
    out[length++] = '-';
  }
  const auto count = static_cast<std::size_t>(end - first);
  std::memcpy(out + length, first, count);
  return length + count;
}

// Four digits with leading zeros ("%04d" of 0 to 9999).
void FormatFourDigits(char* out, std::uint32_t value) {
  // Values above 9999 keep only their last four digits. For 37 the output is "0037".
  out[3] = static_cast<char>('0' + value % 10);
  out[2] = static_cast<char>('0' + value / 10 % 10);
  out[1] = static_cast<char>('0' + value / 100 % 10);
  out[0] = static_cast<char>('0' + value / 1000 % 10);
}

}  // namespace

// flush_callback_ may be null. Then the writing entry points that test it return kNoFlushCallback
// and write nothing.
GPSLibWriter::GPSLibWriter(GPSFlushCallback* flush_callback) : flush_callback_(flush_callback) {}

// ---- Buffer ------------------------------------------------------------------------------------

std::int32_t GPSLibWriter::Flush() {
  if (flush_callback_ == nullptr) {
    return kNoFlushCallback;
  }
  // What is flushed must be whole: an open run of coded text ends first.
  const std::int32_t status = EndCodedRun();
  // The buffer is handed over after the run's closing text has been appended, so one Flush
  // delivers it. The callback's own result is discarded; the status returned is EndCodedRun's.
  FlushBuffer();
  return status;
}

void GPSLibWriter::FlushBuffer() {
  // An empty buffer never reaches the callback. Resetting fill_ makes the whole buffer free again.
  if (fill_ != 0) {
    static_cast<void>(flush_callback_->Flush(buffer_, fill_));
    fill_ = 0;
  }
}

std::int32_t GPSLibWriter::Append(const char* bytes, std::uint32_t count) {
  if (flush_callback_ == nullptr) {
    return kNoFlushCallback;
  }
  // Routing order: an open pen or brush definition takes every byte first (held until
  // EndDefinition), then a coded body, then the plain buffer.
  if (definition_ != Definition::kNone) {
    definition_text_.append(bytes, count);
    return kOk;
  }
  if (CodingBody()) {
    return AppendCoded(bytes, count);
  }
  return AppendPlain(bytes, count);
}

std::int32_t GPSLibWriter::AppendPlain(const char* bytes, std::uint32_t count) {
  // The buffer is filled to exactly kBufferSize and flushed before more is copied. If 10 bytes are
  // free and 25 arrive, 10 complete the buffer and it goes out, then the remaining 15 are tested
  // against the now-empty buffer.
  while (count > kBufferSize - fill_) {
    const std::uint32_t part = kBufferSize - fill_;
    std::memcpy(buffer_ + fill_, bytes, part);
    fill_ = kBufferSize;
    FlushBuffer();
    bytes += part;
    count -= part;
  }
  if (count != 0) {
    std::memcpy(buffer_ + fill_, bytes, count);
    fill_ += count;
  }
  // Always kOk once a callback exists; the callback's results are not examined.
  return kOk;
}

// ---- Coded page bodies ------------------------------------------------------------------------

void GPSLibWriter::SetBodyFilter(vel::ps::PSDataFilter filter) {
  using vel::ps::PSDataFilter;
  // The open run is closed under the old filter before the new one is set, so a run never mixes
  // coders. Any value other than Flate or LZW turns coding off.
  static_cast<void>(EndCodedRun());
  body_filter_ =
      filter == PSDataFilter::kFlate || filter == PSDataFilter::kLZW ? filter : PSDataFilter::kNone;
}

bool GPSLibWriter::CodingBody() const {
  // All three must hold: inside a page body, not suspended, and a filter chosen. DropCodedRun
  // clears both flags.
  return in_body_ && !body_suspended_ && body_filter_ != vel::ps::PSDataFilter::kNone;
}

std::int32_t GPSLibWriter::SuspendBodyCoding() {
  // Closing the run first keeps the plain text that follows out of the coded data, since
  // AppendCoded would otherwise continue the open run.
  const std::int32_t status = EndCodedRun();
  body_suspended_ = true;
  return status;
}

std::int32_t GPSLibWriter::AppendCoded(const char* bytes, std::uint32_t count) {
  if (!run_open_) {
    // The filter is latched for the run. A later SetBodyFilter ends the run before changing
    // body_filter_.
    run_filter_ = body_filter_;
  }
  const bool flate = run_filter_ == vel::ps::PSDataFilter::kFlate;
  if (!run_open_) {
    // The procedure set's PF and PL read and run the coded text that follows their line.
    AppendPlain(flate ? "PF\r\n" : "PL\r\n", 4);
    // Each coder is made on first use and kept for later runs; after Finish it is ready for a new
    // run.
    if (flate && flate_ == nullptr) {
      flate_ = std::make_unique<vel::ps::FlateStream>();
    } else if (!flate && lzw_ == nullptr) {
      lzw_ = std::make_unique<vel::ps::LZWStream>();
    }
    run_open_ = true;
  }
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes);
  if (flate) {
    // Put may hold bytes back inside the coder, so run_coded_ can stay empty; nothing is written
    // then.
    flate_->Put(data, count, run_coded_);
  } else {
    lzw_->Put(data, count, run_coded_);
  }
  if (!run_coded_.empty()) {
    run_text_.Put(run_coded_.data(), run_coded_.size(), run_encoded_);
    run_coded_.clear();
    // AppendPlain, not Append: Append would see CodingBody() and feed the finished text back into
    // the coder.
    AppendPlain(run_encoded_.data(), static_cast<std::uint32_t>(run_encoded_.size()));
    run_encoded_.clear();
  }
  // Returns kOk regardless of what the coders or the buffer did.
  return kOk;
}

std::int32_t GPSLibWriter::EndCodedRun() {
  if (!run_open_) {
    return kOk;
  }
  if (run_filter_ == vel::ps::PSDataFilter::kFlate) {
    // The coder's Finish comes before run_text_'s, so its last bytes pass through the text
    // encoding before that encoding is closed.
    flate_->Finish(run_coded_);
  } else {
    lzw_->Finish(run_coded_);
  }
  run_text_.Put(run_coded_.data(), run_coded_.size(), run_encoded_);
  run_text_.Finish(run_encoded_);
  // CR LF after the coded text starts the next plain operator on a line of its own.
  run_encoded_ += "\r\n";
  run_coded_.clear();
  // Cleared before the final append. The text goes out through AppendPlain either way.
  run_open_ = false;
  const std::int32_t status =
      AppendPlain(run_encoded_.data(), static_cast<std::uint32_t>(run_encoded_.size()));
  run_encoded_.clear();
  return status;
}

void GPSLibWriter::DropCodedRun() {
  if (run_open_) {
    // Finishing leaves the coders ready for a new run; their last bytes go nowhere.
    if (run_filter_ == vel::ps::PSDataFilter::kFlate) {
      flate_->Finish(run_coded_);
    } else {
      lzw_->Finish(run_coded_);
    }
    run_text_.Finish(run_encoded_);
    run_coded_.clear();
    run_encoded_.clear();
    run_open_ = false;
  }
  // The body state is reset even when no run was open, so the next page body starts unsuspended.
  in_body_ = false;
  body_suspended_ = false;
}

std::int32_t GPSLibWriter::Append(const char* text) {
  // text must be non-null and NUL-terminated; strlen gives the count.
  return Append(text, static_cast<std::uint32_t>(std::strlen(text)));
}

std::int32_t GPSLibWriter::WriteString(const char* text) {
  if (text == nullptr) {
    // A null text writes nothing but still reports whether there is a callback.
    return flush_callback_ == nullptr ? kNoFlushCallback : kOk;
  }
  return Append(text);
}

std::int32_t GPSLibWriter::WriteByte(std::uint8_t byte) {
  const char c = static_cast<char>(byte);
  return Append(&c, 1);
}

// ---- Numbers -----------------------------------------------------------------------------------

std::int32_t GPSLibWriter::WriteInt(std::int32_t value) {
  // Number plus a blank, so the next token is separated: -15 gives "-15 ".
  char text[kIntText];
  std::size_t length = FormatInt(text, value);
  text[length++] = ' ';
  return Append(text, static_cast<std::uint32_t>(length));
}

// No trailing blank, for text glued to a name or bracket, such as "/W3" or "0 0 64]".
std::int32_t GPSLibWriter::AppendInt(std::int32_t value) {
  char text[kIntText];
  return Append(text, static_cast<std::uint32_t>(FormatInt(text, value)));
}

std::int32_t GPSLibWriter::WriteShort(std::int16_t value) {
  return WriteInt(value);
}

std::int32_t GPSLibWriter::WriteUShort(std::uint16_t value) {
  // Widened to int32 so that 65535 prints as 65535, not -1.
  return WriteInt(value);
}

std::int32_t GPSLibWriter::WritePoint(std::int16_t x, std::int16_t y) {
  // Each number gets its blank: (3, -4) gives "3 -4 ".
  char text[2 * kIntText];
  std::size_t length = FormatInt(text, x);
  text[length++] = ' ';
  length += FormatInt(text + length, y);
  text[length++] = ' ';
  return Append(text, static_cast<std::uint32_t>(length));
}

std::int32_t GPSLibWriter::WriteReal(float value) {
  // The integer part must fit "%d"; NaN fails this test too.
  if (!(std::fabs(value) < 2147483648.0f)) {
    const std::int32_t status = Append(kRealError);
    // The error text is written into the output, and the call reports kFormatFailed unless the
    // append itself failed.
    return status != kOk ? status : kFormatFailed;
  }
  // Single precision throughout: 0.12f x 10000 rounds to 1200 in float, where double would give
  // 1199.99997 and the text .1199.
  const auto whole = static_cast<std::int32_t>(value);
  // Only the magnitude of the fraction is kept. The sign travels with whole, or with the "-0"
  // below when whole is 0.
  const float remainder = std::fabs(value - static_cast<float>(whole));
  // Truncated, not rounded: for 2.71828 the remainder times 10000 is about 7182.8, which gives
  // 7182 and the text "2.7182 ".
  auto fraction = static_cast<std::uint32_t>(remainder * 10000.0f);
  // Keeps the fraction to four digits should the float product reach 10000.
  if (fraction > 9999) {
    fraction = 9999;
  }
  // Room for sign and ten digits, '.', four digits and a blank: 17 bytes of the 20.
  char text[kIntText + 8];
  std::size_t length = 0;
  // A value whose fraction truncates to 0 prints as an integer: 3.00001 gives "3 ".
  if (fraction == 0) {
    length = FormatInt(text, whole);
  } else {
    // No leading zero for |value| < 1: 0.5 gives ".5000 ". For -0.25 the integer part 0 has lost
    // its sign, so "-0" is written and the text is "-0.2500 ".
    if (whole == 0) {
      if (value < 0.0f) {
        std::memcpy(text, "-0", 2);
        length = 2;
      }
    } else {
      length = FormatInt(text, whole);
    }
    text[length++] = '.';
    FormatFourDigits(text + length, fraction);
    length += 4;
  }
  text[length++] = ' ';
  return Append(text, static_cast<std::uint32_t>(length));
}

// ---- Hexadecimal data --------------------------------------------------------------------------

std::int32_t GPSLibWriter::WriteHexLines(const std::uint8_t* bytes, std::uint32_t count) {
  if (flush_callback_ == nullptr) {
    return kNoFlushCallback;
  }
  // Two digits per byte plus CR LF for a full line.
  constexpr std::uint32_t kLineText = 2 * kHexBytesPerLine + 2;
  char line[kLineText];
  while (count != 0) {
    // Every line holds kHexBytesPerLine bytes except possibly the last: with 70 bytes and 32 per
    // line, the lines hold 32, 32 and 6.
    const std::uint32_t take = count < kHexBytesPerLine ? count : kHexBytesPerLine;
    const std::uint32_t text_length = 2 * take + 2;
    // Straight into the buffer when the line fits, else through the line buffer.
    // (A definition being held back and a coded page body take their text through Append.)
    char* out =
        definition_ == Definition::kNone && !CodingBody() && kBufferSize - fill_ >= text_length
            ? buffer_ + fill_
            : line;
    EncodeHex(bytes, take, out);
    out[2 * take] = '\r';
    out[2 * take + 1] = '\n';
    if (out == line) {
      // The status of each line's Append is not collected; the loop reports kOk.
      static_cast<void>(Append(line, text_length));
    } else {
      fill_ += text_length;
    }
    bytes += take;
    count -= take;
  }
  return kOk;
}

std::int32_t GPSLibWriter::WriteHex(const std::uint8_t* bytes, std::uint32_t count) {
  if (bytes == nullptr) {
    // With no bytes nothing is encoded, but the callback check in WriteHexLines still runs.
    count = 0;
  }
  return WriteHexLines(bytes, count);
}

std::int32_t GPSLibWriter::WriteHexString(const std::uint8_t* bytes, std::uint32_t count) {
  FirstFailure status;
  // Angle brackets make a PostScript hex string; the CR LF between lines inside it count as
  // whitespace and are ignored.
  status += Append("<", 1);
  status += WriteHex(bytes, count);
  status += Append(">", 1);
  return status.Status();
}

// ---- Path and painting operators ---------------------------------------------------------------

std::int32_t GPSLibWriter::WriteArcOperator(std::int16_t x,
                                            std::int16_t y,
                                            float radius,
                                            float start_angle,
                                            float end_angle,
                                            const char* op) {
  FirstFailure status;
  // Centre, radius, start and end angle, then the operator. (100, 50) with radius 25 from 0 to 90
  // degrees gives "100 50 25 0 90 arc ".
  status += WritePoint(x, y);
  status += WriteReal(radius);
  status += WriteReal(start_angle);
  status += WriteReal(end_angle);
  status += Append(op);
  return status.Status();
}

std::int32_t GPSLibWriter::Arc(std::int16_t x,
                               std::int16_t y,
                               float radius,
                               float start_angle,
                               float end_angle) {
  // arc draws counter-clockwise from the start angle to the end angle.
  return WriteArcOperator(x, y, radius, start_angle, end_angle, "arc ");
}

std::int32_t GPSLibWriter::ArcN(std::int16_t x,
                                std::int16_t y,
                                float radius,
                                float start_angle,
                                float end_angle) {
  // arcn draws the same circle clockwise.
  return WriteArcOperator(x, y, radius, start_angle, end_angle, "arcn ");
}

std::int32_t GPSLibWriter::ArcTo(std::int16_t x1,
                                 std::int16_t y1,
                                 std::int16_t x2,
                                 std::int16_t y2,
                                 float radius) {
  FirstFailure status;
  status += WritePoint(x1, y1);
  status += WritePoint(x2, y2);
  status += WriteReal(radius);
  // Gives "x1 y1 x2 y2 r arct ": an arc tangent to the two lines through the current point, (x1,
  // y1) and (x2, y2).
  status += Append("arct ");
  return status.Status();
}

std::int32_t GPSLibWriter::CurveTo(std::int16_t x1,
                                   std::int16_t y1,
                                   std::int16_t x2,
                                   std::int16_t y2,
                                   std::int16_t x3,
                                   std::int16_t y3) {
  FirstFailure status;
  status += WritePoint(x1, y1);
  status += WritePoint(x2, y2);
  status += WritePoint(x3, y3);
  // "c", "M" and "L" are short names, not PostScript operators, so the page needs them defined
  // before it runs. The operators that end a line keep the text broken into short lines.
  status += Append("c\r\n");
  return status.Status();
}

std::int32_t GPSLibWriter::MoveTo(std::int16_t x, std::int16_t y) {
  FirstFailure status;
  status += WritePoint(x, y);
  status += Append("M ");
  return status.Status();
}

std::int32_t GPSLibWriter::LineTo(std::int16_t x, std::int16_t y) {
  FirstFailure status;
  status += WritePoint(x, y);
  status += Append("L\r\n");
  return status.Status();
}

std::int32_t GPSLibWriter::NewPath() {
  // Short names here as well: "n" starts a new path and "cp" closes it, per the method names;
  // their definitions come with the page.
  return Append("n ");
}

std::int32_t GPSLibWriter::ClosePath() {
  return Append("cp ");
}

std::int32_t GPSLibWriter::Clip() {
  return Append("clip ");
}

std::int32_t GPSLibWriter::EOClip() {
  return Append("eoclip ");
}

std::int32_t GPSLibWriter::InitClip() {
  return Append("initclip ");
}

std::int32_t GPSLibWriter::Fill() {
  // "f", "e" and "s" fill, even-odd fill and stroke the current path, and also rely on the page's
  // definitions.
  return Append("f ");
}

std::int32_t GPSLibWriter::EOFill() {
  return Append("e ");
}

std::int32_t GPSLibWriter::Stroke() {
  return Append("s ");
}

std::int32_t GPSLibWriter::GSave() {
  // Paired with GRestore. Neither call checks that the pairs balance.
  return Append("gs ");
}

std::int32_t GPSLibWriter::GRestore() {
  return Append("gr\r\n");
}

std::int32_t GPSLibWriter::ShowPage() {
  // Ends the page. It is a full PostScript operator, not a short name.
  return Append("showpage\r\n");
}

// ---- Coordinates -------------------------------------------------------------------------------

std::int32_t GPSLibWriter::Translate(std::int16_t x, std::int16_t y) {
  FirstFailure status;
  // Gives "x y translate " plus CR LF.
  status += WritePoint(x, y);
  status += Append("translate \r\n");
  return status.Status();
}

std::int32_t GPSLibWriter::Scale(std::int32_t sx, std::int32_t sy) {
  FirstFailure status;
  // Integer factors print without a fraction: (2, -1) gives "2 -1 scale ".
  status += WriteInt(sx);
  status += WriteInt(sy);
  status += Append("scale \r\n");
  return status.Status();
}

std::int32_t GPSLibWriter::Scale(float sx, float sy) {
  FirstFailure status;
  // Real factors print through WriteReal with up to four decimals.
  status += WriteReal(sx);
  status += WriteReal(sy);
  status += Append("scale \r\n");
  return status.Status();
}

std::int32_t GPSLibWriter::Rotate(float degrees) {
  FirstFailure status;
  // The angle is in degrees, counter-clockwise, as PostScript's rotate takes it.
  status += WriteReal(degrees);
  status += Append("rotate \r\n");
  return status.Status();
}

// ---- Line and colour state ---------------------------------------------------------------------

std::int32_t GPSLibWriter::SetLineCap(std::int16_t cap) {
  FirstFailure status;
  // The cap code is written as given, without a range check.
  status += WriteShort(cap);
  status += Append("setlinecap ");
  return status.Status();
}

std::int32_t GPSLibWriter::SetLineJoin(std::int16_t join) {
  FirstFailure status;
  status += WriteShort(join);
  status += Append("setlinejoin ");
  return status.Status();
}

std::int32_t GPSLibWriter::SetLineWidth(float width) {
  FirstFailure status;
  status += WriteReal(width);
  // "sl" is a short name for the line width.
  status += Append("sl ");
  return status.Status();
}

std::int32_t GPSLibWriter::SetMiterLimit(float limit) {
  FirstFailure status;
  // PostScript refuses a miter limit below 1, so 0.5 goes out as "1 setmiterlimit ".
  status += WriteReal(limit < 1.0f ? 1.0f : limit);
  status += Append("setmiterlimit ");
  return status.Status();
}

std::int32_t GPSLibWriter::SetSolidLine() {
  // An empty dash array with offset 0 gives a solid line.
  return Append("[] 0 sd ");
}

std::int32_t GPSLibWriter::SetDash(const std::uint16_t* lengths,
                                   std::uint32_t count,
                                   std::uint16_t offset) {
  // setdash refuses an array whose elements are all 0; such a pattern is a solid line.
  bool any_dash = false;
  // A null array counts as no dashes, which writes the solid form "[] offset sd".
  for (std::uint32_t i = 0; lengths != nullptr && i < count; ++i) {
    any_dash = any_dash || lengths[i] != 0;
  }
  FirstFailure status;
  // Lengths {4, 2} with offset 1 give " [4 2 ] 1 sd" and CR LF.
  status += Append(" [");
  for (std::uint32_t i = 0; any_dash && i < count; ++i) {
    status += WriteInt(lengths[i]);
  }
  status += Append("] ");
  status += WriteInt(offset);
  status += Append("sd\r\n");
  return status.Status();
}

std::int32_t GPSLibWriter::SetRGBColor(float red, float green, float blue) {
  FirstFailure status;
  status += WriteReal(red);
  status += WriteReal(green);
  status += WriteReal(blue);
  // Gives "r g b r" and CR LF, using the short name "r".
  status += Append("r\r\n");
  return status.Status();
}

std::int32_t GPSLibWriter::SetGray(float level) {
  FirstFailure status;
  status += WriteReal(level);
  // Gives "level g" and CR LF, using the short name "g".
  status += Append("g\r\n");
  return status.Status();
}

// ---- Pen and brush procedures ------------------------------------------------------------------

std::int32_t GPSLibWriter::BeginDefinition(Definition which, const char* head) {
  if (flush_callback_ == nullptr) {
    return kNoFlushCallback;
  }
  // A definition left open (no EndDefinition) goes out as it stands.
  if (definition_ != Definition::kNone) {
    // Ending the open definition here sends it, or drops it if it matches the last one of its
    // kind.
    static_cast<void>(EndDefinition());
  }
  // definition_ is set before the head is appended, so the head goes into definition_text_ and is
  // part of the comparison in EndDefinition.
  definition_ = which;
  definition_text_.clear();
  return Append(head);
}

std::int32_t GPSLibWriter::BeginBrush() {
  return BeginDefinition(Definition::kBrush, "/brush { ");
}

std::int32_t GPSLibWriter::UseBrush() {
  // Calls the procedure that BeginBrush named.
  return Append(" brush ");
}

std::int32_t GPSLibWriter::BeginPen() {
  return BeginDefinition(Definition::kPen, "/Pen { ");
}

std::int32_t GPSLibWriter::UsePen() {
  // Calls the procedure that BeginPen named.
  return Append("Pen ");
}

std::int32_t GPSLibWriter::EndDefinition() {
  if (definition_ == Definition::kNone) {
    // With nothing held back, the closing text goes straight out.
    return Append("} def ");
  }
  std::string& last = definition_ == Definition::kBrush ? last_brush_ : last_pen_;
  // Cleared before the final Append, so the text goes to the output instead of back into
  // definition_text_.
  definition_ = Definition::kNone;
  if (definition_text_.empty()) {
    return kOk;
  }
  definition_text_ += "} def ";
  // A definition identical to the last one of its kind is not sent. Two brushes both reading
  // "/brush { 0 g } def " send the text once, and UseBrush keeps calling the first.
  if (definition_text_ == last) {
    return kOk;  // the procedure the printer holds already
  }
  // last takes the new text. The old text left in definition_text_ is cleared by the next
  // BeginDefinition.
  last.swap(definition_text_);
  return Append(last.data(), static_cast<std::uint32_t>(last.size()));
}

void GPSLibWriter::ForgetDefinitions() {
  // After this call the next pen and brush are always sent, even if they match the text sent
  // before.
  last_brush_.clear();
  last_pen_.clear();
}

// ---- Colour spaces, images and patterns --------------------------------------------------------

std::int32_t GPSLibWriter::SetColorSpace(std::int32_t colour,
                                         std::int32_t bits_per_pixel,
                                         const std::uint8_t* palette) {
  // Only colour value 1 means RGB; every other value is gray.
  const bool rgb = colour == 1;
  // No palette, or a depth outside 1 to 8, sets the plain device space instead of an indexed one.
  if (palette == nullptr || bits_per_pixel < 1 || bits_per_pixel > 8) {
    return Append(rgb ? "/DeviceRGB setcolorspace " : "/DeviceGray setcolorspace ");
  }
  // 4 bits give 16 entries, a highest index of 15, and 48 palette bytes for RGB or 16 for gray.
  // The palette must hold that many bytes.
  const std::uint32_t entries = 1u << bits_per_pixel;
  FirstFailure status;
  status += Append("[/Indexed ");
  status += Append(rgb ? "/DeviceRGB " : "/DeviceGray ");
  status += Append(" ");
  status += WriteInt(static_cast<std::int32_t>(entries - 1));
  status += WriteHexString(palette, (rgb ? 3 : 1) * entries);
  status += Append("] setcolorspace \r\n");
  return status.Status();
}

std::int32_t GPSLibWriter::BeginImage(std::int32_t width,
                                      std::int32_t height,
                                      std::int32_t colour,
                                      std::int32_t bits_per_component,
                                      std::int32_t indexed) {
  FirstFailure status;
  // The image data, in hex, follows in the file. EndImageData's '>' is the end marker of
  // ASCIIHexDecode.
  status += WriteImageDictionary(width, height, colour, bits_per_component, indexed);
  status += Append("/DataSource currentfile /ASCIIHexDecode filter >> image \r\n");
  return status.Status();
}

std::int32_t GPSLibWriter::WriteImageDictionary(std::int32_t width,
                                                std::int32_t height,
                                                std::int32_t colour,
                                                std::int32_t bits_per_component,
                                                std::int32_t indexed) {
  FirstFailure status;
  status += Append("<< /ImageType 1 /Width ");
  status += WriteInt(width);
  status += Append("/Height ");
  status += WriteInt(height);
  status += Append("/BitsPerComponent ");
  status += WriteInt(bits_per_component);
  status += Append("\r\n");
  if (indexed != 0) {
    // The highest index, (1 << bits) - 1, as a byte: 255 from 8 bits on.
    std::int32_t highest = 0;
    // The highest index is 255 from 8 bits on, 15 for 4 bits, and 0 for a depth of zero or less.
    if (bits_per_component >= 8) {
      highest = 255;
    } else if (bits_per_component > 0) {
      highest = (1 << bits_per_component) - 1;
    }
    status += Append("/Decode [0 ");
    status += AppendInt(highest);
    status += Append("] ");
  } else {
    // One 0-to-1 range per component: three pairs for RGB, one for gray.
    status += Append(colour == 1 ? "/Decode [0 1 0 1 0 1] " : "/Decode [0 1] ");
  }
  // [w 0 0 -h 0 h] flips the image so its first row is the top: 200 by 100 gives [200 0 0 -100 0
  // 100].
  status += Append("/ImageMatrix [");
  status += AppendInt(width);
  status += Append(" 0 0 ");
  status += AppendInt(-height);
  status += Append(" 0 ");
  status += AppendInt(height);
  status += Append("] ");
  return status.Status();
}

std::int32_t GPSLibWriter::EndImageData() {
  return Append("> \r\n");
}

std::int32_t GPSLibWriter::BeginPattern(std::int32_t width,
                                        std::int32_t height,
                                        std::int32_t bits_per_component) {
  FirstFailure status;
  // Opens a tiling pattern whose paint procedure draws one image tile. The text ends at the '<' of
  // a hex string, so the caller writes the tile's hex data next and closes with EndPattern.
  status += Append("<</PatternType 1 /PaintType 1 /TilingType 2 /BBox [0 0 ");
  status += WriteInt(width);
  // AppendInt is used before ']' so no blank intervenes: "/BBox [0 0 64 32] ".
  status += AppendInt(height);
  status += Append("] /XStep ");
  status += WriteInt(width);
  status += Append("/YStep ");
  status += WriteInt(height);
  status += Append("/PaintProc {   begin gsave   0 ");
  // "0 h translate w -h scale" maps the unit square onto the tile with its top row up.
  status += WriteInt(height);
  status += Append("translate   ");
  status += WriteInt(width);
  status += WriteInt(-height);
  status += Append("scale   ");
  status += WriteInt(width);
  status += WriteInt(height);
  // Operands for colorimage: width, height, bits and the same flipping matrix as images. The hex
  // data comes next.
  status += AppendInt(bits_per_component);
  status += Append("  [");
  status += AppendInt(width);
  status += Append(" 0 0 ");
  status += AppendInt(-height);
  status += Append(" 0 ");
  status += AppendInt(height);
  status += Append("]   < ");
  return status.Status();
}

std::int32_t GPSLibWriter::EndPattern(std::int32_t colour, std::int32_t number) {
  FirstFailure status;
  // Closes the hex string. false means a single data source, followed by the component count, 3
  // for RGB and 1 otherwise.
  status += Append("  >   false ");
  status += Append(colour == 1 ? "  3 " : "  1 ");
  // makepattern with the identity matrix. "exch def" then binds the result: number 7 gives "/Patt7
  // exch def ".
  status += Append("  colorimage   grestore end } >> matrix makepattern /Patt");
  status += WriteInt(number);
  status += Append("exch def ");
  return status.Status();
}

std::int32_t GPSLibWriter::SetPattern(std::int32_t number) {
  FirstFailure status;
  // Gives "Patt7 setpattern" and CR LF, which uses the pattern EndPattern stored under that
  // number.
  status += Append("Patt");
  status += WriteInt(number);
  status += Append("setpattern\r\n");
  return status.Status();
}

// ---- Text --------------------------------------------------------------------------------------

std::int32_t GPSLibWriter::WriteDataString(const std::uint8_t* bytes, std::uint32_t count) {
  if (flush_callback_ == nullptr) {
    return kNoFlushCallback;
  }
  if (bytes == nullptr) {
    count = 0;
  }
  // Outside a coded body the bytes go as ASCII85 text opened by "<~". Inside one they go as a
  // literal string with escapes.
  if (!CodingBody()) {
    std::string text = "<~";
    vel::ps::ASCII85Encode(bytes, count, text);
    return Append(text.data(), static_cast<std::uint32_t>(text.size()));
  }
  // A bare CR (or CR LF) in a string would read as one LF: it goes as "\r".
  static_cast<void>(Append("(", 1));
  // run marks the first byte not yet written. Each special byte writes the run before it, then its
  // escape: "a(b" gives "(a\(b)".
  std::uint32_t run = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t byte = bytes[i];
    if (byte != '(' && byte != ')' && byte != '\\' && byte != '\r') {
      continue;
    }
    static_cast<void>(Append(reinterpret_cast<const char*>(bytes) + run, i - run));
    run = i + 1;
    const char escape[2] = {'\\', byte == '\r' ? 'r' : static_cast<char>(byte)};
    static_cast<void>(Append(escape, 2));
  }
  // Writes the bytes after the last special one. The status of these appends is not collected.
  static_cast<void>(Append(reinterpret_cast<const char*>(bytes) + run, count - run));
  return Append(")", 1);
}

std::int32_t GPSLibWriter::WritePSString(const char* bytes, std::uint32_t count) {
  if (flush_callback_ == nullptr) {
    return kNoFlushCallback;
  }
  if (bytes == nullptr) {
    count = 0;
  }
  // Runs of plain bytes go out whole; each special byte goes out as its escape.
  static_cast<void>(Append("(", 1));
  // Works as in WriteDataString, but control bytes and DEL become three octal digits: 'A', 0x0A,
  // ')' gives "(A\012\))". Bytes from 128 up go out raw.
  std::uint32_t run = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    // Always three digits, so that a digit that follows cannot join the escape: byte 1 then '5'
    // gives "\0015".
    const bool octal = byte < 32 || byte == 127;
    if (!octal && byte != '(' && byte != ')' && byte != '\\') {
      continue;
    }
    static_cast<void>(Append(bytes + run, i - run));
    run = i + 1;
    char escape[4] = {'\\', static_cast<char>(byte), 0, 0};
    std::uint32_t length = 2;
    if (octal) {
      escape[1] = static_cast<char>('0' + (byte >> 6));
      escape[2] = static_cast<char>('0' + ((byte >> 3) & 7));
      escape[3] = static_cast<char>('0' + (byte & 7));
      length = 4;
    }
    static_cast<void>(Append(escape, length));
  }
  static_cast<void>(Append(bytes + run, count - run));
  return Append(")", 1);
}

std::int32_t GPSLibWriter::WriteShow(const char* text,
                                     std::uint32_t length,
                                     const std::int16_t* values,
                                     std::uint32_t count,
                                     const char* show) {
  if (text == nullptr) {
    length = 0;
  }
  if (values == nullptr) {
    count = 0;
  }
  FirstFailure status;
  status += WritePSString(text, length);
  status += Append("[");
  // The show refuses an array shorter than its text: missing advances are 0.
  const std::uint32_t entries = count > length ? count : length;
  for (std::uint32_t i = 0; i < entries; ++i) {
    status += WriteInt(i < count ? values[i] : 0);
  }
  status += Append("]");
  // The caller's operator text, such as " xshow" and CR LF, follows the array.
  status += Append(show);
  return status.Status();
}

bool GPSLibWriter::PackableAdvances(const std::int16_t* widths, std::uint32_t count) {
  // True only for a non-null array whose widths all lie in 0 to kLargestPackedAdvance.
  if (widths == nullptr) {
    return false;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    if (widths[i] < 0 || widths[i] > kLargestPackedAdvance) {
      return false;
    }
  }
  return true;
}

void GPSLibWriter::NoteFontSelection(const char* prefix, const char* name,
                                     std::initializer_list<float> values) {
  // The key is prefix and name, a NUL so the name cannot run into the numbers, then the raw bytes
  // of each float. Two selections match only when every byte agrees.
  font_selection_ = prefix;
  font_selection_ += name;
  font_selection_ += '\0';
  for (const float value : values) {
    font_selection_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
}

void GPSLibWriter::ForgetAdvances() {
  // With active_table_ at -1, the next ShowPacked defines and activates tables anew.
  advance_tables_.clear();
  font_selection_.clear();
  active_table_ = -1;
}

std::int32_t GPSLibWriter::ShowPacked(std::int16_t x,
                                      std::int16_t y,
                                      const char* text,
                                      std::uint32_t length,
                                      const std::int16_t* widths) {
  if (text == nullptr || widths == nullptr) {
    // A null text or width array shows nothing but still writes the position and empty strings.
    length = 0;
  }
  FirstFailure status;
  // The advance table of the current font: made on its first text, told to the printer when it
  // is not the one the printer uses, and given the advances of the codes it has not met.
  AdvanceTable* table = nullptr;
  // With no font selection noted, there is no table and every advance goes out absolute.
  if (!font_selection_.empty()) {
    for (AdvanceTable& candidate : advance_tables_) {
      if (candidate.font == font_selection_) {
        table = &candidate;
        break;
      }
    }
    if (table == nullptr) {
      // At the limit, all tables go. Numbering restarts at 0, so "/W0" is defined again for the
      // new font.
      if (advance_tables_.size() >= kAdvanceTables) {
        advance_tables_.clear();  // numbers are used again; each table is defined anew
        active_table_ = -1;
      }
      advance_tables_.push_back(AdvanceTable{font_selection_, {}});
      // table is taken after push_back, which may move the vector; no earlier pointer into it is
      // kept.
      table = &advance_tables_.back();
      // -1 marks codes whose advance the printer has not been told.
      table->advance.fill(-1);
      status += Append("/W");
      status += AppendInt(static_cast<std::int32_t>(advance_tables_.size() - 1));
      status += Append(" 256 array def ");
    }
    const auto number = static_cast<std::int32_t>(table - advance_tables_.data());
    // "/AW W3 def" makes table 3 the one used. It is skipped when that table is already in use.
    if (active_table_ != number) {
      status += Append("/AW W");
      status += AppendInt(number);
      status += Append(" def ");
      active_table_ = number;
    }
  }
  bool predicted = table != nullptr;
  for (std::uint32_t i = 0; table != nullptr && i < length; ++i) {
    // Indexed by byte value through uint8_t, so codes above 127 do not index negatively.
    std::int16_t& known = table->advance[static_cast<std::uint8_t>(text[i])];
    if (known < 0) {
      // The first advance of a code is stored here and sent as "65 12 A ", recording 12 for code
      // 65 in the printer's table too.
      known = widths[i];
      status += WriteInt(static_cast<std::uint8_t>(text[i]));
      status += WriteInt(widths[i]);
      status += Append("A ");
    }
    // Prediction holds only if every width is within 1 of its table entry.
    predicted = predicted && widths[i] - known >= -1 && widths[i] - known <= 1;
  }
  std::string advances;
  const char* show = "X\r\n";
  if (predicted) {
    // Four advances a byte, each as its difference from the table's (-1, 0 or 1) plus 1, the
    // first in the lowest base-3 digit.
    advances.assign((length + 3) / 4, static_cast<char>(kTritBase));
    std::int32_t weight = 1;
    // The weight cycles 1, 3, 9, 27 and returns to 1 at each new byte.
    for (std::uint32_t i = 0; i < length; ++i, weight = weight == 27 ? 1 : weight * 3) {
      const std::int32_t digit =
          widths[i] - table->advance[static_cast<std::uint8_t>(text[i])] + 1;
      advances[i / 4] = static_cast<char>(advances[i / 4] + digit * weight);
    }
    show = "Y\r\n";
  } else {
    advances.resize(length);
    for (std::uint32_t i = 0; i < length; ++i) {
      // The absolute form is one byte per glyph, its width plus kPackedAdvanceBase.
      advances[i] = static_cast<char>(widths[i] + kPackedAdvanceBase);
    }
  }
  status += WritePoint(x, y);
  status += WritePSString(text, length);
  status += WritePSString(advances.data(), static_cast<std::uint32_t>(advances.size()));
  // "x y (text) (advances) X" or "Y". Y reads the base-3 differences, X the absolute widths.
  status += Append(show);
  return status.Status();
}

std::int32_t GPSLibWriter::XShow(const char* text,
                                 std::uint32_t length,
                                 const std::int16_t* widths,
                                 std::uint32_t count) {
  return WriteShow(text, length, widths, count, " xshow\r\n");
}

std::int32_t GPSLibWriter::YShow(const char* text,
                                 std::uint32_t length,
                                 const std::int16_t* heights,
                                 std::uint32_t count) {
  return WriteShow(text, length, heights, count, " yshow\r\n");
}

std::int32_t GPSLibWriter::XYShow(const char* text,
                                  std::uint32_t length,
                                  const std::int16_t* xs,
                                  std::uint32_t x_count,
                                  const std::int16_t* ys,
                                  std::uint32_t y_count) {
  if (text == nullptr) {
    length = 0;
  }
  if (xs == nullptr) {
    x_count = 0;
  }
  if (ys == nullptr) {
    y_count = 0;
  }
  FirstFailure status;
  status += WritePSString(text, length);
  status += Append("[");
  // Pairs cover the longer of the two arrays and the text. A missing coordinate is 0.
  std::uint32_t pairs = x_count > y_count ? x_count : y_count;
  if (pairs < length) {
    pairs = length;
  }
  for (std::uint32_t i = 0; i < pairs; ++i) {
    status +=
        WritePoint(i < x_count ? xs[i] : std::int16_t{0}, i < y_count ? ys[i] : std::int16_t{0});
  }
  status += Append("]");
  status += Append(" xyshow\r\n");
  return status.Status();
}

std::int32_t GPSLibWriter::DefineEncoding(std::int16_t symbol_set) {
  const vel::ps::EncodingVector vector = vel::ps::EncodingVectorFor(symbol_set);
  FirstFailure status;
  // The name must match the "SymbolEcoding" plus number that SelectFont uses.
  status += Append("/SymbolEcoding");
  status += AppendInt(symbol_set);
  // leading_zero puts a 0 before the names inside the array; otherwise the names start at once.
  status += Append(vector.leading_zero ? "\r\n[0\r\n" : "\r\n[");
  // Sixteen names a line.
  for (int code = 0; code < 256; ++code) {
    // 256 names, each as "/name", sixteen to a line.
    status += Append("/", 1);
    status += Append(vector.names[code]);
    status += Append(code % 16 == 15 ? "\r\n" : " ");
  }
  status += Append("]def\r\n");
  return status.Status();
}

std::int32_t GPSLibWriter::SelectFont(const char* name,
                                      float size,
                                      float shear_a,
                                      float shear_b,
                                      float scale_x,
                                      float scale_y,
                                      float angle,
                                      std::int16_t symbol_set) {
  if (name == nullptr) {
    // A null name is treated as empty.
    name = "";
  }
  NoteFont(needed_fonts_, name);
  FirstFailure status;
  // With set 12 and font F1 the output is "SymbolEcoding12 /_F1 /F1 reencode": a copy of F1 named
  // _F1 with that set's vector.
  status += Append("SymbolEcoding");
  status += WriteShort(symbol_set);
  status += Append(" /_");
  status += Append(name);
  status += Append(" /");
  status += Append(name);
  status += Append(" reencode\r\n");
  // The reencoded copy, "_" plus name, is selected.
  status += WriteFontSelection("_", name, size, shear_a, shear_b, scale_x, scale_y, angle);
  return status.Status();
}

std::int32_t GPSLibWriter::SelectScaledFont(const char* name,
                                            float size,
                                            float shear_a,
                                            float shear_b,
                                            float scale_x,
                                            float scale_y,
                                            float angle) {
  // Uses the font under its own name, without reencoding.
  return WriteFontSelection("", name == nullptr ? "" : name, size, shear_a, shear_b, scale_x,
                            scale_y, angle);
}

std::int32_t GPSLibWriter::WriteFontSelection(const char* prefix,
                                              const char* name,
                                              float size,
                                              float shear_a,
                                              float shear_b,
                                              float scale_x,
                                              float scale_y,
                                              float angle) {
  constexpr float kNonPositive = 0.000001f;
  // The smallest factor that four decimals print; below it the font matrix would be singular.
  constexpr float kSmallestFactor = 0.0001f;
  // Non-positive sizes and factors become a tiny positive before the product, and the product is
  // then raised to kSmallestFactor.
  if (size <= 0.0f) {
    size = kNonPositive;
  }
  if (scale_x <= 0.0f) {
    scale_x = kNonPositive;
  }
  if (scale_y <= 0.0f) {
    scale_y = kNonPositive;
  }
  // Size 12 with scale_x 0.5 gives sx 6.
  float sx = size * scale_x;
  float sy = size * scale_y;
  // The negated test also catches NaN.
  if (!(sx >= kSmallestFactor)) {
    sx = kSmallestFactor;
  }
  if (!(sy >= kSmallestFactor)) {
    sy = kSmallestFactor;
  }
  // The key uses the clamped factors, so inputs that clamp alike share one advance table.
  NoteFontSelection(prefix, name, {sx, sy, shear_a, shear_b, angle});
  FirstFailure status;
  // Gives "[ sx shear_b shear_a sy neg 0 0 ]". PostScript negates sy, flipping the font's y axis.
  status += Append("[ ");
  status += WriteReal(sx);
  status += WriteReal(shear_b);
  status += WriteReal(shear_a);
  status += WriteReal(sy);
  status += Append(" neg 0 0 ] ");
  if (angle != 0.0f) {  // -0 compares equal to 0
    status += WriteReal(angle);
    // The zero arrays only receive results: rotate fills the first with a rotation by -angle, and
    // concatmatrix multiplies the font matrix by it into the second.
    status += Append(" neg [0 0 0 0 0 0] rotate  [0 0 0 0 0 0] concatmatrix ");
  }
  status += Append(" /");
  status += Append(prefix);
  status += Append(name);
  // "/prefix+name MF" hands the name and matrix to the short name MF.
  status += Append(" MF\r\n");
  return status.Status();
}
