// The PostScript downloaded font: a body with one more 32-bit value that the handle sets, and its
// handle. The PostScript back end registers printer-resident fonts with these, and the bitmap
// fonts it downloads: a downloaded bitmap font also keeps the slot each character was given, in
// the order the characters were first sent (slot n is code n % 256 of the font's part n / 256,
// each part a PostScript font of its own). A downloaded Type 42 font keeps its slots the same way
// (each part a copy of the first with an encoding of its own) and the glyphs whose outlines it
// holds.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "framework/output/fonts/GDownloadedFont.h"

class GPSDownloadedFont : public GDownloadedFontImp {
 public:
  explicit GPSDownloadedFont(GLanguagePeripheral* owner) : GDownloadedFontImp(owner) {}

  // The body's own value (0 at creation).
  void SetExtra(std::uint32_t extra) override { value_ = extra; }
  std::uint32_t GetExtra() const override { return value_; }
  // The printer forgets the font: its slots and glyphs go with it.
  void Release() override;

  // The slot of a character sent, or false. A character is its code, or (Type 42 fonts) a glyph
  // id above 0xFFFF, so that glyph-index text and coded text in one font keep apart.
  bool FindSlot(std::uint32_t character, std::uint32_t& slot) const;
  // The next slot, given to a character not sent yet.
  std::uint32_t AddSlot(std::uint32_t character);
  std::uint32_t SlotCount() const { return static_cast<std::uint32_t>(slots_.size()); }
  // The glyphs whose outlines a Type 42 font holds.
  std::set<std::uint16_t>& SentGlyphs() { return glyphs_; }

 private:
  std::uint32_t value_ = 0;
  std::map<std::uint32_t, std::uint32_t> slots_;
  std::set<std::uint16_t> glyphs_;
};

class GPSDownloadedFontHandle : public GDownloadedFont {
 public:
  // A handle on a new body for the owner (a handle without a body when memory is short).
  explicit GPSDownloadedFontHandle(GLanguagePeripheral* owner);
  // One more handle on the body.
  explicit GPSDownloadedFontHandle(GPSDownloadedFont* body) : GDownloadedFont(body) {}

  GDownloadedFont* Clone() const override;
};
