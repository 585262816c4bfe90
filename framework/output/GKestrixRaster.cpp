// The PCL XL back end's raster output: images, raster patterns and scan lines.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GMedia.h"
#include "framework/core/GState.h"
#include "framework/output/GKestrix.h"
#include "framework/output/JpegEncoder.h"
#include "framework/output/pclxl/XLEncoder.h"
#include "framework/output/pclxl/XLImageOperators.h"
#include "framework/output/pclxl/XLTags.h"
#include "framework/output/pclxl/XLScanLineOperators.h"
#include "framework/output/pclxl/XLStateOperators.h"
#include "framework/pipeline/GBitmap.h"
#include "framework/pipeline/GClipToSingleRectangle.h"
#include "framework/pipeline/GColor.h"
#include "framework/pipeline/GPaletteTable.h"
#include "framework/pipeline/GRGBColor.h"
#include "framework/pipeline/GRasterGraphic.h"
#include "framework/pipeline/GRasterImageSource.h"
#include "framework/pipeline/GRasterRowFilter.h"
#include "framework/pipeline/GShapeGraphic.h"
#include "framework/pipeline/GTransformAttribute.h"

namespace {

// Image data travels in blocks of at most this many bytes, each carried by one ReadImage (or
// ReadRastPattern); only a single row longer than that makes a longer block.
constexpr std::uint32_t kBlockBytes = 16384;
// Rows are padded (or run-length encoded) to a multiple of 4 bytes.
constexpr std::uint16_t kRowAlignment = 4;
// The compression setting that run-length encodes images, and the CompressMode values.
constexpr std::int16_t kRunLengthSetting = 3;
constexpr std::uint8_t kCompressNone = 0;
constexpr std::uint8_t kCompressRunLength = 1;
constexpr std::uint8_t kCompressJpeg = 2;
// Colour spaces, palette depth (8 bits an entry) and colour mappings.
constexpr std::uint8_t kColorSpaceGray = 1;
constexpr std::uint8_t kColorSpaceRGB = 2;
constexpr std::uint8_t kPaletteDepth8 = 2;
constexpr std::uint8_t kDirectPixels = 0;
constexpr std::uint8_t kIndexedPixels = 1;
// Dither modes of the row-source chain: none, and dithering where the image carries more bits
// than the page has room for.
constexpr std::int32_t kNoDither = 0;
constexpr std::int32_t kDitherWhenDeeper = 2;
// A bitmap of this class is a pattern that is always scaled by the resolution; patterns are
// designed at 150 dpi.
constexpr RWClassID kScaledPatternClass = 554;
constexpr std::uint16_t kPatternDesignResolution = 150;
// The temporary pattern persistence.
constexpr std::uint8_t kTemporaryPattern = 0;
// The region and fill rule of the page limit's clip.
constexpr std::int32_t kInterior = 0;
constexpr std::int32_t kNonZeroWinding = 1;

// ColorDepth of the rows' bits per pixel (per component for 24-bit pixels); -1 for a depth PCL
// XL cannot carry.
int ColorDepthOf(std::uint8_t bits) {
  switch (bits) {
    case 1:
      return 0;
    case 4:
      return 1;
    case 8:
    case 24:
      return 2;
    default:
      return -1;
  }
}

// Pictures of 8-bit samples go as run-length rows or as one JPEG picture: JPEG only when the
// run-length rows keep more than a quarter of the samples' bytes (flat pages and text compress
// well as runs) and JPEG halves them (its loss is then worth it). The choice is made once this
// many bytes of run-length rows are held, or at the picture's end.
constexpr std::uint32_t kJpegDecisionBytes = 4u << 20;
constexpr int kJpegQuality = 85;
// A picture narrower or lower than this goes as run-length rows.
constexpr std::uint16_t kSmallestJpegSide = 16;

// Expands one run-length row (the packets of GRowRunLengthFilter) into `out`, which holds
// `size` bytes; answers the bytes written. Packets that run past the row or past `out` are cut.
std::uint32_t UnpackRow(const std::uint8_t* row, std::uint32_t length, std::uint8_t* out,
                        std::uint32_t size) {
  std::uint32_t at = 0;
  std::uint32_t written = 0;
  while (at < length && written < size) {
    const std::uint8_t count = row[at++];
    if (count < 128) {
      const std::uint32_t n = std::min<std::uint32_t>(
          {std::uint32_t{count} + 1, length - at, size - written});
      std::memcpy(out + written, row + at, n);
      written += n;
      at += std::uint32_t{count} + 1;
    } else if (count > 128 && at < length) {
      const std::uint32_t n = std::min<std::uint32_t>(257u - count, size - written);
      std::memset(out + written, row[at++], n);
      written += n;
    }
  }
  return written;
}

// True for a palette of the 256 grey levels in order: such pixels are plain grey samples.
bool IsGreyRamp(const GPaletteTable* palette) {
  if (palette == nullptr || palette->GetCount() != 256) {
    return false;
  }
  for (std::uint32_t i = 0; i < 256; ++i) {
    const GColor* color = palette->GetEntry(i);
    if (color == nullptr) {
      return false;
    }
    const GRGBColor c = color->AsRGBColor();
    if (c.GetRed() != i || c.GetGreen() != i || c.GetBlue() != i) {
      return false;
    }
  }
  return true;
}

bool IsEmpty(const GRect& rect) {
  return rect.left == rect.right || rect.top == rect.bottom;
}

// Collects what a capture stream writes. Once the bytes pass `limit` (the most an image the
// printer can keep may have), the image is known to go as it is: what was collected and all that
// follows pass straight on to `target`, in the same order, and `passed` tells.
class Collector : public GOutputFlushCallback {
 public:
  Collector(XLStream* target, std::uint64_t limit) : target_(target), limit_(limit) {}
  std::int32_t Flush(XLStream* /*stream*/, std::uintptr_t /*user_word*/,
                     const std::uint8_t* buffer, std::int32_t byte_count) override {
    if (!passed && bytes.size() + static_cast<std::uint64_t>(byte_count) > limit_) {
      XLRawBytes(target_, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
      std::vector<std::uint8_t>().swap(bytes);
      passed = true;
    }
    if (passed) {
      XLRawBytes(target_, buffer, static_cast<std::uint32_t>(byte_count));
      return 0;
    }
    bytes.insert(bytes.end(), buffer, buffer + byte_count);
    return 0;
  }
  std::vector<std::uint8_t> bytes;
  bool passed = false;

 private:
  XLStream* target_;
  std::uint64_t limit_;
};

// The lines of an image from its row source, one at a time: a repeated row is read once and
// handed out as often as it repeats. Rows longer than `max_row` bytes are cut to it.
class LineReader {
 public:
  LineReader(GRasterImageSource& rows, std::uint8_t* row, std::uint32_t max_row)
      : rows_(rows), row_(row), max_row_(max_row) {}
  // Makes the next line Row(), without taking it; false once the source has no more rows.
  bool Peek() {
    if (copies_ == 0 && !ended_) {
      std::uint16_t number = 0;
      std::uint8_t repeat = 0;
      std::uint8_t flag = 0;
      length_ = 0;
      (void)rows_.ReadRow(row_, number, length_, repeat, flag);
      ended_ = length_ == 0;
      length_ = std::min(length_, max_row_);
      copies_ = ended_ ? 0 : std::max<std::uint32_t>(repeat, 1);
    }
    return copies_ != 0;
  }
  void Take() { --copies_; }
  const std::uint8_t* Row() const { return row_; }
  std::uint32_t Length() const { return length_; }

