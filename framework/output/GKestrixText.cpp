// The PCL XL back end: text, printer fonts and font download.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <typeinfo>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GBinaryData.h"
#include "framework/core/GIterator.h"
#include "framework/core/GPersistableLong.h"
#include "framework/core/MAssociationList.h"
#include "framework/output/GDeviceFontDescription.h"
#include "framework/output/GDeviceFontList.h"
#include "framework/output/GKestrix.h"
#include "framework/output/GTextEscapements.h"
#include "framework/output/GTextString.h"
#include "framework/output/XLFontDownload.h"
#include "framework/output/fonts/GFont.h"
#include "framework/output/fonts/GFontDownloader.h"
#include "framework/output/fonts/GFontImp.h"
#include "framework/output/fonts/GGlyphBitmap.h"
#include "framework/output/fonts/GGlyphCodeMap.h"
#include "framework/output/fonts/GTTFontSource.h"
#include "framework/output/fonts/GXLDownloadedFont.h"
#include "framework/output/pclxl/XLFontOperators.h"
#include "framework/output/pclxl/XLPathOperators.h"
#include "framework/output/pclxl/XLStateOperators.h"
#include "framework/output/pclxl/XLTextOperators.h"
#include "framework/pipeline/GTextStringGraphic.h"

namespace {

// Capability flags.
constexpr std::uint32_t kResidentMatch = 0x08;
// These flag values are combined into the answers of QueryFontCapabilities and QueryResidentFont.
// A resident match is returned on its own, never together with the download flags.
constexpr std::uint32_t kOutlines = 0x10;
constexpr std::uint32_t kBitmaps = 0x20;
constexpr std::uint32_t kNoDownload = 0x04;

// Character attributes: a simulated bold, the shear of a simulated italic, and what a char size
// of 0 or less is sent as.
constexpr float kBoldValue = 0.015F;
// The shear goes out as shear_x when the face is upright but the instance asks for italic; shear_y
// stays 0.
constexpr float kItalicShear = 0.31623F;
// SelectFont sends this value in place of any char size of 0 or less.
constexpr float kTinyCharSize = 0.000001F;
// Printer memory for a text's TrueType glyphs, per glyph.
constexpr std::uint32_t kBytesPerTrueTypeGlyph = 250;
// The header of a bitmap font: its memory need and what the printer keeps besides its bytes.
constexpr std::uint32_t kBitmapHeaderNeed = 1682;
// MakeRoom is asked for the need before the header is written. Both the resident value and the
// header bytes are then added to the font's byte count. With one block, 2706 bytes are freed and
// the count grows by 24 + 2698 = 2722.
constexpr std::uint32_t kBitmapHeaderResident = 1674;
constexpr std::uint32_t kBitmapHeaderBytes = 24;
// The name the text state takes when its font was removed, so that the next text selects again.
constexpr const char* kNoFont = "No Font";

// The text code of glyph-index text.
constexpr std::uint32_t kGlyphIndexText = 1;

// For text code 1 or 16 to 23, FindPrinterFont creates the new font with code set 2. Any other
// text code becomes its own code set; for example, 20 gives 2 and 5 gives 5.
bool IsDownloadCodeSet(std::uint32_t code) {
  return code == 1 || (code >= 16 && code <= 23);
}

// The lengths are compared before the contents.
bool SameName(const RWCString& a, const RWCString& b) {
  return a.Length() == b.Length() && a == b;
}

// A resident device font description that matches a face: the weight, the italic value and the
// character set, then for a bitmap font (technology 0) the size and unit scales, and the name.
bool Matches(const GDeviceFontDescription& description, const GFontFaceRecord& face) {
  // The face's weight must equal the first match value and its italic value the second. Its
  // character set must also appear in the description's list.
  if (description.GetFirstMatch() != face.weight || description.GetSecondMatch() != face.italic ||
      description.GetCharSets().IndexOf(static_cast<std::int32_t>(face.char_set)) < 0) {
    return false;
  }
  // A description of technology 0 also needs a reserved value equal to the face size cut to 16
  // bits, and both scales exactly 1.0. Every other technology skips this check.
  if (description.GetTechnology() == 0 &&
      (description.GetReserved() != static_cast<std::uint16_t>(face.size) ||
       face.width_scale != 1.0F || face.height_scale != 1.0F)) {
    return false;
  }
  // The name is checked last, only after every numeric test has passed.
  return SameName(description.GetName(), face.name);
}

// The blocks of 256 characters the printer keeps for a resident font of the face.
std::uint32_t ResidentBlocks(const GFontFaceRecord& face) {
  // The character count is cut to 16 bits. For example, chars 32 to 255 give 224, so 1 block.
  // Chars 0 to 511 give 512, so 2 + 1 = 3 blocks. A range that wraps to 0 also gives 1.
  const auto count = static_cast<std::uint16_t>(face.last_char - face.first_char + 1);
  return count < 256 ? 1 : (count + 255) / 256 + 1;
}

// The key is wrapped in a GPersistableULong and looked up in the association list. The value is
// returned as 16-bit data only when it is a GBinaryData of at least 2 bytes; in every other case
// the result is null.
const std::uint16_t* TableData(const MAssociationList* table, std::uint32_t key) {
  if (table == nullptr) {
    return nullptr;
  }
  const GPersistableULong key_object(key);
  const auto* data = dynamic_cast<const GBinaryData*>(
      const_cast<MAssociationList*>(table)->FindValue(&key_object));
  if (data == nullptr || data->GetSize() < 2) {
    return nullptr;
  }
  return reinterpret_cast<const std::uint16_t*>(data->GetData());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Resident fonts and capabilities

GKestrix::DeviceMatch GKestrix::FindDeviceFont(const GFontFaceRecord& face) const {
  // Without a current font list there is nothing to search, so an empty match is returned.
  const GDeviceFontListComposite* lists = CurrentFontList();
  if (lists == nullptr) {
    return {};
  }
  // Lists keyed kDIMMFonts1 are searched only when HasFontModule reports a module. The first
  // matching description wins, returned with the list that holds it, so the order of the lists
  // decides between duplicates.
  const bool module = HasFontModule();
  const std::unique_ptr<GIterator> it(lists->CreateIterator());
  // If CreateIterator returned null, the loop is skipped and no match is reported.
  while (it && it->Advance() != 0) {
    const auto* list = dynamic_cast<const GDeviceFontList*>(it->Current());
    if (list == nullptr || (!module && list->GetKey() == vel::key::kDIMMFonts1)) {
      continue;
    }
    for (std::uint32_t i = 0; i < list->DescriptionCount(); ++i) {
      const GDeviceFontDescription* description = list->DescriptionAt(i);
      if (description != nullptr && Matches(*description, face)) {
        return {description, list};
      }
    }
  }
  return {};
}

// The answer is built from the font's download flags. Without bitmap download it is returned at
// once with kNoDownload added. Otherwise kBitmaps is added, but a resident match replaces the
// whole answer. For example, outline and bitmap flags with no match give 0x30; with a match they
// give 0x08.
std::uint32_t GKestrix::QueryFontCapabilities(const GFont& font) {
  const std::uint32_t flags = font.GetFlags();
  std::uint32_t answer = (flags & GFontInstanceRecord::kOutlineDownload) != 0 ? kOutlines : 0;
  if ((flags & GFontInstanceRecord::kBitmapDownload) == 0) {
    return answer | kNoDownload;
  }
  answer |= kBitmaps;
  return FindDeviceFont(font.GetMetricBlock()).description != nullptr ? kResidentMatch : answer;
}

// table_out is cleared first, so it stays null on every path where no table is found. Kinds other
// than 0, 1 and 2 return kNoDownload without searching the device fonts.
std::uint32_t GKestrix::QueryResidentFont(const GFontFaceRecord& face,
                                          std::int32_t kind,
                                          std::int32_t lookup_mode,
                                          const std::uint16_t** table_out) {
  if (table_out != nullptr) {
    *table_out = nullptr;
  }
  std::uint32_t answer = 0;
  switch (kind) {
    case 0:
      answer = kBitmaps;
      break;
    case 1:
    case 2:
      answer = kBitmaps | kOutlines;
      break;
    default:
      return kNoDownload;
  }
  // Without a matching description the download flags chosen by kind are the answer.
  const DeviceMatch match = FindDeviceFont(face);
  if (match.description == nullptr) {
    return answer;
  }
  if (table_out != nullptr) {
    // In lookup mode 0, the first table is keyed by the description's record value cut to 16 bits,
    // and only when that value is non-zero. Mode 1 keys the second table by the flag. Any other
    // mode leaves the table null.
    if (lookup_mode == 0 && match.description->GetRecordValue() != 0) {
      *table_out = TableData(match.list->GetFirstTable(),
                             static_cast<std::uint16_t>(match.description->GetRecordValue()));
    } else if (lookup_mode == 1) {
      *table_out = TableData(match.list->GetSecondTable(), match.description->GetFlag());
    }
  }
  return kResidentMatch;
}

// Only fonts without the bitmap-download flag are matched to a resident device font. The result
// holds the description's address as its id, and PrintText reads the description back from it. So
// the description must outlive this downloaded font.
GDownloadedFont* GKestrix::MatchResidentFont(GFont& font) {
  if ((font.GetFlags() & GFontInstanceRecord::kBitmapDownload) != 0) {
    return nullptr;
  }
  const GFontFaceRecord& face = font.GetMetricBlock();
  const DeviceMatch match = FindDeviceFont(face);
  if (match.description == nullptr) {
    return nullptr;
  }
  auto* downloaded = new (std::nothrow) GXLDownloadedFont(this);
  // An object whose body could not be made is deleted, and the caller falls back to a download.
  if (downloaded == nullptr || downloaded->Body() == nullptr) {
    delete downloaded;
    return nullptr;
  }
  downloaded->SetState(GDownloadedFontImp::kResident);
  downloaded->SetId(reinterpret_cast<std::uintptr_t>(match.description));
  downloaded->SetName(match.description->GetSecondName());
  // The printer memory charged is one block more than ResidentBlocks. For example, 224 characters
  // give (1 + 1) * 1024 = 2048 bytes.
  downloaded->AddBytes((ResidentBlocks(face) + 1) * 1024);
  // The downloader keeps a clone. The original is handed to the font, and SetDownloadedFont's
  // result is what the caller gets.
  if (GFontDownloader* list = FontDownloader()) {
    (void)list->Add(face, font.GetTransform(), downloaded->Clone());
  }
  return font.SetDownloadedFont(downloaded);
}

// ---------------------------------------------------------------------------------------------
// Downloaded fonts

GDownloadedFont* GKestrix::FindPrinterFont(GFont& font, std::uint32_t text_code) {
  // The font's own downloaded font is tried first. One that is no longer valid is taken from the
  // font and deleted. Next come the downloader's list, then a resident font, and last a new
  // download. Null is returned only when every step fails.
  GDownloadedFont* downloaded = font.GetDownloadedFont();
  if (downloaded != nullptr && downloaded->IsValid() == 0) {
    delete font.TakeDownloadedFont();
    downloaded = nullptr;
  }
  if (downloaded == nullptr && FontDownloader() != nullptr) {
    downloaded = FontDownloader()->Find(font);
  }
  // Text code 1, the glyph-index text code, never uses a resident font.
  if (downloaded == nullptr && text_code != 1) {
    downloaded = MatchResidentFont(font);
  }
  if (downloaded == nullptr) {
    downloaded =
        CreateDownloadedFont(font, IsDownloadCodeSet(text_code) ? 2 : text_code, text_code);
  }
  return downloaded;
}

GDownloadedFont* GKestrix::CreateDownloadedFont(GFont& font,
                                                std::uint32_t code_set,
                                                std::uint32_t text_code) {
  // The outline-download flag wins over the bitmap-download flag. A font with neither flag gets no
  // downloaded font.
  const std::uint32_t flags = font.GetFlags();
  std::uint32_t state = 0;
  const char* kind = nullptr;
  if ((flags & GFontInstanceRecord::kOutlineDownload) != 0) {
    state = GDownloadedFontImp::kTrueType;
    kind = "TT";
  } else if ((flags & GFontInstanceRecord::kBitmapDownload) != 0) {
    state = GDownloadedFontImp::kBitmap;
    kind = "BM";
  } else {
    return nullptr;
  }
  auto* downloaded = new (std::nothrow) GXLDownloadedFont(this);
  if (downloaded == nullptr || downloaded->Body() == nullptr) {
    delete downloaded;
    return nullptr;
  }
  // The name is a running number, then TT or BM, then the face name. For example, number 7 with a
  // face named Sans gives 7TTSans. font_number_ grows on each call, so each new font gets a new
  // number.
  char number[16];
  std::snprintf(number, sizeof number, "%d", static_cast<int>(font_number_++));
  RWCString name(number);
  name.Append(kind);
  name.Append(font.GetMetricBlock().name);
  downloaded->SetName(name);
  downloaded->SetState(state);
  downloaded->SetExtra(code_set);
  (void)font.SetDownloadedFont(downloaded);
  // When the TrueType header cannot be written, the sequence is set to 0. DownloadTrueTypeGlyphs
  // then returns at once and leaves the byte count at 0, and PrintText drops the text.
  if (state == GDownloadedFontImp::kTrueType) {
    if (WriteTrueTypeHeader(font, *downloaded, text_code)) {
      WriteSpecialGlyphs(font, *downloaded, text_code);
    } else {
      downloaded->SetSequence(0);
      downloaded->SetLastUse(use_counter_++);
    }
  } else {
    WriteBitmapHeader(font, *downloaded, text_code);
  }
  // The downloader gets a clone, keyed by the face and the instance transform.
  if (GFontDownloader* list = FontDownloader()) {
    (void)list->Add(font.GetMetricBlock(), font.GetTransform(), downloaded->Clone());
  }
  return downloaded;
}

// Fonts are evicted one at a time until the budget's free memory reaches the need. If EvictOne
// reports nothing left, the loop stops short. Without a downloader nothing is evicted.
void GKestrix::MakeRoom(std::uint32_t need) {
  GFontDownloader* list = FontDownloader();
  while (list != nullptr && Budget().Free() < need) {
    if (list->EvictOne() == 0) {
      break;  // nothing left to evict: the download goes ahead
    }
  }
}

// The result is cached per dynamic type of the implementation: the byte offset of its
// GTTFontSource from the start of the whole object. Only the first call for a new type asks
// TrueTypeSourceOf. Later calls for that type add the stored offset, or return null when kNoSource
// was stored. This holds only if TrueTypeSourceOf returns a subobject of the implementation
// itself.
GTTFontSource* GKestrix::SourceOf(const GFont& font) {
  GFontImp* implementation = font.GetImplementation();
  if (implementation == nullptr) {
    return nullptr;
  }
  const std::type_info& type = typeid(*implementation);
  auto* whole = static_cast<char*>(dynamic_cast<void*>(implementation));
  // Types are compared by the address of their type_info, so the cache is refreshed whenever the
  // implementation's type changes.
  if (&type != source_class_) {
    GTTFontSource* source = TrueTypeSourceOf(font);
    source_class_ = &type;
    source_offset_ = source == nullptr ? kNoSource : reinterpret_cast<char*>(source) - whole;
    return source;
  }
  return source_offset_ == kNoSource ? nullptr
                                     : reinterpret_cast<GTTFontSource*>(whole + source_offset_);
}

// Writing fails, without touching the stream, when the font has no TrueType source or the header
// cannot be prepared. Glyph-index text is passed to Prepare as a separate flag.
bool GKestrix::WriteTrueTypeHeader(GFont& font,
                                   GDownloadedFont& downloaded,
                                   std::uint32_t text_code) {
  GTTFontSource* source = SourceOf(font);
  vel::XLTrueTypeHeader header;
  if (source == nullptr ||
      !header.Prepare(*source, font.GetMetricBlock(), text_code == kGlyphIndexText)) {
    return false;
  }
  if (header.VerticalGlyphs()) {
    static_cast<GXLDownloadedFontImp*>(downloaded.Body())->SetVertical(1);
  }
  // Room is made before the header goes out. The header's character count becomes the sequence,
  // which the glyph downloads treat as the font's capacity.
  MakeRoom(header.MemoryNeed());
  const std::uint32_t total =
      header.Write(stream_, downloaded.GetName(), vel::XLSymbolSetOf(downloaded.GetExtra()),
                   font.GetMetricBlock().char_set, text_code);
  downloaded.SetSequence(header.NumChars());
  downloaded.AddBytes(total);
  downloaded.AddBytes(header.ResidentBytes());
  downloaded.SetLastUse(use_counter_++);
  return true;
}

namespace {

// The glyph download of a TrueType font's downloaded font.
vel::XLGlyphDownload GlyphDownload(XLStream* stream,
                                   GTTFontSource* source,
                                   GDownloadedFont& downloaded) {
  // A source that cannot report its glyph count gives 0.
  std::uint16_t glyphs = 0;
  if (source->GetNumGlyphs(glyphs) == 0) {
    glyphs = 0;
  }
  const auto* body = static_cast<const GXLDownloadedFontImp*>(downloaded.Body());
  return {stream, source, &downloaded, glyphs, body->IsVertical() != 0};
}

void BeginChars(XLStream* stream, const RWCString& name) {
  XLBeginChar(stream, reinterpret_cast<const std::uint8_t*>(name.Data()),
              static_cast<std::uint32_t>(name.Length()));
}

}  // namespace

// Glyph 0 is sent first under kXLNoCharCode. A face of char set 17 with text code 16 or 17 also
// gets one fixed code. That code is recorded with AddGlyph even when no glyph is written, but the
// glyph-bytes count grows only when one is written.
void GKestrix::WriteSpecialGlyphs(GFont& font,
                                  GDownloadedFont& downloaded,
                                  std::uint32_t text_code) {
  GTTFontSource* source = SourceOf(font);
  if (source == nullptr) {
    return;
  }
  const vel::XLGlyphDownload download = GlyphDownload(stream_, source, downloaded);
  BeginChars(stream_, downloaded.GetName());
  std::uint32_t bytes = 0;
  (void)downloaded.AddGlyph(vel::kXLNoCharCode);
  (void)vel::XLWriteTrueTypeGlyph(download, 0, vel::kXLNoCharCode, bytes);
  const GFontFaceRecord& face = font.GetMetricBlock();
  if (face.char_set == 17 && (text_code == 17 || text_code == 16)) {
    const std::uint16_t code = text_code == 17 ? 0x00A5 : 0xFF65;
    (void)downloaded.AddGlyph(code);
    const std::uint16_t glyph = source->MapCharToGlyph(face.vertical == 1, code, text_code);
    if (glyph != 0 && vel::XLWriteTrueTypeGlyph(download, glyph, code, bytes)) {
      downloaded.AddGlyphBytes(1);
    }
  }
  // The bytes that XLWriteTrueTypeGlyph added up are charged to the font after EndChar.
  XLEndChar(stream_);
  downloaded.AddBytes(bytes);
}

// missing may be passed as kUncounted, and then it is counted here. Nothing is sent when no code
// is missing or when the sequence is 0, since no header ever went out.
void GKestrix::DownloadTrueTypeGlyphs(GFont& font,
                                      GDownloadedFont& downloaded,
                                      const std::uint16_t* chars,
                                      const std::uint16_t* codes,
                                      std::uint32_t count,
                                      std::uint32_t text_code,
                                      std::uint32_t missing) {
  if (missing == kUncounted) {
    missing = CountMissing(downloaded, codes, count);
  }
  if (missing == 0 || downloaded.GetSequence() == 0) {
    return;
  }
  // When held plus missing would pass the capacity, the font is released and every code of the run
  // is treated as missing. For example, capacity 100, 95 held and 10 missing give 105, so all
  // codes are sent again.
  if (downloaded.GetGlyphBytes() + missing > downloaded.GetSequence()) {
    downloaded.Release();
    missing = count;
  }
  // Memory is charged 250 bytes per missing glyph; 10 missing ask MakeRoom for 2500.
  MakeRoom(kBytesPerTrueTypeGlyph * missing);
  // A font whose byte count is 0 gets its header and special glyphs written again before any
  // glyph. If the header fails, the sequence goes to 0 and the run is abandoned.
  if (downloaded.GetByteCount() == 0) {
    if (!WriteTrueTypeHeader(font, downloaded, text_code)) {
      downloaded.SetSequence(0);
      return;
    }
    WriteSpecialGlyphs(font, downloaded, text_code);
  }
  GTTFontSource* source = SourceOf(font);
  const vel::XLGlyphDownload download = GlyphDownload(stream_, source, downloaded);
  const bool vertical = font.GetMetricBlock().vertical == 1;
  bool begun = false;
  std::uint32_t bytes = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (downloaded.HasGlyph(codes[i])) {
      continue;
    }
    // Each new code is counted and recorded before mapping. A code whose glyph is 0 therefore
    // counts as held and is not retried, though nothing is sent for it.
    downloaded.AddGlyphBytes(1);
    (void)downloaded.AddGlyph(codes[i]);
    const std::uint16_t glyph = source->MapCharToGlyph(vertical, chars[i], text_code);
    if (glyph == 0) {
      continue;
    }
    // BeginChar is written only before the first glyph actually sent, so a run with nothing to
    // send writes no character block.
    if (!begun) {
      BeginChars(stream_, downloaded.GetName());
      begun = true;
    }
    (void)vel::XLWriteTrueTypeGlyph(download, glyph, codes[i], bytes);
  }
  if (begun) {
    XLEndChar(stream_);
    downloaded.AddBytes(bytes);
  }
}

void GKestrix::WriteBitmapHeader(GFont& font,
                                 GDownloadedFont& downloaded,
                                 std::uint32_t text_code) {
  // The count starts from the face's character range. That count becomes the sequence, so it
  // bounds how many codes later downloads can hold.
  std::uint16_t count = vel::XLCharacterCount(font.GetMetricBlock());
  if (text_code == kGlyphIndexText) {
    // Glyph-index text: its codes are glyphs, not characters of the face's range (a subset face
    // often names a range of one character or none), so the header declares a character for
    // each glyph of the face, up to 1,024; a face that does not tell how many it has, a block.
    std::uint16_t glyphs = 256;
    if (GTTFontSource* source = SourceOf(font); source != nullptr) {
      std::uint16_t known = 0;
      if (source->GetNumGlyphs(known) != 0 && known > 0) {
        glyphs = known;
      }
    }
    count = std::max<std::uint16_t>(count, std::min<std::uint16_t>(glyphs, 1024));
  }
  // The blocks are the count rounded up to 256, plus one more from 256 upward. For example, 200
  // gives 1 block, 256 gives 2, and 1024 gives 5, so MakeRoom asks for 5 * 1024 + 1682 = 6802.
  const std::uint32_t blocks = (count + 255) / 256 + (count >= 256 ? 1 : 0);
  MakeRoom(1024 * blocks + kBitmapHeaderNeed);
  (void)vel::XLWriteBitmapHeader(stream_, downloaded.GetName(),
                                 vel::XLSymbolSetOf(downloaded.GetExtra()), count, resolution_x_,
                                 resolution_y_);
  downloaded.SetSequence(count);
  downloaded.AddBytes(kBitmapHeaderBytes);
  downloaded.AddBytes(1024 * blocks + kBitmapHeaderResident);
  downloaded.SetLastUse(use_counter_++);
}

// This follows DownloadTrueTypeGlyphs, except that a sequence of 0 does not stop it. The header is
// rewritten whenever the byte count is 0.
void GKestrix::DownloadBitmapGlyphs(GFont& font,
                                    GDownloadedFont& downloaded,
                                    const std::uint16_t* chars,
                                    const std::uint16_t* codes,
                                    std::uint32_t count,
                                    std::uint32_t text_code,
                                    std::uint32_t missing) {
  if (missing == kUncounted) {
    missing = CountMissing(downloaded, codes, count);
  }
  if (missing == 0) {
    return;
  }
  if (downloaded.GetGlyphBytes() + missing > downloaded.GetSequence()) {
    downloaded.Release();
    missing = count;
  }
  const std::int32_t size = font.GetMetricBlock().size;
  // The memory per glyph is the size divided by 8 (rounded down) times the size. Size 24 gives 72
  // bytes, so 10 missing ask for 720. Sizes below 8, or negative ones, ask for nothing.
  const std::int32_t per_glyph = (size / 8) * size;
  MakeRoom(per_glyph > 0 ? static_cast<std::uint32_t>(per_glyph) * missing : 0);
  if (downloaded.GetByteCount() == 0) {
    WriteBitmapHeader(font, downloaded, text_code);
  }
  bool begun = false;
  std::uint32_t bytes = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (downloaded.HasGlyph(codes[i])) {
      continue;
    }
    downloaded.AddGlyphBytes(1);
    // The bitmap is asked for by the text's character, which the font's metrics know; the
    // printer code may be one the glyph-code map handed out.
    // A glyph the font cannot render goes out as the blank character: its code is then
    // defined, and the printer prints nothing for it instead of reporting a character it never
    // received.
    GGlyphBitmap bitmap;
    // When CodeBitmap reports failure, the bitmap is reset to an empty GGlyphBitmap.
    if (font.CodeBitmap(chars[i], &bitmap) == 0) {
      bitmap = GGlyphBitmap();
    }
    if (!begun) {
      BeginChars(stream_, downloaded.GetName());
      begun = true;
    }
    // The code is recorded only after its character is written, and the returned byte counts add
    // up to what is charged after EndChar.
    bytes += vel::XLWriteBitmapChar(stream_, codes[i], bitmap);
    (void)downloaded.AddGlyph(codes[i]);
  }
  if (begun) {
    XLEndChar(stream_);
    downloaded.AddBytes(bytes);
  }
}

