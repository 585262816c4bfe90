// GDeviceNT40: text output.
#include "winnt/GDeviceNT40.h"

#include <algorithm>
#include <memory>
#include <new>

#include "framework/core/GCountedPtr.h"
#include "framework/output/GLanguagePeripheral.h"
#include "framework/output/fonts/GFontRecords.h"
#include "framework/pipeline/GGraphicBundle.h"
#include "framework/pipeline/GRectangleGraphic.h"
#include "framework/pipeline/GTextGraphic.h"
#include "framework/pipeline/GTextStringGraphic.h"
#include "winnt/DrawingBridge.h"
#include "winnt/FontMeasures.h"
#include "winnt/GBitmapFont.h"
#include "winnt/GDeviceObjectCache.h"
#include "winnt/GFontConsumerRecord.h"
#include "winnt/GTTFont.h"
#include "winnt/IfiMetricsReader.h"
#include "winnt/TextEncoding.h"
#include "winnt/TextStrings.h"

namespace {

namespace text = vel::text;

// Raster operation given to the bundles of the text string and of the extra rectangles, which are
// both drawn with the foreground brush.
constexpr std::uint32_t kTextRop = 0xFC;
// Raster operation given to the bundle of the opaque rectangle, which is drawn with the opaque
// brush.
constexpr std::uint32_t kOpaqueRop = 0xF0;
// The resident-font answer's bit for a matching printer font.
constexpr std::uint32_t kResidentMatch = 8;

bool IsTrueType(const FONTOBJ* font) { return (font->flFontType & FO_TYPE_TRUETYPE) != 0; }

// The font's family name in 8-bit characters, as the engine converts it, and whether it began
// with "@" (a vertical font), which the name leaves out.
RWCString FamilyName(const IFIMETRICS& ifi, bool* vertical) {
  *vertical = false;
  // The family name is read from the IFIMETRICS as UTF-16 and converted by the engine into a
  // buffer of two bytes per character plus two, so a 10-character name gets 22 bytes.
  std::u16string name = vel::IfiName(&ifi, ifi.dpwszFamilyName, false);
  const std::size_t capacity = 2 * name.size() + 2;
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[capacity]);
  // When the buffer can't be had, the name comes back empty and vertical stays false.
  if (!bytes) {
    return RWCString();
  }
  ULONG written = 0;
  EngUnicodeToMultiByteN(bytes.get(), static_cast<ULONG>(capacity), &written,
                         reinterpret_cast<PWSTR>(name.data()),
                         static_cast<ULONG>(2 * name.size()));
  // The count the engine reports is kept within the buffer before the string is built from it.
  written = std::min<ULONG>(written, static_cast<ULONG>(capacity));
  std::size_t start = 0;
  // A leading "@" is dropped from the name and reported through vertical; when nothing was
  // written, start stays 0, so the length passed is never below zero.
  if (written > 0 && bytes[0] == '@') {
    *vertical = true;
    start = 1;
  }
  return RWCString(bytes.get() + start, written - start);
}

// The code page of the font's name table, through the record's view of its TrueType file; 0 for
// none.
std::uint32_t NameTableCodePage(const GFontConsumerRecord* record) {
  // Without a record, or when the record has no TrueType file view, there is no name table to read
  // and the answer is 0.
  const GFontConsumerRecord::FileView view =
      record != nullptr ? record->TrueTypeFile() : GFontConsumerRecord::FileView{};
  if (view.view == nullptr) {
    return 0;
  }
  return text::NameTableCodePage(vel::truetype::ByteView(view.view, view.size));
}

// The character set of the string in the font and its position in the font's list; whether the
// code page came from the font's name table.
struct CharSetChoice {
  std::uint8_t char_set = text::kNoCharSet;
  std::uint32_t position = text::kSelectionNone;
  bool from_name_table = false;
};

