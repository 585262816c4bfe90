// The PostScript emitter's operators, numbers, hexadecimal data, images, patterns, text and
// encoding vectors, byte for byte; its buffer and the answers without a flush callback.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "framework/output/postscript/GPSLibWriter.h"
#include "tests/framework/output/PSTestSink.h"
#include "tests/support/ScopedLocale.h"

namespace {

using vel::test::CrLfLines;
using vel::test::EmitPS;
using vel::test::PSTestSink;

using Write = std::function<std::int32_t(GPSLibWriter&)>;

// Pairs a writer call with the exact text it must leave in the sink, so one table serves both the
// output test and the no-callback test.
struct OperatorCase {
  const char* name;
  // Returns the call's status; the BeginBrush and BeginPen cases return only the status of their
  // EndDefinition.
  Write write;
  const char* text;
};

// The dash array for SetDash; the zero array checks that an all-zero pattern turns into an empty
// array.
const std::uint16_t kDash[] = {4, 2};
const std::uint16_t kZeroDash[] = {0, 0};

// Every operator and number writer with the text it writes.
const OperatorCase kOperators[] = {
    {"WriteString", [](GPSLibWriter& w) { return w.WriteString("abc"); }, "abc"},
    {"WriteStringEmpty", [](GPSLibWriter& w) { return w.WriteString(""); }, ""},
    {"WriteByte", [](GPSLibWriter& w) { return w.WriteByte('A'); }, "A"},
    {"WriteInt", [](GPSLibWriter& w) { return w.WriteInt(-2147483647 - 1); }, "-2147483648 "},
    {"WriteShort", [](GPSLibWriter& w) { return w.WriteShort(-32768); }, "-32768 "},
    {"WriteUShort", [](GPSLibWriter& w) { return w.WriteUShort(65535); }, "65535 "},
    {"WritePoint", [](GPSLibWriter& w) { return w.WritePoint(-1, 2); }, "-1 2 "},
    {"Arc", [](GPSLibWriter& w) { return w.Arc(10, 20, 5.5f, 0.0f, 90.0f); },
     "10 20 5.5000 0 90 arc "},
    {"ArcN", [](GPSLibWriter& w) { return w.ArcN(0, 0, 50.0f, -30.0f, -0.5f); },
     "0 0 50 -30 -0.5000 arcn "},
    {"ArcTo", [](GPSLibWriter& w) { return w.ArcTo(1, 2, 3, 4, 2.0f); }, "1 2 3 4 2 arct "},
    {"CurveTo", [](GPSLibWriter& w) { return w.CurveTo(1, 2, 3, 4, 5, 6); },
     "1 2 3 4 5 6 c\r\n"},
    {"MoveTo", [](GPSLibWriter& w) { return w.MoveTo(-5, 7); }, "-5 7 M "},
    {"LineTo", [](GPSLibWriter& w) { return w.LineTo(100, 200); }, "100 200 L\r\n"},
    {"NewPath", [](GPSLibWriter& w) { return w.NewPath(); }, "n "},
    {"ClosePath", [](GPSLibWriter& w) { return w.ClosePath(); }, "cp "},
    {"Clip", [](GPSLibWriter& w) { return w.Clip(); }, "clip "},
    {"EOClip", [](GPSLibWriter& w) { return w.EOClip(); }, "eoclip "},
    {"InitClip", [](GPSLibWriter& w) { return w.InitClip(); }, "initclip "},
    {"Fill", [](GPSLibWriter& w) { return w.Fill(); }, "f "},
    {"EOFill", [](GPSLibWriter& w) { return w.EOFill(); }, "e "},
    {"Stroke", [](GPSLibWriter& w) { return w.Stroke(); }, "s "},
    {"GSave", [](GPSLibWriter& w) { return w.GSave(); }, "gs "},
    {"GRestore", [](GPSLibWriter& w) { return w.GRestore(); }, "gr\r\n"},
    {"ShowPage", [](GPSLibWriter& w) { return w.ShowPage(); }, "showpage\r\n"},
    {"Translate", [](GPSLibWriter& w) { return w.Translate(0, 792); }, "0 792 translate \r\n"},
    {"ScaleIntegers", [](GPSLibWriter& w) { return w.Scale(2, -3); }, "2 -3 scale \r\n"},
    {"ScaleReals", [](GPSLibWriter& w) { return w.Scale(0.12f, -0.12f); },
     ".1200 -0.1200 scale \r\n"},
    {"SetLineCap", [](GPSLibWriter& w) { return w.SetLineCap(1); }, "1 setlinecap "},
    {"SetLineJoin", [](GPSLibWriter& w) { return w.SetLineJoin(2); }, "2 setlinejoin "},
    {"SetLineWidth", [](GPSLibWriter& w) { return w.SetLineWidth(2.5f); }, "2.5000 sl "},
    {"SetMiterLimit", [](GPSLibWriter& w) { return w.SetMiterLimit(10.0f); }, "10 setmiterlimit "},
    {"SetMiterLimitBelowOne", [](GPSLibWriter& w) { return w.SetMiterLimit(0.5f); },
     "1 setmiterlimit "},
    {"SetSolidLine", [](GPSLibWriter& w) { return w.SetSolidLine(); }, "[] 0 sd "},
    {"SetDash", [](GPSLibWriter& w) { return w.SetDash(kDash, 2, 1); }, " [4 2 ] 1 sd\r\n"},
    // PostScript refuses an all-zero dash array with a rangecheck: it is a solid line.
    {"SetDashAllZero", [](GPSLibWriter& w) { return w.SetDash(kZeroDash, 2, 3); },
     " [] 3 sd\r\n"},
    {"SetDashNoArray", [](GPSLibWriter& w) { return w.SetDash(nullptr, 5, 0); },
     " [] 0 sd\r\n"},
    {"SetRGBColor", [](GPSLibWriter& w) { return w.SetRGBColor(1.0f, 0.5f, 0.0f); },
     "1 .5000 0 r\r\n"},
    {"SetPattern", [](GPSLibWriter& w) { return w.SetPattern(7); }, "Patt7 setpattern\r\n"},
    {"BeginBrush",
     [](GPSLibWriter& w) {
       (void)w.BeginBrush();
       // BeginBrush has no complete text alone, so the case closes the procedure at once and
       // expects the empty "/brush { } def ".
       return w.EndDefinition();
     },
     "/brush { } def "},
    {"UseBrush", [](GPSLibWriter& w) { return w.UseBrush(); }, " brush "},
    {"BeginPen",
     [](GPSLibWriter& w) {
       (void)w.BeginPen();
       // Same pairing for the pen: an empty definition gives "/Pen { } def ".
       return w.EndDefinition();
     },
     "/Pen { } def "},
    {"UsePen", [](GPSLibWriter& w) { return w.UsePen(); }, "Pen "},
    {"EndDefinition", [](GPSLibWriter& w) { return w.EndDefinition(); }, "} def "},
    {"EndImageData", [](GPSLibWriter& w) { return w.EndImageData(); }, "> \r\n"},
};

// EmitPS runs each case on a fresh writer and returns what reached the sink; it is compared byte
// for byte, spaces and CR LF included.
TEST(GPSLibWriterTest, EachOperatorWritesItsText) {
  for (const OperatorCase& c : kOperators) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text, EmitPS(c.write));
  }
}

