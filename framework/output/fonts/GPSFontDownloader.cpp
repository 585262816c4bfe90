// GPSFontDownloader, resident-font matching and the memory estimate of a resident font.
#include "framework/output/fonts/GPSFontDownloader.h"

#include <algorithm>
#include <new>

#include "framework/core/GIterator.h"
#include "framework/output/GCharacterBuffer.h"
#include "framework/output/GDeviceFontDescription.h"
#include "framework/output/GDeviceFontList.h"
#include "framework/output/GDeviceFontListComposite.h"
#include "framework/output/fonts/GDownloadedFont.h"
#include "framework/output/fonts/GFont.h"
#include "framework/output/fonts/GFontImp.h"

GPSFontDownloader::GPSFontDownloader() = default;

GPSFontDownloader::~GPSFontDownloader() = default;

GDownloadedFont* GPSFontDownloader::Find(GFont& font) {
  return FindSuited(font);
}

bool GPSFontDownloader::SuitsOutline(const GFont& font) const {
  constexpr std::uint32_t kDownloads =
      GFontInstanceRecord::kBitmapDownload | GFontInstanceRecord::kOutlineDownload;
  // The outline path is chosen when the instance asks for a bitmap or outline download and the
  // font does not need bitmaps.
  return (font.GetTransform().flags & kDownloads) != 0 && !NeedsBitmaps(font);
}

bool GPSFontDownloader::NeedsBitmaps(const GFont& font) {
  const GFontFaceRecord& face = font.GetMetricBlock();
  // Bitmaps are needed for vertical faces, or when the instance asks for more weight than the face
  // has, such as 700 on a 400 face.
  return face.vertical == 1 || font.GetTransform().weight > face.weight;
}

void GPSFontDownloader::EndJob() {
  GFontDownloader::EndJob();
  // The per-job tables are cleared after the base class ends the job.
  written_.clear();
  glyph_codes_.clear();
}

bool GPSFontDownloader::IsEncodingWritten(std::int16_t symbol_set) const {
  return written_.count(symbol_set) != 0;
}

void GPSFontDownloader::MarkEncodingWritten(std::int16_t symbol_set) {
  written_.insert(symbol_set);
}

const GDeviceFontDescription* GPSFontDownloader::KeepDescription(
    const GDeviceFontDescription& description) {
  // The copy is owned by the vector through a unique_ptr, so the returned pointer stays valid
  // while the downloader lives; null when memory is short.
  std::unique_ptr<GDeviceFontDescription> copy(new (std::nothrow)
                                                   GDeviceFontDescription(description));
  if (copy == nullptr) {
    return nullptr;
  }
  descriptions_.push_back(std::move(copy));
  return descriptions_.back().get();
}

// Tables are cached per font id. A failed build caches null, so later calls for that font return
// null without trying again.
const GPSFontDownloader::GlyphCodes* GPSFontDownloader::CodesOfGlyphs(GFont& font) {
  const GFontImp* implementation = font.GetImplementation();
  if (implementation == nullptr) {
    return nullptr;
  }
  const std::uint32_t id = implementation->GetFontId();
  if (const auto found = glyph_codes_.find(id); found != glyph_codes_.end()) {
    return found->second.get();
  }
  std::unique_ptr<GlyphCodes> table;
  const GFontFaceRecord& face = font.GetMetricBlock();
  GCharacterBuffer glyphs;
  // An empty face range or a failed mapping leaves no table.
  if (face.last_char >= face.first_char &&
      font.MapRange(face.first_char, face.last_char, glyphs) == 1) {
    table.reset(new (std::nothrow) GlyphCodes);
  }
  if (table != nullptr) {
    // For example, a face of 32..126 gives 95 codes, each paired with its glyph at offset code -
    // 32.
    const std::uint32_t count = static_cast<std::uint32_t>(face.last_char - face.first_char) + 1;
    table->reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint16_t glyph = glyphs.At(i);
      // Glyph 0 is the font's missing glyph: no code stands for it.
      if (glyph != 0) {
        table->push_back(GlyphCode{glyph, static_cast<std::uint16_t>(face.first_char + i)});
      }
    }
    // Sorted by glyph, codes ascending among equal glyphs: the first of each glyph is its lowest.
    std::stable_sort(table->begin(), table->end(),
                     [](const GlyphCode& a, const GlyphCode& b) { return a.glyph < b.glyph; });
  }
  const GlyphCodes* answer = table.get();
  glyph_codes_[id] = std::move(table);
  return answer;
}