// ---------------------------------------------------------------------------------------------
// Selection and text

void GKestrix::SelectFont(const RWCString& name,
                          float char_size,
                          std::uint16_t symbol_set,
                          const TextState& wanted) {
  // Each attribute is sent only when it differs from the current text state in text_. Shear, scale
  // and angle always go out together when any one of them changed, and every attribute comes
  // before SetFont.
  if (wanted.bold_value != text_.bold_value) {
    XLSetCharBoldValue(stream_, wanted.bold_value);
  }
  if (wanted.shear_x != text_.shear_x || wanted.shear_y != text_.shear_y ||
      wanted.scale_x != text_.scale_x || wanted.scale_y != text_.scale_y ||
      wanted.angle != text_.angle) {
    XLSetCharShearReal32(stream_, wanted.shear_x, wanted.shear_y);
    XLSetCharScale(stream_, wanted.scale_x, wanted.scale_y);
    XLSetCharAngleReal32(stream_, wanted.angle);
  }
  if (wanted.substitution_mode != text_.substitution_mode) {
    XLSetCharSubMode(stream_, &wanted.substitution_mode, 1);
  }
  if (wanted.writing_mode != text_.writing_mode) {
    XLSetCharAttributes(stream_, wanted.writing_mode);
  }
  const bool same_name = SameName(name, text_.font_name);
  // SetFont is sent when the name, char size or symbol set changed.
  if (!same_name || char_size != text_.char_size || symbol_set != text_.symbol_set) {
    XLSetFont(stream_, reinterpret_cast<const std::uint8_t*>(name.Data()),
              static_cast<std::uint32_t>(name.Length()),
              char_size > 0.0F ? char_size : kTinyCharSize, symbol_set);
  }
  // When the name is unchanged, the stored string is moved back in, not copied. text_ then takes
  // every wanted field along with the name, size and symbol set.
  RWCString font_name = same_name ? std::move(text_.font_name) : name;
  text_ = wanted;
  text_.font_name = std::move(font_name);
  text_.char_size = char_size;
  text_.symbol_set = symbol_set;
}