// With a null sink each call must report kNoFlushCallback instead of buffering, and BufferedBytes
// must stay 0 after all of them, so nothing waits to go out later.
TEST(GPSLibWriterTest, WithoutCallbackEveryWriteAnswersFiveAndWritesNothing) {
  GPSLibWriter writer(nullptr);
  for (const OperatorCase& c : kOperators) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GPSLibWriter::kNoFlushCallback, c.write(writer));
  }
  // These calls take data or long argument lists and cannot sit in the table, so they are checked
  // here, including null and zero-length inputs.
  const std::uint8_t bytes[] = {1, 2};
  const std::int16_t widths[] = {1};
  EXPECT_EQ(GPSLibWriter::kNoFlushCallback, writer.WriteString(nullptr));
  // 1e10f cannot be formatted, yet the missing callback is what the call is expected to report.
  EXPECT_EQ(GPSLibWriter::kNoFlushCallback, writer.WriteReal(1e10f));
  EXPECT_EQ(GPSLibWriter::kNoFlushCallback, writer.WriteHex(bytes, 2));
  EXPECT_EQ(GPSLibWriter::kNoFlushCallback, writer.WriteHex(bytes, 0));
  EXPECT_EQ(GPSLibWriter::kNoFlushCallback, writer.WriteHexString(bytes, 2));
  EXPECT_EQ(GPSLibWriter::kNoFlushCallback, writer.SetColorSpace(1, 1, bytes));
  EXPECT_EQ(GPSLibWriter::kNoFlushCallback, writer.BeginImage(1, 1, 1, 8, 0));
  EXPECT_EQ(GPSLibWriter::kNoFlushCallback, writer.BeginPattern(1, 1, 8));
  EXPECT_EQ(GPSLibWriter::kNoFlushCallback, writer.EndPattern(1, 1));
  EXPECT_EQ(GPSLibWriter::kNoFlushCallback, writer.XShow("a", 1, widths, 1));
  EXPECT_EQ(GPSLibWriter::kNoFlushCallback, writer.YShow("a", 1, widths, 1));
  EXPECT_EQ(GPSLibWriter::kNoFlushCallback, writer.XYShow("a", 1, widths, 1, widths, 1));
  EXPECT_EQ(GPSLibWriter::kNoFlushCallback, writer.DefineEncoding(629));
  EXPECT_EQ(GPSLibWriter::kNoFlushCallback,
            writer.SelectFont("Courier", 10.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 629));
  EXPECT_EQ(GPSLibWriter::kNoFlushCallback, writer.DocumentSetup(600, 600, 0, 0, 0, 1, 0, 0));
  EXPECT_EQ(GPSLibWriter::kNoFlushCallback, writer.PageSetup(612, 792, 0, "Plain", 0, 1));
  EXPECT_EQ(GPSLibWriter::kNoFlushCallback, writer.PageTrailer());
  EXPECT_EQ(GPSLibWriter::kNoFlushCallback, writer.DocumentTrailer());
  EXPECT_EQ(GPSLibWriter::kNoFlushCallback, writer.Flush());
  EXPECT_EQ(0u, writer.BufferedBytes());
}

// ---- Reals -------------------------------------------------------------------------------------

struct RealCase {
  // The float given to WriteReal.
  float value;
  // The text expected for it: at most four decimals, a leading "0" dropped for values between -1
  // and 1 but kept after a minus sign, and a trailing space.
  const char* text;
};

// 72.0f / 600.0f is 0.12 and 600 * 0.013888889 is 8.3333334; both are cut to four decimals, giving
// .1200 and 8.3333.
const RealCase kReals[] = {
    {0.12f, ".1200 "},  // 1199.99997 in double precision: the digits are computed in float
    {-0.12f, "-0.1200 "},
    {0.05f, ".0500 "},
    {2.0f, "2 "},
    {-2.5f, "-2.5000 "},
    {1.5f, "1.5000 "},
    {0.0f, "0 "},
    {-0.0f, "0 "},
    {0.00001f, "0 "},  // below the fourth decimal
    {-0.00001f, "0 "},
    {0.0001f, ".0001 "},
    {-3.0f, "-3 "},
    {2.99999f, "2.9999 "},  // truncated, not rounded (2.99998999 in float)
    {0.99999994f, ".9999 "},
    {72.0f / 600.0f, ".1200 "},
    {600.0f * 0.013888889f, "8.3333 "},
    {2147483520.0f, "2147483520 "},  // the largest float below 2^31
    {-2147483520.0f, "-2147483520 "},
};

