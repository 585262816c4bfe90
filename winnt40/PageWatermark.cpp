// Choosing, describing and drawing the page watermark.
#include "winnt40/PageWatermark.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "common/PrivateEscapes.h"
#include "common/SettingsAccess.h"
#include "framework/core/CharSetText.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GBaseObject.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/SettingRead.h"
#include "framework/core/StringWidth.h"
#include "platform/win32/gdi/wingdi.h"
#include "platform/win32/text.h"

namespace {

constexpr BYTE kDefaultCharSet = 1;   // DEFAULT_CHARSET
constexpr BYTE kTrueTypePrecision = 4;  // OUT_TT_PRECIS
constexpr LONG kBoldWeight = 700;

// Answers null for a null parent, a missing key, or a found object that is not a string attribute.
// The kind check is what makes the cast below valid.
const GStringAttribute* FindString(const GBaseObject* in, std::uint32_t key) {
  if (in == nullptr) {
    return nullptr;
  }
  GBaseObject* found = in->FindByKey(key);
  if (found == nullptr || !found->IsKindOf(GStringAttribute::ClassId())) {
    return nullptr;
  }
  return static_cast<const GStringAttribute*>(found);
}

// The 8-byte input of the raster-operation escape.
void EscapeInput(std::uint32_t value, char (&input)[vel::escape::kRopOverrideSize]) {
  // Writes the tag and then the value, each as four bytes with the lowest byte first.
  const std::uint32_t words[2] = {vel::escape::kRopOverrideTag, value};
  for (int w = 0; w < 2; ++w) {
    for (int b = 0; b < 4; ++b) {
      input[4 * w + b] = static_cast<char>((words[w] >> (8 * b)) & 0xFF);
    }
  }
}

}  // namespace

std::int32_t WatermarkAngle(std::int32_t angle_mode, std::int16_t custom_angle,
                            std::int32_t horzres, std::int32_t vertres) {
  switch (angle_mode) {
    case kWatermarkDiagonalRising:
    case kWatermarkDiagonalFalling: {
      if (horzres <= 0 || vertres <= 0) {
        return 0;
      }
      // On a 4800 by 6600 page, atan(1.375) is about 53.97 degrees, which gives 53 for rising.
      // Falling negates it and adds 360, giving 306; the cast truncates.
      double degrees = std::atan(static_cast<double>(vertres) / horzres) * 180.0 /
                       std::numbers::pi;
      if (angle_mode == kWatermarkDiagonalFalling) {
        degrees = -degrees;
      }
      if (degrees < 0) {
        degrees += 360.0;
      }
      return static_cast<std::int32_t>(degrees);
    }
    case kWatermarkVertical:
      return 90;
    case kWatermarkCustomAngle:
      // The custom angle passes through unchanged, even outside 0 to 359.
      return custom_angle;
    default:
      return 0;
  }
}

std::int32_t PageWatermark::Prepare(const GBaseObject* derived_group) {
  // Each call starts from no watermark, so every early return leaves the watermark off.
  mode = kWatermarkNone;
  const GBaseObject* options = vel::FindSetting(derived_group, vel::key::kJobOptions);
  const GBaseObject* chosen = vel::FindSetting(options, vel::key::kWatermarkGroup);
  if (chosen == nullptr) {
    return 1;
  }
  std::int32_t pages = 0;
  // A pages value of 0 chooses every page and 1 the first page only; a missing or other value
  // leaves the watermark off.
  if (vel::ReadSetting(chosen, vel::key::kWatermarkPages, pages)) {
    if (pages == 0) {
      mode = kWatermarkEveryPage;
    } else if (pages == 1) {
      mode = kWatermarkFirstPage;
    }
  }
  if (mode != kWatermarkNone) {
    std::int32_t named = 0;
    // The watermark stays on only when this flag is present and 0.
    if (vel::ReadSetting(chosen, vel::key::kWatermarkNamed, named) && named == 0) {
      suppressed = 0;
    } else {
      mode = kWatermarkNone;
    }
  }
  const GStringAttribute* name = FindString(chosen, vel::key::kJobOptionsName);
  // A missing or empty name turns it off too, since the list below is searched by that name.
  if (mode != kWatermarkNone && (name == nullptr || name->GetValue().Length() == 0)) {
    mode = kWatermarkNone;
  }
  if (mode == kWatermarkNone) {
    return 1;
  }
  if (suppressed != 0) {
    record.reset();
    mode = kWatermarkNone;
    return 1;
  }
  const GBaseObject* further = derived_group->FindByKey(vel::key::kFurtherSettings);
  const GBaseObject* list = vel::FindSetting(further, vel::key::kNamedJobOptions);
  const GBaseObject* match = nullptr;
  // Returning false stops the walk at the first entry whose name equals the chosen one.
  vel::settings::ForEachChild(list, [&](GBaseObject* entry) {
    const GStringAttribute* entry_name = FindString(entry, vel::key::kJobOptionsEntryName);
    if (entry_name != nullptr && entry_name->GetValue() == name->GetValue()) {
      match = entry;
      return false;
    }
    return true;
  });
  // No matching entry, or a record that could not be allocated, turns the watermark off, while
  // Prepare still answers 1.
  if (match == nullptr || BuildText(match) == 0) {
    mode = kWatermarkNone;
  }
  return 1;
}