// A cursor move is written only when start is given, cut to 16-bit coordinates. PrintText passes
// start only for a text's first run, so later runs go on from where the printer left the cursor.
void GKestrix::WriteText(const std::uint16_t* codes,
                         std::uint32_t count,
                         bool wide,
                         const std::int16_t* dx,
                         const std::int16_t* dy,
                         const GPoint* start) {
  if (start != nullptr) {
    XLSetCursorSInt16(stream_, static_cast<std::int16_t>(start->x),
                      static_cast<std::int16_t>(start->y));
  }
  // Codes that all fit a byte go as a ubyte_array: the printer reads the same codes from it, in
  // half the bytes.
  if (wide && std::all_of(codes, codes + count, [](std::uint16_t code) { return code <= 0xFF; })) {
    wide = false;
  }
  const std::uint8_t* narrow = nullptr;
  if (!wide) {
    // The narrow copy reuses text_bytes_ from call to call, so narrowing does not allocate once
    // the buffer has grown.
    text_bytes_.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      text_bytes_[i] = static_cast<std::uint8_t>(codes[i]);
    }
    narrow = text_bytes_.data();
  }
  // Both spacing arrays give an XY-spacing text, one array an X or Y variant, and neither plain
  // text. Each array is sent with count entries, so the caller must supply at least that many.
  if (dx != nullptr && dy != nullptr) {
    if (wide) {
      XLTextXYSpacingUInt16(stream_, codes, count, dx, count, dy, count);
    } else {
      XLTextXYSpacing(stream_, narrow, count, dx, count, dy, count);
    }
  } else if (dx != nullptr) {
    if (wide) {
      XLTextXSpacingUInt16(stream_, codes, count, dx, count);
    } else {
      XLTextXSpacing(stream_, narrow, count, dx, count);
    }
  } else if (dy != nullptr) {
    if (wide) {
      XLTextYSpacingUInt16(stream_, codes, count, dy, count);
    } else {
      XLTextYSpacing(stream_, narrow, count, dy, count);
    }
  } else if (wide) {
    XLTextUInt16(stream_, codes, count);
  } else {
    XLText(stream_, narrow, count);
  }
}

