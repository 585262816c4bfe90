// The PostScript back end: text in printer-resident fonts and in downloaded bitmap fonts.
//
// A resident font is used under a copy of itself re-encoded with a symbol-set vector
// (SymbolEcoding<set>, defined once a job) and scaled by a font matrix in page pixels: the size,
// the font's two scales, a shear for simulated italics and a rotation by the character angle. The
// text goes out as one byte per character in the code set of that vector; a bold that the font
// lacks is simulated by showing the text a second time, a little along its baseline.
//
// A TrueType font that matches no resident font goes as a Type 42 font where the printer takes
// them: the face's tables once (when the font is defined), each glyph's outline the first time a
// text of the job uses it (with its components), and the characters in slots and parts of 256
// codes as for bitmap fonts below, each part a copy of the first with an encoding of its own. The
// font is selected at the text's size, scales, shear and angle, as a resident font is.
//
// A font that cannot go so and allows bitmap download is sent as Type 3 bitmap fonts
// (the emitter's bitmap fonts): each character's glyph bitmap, as the font renders it, the first
// time a text of the job uses it. The characters take slots in the order they are first sent;
// every 256 slots make one PostScript font ("<n>BM<face>-<part>"), so that any number of
// characters fit, and each slot of a part has its code, the ones a string holds unescaped first. A
// text goes out in runs of characters of one part, each run from where the one before ended.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <new>
#include <vector>

#include "framework/output/GCharacterBuffer.h"
#include "framework/output/GDeviceFontDescription.h"
#include "framework/output/GPostScript.h"
#include "framework/output/PSType42Font.h"
#include "framework/output/GTextEscapements.h"
#include "framework/output/GTextString.h"
#include "framework/output/fonts/GDownloadedFont.h"
#include "framework/output/fonts/GFont.h"
#include "framework/output/fonts/GGlyphBitmap.h"
#include "framework/output/fonts/GPSDownloadedFont.h"
#include "framework/output/fonts/GPSFontDownloader.h"
#include "framework/output/fonts/GTTFontSource.h"
#include "framework/pipeline/GTextStringGraphic.h"

namespace {

// Code sets of text and fonts.
constexpr std::uint32_t kGlyphIndexes = 1;
constexpr std::uint32_t kDeviceCodes = 2;
constexpr std::uint32_t kWesternLatin = 4;
constexpr std::uint32_t kUnicode = GTextString::kTranslatorKind;

// Codes of one downloaded bitmap font part; the printer memory charged for a part's definition and
// for a glyph besides its rows.
constexpr std::uint32_t kCodesPerPart = 256;
constexpr std::uint32_t kBitmapPartBytes = 1024;
constexpr std::uint32_t kBitmapGlyphBytes = 32;
// The slot key of a glyph id of glyph-index text in a Type 42 font.
constexpr std::uint32_t kGlyphIdSlot = 0x10000;

// The code of each slot of a part: first the codes a PostScript string holds as they are (the
// blank to the tilde without "(", ")" and "\", then 128 to 255), last those it escapes, so that
// the text of a part's first 220 characters goes out one byte a character.
struct PartCodes {
  std::uint8_t code[kCodesPerPart];
  constexpr PartCodes() : code() {
    std::uint32_t slot = 0;
    const auto escaped = [](std::uint32_t c) {
      return c < 32 || c == 127 || c == '(' || c == ')' || c == '\\';
    };
    for (std::uint32_t c = 0; c < kCodesPerPart; ++c) {
      if (!escaped(c)) {
        code[slot++] = static_cast<std::uint8_t>(c);
      }
    }
    for (std::uint32_t c = 0; c < kCodesPerPart; ++c) {
      if (escaped(c)) {
        code[slot++] = static_cast<std::uint8_t>(c);
      }
    }
  }
};
constexpr PartCodes kPartCodes;

// The weight of the fallback font, and the shear of a simulated italic (per unit of height).
constexpr std::uint16_t kRegularWeight = 400;
constexpr float kItalicShear = 0.31623F;
constexpr float kEmboldening = 0.015F;

// The symbol set of a code set; 0 for one without.
std::int16_t SymbolSetOf(std::uint32_t char_set) {
  switch (char_set) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 621;
    case 4: return 629;
    case 5: return 293;
    case 6: return 180;
    case 7: return 295;
    case 8: return 296;
    case 9: return 310;
    case 12: return 620;
    case 14: return 306;
    case 15: return 628;
    case 16: return 590;
    case 17: return 619;
    case 18: return 579;
    case 19: return 643;
    case 20: return 616;
    case 22: return 584;
    case 23: return 596;
    default: return 0;
  }
}

