// The object and DC tables, stock objects, and the calls that make, select and delete objects.
#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/WideText.h"
#include "platform/win32/gdi/DibReader.h"
#include "platform/win32/gdi/GdiState.h"
#include "platform/win32/resources.h"
#include "platform/win32/user/ResourceAccess.h"
#include "platform/win32/user/Window.h"

namespace vel::platform::gdi {
namespace {

// Handles are small numbers in a range of their own; they are never dereferenced.
constexpr std::uintptr_t kHandleBase = 0x6D0000;
// Stock objects sit in a range of their own below kHandleBase, at kStockBase + 4 × index. The
// largest index used, 230 for the last system colour brush, gives an offset of 920, far short of
// the 0x10000 gap to the ordinary handles.
constexpr std::uintptr_t kStockBase = 0x6C0000;

// A handle's numeric value is the key of the object and DC tables.
std::uintptr_t Key(const void* handle) {
  return reinterpret_cast<std::uintptr_t>(handle);
}

// Answers null for any index that is not a platform stock object. GetStockObject and MakeStock
// rely on that null to refuse the index.
const char* StockName(int index) {
  switch (index) {
    case WHITE_BRUSH:
      return "WHITE_BRUSH";
    case LTGRAY_BRUSH:
      return "LTGRAY_BRUSH";
    case GRAY_BRUSH:
      return "GRAY_BRUSH";
    case DKGRAY_BRUSH:
      return "DKGRAY_BRUSH";
    case BLACK_BRUSH:
      return "BLACK_BRUSH";
    case NULL_BRUSH:
      return "NULL_BRUSH";
    case WHITE_PEN:
      return "WHITE_PEN";
    case BLACK_PEN:
      return "BLACK_PEN";
    case NULL_PEN:
      return "NULL_PEN";
    case OEM_FIXED_FONT:
      return "OEM_FIXED_FONT";
    case ANSI_FIXED_FONT:
      return "ANSI_FIXED_FONT";
    case ANSI_VAR_FONT:
      return "ANSI_VAR_FONT";
    case SYSTEM_FONT:
      return "SYSTEM_FONT";
    case DEVICE_DEFAULT_FONT:
      return "DEVICE_DEFAULT_FONT";
    case DEFAULT_GUI_FONT:
      return "DEFAULT_GUI_FONT";
    default:
      return nullptr;
  }
}

// Stock indexes beyond the platform's: the memory DC's first bitmap and the system colour brushes.
constexpr int kStockBitmap = 100;
// The brush of system colour i is stock index 200 + i. For example, GetSysColorBrush(15) uses
// index 215, whose key is kStockBase + 860.
constexpr int kSysColorBrushBase = 200;

// The order of the checks matters: system colour brushes first, then the memory DC's bitmap, then
// the platform's named stock objects. Any other index gives null, and Stock then makes no table
// entry.
std::unique_ptr<Object> MakeStock(int index) {
  auto object = std::make_unique<Object>();
  object->stock = true;
  // The object was value-initialised, so lfFaceName is all zeros. Copying only the face's
  // characters leaves its terminator in place.
  auto font = [&](const char16_t* face, LONG height) {
    object->kind = ObjectKind::kFont;
    object->font.lfHeight = height;
    object->font.lfWeight = FW_NORMAL;
    std::u16string_view name(face);
    std::copy(name.begin(), name.end(), object->font.lfFaceName);
  };
  if (index >= kSysColorBrushBase) {
    object->kind = ObjectKind::kBrush;
    // The colour is read once, when Stock first makes this brush. The brush is cached and survives
    // ResetGdi, so it keeps that colour afterwards.
    object->color = GetSysColor(index - kSysColorBrushBase);
    object->name = "syscolor brush " + std::to_string(index - kSysColorBrushBase);
    return object;
  }
  if (index == kStockBitmap) {
    object->kind = ObjectKind::kBitmap;
    object->surface = std::make_shared<Surface>(1, 1, true, 0);
    object->name = "stock bitmap";
    return object;
  }
  const char* name = StockName(index);
  if (name == nullptr) {
    return nullptr;
  }
  object->name = std::string("stock ") + name;
  switch (index) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH: {
      // The table is indexed by the stock index itself, which holds because WHITE_BRUSH through
      // BLACK_BRUSH are 0 to 4.
      static constexpr COLORREF kGreys[] = {RGB(255, 255, 255), RGB(192, 192, 192),
                                            RGB(128, 128, 128), RGB(64, 64, 64), RGB(0, 0, 0)};
      object->kind = ObjectKind::kBrush;
      object->color = kGreys[index];
      break;
    }
    case NULL_BRUSH:
      object->kind = ObjectKind::kBrush;
      object->null_brush = true;
      break;
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN:
      object->kind = ObjectKind::kPen;
      object->pen_style = index == NULL_PEN ? PS_NULL : PS_SOLID;
      object->color = index == WHITE_PEN ? RGB(255, 255, 255) : 0;
      break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
      font(u"Courier New", -13);
      break;
    // This covers the other named fonts that StockName accepts: ANSI_VAR_FONT, SYSTEM_FONT,
    // DEVICE_DEFAULT_FONT and DEFAULT_GUI_FONT.
    default:
      font(u"MS Sans Serif", -13);
      break;
  }
  return object;
}

// The selected objects of every DC, current and saved.
bool IsSelected(GdiTables& tables, HGDIOBJ handle, std::string* where) {
  // An object counts as selected if it fills any of the four slots, whatever its kind.
  auto holds = [&](const DcState& s) {
    return s.pen == handle || s.brush == handle || s.font == handle || s.bitmap == handle;
  };
  // Each DC's current state is checked before its saved states, and the first match ends the
  // search. `where` names the DC, with a suffix when the match is in a saved state.
  for (auto& [key, dc] : tables.dcs) {
    if (holds(dc->state)) {
      *where = dc->label;
      return true;
    }
    for (const DcState& saved : dc->saved) {
      if (holds(saved)) {
        *where = dc->label + " (a saved state)";
        return true;
      }
    }
  }
  return false;
}

// `fill` sets the kind's fields before AddObject gives the object its journal name and handle.
HGDIOBJ NewObject(ObjectKind kind,
                  const char* kind_name,
                  const std::function<void(Object&)>& fill) {
  auto object = std::make_unique<Object>();
  object->kind = kind;
  fill(*object);
  return AddObject(std::move(object), kind_name);
}

std::string LogFontText(const LOGFONTW& f) {
  return FontText(f);
}

}  // namespace