std::int32_t PageWatermark::BuildText(const GBaseObject* watermark) {
  if (record == nullptr) {
    // With nothrow, a failed allocation answers 0 instead of throwing.
    record.reset(new (std::nothrow) WatermarkTextRecord);
    if (record == nullptr) {
      return 0;
    }
  }
  WatermarkTextRecord& r = *record;
  // Each call resets the position flag, font and text, so nothing from an earlier entry remains.
  r.computed = 0;
  r.font = LOGFONTW{};
  r.font.lfCharSet = kDefaultCharSet;
  r.font.lfOutPrecision = kTrueTypePrecision;
  r.text = RWWString();
  if (const GStringAttribute* text = FindString(watermark, vel::key::kWatermarkText)) {
    // Kept in the code page of the record's character set.
    const std::u16string wide = vel::charset::Decode(
        std::string_view(text->GetValue().Data(), text->GetValue().Length()),
        static_cast<std::uint8_t>(
            vel::SettingOr(watermark, vel::key::kWatermarkCharSet, vel::charset::kDefault)));
    r.text = RWWString(wide.data(), wide.size());
  }
  r.length = static_cast<std::int32_t>(r.text.Length());
  if (const GStringAttribute* face = FindString(watermark, vel::key::kWatermarkFontName)) {
    RWWString wide;
    WidenString(face->GetValue(), wide);
    // The face name holds at most 31 characters and its NUL.
    const std::size_t n = std::min<std::size_t>(wide.Length(), LF_FACESIZE - 1);
    // The font was zeroed above, so the copied name is always followed by a NUL.
    for (std::size_t i = 0; i < n; ++i) {
      r.font.lfFaceName[i] = wide.Data()[i];
    }
  }
  r.font.lfCharSet =
      static_cast<BYTE>(vel::SettingOr(watermark, vel::key::kWatermarkCharSet, r.font.lfCharSet));
  const std::int32_t style = vel::SettingOr(watermark, vel::key::kWatermarkStyle, 0);
  // Bit 1 is bold, 2 italic, 4 underline and 8 strike-out, so a style of 5 gives bold underlined
  // text. A weight of 0 leaves the weight to the font mapper.
  r.font.lfWeight = (style & 1) != 0 ? kBoldWeight : 0;
  r.font.lfItalic = (style & 2) != 0 ? 1 : 0;
  r.font.lfUnderline = (style & 4) != 0 ? 1 : 0;
  r.font.lfStrikeOut = (style & 8) != 0 ? 1 : 0;
  r.font.lfWidth = vel::SettingOr(watermark, vel::key::kWatermarkFontWidth, 0);
  r.point_size = vel::SettingOr(watermark, vel::key::kWatermarkSize, 0);
  r.further_first = vel::SettingOr(watermark, vel::key::kWatermarkPresetValue, 0);
  r.further_second = vel::SettingOr(watermark, vel::key::kWatermarkPassedValue, 0);
  const auto channel = [watermark](std::uint32_t key) {
    return static_cast<COLORREF>(vel::SettingOr(watermark, key, 0) & 0xFF);
  };
  // Each channel keeps only its low byte: red 255, green 128 and blue 0 give 0x0080FF.
  r.colour = channel(vel::key::kWatermarkRed) | channel(vel::key::kWatermarkGreen) << 8 |
             channel(vel::key::kWatermarkBlue) << 16;
  r.angle_mode = vel::SettingOr(watermark, vel::key::kWatermarkAngle, kWatermarkHorizontal);
  r.custom_angle =
      static_cast<std::int16_t>(vel::SettingOr(watermark, vel::key::kWatermarkCustomAngle, 0));
  r.escape_value = vel::escape::kWatermarkRop;
  return 1;
}

std::int32_t PageWatermark::DrawPage(HDC dc, std::int32_t page_number) {
  // First-page mode draws on page 1 alone and every-page mode on each page; any other case draws
  // nothing and answers 1.
  if (!(mode == kWatermarkEveryPage || (mode == kWatermarkFirstPage && page_number == 1))) {
    return 1;
  }
  const int saved = SaveDC(dc);
  // When the DC state cannot be saved nothing is drawn, so drawing never runs without the
  // RestoreDC that undoes its changes.
  if (saved == 0) {
    return 1;
  }
  const std::int32_t result = suppressed == 0 ? DrawText(dc) : 1;
  RestoreDC(dc, saved);
  return result;
}