// NaN, the infinities and any value at or beyond 2^31 in size, which has no integer part that fits
// 32 bits; each must write kRealError instead of digits.
const float kUnformattable[] = {
    std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    1e10f,
    2147483648.0f,
    -2147483648.0f,
};

// The text written in place of a number WriteReal cannot format.
constexpr char kRealError[] = "\r\n%% PSLIB error in converting GReal to asc\r\n";

// Shared by the plain test and the locale test, so the same expectations prove the output does not
// follow the C locale.
void ExpectRealTexts() {
  for (const RealCase& c : kReals) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.text, EmitPS([&](GPSLibWriter& w) { return w.WriteReal(c.value); }));
  }
  for (float value : kUnformattable) {
    SCOPED_TRACE(value);
    // The failure cases pass GPSLibWriter::kFormatFailed to EmitPS, which the ordinary cases leave
    // out.
    EXPECT_EQ(kRealError, EmitPS([&](GPSLibWriter& w) { return w.WriteReal(value); },
                                 GPSLibWriter::kFormatFailed));
  }
}

TEST(GPSLibWriterTest, WriteRealTruncatesToFourDecimalsInSinglePrecision) {
  ExpectRealTexts();
}

// ScopedLocale switches the process locale to one with a comma decimal separator for this test
// only.
TEST(GPSLibWriterTest, WriteRealIgnoresTheGlobalLocale) {
  vel::test::ScopedLocale locale = vel::test::ScopedLocale::CommaDecimal();
  if (!locale.Active()) {
    GTEST_SKIP() << "no comma-decimal locale; scripts/setup generates de_DE.UTF-8";
  }
  // snprintf follows the C locale, so "0,5" here shows the comma locale is in force while the
  // writer's texts are checked.
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  ASSERT_STREQ("0,5", probe);  // the locale is in force
  ExpectRealTexts();
}

// A failing number inside an operator does not end the operator: the error text takes the place of
// that argument and the remaining arguments and the operator still follow.
TEST(GPSLibWriterTest, AnUnformattableRealStillWritesTheRestOfTheOperator) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 3.0f * nan is still NaN; only the radius fails, so "1 2 " comes before the error and "0 90 arc
  // " after it.
  EXPECT_EQ(std::string("1 2 ") + kRealError + "0 90 arc ",
            EmitPS([&](GPSLibWriter& w) { return w.Arc(1, 2, 3.0f * nan, 0.0f, 90.0f); },
                   GPSLibWriter::kFormatFailed));
  // Scale with a first factor of 1e10f: the error text stands where the x factor would be, then
  // "-1 scale" follows.
  EXPECT_EQ(
      std::string(kRealError) + "-1 scale \r\n",
      EmitPS([](GPSLibWriter& w) { return w.Scale(1e10f, -1.0f); }, GPSLibWriter::kFormatFailed));
}

// ---- Hexadecimal data --------------------------------------------------------------------------

// The reference spelling: "%02X" per byte, CR LF after each 128 bytes and after the last part.
std::string HexLines(const std::vector<std::uint8_t>& bytes) {
  // Builds the expected text independently of the writer, one "%02X" pair per byte.
  std::string text;
  char digits[3];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    text += digits;
    // Breaks after every 128th byte and after the last byte; an empty input gives an empty string
    // with no CR LF.
    if (i % 128 == 127 || i + 1 == bytes.size()) {
      text += "\r\n";
    }
  }
  return text;
}

TEST(GPSLibWriterTest, WriteHexBreaksLinesAfter128Bytes) {
  // The counts cover empty input, one short of a line, a full line, one past it, whole lines and
  // many lines.
  for (std::size_t count : {0, 1, 127, 128, 129, 256, 1000, 20000}) {
    SCOPED_TRACE(count);
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
      bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    const std::string text = EmitPS([&](GPSLibWriter& w) {
      return w.WriteHex(bytes.data(), static_cast<std::uint32_t>(count));
    });
    EXPECT_EQ(HexLines(bytes), text);
    if (count == 128) {
      // 128 bytes give 256 digits and one CR LF: 258.
      EXPECT_EQ(258u, text.size());
    }
    if (count == 129) {
      // 129 bytes give a full line of 258, then 2 digits and a CR LF: 262.
      EXPECT_EQ(262u, text.size());
    }
  }
  const std::uint8_t bytes[] = {0x00, 0xAB, 0xFF};
  // WriteHexString wraps the same lines in angle brackets, so the closing ">" comes after the CR
  // LF.
  EXPECT_EQ("<00ABFF\r\n>", EmitPS([&](GPSLibWriter& w) { return w.WriteHexString(bytes, 3); }));
  // A null pointer gives an empty hex string "<>" even with a count of 5.
  EXPECT_EQ("<>", EmitPS([](GPSLibWriter& w) { return w.WriteHexString(nullptr, 5); }));
}

// ---- Colour spaces, images and patterns --------------------------------------------------------