// The tables are allocated once and never deleted, so calls made during static destruction still
// find them.
GdiTables& Tables() {
  static GdiTables* tables = new GdiTables;
  return *tables;
}

// The page image is made on first use. ResetGdi drops it, so the next use paints a fresh page in
// the button face colour.
Surface& PageSurface() {
  GdiTables& t = Tables();
  if (!t.page) {
    t.page = std::make_shared<Surface>(kPageWidth, kPageHeight, false, GetSysColor(COLOR_BTNFACE));
  }
  return *t.page;
}

// Answers null for a handle that was deleted, is a DC, or never came from these tables.
Object* FindObject(HGDIOBJ handle) {
  GdiTables& t = Tables();
  auto it = t.objects.find(Key(handle));
  return it == t.objects.end() ? nullptr : it->second.get();
}

Dc* FindDc(HDC handle) {
  GdiTables& t = Tables();
  auto it = t.dcs.find(Key(handle));
  return it == t.dcs.end() ? nullptr : it->second.get();
}

// Journal names count per kind from the numbers map: the third pen made since ResetGdi is "pen 3".
// Handles come from next_handle, which objects and DCs share and ResetGdi never resets. The first
// handle is therefore 0x6D0004, and handles are not reused within a run.
HGDIOBJ AddObject(std::unique_ptr<Object> object, const char* kind) {
  GdiTables& t = Tables();
  if (object->name.empty()) {
    object->name = std::string(kind) + " " + std::to_string(++t.numbers[kind]);
  }
  const std::uintptr_t key = kHandleBase + 4 * t.next_handle++;
  t.objects[key] = std::move(object);
  return reinterpret_cast<HGDIOBJ>(key);
}

// DCs draw from the same counter as objects, so a DC handle never equals an object handle. A DC's
// journal name is its label, set by the caller.
HDC AddDc(std::unique_ptr<Dc> dc) {
  GdiTables& t = Tables();
  const std::uintptr_t key = kHandleBase + 4 * t.next_handle++;
  t.dcs[key] = std::move(dc);
  return reinterpret_cast<HDC>(key);
}