namespace {

// The spacing arrays of a text's escapements; null when it gives none (or fewer than its
// characters).
struct Spacing {
  const std::int16_t* dx = nullptr;
  const std::int16_t* dy = nullptr;
};

// Both arrays are null when there are no escapements or fewer than count of them. Otherwise the X
// and Y data are taken as they are.
Spacing SpacingOf(const GTextEscapements* escapements, std::uint32_t count) {
  if (escapements == nullptr || escapements->GetCount() < count) {
    return {};
  }
  return {escapements->GetXData(), escapements->GetYData()};
}

// The end of the run of `codes` from `start` whose distinct codes number at most `limit`.
std::uint32_t RunEnd(const std::uint16_t* codes,
                     std::uint32_t start,
                     std::uint32_t count,
                     std::uint32_t limit,
                     std::vector<std::uint64_t>& seen) {
  // seen is a bitmap of all 65536 codes in 1024 words, cleared on each call. It is passed in so
  // that the vector is reused, not allocated again.
  seen.assign(0x10000 / 64, 0);
  std::uint32_t distinct = 0;
  std::uint32_t end = start;
  for (; end < count; ++end) {
    std::uint64_t& word = seen[codes[end] / 64];
    const std::uint64_t bit = std::uint64_t{1} << (codes[end] % 64);
    if ((word & bit) == 0) {
      // The scan stops at the first code that would be distinct number limit + 1. For example,
      // codes A B A C with limit 2 end at index 3. A limit of 0 returns start, so callers keep the
      // limit at least 1.
      if (distinct == limit) {
        break;
      }
      word |= bit;
      ++distinct;
    }
  }
  return end;
}

}  // namespace

