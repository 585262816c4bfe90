// The resource module's users, strings and bitmaps for the property pages.
#include "winnt40/PageUtilities.h"

#include <mutex>
#include <string>

#include "platform/win32/gdi/wingdi.h"
#include "platform/win32/loader.h"
#include "platform/win32/resources.h"
#include "platform/win32/user/winuser.h"

namespace vel {

namespace {

// The transparent modes' background colour of a mask made by flood fill.
constexpr COLORREF kMaskBackground = RGB(128, 128, 0);
// LoadStringW writes at most 255 characters and a NUL into a buffer of this many.
constexpr int kStringCapacity = 256;

// One lock guards the module handle, its user count and the UI module, so loads and frees from
// several threads keep the count consistent.
struct ResourceModuleState {
  std::mutex lock;
  HMODULE module = nullptr;
  std::uint16_t users = 0;
  HMODULE ui_module = nullptr;
};

ResourceModuleState& State() {
  // Allocated once and never deleted, so the state stays usable even during static destruction.
  static ResourceModuleState* state = new ResourceModuleState;
  return *state;
}

struct BitmapSize {
  int width = 0;
  int height = 0;
};

BitmapSize SizeOf(HBITMAP bitmap) {
  BITMAP info{};
  // A null handle or a failed query gives a 0 by 0 size, which the drawing code treats as nothing
  // to draw.
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof(info), &info) == 0) {
    return {};
  }
  return {info.bmWidth, info.bmHeight};
}

// A monochrome mask of the bitmap: white where the background is.
HBITMAP MakeMask(HDC reference, HBITMAP bitmap, BitmapSize size) {
  HDC work = CreateCompatibleDC(reference);
  HBITMAP copy = CreateCompatibleBitmap(reference, size.width, size.height);
  HGDIOBJ old_copy = SelectObject(work, copy);
  HDC source = CreateCompatibleDC(reference);
  HGDIOBJ old_source = SelectObject(source, bitmap);
  BitBlt(work, 0, 0, size.width, size.height, source, 0, 0, SRCCOPY);
  SelectObject(source, old_source);
  DeleteDC(source);

  HBRUSH fill = CreateSolidBrush(kMaskBackground);
  HGDIOBJ old_brush = SelectObject(work, fill);
  // Starting at pixel 0,0, fills the connected area of that pixel's colour on the copy, so the
  // loaded bitmap itself stays unchanged.
  ExtFloodFill(work, 0, 0, GetPixel(work, 0, 0), FLOODFILLSURFACE);
  SelectObject(work, old_brush);
  DeleteObject(fill);

  HDC mask_dc = CreateCompatibleDC(reference);
  HBITMAP mask = CreateBitmap(size.width, size.height, 1, 1, nullptr);
  HGDIOBJ old_mask = SelectObject(mask_dc, mask);
  SetBkColor(work, kMaskBackground);
  // Copying colour into a monochrome bitmap turns pixels equal to the source DC's background
  // colour white and all others black, which gives the mask its white background.
  BitBlt(mask_dc, 0, 0, size.width, size.height, work, 0, 0, SRCCOPY);
  SelectObject(mask_dc, old_mask);
  DeleteDC(mask_dc);
  SelectObject(work, old_copy);
  DeleteObject(copy);
  DeleteDC(work);
  return mask;
}

}  // namespace

HMODULE LoadResourceModule(std::u16string_view name) {
  ResourceModuleState& state = State();
  const std::lock_guard<std::mutex> guard(state.lock);
  // Only the first user loads. If that load fails nothing is counted, and the next call tries
  // again.
  if (state.users == 0) {
    const std::u16string path(name);
    state.module = LoadLibraryW(path.c_str());
    if (state.module == nullptr) {
      return nullptr;
    }
  }
  ++state.users;
  return state.module;
}

void FreeResourceModule() {
  ResourceModuleState& state = State();
  const std::lock_guard<std::mutex> guard(state.lock);
  // Extra frees at a zero count are ignored, so the count never wraps below zero.
  if (state.users == 0) {
    return;
  }
  if (--state.users == 0) {
    FreeLibrary(state.module);
    state.module = nullptr;
  }
}

HMODULE GetResourceModule() {
  ResourceModuleState& state = State();
  const std::lock_guard<std::mutex> guard(state.lock);
  return state.module;
}

std::uint16_t ResourceModuleUsers() {
  ResourceModuleState& state = State();
  const std::lock_guard<std::mutex> guard(state.lock);
  return state.users;
}

void SetUIModule(HMODULE module) {
  ResourceModuleState& state = State();
  const std::lock_guard<std::mutex> guard(state.lock);
  // Once a handle is set, later calls keep it; a null argument leaves it unset.
  if (state.ui_module == nullptr) {
    state.ui_module = module;
  }
}

HMODULE GetUIModule() {
  ResourceModuleState& state = State();
  const std::lock_guard<std::mutex> guard(state.lock);
  return state.ui_module;
}

std::u16string LoadResourceString(UINT id) {
  char16_t buffer[kStringCapacity] = {};
  const int length = LoadStringW(GetResourceModule(), id, buffer, kStringCapacity);
  return length > 0 ? std::u16string(buffer, static_cast<std::size_t>(length)) : std::u16string();
}

