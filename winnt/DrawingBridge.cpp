// The drawing bridge's conversions.
#include "winnt/DrawingBridge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "framework/pipeline/GBitmapRowReader.h"
#include "framework/pipeline/GBrush.h"
#include "framework/pipeline/GCap.h"
#include "framework/pipeline/GClipToPage.h"
#include "framework/pipeline/GClipToPath.h"
#include "framework/pipeline/GClipToRectangle.h"
#include "framework/pipeline/GColorPaint.h"
#include "framework/pipeline/GDashedPen.h"
#include "framework/pipeline/GGraphicBundle.h"
#include "framework/pipeline/GHatchPattern.h"
#include "framework/pipeline/GJoint.h"
#include "framework/pipeline/GPaletteTable.h"
#include "framework/pipeline/GPathGraphic.h"
#include "framework/pipeline/GPen.h"
#include "framework/pipeline/GPolyBezierGraphic.h"
#include "framework/pipeline/GPolyLineGraphic.h"
#include "framework/pipeline/GRasterPaint.h"
#include "framework/pipeline/GRasterRowFilter.h"
#include "framework/pipeline/GRectOrderedVector.h"

namespace vel::draw {
namespace {

// Clip region and fill rules of the clips the bridge makes: the interior; non-zero winding, and
// even-odd for a path clip that asks for the alternate rule.
constexpr std::int32_t kInterior = 0;
// Fill-rule values handed to the clip objects: the rectangle clips always use kWinding, and only a
// path clip can use kAlternate.
constexpr std::int32_t kAlternate = 0;
constexpr std::int32_t kWinding = 1;

// Keeps the low 16 bits; callers cast them to int16_t, so 0x12345 becomes 0x2345, and -1 stays -1.
std::uint16_t Low16(std::int64_t value) { return static_cast<std::uint16_t>(value & 0xFFFF); }

// Little-endian: the low byte first, so 0x1234 is stored as 0x34 then 0x12 on any host.
void Put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}
void Put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    at[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}
// The readers use the same byte order as Put16 and Put32, so a brush record reads back exactly as
// RealizeBrushRecord wrote it.
std::uint16_t Get16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
std::uint32_t Get32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
         (std::uint32_t{at[3]} << 24);
}

// Bits per pixel of an uncompressed format the bridge reads; 0 for any other.
std::uint8_t BitsOfFormat(ULONG format) {
  // The run-length formats and any unknown format give 0, which callers treat as unreadable.
  switch (format) {
    case BMF_1BPP:
      return 1;
    case BMF_4BPP:
      return 4;
    case BMF_8BPP:
      return 8;
    case BMF_16BPP:
      return 16;
    case BMF_24BPP:
      return 24;
    case BMF_32BPP:
      return 32;
    default:
      return 0;
  }
}

// Each row's bits are rounded up to whole 32-bit words, then counted in bytes: 1 bpp by 10 pixels
// gives 4 bytes, 24 bpp by 3 pixels gives (72 + 31) / 32 = 3 words, or 12 bytes.
std::uint64_t RowStride(std::uint32_t bits_per_pixel, std::uint64_t width) {
  return ((bits_per_pixel * width + 31) / 32) * 4;
}

// A float's value as the engine's floating-point object reads it, truncated toward zero.
LONG LongOfFloat(FLOATL e) {
  FLOATOBJ real;
  FLOATOBJ_SetFloat(&real, e);
  return FLOATOBJ_GetLong(&real);
}

// Reinterprets the FLOATL's bits as a float through memcpy, without converting the value.
float FloatOf(FLOATL e) {
  float value = 0;
  std::memcpy(&value, &e, sizeof value);
  return value;
}

// One record's graphic, added to `subpath`; a record whose point list cannot be allocated is
// left out.
void AddRecord(const PATHDATA& data, bool begins, GPathGraphic* subpath) {
  // An empty record adds nothing, though its begin flag has already opened a subpath in
  // ConvertPath.
  if (data.count == 0 || data.pptfx == nullptr) {
    return;
  }
  // Each FIX point goes through PointOfFix, so the whole list is in whole device units.
  GPointList* list = GPointList::MadeOf(
      data.count, [&](std::uint32_t i) { return PointOfFix(data.pptfx[i]); });
  if (list == nullptr) {
    return;
  }
  GGraphic* graphic = nullptr;
  // A record that begins a subpath gets the graphic that starts the figure; the others get the -To
  // form.
  if ((data.flags & PD_BEZIERS) != 0) {
    graphic = begins ? static_cast<GGraphic*>(new (std::nothrow)
                                                  GPolyBezierGraphic(list, nullptr, 0))
                     : new (std::nothrow) GPolyBezierToGraphic(list, nullptr, 0);
  } else {
    graphic = begins ? static_cast<GGraphic*>(new (std::nothrow) GPolyLineGraphic(list, nullptr, 0))
                     : new (std::nothrow) GPolyLineToGraphic(list, nullptr, 0);
  }
  // Only when no graphic could be made is the list deleted here; otherwise it is not deleted.
  if (graphic == nullptr) {
    delete list;
    return;
  }
  subpath->AddGraphic(graphic);
}

