// The painters of the printer picture: the configuration mask, the areas and the marks.
#include "ui/pages/GPrinterPicturePainter.h"

#include "framework/core/FrameworkIds.h"
#include "platform/win32/gdi/wingdi.h"
#include "ui/pages/GAccessoryWrappers.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"

namespace vel::picture {

namespace {

// Input accessories (GInputAccessoryBinding's indices) and output accessories (indices of
// GOutputAccessoryBinding).
constexpr std::uint16_t kX5101 = 1;
constexpr std::uint16_t kX5102 = 2;
constexpr std::uint16_t kFeedspire4 = 4;
constexpr std::uint16_t kFeedspire6 = 5;
// Output indices count from 1 in a separate list, so kX5108 and kX5101 share the value 1 without
// meaning the same thing.
constexpr std::uint16_t kX5108 = 1;
constexpr std::uint16_t kX5105 = 2;
constexpr std::uint16_t kX5106 = 3;
constexpr std::uint16_t kKbm20 = 4;
constexpr std::uint16_t kStacker2500 = 5;
constexpr std::uint16_t kStackmount2000 = 6;
constexpr std::uint16_t kStackmount3000 = 7;

}  // namespace

// An input accessory counts only for the four known indices. The stand bit is set for any of
// those, or for any nonzero output index, even an unknown one. The feeder bit is set only for a
// value of exactly 1. Example: input 4, output 2, feeder 0 gives kTower4Bit | kStandBit |
// kX5105WithInputBit.
std::uint16_t ConfigurationMask(std::uint16_t input_index, std::uint16_t output_index,
                                std::uint16_t envelope_feeder) {
  const bool input = input_index == kX5101 || input_index == kX5102 ||
                     input_index == kFeedspire4 || input_index == kFeedspire6;
  std::uint16_t mask = 0;
  if (envelope_feeder == 1) {
    mask |= kEnvelopeFeederBit;
  }
  if (input_index == kX5102) {
    mask |= kX5102Bit;
  }
  if (input_index == kX5101) {
    mask |= kX5101Bit;
  }
  if (input_index == kFeedspire4) {
    mask |= kTower4Bit;
  }
  if (input_index == kFeedspire6) {
    mask |= kTower6Bit;
  }
  if (input || output_index != 0) {
    mask |= kStandBit;
  }
  switch (output_index) {
    case kX5106:
      mask |= kX5106Bit;
      break;
    case kX5108:
      mask |= kX5108Bit;
      break;
    case kX5105:
      mask |= input ? kX5105WithInputBit : kX5105AloneBit;
      break;
    case kKbm20:
      mask |= kBookletMakerBit;
      break;
    case kStacker2500:
      mask |= input ? kStackerWithInputBit : kStackerAloneBit;
      break;
    case kStackmount2000:
      mask |= kStackmount2000Bit;
      break;
    case kStackmount3000:
      mask |= kStackmount3000Bit;
      break;
    default:
      break;
  }
  return mask;
}

}  // namespace vel::picture

