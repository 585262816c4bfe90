// Shading, style, character set and typed size of the watermarks.
#include "ui/pages/WatermarkValues.h"

#include <cstddef>

#include "resources/ResourceIds.h"

namespace vel {

namespace {

// One shading choice: its string id and the gray level that is stored for it.
struct ShadingRow {
  std::uint32_t id;
  std::uint16_t level;
};
constexpr ShadingRow kShadings[] = {
    {IDS_SHADING_BASE + 0, 241}, {IDS_SHADING_BASE + 1, 220}, {IDS_SHADING_BASE + 2, 190},
    {IDS_SHADING_BASE + 3, 150}, {IDS_SHADING_BASE + 4, 110}, {IDS_SHADING_BASE + 5, 0},
};
// 190 is the level of IDS_SHADING_BASE + 2, so the fallbacks of ShadingLevel and ShadingIdOfLevel
// name the same row.
constexpr std::uint16_t kDefaultShading = 190;

// The default watermarks' face: "Arial", also for the far-east code pages, which keep a face of
// their own in this column.
constexpr char16_t kDefaultFace[] = u"Arial";
// A separate constant lets the far-east rows keep their own face, even though it is now the same
// text.
constexpr char16_t kFarEastFace[] = u"Arial";

struct CharSetRow {
  std::uint16_t code_page;
  std::uint8_t char_set;
  const char16_t* face;
};
constexpr CharSetRow kCharSets[] = {
    {874, 222, kDefaultFace},  {932, 128, kFarEastFace},  {936, 134, kFarEastFace},
    {949, 129, kFarEastFace},  {950, 136, kFarEastFace},  {1250, 238, kDefaultFace},
    {1251, 204, kDefaultFace}, {1252, 0, kDefaultFace},   {1253, 161, kDefaultFace},
    {1254, 162, kDefaultFace}, {1255, 177, kDefaultFace}, {1256, 178, kDefaultFace},
    {1257, 186, kDefaultFace}, {1361, 130, kDefaultFace},
};

}  // namespace

std::uint16_t ShadingLevel(std::uint32_t string_id) {
  // A linear search of the six rows; the first row whose id matches gives the level.
  for (const ShadingRow& row : kShadings) {
    if (row.id == string_id) {
      return row.level;
    }
  }
  return kDefaultShading;
}

std::uint32_t ShadingIdOfLevel(std::uint16_t level) {
  // The reverse lookup: level 0 gives IDS_SHADING_BASE + 5, and an unlisted level such as 200
  // gives IDS_SHADING_BASE + 2.
  for (const ShadingRow& row : kShadings) {
    if (row.level == level) {
      return row.id;
    }
  }
  return IDS_SHADING_BASE + 2;
}

std::uint16_t StyleValue(std::uint32_t string_id) {
  // The four style ids map to 0 through 3 by their offset from IDS_STYLE_BASE.
  if (string_id >= IDS_STYLE_BASE && string_id <= IDS_STYLE_BASE + 3) {
    return static_cast<std::uint16_t>(string_id - IDS_STYLE_BASE);
  }
  return 0;
}

WatermarkFont DefaultWatermarkFont(std::uint16_t code_page) {
  // A code page missing from the table gets character set 0 and the default face, the same as the
  // 1252 row.
  for (const CharSetRow& row : kCharSets) {
    if (row.code_page == code_page) {
      return WatermarkFont{row.char_set, row.face};
    }
  }
  return WatermarkFont{0, kDefaultFace};
}

std::uint8_t WatermarkCharSet(std::uint16_t code_page) {
  return DefaultWatermarkFont(code_page).char_set;
}

bool ParseWatermarkSize(std::u16string_view text, std::int32_t minimum, std::int32_t maximum,
                        std::uint16_t* out) {
  // Cutting the text to kWatermarkSizeTextLimit characters keeps the digit run below 10^16, so
  // value * 10 cannot overflow int64.
  text = text.substr(0, kWatermarkSizeTextLimit);
  std::size_t i = 0;
  // Only spaces and tabs are skipped before the sign.
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
    negative = text[i] == u'-';
    ++i;
  }
  // At most 16 digits fit comfortably in 64 bits.
  std::int64_t value = 0;
  bool digits = false;
  // Digits stop at the first other character, and the rest is ignored: "36pt" gives 36.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    digits = true;
  }
  if (!digits) {
    return false;
  }
  if (negative) {
    value = -value;
  }
  // The range is tested in 64 bits before narrowing, and 0 to 0xFFFF is also required so the
  // uint16 cast is exact: "70000" is refused even when maximum allows it.
  if (value < minimum || value > maximum || value < 0 || value > 0xFFFF) {
    return false;
  }
  *out = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace vel