// An empty list gives null. The vector holds pointers into `colors`, which live only for this
// call.
GPaletteTable* PaletteOfColors(const std::vector<GRGBColor>& colors) {
  if (colors.empty()) {
    return nullptr;
  }
  GColorPointerVector vector;
  for (const GRGBColor& color : colors) {
    vector.insert(const_cast<GRGBColor*>(&color));
  }
  // The table copies each colour.
  return new (std::nothrow) GPaletteTable(vector);
}

// A non-zero `owns` hands `data` to the bitmap. When the bitmap comes out null, the owned buffer
// and the palette are freed here, so the caller frees neither in either case.
GBitmap MakeBitmap(std::int32_t owns, std::uint8_t* data, std::uint32_t size,
                   const GRect& bounds, std::uint8_t bits_per_pixel, GPaletteTable* palette,
                   bool bottom_up) {
  GBitmap bitmap(owns, data, size, 4, GPoint{bounds.left, bounds.top},
                 GPoint{bounds.right, bounds.bottom}, bits_per_pixel, 0, 0, palette,
                 bottom_up ? 1 : 0, 0, 0, 0, 0, 0, 0, 0);
  if (bitmap.IsNull()) {
    // Nothing took the buffer or the palette over.
    delete palette;
    if (owns != 0) {
      delete[] data;
    }
  }
  return bitmap;
}

// The rows of `bits` (each `width` pixels of `bits_per_pixel`, padded to 4 bytes) with their
// pixels in reverse order, in a buffer of the same size; null when memory is short. Pixels of 1, 2
// and 4 bits stay packed from the high bits of each byte.
std::unique_ptr<std::uint8_t[]> MirrorRows(const std::uint8_t* bits, std::uint32_t size,
                                           std::uint32_t bits_per_pixel, std::uint64_t width) {
  // The output is as large as the input, so bytes past the last whole row fit.
  std::unique_ptr<std::uint8_t[]> out(new (std::nothrow) std::uint8_t[size]);
  const std::uint64_t stride = RowStride(bits_per_pixel, width);
  // A stride of 0 (no width or no bits per pixel) leaves nothing to mirror.
  if (out == nullptr || stride == 0) {
    return out;
  }
  std::memset(out.get(), 0, size);
  // Only whole rows are mirrored; any bytes past the last whole row are copied unchanged after the
  // loops.
  const std::uint64_t rows = size / stride;
  for (std::uint64_t row = 0; row < rows; ++row) {
    const std::uint8_t* from = bits + row * stride;
    std::uint8_t* to = out.get() + row * stride;
    // Whole-byte pixels move as units: at 24 bpp and a width of 3, the target's first 3 bytes are
    // the source's last pixel.
    if (bits_per_pixel >= 8) {
      const std::uint64_t bytes = bits_per_pixel / 8;
      for (std::uint64_t x = 0; x < width; ++x) {
        std::memcpy(to + x * bytes, from + (width - 1 - x) * bytes, bytes);
      }
      continue;
    }
    // Sub-byte pixels: at 4 bpp and a width of 3, x = 0 reads source bit 8 (byte 1, shift 4) and
    // writes the high nibble of byte 0. The buffer was zeroed above, so OR-ing each pixel in is
    // enough.
    const std::uint32_t mask = (1u << bits_per_pixel) - 1;
    for (std::uint64_t x = 0; x < width; ++x) {
      const std::uint64_t source_bit = (width - 1 - x) * bits_per_pixel;
      const std::uint64_t target_bit = x * bits_per_pixel;
      const std::uint32_t pixel =
          (from[source_bit / 8] >> (8 - bits_per_pixel - source_bit % 8)) & mask;
      to[target_bit / 8] = static_cast<std::uint8_t>(
          to[target_bit / 8] | (pixel << (8 - bits_per_pixel - target_bit % 8)));
    }
  }
  // The padding of each row stays as it was.
  for (std::uint64_t row = 0; row < rows; ++row) {
    // Bytes the pixels use: a width of 3 at 4 bpp uses (12 + 7) / 8 = 2, so bytes 2 and 3 of a
    // 4-byte row keep the source's padding.
    const std::uint64_t used = (width * bits_per_pixel + 7) / 8;
    std::memcpy(out.get() + row * stride + used, bits + row * stride + used, stride - used);
  }
  std::memcpy(out.get() + rows * stride, bits + rows * stride, size - rows * stride);
  return out;
}