// One character of the text on its way out: its code and its advance.
struct Character {
  std::uint16_t code;
  std::int16_t dx;
  std::int16_t dy;
};

// The codes of `characters` (of code set `from`) in the single-byte code set `to`, one byte each.
std::vector<char> ToBytes(const std::vector<Character>& characters, std::uint32_t from,
                          std::uint32_t to) {
  std::vector<char> bytes(characters.size());
  if (from == to || from == kDeviceCodes) {
    for (std::size_t i = 0; i < characters.size(); ++i) {
      bytes[i] = static_cast<char>(characters[i].code & 0xFF);
    }
    return bytes;
  }
  std::vector<std::uint16_t> codes(characters.size());
  for (std::size_t i = 0; i < characters.size(); ++i) {
    codes[i] = characters[i].code;
  }
  const auto length = static_cast<std::uint16_t>(codes.size());
  const GTextString source(GCharacterBuffer(codes.data(), length), length, 2, from);
  // Through the 16-bit characters of the translator: from them a single-byte set is one step.
  const GTextString wide = from == kUnicode ? GTextString(source) : GTextString(source, kUnicode,
                                                                                 nullptr);
  const GTextString converted(wide, to, nullptr);
  for (std::size_t i = 0; i < characters.size(); ++i) {
    bytes[i] = static_cast<char>(converted.GetCharAt(static_cast<std::uint32_t>(i)) & 0xFF);
  }
  return bytes;
}

}  // namespace

GDownloadedFont* GPostScript::RegisterResidentFont(GFont& font) {
  GPSFontDownloader* downloader = PSFontDownloader();
  if (downloader == nullptr) {
    return nullptr;
  }
  // The configuration may have been rebuilt since the last look.
  LoadDeviceFontList();
  const GDeviceFontListComposite* lists = CurrentFontList();
  const GDeviceFontDescription* match =
      lists != nullptr ? MatchResidentFont(*lists, font) : nullptr;
  if (match == nullptr) {
    return nullptr;
  }
  const GDeviceFontDescription* kept = downloader->KeepDescription(*match);
  if (kept == nullptr) {
    return nullptr;
  }
  auto* listed = new (std::nothrow) GPSDownloadedFontHandle(this);
  if (listed == nullptr || listed->Body() == nullptr) {
    delete listed;
    return nullptr;
  }
  listed->SetState(GDownloadedFontImp::kResident);
  listed->SetId(reinterpret_cast<std::uintptr_t>(kept));
  listed->SetName(kept->GetSecondName().Length() == 0 ? kept->GetName() : kept->GetSecondName());
  return ListFont(font, listed, ResidentFontBytes(font.GetMetricBlock()));
}

GDownloadedFont* GPostScript::ListFont(GFont& font, GDownloadedFont* listed, std::uint32_t bytes) {
  GPSFontDownloader* downloader = PSFontDownloader();
  GDownloadedFont* attached = listed->Clone();
  if (downloader == nullptr || attached == nullptr) {
    delete attached;
    delete listed;
    return nullptr;
  }
  if (downloader->Add(font.GetMetricBlock(), font.GetTransform(), listed) == 0) {
    delete attached;
    return nullptr;
  }
  if (bytes != 0) {
    listed->AddBytes(bytes);
  }
  return font.SetDownloadedFont(attached);
}