TEST(GPSLibWriterTest, ColourSpaces) {
  // Two RGB entries, as a 1-bit depth needs: the highest index is 1 and the six bytes go out as
  // hex.
  const std::uint8_t rgb[] = {0x00, 0x00, 0x00, 0xFF, 0x80, 0x01};
  EXPECT_EQ("[/Indexed /DeviceRGB  1 <000000FF8001\r\n>] setcolorspace \r\n",
            EmitPS([&](GPSLibWriter& w) { return w.SetColorSpace(1, 1, rgb); }));
  // A 256-entry grey palette: highest index 255, and the 256 bytes break after 128 as HexLines
  // does.
  std::vector<std::uint8_t> grey(256);
  for (int i = 0; i < 256; ++i) {
    grey[i] = static_cast<std::uint8_t>(255 - i);
  }
  EXPECT_EQ("[/Indexed /DeviceGray  255 <" + HexLines(grey) + ">] setcolorspace \r\n",
            EmitPS([&](GPSLibWriter& w) { return w.SetColorSpace(0, 8, grey.data()); }));
  // Depth 8 with RGB and no palette gives the plain device space.
  EXPECT_EQ("/DeviceRGB setcolorspace ",
            EmitPS([](GPSLibWriter& w) { return w.SetColorSpace(1, 8, nullptr); }));
  // With a first argument of 2 and no palette the result is plain DeviceGray.
  EXPECT_EQ("/DeviceGray setcolorspace ",
            EmitPS([](GPSLibWriter& w) { return w.SetColorSpace(2, 1, nullptr); }));
  // A depth with no palette of its own: the palette is not read.
  EXPECT_EQ("/DeviceRGB setcolorspace ",
            EmitPS([&](GPSLibWriter& w) { return w.SetColorSpace(1, 24, rgb); }));
}

// Every header reads its samples from currentfile through ASCIIHexDecode, so the hex data has to
// follow in the same stream.
TEST(GPSLibWriterTest, ImageHeaders) {
  const char* tail = "/DataSource currentfile /ASCIIHexDecode filter >> image \r\n";
  // Three components give three Decode ranges; the ImageMatrix [w 0 0 -h 0 h] maps the first row
  // of samples to the top of the unit square.
  EXPECT_EQ(std::string("<< /ImageType 1 /Width 8 /Height 4 /BitsPerComponent 8 \r\n"
                        "/Decode [0 1 0 1 0 1] /ImageMatrix [8 0 0 -4 0 4] ") +
                tail,
            EmitPS([](GPSLibWriter& w) { return w.BeginImage(8, 4, 1, 8, 0); }));
  // A third argument of 0 gives a single component with one Decode range.
  EXPECT_EQ(std::string("<< /ImageType 1 /Width 3 /Height 2 /BitsPerComponent 8 \r\n"
                        "/Decode [0 1] /ImageMatrix [3 0 0 -2 0 2] ") +
                tail,
            EmitPS([](GPSLibWriter& w) { return w.BeginImage(3, 2, 0, 8, 0); }));
  // A last argument of 1 gives a Decode range of 0 to 2^bits - 1, here 0 15 for 4 bits, so samples
  // are palette indexes.
  EXPECT_EQ(std::string("<< /ImageType 1 /Width 16 /Height 1 /BitsPerComponent 4 \r\n"
                        "/Decode [0 15] /ImageMatrix [16 0 0 -1 0 1] ") +
                tail,
            EmitPS([](GPSLibWriter& w) { return w.BeginImage(16, 1, 1, 4, 1); }));
  // With 1 bit the index range and the component range are both [0 1].
  EXPECT_EQ(std::string("<< /ImageType 1 /Width 1 /Height 1 /BitsPerComponent 1 \r\n"
                        "/Decode [0 1] /ImageMatrix [1 0 0 -1 0 1] ") +
                tail,
            EmitPS([](GPSLibWriter& w) { return w.BeginImage(1, 1, 1, 1, 1); }));
}

// The pattern is a tiling pattern whose PaintProc draws the tile with colorimage, taking its
// samples from the hex between BeginPattern and EndPattern.
TEST(GPSLibWriterTest, PatternDefinition) {
  const std::uint8_t rows[] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  const std::string text = EmitPS([&](GPSLibWriter& w) {
    // The statuses are OR-ed, so any nonzero status from the three calls makes EmitPS see a
    // failure.
    std::int32_t status = w.BeginPattern(8, 8, 1);
    status |= w.WriteHex(rows, 8);
    return status | w.EndPattern(1, 3);
  });
  EXPECT_EQ(
      "<</PatternType 1 /PaintType 1 /TilingType 2 "
      "/BBox [0 0 8 8] /XStep 8 /YStep 8 "
      "/PaintProc { "
      "  begin gsave "
      "  0 8 translate "
      "  8 -8 scale "
      "  8 8 1"
      "  [8 0 0 -8 0 8] "
      "  < "
      "AA55AA55AA55AA55\r\n"
      "  > "
      "  false "
      "  3 "
      "  colorimage "
      "  grestore end "
      "} "
      ">> "
      "matrix "
      "makepattern "
      "/Patt3 exch def ",
      text);
  // EndPattern alone writes only the closing half of the procedure and the makepattern definition,
  // so it does not depend on a preceding BeginPattern.
  EXPECT_EQ("  >   false   1   colorimage   grestore end } >> matrix makepattern /Patt1 exch def ",
            EmitPS([](GPSLibWriter& w) { return w.EndPattern(0, 1); }));
}

// ---- Text --------------------------------------------------------------------------------------

struct EscapeCase {
  // Label for SCOPED_TRACE.
  const char* name;
  // The raw bytes; a std::string, so an embedded NUL is kept.
  std::string text;
  // The PostScript string literal expected for those bytes, parentheses included.
  const char* literal;
};

// Parentheses and backslashes escaped, control bytes and DEL in octal, everything else as is.
const EscapeCase kEscapes[] = {
    {"Plain", "Hello, world", "(Hello, world)"},
    {"CloseParenAndBackslash", "A)B\\", "(A\\)B\\\\)"},
    {"OpenParen", "(", "(\\()"},
    {"ControlBytes", "\x01\t\r\n\x1f\x7f", "(\\001\\011\\015\\012\\037\\177)"},
    {"EmbeddedNul", std::string("a\0b", 3), "(a\\000b)"},
    {"HighBytes", "\xe9\x80\xff", "(\xe9\x80\xff)"},
    {"Percent", "100%", "(100%)"},
    {"Empty", "", "()"},
};

