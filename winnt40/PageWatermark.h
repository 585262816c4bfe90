// The page watermark that the UI module draws on an application's printer DC at the end of each
// chosen page: the text of the document's chosen watermark, centred on the page and turned about
// its centre, bracketed by the private raster-operation escape (common/PrivateEscapes.h).
//
// The choice lives in the derived settings group of the printer's session: kJobOptions holds group
// 379, whose 382 says on which pages (0 every page, 1 the first page only), 381 = 0 that the UI
// draws it, and 383 names it; kFurtherSettings holds the watermark list 378, whose entries are
// named by 384 and described by 385 (text), 386 (face), 387 (character set), 388 (style bits), 390
// (point size), 392 (width), 393 (angle mode), 394 (custom angle), 396 and 397, and 398 to 400
// (colour).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/PlatformTypes.h"
#include "rw/RWWString.h"

class GBaseObject;
using HDC = void*;

// How the text is turned.
enum WatermarkAngleMode : std::int32_t {
  kWatermarkHorizontal = 0,
  kWatermarkDiagonalRising = 1,
  kWatermarkVertical = 2,
  kWatermarkDiagonalFalling = 3,
  kWatermarkCustomAngle = 4,
};

// On which pages the watermark is drawn.
enum WatermarkMode : std::int32_t {
  kWatermarkNone = 0,
  kWatermarkFirstPage = 1,
  kWatermarkEveryPage = 2,
};

struct WatermarkTextRecord {
  RWWString text;
  std::int32_t length = 0;  // characters
  LOGFONTW font{};
  std::int32_t computed = 0;
  std::uint32_t escape_value = 0;  // the raster operation of the text
  std::int32_t point_size = 0;
  std::uint32_t colour = 0;  // COLORREF: red, green, blue from the low byte up
  std::int32_t further_first = 0;
  std::int32_t further_second = 0;
  std::int32_t x = 0;  // where ExtTextOutW starts, device units
  std::int32_t y = 0;
  std::int32_t angle_mode = kWatermarkHorizontal;
  std::int16_t custom_angle = 0;  // degrees
};

// The watermark of one job, as the printer object keeps it from STARTDOCPOST on.
struct PageWatermark {
  std::int32_t mode = kWatermarkNone;
  std::int32_t suppressed = 0;
  std::unique_ptr<WatermarkTextRecord> record;

  // Chooses the mode and builds the record from the derived settings group (null: none).
  // Missing or inconsistent data turn the watermark off. Answers 1.
  std::int32_t Prepare(const GBaseObject* derived_group);
  // Fills the record (made when there is none) from one entry of the watermark list: 1, or 0
  // when memory is short.
  std::int32_t BuildText(const GBaseObject* watermark);
  // At the end of page `page_number` (1-based): draws when the mode asks for this page, inside
  // SaveDC and RestoreDC. 1, or what the drawing answered.
  std::int32_t DrawPage(HDC dc, std::int32_t page_number);
  // Draws the record's text on the DC: 0 without a record, else 1 (an empty text draws nothing).
  std::int32_t DrawText(HDC dc);
};

// The angle in whole degrees (0 to 359) of the record's mode on a page of the DC's size.
std::int32_t WatermarkAngle(std::int32_t angle_mode, std::int16_t custom_angle,
                            std::int32_t horzres, std::int32_t vertres);
