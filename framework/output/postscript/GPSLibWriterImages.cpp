// The PostScript emitter's coded images: images whose samples travel through a decode filter as
// ASCII85 text, and image data kept in the printer's memory and drawn by reference.
//
// A kept image, for 70000 coded bytes:
//   /Img3 currentfile /ASCII85Decode filter { [ 1 index 65535 string readstring pop
//   2 index 4465 string readstring pop () ] exch flushfile } exec
//   <ASCII85 text>~>
//   def
// The procedure runs before the text is scanned: each readstring takes its part of the decoded
// bytes, and flushfile reads the filter to its end ("~>"), so the scanner goes on after it. A
// drawing of it reads the strings in turn through a procedure, the decode filter over that:
//   /IX 0 def << ... /DataSource { Img3 IX get /IX IX 1 add def } /FlateDecode filter >> image
// The empty string last ends the filter's data.
#include <cstdint>
#include <cstring>

#include "framework/output/postscript/GPSLibWriter.h"
#include "framework/output/postscript/GPSLibWriterInternal.h"

namespace {

using vel::ps::FirstFailure;

// The longest PostScript string.
constexpr std::uint32_t kMaxString = 65535;

}  // namespace

std::int32_t GPSLibWriter::AppendFilter(const char* filter) {
  if (filter == nullptr || filter[0] == '\0') {
    return 0;
  }
  FirstFailure status;
  // A name alone, or a parameters dictionary before the name.
  if (filter[0] != '<') {
    status += Append("/");
  }
  status += Append(filter);
  status += Append(" filter ");
  return status.Status();
}

std::int32_t GPSLibWriter::BeginCodedImage(std::int32_t width,
                                           std::int32_t height,
                                           std::int32_t colour,
                                           std::int32_t bits_per_component,
                                           std::int32_t indexed,
                                           const char* filter) {
  FirstFailure status;
  status += WriteImageDictionary(width, height, colour, bits_per_component, indexed);
  status += Append("/DataSource currentfile /ASCII85Decode filter ");
  status += AppendFilter(filter);
  status += Append(">> image\r\n");
  return status.Status();
}

std::int32_t GPSLibWriter::BeginCodedMask(std::int32_t width,
                                          std::int32_t height,
                                          bool paint_ones,
                                          const char* filter) {
  FirstFailure status;
  status += Append("<< /ImageType 1 /Width ");
  status += WriteInt(width);
  status += Append("/Height ");
  status += WriteInt(height);
  status += Append("/BitsPerComponent 1\r\n/Decode ");
  status += Append(paint_ones ? "[1 0]" : "[0 1]");
  status += Append(" /ImageMatrix [");
  status += AppendInt(width);
  status += Append(" 0 0 ");
  status += AppendInt(-height);
  status += Append(" 0 ");
  status += AppendInt(height);
  status += Append("] /DataSource currentfile /ASCII85Decode filter ");
  status += AppendFilter(filter);
  status += Append(">> imagemask\r\n");
  return status.Status();
}

std::int32_t GPSLibWriter::WriteASCII85(const char* text, std::uint32_t length) {
  FirstFailure status;
  status += Append(text, length);
  status += Append("\r\n");
  return status.Status();
}

std::int32_t GPSLibWriter::DefineImageData(std::int32_t number,
                                           std::uint32_t coded_length,
                                           const char* text,
                                           std::uint32_t length) {
  FirstFailure status;
  status += Append("/Img");
  status += AppendInt(number);
  status += Append(" currentfile /ASCII85Decode filter { [");
  std::uint32_t left = coded_length;
  for (std::int32_t part = 1; left > 0; ++part) {
    const std::uint32_t take = left < kMaxString ? left : kMaxString;
    status += Append(part % 4 == 0 ? "\r\n" : " ");
    status += AppendInt(part);
    status += Append(" index ");
    status += AppendInt(static_cast<std::int32_t>(take));
    status += Append(" string readstring pop");
    left -= take;
  }
  status += Append(" () ] exch flushfile } exec\r\n");
  status += Append(text, length);
  status += Append("\r\ndef\r\n");
  return status.Status();
}

std::int32_t GPSLibWriter::DrawImageData(std::int32_t width,
                                         std::int32_t height,
                                         std::int32_t colour,
                                         std::int32_t bits_per_component,
                                         std::int32_t indexed,
                                         const char* filter,
                                         std::int32_t number) {
  FirstFailure status;
  status += Append("/IX 0 def ");
  status += WriteImageDictionary(width, height, colour, bits_per_component, indexed);
  status += Append("/DataSource { Img");
  status += AppendInt(number);
  status += Append(" IX get /IX IX 1 add def } ");
  status += AppendFilter(filter);
  status += Append(">> image\r\n");
  return status.Status();
}

std::int32_t GPSLibWriter::UndefineImageData(std::int32_t number) {
  FirstFailure status;
  status += Append("currentdict /Img");
  status += AppendInt(number);
  status += Append(" undef\r\n");
  return status.Status();
}