std::uint16_t GPostScript::HandleTextStringGraphic(GTextStringGraphic& object) {
  return WriteText(object.GetFont(), object.GetTextString(), object.GetEscapements(),
                   object.GetOrigin());
}

std::uint16_t GPostScript::WriteText(GFont* font, const GTextString* text,
                                     const GTextEscapements* escapements, GPoint origin) {
  if (writer_ == nullptr || text == nullptr) {
    return TakeStatus();
  }
  GPSFontDownloader* downloader = PSFontDownloader();
  if (font == nullptr || downloader == nullptr) {
    ++text_diagnostics_.skipped;
    return TakeStatus();
  }
  const std::uint32_t kind = text->GetEncoding();

  // The font of the text's font: listed in this job (resident or downloaded), else a resident
  // font matched now, else a bitmap font downloaded now when the font allows it.
  GDownloadedFont* resident = downloader->Find(*font);
  if (resident != nullptr && resident->IsValid() != 0 &&
      resident->GetState() == GDownloadedFontImp::kBitmap) {
    return WriteBitmapText(*font, *resident, *text, escapements, origin);
  }
  // A Type 42 font serves only a font with outlines to send: one of the same name without them
  // (a face whose file the driver cannot read) goes on to a bitmap font of its own.
  if (resident != nullptr && resident->IsValid() != 0 &&
      resident->GetState() == GDownloadedFontImp::kTrueType && Type42Allowed() &&
      TrueTypeSourceOf(*font) != nullptr) {
    return WriteType42Text(*font, *resident, *text, escapements, origin);
  }
  if (resident != nullptr &&
      (resident->IsValid() == 0 || resident->GetState() != GDownloadedFontImp::kResident)) {
    delete font->TakeDownloadedFont();
    resident = nullptr;
  }
  if (resident == nullptr && kind != kGlyphIndexes) {
    resident = RegisterResidentFont(*font);
  }
  if (resident == nullptr && Type42Allowed()) {
    if (GDownloadedFont* outline = AddType42Font(*font)) {
      return WriteType42Text(*font, *outline, *text, escapements, origin);
    }
  }
  if (resident == nullptr && (font->GetFlags() & GFontInstanceRecord::kBitmapDownload) != 0) {
    if (GDownloadedFont* bitmap = AddBitmapFont(*font)) {
      return WriteBitmapText(*font, *bitmap, *text, escapements, origin);
    }
  }
  const auto* description =
      resident != nullptr ? reinterpret_cast<const GDeviceFontDescription*>(resident->GetId())
                          : nullptr;
  if (resident != nullptr && resident->GetByteCount() == 0) {
    // Listed in an earlier job, whose end gave its memory back.
    resident->AddBytes(ResidentFontBytes(font->GetMetricBlock()));
  }

  // The characters with their advances, in code set `codes`.
  const std::uint16_t length = text->GetLength();
  const std::int16_t* xs = escapements != nullptr ? escapements->GetXData() : nullptr;
  const std::int16_t* ys = escapements != nullptr ? escapements->GetYData() : nullptr;
  const std::uint32_t advances = escapements != nullptr ? escapements->GetCount() : 0;
  std::vector<Character> characters;
  characters.reserve(length);
  std::uint32_t codes = kind;
  if (kind == kGlyphIndexes) {
    const GPSFontDownloader::GlyphCodes* table = downloader->CodesOfGlyphs(*font);
    if (table == nullptr) {
      ++text_diagnostics_.skipped;
      return TakeStatus();
    }
    ++text_diagnostics_.glyph_index;
    codes = font->EncodingCode();
    if (codes == kGlyphIndexes) {
      codes = kUnicode;
    }
  }
  for (std::uint32_t i = 0; i < length; ++i) {
    const std::uint16_t value = text->GetCharAt(i);
    const auto dx = static_cast<std::int16_t>(xs != nullptr && i < advances ? xs[i] : 0);
    const auto dy = static_cast<std::int16_t>(ys != nullptr && i < advances ? ys[i] : 0);
    std::uint16_t code = value;
    if (kind == kGlyphIndexes &&
        !GPSFontDownloader::CodeOfGlyph(*downloader->CodesOfGlyphs(*font), value, code)) {
      // Left out: the character before takes its advance, or the text starts further on.
      ++text_diagnostics_.dropped_glyphs;
      if (characters.empty()) {
        origin.x = static_cast<std::int16_t>(origin.x + dx);
        origin.y = static_cast<std::int16_t>(origin.y + dy);
      } else {
        characters.back().dx = static_cast<std::int16_t>(characters.back().dx + dx);
        characters.back().dy = static_cast<std::int16_t>(characters.back().dy + dy);
      }
      continue;
    }
    characters.push_back(Character{code, dx, dy});
  }

  if (characters.empty()) {
    return TakeStatus();
  }

  // The code set the font shows: the text's when the resident font has it, else the font's own;
  // the text's for the fallback font. A font of a code set of more than one byte a character
  // shows the text in Western Latin.
  const GFontFaceRecord& face = font->GetMetricBlock();
  const GFontInstanceRecord& instance = font->GetTransform();
  std::uint32_t shown = codes;
  if (description != nullptr &&
      description->GetCharSets().IndexOf(static_cast<std::int32_t>(codes)) < 0 &&
      !(codes == kUnicode && description->GetCharSet() == GDeviceFontDescription::kSeveralSets)) {
    shown = face.char_set;
  }
  const std::int16_t symbol_set = SymbolSetOf(shown);
  const std::uint32_t byte_set = GTextString::IsSingleByteKind(shown) ? shown : kWesternLatin;
  const std::vector<char> bytes = ToBytes(characters, codes, byte_set);

  if (resident == nullptr) {
    ++text_diagnostics_.courier;
  }
  if (!downloader->IsEncodingWritten(symbol_set)) {
    (void)writer_->DefineEncoding(symbol_set);
    downloader->MarkEncodingWritten(symbol_set);
  }

  // The font record.
  TextState wanted;
  wanted.font_name = resident != nullptr ? resident->GetName() : RWCString(kFallbackFont);
  wanted.size = static_cast<float>(face.size);
  wanted.symbol_set = symbol_set;
  const bool scalable = description == nullptr || description->GetTechnology() != 0;
  if (scalable) {
    const std::uint16_t weight = description != nullptr ? description->GetFirstMatch()
                                                        : kRegularWeight;
    const bool italic = description != nullptr ? description->GetSecondMatch() != 0 : false;
    wanted.scale_x = face.width_scale;
    wanted.scale_y = face.height_scale;
    wanted.emboldening = instance.weight > weight ? kEmboldening : 0.0F;
    // The shear is a part of the font matrix: a slant of kItalicShear per unit of height.
    wanted.shear_a = instance.italic != 0 && !italic
                         ? kItalicShear * wanted.size * (wanted.scale_y > 0.0F ? wanted.scale_y
                                                                                : 0.0F)
                         : 0.0F;
    wanted.angle = font->GetCharAngle().GetValue();
  }
  if (!(wanted.font_name == text_.font_name) || wanted.size != text_.size ||
      wanted.symbol_set != text_.symbol_set || wanted.shear_a != text_.shear_a ||
      wanted.shear_b != text_.shear_b || wanted.scale_x != text_.scale_x ||
      wanted.scale_y != text_.scale_y || wanted.angle != text_.angle) {
    (void)writer_->SelectFont(wanted.font_name.Data(), wanted.size, wanted.shear_a,
                              wanted.shear_b, wanted.scale_x, wanted.scale_y, wanted.angle,
                              wanted.symbol_set);
    text_ = wanted;
  }

  // The show, with the brush's colour or pattern, leaving the graphic state as it was.
  std::vector<std::int16_t> dxs(characters.size());
  std::vector<std::int16_t> dys(characters.size());
  for (std::size_t i = 0; i < characters.size(); ++i) {
    dxs[i] = characters[i].dx;
    dys[i] = characters[i].dy;
  }
  const bool has_x = xs != nullptr;
  const bool has_y = ys != nullptr;
  const auto count = static_cast<std::uint32_t>(bytes.size());
  ShowText(origin, bytes.data(), count, has_x ? dxs.data() : nullptr,
           has_y ? dys.data() : nullptr);
  if (wanted.emboldening > 0.0F) {
    // A bold that the printer's font lacks: the text is shown again, moved along its baseline by
    // the emboldening's share of its size (at least a pixel), which thickens every stem.
    const double step = std::max(1.0, static_cast<double>(wanted.emboldening) * wanted.size);
    const double radians = static_cast<double>(wanted.angle) * 3.14159265358979323846 / 180.0;
    const GPoint moved{
        static_cast<std::int16_t>(origin.x + std::lround(step * std::cos(radians))),
        static_cast<std::int16_t>(origin.y - std::lround(step * std::sin(radians)))};
    ShowText(moved, bytes.data(), count, has_x ? dxs.data() : nullptr,
             has_y ? dys.data() : nullptr);
  }
  std::int32_t advance_x = 0;
  std::int32_t advance_y = 0;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    advance_x += has_x ? dxs[i] : 0;
    advance_y += has_y ? dys[i] : 0;
  }
  MarkText(origin.x, origin.y, advance_x, advance_y, static_cast<std::int32_t>(face.size));
  return TakeStatus();
}