std::uint16_t GKestrix::PrintText(GFont& font,
                                  const GTextString& text,
                                  const GTextEscapements* escapements,
                                  std::int16_t x,
                                  std::int16_t y) {
  // Without a stream nothing can be written, and kStreamFailed is returned without taking the
  // status.
  if (stream_ == nullptr) {
    return kStreamFailed;
  }
  if (text.GetLength() == 0 || font.GetImplementation() == nullptr) {
    return TakeStatus();
  }
  // A new path is started unless one is already open.
  if (!IsInsidePath()) {
    XLNewPath(stream_);
  }
  const std::uint32_t text_code = text.GetEncoding();
  GDownloadedFont* downloaded = FindPrinterFont(font, text_code);
  // A text with no printer font is counted in dropped_texts_ and sent nowhere.
  if (downloaded == nullptr) {
    ++dropped_texts_;
    return TakeStatus();
  }
  const GFontFaceRecord& face = font.GetMetricBlock();
  const GFontInstanceRecord& instance = font.GetTransform();
  const std::uint32_t length = text.GetLength();
  text_chars_.resize(length);
  std::uint16_t* const chars = text_chars_.data();
  text.CopyCodes(chars);
  const bool wide_text = text.GetCharSize() == 2;
  TextState wanted;
  const auto char_size = static_cast<float>(face.size);
  const GPoint origin{x, y};

  if (downloaded->GetState() == GDownloadedFontImp::kResident) {
    // The id holds the description address stored by MatchResidentFont.
    const auto* description = reinterpret_cast<const GDeviceFontDescription*>(downloaded->GetId());
    // The text's own code is kept when the description lists it, or when both it and the
    // description's char set are 16. Otherwise the face's char set is used and the text is
    // converted to it before sending.
    std::uint32_t code = face.char_set;
    if (description->GetCharSets().IndexOf(static_cast<std::int32_t>(text_code)) >= 0 ||
        (text_code == 16 && description->GetCharSet() == 16)) {
      code = text_code;
    }
    // Only technology 1 gets simulated bold, italic shear, scaling, angle and vertical modes.
    // Other resident fonts are selected with a default TextState.
    if (description->GetTechnology() == 1) {
      wanted.bold_value = instance.weight > description->GetFirstMatch() ? kBoldValue : 0.0F;
      wanted.shear_x =
          description->GetSecondMatch() == 0 && instance.italic != 0 ? kItalicShear : 0.0F;
      wanted.scale_x = face.width_scale;
      wanted.scale_y = face.height_scale;
      wanted.angle = font.GetCharAngle().GetValue();
      wanted.substitution_mode = face.vertical == 1 ? 1 : 0;
      wanted.writing_mode = face.vertical == 1 ? 1 : 0;
    }
    SelectFont(description->GetSecondName(), char_size, vel::XLSymbolSetOf(code), wanted);
    if (code != text_code) {
      const GTextString converted(text, code, nullptr);
      text_codes_.resize(converted.GetLength());
      converted.CopyCodes(text_codes_.data());
      const Spacing spacing = SpacingOf(escapements, converted.GetLength());
      WriteText(text_codes_.data(), converted.GetLength(), converted.GetCharSize() == 2,
                spacing.dx, spacing.dy, &origin);
    } else {
      const Spacing spacing = SpacingOf(escapements, length);
      WriteText(chars, length, wide_text, spacing.dx, spacing.dy, &origin);
    }
    return TakeStatus();
  }

  // A downloaded font: text in another code set than the font's goes out in printer codes that
  // the glyph-code map gives the text's glyphs.
  const std::uint32_t code_set = downloaded->GetExtra();
  const std::uint16_t* codes = chars;
  bool wide = wide_text;
  std::uint32_t missing = kUncounted;
  // A downloaded font whose code set matches the text's code sends the text's codes unchanged. Any
  // other code set sends codes from the glyph-code map.
  if (code_set != text_code) {
    text_codes_.resize(length);
    std::uint16_t* const converted = text_codes_.data();
    codes = converted;
    // A TrueType font keeps the codes it gave, for the text's code and this glyph-code map.
    GTTFontSource* source = SourceOf(font);
    auto* cache = source != nullptr ? dynamic_cast<GXLDownloadedFontImp*>(downloaded->Body())
                                    : nullptr;
    // The cache key puts the text code in the low 32 bits, vertical in bit 32 and
    // font_objects_made_ above. For example, 3, vertical and code 17 give (3 << 33) | (1 << 32) |
    // 17.
    const std::uint64_t key = (static_cast<std::uint64_t>(font_objects_made_) << 33) |
                              (static_cast<std::uint64_t>(face.vertical == 1) << 32) | text_code;
    GXLDownloadedFontImp::Cached cached;
    if (cache != nullptr) {
      cached = cache->CachedCodes(key, chars, length, converted);
    } else {
      std::fill_n(converted, length, GXLDownloadedFontImp::kNoCode);
    }
    if (cached.counted) {
      missing = cached.missing;
    }
    std::uint16_t bits = cached.bits;
    if (!cached.complete) {
      GGlyphCodeMap* map = GlyphCodeMap();
      GCharacterBuffer glyphs;
      // Without a TrueType source, glyphs come from the font's MapString. They are used only when
      // it succeeds and gives at least one glyph per character; otherwise glyph 0 is used.
      const bool mapped =
          source == nullptr && font.MapString(text, glyphs) != 0 && glyphs.Count() >= length;
      for (std::uint32_t i = 0; i < length; ++i) {
        if (converted[i] != GXLDownloadedFontImp::kNoCode) {
          continue;
        }
        // A character met earlier in this text may have been kept since.
        if (cache != nullptr) {
          converted[i] = cache->CachedCode(key, chars[i]);
          if (converted[i] != GXLDownloadedFontImp::kNoCode) {
            continue;
          }
        }
        std::uint16_t glyph = 0;
        if (source != nullptr) {
          glyph = source->MapCharToGlyph(face.vertical == 1, chars[i], text_code);
        } else if (mapped) {
          glyph = glyphs.At(i);
        }
        // Without a glyph-code map the glyph number itself becomes the printer code.
        const std::uint16_t code = map != nullptr ? map->MapGlyph(glyph) : glyph;
        if (cache != nullptr) {
          cache->CacheCode(key, chars[i], code);
        }
        converted[i] = code;
      }
      // OR-ing every code is above 0xFF exactly when some code is, so wide is then forced on.
      bits = 0;
      for (std::uint32_t i = 0; i < length; ++i) {
        bits |= converted[i];
      }
    }
    wide = wide || bits > 0xFF;
  }
  const bool truetype = downloaded->GetState() == GDownloadedFontImp::kTrueType;
  if (truetype) {
    // For TrueType, bold and shear are simulated against the face record, not a device
    // description. Bitmap fonts are selected with a default TextState.
    wanted.bold_value = instance.weight > face.weight ? kBoldValue : 0.0F;
    wanted.shear_x = face.italic == 0 && instance.italic != 0 ? kItalicShear : 0.0F;
    wanted.scale_x = face.width_scale;
    wanted.scale_y = face.height_scale;
    wanted.angle = font.GetCharAngle().GetValue();
    wanted.writing_mode = face.vertical == 1 ? 1 : 0;
  }
  // A font holds at most the characters its header declares (its capacity). A text whose codes
  // do not fit goes out in runs that do, each after its glyphs; the font is sent again between
  // runs, and every run after the first continues where the Text before it left the cursor.
  const Spacing spacing = SpacingOf(escapements, length);
  if (missing == kUncounted) {
    missing = CountMissing(*downloaded, codes, length);
  }
  std::uint32_t start = 0;
  while (start < length) {
    std::uint32_t end = length;
    // The capacity is read again each run, since a release or new header inside the previous run's
    // download can change it. A capacity of 0 sends the whole text as one run.
    const std::uint32_t capacity = downloaded->GetSequence();
    if (start != 0) {
      missing = CountMissing(*downloaded, codes + start, length - start);
    }
    // The special glyph of a TrueType font of code set 17 takes one character of a new header.
    const std::uint32_t reserved =
        truetype && face.char_set == 17 && (text_code == 16 || text_code == 17) ? 1 : 0;
    // When the special glyph needs a place, the limit is one less than the capacity, but never
    // below 1, so RunEnd always moves forward. For example, capacity 100 with 150 new distinct
    // codes sends a run of the first 99 distinct codes.
    const std::uint32_t limit = capacity > reserved ? capacity - reserved : 1;
    if (capacity != 0 &&
        !FitsCapacity(*downloaded, codes + start, length - start, missing, limit)) {
      end = RunEnd(codes, start, length, limit, run_codes_);
    }
    if (truetype) {
      // The precounted missing is passed only when the run covers the rest of the text. A shorter
      // run passes kUncounted, so the download counts its own slice.
      DownloadTrueTypeGlyphs(font, *downloaded, chars + start, codes + start, end - start,
                             text_code, end == length ? missing : kUncounted);
      if (downloaded->GetByteCount() == 0) {
        ++dropped_texts_;  // the printer never received the font
        return TakeStatus();
      }
    } else {
      DownloadBitmapGlyphs(font, *downloaded, chars + start, codes + start, end - start,
                           text_code, end == length ? missing : kUncounted);
    }
    SelectFont(downloaded->GetName(), char_size, vel::XLSymbolSetOf(code_set), wanted);
    // Spacing arrays are offset by start so that each run keeps its own escapements.
    WriteText(codes + start, end - start, wide,
              spacing.dx != nullptr ? spacing.dx + start : nullptr,
              spacing.dy != nullptr ? spacing.dy + start : nullptr, start == 0 ? &origin : nullptr);
    start = end;
  }
  // The use stamp is set only when every run went out.
  downloaded->SetLastUse(use_counter_++);
  return TakeStatus();
}

