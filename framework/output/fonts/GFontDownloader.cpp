// GFontDownloader and GXLFontDownloader.
#include "framework/output/fonts/GFontDownloader.h"

#include <new>

#include "framework/output/GDeviceFontDescription.h"
#include "framework/output/fonts/GDownloadedFont.h"
#include "framework/output/fonts/GFont.h"

namespace {

// A last-use value that marks a font EvictOne never chooses.
constexpr std::uint32_t kNeverEvicted = 0xFFFFFFFF;

}  // namespace

GFontDownloader::~GFontDownloader() {
  // There are two passes: every body's owner is detached before the first font is invalidated or
  // deleted.
  for (Entry* entry = head_; entry != nullptr; entry = entry->next) {
    if (entry->font != nullptr && entry->font->Body() != nullptr) {
      entry->font->Body()->DetachOwner();
    }
  }
  while (head_ != nullptr) {
    Entry* next = head_->next;
    if (head_->font != nullptr) {
      head_->font->Invalidate();
      delete head_->font;
    }
    delete head_;
    head_ = next;
  }
  tail_ = nullptr;
}

std::uint32_t GFontDownloader::TotalSize() const {
  std::uint32_t total = 0;
  for (const Entry* entry = head_; entry != nullptr; entry = entry->next) {
    if (entry->font != nullptr) {
      total += entry->font->GetByteCount();
    }
  }
  return total;
}

int GFontDownloader::Add(const GFontFaceRecord& face, const GFontInstanceRecord& transform,
                         GDownloadedFont* font) {
  auto* entry = new (std::nothrow) Entry;
  // The handle is deleted on this path as well, so Add takes ownership of `font` whatever it
  // answers.
  if (entry == nullptr) {
    delete font;
    return 0;
  }
  entry->font = font;
  entry->face = face;
  entry->transform = transform;
  // head_ and tail_ are null together. Appending at the tail keeps the order of adding, which is
  // the order FindSuited and EvictOne walk.
  if (tail_ == nullptr) {
    head_ = entry;
  } else {
    tail_->next = entry;
  }
  tail_ = entry;
  return 1;
}

std::uint32_t GFontDownloader::EvictOne() {
  Entry* chosen = nullptr;
  for (Entry* entry = head_; entry != nullptr; entry = entry->next) {
    GDownloadedFont* font = entry->font;
    // Fonts taking no memory and fonts pinned with the never-evicted marker are skipped.
    if (font == nullptr || font->GetByteCount() == 0 || font->GetLastUse() == kNeverEvicted) {
      continue;
    }
    const std::uint32_t state = font->GetState();
    if (state != GDownloadedFontImp::kBitmap && state != GDownloadedFontImp::kTrueType) {
      continue;
    }
    // Strict less-than keeps the first of equal values. Last uses of 5, 3, 3 from the head choose
    // the second entry.
    if (chosen == nullptr || font->GetLastUse() < chosen->font->GetLastUse()) {
      chosen = entry;
    }
  }
  if (chosen == nullptr) {
    return 0;
  }
  // The byte count is read before Release, so the answer is what the font took before it was let
  // go.
  const std::uint32_t bytes = chosen->font->GetByteCount();
  chosen->font->Release();
  return bytes;
}

void GFontDownloader::EndJob() {
  for (Entry* entry = head_; entry != nullptr; entry = entry->next) {
    if (entry->font != nullptr) {
      entry->font->Release();
    }
  }
}

bool GFontDownloader::SameDetails(const Entry& entry, const GFont& font) {
  const GFontFaceRecord& face = entry.face;
  const GFontInstanceRecord& transform = entry.transform;
  const GFontFaceRecord& wanted = font.GetMetricBlock();
  const GFontInstanceRecord& drawn = font.GetTransform();
  // Character angles are compared after RealToFloat; all other values are compared directly.
  return face.size == wanted.size && transform.italic == drawn.italic &&
         transform.weight == drawn.weight && face.vertical == wanted.vertical &&
         RealToFloat(transform.char_angle) == RealToFloat(drawn.char_angle) &&
         face.width_scale == wanted.width_scale && face.height_scale == wanted.height_scale;
}

GDownloadedFont* GFontDownloader::FindSuited(GFont& font) {
  const GFontFaceRecord& wanted = font.GetMetricBlock();
  const std::uint32_t flags = font.GetTransform().flags;
  for (const Entry* entry = Head(); entry != nullptr; entry = entry->next) {
    GDownloadedFont* listed = entry->font;
    const GFontFaceRecord& face = entry->face;
    // Face name, italic, weight and character set must match before the state is looked at. Any
    // state other than resident, TrueType or bitmap never suits.
    if (listed == nullptr || !(face.name == wanted.name) || face.italic != wanted.italic ||
        face.weight != wanted.weight || face.char_set != wanted.char_set) {
      continue;
    }
    bool suits = false;
    switch (listed->GetState()) {
      case GDownloadedFontImp::kResident: {
        // For a resident font, GetId carries the GDeviceFontDescription it was matched with. A
        // technology-1 description suits without the detail check.
        const auto* description = reinterpret_cast<const GDeviceFontDescription*>(listed->GetId());
        suits = (description != nullptr && description->GetTechnology() == 1) ||
                SameDetails(*entry, font);
        break;
      }
      case GDownloadedFontImp::kTrueType:
        suits = face.vertical == wanted.vertical && SuitsOutline(font);
        break;
      case GDownloadedFontImp::kBitmap:
        suits = (flags & GFontInstanceRecord::kBitmapDownload) != 0 &&
                SameDetails(*entry, font);
        break;
      default:
        break;
    }
    if (suits) {
      // The listed entry keeps its own handle and the font is given a clone. A failed clone
      // answers null at once, without trying later entries.
      GDownloadedFont* clone = listed->Clone();
      if (clone == nullptr) {
        return nullptr;
      }
      // This answers whatever SetDownloadedFont answers. For a font without an implementation that
      // is null, and the clone has been deleted.
      return font.SetDownloadedFont(clone);
    }
  }
  return nullptr;
}

bool GFontDownloader::SuitsOutline(const GFont& font) const {
  return (font.GetTransform().flags & GFontInstanceRecord::kOutlineDownload) != 0;
}

GDownloadedFont* GXLFontDownloader::Find(GFont& font) {
  return FindSuited(font);
}