// The 8-bit reduction of a deep-colour bitmap: the rows read as 8-bit levels, padded to 4 bytes,
// top row first, into a buffer the result owns.
GBitmap ReduceToEightBits(const GBitmap& source, const GRect& bounds) {
  // padding_owner is declared after reader_owner, so the filter is destroyed before the reader it
  // reads from.
  auto* reader = new (std::nothrow) GBitmapRowReader(source, bounds, true);
  auto* padding = new (std::nothrow) GRowPaddingFilter(4);
  std::unique_ptr<GRasterRowSource> reader_owner(reader);
  std::unique_ptr<GRasterRowSource> padding_owner(padding);
  if (reader == nullptr || padding == nullptr) {
    return GBitmap();
  }
  // The reader is prepared before it becomes the filter's inner source; the filter's Prepare
  // returning 0 means failure.
  reader->Prepare();
  padding->SetInner(reader);
  if (padding->Prepare() == 0) {
    return GBitmap();
  }
  GRect rect;
  padding->GetRect(rect);
  const std::uint64_t width = static_cast<std::uint64_t>(RectWidth(rect));
  const std::uint64_t height = static_cast<std::uint64_t>(RectHeight(rect));
  // The size comes from the filter's output depth and rectangle. Anything over 32 bits is refused,
  // because the bitmap's size is a 32-bit value.
  const std::uint64_t size = height * RowStride(padding->GetBitsPerPixel(), width);
  if (size == 0 || size > 0xFFFFFFFFu) {
    return GBitmap();
  }
  std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[padding->GetRowBytes()]);
  std::unique_ptr<std::uint8_t[]> out(new (std::nothrow) std::uint8_t[size]);
  if (row == nullptr || out == nullptr) {
    return GBitmap();
  }
  std::uint64_t delivered_rows = 0;
  std::uint64_t delivered = 0;
  // A read of length 0 ends the loop early. `repeat` counts the rows one read stands for, at least
  // one, and each copy is cut to the room left, so `delivered` can end below `size`.
  while (delivered_rows < height) {
    std::uint16_t number = 0;
    std::uint32_t length = 0;
    std::uint8_t repeat = 0;
    std::uint8_t flag = 0;
    padding->ReadRow(row.get(), number, length, repeat, flag);
    if (length == 0) {
      break;
    }
    const std::uint64_t take = std::min<std::uint64_t>(length, size - delivered);
    std::memcpy(out.get() + delivered, row.get(), take);
    delivered += take;
    delivered_rows += std::max<std::uint8_t>(repeat, 1);
  }
  // The result owns the buffer: 8 bits, no palette, top row first, and its size is only what was
  // read.
  return MakeBitmap(1, out.release(), static_cast<std::uint32_t>(delivered), bounds, 8, nullptr,
                    false);
}

}  // namespace

// The low byte is given first unless `bgr` is set: 0x00112233 gives (0x33, 0x22, 0x11) normally
// and (0x11, 0x22, 0x33) with bgr, with 0xFF as the fourth value in both.
GRGBColor ColorOfEngineValue(ULONG value, bool bgr) {
  const auto low = static_cast<std::uint8_t>(value);
  const auto middle = static_cast<std::uint8_t>(value >> 8);
  const auto high = static_cast<std::uint8_t>(value >> 16);
  return bgr ? GRGBColor(high, middle, low, 0xFF) : GRGBColor(low, middle, high, 0xFF);
}

// FIX values carry 4 fraction bits: shifting drops them, rounding toward minus infinity, so 0x1A8
// (26.5) gives 26 and -8 (-0.5) gives -1. The result then keeps only 16 bits.
GPoint PointOfFix(const POINTFIX& point) {
  return GPoint{static_cast<std::int16_t>(Low16(point.x >> 4)),
                static_cast<std::int16_t>(Low16(point.y >> 4))};
}