 private:
  GRasterImageSource& rows_;
  std::uint8_t* row_;
  std::uint32_t max_row_;
  std::uint32_t length_ = 0;
  std::uint32_t copies_ = 0;
  bool ended_ = false;
};

// Sends the rows of a picture of 8-bit samples, which `lines` delivers as run-length rows of at
// most `max_row` bytes: as blocks of run-length rows, as other pictures go,
// or as one JPEG picture of all its rows in a single ReadImage (a printer decodes an image's
// JPEG data as one picture across its blocks). The rows are coded both ways until the
// run-length rows held reach kJpegDecisionBytes or the picture ends; the smaller wins.
void SendSamples(LineReader& lines, XLStream* out, std::uint16_t width, std::uint16_t height,
                 int components, std::uint32_t max_row) {
  const std::uint32_t sample_bytes = std::uint32_t{width} * static_cast<std::uint32_t>(components);
  enum class Way { kUndecided, kRunLength, kJpeg };
  Way way = Way::kUndecided;
  std::vector<std::uint8_t> coded;  // run-length rows not sent yet, one after another
  std::vector<std::uint32_t> ends;  // where each of them ends in `coded`
  std::uint32_t coded_first = 0;    // the line of the first of them
  std::vector<std::uint8_t> samples(sample_bytes);
  std::vector<std::uint8_t> picture;
  vel::JpegEncoder encoder(width, height, components, kJpegQuality, picture);
  // Sends the run-length rows held in blocks, all of them or only full blocks.
  const auto send_blocks = [&](bool all) {
    std::uint32_t i = 0;
    std::uint32_t start = 0;
    while (i < ends.size()) {
      const std::uint32_t block_first = i;
      const std::uint32_t block_start = start;
      while (i < ends.size() &&
             (start == block_start || start - block_start + max_row < kBlockBytes)) {
        start = ends[i++];
      }
      if (!all && i == ends.size() && start - block_start + max_row < kBlockBytes) {
        i = block_first;  // not full yet: it waits for more rows
        start = block_start;
        break;
      }
      XLReadImage(out, static_cast<std::uint16_t>(coded_first + block_first),
                  static_cast<std::uint16_t>(i - block_first), kCompressRunLength);
      XLEmbedBytes(out, coded.data() + block_start, start - block_start);
    }
    coded.erase(coded.begin(), coded.begin() + start);
    ends.erase(ends.begin(), ends.begin() + i);
    for (std::uint32_t& end : ends) {
      end -= start;
    }
    coded_first += i;
  };
  // JPEG when the runs keep more than a quarter of the samples' bytes and JPEG halves them.
  const auto decide = [&](std::uint32_t lines) {
    const bool smaller = encoder.Valid() &&
                         std::uint64_t{coded.size()} * 4 > std::uint64_t{sample_bytes} * lines &&
                         picture.size() * 2 <= coded.size();
    way = smaller ? Way::kJpeg : Way::kRunLength;
    if (way == Way::kJpeg) {
      std::vector<std::uint8_t>().swap(coded);
      std::vector<std::uint32_t>().swap(ends);
    }
  };
  std::uint32_t line = 0;
  while (line < height && lines.Peek()) {
    const std::uint8_t* row = lines.Row();
    const std::uint32_t row_length = lines.Length();
    if (way != Way::kJpeg) {
      coded.insert(coded.end(), row, row + row_length);
      ends.push_back(static_cast<std::uint32_t>(coded.size()));
    }
    if (way != Way::kRunLength) {
      const std::uint32_t got = UnpackRow(row, row_length, samples.data(), sample_bytes);
      std::fill(samples.begin() + got, samples.end(), 0);
      encoder.AddRow(samples.data());
    }
    lines.Take();
    ++line;
    if (way == Way::kUndecided && coded.size() >= kJpegDecisionBytes) {
      decide(line);
    }
    if (way == Way::kRunLength) {
      send_blocks(false);
    }
  }
  if (way == Way::kUndecided) {
    decide(line);
  }
  if (way == Way::kJpeg) {
    // Rows the source did not give repeat the last one: the picture is as high as announced.
    encoder.Finish();
    XLReadImage(out, 0, height, kCompressJpeg);
    XLEmbedBytes(out, picture.data(), static_cast<std::uint32_t>(picture.size()));
    return;
  }
  send_blocks(true);
}

// The user stream of a kept image: "VI" and its number.
std::string KeptStreamName(std::int32_t number) {
  return "VI" + std::to_string(number);
}

// What the printer holds for a kept stream besides its bytes.
constexpr std::uint32_t kKeptStreamOverhead = 64;
// Images of fewer operator bytes go as they are: a stream's own operators would cost about as
// much as they save.
constexpr std::uint32_t kSmallestKeptImage = 4096;
// Kept stream data go in ReadStream blocks of at most this many bytes.
constexpr std::uint32_t kStreamBlockBytes = 16384;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Images

std::uint16_t GKestrix::HandleRasterGraphic(GRasterGraphic& object) {
  if (stream_ == nullptr) {
    return TakeStatus();
  }
  GState* graphics = InitStates(vel::key::kGraphicsGroup);
  float scale_x = 1.0f;
  float scale_y = 1.0f;
  if (const auto* transform = dynamic_cast<const GTransformAttribute*>(
          graphics != nullptr ? graphics->FindByClassId(vel::classid::kGTransformAttribute)
                              : nullptr)) {
    const GScale scale = transform->GetScale();
    // A scale of 0, or one that is no finite number (stored data can carry one), counts as none.
    const auto usable = [](float value) { return std::isfinite(value) && value != 0.0f; };
    scale_x = usable(scale.x) ? scale.x : 1.0f;
    scale_y = usable(scale.y) ? scale.y : 1.0f;
  }
  // The page's printable area in the graphic's units; without a media the whole coordinate range.
  GRect limit{0, 0, INT16_MAX, INT16_MAX};
  if (current_media_ != nullptr) {
    const std::int16_t* printable = current_media_->GetPrintableSize();
    const auto in_units = [](std::int16_t size, float scale) {
      const double value = static_cast<double>(size) / static_cast<double>(scale);
      return static_cast<std::int16_t>(std::clamp(value, 0.0, double{INT16_MAX}));
    };
    limit.right = in_units(printable[0], scale_x);
    limit.bottom = in_units(printable[1], scale_y);
  }
  if (const auto* clip = dynamic_cast<const GClipAttribute*>(
          graphics != nullptr ? graphics->FindKindOf(vel::classid::kGClipAttribute) : nullptr)) {
    GRect bounds;
    if (clip->GetClipRegion() != 1 && clip->GetBounds(bounds)) {
      vel::IntersectRects(limit, bounds, limit);
      if (IsEmpty(limit)) {
        return TakeStatus();
      }
    }
  }
  const GClipToSingleRectangle page_clip(limit, kInterior, kNonZeroWinding, vel::key::kBundleClip);
  GRect source;
  GRect destination;
  (void)object.ComputeClippedRects(&page_clip, source, destination);
  if (IsEmpty(source) || IsEmpty(destination)) {
    return TakeStatus();
  }
  GBitmap bitmap;
  object.GetBitmap(bitmap);
  if (bitmap.IsJpeg()) {
    // A JPEG picture goes whole, drawn over its whole destination: the printer's clip cuts it.
    // Only a graphic of the whole picture can be drawn so.
    GRect whole;
    GRect part;
    GRect placed;
    bitmap.GetBounds(whole);
    object.GetSourceRect(part);
    object.GetDestinationRect(placed);
    const std::uint16_t status = part == whole ? SendJpegImage(bitmap, placed) : 0;
    const std::uint16_t pending = TakeStatus();
    return status != 0 ? status : pending;
  }
  const std::uint16_t status = SendImage(bitmap, &page_clip, source, destination, false, 0);
  const std::uint16_t pending = TakeStatus();
  return status != 0 ? status : pending;
}

std::uint16_t GKestrix::SendImage(const GBitmap& bitmap,
                                  const GClipToSingleRectangle* clip,
                                  const GRect& source,
                                  const GRect& destination,
                                  bool is_pattern,
                                  std::int16_t pattern_id) {
  if (stream_ == nullptr) {
    return kStreamFailed;
  }
  const bool rgb = color_mode_ == 1;
  const bool dither = !rgb && halftone_flag_ == 0;
  const bool run_length = !is_pattern && compression_ == kRunLengthSetting;

  // Everything the image needs is allocated before its first operator.
  GRasterRowFilter* filter = nullptr;
  if (run_length) {
    filter = new (std::nothrow) GRowRunLengthFilter(kRowAlignment);
  } else {
    filter = new (std::nothrow) GRowPaddingFilter(kRowAlignment);
  }
  if (filter == nullptr) {
    return kStreamFailed;
  }
  GRect placed = destination;
  const std::unique_ptr<GRasterImageSource> rows(new (std::nothrow) GRasterImageSource(
      source, placed, clip, bitmap, rgb ? 1 : 0, dither ? kDitherWhenDeeper : kNoDither,
      dither ? dither_matrix_ : nullptr, filter));
  if (rows == nullptr) {
    delete filter;
    return kStreamFailed;
  }
  // A chain that lost its bitmap reader or its filter (memory) ends in something else.
  if (dynamic_cast<GRasterRowFilter*>(rows->GetInner()) == nullptr) {
    return kStreamFailed;
  }
  const std::uint32_t max_row = std::max<std::uint32_t>(rows->GetRowBytes(), 1);
  const std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[max_row]);
  const std::unique_ptr<std::uint8_t[]> block(new (std::nothrow)
                                                  std::uint8_t[std::max(kBlockBytes, max_row)]);
  if (row == nullptr || block == nullptr) {
    return kStreamFailed;
  }
  const std::uint8_t bits = rows->GetBitsPerPixel();
  const int depth = ColorDepthOf(bits);
  if (depth < 0) {
    return 0;
  }