void SetDlgItemTextIfChanged(HWND window, int id, std::u16string_view text) {
  HWND item = GetDlgItem(window, id);
  const int length = GetWindowTextLengthW(item);
  std::u16string current(static_cast<std::size_t>(length < 0 ? 0 : length) + 1, u'\0');
  GetWindowTextW(item, current.data(), static_cast<int>(current.size()));
  // GetWindowTextW can copy fewer characters than the length it reported, so the string is cut at
  // its first NUL before comparing.
  current.resize(current.find(u'\0') == std::u16string::npos ? current.size()
                                                             : current.find(u'\0'));
  if (current != text) {
    const std::u16string copy(text);
    SetDlgItemTextW(window, id, copy.c_str());
  }
}

void FillWithFaceColour(HDC dc, const RECT& rect) {
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  // FillRect works in logical units, so the device corners are converted through the DC's mapping
  // mode first.
  DPtoLP(dc, corners, 2);
  const RECT logical = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &logical, face);
  DeleteObject(face);
}

void DrawResourceBitmapAt(HDC dc, int x, int y, UINT bitmap_id, UINT mask_id, BitmapMode mode) {
  HMODULE module = GetResourceModule();
  HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(bitmap_id));
  const BitmapSize size = SizeOf(bitmap);
  // A missing or empty bitmap draws nothing, and a bitmap that did load is still freed.
  if (bitmap == nullptr || size.width <= 0 || size.height <= 0) {
    if (bitmap != nullptr) {
      DeleteObject(bitmap);
    }
    return;
  }
  // The mask is made before the bitmap is selected into the source DC (a bitmap sits in one DC
  // at a time).
  HBITMAP mask = nullptr;
  if (mode != BitmapMode::kCopy) {
    // A mask_id of 0 means the mask is built from the bitmap itself.
    mask =
        mask_id != 0 ? LoadBitmapW(module, MAKEINTRESOURCEW(mask_id)) : MakeMask(dc, bitmap, size);
  }
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old_source = SelectObject(source, bitmap);
  if (mode == BitmapMode::kCopy) {
    BitBlt(dc, x, y, size.width, size.height, source, 0, 0, SRCCOPY);
  } else {
    if (mode == BitmapMode::kOnFace) {
      // The area is painted with the face colour first, so the transparent pixels show that
      // colour.
      FillWithFaceColour(dc, RECT{x, y, x + size.width, y + size.height});
    }
    HDC mask_dc = CreateCompatibleDC(dc);
    HGDIOBJ old_mask = SelectObject(mask_dc, mask);
    // XOR puts the source over the destination, and AND with the mask zeroes the pixels where the
    // mask is black. The second XOR then restores the destination where the mask is white and
    // leaves the bitmap where it is black.
    BitBlt(dc, x, y, size.width, size.height, source, 0, 0, SRCINVERT);
    BitBlt(dc, x, y, size.width, size.height, mask_dc, 0, 0, SRCAND);
    BitBlt(dc, x, y, size.width, size.height, source, 0, 0, SRCINVERT);
    SelectObject(mask_dc, old_mask);
    DeleteDC(mask_dc);
    if (mask != nullptr) {
      DeleteObject(mask);
    }
  }
  SelectObject(source, old_source);
  DeleteDC(source);
  DeleteObject(bitmap);
}

void DrawResourceBitmap(HWND window,
                        UINT bitmap_id,
                        UINT mask_id,
                        BitmapAlignment alignment,
                        BitmapMode mode) {
  // The bitmap is loaded once here to measure it and again inside DrawResourceBitmapAt to draw it.
  const RECT size = GetResourceBitmapSize(bitmap_id);
  RECT client{};
  GetClientRect(window, &client);
  const int width = size.right - size.left;
  const int height = size.bottom - size.top;
  // The offsets truncate and go negative when the bitmap is larger than the client area. A 32 by
  // 32 bitmap in a 200 by 100 client gives 84, 34, and kVertical gives 0, 34.
  const int centred_x = (client.right - client.left - width) / 2;
  const int centred_y = (client.bottom - client.top - height) / 2;
  int x = centred_x;
  int y = centred_y;
  if (alignment == BitmapAlignment::kVertical) {
    x = 0;
  } else if (alignment == BitmapAlignment::kHorizontal) {
    y = 0;
  }
  HDC dc = GetDC(window);
  DrawResourceBitmapAt(dc, x, y, bitmap_id, mask_id, mode);
  ReleaseDC(window, dc);
}

RECT GetResourceBitmapSize(UINT bitmap_id) {
  HBITMAP bitmap = LoadBitmapW(GetResourceModule(), MAKEINTRESOURCEW(bitmap_id));
  const BitmapSize size = SizeOf(bitmap);
  if (bitmap != nullptr) {
    DeleteObject(bitmap);
  }
  return RECT{0, 0, size.width, size.height};
}

bool IsPaperCodeBetween8And16(std::int32_t code) {
  // Both ends are included: 8 and 16 answer true, 7 and 17 false.
  return code >= 8 && code <= 16;
}

}  // namespace vel