// Each side is cut to 16 bits, then the pairs are ordered: (10, 50, 5, 20) gives left 5, top 20,
// right 10, bottom 50.
GRect OrderedRect(LONG left, LONG top, LONG right, LONG bottom) {
  const auto l = static_cast<std::int16_t>(Low16(left));
  const auto t = static_cast<std::int16_t>(Low16(top));
  const auto r = static_cast<std::int16_t>(Low16(right));
  const auto b = static_cast<std::int16_t>(Low16(bottom));
  return GRect{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

GRect OrderedRect(const RECTL& rect) {
  return OrderedRect(rect.left, rect.top, rect.right, rect.bottom);
}

// ROP2 values 1 to 16 become 8-bit raster operations over the pattern (0xF0) and the destination
// (0xAA). R2_COPYPEN (13) gives table 0b1100, which sets only the pattern bits: 0xF0. R2_NOT (6)
// gives 0b0101, the destination inverted: 0x55. Values outside 1 to 16 give kNoRop.
std::uint32_t RopOfRop2(ULONG rop2) {
  if (rop2 < 1 || rop2 > 16) {
    return kNoRop;
  }
  // Bit (2 p + d) of r - 1 is the result for pattern bit p and destination bit d.
  const ULONG table = rop2 - 1;
  constexpr std::uint32_t kPattern = 0xF0;
  constexpr std::uint32_t kDestination = 0xAA;
  std::uint32_t rop = 0;
  for (int bit = 0; bit < 8; ++bit) {
    const std::uint32_t p = (kPattern >> bit) & 1;
    const std::uint32_t d = (kDestination >> bit) & 1;
    rop |= ((table >> (2 * p + d)) & 1) << bit;
  }
  return rop;
}

// 0xFFFF means no operation; otherwise only the low byte, the foreground ROP2, is used.
std::uint32_t RopOfMix(MIX mix) {
  return mix == 0xFFFF ? kNoRop : RopOfRop2(mix & 0xFF);
}

// The outer path owns `bundle`, which is deleted if the outer path cannot be made, so the caller
// gives it up in every case. A null path gives an empty outer path.
GPathGraphic* ConvertPath(PATHOBJ* path, GGraphicBundle* bundle) {
  auto* outer = new (std::nothrow) GPathGraphic(bundle, 0);
  if (outer == nullptr) {
    delete bundle;
    return nullptr;
  }
  if (path == nullptr) {
    return outer;
  }
  PATHOBJ_vEnumStart(path);
  std::vector<GPathGraphic*> open;  // enclosing subpaths not yet finished
  GPathGraphic* current = nullptr;
  BOOL more = TRUE;
  while (more) {
    PATHDATA data{};
    more = PATHOBJ_bEnum(path, &data);
    // A record after a finished subpath starts a new one even without a begin flag. A begin flag
    // while a subpath is open nests: for A (begin), B (begin and end), C (end), B goes into A,
    // then A into the outer path.
    bool begins = (data.flags & PD_BEGINSUBPATH) != 0 || current == nullptr;
    if (begins) {
      // `more` was already read, so skipping this record with continue still ends the loop after
      // the last one.
      auto* subpath = new (std::nothrow) GPathGraphic(0);
      if (subpath == nullptr) {
        // No room for the subpath: its records are left out.
        continue;
      }
      if (current != nullptr) {
        open.push_back(current);
      }
      current = subpath;
    }
    AddRecord(data, begins, current);
    // The close flag counts only on a record that ends the subpath.
    if ((data.flags & PD_ENDSUBPATH) != 0) {
      if ((data.flags & PD_CLOSEFIGURE) != 0) {
        current->SetClosed(1);
      }
      // The finished subpath goes into the enclosing open one, which becomes current again, or
      // into the outer path.
      GPathGraphic* finished = current;
      current = nullptr;
      if (!open.empty()) {
        current = open.back();
        open.pop_back();
      }
      (current != nullptr ? current : outer)->AddGraphic(finished);
    }
  }
  // Subpaths still open go into their parents in turn.
  while (current != nullptr) {
    GPathGraphic* finished = current;
    current = open.empty() ? nullptr : open.back();
    if (!open.empty()) {
      open.pop_back();
    }
    (current != nullptr ? current : outer)->AddGraphic(finished);
  }
  return outer;
}

// A null or trivial clip gives a page clip, and DC_RECT clips to the bounds. A complex clip
// becomes rectangles when they fit within kMaxClipRectangles, and a path otherwise. Any other
// complexity gives null.
GClipAttribute* ConvertClip(CLIPOBJ* clip) {
  if (clip == nullptr || clip->iDComplexity == DC_TRIVIAL) {
    return new (std::nothrow) GClipToPage(0);
  }
  if (clip->iDComplexity == DC_RECT) {
    return new (std::nothrow) GClipToRectangle(OrderedRect(clip->rclBounds), kInterior, kWinding, 0);
  }
  if (clip->iDComplexity != DC_COMPLEX) {
    return nullptr;
  }
  bool as_path = clip->iMode == TC_PATHOBJ;
  if (clip->iMode == TC_RECTANGLES) {
    // Answers 0xFFFFFFFF when the region has more rectangles than the limit; the clip is then read
    // as a path instead.
    const ULONG count =
        CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, kMaxClipRectangles);
    if (count == 0xFFFFFFFF) {
      as_path = true;
    } else {
      GRectOrderedVector rectangles(GRectOrderedVector::kGrowth);
      // Laid out as the engine's rectangle batch, a count followed by 8 rectangles: 4 + 8 × 16 =
      // 132 bytes, which the assertion pins down.
      struct {
        ULONG c;
        RECTL arcl[8];
      } batch{};
      static_assert(sizeof batch == 132);
      BOOL more = TRUE;
      while (more) {
        // The count is reset before each call, so a call that writes none adds none; the min keeps
        // reads inside the 8 slots.
        batch.c = 0;
        more = CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG*>(&batch));
        const ULONG got = std::min<ULONG>(batch.c, 8);
        for (ULONG i = 0; i < got; ++i) {
          // A rectangle that cannot be stored gives no clip at all rather than a partial one.
          if (!rectangles.insert(OrderedRect(batch.arcl[i]))) {
            return nullptr;
          }
        }
      }
      auto* made = new (std::nothrow) GClipToRectangle(rectangles, kInterior, kWinding, 0);
      if (made != nullptr && made->GetRectangleCount() != rectangles.Count()) {
        // The copy of the list found no memory: a clip without its rectangles would hide
        // everything, so there is none.
        delete made;
        made = nullptr;
      }
      return made;
    }
  }
  // Modes other than rectangles and path give null.
  if (!as_path) {
    return nullptr;
  }
  PATHOBJ* engine_path = CLIPOBJ_ppoGetPath(clip);
  if (engine_path == nullptr) {
    return nullptr;
  }
  // The clip path gets no bundle. The engine path is deleted as soon as it has been converted,
  // whether or not the conversion worked.
  GPathGraphic* path = ConvertPath(engine_path, nullptr);
  EngDeletePath(engine_path);
  if (path == nullptr) {
    return nullptr;
  }
  const std::int32_t rule = (clip->fjOptions & OC_PATH_ALTERNATE) != 0 ? kAlternate : kWinding;
  auto* result = new (std::nothrow) GClipToPath(path, kInterior, rule, 0);
  if (result == nullptr) {
    delete path;
  }
  return result;
}