// The same escaping is checked for the three shows and for the media type that PageSetup writes.
TEST(GPSLibWriterTest, ShowsAndTheMediaTypeEscapeTheirText) {
  const std::int16_t advances[] = {10};
  for (const EscapeCase& c : kEscapes) {
    SCOPED_TRACE(c.name);
    const auto length = static_cast<std::uint32_t>(c.text.size());
    const std::string literal = c.literal;
    const std::string x =
        EmitPS([&](GPSLibWriter& w) { return w.XShow(c.text.data(), length, advances, 1); });
    // The literal is followed directly by the advance array's opening bracket.
    EXPECT_EQ(literal + "[", x.substr(0, literal.size() + 1));
    EXPECT_EQ("] xshow\r\n", x.substr(x.size() - 9));
    const std::string y =
        EmitPS([&](GPSLibWriter& w) { return w.YShow(c.text.data(), length, advances, 1); });
    EXPECT_EQ(literal + "[", y.substr(0, literal.size() + 1));
    const std::string xy = EmitPS(
        [&](GPSLibWriter& w) { return w.XYShow(c.text.data(), length, advances, 1, advances, 1); });
    // XYShow with one x and one y advance writes them as the pair "10 10".
    EXPECT_EQ(literal + "[10 10 ", xy.substr(0, literal.size() + 7));
    // PageSetup takes a C string, so texts that are empty or hold a NUL are left out of the media
    // type check.
    if (!c.text.empty() && c.text.find('\0') == std::string::npos) {
      const std::string page = EmitPS([&](GPSLibWriter& w) {
        return w.DocumentSetup(600, 600, 0, 0, 0, 1, 0, 0) |
               w.PageSetup(612, 792, 0, c.text.c_str(), 0, 1);
      });
      EXPECT_NE(std::string::npos, page.find(" /MediaType " + literal + " /ManualFeed")) << page;
    }
  }
}

// Shows take a byte count and advance arrays with their own counts; the expected texts show how
// the two are reconciled.
TEST(GPSLibWriterTest, ShowsWriteExactlyLengthBytesAndAnAdvanceForEach) {
  const std::int16_t xs[] = {1, 2, 3};
  const std::int16_t ys[] = {4};
  // The length counts, not a terminator: "abc" cut to 2.
  EXPECT_EQ("(ab)[1 2 ] xshow\r\n",
            EmitPS([&](GPSLibWriter& w) { return w.XShow("abc", 2, xs, 2); }));
  // More advances than bytes are all written; fewer are made up with 0, which the show needs.
  EXPECT_EQ("(a)[1 2 3 ] yshow\r\n",
            EmitPS([&](GPSLibWriter& w) { return w.YShow("a", 1, xs, 3); }));
  // Three bytes with one advance: the missing two are written as 0.
  EXPECT_EQ("(abc)[1 0 0 ] xshow\r\n",
            EmitPS([&](GPSLibWriter& w) { return w.XShow("abc", 3, xs, 1); }));
  // A null advance array counts as no advances, whatever count is passed; each byte gets a 0.
  EXPECT_EQ("(ab)[0 0 ] xshow\r\n",
            EmitPS([](GPSLibWriter& w) { return w.XShow("ab", 2, nullptr, 7); }));
  // Pairs run to the longest of the arrays and the text; missing values are 0.
  EXPECT_EQ("(abc)[1 4 2 0 3 0 ] xyshow\r\n",
            EmitPS([&](GPSLibWriter& w) { return w.XYShow("abc", 3, xs, 3, ys, 1); }));
  EXPECT_EQ("(ab)[0 4 0 0 ] xyshow\r\n",
            EmitPS([&](GPSLibWriter& w) { return w.XYShow("ab", 2, nullptr, 3, ys, 1); }));
  // Null text is shown as an empty string with an empty advance array.
  EXPECT_EQ("()[] xshow\r\n",
            EmitPS([](GPSLibWriter& w) { return w.XShow(nullptr, 4, nullptr, 0); }));
}

// A text whose advances fit a byte goes as the procedure set's packed shows: X with one byte an
// advance until a font is selected; then Y with base-3 differences from the font's advance table
// (defined on the font's first text, each code's first advance added to it), and X again where a
// difference is beyond one.
TEST(GPSLibWriterTest, PackedShowsUseTheFontsAdvanceTableWhereTheDifferencesAreSmall) {
  // Advances for "Hello"; the two 'l' codes share 25, so the table takes one entry for code 108.
  const std::int16_t first[] = {60, 55, 25, 25, 60};
  // Each value is within one of the table entry for its code, so this text can go as Y.
  const std::int16_t close[] = {61, 54, 25, 26, 60};
  // 70 against the table's 60 for 'H' is ten apart, so this text falls back to X.
  const std::int16_t far[] = {70, 55, 25, 25, 60};
  const std::string shows = EmitPS([&](GPSLibWriter& w) {
    // Before the first SelectBitmapFont there is no table, so the first show must use X.
    return w.ShowPacked(1, 2, "Hello", 5, first) | w.SelectBitmapFont("F") |
           w.ShowPacked(1, 2, "Hello", 5, first) | w.ShowPacked(1, 2, "Hello", 5, close) |
           w.ShowPacked(1, 2, "Hello", 5, far) | w.SelectBitmapFont("G") |
           w.ShowPacked(1, 2, "o", 1, first) | w.SelectBitmapFont("F") |
           w.ShowPacked(1, 2, "o", 1, first);
  });
  // "/F BS" selects the font; the table W0 is defined on F's first text with "code advance A"
  // entries and named AW for the Y shows.
  EXPECT_EQ(
      "1 2 (Hello)(\\\\W99\\\\)X\r\n"
      "/F BS\r\n"
      "/W0 256 array def /AW W0 def 72 60 A 101 55 A 108 25 A 111 60 A "
      "1 2 (Hello)(R+)Y\r\n"
      // Differences +1 -1 0 +1 and 0: digits 2 0 1 2 and 1.
      "1 2 (Hello)(k+)Y\r\n"
      "1 2 (Hello)(fW99\\\\)X\r\n"
      "/G BS\r\n"
      "/W1 256 array def /AW W1 def 111 60 A 1 2 (o)(+)Y\r\n"
      "/F BS\r\n"
      "/AW W0 def 1 2 (o)(+)Y\r\n",
      shows);
  // PackableAdvances accepts advances from 0 to kLargestPackedAdvance; a negative value, one
  // beyond that limit or an empty array rules the text out.
  EXPECT_TRUE(GPSLibWriter::PackableAdvances(first, 5));
  const std::int16_t negative[] = {3, -1};
  const std::int16_t large[] = {GPSLibWriter::kLargestPackedAdvance + 1};
  EXPECT_FALSE(GPSLibWriter::PackableAdvances(negative, 2));
  EXPECT_FALSE(GPSLibWriter::PackableAdvances(large, 1));
  EXPECT_FALSE(GPSLibWriter::PackableAdvances(nullptr, 0));
}

