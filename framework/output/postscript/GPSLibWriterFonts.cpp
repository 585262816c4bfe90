// The PostScript emitter: downloaded bitmap fonts (Type 3) and TrueType outline fonts (Type 42).
//
// A font reads:
//   /<name> 8 dict dup begin /FontType 3 def /FontMatrix [1 0 0 1 0 0] def
//   /FontBBox [0 0 0 0] def /Encoding 256 array def 0 1 255 {Encoding exch /.notdef put} for
//   /Procs 256 array def 0 1 255 {Procs exch {0 0 setcharwidth} put} for
//   /BuildChar {exch /Procs get exch get exec} bind def end definefont pop
// and a glyph:
//   /<name> findfont /Procs get <code> {0 0 <l> <b> <r> <t> setcachedevice
//   <w> <h> true [1 0 0 -1 <-left> <top>] {<rows>} imagemask} put
// with one "w h true [...] {...} imagemask" a band when the rows exceed one string. From Level 2
// a glyph whose rows fit one string is instead
//   /<name> <code> <w> <h> <left> <top> <~<coded rows>~> BF
// (BL, BR for LZW and RunLength, BN for rows sent as they are), which make the same procedure
// with the decoded rows in it; in a coded page body, "(<rows>) BN" with the rows' bytes as they
// are.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/output/postscript/PSDataFilters.h"

#include "framework/output/postscript/GPSLibWriter.h"
#include "framework/output/postscript/GPSLibWriterInternal.h"

using vel::ps::FirstFailure;

namespace {

// The longest PostScript string: a band's rows never exceed it.
constexpr std::int64_t kMaxString = 65535;

}  // namespace

std::int32_t GPSLibWriter::DefineBitmapFont(const char* name) {
  NoteFont(supplied_fonts_, name);
  FirstFailure status;
  status += Append("/");
  status += Append(name);
  status += Append(
      " 8 dict dup begin /FontType 3 def /FontMatrix [1 0 0 1 0 0] def /FontBBox [0 0 0 0] def\r\n"
      "/Encoding 256 array def 0 1 255 {Encoding exch /.notdef put} for\r\n"
      "/Procs 256 array def 0 1 255 {Procs exch {0 0 setcharwidth} put} for\r\n"
      "/BuildChar {exch /Procs get exch get exec} bind def end definefont pop\r\n");
  return status.Status();
}

std::int32_t GPSLibWriter::AddBitmapGlyph(const char* name,
                                          std::uint8_t code,
                                          std::int32_t width,
                                          std::int32_t height,
                                          std::int32_t left,
                                          std::int32_t top,
                                          const std::uint8_t* rows,
                                          std::int32_t pitch) {
  const std::int64_t row_bytes = (static_cast<std::int64_t>(width) + 7) / 8;
  if (width <= 0 || height <= 0 || rows == nullptr || pitch < row_bytes || row_bytes > kMaxString) {
    return kOk;
  }
  FirstFailure status;
  if (language_level_ >= 2 && row_bytes * height <= kMaxString) {
    // From Level 2 the rows travel coded and BF (BL, BR, BN) decodes them into the one string
    // that the glyph's procedure paints: a fraction of the hexadecimal rows' bytes. In a coded
    // page body they go as they are (BN), and the body's coding codes them with the rest.
    std::vector<std::uint8_t> packed;
    packed.reserve(static_cast<std::size_t>(row_bytes * height));
    for (std::int32_t row = 0; row < height; ++row) {
      const std::uint8_t* start = rows + static_cast<std::int64_t>(row) * pitch;
      packed.insert(packed.end(), start, start + row_bytes);
    }
    status += Append("/");
    status += Append(name);
    status += Append(" ");
    status += WriteInt(code);
    status += WriteInt(width);
    status += WriteInt(height);
    status += WriteInt(left);
    status += WriteInt(top);
    if (CodingBody()) {
      status += WriteDataString(packed.data(), static_cast<std::uint32_t>(packed.size()));
      status += Append(" BN\r\n");
      return status.Status();
    }
    std::vector<std::uint8_t> coded;
    const vel::ps::PSDataFilter filter =
        vel::ps::ChooseAndEncode(language_level_, 1, packed.data(), packed.size(), coded);
    std::string text;
    vel::ps::ASCII85Encode(coded.data(), coded.size(), text);
    status += Append(text.size() > 60 ? "<~\r\n" : "<~");
    status += Append(text.data(), static_cast<std::uint32_t>(text.size()));
    switch (filter) {
      case vel::ps::PSDataFilter::kFlate:
        status += Append(" BF\r\n");
        break;
      case vel::ps::PSDataFilter::kLZW:
        status += Append(" BL\r\n");
        break;
      case vel::ps::PSDataFilter::kRunLength:
        status += Append(" BR\r\n");
        break;
      case vel::ps::PSDataFilter::kNone:
        status += Append(" BN\r\n");
        break;
    }
    return status.Status();
  }
  status += Append("/");
  status += Append(name);
  status += Append(" findfont /Procs get ");
  status += WriteInt(code);
  status += Append("{0 0 ");
  status += WriteInt(left);
  status += WriteInt(top - height);
  status += WriteInt(left + width);
  status += WriteInt(top);
  status += Append("setcachedevice\r\n");
  const auto band_rows =
      static_cast<std::int32_t>(std::min<std::int64_t>(height, kMaxString / row_bytes));
  for (std::int32_t first = 0; first < height; first += band_rows) {
    const std::int32_t count = std::min(band_rows, height - first);
    status += WriteInt(width);
    status += WriteInt(count);
    status += Append("true [1 0 0 -1 ");
    status += WriteInt(-left);
    status += WriteInt(top - first);
    status += Append("] {<\r\n");
    for (std::int32_t row = first; row < first + count; ++row) {
      status += WriteHexLines(rows + static_cast<std::int64_t>(row) * pitch,
                              static_cast<std::uint32_t>(row_bytes));
    }
    status += Append(">} imagemask\r\n");
  }
  status += Append("} put\r\n");
  return status.Status();
}