// ---------------------------------------------------------------------------------------------
// Downloaded bitmap fonts

namespace {

// "<n><kind>" and the face name's letters and digits: a plain PostScript name.
RWCString DownloadedName(std::uint32_t number, const char* kind, const GFont& font) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(number));
  RWCString name(digits);
  name.Append(kind);
  const RWCString& face = font.GetMetricBlock().name;
  for (std::size_t i = 0; i < face.Length(); ++i) {
    const char c = face.Data()[i];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      name.Append(c);
    }
  }
  return name;
}

}  // namespace

GDownloadedFont* GPostScript::AddBitmapFont(GFont& font) {
  auto* listed = new (std::nothrow) GPSDownloadedFontHandle(this);
  if (listed == nullptr || listed->Body() == nullptr) {
    delete listed;
    return nullptr;
  }
  listed->SetName(DownloadedName(font_number_++, "BM", font));
  listed->SetState(GDownloadedFontImp::kBitmap);
  return ListFont(font, listed, 0);
}

bool GPostScript::Type42Allowed() const {
  return language_level_ >= 3 || (language_level_ == 2 && language_version_ >= 2015);
}

GDownloadedFont* GPostScript::AddType42Font(GFont& font) {
  constexpr std::uint32_t kDownloads =
      GFontInstanceRecord::kBitmapDownload | GFontInstanceRecord::kOutlineDownload;
  GTTFontSource* source = TrueTypeSourceOf(font);
  if (source == nullptr || (font.GetFlags() & kDownloads) == 0 ||
      GPSFontDownloader::NeedsBitmaps(font)) {
    return nullptr;
  }
  vel::PSType42Font tables;
  if (!tables.Prepare(*source)) {
    return nullptr;
  }
  auto* listed = new (std::nothrow) GPSDownloadedFontHandle(this);
  if (listed == nullptr || listed->Body() == nullptr) {
    delete listed;
    return nullptr;
  }
  listed->SetName(DownloadedName(font_number_++, "TT", font));
  listed->SetState(GDownloadedFontImp::kTrueType);
  return ListFont(font, listed, 0);
}