std::int32_t PageWatermark::DrawText(HDC dc) {
  if (record == nullptr) {
    return 0;
  }
  WatermarkTextRecord& r = *record;
  // An empty text has no extent to centre: nothing to draw.
  if (r.text.Length() == 0) {
    return 1;
  }
  const int horzres = GetDeviceCaps(dc, HORZRES);
  const int vertres = GetDeviceCaps(dc, VERTRES);
  const std::int32_t angle = WatermarkAngle(r.angle_mode, r.custom_angle, horzres, vertres);
  // Escapement and orientation are in tenths of a degree, so 306 becomes 3060.
  r.font.lfEscapement = angle * 10;
  r.font.lfOrientation = angle * 10;
  // A negative height asks for the character height in pixels: 72 points at 600 dots per inch give
  // -600.
  r.font.lfHeight = -MulDiv(r.point_size, GetDeviceCaps(dc, LOGPIXELSY), 72);

  HFONT font = CreateFontIndirectW(&r.font);
  HGDIOBJ old_font = font != nullptr ? SelectObject(dc, font) : nullptr;
  const COLORREF old_colour = SetTextColor(dc, r.colour);
  SetBkMode(dc, TRANSPARENT);
  // Character extra is set to 0 so the measured extent matches the drawn text; the old value is
  // put back after drawing.
  const int old_extra = SetTextCharacterExtra(dc, 0);

  SIZE extent{};
  GetTextExtentPoint32W(dc, r.text.Data(), r.length, &extent);
  // A text longer than the page's diagonal is made smaller to fit it: what lies beyond the page
  // is not printed anyway, and the start point of a far longer one lies beyond what the device's
  // 16-bit coordinates hold (the text would be drawn elsewhere, or not at all).
  const double diagonal = std::hypot(static_cast<double>(horzres), static_cast<double>(vertres));
  if (font != nullptr && extent.cx > diagonal && diagonal >= 1) {
    const double scale = diagonal / extent.cx;
    // The height stays negative and at least one pixel tall. On a 4800 by 6600 page the diagonal
    // is about 8161, so text 16000 wide scales -600 to about -306, and a scale that would reach 0
    // stops at -1.
    r.font.lfHeight = std::min<LONG>(static_cast<LONG>(r.font.lfHeight * scale), -1);
    HFONT fitted = CreateFontIndirectW(&r.font);
    if (fitted != nullptr) {
      SelectObject(dc, fitted);
      DeleteObject(font);
      font = fitted;
      GetTextExtentPoint32W(dc, r.text.Data(), r.length, &extent);
    }
  }
  const double w = extent.cx / 2.0;
  const double h = extent.cy / 2.0;
  const double radius = std::hypot(w, h);
  // The start point is the text box's top-left corner turned about the page centre. Radius is half
  // the box's diagonal and a is the corner's direction. At angle 0 this gives x = centre - w and y
  // = centre - h, so text of 2000 by 400 on a 4800 by 6600 page starts at 1400, 3100.
  double a = std::numbers::pi - std::atan2(h, w) + angle * std::numbers::pi / 180.0;
  if (a >= 2 * std::numbers::pi) {
    a -= 2 * std::numbers::pi;
  }
  r.x = static_cast<std::int32_t>(horzres / 2.0 + radius * std::cos(a));
  // y subtracts the sine because device y grows downward while the angle turns counterclockwise.
  r.y = static_cast<std::int32_t>(vertres / 2.0 - radius * std::sin(a));
  r.computed = 1;

  char input[vel::escape::kRopOverrideSize];
  EscapeInput(r.escape_value, input);
  // The escape answers the previous raster operation, which is sent back after the text so the
  // override returns to what it was.
  const int previous =
      ExtEscape(dc, static_cast<int>(vel::escape::kRopOverride), sizeof(input), input, 0, nullptr);
  ExtTextOutW(dc, r.x, r.y, 0, nullptr, r.text.Data(), static_cast<UINT>(r.length), nullptr);

  if (font != nullptr) {
    // Only a font created here is deselected and deleted; without one the text is drawn in the
    // DC's current font.
    SelectObject(dc, old_font);
    DeleteObject(font);
  }
  SetTextColor(dc, old_colour);
  SetTextCharacterExtra(dc, old_extra);

  EscapeInput(static_cast<std::uint32_t>(previous), input);
  ExtEscape(dc, static_cast<int>(vel::escape::kRopOverride), sizeof(input), input, 0, nullptr);
  return 1;
}
