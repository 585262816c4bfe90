// The painters of the printer picture: what the picture shows of the installed configuration and
// what a point of it means. GConfigPicturePainter (Paper and Configure tabs) answers paper sources
// and marks the current source; GOutputBinPicturePainter (Destination tab) answers output bins
// and marks the current destination bin.
//
// Configuration mask (settings 315 input accessory, 316 output accessory, 275 Envelope Feeder);
// an input accessory "of the table" is X5101, X5102, FEEDSPIRE 4-BIN or FEEDSPIRE 6-BIN:
//
//   bit     set when                                       overlay
//   0x0001  Envelope Feeder installed                      2101
//   0x0002  input X5102                                    2102
//   0x0004  input X5101                                    2103
//   0x0008  output X5106                                   2104
//   0x0020  output X5108                                   2106
//   0x0040  output X5105 without an input of the table    2107
//   0x0080  output X5105 with one                          2108
//   0x0100  an input of the table or any output accessory  2109
//   0x0200  input FEEDSPIRE 4-BIN                          2110
//   0x0400  input FEEDSPIRE 6-BIN                          2111 (and 2112), 15 pixels higher
//   0x0800  output KBM-20                                  2113
//   0x1000  2500SHEET OUTPUT TRAY without an input of the table  2114
//   0x2000  2500SHEET OUTPUT TRAY with one                 2115
//   0x4000  STACKMOUNT 2000                                2116
//   0x8000  STACKMOUNT 3000                                2117
//
// Points are in picture pixels. The tall tower (0x0400) is drawn 15 pixels higher than its
// overlay's own coordinates: its trays' areas and marks move with it, the rest of the picture
// stays where it is.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/win32/gdi/wingdi.h"
#include "winnt40/GBinding.h"

namespace vel::picture {

inline constexpr std::uint16_t kEnvelopeFeederBit = 0x0001;
inline constexpr std::uint16_t kX5102Bit = 0x0002;
inline constexpr std::uint16_t kX5101Bit = 0x0004;
inline constexpr std::uint16_t kX5106Bit = 0x0008;
inline constexpr std::uint16_t kX5108Bit = 0x0020;
inline constexpr std::uint16_t kX5105AloneBit = 0x0040;
inline constexpr std::uint16_t kX5105WithInputBit = 0x0080;
inline constexpr std::uint16_t kStandBit = 0x0100;
inline constexpr std::uint16_t kTower4Bit = 0x0200;
inline constexpr std::uint16_t kTower6Bit = 0x0400;
inline constexpr std::uint16_t kBookletMakerBit = 0x0800;
inline constexpr std::uint16_t kStackerAloneBit = 0x1000;
inline constexpr std::uint16_t kStackerWithInputBit = 0x2000;
inline constexpr std::uint16_t kStackmount2000Bit = 0x4000;
inline constexpr std::uint16_t kStackmount3000Bit = 0x8000;
// The bits after which the tall tower also gets its cap (2112).
inline constexpr std::uint16_t kTowerCapBits = 0xF8E8;
// How much higher the tall tower is drawn.
inline constexpr int kTowerShift = 15;

// The mask of an installed configuration.
std::uint16_t ConfigurationMask(std::uint16_t input_index, std::uint16_t output_index,
                                std::uint16_t envelope_feeder);

}  // namespace vel::picture

class GPrinterPicturePainter : public GBinding {
 public:
  // What HitTest answers for a point on no area.
  static constexpr std::int32_t kNoArea = -1;

  // Makes the UI-state keys of the marks (0x40000051-0x40000058) when they are missing.
  explicit GPrinterPicturePainter(GUISession* session);

  // From 315, 316 and 275.
  virtual std::uint16_t GetConfigurationMask();
  // The area now chosen (a paper source, a destination bin).
  virtual std::int32_t GetSelection() = 0;
  // The area at a picture point, or kNoArea.
  virtual std::int32_t HitTest(POINT point, std::uint16_t mask) = 0;
  // Chooses the area (writes the setting).
  virtual void Select(std::int32_t area) = 0;
  // The mark of the chosen area on the composed picture.
  virtual void DrawMarks(HDC dc, std::uint16_t mask) = 0;
  // A pending change of 315, 316 or 275.
  bool HasChanged() override;

 protected:
  // A green flood fill of the area at the point, and a black tick beside it.
  static void DrawMarkAt(HDC dc, POINT point);
};

// The Paper and Configure tabs' painter: areas are paper sources.
class GConfigPicturePainter : public GPrinterPicturePainter {
 public:
  explicit GConfigPicturePainter(GUISession* session) : GPrinterPicturePainter(session) {}

  // 258, or 263 while the Paper tab edits the other pages (0x40000043 non-zero).
  std::int32_t GetSelection() override;
  std::int32_t HitTest(POINT point, std::uint16_t mask) override;
  // The first (or all) pages: 258, and 263 too unless "Use different paper for first page" (264)
  // is on; the other pages: 263.
  void Select(std::int32_t area) override;
  void DrawMarks(HDC dc, std::uint16_t mask) override;
  bool HasChanged() override;

  // Where a source's mark is drawn (none for a source without a mark).
  static std::optional<POINT> MarkPoint(std::int32_t source, std::uint16_t mask);
};

// The Destination tab's painter: areas are destination bins (248).
class GOutputBinPicturePainter : public GPrinterPicturePainter {
 public:
  explicit GOutputBinPicturePainter(GUISession* session) : GPrinterPicturePainter(session) {}

  std::int32_t GetSelection() override;
  std::int32_t HitTest(POINT point, std::uint16_t mask) override;
  void Select(std::int32_t area) override;
  void DrawMarks(HDC dc, std::uint16_t mask) override;
  bool HasChanged() override;

  // Where a bin's mark is drawn (none for a bin the configuration does not show).
  static std::optional<POINT> MarkPoint(std::int32_t bin, std::uint16_t mask);
};