// A solid colour becomes a colour paint, reading the low byte first. Otherwise the realized record
// is used, taken from pvRbrush or asked of BRUSHOBJ_pvGetRbrush, which can have the engine realize
// the brush through DrvRealizeBrush.
GPaint* PaintOfBrush(BRUSHOBJ* brush) {
  if (brush == nullptr) {
    return nullptr;
  }
  if (brush->iSolidColor != 0xFFFFFFFF) {
    auto* color = new (std::nothrow) GRGBColor(ColorOfEngineValue(brush->iSolidColor));
    if (color == nullptr) {
      return nullptr;
    }
    auto* paint = new (std::nothrow) GColorPaint(color);
    if (paint == nullptr) {
      delete color;
    }
    return paint;
  }
  const void* record = brush->pvRbrush != nullptr ? brush->pvRbrush : BRUSHOBJ_pvGetRbrush(brush);
  return record != nullptr ? PaintOfRealizedBrush(record) : nullptr;
}

// The record is read as RealizeBrushRecord writes it: magic, total size, colour count, kind, bits
// per pixel, height, width, byte count, then the colour table, the pattern bits, and the magic
// again in the last 4 bytes. A wrong magic at either end or a size too small for these parts gives
// null.
GPaint* PaintOfRealizedBrush(const void* record) {
  const auto* bytes = static_cast<const std::uint8_t*>(record);
  if (bytes == nullptr || Get32(bytes) != kBrushMagic) {
    return nullptr;
  }
  const std::uint32_t size = Get32(bytes + 4);
  const std::uint16_t count = Get16(bytes + 8);
  const std::uint16_t kind = Get16(bytes + 10);
  const std::uint16_t bits_per_pixel = Get16(bytes + 12);
  const std::uint16_t height = Get16(bytes + 14);
  const std::uint16_t width = Get16(bytes + 16);
  const std::uint16_t byte_count = Get16(bytes + 18);
  const std::uint64_t table_end = kBrushHeaderSize + 4ull * count;
  const std::uint64_t needed = table_end + (kind >= kPatternKind ? byte_count : 0) + 4;
  if (kind > kPatternKind || size < needed || Get32(bytes + size - 4) != kBrushMagic) {
    return nullptr;
  }
  auto color_at = [&](std::uint32_t i) { return ColorOfEngineValue(Get32(bytes + 20 + 4 * i)); };
  if (kind == kPatternKind) {
    // Only 1, 4, 8, 16 and 24 bits per pixel are accepted; RealizeBrushRecord never writes 32.
    if (width == 0 || height == 0 ||
        (bits_per_pixel != 1 && bits_per_pixel != 4 && bits_per_pixel != 8 &&
         bits_per_pixel != 16 && bits_per_pixel != 24)) {
      return nullptr;
    }
    std::vector<GRGBColor> colors;
    for (std::uint32_t i = 0; i < count; ++i) {
      colors.push_back(color_at(i));
    }
    GPaletteTable* palette = PaletteOfColors(colors);
    // A pattern without colours is allowed and gets no palette; colours that cannot become a
    // palette fail the brush.
    if (count > 0 && palette == nullptr) {
      return nullptr;
    }
    // The stages keep a brush in their graphic state beyond the call, while the record lives in
    // the brush's engine memory: the bitmap owns a copy of the pattern bits.
    auto* bits = new (std::nothrow) std::uint8_t[std::max<std::uint16_t>(byte_count, 1)];
    if (bits == nullptr) {
      delete palette;
      return nullptr;
    }
    std::memcpy(bits, bytes + table_end, byte_count);
    const GBitmap bitmap = MakeBitmap(
        1, bits, byte_count,
        GRect{0, 0, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)},
        static_cast<std::uint8_t>(bits_per_pixel), palette, false);
    if (bitmap.IsNull()) {
      return nullptr;
    }
    return new (std::nothrow) GRasterPaint(bitmap);
  }
  // Hatch styles: the engine's cross is the pattern's style 5 and its diagonal cross style 4.
  static constexpr std::int32_t kStyles[] = {0, 1, 2, 3, 5, 4};
  // Colour 1 draws the hatch and colour 0 fills behind it; with fewer than two colours the hatch
  // is black on white.
  const GRGBColor hatch = count >= 2 ? color_at(1) : GRGBColor(0, 0, 0, 0xFF);
  const GRGBColor background = count >= 2 ? color_at(0) : GRGBColor(0xFF, 0xFF, 0xFF, 0xFF);
  const GHatchPattern pattern(kStyles[kind], hatch, background);
  if (pattern.IsNull()) {
    return nullptr;
  }
  return new (std::nothrow) GRasterPaint(pattern);
}