// A brush or pen procedure goes out only when it differs from the last one of its name; a
// document's setup, whose default paint replaces both, makes the next ones go out again.
TEST(GPSLibWriterTest, ABrushOrPenDefinitionIsWrittenOnlyWhenItChanges) {
  // Each call goes through the whole begin, colour, end sequence; the writer compares the finished
  // procedure with the last one of the same name.
  const auto brush = [](GPSLibWriter& w, float red) {
    return w.BeginBrush() | w.SetRGBColor(red, 0.0f, 0.0f) | w.EndDefinition();
  };
  const auto pen = [](GPSLibWriter& w, float width) {
    return w.BeginPen() | w.SetLineWidth(width) | w.EndDefinition();
  };
  const std::string text = EmitPS([&](GPSLibWriter& w) {
    // Sequence: red brush and pen 2 are written, their repeats are not; brush 0.5 and pen 3 are
    // new; the second brush 0.5 is skipped; after DocumentSetup both go out again.
    return brush(w, 1.0f) | pen(w, 2.0f) | brush(w, 1.0f) | pen(w, 2.0f) | brush(w, 0.5f) |
           pen(w, 3.0f) | brush(w, 0.5f) | w.DocumentSetup(600, 600, 0, 0, 0, 1, 0, 0) |
           brush(w, 0.5f) | pen(w, 3.0f);
  });
  // Counts overlapping occurrences too, since the search restarts one byte after each hit.
  const auto count = [&text](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
      ++n;
    }
    return n;
  };
  EXPECT_EQ(1u, count("/brush { 1 0 0 r\r\n} def "));
  EXPECT_EQ(1u, count("/Pen { 2 sl } def "));
  // Brush 0.5 appears twice, once before the setup and once after it, even though nothing changed
  // between the requests.
  EXPECT_EQ(2u, count("/brush { .5000 0 0 r\r\n} def "));
  EXPECT_EQ(2u, count("/Pen { 3 sl } def "));
  // The second pair of definitions follows the setup's default paint.
  EXPECT_LT(text.find("/brush { 0 setgray } def"), text.rfind("/brush { .5000"));
}

// A SelectFont call with the font name fixed at Times-Roman.
struct FontCase {
  const char* name;
  // Size, two shear terms, x and y scale, and the rotation angle in degrees.
  float size, shear_a, shear_b, scale_x, scale_y, angle;
  // Chooses the SymbolEcoding vector the font is reencoded with.
  std::int16_t symbol_set;
  // The expected reencode line and the font matrix line.
  const char* text;
};

// In RotatedAndSheared the x scale 1.5 times size 10 gives 15, the shear .31623 is cut to .3162,
// and a nonzero angle adds the rotate and concatmatrix step.
const FontCase kFonts[] = {
    {"Upright", 12.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 629,
     "SymbolEcoding629  /_Times-Roman /Times-Roman reencode\r\n"
     "[ 12 0 0 12  neg 0 0 ]  /_Times-Roman MF\r\n"},
    {"NegativeZeroAngle", 12.0f, 0.0f, 0.0f, 1.0f, 1.0f, -0.0f, 293,
     "SymbolEcoding293  /_Times-Roman /Times-Roman reencode\r\n"
     "[ 12 0 0 12  neg 0 0 ]  /_Times-Roman MF\r\n"},
    {"RotatedAndSheared", 10.0f, 0.31623f, 0.0f, 1.5f, 1.0f, 30.0f, 621,
     "SymbolEcoding621  /_Times-Roman /Times-Roman reencode\r\n"
     "[ 15 0 .3162 10  neg 0 0 ] 30  neg [0 0 0 0 0 0] rotate  [0 0 0 0 0 0] concatmatrix "
     " /_Times-Roman MF\r\n"},
    // A size of 0 gives 0.000001 x 1; four decimals would print 0 and a singular matrix.
    {"SizeZero", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 629,
     "SymbolEcoding629  /_Times-Roman /Times-Roman reencode\r\n"
     "[ .0001 0 0 .0001  neg 0 0 ]  /_Times-Roman MF\r\n"},
    {"ScaleZeroAndTiny", 12.0f, 0.0f, 0.0f, -1.0f, 0.000002f, 0.0f, 629,
     "SymbolEcoding629  /_Times-Roman /Times-Roman reencode\r\n"
     "[ .0001 0 0 .0001  neg 0 0 ]  /_Times-Roman MF\r\n"},
};