namespace {

namespace pic = vel::picture;

// The picture's green of a chosen area, and the mark's tick.
constexpr COLORREF kMarkGreen = PALETTERGB(0, 255, 0);

// Left and top are inclusive, right and bottom exclusive, so two rectangles sharing an edge never
// both match.
bool In(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// ---- trays ----------------------------------------------------------------------------------

constexpr std::int32_t kTray1 = 6;
constexpr std::int32_t kTray2 = 1;
constexpr std::int32_t kTray3 = 3;
constexpr std::int32_t kEnvelopeFeeder = 5;
constexpr std::int32_t kManualFeed = 18;
constexpr std::int32_t kOptional1 = 13;
constexpr std::int32_t kOptional2 = 20;

// Pairs a paper-source id with its drawer's rectangle in the overlay's tower coordinates.
struct TrayArea {
  std::int32_t source;
  RECT rect;
};

// The Feedspire towers' drawers: the front column, then the side column.
constexpr TrayArea kTowerAreas[] = {
    {13, {164, 101, 176, 117}}, {20, {164, 117, 176, 128}}, {21, {164, 128, 176, 139}},
    {22, {164, 139, 176, 155}}, {13, {150, 112, 163, 123}}, {20, {150, 123, 163, 134}},
    {21, {150, 134, 163, 145}}, {22, {150, 145, 163, 156}}};
// These drawers count only for the tall tower (kTower6Bit). HitTest checks them after kTowerAreas.
constexpr TrayArea kTallTowerAreas[] = {{23, {164, 150, 176, 161}}, {24, {164, 161, 176, 177}},
                                        {23, {150, 156, 163, 167}}, {24, {150, 167, 163, 178}}};

bool HasTower(std::uint16_t mask) {
  return (mask & (pic::kTower4Bit | pic::kTower6Bit)) != 0;
}

// The tall tower is drawn higher than its overlay's coordinates.
int TowerShift(std::uint16_t mask) {
  // HitTest adds this shift to the pointer's y, and MarkPoint subtracts it from the mark's y.
  return (mask & pic::kTower6Bit) != 0 ? pic::kTowerShift : 0;
}

// ---- output bins ----------------------------------------------------------------------------

constexpr std::int32_t kTopBin = 1;
constexpr std::int32_t kLeftBin = 2;
constexpr std::int32_t kStaplerBin = 3;
constexpr std::int32_t kAccessoryAsOneBin = 4;
constexpr std::int32_t kFirstMailboxBin = 5;
constexpr RECT kTopBinRect = {110, 28, 148, 38};
constexpr RECT kLeftBinRect = {49, 44, 82, 67};
constexpr RECT kStaplerRect = {26, 63, 59, 99};
constexpr RECT kBookletMakerRect = {20, 40, 50, 104};

// The mailbox of the mask: its bins stacked above the printer's top bin, `step` pixels each, the
// last ending at y 24 (the overlay's layout).
struct Mailbox {
  int bins = 0;
  int step = 0;
  // Example for X5108, with 5 bins of 4: Top is 4. Bin 0 covers y 5 to 8, and bin 4 covers y 21 to
  // 24, since the bottom is exclusive. Mark(0) is at (131, 6).
  int Top() const { return 24 - bins * step; }
  RECT Bin(int i) const {
    return RECT{113, Top() + 1 + i * step, 149, Top() + 1 + (i + 1) * step};
  }
  POINT Mark(int i) const { return POINT{131, Top() + 2 + i * step}; }
};

// X5108 is checked first, then X5105, then X5106. A mask with none of these gives zero bins, so
// the bin loops do nothing.
Mailbox MailboxOf(std::uint16_t mask) {
  if ((mask & pic::kX5108Bit) != 0) {
    return {5, 4};
  }
  if ((mask & (pic::kX5105AloneBit | pic::kX5105WithInputBit)) != 0) {
    return {7, 3};
  }
  if ((mask & pic::kX5106Bit) != 0) {
    return {8, 3};
  }
  return {};
}

}  // namespace

// ---- the painter base -----------------------------------------------------------------------

GPrinterPicturePainter::GPrinterPicturePainter(GUISession* session) : GBinding(session) {
  // Every mark key in the inclusive range exists afterwards. Missing keys start at 0, and keys
  // already present keep their value.
  GSettingsRef state = session_->GetUIState();
  for (std::uint32_t key = vel::key::kPictureMarkFirst; key <= vel::key::kPictureMarkLast; ++key) {
    if (!state.Has(key)) {
      (void)state.SetValue(key, 0);
    }
  }
}

// The mask is rebuilt from the accessory strings on each call; nothing is cached.
std::uint16_t GPrinterPicturePainter::GetConfigurationMask() {
  const GSettingsRef settings = session_->GetSettings();
  const RWCString input = settings.GetString(vel::key::kInputAccessory);
  const RWCString output = settings.GetString(vel::key::kOutputAccessory);
  return pic::ConfigurationMask(
      vel::InputAccessoryIndex(std::string_view(input.Data(), input.Length())),
      vel::OutputAccessoryIndex(std::string_view(output.Data(), output.Length())),
      settings.ValueOr(vel::key::kEnvelopeFeeder, 0));
}

// These three keys are the whole input of the mask.
bool GPrinterPicturePainter::HasChanged() {
  const GSettingsRef settings = session_->GetSettings();
  return settings.HasChanged(vel::key::kInputAccessory) ||
         settings.HasChanged(vel::key::kOutputAccessory) ||
         settings.HasChanged(vel::key::kEnvelopeFeeder);
}

// FLOODFILLSURFACE paints every connected pixel that has the point's current colour, which is why
// the point must fall inside a drawn tray. The old brush is reselected so that the green brush is
// no longer selected when it is deleted.
void GPrinterPicturePainter::DrawMarkAt(HDC dc, POINT point) {
  HBRUSH green = CreateSolidBrush(kMarkGreen);
  HGDIOBJ old_brush = SelectObject(dc, green);
  (void)ExtFloodFill(dc, point.x, point.y, GetPixel(dc, point.x, point.y), FLOODFILLSURFACE);
  SelectObject(dc, old_brush);
  DeleteObject(green);
}

// ---- paper sources --------------------------------------------------------------------------

std::int32_t GConfigPicturePainter::GetSelection() {
  const bool other_pages = session_->GetUIState().ValueOr(vel::key::kPaperTabPageSet, 0) != 0;
  return GetValue(other_pages ? vel::key::kLaterPagesTraySelection : vel::key::kTraySelection);
}

// Earlier tests win where areas overlap. With the envelope feeder, tray 1's rectangle starts
// lower, at y 50, leaving y 23 to 48 for the feeder, which is tested last. The mask carries one
// input accessory, so only one of the X5101, X5102 and tower tests can match.
std::int32_t GConfigPicturePainter::HitTest(POINT point, std::uint16_t mask) {
  const RECT tray1 = (mask & pic::kEnvelopeFeederBit) != 0 ? RECT{162, 50, 189, 66}
                                                            : RECT{162, 36, 176, 66};
  if (In(tray1, point)) {
    return kTray1;
  }
  if (In(RECT{87, 81, 153, 94}, point)) {
    return kTray2;
  }
  if (In(RECT{87, 94, 153, 107}, point)) {
    return kTray3;
  }
  if ((mask & pic::kX5101Bit) != 0 && In(RECT{87, 107, 153, 160}, point)) {
    return kOptional1;
  }
  if ((mask & pic::kX5102Bit) != 0) {
    if (In(RECT{87, 115, 153, 127}, point)) {
      return kOptional1;
    }
    if (In(RECT{87, 128, 153, 140}, point)) {
      return kOptional2;
    }
  }
  // The tower's drawers in the tower's own coordinates.
  const POINT in_tower{point.x, point.y + TowerShift(mask)};
  if (HasTower(mask)) {
    for (const TrayArea& area : kTowerAreas) {
      if (In(area.rect, in_tower)) {
        return area.source;
      }
    }
  }
  if ((mask & pic::kTower6Bit) != 0) {
    for (const TrayArea& area : kTallTowerAreas) {
      if (In(area.rect, in_tower)) {
        return area.source;
      }
    }
  }
  if ((mask & pic::kEnvelopeFeederBit) != 0 && In(RECT{162, 23, 193, 48}, point)) {
    return kEnvelopeFeeder;
  }
  return kNoArea;
}

// Uses the same write rule as GPaperSourceBinding::SetValue: the later-pages tray alone while the
// other pages are edited, else the main tray, copied to the later pages while they have no paper
// of their own.
void GConfigPicturePainter::Select(std::int32_t area) {
  if (area == kNoArea) {
    return;
  }
  const auto source = static_cast<std::uint16_t>(area);
  GSettingsRef settings = session_->GetSettings();
  if (session_->GetUIState().ValueOr(vel::key::kPaperTabPageSet, 0) != 0) {
    (void)settings.SetValue(vel::key::kLaterPagesTraySelection, source);
    return;
  }
  (void)settings.SetValue(vel::key::kTraySelection, source);
  if (settings.ValueOr(vel::key::kUseLaterPagesTray, 0) == 0) {
    (void)settings.SetValue(vel::key::kLaterPagesTraySelection, source);
  }
}

// Tray 1 and manual feed share one point. Drawers 21 and 22 are 11 pixels apart; source 22 gives y
// 145 minus the tower shift.
std::optional<POINT> GConfigPicturePainter::MarkPoint(std::int32_t source, std::uint16_t mask) {
  // A mark is drawn only on a tray that the picture shows: anywhere else its fill would paint
  // the background.
  const bool tower = HasTower(mask);
  const int up = TowerShift(mask);
  switch (source) {
    case kTray2:
      return POINT{96, 90};
    case kTray3:
      return POINT{96, 105};
    case kEnvelopeFeeder:
      if ((mask & pic::kEnvelopeFeederBit) != 0) {
        return POINT{170, 40};
      }
      return std::nullopt;
    case kTray1:
    case kManualFeed:
      return POINT{168, 60};
    case kOptional1:
      if (tower) {
        return POINT{168, 112 - up};
      }
      if ((mask & (pic::kX5101Bit | pic::kX5102Bit)) != 0) {
        return POINT{96, 120};
      }
      return std::nullopt;
    case kOptional2:
      if (tower) {
        return POINT{168, 123 - up};
      }
      if ((mask & pic::kX5102Bit) != 0) {
        return POINT{96, 135};
      }
      return std::nullopt;
    case 21:
    case 22:
      if (tower) {
        return POINT{168, 134 + 11 * (source - 21) - up};
      }
      return std::nullopt;
    case 23:
    case 24:
      if ((mask & pic::kTower6Bit) != 0) {
        return POINT{168, 156 + 11 * (source - 23) - up};
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// After the fill, a tick is drawn in two strokes. For a point at (96, 90) it runs from (98, 89) to
// (99, 90), then to (102, 87). LineTo leaves out each end pixel.
void GConfigPicturePainter::DrawMarks(HDC dc, std::uint16_t mask) {
  const std::optional<POINT> point = MarkPoint(GetSelection(), mask);
  if (!point) {
    return;
  }
  DrawMarkAt(dc, *point);
  // A tick to the right of the point.
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ old_pen = SelectObject(dc, pen);
  MoveToEx(dc, point->x + 2, point->y - 1, nullptr);
  LineTo(dc, point->x + 3, point->y);
  LineTo(dc, point->x + 6, point->y - 3);
  SelectObject(dc, old_pen);
  DeleteObject(pen);
}

// The page-set key matters because it decides which tray is marked.
bool GConfigPicturePainter::HasChanged() {
  const GSettingsRef settings = session_->GetSettings();
  return GPrinterPicturePainter::HasChanged() || settings.HasChanged(vel::key::kTraySelection) ||
         settings.HasChanged(vel::key::kLaterPagesTraySelection) ||
         settings.HasChanged(vel::key::kUseLaterPagesTray) ||
         settings.HasChanged(vel::key::kPaperTabPageSet);
}

// ---- output bins ----------------------------------------------------------------------------

std::int32_t GOutputBinPicturePainter::GetSelection() {
  return GetValue(vel::key::kOutputBin);
}

// The top and left bins always react. The stapler reacts only with X5108, and not while the staple
// tip state is set. Mailbox bins and the booklet maker react only while the destination tip state
// is clear. Example with X5108 and operation mode 0: a click at y 14 inside the mailbox's x range
// hits bin 2 (y 13 to 16) and answers 7. Operation mode nonzero turns any mailbox bin into the
// accessory as one bin.
std::int32_t GOutputBinPicturePainter::HitTest(POINT point, std::uint16_t mask) {
  const GSettingsRef state = session_->GetUIState();
  if (In(kTopBinRect, point)) {
    return kTopBin;
  }
  if (In(kLeftBinRect, point)) {
    return kLeftBin;
  }
  if ((mask & pic::kX5108Bit) != 0 && In(kStaplerRect, point)) {
    return state.ValueOr(vel::key::kStapleTipState, 0) != 0 ? kNoArea : kStaplerBin;
  }
  const Mailbox mailbox = MailboxOf(mask);
  const bool destination_conflict = state.ValueOr(vel::key::kDestinationBinTipState, 0) != 0;
  for (int i = 0; i < mailbox.bins; ++i) {
    if (In(mailbox.Bin(i), point)) {
      if (destination_conflict) {
        return kNoArea;
      }
      return GetValue(vel::key::kOutputOperationMode) != 0 ? kAccessoryAsOneBin
                                                          : kFirstMailboxBin + i;
    }
  }
  if ((mask & pic::kBookletMakerBit) != 0 && In(kBookletMakerRect, point)) {
    return destination_conflict ? kNoArea : kAccessoryAsOneBin;
  }
  return kNoArea;
}

// The area number is stored directly as the output bin.
void GOutputBinPicturePainter::Select(std::int32_t area) {
  if (area != kNoArea) {
    (void)session_->GetSettings().SetValue(vel::key::kOutputBin, static_cast<std::uint16_t>(area));
  }
}

// A mailbox bin is marked only when its index falls within this mailbox. For example, bin 11 with
// a 5-bin mailbox gets no mark. The accessory as one bin is marked on the booklet maker when
// present, else on the first mailbox bin.
std::optional<POINT> GOutputBinPicturePainter::MarkPoint(std::int32_t bin, std::uint16_t mask) {
  const Mailbox mailbox = MailboxOf(mask);
  if (bin == kTopBin) {
    return POINT{129, 33};
  }
  if (bin == kLeftBin) {
    return POINT{65, 55};
  }
  if (bin == kStaplerBin && (mask & pic::kX5108Bit) != 0) {
    return POINT{30, 90};
  }
  if (bin == kAccessoryAsOneBin) {
    if ((mask & pic::kBookletMakerBit) != 0) {
      return POINT{24, 90};
    }
    if (mailbox.bins > 0) {
      return mailbox.Mark(0);
    }
    return std::nullopt;
  }
  if (bin >= kFirstMailboxBin && bin - kFirstMailboxBin < mailbox.bins) {
    return mailbox.Mark(bin - kFirstMailboxBin);
  }
  return std::nullopt;
}

// Output bins get the green fill only, without a tick.
void GOutputBinPicturePainter::DrawMarks(HDC dc, std::uint16_t mask) {
  if (const std::optional<POINT> point = MarkPoint(GetSelection(), mask)) {
    DrawMarkAt(dc, *point);
  }
}

// Operation mode and both tip states are added because HitTest reads them.
bool GOutputBinPicturePainter::HasChanged() {
  const GSettingsRef settings = session_->GetSettings();
  return GPrinterPicturePainter::HasChanged() || settings.HasChanged(vel::key::kOutputBin) ||
         settings.HasChanged(vel::key::kOutputOperationMode) ||
         settings.HasChanged(vel::key::kStapleTipState) ||
         settings.HasChanged(vel::key::kDestinationBinTipState);
}