// Without a line or a paint the result is an empty pen, so null means only short memory. Lines
// without a style and not alternate get a plain pen, cosmetic alternate lines a dash of 1, and
// every other line a dashed pen.
GPen* ConvertPen(BRUSHOBJ* stroke, const LINEATTRS* line, std::int32_t style_scale) {
  GPaint* paint = line != nullptr ? PaintOfBrush(stroke) : nullptr;
  if (paint == nullptr) {
    return new (std::nothrow) GNoPen();
  }
  GPen* pen = nullptr;
  const bool geometric = (line->fl & LA_GEOMETRIC) != 0;
  // A pen's width is 16 bits: a wider line is as wide as a pen goes, never its width's low bits.
  const auto width_of = [](LONG width) {
    // Clamped, not cut: 70000 becomes 0xFFFF, and -3 becomes 0.
    return static_cast<std::uint16_t>(std::clamp<LONG>(width, 0, 0xFFFF));
  };
  if (line->pstyle == nullptr && (line->fl & LA_ALTERNATE) == 0) {
    // A geometric width is a float, truncated toward zero; a cosmetic width is already an integer.
    const LONG width = geometric ? LongOfFloat(line->elWidth.e) : line->elWidth.l;
    pen = new (std::nothrow) GPen(width_of(width), paint, 0);
  } else if (!geometric && (line->fl & LA_ALTERNATE) != 0) {
    // A one-entry pattern of 1 turns every other unit on.
    std::unique_ptr<std::uint16_t[]> dashes(new (std::nothrow) std::uint16_t[1]);
    if (dashes != nullptr) {
      dashes[0] = 1;
      pen = new (std::nothrow)
          GDashedPen(std::move(dashes), 1, width_of(line->elWidth.l), paint, 0, 0);
    }
  } else {
    // The style is cut to kMaxDashCount entries. A geometric alternate line has no style and so
    // gets no dashes at all.
    const std::uint32_t count = line->pstyle != nullptr
                                    ? std::min<std::uint32_t>(line->cstyle, GDashedPen::kMaxDashCount)
                                    : 0;
    auto entry = [&](std::uint32_t i) -> std::uint16_t {
      if (geometric) {
        // Rounded: dashes of under a unit each do not all become zero.
        const float value = FloatOf(line->pstyle[i].e);
        // Zero, negative and NaN entries become 0, and large ones stop at 32767; 0.6 becomes 1.
        return !(value > 0) ? std::uint16_t{0}
               : value >= 32767 ? std::uint16_t{32767}
                                : static_cast<std::uint16_t>(std::lround(value));
      }
      // A cosmetic entry's low 16 bits are read as signed, scaled, and cut to 16 bits again: 3
      // with a scale of 1 stays 3, and -1 becomes 0xFFFF.
      return Low16(static_cast<std::int64_t>(static_cast<std::int16_t>(Low16(line->pstyle[i].l))) *
                   style_scale);
    };
    std::unique_ptr<std::uint16_t[]> dashes;
    std::uint16_t offset = 0;
    bool made = true;
    if (count > 0) {
      dashes.reset(new (std::nothrow) std::uint16_t[count]);
      made = dashes != nullptr;
      // With a starting gap, the last entry moves to the front and the pattern starts past it: [2,
      // 3, 4] becomes [4, 2, 3] with an offset of 4.
      if (made && (line->fl & LA_STARTGAP) != 0) {
        dashes[0] = entry(count - 1);
        for (std::uint32_t i = 0; i + 1 < count; ++i) {
          dashes[i + 1] = entry(i);
        }
        offset = dashes[0];
      } else if (made) {
        for (std::uint32_t i = 0; i < count; ++i) {
          dashes[i] = entry(i);
        }
        // A geometric line's style state is how far into the pattern it starts, brought into
        // the pattern's length (on and off go through an odd pattern twice).
        std::uint64_t period = 0;
        // Example: dashes [4, 2, 1] add up to 7, and the odd count doubles the period to 14. A
        // phase of 20.0 gives an offset of 6, and -3.0 gives 11.
        for (std::uint32_t i = 0; i < count; ++i) period += dashes[i];
        if (count % 2 == 1) period *= 2;
        const float phase = FloatOf(line->elStyleState.e);
        if (geometric && period > 0 && std::isfinite(phase)) {
          double start = std::fmod(static_cast<double>(phase), static_cast<double>(period));
          if (start < 0) start += static_cast<double>(period);
          // Rounding can reach the period itself, so the modulo brings that back to 0.
          offset = static_cast<std::uint16_t>(
              std::min<double>(std::lround(start) % static_cast<long>(period), 0xFFFF));
        }
      }
    }
    // Dashed cosmetic lines are always 1 unit wide.
    const std::uint16_t width = geometric ? width_of(LongOfFloat(line->elWidth.e)) : 1;
    if (made) {
      pen = new (std::nothrow) GDashedPen(std::move(dashes), count, width, paint, offset, 0);
    }
  }
  // Once a pen is made, it has taken the paint; only without a pen is the paint deleted here.
  if (pen == nullptr) {
    delete paint;
  }
  return pen;
}

// Any join other than round, bevel or miter gets GJoint(3); only a miter joint keeps the engine's
// miter limit.
GJoint* ConvertJoint(const LINEATTRS& line) {
  switch (line.iJoin) {
    case JOIN_ROUND:
      return new (std::nothrow) GJoint(1);
    case JOIN_BEVEL:
      return new (std::nothrow) GJoint(2);
    case JOIN_MITER:
      return new (std::nothrow) GMiterJoint(FloatOf(line.eMiterLimit));
    default:
      return new (std::nothrow) GJoint(3);
  }
}

// Any end cap other than round or square gets GCap(2).
GCap* ConvertCap(const LINEATTRS& line) {
  switch (line.iEndCap) {
    case ENDCAP_ROUND:
      return new (std::nothrow) GCap(0);
    case ENDCAP_SQUARE:
      return new (std::nothrow) GCap(1);
    default:
      return new (std::nothrow) GCap(2);
  }
}