// Symbol fonts keep the symbol character set whatever the string holds. Otherwise the string's
// code page is used, and the name table is asked only when the engine gives 0; from_name_table is
// set only when that lookup gives a nonzero page.
CharSetChoice ChooseCharSet(const IFIMETRICS& ifi, STROBJ* string,
                            const GFontConsumerRecord* record) {
  CharSetChoice choice;
  if (ifi.jWinCharSet == SYMBOL_CHARSET) {
    choice.char_set = SYMBOL_CHARSET;
  } else {
    std::uint32_t code_page = STROBJ_dwGetCodePage(string);
    if (code_page == 0) {
      code_page = NameTableCodePage(record);
      choice.from_name_table = code_page != 0;
    }
    choice.char_set = text::CharSetOfCodePage(code_page);
  }
  // The position is looked up in the font's own list in both cases.
  choice.position = text::CharSetPosition(ifi, choice.char_set);
  return choice;
}

// Every character of the string lies in the table (none when the string has no characters).
bool TableHoldsString(const std::uint16_t* table, const STROBJ& string) {
  // A string without its Unicode characters can't be checked, so it counts as not held and the
  // resident font is not used for it.
  if (string.pwszOrg == nullptr) {
    return false;
  }
  // Each of the cGlyphs characters is tested, and the first one missing from the table ends the
  // check.
  for (ULONG i = 0; i < string.cGlyphs; ++i) {
    if (!text::TableHoldsCharacter(table, static_cast<std::uint16_t>(string.pwszOrg[i]))) {
      return false;
    }
  }
  return true;
}

// A rectangle graphic over the engine rectangle with its bundle (taken over); null when memory
// is short.
GRectangleGraphic* RectangleOf(const RECTL& rect, GGraphicBundle* bundle) {
  // From here on the bundle is this function's to dispose of: it is deleted when the graphic can't
  // be made and handed to the graphic otherwise, so callers never free it.
  auto* graphic = new (std::nothrow) GRectangleGraphic(vel::draw::OrderedRect(rect), nullptr, 0);
  if (graphic == nullptr) {
    delete bundle;
    return nullptr;
  }
  if (bundle != nullptr) {
    graphic->SetGraphicBundle(bundle);
  }
  return graphic;
}

// Extra rectangles come as a list that ends at a rectangle whose four sides are all zero.
bool IsEndOfList(const RECTL& rect) {
  return rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0;
}

}  // namespace

std::int32_t GDeviceNT40::EscapementAngle(FONTOBJ* font) {
  return text::EscapementAngle(font);
}

GTextStringGraphic* GDeviceNT40::MakeTextStringGraphic(STROBJ* string, GFont* font) {
  return text::MakeTextStringGraphic(string, font);
}