// A stock object is made on its first request and then kept. ResetGdi spares stock objects, so a
// stock handle stays valid across resets.
HGDIOBJ Stock(int index) {
  GdiTables& t = Tables();
  const std::uintptr_t key = kStockBase + 4 * static_cast<std::uintptr_t>(index);
  if (t.objects.find(key) == t.objects.end()) {
    std::unique_ptr<Object> object = MakeStock(index);
    if (object == nullptr) {
      return nullptr;
    }
    t.objects[key] = std::move(object);
  }
  return reinterpret_cast<HGDIOBJ>(key);
}

// Each new DC starts from the shared stock objects, so deleting a DC never has to free them.
DcState DefaultState(bool memory) {
  DcState state;
  state.pen = Stock(BLACK_PEN);
  state.brush = Stock(WHITE_BRUSH);
  state.font = Stock(SYSTEM_FONT);
  if (memory) {
    state.bitmap = Stock(kStockBitmap);
  }
  return state;
}

// Objects are looked up before DCs. A non-null handle in neither table reads "unknown", which is
// how a second delete gets named.
std::string NameOf(HGDIOBJ handle) {
  if (handle == nullptr) {
    return "null";
  }
  if (Object* object = FindObject(handle)) {
    return object->name;
  }
  if (Dc* dc = FindDc(handle)) {
    return dc->label;
  }
  return "unknown";
}

void Journal(std::string line) {
  Keep(Tables().journal, std::move(line));
}

// Each fault is kept twice: in the journal with a "fault: " prefix, so it is seen in order among
// the calls, and in the fault list. Both lists are bounded by Keep.
void Fault(std::string line) {
  GdiTables& t = Tables();
  Keep(t.journal, "fault: " + line);
  Keep(t.faults, std::move(line));
}

// On a monochrome surface a colour becomes white when its channel sum exceeds 382, about half of
// 765. RGB(128, 128, 128) sums to 384 and gives white; RGB(127, 127, 128) sums to 382 and gives
// black.
COLORREF ForSurface(const Surface& s, COLORREF c) {
  c = Plain(c);
  if (!s.mono) {
    return c;
  }
  return GetRValue(c) + GetGValue(c) + GetBValue(c) > 382 ? 0xFFFFFF : 0;
}

// Values 1 to 31 are read as a system colour index plus one, as FillRect allows. For example, a
// "brush" of value 16 yields GetSysColor(15). A null brush, a non-brush or an unknown handle
// answers false and leaves *color untouched.
bool BrushColor(HBRUSH brush, COLORREF* color) {
  const auto value = Key(brush);
  if (value >= 1 && value <= 31) {
    *color = GetSysColor(static_cast<int>(value) - 1);
    return true;
  }
  Object* object = FindObject(brush);
  if (object == nullptr || object->kind != ObjectKind::kBrush || object->null_brush) {
    return false;
  }
  *color = Plain(object->color);
  return true;
}

}  // namespace vel::platform::gdi

using namespace vel::platform::gdi;

// Only PS_SOLID, PS_DOT and PS_NULL are accepted; any other style is journaled and answers null. A
// negative width is stored as 0.
HPEN CreatePen(int style, int width, COLORREF color) {
  Lock lock(Tables().mutex);
  if (style != PS_SOLID && style != PS_DOT && style != PS_NULL) {
    Journal("CreatePen(" + std::to_string(style) + ", " + std::to_string(width) + ", " +
            ColorText(color) + ") -> null (unsupported style)");
    return nullptr;
  }
  HPEN pen = NewObject(ObjectKind::kPen, "pen", [&](Object& o) {
    o.pen_style = style;
    o.pen_width = width < 0 ? 0 : width;
    o.color = color;
  });
  // Indexing by style is sound only because the check above limits style to 0, 2 or 5.
  static const char* kStyles[] = {"PS_SOLID", "", "PS_DOT", "", "", "PS_NULL"};
  Journal("CreatePen(" + std::string(kStyles[style]) + ", " + std::to_string(width) + ", " +
          ColorText(color) + ") -> " + NameOf(pen));
  return pen;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  Lock lock(Tables().mutex);
  HBRUSH brush = NewObject(ObjectKind::kBrush, "brush", [&](Object& o) { o.color = color; });
  Journal("CreateSolidBrush(" + ColorText(color) + ") -> " + NameOf(brush));
  return brush;
}

