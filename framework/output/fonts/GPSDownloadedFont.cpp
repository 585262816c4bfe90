// GPSDownloadedFont and its handle.
#include "framework/output/fonts/GPSDownloadedFont.h"

#include <new>

GPSDownloadedFontHandle::GPSDownloadedFontHandle(GLanguagePeripheral* owner)
    : GDownloadedFont(new (std::nothrow) GPSDownloadedFont(owner)) {}

GDownloadedFont* GPSDownloadedFontHandle::Clone() const {
  // The clone shares this handle's body rather than copying it.
  return new (std::nothrow) GPSDownloadedFontHandle(static_cast<GPSDownloadedFont*>(Body()));
}

// After the base release both tables are cleared, so slot numbering starts again at 0.
void GPSDownloadedFont::Release() {
  GDownloadedFontImp::Release();
  slots_.clear();
  glyphs_.clear();
}

bool GPSDownloadedFont::FindSlot(std::uint32_t character, std::uint32_t& slot) const {
  const auto found = slots_.find(character);
  if (found == slots_.end()) {
    return false;
  }
  slot = found->second;
  return true;
}

std::uint32_t GPSDownloadedFont::AddSlot(std::uint32_t character) {
  // Slots are numbered in the order characters are added; the next one is the current count, e.g.
  // the fourth character gets slot 3. Call FindSlot first, so that a character is added only once.
  const auto slot = static_cast<std::uint32_t>(slots_.size());
  slots_.emplace(character, slot);
  return slot;
}