  // The colour space, with the palette of indexed pixels padded or cut to 2^bits entries. Pixels
  // of up to 8 bits without a palette are gray levels, in RGB output too: direct RGB pixels
  // carry three components.
  const GPaletteTable* palette = bits <= 8 ? rows->GetPalette() : nullptr;
  GRect delivered;
  rows->GetRect(delivered);
  const auto width = static_cast<std::uint16_t>(vel::RectWidth(delivered));
  const auto height = static_cast<std::uint16_t>(vel::RectHeight(delivered));
  // Pictures of 8-bit samples (grey, or RGB) may go as JPEG; grey levels through a palette of
  // the greys are such samples.
  const bool jpeg = run_length && width >= kSmallestJpegSide && height >= kSmallestJpegSide &&
                    (bits == 24 || (bits == 8 && (palette == nullptr || IsGreyRamp(palette))));
  if (jpeg) {
    palette = nullptr;
  }
  const std::uint8_t space =
      rgb && (palette != nullptr || bits > 8) ? kColorSpaceRGB : kColorSpaceGray;
  std::uint8_t mapping = kDirectPixels;
  if (palette != nullptr) {
    const std::uint32_t entries = 1u << bits;
    const std::uint32_t per_entry = space == kColorSpaceRGB ? 3 : 1;
    std::uint8_t data[256 * 3] = {};
    for (std::uint32_t i = 0; i < std::min(entries, palette->GetCount()); ++i) {
      const GColor* color = palette->GetEntry(i);
      if (color == nullptr) {
        continue;
      }
      const GRGBColor c = color->AsRGBColor();
      if (space == kColorSpaceRGB) {
        data[3 * i] = static_cast<std::uint8_t>(c.GetRed());
        data[3 * i + 1] = static_cast<std::uint8_t>(c.GetGreen());
        data[3 * i + 2] = static_cast<std::uint8_t>(c.GetBlue());
      } else {
        data[i] = static_cast<std::uint8_t>(
            (30 * c.GetRed() + 59 * c.GetGreen() + 11 * c.GetBlue()) / 100);
      }
    }
    XLSetColorSpacePalette(stream_, space, kPaletteDepth8, data, entries * per_entry);
    printer_.ForgetColorSpace();
    mapping = kIndexedPixels;
  } else {
    WriteColorSpace(space);
  }
  XLSetCursorSInt16(stream_, placed.left, placed.top);
  const auto dest_width = static_cast<std::uint16_t>(vel::RectWidth(placed));
  const auto dest_height = static_cast<std::uint16_t>(vel::RectHeight(placed));
  const auto color_depth = static_cast<std::uint8_t>(depth);
  // An image's operators are gathered first, so that one drawn again runs from the printer's
  // memory; a pattern's go out as they are made.
  // An image of more bytes than the printer's store holds cannot be kept.
  const std::uint64_t keep_limit =
      images_.Limit() > kKeptStreamOverhead ? images_.Limit() - kKeptStreamOverhead : 0;
  Collector collector(stream_, keep_limit);
  XLStream* const capture =
      is_pattern ? nullptr : XLCreateStream(static_cast<std::int32_t>(kBlockBytes), &collector, 0);
  if (capture != nullptr) {
    // Room for the whole image at once (its header, every row at its largest, and each block's
    // ReadImage with its data length), or for as much as can be kept.
    const std::uint64_t whole = std::uint64_t{max_row} * height +
                                (std::uint64_t{height} * max_row / kBlockBytes + 1) * 32 + 256;
    collector.bytes.reserve(
        static_cast<std::size_t>(std::min<std::uint64_t>(whole, keep_limit + kBlockBytes)));
  }
  XLStream* const out = capture != nullptr ? capture : stream_;
  std::uint32_t begin_length = 0;
  if (is_pattern) {
    XLBeginRastPattern(stream_, mapping, color_depth, width, height, dest_width, dest_height,
                       pattern_id, kTemporaryPattern);
  } else {
    XLBeginImage(out, mapping, color_depth, width, height, dest_width, dest_height);
    if (capture != nullptr) {
      // The image's body (its rows and EndImage) names no size: it is what an image drawn again
      // at another size shares.
      XLFlushStream(capture);
      begin_length = static_cast<std::uint32_t>(collector.bytes.size());
    }
  }

