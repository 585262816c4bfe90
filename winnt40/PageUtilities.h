// The small services that the property pages share: the resource module velres (loaded once for
// all sheets and counted), its strings and bitmaps, and drawing in the face colour.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32/gdi/wingdi.h"

namespace vel {

// Counts one more user of the resource module; the first loads it by name. The handle, or null
// when the first load fails (which is not counted).
HMODULE LoadResourceModule(std::u16string_view name);
// One user less; the last frees the module.
void FreeResourceModule();
HMODULE GetResourceModule();
std::uint16_t ResourceModuleUsers();
// The UI module's own handle, kept beside the resource module's (the first that is set stays).
void SetUIModule(HMODULE module);
HMODULE GetUIModule();

// A string of the resource module (at most 255 characters); empty when there is none.
std::u16string LoadResourceString(UINT id);
// Writes the item's text only when it differs.
void SetDlgItemTextIfChanged(HWND window, int id, std::u16string_view text);
// Fills the rectangle (device units of the DC) with the face colour.
void FillWithFaceColour(HDC dc, const RECT& rect);

// How DrawResourceBitmap places the bitmap in the window: centred both ways, vertically only (at
// the left edge) or horizontally only (at the top).
enum class BitmapAlignment : std::int32_t { kCentre = 0, kVertical = 1, kHorizontal = 2 };
// 0 copies; 1 fills the face colour behind a transparent bitmap; 2 draws transparently.
enum class BitmapMode : std::int32_t { kCopy = 0, kOnFace = 1, kTransparent = 2 };
// A bitmap of the resource module into the window. In the transparent modes the mask is the
// bitmap `mask_id` or, when that is 0, made from the bitmap: the area of its corner colour
// (pixel 0,0) is flood-filled with RGB(128, 128, 0), which is then the background.
void DrawResourceBitmap(HWND window,
                        UINT bitmap_id,
                        UINT mask_id,
                        BitmapAlignment alignment,
                        BitmapMode mode);
// The same at a point of a DC.
void DrawResourceBitmapAt(HDC dc, int x, int y, UINT bitmap_id, UINT mask_id, BitmapMode mode);
// The bitmap's size (an empty rectangle when it is missing).
RECT GetResourceBitmapSize(UINT bitmap_id);
bool IsPaperCodeBetween8And16(std::int32_t code);

}  // namespace vel