namespace {

// The PostScript name of part `part` of a downloaded bitmap font.
RWCString PartName(const GDownloadedFont& font, std::uint32_t part) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "-%u", static_cast<unsigned>(part));
  RWCString name(font.GetName());
  name.Append(suffix);
  return name;
}

}  // namespace

std::uint16_t GPostScript::WriteType42Text(GFont& font,
                                           GDownloadedFont& downloaded,
                                           const GTextString& text,
                                           const GTextEscapements* escapements,
                                           GPoint origin) {
  auto* body = dynamic_cast<GPSDownloadedFont*>(downloaded.Body());
  GTTFontSource* source = TrueTypeSourceOf(font);
  if (body == nullptr || source == nullptr) {
    ++text_diagnostics_.skipped;
    return TakeStatus();
  }
  GPSLibWriter& w = *writer_;
  // A font without printer memory is new, or was forgotten: it is defined again and every
  // outline sent again.
  if (downloaded.GetByteCount() == 0) {
    body->Release();
  }
  const RWCString base = PartName(downloaded, 0);

  // Each character's slot; a new slot's glyph (the character's as the font maps its text, or the
  // character itself in glyph-index text) is sent the first time, and its code set in its part.
  const std::uint16_t length = text.GetLength();
  const std::int16_t* xs = escapements != nullptr ? escapements->GetXData() : nullptr;
  const std::int16_t* ys = escapements != nullptr ? escapements->GetYData() : nullptr;
  const std::uint32_t advances = escapements != nullptr ? escapements->GetCount() : 0;
  std::vector<std::uint32_t> slots(length);
  std::vector<std::int16_t> dxs(length);
  std::vector<std::int16_t> dys(length);
  const bool glyph_ids = text.GetEncoding() == kGlyphIndexes;
  GCharacterBuffer glyphs;
  bool mapped = false;
  bool mapping = false;
  std::vector<vel::PSType42Glyph> outlines;
  for (std::uint32_t i = 0; i < length; ++i) {
    dxs[i] = static_cast<std::int16_t>(xs != nullptr && i < advances ? xs[i] : 0);
    dys[i] = static_cast<std::int16_t>(ys != nullptr && i < advances ? ys[i] : 0);
    const std::uint16_t character = text.GetCharAt(i);
    const std::uint32_t key = glyph_ids ? kGlyphIdSlot | character : character;
    if (body->FindSlot(key, slots[i])) {
      continue;
    }
    if (body->SlotCount() == 0) {
      vel::PSType42Font tables;
      if (!tables.Prepare(*source)) {
        ++text_diagnostics_.skipped;
        return TakeStatus();
      }
      (void)w.DefineType42Font(base.Data(), tables.BoundingBox(), tables.Strings());
      body->SetExtra(tables.NumGlyphs());
      downloaded.AddBytes(tables.ByteCount() + kBitmapPartBytes);
      if (text_.font_name == base) {
        text_.font_name = "No Font";  // the font of that name is a new one
      }
    }
    if (!mapped && !glyph_ids) {
      mapped = true;
      mapping = font.MapString(text, glyphs) != 0 && glyphs.Count() >= length;
    }
    slots[i] = body->AddSlot(key);
    const std::uint32_t part = slots[i] / kCodesPerPart;
    const RWCString name = PartName(downloaded, part);
    if (part != 0 && slots[i] % kCodesPerPart == 0) {
      (void)w.DefineType42Part(name.Data(), base.Data());
      downloaded.AddBytes(kBitmapPartBytes);
      if (text_.font_name == name) {
        text_.font_name = "No Font";
      }
    }
    // A glyph the face lacks shows its missing glyph.
    const auto num_glyphs = static_cast<std::uint16_t>(body->GetExtra());
    std::uint16_t glyph = glyph_ids ? character : mapping ? glyphs.At(i) : 0;
    if (glyph >= num_glyphs) {
      glyph = 0;
    }
    outlines.clear();
    vel::CollectType42Glyphs(*source, num_glyphs, glyph, body->SentGlyphs(), outlines);
    for (const vel::PSType42Glyph& outline : outlines) {
      (void)w.AddType42Glyph(base.Data(), outline.glyph, outline.data.data(),
                             static_cast<std::uint32_t>(outline.data.size()));
      downloaded.AddBytes(static_cast<std::uint32_t>(outline.data.size()) + kBitmapGlyphBytes);
    }
    (void)w.SetType42Code(name.Data(), kPartCodes.code[slots[i] % kCodesPerPart], glyph);
  }
  ++text_diagnostics_.outline;

  // The font record: the size, scales, simulated italic and angle, as for a resident font.
  const GFontFaceRecord& face = font.GetMetricBlock();
  const GFontInstanceRecord& instance = font.GetTransform();
  TextState wanted;
  wanted.size = static_cast<float>(face.size);
  wanted.scale_x = face.width_scale;
  wanted.scale_y = face.height_scale;
  wanted.shear_a = instance.italic != 0 && face.italic == 0
                       ? kItalicShear * wanted.size * (wanted.scale_y > 0.0F ? wanted.scale_y
                                                                              : 0.0F)
                       : 0.0F;
  wanted.angle = font.GetCharAngle().GetValue();

  const auto [x, y] = ShowInParts(
      slots, xs != nullptr ? dxs.data() : nullptr, ys != nullptr ? dys.data() : nullptr, origin,
      [&](std::uint32_t part) {
        wanted.font_name = PartName(downloaded, part);
        if (!(text_.font_name == wanted.font_name) || wanted.size != text_.size ||
            wanted.shear_a != text_.shear_a || wanted.scale_x != text_.scale_x ||
            wanted.scale_y != text_.scale_y || wanted.angle != text_.angle) {
          (void)w.SelectScaledFont(wanted.font_name.Data(), wanted.size, wanted.shear_a,
                                   wanted.shear_b, wanted.scale_x, wanted.scale_y, wanted.angle);
          text_ = wanted;
        }
      });
  MarkText(origin.x, origin.y, x - origin.x, y - origin.y, static_cast<std::int32_t>(face.size));
  downloaded.SetLastUse(use_counter_++);
  return TakeStatus();
}