// Each case runs on a fresh writer, so the reencode line is written every time.
TEST(GPSLibWriterTest, SelectFont) {
  for (const FontCase& c : kFonts) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text, EmitPS([&](GPSLibWriter& w) {
                return w.SelectFont("Times-Roman", c.size, c.shear_a, c.shear_b, c.scale_x,
                                    c.scale_y, c.angle, c.symbol_set);
              }));
  }
}

// ---- Encoding vectors --------------------------------------------------------------------------

struct Vector {
  // Filled from the text before "\r\n[".
  std::string name;                // the line before the array
  std::vector<std::string> items;  // the array's entries: names with their slash, or numbers
  // The whole text DefineEncoding wrote.
  std::string text;
};

// Splits a definition into its name and its whitespace-separated array items.
Vector DefinedVector(std::int16_t symbol_set) {
  Vector vector;
  vector.text = EmitPS([&](GPSLibWriter& w) { return w.DefineEncoding(symbol_set); });
  const std::size_t open = vector.text.find("\r\n[");
  const std::size_t close = vector.text.rfind("]def\r\n");
  EXPECT_NE(std::string::npos, open);
  // "]def\r\n" is six bytes; finding it exactly there means it ends the text and nothing follows.
  EXPECT_EQ(vector.text.size() - 6, close);
  vector.name = vector.text.substr(0, open);
  // open + 3 skips the CR LF and the "[" so the first item is the first entry.
  std::istringstream items(vector.text.substr(open + 3, close - open - 3));
  for (std::string item; items >> item;) {
    vector.items.push_back(item);
  }
  return vector;
}

// One entry of a vector that must hold a given name.
struct PinnedCode {
  std::int16_t symbol_set;
  int code;
  const char* name;
};

// For set 629 the code is offset by one when read, because that vector's items begin with a
// leading "0".
const PinnedCode kPinned[] = {
    {293, 0x1F, "/.notdef"},       {293, 0x41, "/A"},
    {293, 0x80, "/Euro"},          {293, 0xA3, "/Lslash"},
    {293, 0xD5, "/Ohungarumlaut"}, {293, 0xFF, "/dotaccent"},
    {180, 0xD0, "/Gbreve"},        {180, 0xDD, "/Idotaccent"},
    {180, 0xFE, "/scedilla"},      {180, 0x81, "/.notdef"},
    {620, 0xC0, "/Aogonek"},       {620, 0xA1, "/.notdef"},
    {620, 0xFF, "/dotaccent"},     {629, 0x80, "/Euro"},
    {629, 0xA0, "/space"},         {629, 0xE9, "/eacute"},
    {629, 0x81, "/.notdef"},       {629, 0x7F, "/.notdef"},
    {621, 0x41, "/Alpha"},         {621, 0x7B, "/braceleft"},
    {621, 0x7C, "/bar"},           {621, 0xA0, "/Euro"},
    {621, 0xFF, "/.notdef"},
};

// Each vector needs 256 names starting with a slash and holding no delimiter after it; set 629 has
// one extra leading item.
TEST(GPSLibWriterTest, EncodingVectorsHold256NamesWithTheirPinnedCodes) {
  for (std::int16_t set : {293, 180, 620, 621, 629}) {
    SCOPED_TRACE(set);
    const Vector vector = DefinedVector(set);
    EXPECT_EQ("/SymbolEcoding" + std::to_string(set), vector.name);
    const std::size_t first = set == 629 ? 1 : 0;
    ASSERT_EQ(256 + first, vector.items.size());
    for (std::size_t i = first; i < vector.items.size(); ++i) {
      const std::string& item = vector.items[i];
      ASSERT_EQ('/', item[0]) << item;
      EXPECT_EQ(std::string::npos, item.find_first_of("()<>[]{}/%", 1)) << item;
    }
    // Codes 0 to 31 are /.notdef in every vector but 629's, which puts accents there.
    for (int code = 0; code < 32 && set != 629; ++code) {
      EXPECT_EQ("/.notdef", vector.items[code]) << code;
    }
    // Lines stay short, as DSC asks.
    std::istringstream lines(vector.text);
    // getline splits at LF, so each line measured still carries its CR; under 255 keeps it within
    // the DSC line limit.
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LT(line.size(), 255u);
    }
  }
  for (const PinnedCode& pin : kPinned) {
    const Vector vector = DefinedVector(pin.symbol_set);
    const std::size_t first = pin.symbol_set == 629 ? 1 : 0;
    EXPECT_EQ(pin.name, vector.items[first + pin.code])
        << pin.symbol_set << " code 0x" << std::hex << pin.code;
  }
}

// The items are offset by one because items[0] holds "0".
TEST(GPSLibWriterTest, WesternVectorOpensWithZeroAndTheAccents) {
  const Vector vector = DefinedVector(629);
  const char* const accents[] = {
      "/grave",    "/acute", "/circumflex", "/tilde",        "/macron", "/breve",  "/dotaccent",
      "/dieresis", "/ring",  "/cedilla",    "/hungarumlaut", "/ogonek", "/caron",  "/dotlessi",
      "/fi",       "/fl",    "/Lslash",     "/lslash",       "/Zcaron", "/zcaron", "/minus"};
  ASSERT_EQ("0", vector.items[0]);
  // Codes 0 to 20 hold the accents in this order, and 21 to 31 are /.notdef.
  for (int code = 0; code < 21; ++code) {
    EXPECT_EQ(accents[code], vector.items[1 + code]);
  }
  for (int code = 21; code < 32; ++code) {
    EXPECT_EQ("/.notdef", vector.items[1 + code]);
  }
}