// Only the platform's named indexes pass here. The internal stock bitmap (100) and the system
// colour brushes (200 and up) cannot be reached through GetStockObject.
HGDIOBJ GetStockObject(int index) {
  Lock lock(Tables().mutex);
  if (StockName(index) == nullptr) {
    return nullptr;
  }
  return Stock(index);
}

// The system colour indexes 0 to 30 are accepted, matching the 31 values that BrushColor treats as
// colour handles.
HBRUSH GetSysColorBrush(int index) {
  Lock lock(Tables().mutex);
  if (index < 0 || index > 30) {
    return nullptr;
  }
  return Stock(kSysColorBrushBase + index);
}

// A null LOGFONTW answers null before the lock is taken. The copy's last face character is forced
// to 0, so an unterminated face name is cut to LF_FACESIZE − 1 characters.
HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (font == nullptr) {
    return nullptr;
  }
  Lock lock(Tables().mutex);
  HFONT handle = NewObject(ObjectKind::kFont, "font", [&](Object& o) {
    o.font = *font;
    o.font.lfFaceName[LF_FACESIZE - 1] = 0;
  });
  // The journal logs the stored, possibly shortened copy, not the caller's struct.
  Journal("CreateFontIndirectW(" + LogFontText(FindObject(handle)->font) + ") -> " +
          NameOf(handle));
  return handle;
}

HFONT CreateFontW(int height,
                  int width,
                  int escapement,
                  int orientation,
                  int weight,
                  DWORD italic,
                  DWORD underline,
                  DWORD strike_out,
                  DWORD char_set,
                  DWORD out_precision,
                  DWORD clip_precision,
                  DWORD quality,
                  DWORD pitch_and_family,
                  LPCWSTR face) {
  LOGFONTW font{};
  font.lfHeight = height;
  font.lfWidth = width;
  font.lfEscapement = escapement;
  font.lfOrientation = orientation;
  font.lfWeight = weight;
  font.lfItalic = static_cast<BYTE>(italic);
  font.lfUnderline = static_cast<BYTE>(underline);
  font.lfStrikeOut = static_cast<BYTE>(strike_out);
  font.lfCharSet = static_cast<BYTE>(char_set);
  font.lfOutPrecision = static_cast<BYTE>(out_precision);
  font.lfClipPrecision = static_cast<BYTE>(clip_precision);
  font.lfQuality = static_cast<BYTE>(quality);
  font.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
  // The copy stops at the terminator or after LF_FACESIZE − 1 characters; the rest stays zero from
  // font{}. A null face gives an empty name.
  for (int i = 0; face != nullptr && face[i] != 0 && i < LF_FACESIZE - 1; ++i) {
    font.lfFaceName[i] = face[i];
  }
  return CreateFontIndirectW(&font);
}

// The corners are put in order, so CreateRectRgn(10, 20, 0, 5) stores {0, 5, 10, 20}.
HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  Lock lock(Tables().mutex);
  RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right),
         std::max(top, bottom)};
  HRGN region = NewObject(ObjectKind::kRegion, "region", [&](Object& o) { o.rect = r; });
  Journal("CreateRectRgn" + Rc(r) + " -> " + NameOf(region));
  return region;
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (rect == nullptr) {
    return nullptr;
  }
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