std::int32_t GPSLibWriter::SelectBitmapFont(const char* name) {
  FirstFailure status;
  NoteFontSelection("", name, {});
  status += Append("/");
  status += Append(name);
  status += Append(" BS\r\n");
  return status.Status();
}

// ---------------------------------------------------------------------------------------------
// Type 42 fonts

namespace {

// The bytes, and one zero byte after them when `pad`, as a data string.
std::int32_t WritePaddedString(GPSLibWriter& w,
                               const std::uint8_t* data,
                               std::uint32_t size,
                               bool pad) {
  if (!pad) {
    return w.WriteDataString(data, size);
  }
  std::vector<std::uint8_t> padded(data, data + size);
  padded.push_back(0);
  return w.WriteDataString(padded.data(), static_cast<std::uint32_t>(padded.size()));
}

}  // namespace

std::int32_t GPSLibWriter::DefineType42Font(const char* name,
                                            const float bbox[4],
                                            const std::vector<std::vector<std::uint8_t>>& sfnts) {
  NoteFont(supplied_fonts_, name);
  FirstFailure status;
  status += Append("/");
  status += Append(name);
  status += Append(
      " 10 dict dup begin /FontType 42 def /FontMatrix [1 0 0 1 0 0] def /PaintType 0 def\r\n"
      "/FontBBox [");
  for (int i = 0; i < 4; ++i) {
    status += WriteReal(bbox[i]);
  }
  status += Append(
      "] def /Encoding 256 array def 0 1 255 {Encoding exch /.notdef put} for\r\n"
      "/CharStrings 64 dict dup begin /.notdef 0 def end def /GlyphDirectory 64 dict def\r\n"
      "/sfnts [\r\n");
  for (const auto& string : sfnts) {
    status +=
        WritePaddedString(*this, string.data(), static_cast<std::uint32_t>(string.size()), true);
    status += Append("\r\n");
  }
  status += Append("] def end definefont pop\r\n");
  return status.Status();
}

std::int32_t GPSLibWriter::DefineType42Part(const char* name, const char* base) {
  NoteFont(supplied_fonts_, name);
  FirstFailure status;
  status += Append("/");
  status += Append(name);
  status += Append(" /");
  status += Append(base);
  status += Append(
      " findfont dup length dict copy dup /FID undef\r\n"
      "dup /Encoding 256 array 0 1 255 {1 index exch /.notdef put} for put definefont pop\r\n");
  return status.Status();
}

std::int32_t GPSLibWriter::AddType42Glyph(const char* base,
                                          std::uint16_t glyph,
                                          const std::uint8_t* data,
                                          std::uint32_t size) {
  if (size > kMaxString || (data == nullptr && size != 0)) {
    size = 0;
  }
  FirstFailure status;
  status += Append("/");
  status += Append(base);
  status += Append(" findfont dup /GlyphDirectory get ");
  status += WriteInt(glyph);
  if (size == 0) {
    status += Append("()");
  } else {
    status += WritePaddedString(*this, data, size, false);
  }
  status += Append(" put /CharStrings get /g");
  status += AppendInt(glyph);
  status += Append(" ");
  status += WriteInt(glyph);
  status += Append("put\r\n");
  return status.Status();
}

std::int32_t GPSLibWriter::SetType42Code(const char* name, std::uint8_t code,
                                         std::uint16_t glyph) {
  FirstFailure status;
  status += Append("/");
  status += Append(name);
  status += Append(" findfont /Encoding get ");
  status += WriteInt(code);
  status += Append("/g");
  status += AppendInt(glyph);
  status += Append(" put\r\n");
  return status.Status();
}