// The names are listed from code 32, so the loop compares items[32] onwards.
TEST(GPSLibWriterTest, SymbolVectorBeginsWithTheStandardSymbolNames) {
  // The Symbol font's encoding from .notdef at 0 to braceleft at 123.
  const char* const from32 =
      "/space /exclam /universal /numbersign /existential /percent /ampersand /suchthat "
      "/parenleft /parenright /asteriskmath /plus /comma /minus /period /slash /zero /one /two "
      "/three /four /five /six /seven /eight /nine /colon /semicolon /less /equal /greater "
      "/question /congruent /Alpha /Beta /Chi /Delta /Epsilon /Phi /Gamma /Eta /Iota /theta1 "
      "/Kappa /Lambda /Mu /Nu /Omicron /Pi /Theta /Rho /Sigma /Tau /Upsilon /sigma1 /Omega /Xi "
      "/Psi /Zeta /bracketleft /therefore /bracketright /perpendicular /underscore /radicalex "
      "/alpha /beta /chi /delta /epsilon /phi /gamma /eta /iota /phi1 /kappa /lambda /mu /nu "
      "/omicron /pi /theta /rho /sigma /tau /upsilon /omega1 /omega /xi /psi /zeta /braceleft";
  const Vector vector = DefinedVector(621);
  std::istringstream expected(from32);
  int code = 32;
  for (std::string name; expected >> name; ++code) {
    EXPECT_EQ(name, vector.items[code]) << code;
  }
  // 92 names from code 32 leave the counter at 124, so the list ended at braceleft.
  EXPECT_EQ(124, code);
}

TEST(GPSLibWriterTest, OtherSymbolSetsShareAVector) {
  // Comparing from "\r\n[" drops the name line, so vectors are compared by contents only.
  auto body = [](std::int16_t set) {
    const Vector vector = DefinedVector(set);
    return vector.text.substr(vector.text.find("\r\n["));
  };
  // These sets write their own name but the same array as 620.
  for (std::int16_t set : {295, 296, 310}) {
    EXPECT_EQ(body(620), body(set)) << set;
    EXPECT_EQ("/SymbolEcoding" + std::to_string(set), DefinedVector(set).name);
  }
  // Sets with no vector of their own, including 0 and negative numbers, get 629's array.
  for (std::int16_t set : {0, 1, 2, 306, 628, -1}) {
    EXPECT_EQ(body(629), body(set)) << set;
  }
  EXPECT_NE(body(293), body(629));
}

// ---- Buffer ------------------------------------------------------------------------------------

TEST(GPSLibWriterTest, TextsWaitInTheBufferUntilItFillsOrIsFlushed) {
  // PSTestSink records all text and the size of each handoff in runs.
  PSTestSink sink;
  GPSLibWriter writer(&sink);
  ASSERT_EQ(0, writer.NewPath());
  ASSERT_EQ(0, writer.MoveTo(1, 2));
  EXPECT_TRUE(sink.runs.empty());
  // "n " is 2 bytes and "1 2 M " is 6, giving 8.
  EXPECT_EQ(8u, writer.BufferedBytes());
  ASSERT_EQ(0, writer.Flush());
  // Flush hands over everything held as a single run.
  EXPECT_EQ("n 1 2 M ", sink.text);
  EXPECT_EQ(std::vector<std::uint32_t>{8}, sink.runs);
  // An empty buffer is not handed on.
  ASSERT_EQ(0, writer.Flush());
  EXPECT_EQ(1u, sink.runs.size());
}

// The expected text is built alongside the writes, so the sink must match it exactly after the
// final Flush.
TEST(GPSLibWriterTest, ALargeDocumentReachesTheCallbackInFullBuffers) {
  PSTestSink sink;
  GPSLibWriter writer(&sink);
  std::string expected;
  // Operators of every size, a long text and hex data, until about 100 KB are written.
  std::vector<std::uint8_t> image(3000);
  for (std::size_t i = 0; i < image.size(); ++i) {
    image[i] = static_cast<std::uint8_t>(i);
  }
  const std::string long_text(9000, 'x');
  // The hex length round * 97 % 3000 changes every round, and round 0 writes no hex, so the buffer
  // fills at uneven places.
  for (int round = 0; expected.size() < 100 * 1024; ++round) {
    const auto n = static_cast<std::int16_t>(round);
    ASSERT_EQ(0, writer.MoveTo(n, -n));
    expected += std::to_string(n) + " " + std::to_string(-n) + " M ";
    ASSERT_EQ(0, writer.SetRGBColor(0.5f, 0.25f, 1.0f));
    expected += ".5000 .2500 1 r\r\n";
    ASSERT_EQ(0, writer.WriteHex(image.data(), static_cast<std::uint32_t>(round * 97 % 3000)));
    expected +=
        HexLines(std::vector<std::uint8_t>(image.begin(), image.begin() + round * 97 % 3000));
    // A 9000-byte text every tenth round, starting at round 0, checks writes that cross a buffer
    // boundary.
    if (round % 10 == 0) {
      ASSERT_EQ(0, writer.WriteString(long_text.c_str()));
      expected += long_text;
    }
  }
  ASSERT_EQ(0, writer.Flush());
  EXPECT_EQ(expected, sink.text);
  // The full buffers needed, rounded up, plus one for the partial buffer at the final Flush.
  const std::size_t most =
      (expected.size() + GPSLibWriter::kBufferSize - 1) / GPSLibWriter::kBufferSize + 1;
  EXPECT_LE(sink.runs.size(), most);
  // Every run but the last must be a full buffer, so the callback never gets a part-filled buffer
  // mid-document.
  for (std::size_t i = 0; i + 1 < sink.runs.size(); ++i) {
    EXPECT_EQ(GPSLibWriter::kBufferSize, sink.runs[i]) << i;
  }
}

}  // namespace
