// GDeviceNT40: text output (accepted and ignored until the font bridge lands).
#include "winnt/GDeviceNT40.h"

#include "winnt/FontMeasures.h"
#include "winnt/TextStrings.h"

std::int32_t GDeviceNT40::EscapementAngle(FONTOBJ* font) {
  return vel::text::EscapementAngle(font);
}

GTextStringGraphic* GDeviceNT40::MakeTextStringGraphic(STROBJ* string, GFont* font) {
  return vel::text::MakeTextStringGraphic(string, font);
}

BOOL GDeviceNT40::TextOut(STROBJ* /*string*/, FONTOBJ* /*font*/, CLIPOBJ* /*clip*/,
                          RECTL* /*extra*/, RECTL* /*opaque*/, BRUSHOBJ* /*fore*/,
                          BRUSHOBJ* /*opaque_brush*/, POINTL* /*brush_origin*/, MIX /*mix*/) {
  return CheckCallOrder(19) == 0 ? TRUE : FALSE;
}