std::uint32_t GKestrix::CountMissing(GDownloadedFont& downloaded,
                                     const std::uint16_t* codes,
                                     std::uint32_t count) {
  // A GXLDownloadedFontImp body does its own count. Any other body has each occurrence tested, so
  // duplicates of a missing code count more than once.
  if (const auto* body = dynamic_cast<const GXLDownloadedFontImp*>(downloaded.Body())) {
    return body->CountMissing(codes, count);
  }
  std::uint32_t missing = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    missing += downloaded.HasGlyph(codes[i]) ? 0 : 1;
  }
  return missing;
}

bool GKestrix::FitsCapacity(GDownloadedFont& downloaded,
                            const std::uint16_t* codes,
                            std::uint32_t count,
                            std::uint32_t missing,
                            std::uint32_t fresh_limit) {
  // What the glyph download checks: the codes the font lacks (each occurrence counted) beside
  // the ones it holds. When they pass the capacity the font is released and the text's distinct
  // codes are sent alone, into a header that takes `fresh_limit` of them.
  const std::uint32_t capacity = downloaded.GetSequence();
  // The sum is taken in 64 bits, so a large missing count cannot wrap past the capacity. For
  // example, capacity 100, 90 held and 20 missing give 110. That still fits if those 20
  // occurrences hold no more than fresh_limit distinct codes.
  if (std::uint64_t{downloaded.GetGlyphBytes()} + missing <= capacity) {
    return true;
  }
  return RunEnd(codes, 0, count, fresh_limit, run_codes_) == count;
}

