// The PostScript emitter: downloaded bitmap fonts (Type 3).
//
// A font reads:
//   /<name> 8 dict dup begin /FontType 3 def /FontMatrix [1 0 0 1 0 0] def
//   /FontBBox [0 0 0 0] def /Encoding 256 array def 0 1 255 {Encoding exch /.notdef put} for
//   /Procs 256 array def 0 1 255 {Procs exch {0 0 setcharwidth} put} for
//   /BuildChar {exch /Procs get exch get exec} bind def end definefont pop
// and a glyph:
//   /<name> findfont /Procs get <code> {0 0 <l> <b> <r> <t> setcachedevice
//   <w> <h> true [1 0 0 -1 <-left> <top>] {<rows>} imagemask} put
// with one "w h true [...] {...} imagemask" a band when the rows exceed one string.
#include <algorithm>

#include "framework/output/postscript/GPSLibWriter.h"
#include "framework/output/postscript/GPSLibWriterInternal.h"

using vel::ps::FirstFailure;

namespace {

// The longest PostScript string: a band's rows never exceed it.
constexpr std::int64_t kMaxString = 65535;

}  // namespace

std::int32_t GPSLibWriter::DefineBitmapFont(const char* name) {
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
  status += Append("[1 0 0 -1 0 0] /");
  status += Append(name);
  status += Append(" MF\r\n");
  return status.Status();
}