void GDeviceNT40::DescribeFont(GFontFaceRecord& face, FONTOBJ* font, std::uint32_t selection) {
  // The record is reset first, so a font without IFIMETRICS yields an all-default record.
  face = GFontFaceRecord{};
  const IFIMETRICS* ifi = FONTOBJ_pifi(font);
  if (ifi == nullptr) {
    return;
  }
  const std::int32_t em = text::EmHeight(font);
  // Resolution is fixed at 600 in both directions rather than read from the font.
  face.resolution_x = 600;
  face.resolution_y = 600;
  face.ascender = ifi->fwdWinAscender;
  face.internal_leading =
      static_cast<std::int16_t>(ifi->fwdWinAscender + ifi->fwdWinDescender - ifi->fwdUnitsPerEm);
  face.external_leading = text::ExternalLeading(*ifi, em);
  face.italic = (ifi->fsSelection & FM_SEL_ITALIC) != 0 ? 1 : 0;
  face.underline = (ifi->fsSelection & FM_SEL_UNDERSCORE) != 0 ? 1 : 0;
  face.strike_out = (ifi->fsSelection & FM_SEL_STRIKEOUT) != 0 ? 1 : 0;
  face.weight = ifi->usWinWeight;
  face.width_scale = text::WidthScale(font);
  face.height_scale = 1.0F;
  // The em height is clamped to the 16-bit size field, so an em of 40000 is stored as 32767.
  face.size = static_cast<std::int16_t>(std::min<std::int32_t>(em, INT16_MAX));
  face.fixed_pitch = (ifi->flInfo & FM_INFO_CONSTANT_WIDTH) != 0 ? 1 : 0;
  // Only the high four bits of the pitch-and-family byte are kept, and only values from 16 to 80
  // pass: 0x22 gives 32, while 0x00 gives 0 and 0x60 (96) also gives 0.
  const std::uint32_t family = ifi->jWinPitchAndFamily & 0xF0;
  face.family_class = family >= 16 && family <= 80 ? family : 0;
  face.average_width = ifi->fwdAveCharWidth;
  face.max_width = ifi->fwdMaxCharInc;
  face.first_char = ifi->wcFirstChar;
  face.last_char = ifi->wcLastChar;
  face.default_char = ifi->wcDefaultChar;
  face.break_char = ifi->wcBreakChar;
  bool vertical = false;
  // The name, with any "@" already taken off, also feeds the encoding code below, so it must be
  // set before char_set.
  face.name = FamilyName(*ifi, &vertical);
  face.vertical = vertical ? 1 : 0;
  face.char_set = text::EncodingCode(selection, ifi->jWinCharSet,
                                     text::CharSetAt(*ifi, selection),
                                     std::string_view(face.name.Data(), face.name.Length()));
}

std::uint32_t GDeviceNT40::QueryResidentFont(const GFontFaceRecord& face, std::int32_t kind,
                                             FONTOBJ* /*font*/, GFontConsumerRecord* record) {
  // Returns 1 only when the back end's answer carries the match bit; without a language peripheral
  // the answer is 0 and no table is copied.
  auto* language = dynamic_cast<GLanguagePeripheral*>(GetLanguagePeripheral());
  if (language == nullptr) {
    return 0;
  }
  const std::uint16_t* table = nullptr;
  const std::uint32_t answer = language->QueryResidentFont(face, kind, 0, &table);
  // The back end's character table is copied only when a record was given and its coverage is
  // still 0, so a record that already reports coverage keeps its table.
  if (record != nullptr && table != nullptr && record->coverage == 0) {
    (void)record->CopyCharTable(table);
  }
  return (answer & kResidentMatch) != 0 ? 1 : 0;
}