std::uint16_t GKestrix::HandleTextStringGraphic(GTextStringGraphic& object) {
  GFont* font = object.GetFont();
  const GTextString* text = object.GetTextString();
  if (font == nullptr || text == nullptr) {
    // A missing font or text sends nothing. kStreamFailed is returned when there is no stream, and
    // the status otherwise.
    return stream_ == nullptr ? kStreamFailed : TakeStatus();
  }
  return PrintText(*font, *text, object.GetEscapements(), object.GetOrigin().x,
                   object.GetOrigin().y);
}

void GKestrix::SelectNoFont(const RWCString& font_name) {
  // Every font this back end sends has a name; a font without one never reached the printer, and
  // RemoveFont naming nothing would be answered with an error page.
  if (font_name.Length() == 0) {
    return;
  }
  // RemoveFont is written only when there is a stream and fonts_dropped_silently_ is off. The text
  // state is reset either way.
  if (stream_ != nullptr && !fonts_dropped_silently_) {
    XLRemoveFont(stream_, reinterpret_cast<const std::uint8_t*>(font_name.Data()),
                 static_cast<std::uint32_t>(font_name.Length()));
  }
  // Renaming the text state to kNoFont makes the next SelectFont see a different name and send
  // SetFont again.
  if (SameName(text_.font_name, font_name)) {
    text_.font_name = kNoFont;
  }
}