// Only single-plane bitmaps of 1, 24 or 32 bits per pixel within the DIB limits are made; anything
// else answers null. Without bits the surface stays all black, because the fill is 0.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits) {
  Lock lock(Tables().mutex);
  if (width <= 0 || height <= 0 || width > kMaxDibSide || height > kMaxDibSide ||
      std::int64_t{width} * height > kMaxDibPixels || planes != 1 ||
      (bits_per_pixel != 1 && bits_per_pixel != 24 && bits_per_pixel != 32)) {
    Journal("CreateBitmap(" + std::to_string(width) + ", " + std::to_string(height) + ", " +
            std::to_string(planes) + ", " + std::to_string(bits_per_pixel) + ") -> null");
    return nullptr;
  }
  const bool mono = bits_per_pixel == 1;
  auto surface = std::make_shared<Surface>(width, height, mono, 0);
  if (bits != nullptr) {
    const auto* bytes = static_cast<const std::uint8_t*>(bits);
    // Each source row is padded to a whole number of 16-bit words. At width 10, 1 bit per pixel
    // gives (10 + 15) / 16 × 2 = 2 bytes, and 24 bits per pixel gives (240 + 15) / 16 × 2 = 30
    // bytes.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bits_per_pixel + 15) / 16) * 2;
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* line = bytes + stride * static_cast<std::size_t>(y);
      for (int x = 0; x < width; ++x) {
        if (mono) {
          // The leftmost pixel is the byte's highest bit, and a set bit is white.
          surface->Put(x, y, ((line[x / 8] >> (7 - x % 8)) & 1) != 0 ? 0xFFFFFF : 0);
        } else {
          const std::size_t step = bits_per_pixel / 8;
          const std::uint8_t* p = line + static_cast<std::size_t>(x) * step;
          // Colour bytes are read in blue, green, red order; at 32 bits per pixel the fourth byte
          // is skipped.
          surface->Put(x, y, RGB(p[2], p[1], p[0]));
        }
      }
    }
  }
  HBITMAP bitmap =
      NewObject(ObjectKind::kBitmap, "bitmap", [&](Object& o) { o.surface = surface; });
  Journal("CreateBitmap(" + std::to_string(width) + ", " + std::to_string(height) + ", " +
          std::to_string(planes) + ", " + std::to_string(bits_per_pixel) + ") -> " +
          NameOf(bitmap));
  return bitmap;
}

// The new bitmap is monochrome only when the DC is a memory DC that currently draws on a
// monochrome surface. A fresh memory DC, still holding the 1 × 1 stock bitmap, therefore yields a
// monochrome bitmap; window, item, screen and printer DCs yield colour.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  Lock lock(Tables().mutex);
  Dc* record = FindDc(dc);
  if (record == nullptr || width <= 0 || height <= 0 || width > kMaxDibSide ||
      height > kMaxDibSide || std::int64_t{width} * height > kMaxDibPixels) {
    Journal("CreateCompatibleBitmap(" + NameOf(dc) + ", " + std::to_string(width) + ", " +
            std::to_string(height) + ") -> null");
    return nullptr;
  }
  Surface* current = SurfaceOf(*record);
  const bool mono = record->kind == DcKind::kMemory && current != nullptr && current->mono;
  HBITMAP bitmap = NewObject(ObjectKind::kBitmap, "bitmap", [&](Object& o) {
    o.surface = std::make_shared<Surface>(width, height, mono, 0);
  });
  Journal("CreateCompatibleBitmap(" + record->label + ", " + std::to_string(width) + ", " +
          std::to_string(height) + ") -> " + NameOf(bitmap) + (mono ? " monochrome" : " colour"));
  return bitmap;
}

namespace {

// The pixels of a resource read before with these bytes, or null (the lock is held).
const vel::platform::gdi::Surface* Decoded(const std::uint8_t* data, std::size_t size) {
  // A hit needs both the same address and byte-identical contents. A different resource loaded at
  // a reused address is therefore decoded afresh.
  for (const vel::platform::gdi::DecodedBitmap& kept : vel::platform::gdi::Tables().decoded) {
    if (kept.data == data && kept.bytes.size() == size &&
        std::memcmp(kept.bytes.data(), data, size) == 0) {
      return &kept.surface;
    }
  }
  return nullptr;
}

void KeepDecoded(const std::uint8_t* data, std::size_t size,
                 const vel::platform::gdi::Surface& surface) {
  namespace gdi = vel::platform::gdi;
  // Pictures larger than 2^18 = 262,144 pixels are not kept: 512 × 512 is kept, while 513 × 512 is
  // read each time. When 64 are kept the oldest is dropped, and a hit does not move an entry
  // forward.
  if (std::int64_t{surface.width} * surface.height > gdi::kDecodedBitmapPixels) {
    return;
  }
  std::deque<gdi::DecodedBitmap>& decoded = gdi::Tables().decoded;
  if (decoded.size() >= gdi::kDecodedBitmaps) {
    decoded.pop_front();
  }
  decoded.push_back(gdi::DecodedBitmap{data, std::vector<std::uint8_t>(data, data + size), surface});
}

}  // namespace