// Writes into engine brush memory the record PaintOfRealizedBrush reads. Hatch values below
// HS_DDI_MAX are hatches; any other value is a pattern and needs a pattern surface.
BOOL RealizeBrushRecord(BRUSHOBJ* brush, SURFOBJ* pattern, XLATEOBJ* translation, ULONG hatch) {
  if (brush == nullptr) {
    return FALSE;
  }
  // Without a readable colour vector the record holds no colours.
  std::uint64_t count = translation != nullptr ? translation->cEntries : 0;
  const ULONG* colors = nullptr;
  if (count > 0) {
    colors = translation->pulXlate != nullptr ? translation->pulXlate
                                              : XLATEOBJ_piVector(translation);
    if (colors == nullptr) {
      count = 0;
    }
  }
  const bool is_pattern = hatch >= HS_DDI_MAX;
  std::uint8_t bits_per_pixel = 1;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t byte_count = 0;
  std::uint64_t stride = 0;
  if (is_pattern) {
    if (pattern == nullptr) {
      return FALSE;
    }
    bits_per_pixel = BitsOfFormat(pattern->iBitmapFormat);
    width = pattern->sizlBitmap.cx > 0 ? static_cast<std::uint64_t>(pattern->sizlBitmap.cx) : 0;
    height = pattern->sizlBitmap.cy > 0 ? static_cast<std::uint64_t>(pattern->sizlBitmap.cy) : 0;
    stride = RowStride(bits_per_pixel, width);
    // The byte count is bounded both by the rows' size and by the surface's bits.
    byte_count = std::min<std::uint64_t>(stride * height, pattern->cjBits);
    // Header fields are 16 bits wide, so a width, height or byte count over 0xFFFF is refused,
    // along with 32-bit and unreadable formats.
    if (bits_per_pixel == 0 || bits_per_pixel == 32 || width == 0 || height == 0 ||
        width > 0xFFFF || height > 0xFFFF || byte_count > 0xFFFF || pattern->pvBits == nullptr) {
      return FALSE;
    }
  }
  // The size counts all of the surface's bits, the colour table and kBrushExtraSize, which can be
  // more than the byte count the header records.
  const std::uint64_t bits_size = pattern != nullptr ? pattern->cjBits : 0;
  const std::uint64_t size = bits_size + 4 * count + kBrushExtraSize;
  if (count > 0xFFFF || size > 0xFFFFFFFFu) {
    return FALSE;
  }
  auto* record = static_cast<std::uint8_t*>(BRUSHOBJ_pvAllocRbrush(brush, static_cast<ULONG>(size)));
  if (record == nullptr) {
    return FALSE;
  }
  // Zeroed first, so rows not copied below read as 0.
  std::memset(record, 0, size);
  Put32(record, kBrushMagic);
  Put32(record + 4, static_cast<std::uint32_t>(size));
  Put16(record + 8, static_cast<std::uint16_t>(count));
  Put16(record + 10, static_cast<std::uint16_t>(is_pattern ? kPatternKind : hatch));
  Put16(record + 12, bits_per_pixel);
  Put16(record + 14, static_cast<std::uint16_t>(height));
  Put16(record + 16, static_cast<std::uint16_t>(width));
  Put16(record + 18, static_cast<std::uint16_t>(byte_count));
  for (std::uint64_t i = 0; i < count; ++i) {
    Put32(record + kBrushHeaderSize + 4 * i, colors[i]);
  }
  if (is_pattern) {
    // Rows top row first, whatever the pattern's own order; only rows inside its bits are read.
    std::uint8_t* out = record + kBrushHeaderSize + 4 * count;
    const auto* base = static_cast<const std::uint8_t*>(pattern->pvBits);
    // Rows are walked from pvScan0 by lDelta. Example: a bottom-up pattern of 2 rows with a stride
    // of 4 has its scan 0 at offset 4 and a delta of -4, so row 0 comes from offset 4 and row 1
    // from offset 0.
    const auto* scan0 = pattern->pvScan0 != nullptr ? static_cast<const std::uint8_t*>(pattern->pvScan0)
                                                    : base;
    const std::int64_t delta =
        pattern->lDelta != 0 ? pattern->lDelta
                             : ((pattern->fjBitmap & BMF_TOPDOWN) != 0 ? 1 : -1) *
                                   static_cast<std::int64_t>(stride);
    const std::int64_t first = scan0 - base;
    for (std::uint64_t row = 0; row * stride < byte_count; ++row) {
      const std::uint64_t take = std::min(stride, byte_count - row * stride);
      const std::int64_t at = first + static_cast<std::int64_t>(row) * delta;
      // A row that would fall outside the surface's bits stops the copy; the rest stays zero.
      if (at < 0 || static_cast<std::uint64_t>(at) + take > pattern->cjBits) {
        break;
      }
      std::memcpy(out + row * stride, base + at, take);
    }
  }
  // The closing magic sits in the record's last 4 bytes, where the reader checks it.
  Put32(record + size - 4, kBrushMagic);
  return TRUE;
}