std::uint16_t GPostScript::WriteBitmapText(GFont& font,
                                           GDownloadedFont& downloaded,
                                           const GTextString& text,
                                           const GTextEscapements* escapements,
                                           GPoint origin) {
  auto* body = dynamic_cast<GPSDownloadedFont*>(downloaded.Body());
  if (body == nullptr) {
    ++text_diagnostics_.skipped;
    return TakeStatus();
  }
  ++text_diagnostics_.bitmap;
  GPSLibWriter& w = *writer_;
  // A font without printer memory is new, or was forgotten (at the end of a job, or when every
  // font using it went): its parts are defined again and every character sent again.
  if (downloaded.GetByteCount() == 0) {
    body->Release();
  }

  // Each character's slot, its glyph sent the first time.
  const std::uint16_t length = text.GetLength();
  const std::int16_t* xs = escapements != nullptr ? escapements->GetXData() : nullptr;
  const std::int16_t* ys = escapements != nullptr ? escapements->GetYData() : nullptr;
  const std::uint32_t advances = escapements != nullptr ? escapements->GetCount() : 0;
  std::vector<std::uint32_t> slots(length);
  std::vector<std::int16_t> dxs(length);
  std::vector<std::int16_t> dys(length);
  for (std::uint32_t i = 0; i < length; ++i) {
    dxs[i] = static_cast<std::int16_t>(xs != nullptr && i < advances ? xs[i] : 0);
    dys[i] = static_cast<std::int16_t>(ys != nullptr && i < advances ? ys[i] : 0);
    const std::uint16_t character = text.GetCharAt(i);
    if (body->FindSlot(character, slots[i])) {
      continue;
    }
    slots[i] = body->AddSlot(character);
    const std::uint32_t part = slots[i] / kCodesPerPart;
    const RWCString name = PartName(downloaded, part);
    if (slots[i] % kCodesPerPart == 0) {
      (void)w.DefineBitmapFont(name.Data());
      downloaded.AddBytes(kBitmapPartBytes);
      if (text_.font_name == name) {
        text_.font_name = "No Font";  // the font of that name is a new one
      }
    }
    // A character the font cannot render stays an empty glyph.
    GGlyphBitmap bitmap;
    if (font.CodeBitmap(character, &bitmap) != 0 && bitmap.width > 0 && bitmap.height > 0 &&
        bitmap.pitch > 0 &&
        bitmap.bits.size() >=
            static_cast<std::size_t>(bitmap.pitch) * static_cast<std::size_t>(bitmap.height)) {
      (void)w.AddBitmapGlyph(name.Data(), kPartCodes.code[slots[i] % kCodesPerPart], bitmap.width,
                             bitmap.height, bitmap.left, bitmap.top, bitmap.bits.data(),
                             bitmap.pitch);
      downloaded.AddBytes(static_cast<std::uint32_t>(bitmap.bits.size()) + kBitmapGlyphBytes);
    } else {
      downloaded.AddBytes(kBitmapGlyphBytes);
    }
  }

  const auto [x, y] = ShowInParts(
      slots, xs != nullptr ? dxs.data() : nullptr, ys != nullptr ? dys.data() : nullptr, origin,
      [&](std::uint32_t part) {
        const RWCString name = PartName(downloaded, part);
        if (!(text_.font_name == name)) {
          (void)w.SelectBitmapFont(name.Data());
          text_ = TextState();
          text_.font_name = name;
        }
      });
  MarkText(origin.x, origin.y, x - origin.x, y - origin.y,
           static_cast<std::int32_t>(font.GetMetricBlock().size));
  downloaded.SetLastUse(use_counter_++);
  return TakeStatus();
}