// The resource lookup, with type 2 (bitmap), runs before the lock is taken. The name is journaled
// as a decimal id or as its text.
HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name) {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  const std::string name_text = IS_INTRESOURCE(name)
                                    ? std::to_string(reinterpret_cast<std::uintptr_t>(name))
                                    : vel::platform::ToUtf8(vel::platform::user::TextOf(name));
  const bool found = vel::platform::user::FindModuleResource(module, 2, name, &data, &size);
  Lock lock(Tables().mutex);
  if (!found) {
    Journal("LoadBitmapW(" + name_text + ") -> null (no such bitmap)");
    return nullptr;
  }
  Surface surface;
  if (const Surface* decoded = Decoded(data, size)) {
    // The cached pixels are copied, so drawing into the returned bitmap never alters the cache or
    // other bitmaps from the same resource.
    surface = *decoded;
  } else {
    std::string why;
    if (!ReadDib(data, size, surface, why)) {
      Journal("LoadBitmapW(" + name_text + ") -> null (" + why + ")");
      return nullptr;
    }
    KeepDecoded(data, size, surface);
  }
  const bool mono = surface.mono;
  HBITMAP bitmap = NewObject(ObjectKind::kBitmap, "bitmap", [&](Object& o) {
    o.surface = std::make_shared<Surface>(std::move(surface));
  });
  Journal("LoadBitmapW(" + name_text + ") -> " + NameOf(bitmap) +
          (mono ? " monochrome" : " colour"));
  return bitmap;
}

// Answers the handle that was selected before. A region is handed to SelectClipRgn, and its
// integer answer is returned cast to a handle. A bitmap may go only into a memory DC.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  GdiTables& t = Tables();
  Lock lock(t.mutex);
  Dc* record = FindDc(dc);
  Object* selected = FindObject(object);
  if (record == nullptr || selected == nullptr) {
    Journal("SelectObject(" + NameOf(dc) + ", " + NameOf(object) + ") -> null");
    return nullptr;
  }
  HGDIOBJ previous = nullptr;
  DcState& s = record->state;
  switch (selected->kind) {
    case ObjectKind::kPen:
      previous = std::exchange(s.pen, object);
      break;
    case ObjectKind::kBrush:
      previous = std::exchange(s.brush, object);
      break;
    case ObjectKind::kFont:
      previous = std::exchange(s.font, object);
      break;
    case ObjectKind::kRegion: {
      Journal("SelectObject(" + record->label + ", " + selected->name + ")");
      return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(SelectClipRgn(dc, object)));
    }
    case ObjectKind::kBitmap: {
      if (record->kind != DcKind::kMemory) {
        Journal("SelectObject(" + record->label + ", " + selected->name +
                ") -> null (not a memory DC)");
        return nullptr;
      }
      std::string where;
      // Reselecting the DC's current bitmap is allowed, and the stock bitmap may sit in every
      // memory DC. Any other bitmap held by a DC, in its current or saved state and including this
      // DC's saved states, is a fault and answers null.
      if (object != s.bitmap && !selected->stock && IsSelected(t, object, &where)) {
        Fault("SelectObject(" + record->label + ", " + selected->name +
              "): the bitmap is already selected into " + where);
        return nullptr;
      }
      previous = std::exchange(s.bitmap, object);
      break;
    }
  }
  Journal("SelectObject(" + record->label + ", " + selected->name + ") -> " + NameOf(previous));
  return previous;
}

// An unknown handle, as on a second delete, is a fault answering FALSE. Deleting a stock object
// answers TRUE and keeps it. An object selected into any DC, current or saved, is a fault and
// stays alive.
BOOL DeleteObject(HGDIOBJ object) {
  GdiTables& t = Tables();
  Lock lock(t.mutex);
  Object* record = FindObject(object);
  if (record == nullptr) {
    Fault("DeleteObject(" + NameOf(object) + "): no such object");
    return FALSE;
  }
  if (record->stock) {
    Journal("DeleteObject(" + record->name + ") ignored (stock object)");
    return TRUE;
  }
  std::string where;
  if (IsSelected(t, object, &where)) {
    Fault("DeleteObject(" + record->name + "): the object is selected into " + where);
    return FALSE;
  }
  Journal("DeleteObject(" + record->name + ")");
  t.objects.erase(reinterpret_cast<std::uintptr_t>(object));
  return TRUE;
}

