// GTTFontKey: what tells the TrueType files of engine fonts apart in the render module's font pool:
// a value given by its maker, the family name, the italic flag and the weight of the font.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/winddi.h"
#include "winnt/IfiMetricsReader.h"

class GTTFontKey {
 public:
  GTTFontKey() = default;
  GTTFontKey(std::uint32_t value, std::u16string family, std::uint32_t italic,
             std::uint32_t weight)
      : value_(value), family_(std::move(family)), italic_(italic), weight_(weight) {}
  virtual ~GTTFontKey() = default;
  GTTFontKey(const GTTFontKey&) = default;
  GTTFontKey& operator=(const GTTFontKey&) = default;

  // The key of an engine font: `value`, the IFIMETRICS family name (read inside the IFIMETRICS
  // block only), bit 0 of fsSelection and usWinWeight. An empty key without metrics.
  static GTTFontKey Of(FONTOBJ* font, std::uint32_t value);

  std::uint32_t Value() const { return value_; }
  const std::u16string& Family() const { return family_; }
  std::uint32_t Italic() const { return italic_; }
  std::uint32_t Weight() const { return weight_; }

  // Equal values, names of the same length and characters, italic flags and weights.
  bool operator==(const GTTFontKey& other) const {
    return value_ == other.value_ && family_ == other.family_ && italic_ == other.italic_ &&
           weight_ == other.weight_;
  }
  bool operator<(const GTTFontKey& other) const;

 private:
  std::uint32_t value_ = 0;
  std::u16string family_;
  std::uint32_t italic_ = 0;
  std::uint32_t weight_ = 0;
};