void GPostScript::ShowText(GPoint at,
                           const char* bytes,
                           std::uint32_t count,
                           const std::int16_t* dxs,
                           const std::int16_t* dys) {
  GPSLibWriter& w = *writer_;
  const bool plain = PaintsAsSet(true);
  if (plain && dxs != nullptr && dys == nullptr && GPSLibWriter::PackableAdvances(dxs, count)) {
    // What UseMixed does for a brush that paints as set, less the selection, which X makes.
    last_mixed_ = MixedPaint::kExact;
    (void)w.ShowPacked(at.x, at.y, bytes, count, dxs);
    return;
  }
  (void)w.GSave();
  if (!plain && !UseMixed(true, false)) {
    (void)w.GRestore();
    return;
  }
  (void)w.MoveTo(at.x, at.y);
  if (plain) {
    (void)UseMixed(true, false);
  }
  if (dxs != nullptr && dys != nullptr) {
    (void)w.XYShow(bytes, count, dxs, count, dys, count);
  } else if (dys != nullptr) {
    (void)w.YShow(bytes, count, dys, count);
  } else {
    (void)w.XShow(bytes, count, dxs, dxs != nullptr ? count : 0);
  }
  (void)w.GRestore();
}

std::pair<std::int32_t, std::int32_t> GPostScript::ShowInParts(
    const std::vector<std::uint32_t>& slots,
    const std::int16_t* dxs,
    const std::int16_t* dys,
    GPoint origin,
    const std::function<void(std::uint32_t part)>& select) {
  const auto length = static_cast<std::uint32_t>(slots.size());
  std::int32_t x = origin.x;
  std::int32_t y = origin.y;
  std::vector<char> bytes;
  for (std::uint32_t first = 0; first < length;) {
    const std::uint32_t part = slots[first] / kCodesPerPart;
    std::uint32_t end = first;
    bytes.clear();
    std::int32_t run_x = 0;
    std::int32_t run_y = 0;
    while (end < length && slots[end] / kCodesPerPart == part) {
      bytes.push_back(static_cast<char>(kPartCodes.code[slots[end] % kCodesPerPart]));
      run_x += dxs != nullptr ? dxs[end] : 0;
      run_y += dys != nullptr ? dys[end] : 0;
      ++end;
    }
    select(part);
    ShowText(GPoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}, bytes.data(),
             static_cast<std::uint32_t>(bytes.size()), dxs != nullptr ? dxs + first : nullptr,
             dys != nullptr ? dys + first : nullptr);
    x += run_x;
    y += run_y;
    first = end;
  }
  return {x, y};
}