// Only bitmaps are described. A null buffer answers the size needed, and a buffer smaller than a
// BITMAP answers 0. Row bytes are 16-bit aligned for monochrome (width 10 gives 2) and 4 per pixel
// for colour (width 10 gives 40).
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
  Lock lock(Tables().mutex);
  Object* record = FindObject(object);
  if (record == nullptr || record->kind != ObjectKind::kBitmap) {
    return 0;
  }
  if (buffer == nullptr) {
    return static_cast<int>(sizeof(BITMAP));
  }
  if (size < static_cast<int>(sizeof(BITMAP))) {
    return 0;
  }
  const Surface& s = *record->surface;
  BITMAP info{};
  info.bmWidth = s.width;
  info.bmHeight = s.height;
  info.bmPlanes = 1;
  info.bmBitsPixel = s.mono ? 1 : 32;
  info.bmWidthBytes = s.mono ? ((s.width + 15) / 16) * 2 : s.width * 4;
  std::memcpy(buffer, &info, sizeof(info));
  return static_cast<int>(sizeof(BITMAP));
}

namespace vel::platform {

// The journal is copied under the lock, so the caller's vector stays unchanged by later drawing.
std::vector<std::string> GdiJournal() {
  Lock lock(gdi::Tables().mutex);
  const auto& journal = gdi::Tables().journal;
  return {journal.begin(), journal.end()};
}

void ClearGdiJournal() {
  Lock lock(gdi::Tables().mutex);
  gdi::Tables().journal.clear();
}

// Stock objects are left out because they are never freed; every DC counts, whatever its kind.
int LiveGdiObjects() {
  gdi::GdiTables& t = gdi::Tables();
  Lock lock(t.mutex);
  const auto objects = std::count_if(t.objects.begin(), t.objects.end(),
                                     [](const auto& entry) { return !entry.second->stock; });
  return static_cast<int>(objects) + static_cast<int>(t.dcs.size());
}

std::vector<std::string> GdiFaults() {
  Lock lock(gdi::Tables().mutex);
  const auto& faults = gdi::Tables().faults;
  return {faults.begin(), faults.end()};
}

// The pixels are copied, so later drawing into the bitmap does not change the returned image.
Image BitmapImage(HBITMAP bitmap) {
  Lock lock(gdi::Tables().mutex);
  gdi::Object* record = gdi::FindObject(bitmap);
  if (record == nullptr || record->kind != gdi::ObjectKind::kBitmap) {
    return {};
  }
  return Image{record->surface->width, record->surface->height, record->surface->pixels};
}

// Each edge is clamped to the page, and right and bottom never below left and top, so a rectangle
// that is inverted or off the page gives an empty image. For example, {-10, 5, 20, 8} yields
// columns 0 to 19 and rows 5 to 7, a 20 × 3 image.
Image PageImage(RECT area) {
  gdi::GdiTables& t = gdi::Tables();
  Lock lock(t.mutex);
  const gdi::Surface& page = gdi::PageSurface();
  area.left = std::clamp<LONG>(area.left, 0, page.width);
  area.right = std::clamp<LONG>(area.right, area.left, page.width);
  area.top = std::clamp<LONG>(area.top, 0, page.height);
  area.bottom = std::clamp<LONG>(area.bottom, area.top, page.height);
  Image image{area.right - area.left, area.bottom - area.top, {}};
  image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
  for (LONG y = area.top; y < area.bottom; ++y) {
    for (LONG x = area.left; x < area.right; ++x) {
      image.pixels.push_back(page.Get(x, y));
    }
  }
  return image;
}

// DCs are dropped without journaling. Journal numbering restarts, so names such as "pen 1" recur,
// but next_handle does not, so new handles never equal old ones. Stock objects stay alive.
void ResetGdi() {
  gdi::GdiTables& t = gdi::Tables();
  Lock lock(t.mutex);
  t.dcs.clear();
  for (auto it = t.objects.begin(); it != t.objects.end();) {
    // erase answers the following entry, so stock objects are stepped over and every other object
    // is removed.
    it = it->second->stock ? std::next(it) : t.objects.erase(it);
  }
  t.numbers.clear();
  t.journal.clear();
  t.faults.clear();
  t.escapes.clear();
  t.printers.clear();
  t.page.reset();
  t.decoded.clear();
}

}  // namespace vel::platform