std::uint32_t GDeviceNT40::SelectTextEncoding(FONTOBJ* font, STROBJ* string) {
  const IFIMETRICS* ifi = FONTOBJ_pifi(font);
  // The checks run in a fixed order: glyph-index strings first, then resident fonts unless the
  // string forbids device-font substitution, then the name-table fallback.
  if (ifi == nullptr || string == nullptr) {
    return text::kSelectionNone;
  }
  const GFontConsumerRecord* record = vel::ConsumerRecordOf(font);
  const CharSetChoice choice = ChooseCharSet(*ifi, string, record);
  if ((string->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0) {
    return text::kSelectionGlyphIndex;
  }
  if ((string->flAccel & SO_DO_NOT_SUBSTITUTE_DEVICE_FONT) == 0 && record != nullptr) {
    // A resident match without coverage uses the character-set position; with coverage, the
    // resident font is chosen only when every character of this string is in its table.
    if (record->resident == 1 && record->coverage == 0) {
      return choice.position;
    }
    if (record->coverage == 1 && TableHoldsString(record->char_table, *string)) {
      return text::kSelectionResident;
    }
  }
  // Otherwise a position is returned only when the code page came from the name table. For
  // example, a string whose engine code page was nonzero and that had no resident choice gets
  // kSelectionNone.
  return choice.from_name_table ? choice.position : text::kSelectionNone;
}

GFont* GDeviceNT40::MakeFont(FONTOBJ* font, std::uint32_t selection,
                             std::uint32_t truetype_as_bitmaps) {
  const bool truetype = IsTrueType(font);
  // Raster-only means a raster font that is not also TrueType.
  const bool raster_only = (font->flFontType & FO_TYPE_RASTER) != 0 && !truetype;
  GFontFaceRecord face;
  DescribeFont(face, font, selection);
  GFontInstanceRecord instance;
  // The escapement angle is cut to a short and normalized, and the character angle follows it.
  instance.escapement =
      NormalizeAngleDegrees(GReal(static_cast<short>(EscapementAngle(font))));
  instance.char_angle = instance.escapement;
  instance.weight = text::InstanceWeight(face.weight, (font->flFontType & FO_SIM_BOLD) != 0);
  // Engine italic simulation forces italic; otherwise the face's own flag is kept.
  instance.italic = (font->flFontType & FO_SIM_ITALIC) != 0 ? 1 : face.italic;
  instance.underline = face.underline;
  instance.strike_out = face.strike_out;
  // Strings without a character-set selection, and glyph-index strings, start out marked for
  // bitmap download.
  instance.flags = selection == text::kSelectionNone || selection == text::kSelectionGlyphIndex
                       ? GFontInstanceRecord::kBitmapDownload
                       : 0;
  // The outline path is tried unless TrueType is to be sent as bitmaps or the font is raster-only.
  if (truetype_as_bitmaps == 0 && !raster_only) {
    // A selection numbered below kSelectionNone that the back end matches to a resident font swaps
    // bitmap download for outline download.
    if (selection < text::kSelectionNone && QueryResidentFont(face, 1, font) == 1) {
      instance.flags = (instance.flags & ~GFontInstanceRecord::kBitmapDownload) |
                       GFontInstanceRecord::kOutlineDownload;
    }
    auto* outline = new (std::nothrow) GTTFont(font, face, instance, this);
    // The outline font is kept only when it was made and its file check gives nonzero; otherwise
    // it is deleted and the flags go back to bitmap download without outline download, and a
    // bitmap font is made instead.
    if (outline != nullptr && outline->CheckFile() != 0) {
      return outline;
    }
    delete outline;
    instance.flags = (instance.flags | GFontInstanceRecord::kBitmapDownload) &
                     ~GFontInstanceRecord::kOutlineDownload;
  } else if (truetype) {
    // A TrueType font sent as bitmaps is always marked for bitmap download.
    instance.flags |= GFontInstanceRecord::kBitmapDownload;
  }
  // Null when memory is short, which the caller treats as failure.
  return new (std::nothrow) GBitmapFont(font, face, instance, this);
}

BOOL GDeviceNT40::TextOut(STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                          RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaque_brush,
                          POINTL* brush_origin, MIX /*mix*/) {
  // A nonzero answer from the call-order check ends the call as done, without drawing.
  if (CheckCallOrder(19) != 0) {
    return TRUE;
  }
  // Only raster or TrueType engine fonts are drawn here; device fonts and missing arguments fail.
  if (string == nullptr || font == nullptr ||
      (font->flFontType & (FO_TYPE_RASTER | FO_TYPE_TRUETYPE)) == 0 ||
      (font->flFontType & FO_TYPE_DEVICE) != 0) {
    return FALSE;
  }
  const bool truetype = IsTrueType(font);

  // The record is made and filled at the font's first text call: the first use describes a
  // TrueType font under the string's character set and asks the back end for a matching printer
  // font. A later call only takes the file view of a TrueType font again, which the engine may
  // have mapped elsewhere since.
  GFontConsumerRecord* const known_record = vel::ConsumerRecordOf(font);
  const bool known = known_record != nullptr;
  GFontConsumerRecord* record =
      known ? known_record : vel::MakeConsumerRecord(font, [&](GFontConsumerRecord& made) {
        // first_use is set on every new record, even for fonts that aren't TrueType or have no
        // metrics, which get nothing more.
        made.first_use = 1;
        const IFIMETRICS* ifi = FONTOBJ_pifi(font);
        if (!truetype || ifi == nullptr) {
          return;
        }
        // The record being made is passed in, so the name-table lookup goes through it.
        const CharSetChoice choice = ChooseCharSet(*ifi, string, &made);
        GFontFaceRecord face;
        DescribeFont(face, font, choice.position);
        made.resident = QueryResidentFont(face, 1, font, &made);
        // Coverage is 1 only for a resident match on a font that isn't symbol and whose code page
        // didn't come from the name table; a symbol font with a match keeps coverage 0, so its
        // strings get the character-set position.
        made.coverage = made.resident == 1 && ifi->jWinCharSet != SYMBOL_CHARSET &&
                                !choice.from_name_table
                            ? 1
                            : 0;
      });
  if (record == nullptr) {
    return FALSE;
  }
  // A new record was just filled, so only known TrueType records get their file view refreshed.
  if (known && truetype) {
    vel::RefreshTrueTypeView(font, *record);
  }
  // The selection is worked out only after the record exists, since it reads the record's resident
  // and coverage values.
  const std::uint32_t selection = SelectTextEncoding(font, string);

  // The device's framework font for this engine font and selection.
  auto* cache = dynamic_cast<GDeviceObjectCache*>(GetExtension());
  if (cache == nullptr) {
    return FALSE;
  }
  // Fonts are cached per engine font key and per selection, so one engine font may hold several
  // framework fonts.
  const std::uintptr_t key = vel::FontKeyOf(font);
  GBaseObject* copy = cache->FindCopyWithState(key, selection);
  // On a miss the new font goes into the cache by counted reference and is then looked up again,
  // so this call works on a clone just as a call that hit the cache does.
  if (copy == nullptr) {
    // truetype_as_bitmaps_ applies only to TrueType fonts; other fonts pass 0.
    GFont* made = MakeFont(font, selection, truetype ? truetype_as_bitmaps_ : 0);
    if (made == nullptr) {
      return FALSE;
    }
    cache->StoreWithState(key, selection, GCountedPtr(made));
    copy = cache->FindCopyWithState(key, selection);
  }
  // The clone belongs to this call; a clone that isn't a font is deleted and the call fails.
  auto* font_copy = dynamic_cast<GFont*>(copy);
  if (font_copy == nullptr) {
    delete copy;
    return FALSE;
  }

  GTextStringGraphic* text_string = MakeTextStringGraphic(string, font_copy);
  if (text_string == nullptr) {
    return FALSE;
  }
  // When no bundle can be made, the text string is sent without one.
  if (GGraphicBundle* bundle =
          MakeGraphicBundle(clip, fore, brush_origin, nullptr, nullptr, kTextRop)) {
    text_string->SetGraphicBundle(bundle);
  }

  // Children are added in this order: the opaque box, then the text, then the extra rectangles.
  auto* text_graphic = new (std::nothrow) GTextGraphic(nullptr, 0);
  if (text_graphic == nullptr) {
    delete text_string;
    return FALSE;
  }
  if (opaque != nullptr) {
    // A box that can't be made is left out, and the text is still sent.
    if (GRectangleGraphic* box = RectangleOf(
            *opaque,
            MakeGraphicBundle(clip, opaque_brush, brush_origin, nullptr, nullptr, kOpaqueRop))) {
      text_graphic->Add(box);
    }
  }
  text_graphic->Add(text_string);
  // Extra rectangles are read until an all-zero one, and each gets its own bundle with the
  // foreground brush and the text raster operation.
  for (const RECTL* rect = extra; rect != nullptr && !IsEndOfList(*rect); ++rect) {
    if (GRectangleGraphic* line = RectangleOf(
            *rect, MakeGraphicBundle(clip, fore, brush_origin, nullptr, nullptr, kTextRop))) {
      text_graphic->Add(line);
    }
  }

  const std::uint16_t status = SendGraphic(text_graphic);
  // A nonzero status is reported and puts the device into its error state.
  if (status != 0) {
    ReportStatus(status);
    SetState(kError);
    return -1;
  }
  return TRUE;
}