  LineReader lines(*rows, row.get(), max_row);
  if (jpeg) {
    SendSamples(lines, out, width, height, bits == 24 ? 3 : 1, max_row);
  }
  // Blocks of whole rows: a row joins while the block's bytes and one more row of the largest
  // size stay below the block size; a repeated row is read once and copied.
  const std::uint8_t compress = run_length ? kCompressRunLength : kCompressNone;
  std::uint32_t line = 0;
  bool ended = jpeg;
  while (line < height && !ended) {
    const std::uint32_t first_line = line;
    std::uint32_t used = 0;
    while (line < height) {
      if (!lines.Peek()) {
        ended = true;
        break;
      }
      if (used != 0 && used + max_row >= kBlockBytes) {
        break;
      }
      std::memcpy(block.get() + used, lines.Row(), lines.Length());
      used += lines.Length();
      lines.Take();
      ++line;
    }
    if (line == first_line) {
      break;
    }
    const auto start = static_cast<std::uint16_t>(first_line);
    const auto lines = static_cast<std::uint16_t>(line - first_line);
    if (is_pattern) {
      XLReadRastPattern(stream_, start, lines, compress);
    } else {
      XLReadImage(out, start, lines, compress);
    }
    XLEmbedBytes(out, block.get(), used);
  }
  if (is_pattern) {
    XLEndRastPattern(stream_);
  } else {
    XLEndImage(out);
  }
  if (capture != nullptr) {
    XLFlushStream(capture);
    const bool captured = capture->error == kXLNoError;
    (void)XLCloseStream(capture);
    if (!captured) {
      return kStreamFailed;
    }
    if (collector.passed) {
      return 0;  // gone as it is
    }
    const KeptImage image{mapping, color_depth, width, height, dest_width, dest_height,
                          placed.left, placed.top};
    SendKeptImage(image, collector.bytes.data(), static_cast<std::uint32_t>(collector.bytes.size()),
                  begin_length);
  }
  return 0;
}

std::uint16_t GKestrix::SendJpegImage(const GBitmap& bitmap, const GRect& destination) {
  GRect bounds;
  bitmap.GetBounds(bounds);
  const auto width = static_cast<std::uint16_t>(vel::RectWidth(bounds));
  const auto height = static_cast<std::uint16_t>(vel::RectHeight(bounds));
  const auto dest_width = static_cast<std::uint16_t>(vel::RectWidth(destination));
  const auto dest_height = static_cast<std::uint16_t>(vel::RectHeight(destination));
  if (width == 0 || height == 0 || dest_width == 0 || dest_height == 0 ||
      bitmap.GetData() == nullptr) {
    return 0;
  }
  WriteColorSpace(bitmap.GetBitsPerPixel() == 24 ? kColorSpaceRGB : kColorSpaceGray);
  XLSetCursorSInt16(stream_, destination.left, destination.top);
  const std::uint64_t keep_limit =
      images_.Limit() > kKeptStreamOverhead ? images_.Limit() - kKeptStreamOverhead : 0;
  Collector collector(stream_, keep_limit);
  XLStream* const capture = XLCreateStream(static_cast<std::int32_t>(kBlockBytes), &collector, 0);
  if (capture == nullptr) {
    return kStreamFailed;
  }
  constexpr std::uint8_t kEightBits = 2;
  XLBeginImage(capture, kDirectPixels, kEightBits, width, height, dest_width, dest_height);
  XLFlushStream(capture);
  const auto begin_length = static_cast<std::uint32_t>(collector.bytes.size());
  XLReadImage(capture, 0, height, kCompressJpeg);
  XLEmbedBytes(capture, bitmap.GetData(), bitmap.GetDataSize());
  XLEndImage(capture);
  XLFlushStream(capture);
  const bool captured = capture->error == kXLNoError;
  (void)XLCloseStream(capture);
  if (!captured) {
    return kStreamFailed;
  }
  if (!collector.passed) {
    const KeptImage image{kDirectPixels, kEightBits,       width,           height,
                          dest_width,    dest_height,      destination.left, destination.top};
    SendKeptImage(image, collector.bytes.data(),
                  static_cast<std::uint32_t>(collector.bytes.size()), begin_length);
  }
  return 0;
}

namespace {

// The StreamName attribute of kept image `number`.
void WriteStreamName(XLStream* stream, std::int32_t number) {
  const std::string name = KeptStreamName(number);
  XLUByteArray(stream, reinterpret_cast<const std::uint8_t*>(name.data()),
               static_cast<std::uint32_t>(name.size()));
  XLWriteAttribute(stream, kXLAttrStreamName);
}

// A kept image's tag holds the destination size its stream draws at: width high, height low.
std::uint32_t SizeTag(std::uint16_t width, std::uint16_t height) {
  return (std::uint32_t{width} << 16) | height;
}

}  // namespace

void GKestrix::SendKeptImage(const KeptImage& image,
                             const std::uint8_t* operators,
                             std::uint32_t length,
                             std::uint32_t begin_length) {
  if (length < kSmallestKeptImage || begin_length > length) {
    XLRawBytes(stream_, operators, length);
    return;
  }
  // An image larger than the whole store is never kept: it goes as it is, without a key.
  if (!images_.CanKeep(std::uint64_t{length} + kKeptStreamOverhead)) {
    XLRawBytes(stream_, operators, length);
    return;
  }
  // The same rows of the same shape are the same image, whatever size they are drawn at.
  const GImageStore::Key key =
      GImageStore::KeyOf(operators + begin_length, length - begin_length,
                         {image.mapping, image.depth, image.width, image.height});
  const GImageStore::Entry* kept = images_.Find(key);
  if (kept == nullptr) {
    std::vector<std::int32_t> forgotten;
    kept = images_.Add(key, length + kKeptStreamOverhead,
                       SizeTag(image.dest_width, image.dest_height), forgotten);
    for (const std::int32_t number : forgotten) {
      WriteStreamName(stream_, number);
      XLWriteOperator(stream_, kXLOpRemoveStream);
    }
    if (kept == nullptr) {
      XLRawBytes(stream_, operators, length);
      return;
    }
    // The stream: its own header, then the operators, in blocks.
    WriteStreamName(stream_, kept->number);
    XLWriteOperator(stream_, kXLOpBeginStream);
    static constexpr char kHeader[] = ") QZ-PCL XL;2;0\n";
    constexpr std::uint32_t kHeaderBytes = sizeof kHeader - 1;
    const std::uint64_t total = std::uint64_t{kHeaderBytes} + length;
    // The first block starts with the header; the others are the operators' own bytes.
    std::uint8_t first[kStreamBlockBytes];
    for (std::uint64_t at = 0; at < total;) {
      const auto take = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(kStreamBlockBytes, total - at));
      XLUInt32(stream_, take);
      XLWriteAttribute(stream_, kXLAttrStreamDataLength);
      XLWriteOperator(stream_, kXLOpReadStream);
      if (at == 0) {
        std::memcpy(first, kHeader, kHeaderBytes);
        std::memcpy(first + kHeaderBytes, operators, take - kHeaderBytes);
        XLEmbedBytes(stream_, first, take);
      } else {
        XLEmbedBytes(stream_, operators + (at - kHeaderBytes), take);
      }
      at += take;
    }
    XLWriteOperator(stream_, kXLOpEndStream);
  }
  if (kept->tag == SizeTag(image.dest_width, image.dest_height)) {
    WriteStreamName(stream_, kept->number);
    XLWriteOperator(stream_, kXLOpExecStream);
    return;
  }
  // Drawn at another size: the stream runs in a user space whose origin is the destination's
  // top-left and whose units are stretched so that the size it draws at covers the destination.
  const auto stored_width = static_cast<float>(kept->tag >> 16);
  const auto stored_height = static_cast<float>(kept->tag & 0xFFFF);
  if (stored_width == 0.0f || stored_height == 0.0f || image.dest_width == 0 ||
      image.dest_height == 0) {
    XLRawBytes(stream_, operators, length);  // no scale maps one size onto the other
    return;
  }
  XLPushGS(stream_);
  XLSetPageOriginSInt16(stream_, image.left, image.top);
  XLSetPageScale(stream_, static_cast<float>(image.dest_width) / stored_width,
                 static_cast<float>(image.dest_height) / stored_height);
  XLSetCursorSInt16(stream_, 0, 0);
  WriteStreamName(stream_, kept->number);
  XLWriteOperator(stream_, kXLOpExecStream);
  XLPopGS(stream_);
}