// Only RGB (or unset) destinations are read. Indexed and bitfield sources go through
// XLATEOBJ_iXlate, BGR sources are read high byte first, and any other source type gives null.
GPaletteTable* PaletteOfTranslation(XLATEOBJ* translation) {
  if (translation == nullptr || translation->cEntries == 0) {
    return nullptr;
  }
  if (translation->iDstType != 0 && translation->iDstType != PAL_RGB) {
    return nullptr;
  }
  const ULONG* entries = translation->pulXlate;
  // The engine's vector is asked for only for an indexed source; without entries there is no
  // palette.
  if (entries == nullptr && translation->iSrcType == PAL_INDEXED) {
    entries = XLATEOBJ_piVector(translation);
  }
  if (entries == nullptr) {
    return nullptr;
  }
  std::vector<GRGBColor> colors;
  colors.reserve(translation->cEntries);
  for (ULONG i = 0; i < translation->cEntries; ++i) {
    switch (translation->iSrcType) {
      case 0:
      case PAL_RGB:
        colors.push_back(ColorOfEngineValue(entries[i]));
        break;
      case PAL_INDEXED:
      case PAL_BITFIELDS:
        colors.push_back(ColorOfEngineValue(XLATEOBJ_iXlate(translation, entries[i])));
        break;
      case PAL_BGR:
        colors.push_back(ColorOfEngineValue(entries[i], true));
        break;
      default:
        return nullptr;
    }
  }
  return PaletteOfColors(colors);
}

GBitmap ConvertSourceBitmap(SURFOBJ* source,
                            XLATEOBJ* translation,
                            const GRect& bounds,
                            const SourceOptions& options) {
  if (source == nullptr) {
    return GBitmap();
  }
  // Run-length bitmaps are read as 8-bit copies; any other format must be uncompressed.
  const bool run_length =
      source->iBitmapFormat == BMF_4RLE || source->iBitmapFormat == BMF_8RLE;
  std::uint8_t bits_per_pixel = run_length ? 8 : BitsOfFormat(source->iBitmapFormat);
  if (bits_per_pixel == 0) {
    return GBitmap();
  }
  std::uint8_t* bits = static_cast<std::uint8_t*>(source->pvBits);
  std::uint32_t size = source->cjBits;
  bool top_down = (source->fjBitmap & BMF_TOPDOWN) != 0;
  std::unique_ptr<std::uint8_t[]> decoded;
  if (run_length) {
    // Decoded without translation into an 8-bit top-down copy, whose indices the colour table
    // below then names; the bitmap keeps its own copy of the decoded bits.
    const SIZEL extent = source->sizlBitmap;
    // Rows of 8-bit pixels, padded to 4 bytes; a non-positive width gives a stride of 0.
    const LONG stride = static_cast<LONG>(RowStride(8, extent.cx > 0 ? extent.cx : 0));
    HBITMAP copy = EngCreateBitmap(extent, stride, BMF_8BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* locked = copy != nullptr ? EngLockSurface(reinterpret_cast<HSURF>(copy)) : nullptr;
    RECTL target{0, 0, extent.cx, extent.cy};
    POINTL origin{0, 0};
    // Success needs the copy to be made and locked, EngCopyBits to succeed, and the copy to have
    // bits.
    bool ok = locked != nullptr &&
              EngCopyBits(locked, source, nullptr, nullptr, &target, &origin) != FALSE &&
              locked->pvBits != nullptr && locked->cjBits > 0;
    if (ok) {
      decoded.reset(new (std::nothrow) std::uint8_t[locked->cjBits]);
      ok = decoded != nullptr;
      if (ok) {
        std::memcpy(decoded.get(), locked->pvBits, locked->cjBits);
        size = locked->cjBits;
      }
    }
    // The engine copy is unlocked and deleted whether or not the decoding worked, after its bits
    // have been copied out.
    if (locked != nullptr) {
      EngUnlockSurface(locked);
    }
    if (copy != nullptr) {
      EngDeleteSurface(reinterpret_cast<HSURF>(copy));
    }
    if (!ok) {
      return GBitmap();
    }
    bits = decoded.get();
    top_down = true;
  }
  if (bits == nullptr || size == 0) {
    return GBitmap();
  }
  if (options.mirror_horizontal) {
    // A target reversed left to right shows the picture mirrored: its rows are turned round.
    const std::uint64_t width = static_cast<std::uint64_t>(std::max<LONG>(0, source->sizlBitmap.cx));
    decoded = MirrorRows(bits, size, bits_per_pixel, width);
    if (decoded == nullptr) {
      return GBitmap();
    }
    bits = decoded.get();
  }
  // A top-down source is read bottom-up only when it is mirrored vertically, and a bottom-up
  // source is read bottom-up only when it is not.
  const bool bottom_up = top_down == options.mirror_vertical;
  GPaletteTable* palette = PaletteOfTranslation(translation);
  // The deep bitmap only borrows `bits`, which stay alive until ReduceToEightBits has copied them
  // into its own buffer. The reduction makes no palette, so the translated one is dropped.
  if (options.reduce_deep && bits_per_pixel > 8) {
    delete palette;
    const GBitmap temporary = MakeBitmap(0, bits, size, bounds, bits_per_pixel, nullptr, bottom_up);
    return temporary.IsNull() ? GBitmap() : ReduceToEightBits(temporary, bounds);
  }
  // A decoded or mirrored buffer passes to the bitmap; otherwise the bitmap borrows the surface's
  // own bits.
  if (decoded != nullptr) {
    return MakeBitmap(1, decoded.release(), size, bounds, bits_per_pixel, palette, bottom_up);
  }
  return MakeBitmap(0, bits, size, bounds, bits_per_pixel, palette, bottom_up);
}

}  // namespace vel::draw
