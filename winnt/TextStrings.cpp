// Text-string graphics of engine strings.
#include "winnt/TextStrings.h"

#include <algorithm>
#include <memory>
#include <new>

#include "framework/output/fonts/GFont.h"
#include "framework/pipeline/GTextStringGraphic.h"
#include "winnt/TextEncoding.h"

namespace vel::text {

namespace {

// Cap on the glyphs taken. The count later reaches the graphic as a 16-bit value, so a larger
// count would otherwise wrap.
constexpr std::uint32_t kMaxGlyphs = 0xFFFF;
// Glyph positions of runs up to this length are placed without an allocation.
constexpr std::uint32_t kNearGlyphs = 256;

// The string's glyph positions: its own array, or a copy enumerated into `copy`. Null when the
// copy cannot be had.
const GLYPHPOS* GlyphPositions(STROBJ* string, std::uint32_t count,
                               std::unique_ptr<GLYPHPOS[]>& copy) {
  // A string that brings its own position array is used as is. With no glyphs nothing is
  // enumerated, and the caller accepts a null answer for a zero count.
  if (string->pgp != nullptr || count == 0) {
    return string->pgp;
  }
  // Value-initialised, so any entry that the enumeration does not reach stays zero.
  copy.reset(new (std::nothrow) GLYPHPOS[count]());
  if (!copy) {
    return nullptr;
  }
  STROBJ_vEnumStart(string);
  std::uint32_t copied = 0;
  BOOL more = TRUE;
  // Batches are appended until the engine reports no more or the copy is full. Positions beyond
  // `count` are dropped.
  while (more == TRUE && copied < count) {
    ULONG batch = 0;
    GLYPHPOS* positions = nullptr;
    more = STROBJ_bEnum(string, &batch, &positions);
    // On an enumeration error the partial copy is discarded, and the caller treats the null as a
    // failure.
    if (static_cast<ULONG>(more) == DDI_ERROR) {
      copy.reset();
      return nullptr;
    }
    // Example: with count 300 and batches of 200, the first batch takes 200 and the second takes
    // min(200, 100) = 100. A null batch adds nothing.
    const std::uint32_t take = positions != nullptr ? std::min<std::uint32_t>(batch, count - copied) : 0;
    std::copy_n(positions, take, copy.get() + copied);
    copied += take;
  }
  return copy.get();
}

}  // namespace

void PlaceGlyphs(const GLYPHPOS* glyphs, std::uint32_t count, FLONG accel, ULONG char_inc,
                 GPoint* points) {
  if (count == 0) {
    return;
  }
  // Coordinates are cut to 16 bits by a plain cast, with no clamping.
  const auto cut = [](LONG value) { return static_cast<std::int16_t>(value); };
  const GPoint first{cut(glyphs[0].ptl.x), cut(glyphs[0].ptl.y)};
  // Fixed pitch: only the first glyph's own position is read.
  if (char_inc != 0) {
    // Example: char_inc 12 with SO_HORIZONTAL and SO_REVERSED from x = 100 gives x values 100, 88
    // and 76.
    auto step = static_cast<std::int16_t>(char_inc);
    if ((accel & SO_REVERSED) != 0) {
      step = static_cast<std::int16_t>(-step);
    }
    GPoint at = first;
    for (std::uint32_t i = 0; i < count; ++i) {
      points[i] = at;
      if ((accel & SO_HORIZONTAL) != 0) {
        at.x = static_cast<std::int16_t>(at.x + step);
      } else {
        at.y = static_cast<std::int16_t>(at.y + step);
      }
    }
    return;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const GPoint own{cut(glyphs[i].ptl.x), cut(glyphs[i].ptl.y)};
    if ((accel & SO_HORIZONTAL) != 0) {
      points[i] = GPoint{own.x, first.y};
    } else if ((accel & SO_VERTICAL) != 0) {
      points[i] = GPoint{first.x, own.y};
    } else {
      points[i] = own;
    }
  }
}

GTextStringGraphic* MakeTextStringGraphic(STROBJ* string, GFont* font) {
  // Held from entry, so that every early return deletes the font.
  std::unique_ptr<GFont> held(font);
  if (string == nullptr || font == nullptr) {
    return nullptr;
  }
  const std::uint32_t count = std::min<std::uint32_t>(string->cGlyphs, kMaxGlyphs);
  std::unique_ptr<GLYPHPOS[]> copy;
  const GLYPHPOS* glyphs = GlyphPositions(string, count, copy);
  if (glyphs == nullptr && count != 0) {
    return nullptr;
  }

  // Codes: the glyph handles, or the string's characters.
  const bool glyph_index = (string->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0;
  // Any kind other than 3 takes the glyph-handle path below.
  const bool bitmap = font->FontKind() != 3;
  std::uint32_t kind = kKindUnicode;
  std::unique_ptr<std::uint16_t[]> handles;
  const std::uint16_t* codes = reinterpret_cast<const std::uint16_t*>(string->pwszOrg);
  if (glyph_index || bitmap || font->EncodingCode() == kCodeSymbol || codes == nullptr) {
    kind = !glyph_index && !bitmap && font->EncodingCode() == kCodeSymbol ? kKindSymbolGlyphs
                                                                          : kKindGlyphs;
    // At least one element, so a zero-glyph string still gets a non-null array that marks the
    // codes as owned.
    handles.reset(new (std::nothrow) std::uint16_t[std::max<std::uint32_t>(count, 1)]);
    if (!handles) {
      return nullptr;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      // Glyph handles are cut to 16 bits.
      handles[i] = static_cast<std::uint16_t>(glyphs[i].hg);
    }
    codes = handles.get();
  }

  // The positions of a usual run fit on the stack; the graphic keeps only their advances.
  GPoint near[kNearGlyphs];
  std::unique_ptr<GPoint[]> far;
  GPoint* points = near;
  // Only runs longer than 256 glyphs allocate. Shorter runs use the stack array.
  if (count > kNearGlyphs) {
    far.reset(new (std::nothrow) GPoint[count]());
    if (!far) {
      return nullptr;
    }
    points = far.get();
  }
  PlaceGlyphs(glyphs, count, string->flAccel, string->ulCharInc, points);

  // The ownership flag is 1 only when the handle array was made here. If construction fails, each
  // unique_ptr frees its own part.
  auto* graphic = new (std::nothrow)
      GTextStringGraphic(held.get(), codes, handles ? 1 : 0, kind, points,
                         static_cast<std::uint16_t>(count), nullptr);
  if (graphic == nullptr) {
    return nullptr;
  }
  // Released only once the graphic exists. The font and the handle array now go with it.
  held.release();
  handles.release();
  return graphic;
}

}  // namespace vel::text