std::int32_t GKestrix::DownloadPattern(const GBitmap& bitmap, std::int16_t pattern_id) {
  if (bitmap.IsNull()) {
    return 0;
  }
  GRect bounds;
  bitmap.GetBounds(bounds);
  const std::int32_t width = vel::RectWidth(bounds);
  const std::int32_t height = vel::RectHeight(bounds);
  if (width == 0 || height == 0) {
    return 0;
  }
  // Patterns keep their aspect. Below 150 dpi they are not made smaller.
  std::int32_t factor = 1;
  if (bitmap.IsA() == kScaledPatternClass || scale_patterns_ != 0) {
    factor = std::max(1, resolution_y_ / kPatternDesignResolution);
  }
  const GRect square{0, 0, static_cast<std::int16_t>(std::min(width * factor, INT16_MAX + 0)),
                     static_cast<std::int16_t>(std::min(height * factor, INT16_MAX + 0))};
  return SendImage(bitmap, nullptr, bounds, square, true, pattern_id) == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Scan lines

std::uint16_t GKestrix::HandleRasterBegin(GGraphic& /*object*/) {
  SetScanFlag(1);
  if (stream_ != nullptr) {
    XLBeginScan(stream_);
  }
  return TakeStatus();
}

std::uint16_t GKestrix::HandleRasterEnd(GGraphic& /*object*/) {
  SetScanFlag(0);
  if (stream_ != nullptr) {
    XLEndScan(stream_);
  }
  return TakeStatus();
}

std::uint16_t GKestrix::HandleRasterRow(GGraphic& object) {
  const auto* shape = object.IsKindOf(vel::classid::kGShapeGraphic)
                          ? static_cast<const GShapeGraphic*>(&object)
                          : nullptr;
  if (stream_ == nullptr || shape == nullptr || shape->GetPointCount() < 2) {
    return TakeStatus();
  }
  const GPoint* points = shape->GetPointList()->Points();
  const std::uint32_t runs = shape->GetPointCount() - 1;
  if (runs > scan_pair_capacity_ / 2) {
    scan_pairs_.reset(new (std::nothrow) std::uint16_t[2 * std::size_t{runs}]);
    scan_pair_capacity_ = scan_pairs_ != nullptr ? 2 * runs : 0;
    if (scan_pairs_ == nullptr) {
      return kStreamFailed;
    }
  }
  // Each run (start x, end x) as the gap from the end of the run before (the first from its own
  // start) and its length.
  std::int32_t previous_end = points[1].x;
  for (std::uint32_t i = 0; i < runs; ++i) {
    const GPoint& run = points[i + 1];
    scan_pairs_[2 * i] = static_cast<std::uint16_t>(run.x - previous_end);
    scan_pairs_[2 * i + 1] = static_cast<std::uint16_t>(run.y - run.x);
    previous_end = run.y;
  }
  XLScanLineRel(stream_, static_cast<std::uint16_t>(points[0].y),
                static_cast<std::uint16_t>(points[1].x), scan_pairs_.get(), runs);
  return TakeStatus();
}