bool GPSFontDownloader::CodeOfGlyph(const GlyphCodes& table, std::uint16_t glyph,
                                    std::uint16_t& code) {
  // Needs the sorted table from CodesOfGlyphs. lower_bound finds the first entry for the glyph,
  // which is its lowest code: with entries (3, 65), (3, 97), (7, 66), glyph 3 gives 65.
  const auto found = std::lower_bound(
      table.begin(), table.end(), glyph,
      [](const GlyphCode& entry, std::uint16_t value) { return entry.glyph < value; });
  if (found == table.end() || found->glyph != glyph) {
    return false;
  }
  code = found->code;
  return true;
}

namespace {

bool Matches(const GDeviceFontDescription& description, const GFontFaceRecord& face) {
  // A match needs an equal name, weight and italic, and the face's char set among the
  // description's. Descriptions with technology 0 must also have the exact size and an unscaled
  // face.
  if (!(description.GetName() == face.name) || description.GetFirstMatch() != face.weight ||
      description.GetSecondMatch() != face.italic ||
      description.GetCharSets().IndexOf(static_cast<std::int32_t>(face.char_set)) < 0) {
    return false;
  }
  if (description.GetTechnology() == 0) {
    return description.GetReserved() == static_cast<std::uint16_t>(face.size) &&
           face.width_scale == 1.0F && face.height_scale == 1.0F;
  }
  return true;
}

struct Search {
  const GFontFaceRecord* face;
  const GDeviceFontDescription* found;
};

int MatchesSearch(const GDeviceFontDescription& description, void* argument) {
  // Records the description it accepts and returns 1; otherwise returns 0 and leaves `found` as it
  // was.
  auto* search = static_cast<Search*>(argument);
  if (!Matches(description, *search->face)) {
    return 0;
  }
  search->found = &description;
  return 1;
}

}  // namespace

const GDeviceFontDescription* MatchResidentFont(const GDeviceFontListComposite& lists,
                                                const GFont& font) {
  const GFontFaceRecord& face = font.GetMetricBlock();
  // Lists are tried in iterator order and items that are not font lists are skipped; the first
  // list that holds a match gives the answer.
  const std::unique_ptr<GIterator> walk(lists.CreateIterator());
  if (!walk) {
    return nullptr;
  }
  while (walk->Advance() != 0) {
    const auto* list = dynamic_cast<const GDeviceFontList*>(walk->Current());
    if (list == nullptr) {
      continue;
    }
    Search search{&face, nullptr};
    (void)list->FindIf(&MatchesSearch, &search);
    const GDeviceFontDescription* found = search.found;
    if (found != nullptr) {
      return found;
    }
  }
  return nullptr;
}

std::uint32_t ResidentFontBytes(const GFontFaceRecord& face) {
  // Ranges under 256 codes, inverted ones included, count as 2048 bytes. Otherwise the estimate is
  // (range % 256 + 2) KB: a range of 300 gives (44 + 2) * 1024 = 47104, and a range of 256 gives
  // 2048.
  const std::int32_t range = static_cast<std::int32_t>(face.last_char) - face.first_char + 1;
  if (range < 256) {
    return 2048;
  }
  return ((static_cast<std::uint32_t>(range) & 0xFF) + 2) * 1024;
}
