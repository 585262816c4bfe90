// Device contexts: making and deleting them, their state with SaveDC and RestoreDC, the mapping of
// logical to device units, device capabilities and printer escapes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/WideText.h"
#include "platform/win32/gdi/GdiState.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/Window.h"

namespace vel::platform::gdi {
namespace {

// n / d rounded to nearest, halves away from zero.
std::int64_t RoundDiv(std::int64_t n, std::int64_t d) {
  if (d < 0) {
    n = -n;
    d = -d;
  }
  return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
}

// Zero counts as positive, so an extent rebuilt from its magnitude keeps the sign, and with it the
// direction, of the extent it replaces.
int Sign(int v) {
  return v < 0 ? -1 : 1;
}

// In MM_ISOTROPIC the axis with the larger scale is shrunk so both scales are equal.
void MakeIsotropic(DcState& s) {
  // Any mode but MM_ISOTROPIC keeps its extents as they were set.
  if (s.map_mode != MM_ISOTROPIC) {
    return;
  }
  const std::int64_t wx = std::abs(s.window_ext.cx);
  const std::int64_t wy = std::abs(s.window_ext.cy);
  const std::int64_t vx = std::abs(s.viewport_ext.cx);
  const std::int64_t vy = std::abs(s.viewport_ext.cy);
  // Compares the scales vx / wx and vy / wy by cross-multiplying in 64 bits, with no division.
  // Window (100, 100) and viewport (200, 50) give 20000 > 5000, so cx becomes 100 * 50 / 100 = 50
  // and both scales are 0.5.
  if (vx * wy > vy * wx) {
    s.viewport_ext.cx = Sign(s.viewport_ext.cx) * static_cast<LONG>(RoundDiv(wx * vy, wy));
  } else if (vy * wx > vx * wy) {
    s.viewport_ext.cy = Sign(s.viewport_ext.cy) * static_cast<LONG>(RoundDiv(wy * vx, wx));
  }
}

// Only these two modes use the extents; every other mode maps logical to device units one to one
// and applies only the origins.
bool Scaled(const DcState& s) {
  return s.map_mode == MM_ISOTROPIC || s.map_mode == MM_ANISOTROPIC;
}

// Mode names for the journal; a mode without a name is shown as its number.
std::string ModeName(int mode) {
  switch (mode) {
    case MM_TEXT:
      return "MM_TEXT";
    case MM_ISOTROPIC:
      return "MM_ISOTROPIC";
    case MM_ANISOTROPIC:
      return "MM_ANISOTROPIC";
    default:
      return std::to_string(mode);
  }
}

// Escape numbers in the journal as eight upper-case hex digits, such as "0x00001013" for 0x1013.
std::string Hex8(std::uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", v);
  return buffer;
}

}  // namespace

// Journal text for a point, such as "(3, -4)".
std::string Pt(POINT p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

// Journal text for a rectangle in left, top, right, bottom order.
std::string Rc(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// Prints the raw COLORREF value, whose low byte is red, so pure red appears as "#0000FF".
std::string ColorText(COLORREF c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "#%06X", c);
  return buffer;
}

namespace {

// Device coordinates are kept within this range, so that sums with a DC's origin and the steps of
// a line cannot overflow; nothing that far out is ever drawn.
constexpr std::int64_t kDeviceLimit = std::int64_t{1} << 28;

// Clamps to plus or minus 2^28 (268435456) before narrowing to LONG.
LONG Saturate(std::int64_t v) {
  return static_cast<LONG>(std::clamp(v, -kDeviceLimit, kDeviceLimit));
}

}  // namespace

// Subtracts the window origin, scales by viewport extent over window extent, then adds the
// viewport origin, all in 64 bits so the products of two LONGs cannot overflow. With window origin
// (10, 0), window extent (100, 100), viewport extent (50, -50) and viewport origin (0, 200), the
// point (30, 40) maps to (10, 180).
POINT ToDevice(const Dc& dc, POINT p) {
  const DcState& s = dc.state;
  const std::int64_t x = std::int64_t{p.x} - s.window_org.x;
  const std::int64_t y = std::int64_t{p.y} - s.window_org.y;
  if (!Scaled(s)) {
    return {Saturate(x + s.viewport_org.x), Saturate(y + s.viewport_org.y)};
  }
  return {Saturate(RoundDiv(x * s.viewport_ext.cx, s.window_ext.cx) + s.viewport_org.x),
          Saturate(RoundDiv(y * s.viewport_ext.cy, s.window_ext.cy) + s.viewport_org.y)};
}

// The inverse of ToDevice. Each direction rounds on its own, so a point taken to device units and
// back can land one unit away from where it started.
POINT ToLogical(const Dc& dc, POINT p) {
  const DcState& s = dc.state;
  const std::int64_t x = std::int64_t{p.x} - s.viewport_org.x;
  const std::int64_t y = std::int64_t{p.y} - s.viewport_org.y;
  if (!Scaled(s)) {
    return {Saturate(x + s.window_org.x), Saturate(y + s.window_org.y)};
  }
  return {Saturate(RoundDiv(x * s.window_ext.cx, s.viewport_ext.cx) + s.window_org.x),
          Saturate(RoundDiv(y * s.window_ext.cy, s.viewport_ext.cy) + s.window_org.y)};
}

// The result is always a magnitude: with viewport cx -50 and window cx 100, a length of 30 gives
// -15 and is answered as 15. An axis flipped by a negative extent therefore still yields positive
// widths.
int DeviceLengthX(const Dc& dc, int length) {
  const DcState& s = dc.state;
  const std::int64_t v =
      Scaled(s) ? RoundDiv(std::int64_t{length} * s.viewport_ext.cx, s.window_ext.cx) : length;
  return Saturate(v < 0 ? -v : v);
}

int DeviceLengthY(const Dc& dc, int length) {
  const DcState& s = dc.state;
  const std::int64_t v =
      Scaled(s) ? RoundDiv(std::int64_t{length} * s.viewport_ext.cy, s.window_ext.cy) : length;
  return Saturate(v < 0 ? -v : v);
}

// The device-to-logical counterpart of DeviceLengthX, scaled by window extent over viewport
// extent, and also answered as a magnitude.
int LogicalLengthX(const Dc& dc, int length) {
  const DcState& s = dc.state;
  const std::int64_t v =
      Scaled(s) ? RoundDiv(std::int64_t{length} * s.window_ext.cx, s.viewport_ext.cx) : length;
  return Saturate(v < 0 ? -v : v);
}

int LogicalLengthY(const Dc& dc, int length) {
  const DcState& s = dc.state;
  const std::int64_t v =
      Scaled(s) ? RoundDiv(std::int64_t{length} * s.window_ext.cy, s.viewport_ext.cy) : length;
  return Saturate(v < 0 ? -v : v);
}

// A memory DC draws into the surface of the bitmap selected into it, which is null when the handle
// finds no object. A printer DC draws into its own surface, which is null when its device asked
// for none. Screen, window and item DCs share the page surface.
Surface* SurfaceOf(Dc& dc) {
  switch (dc.kind) {
    case DcKind::kMemory: {
      Object* bitmap = FindObject(dc.state.bitmap);
      return bitmap == nullptr ? nullptr : bitmap->surface.get();
    }
    case DcKind::kPrinter:
      return dc.printer_surface.get();
    default:
      return &PageSurface();
  }
}

// Intersects the surface bounds with the DC's area and then its clip. Both are in the DC's
// coordinates and are shifted by the DC's origin into surface coordinates: surface 800 by 600,
// origin (100, 50) and area (0, 0, 300, 200) give (100, 50, 400, 250).
RECT DrawableArea(Dc& dc) {
  Surface* surface = SurfaceOf(dc);
  if (surface == nullptr) {
    return {0, 0, 0, 0};
  }
  RECT r{0, 0, surface->width, surface->height};
  auto cut = [&](RECT other) {
    other.left += dc.origin.x;
    other.right += dc.origin.x;
    other.top += dc.origin.y;
    other.bottom += dc.origin.y;
    r.left = std::max(r.left, other.left);
    r.top = std::max(r.top, other.top);
    r.right = std::min(r.right, other.right);
    r.bottom = std::min(r.bottom, other.bottom);
  };
  if (dc.area) {
    cut(*dc.area);
  }
  if (dc.state.clip) {
    cut(*dc.state.clip);
  }
  // An empty intersection collapses to zero width or height at its left or top edge rather than
  // staying inverted.
  if (r.right < r.left) {
    r.right = r.left;
  }
  if (r.bottom < r.top) {
    r.bottom = r.top;
  }
  return r;
}

// Answers null for an unknown window. The DC's origin is the window's client origin, and its area
// is the size of the window's rectangle. Item DCs take the bare window label, while the others are
// prefixed "window ".
HDC MakeWindowDc(HWND window, DcKind kind) {
  user::Window* record = user::Find(window);
  if (record == nullptr) {
    return nullptr;
  }
  auto dc = std::make_unique<Dc>();
  dc->kind = kind;
  dc->window = window;
  const std::string label = vel::platform::WindowLabel(window);
  dc->label = kind == DcKind::kItem ? label : "window " + label;
  dc->origin = user::ClientOrigin(*record);
  dc->area =
      RECT{0, 0, record->rect.right - record->rect.left, record->rect.bottom - record->rect.top};
  dc->state = DefaultState(false);
  return AddDc(std::move(dc));
}

}  // namespace vel::platform::gdi

using namespace vel::platform::gdi;

// The argument DC is used only for the journal. Memory DCs are numbered from 1 by the "memory"
// counter. The label is copied first because the record is moved into the table by AddDc.
HDC CreateCompatibleDC(HDC dc) {
  GdiTables& t = Tables();
  Lock lock(t.mutex);
  auto record = std::make_unique<Dc>();
  record->kind = DcKind::kMemory;
  record->label = "memory " + std::to_string(++t.numbers["memory"]);
  record->state = DefaultState(true);
  const std::string label = record->label;
  HDC handle = AddDc(std::move(record));
  Journal("CreateCompatibleDC(" + NameOf(dc) + ") -> " + label);
  return handle;
}

// A null window makes a new screen DC on each call. Any other window goes through MakeWindowDc,
// which answers null for an unknown window.
HDC GetDC(HWND window) {
  Lock lock(Tables().mutex);
  if (window == nullptr) {
    auto record = std::make_unique<Dc>();
    record->kind = DcKind::kScreen;
    record->label = "screen";
    record->state = DefaultState(false);
    HDC handle = AddDc(std::move(record));
    Journal("GetDC(null) -> screen");
    return handle;
  }
  HDC handle = MakeWindowDc(window, DcKind::kWindow);
  Journal("GetDC(" + vel::platform::WindowLabel(window) + ") -> " + NameOf(handle));
  return handle;
}

// Only a DC made by GetDC, whether screen or window, and passed back with the same window it was
// made for is released. Anything else is reported as a fault and answered with 0. The table is
// keyed by the handle's value.
int ReleaseDC(HWND window, HDC dc) {
  GdiTables& t = Tables();
  Lock lock(t.mutex);
  Dc* record = FindDc(dc);
  if (record == nullptr || (record->kind != DcKind::kWindow && record->kind != DcKind::kScreen) ||
      record->window != window) {
    Fault("ReleaseDC(" + NameOf(dc) + "): not a DC of GetDC for that window");
    return 0;
  }
  Journal("ReleaseDC(" + record->label + ")");
  t.dcs.erase(reinterpret_cast<std::uintptr_t>(dc));
  return 1;
}

namespace vel::platform::gdi {
namespace {

// A printer DC of the device (the lock is held).
HDC MakePrinterDc(const std::u16string& name, const PrinterDevice& device) {
  // The DC's area is the device's resolution. Its surface starts white (0xFFFFFF) and exists only
  // when the device asks for one. The journal line reads CreateDCW even when CreatePrinterDc makes
  // the DC. The device record is copied into the DC.
  auto record = std::make_unique<Dc>();
  record->kind = DcKind::kPrinter;
  record->label = "printer " + vel::platform::user::Quote(name);
  record->printer = name;
  record->device = device;
  record->area = RECT{0, 0, device.horzres, device.vertres};
  if (device.surface) {
    record->printer_surface =
        std::make_shared<Surface>(device.horzres, device.vertres, false, 0xFFFFFF);
  }
  record->state = DefaultState(false);
  const std::string label = record->label;
  HDC handle = AddDc(std::move(record));
  Journal("CreateDCW(" + vel::platform::user::Quote(name) + ") -> " + label);
  return handle;
}

}  // namespace
}  // namespace vel::platform::gdi

// The device name is preferred over the driver name. The name is matched exactly, case included,
// against the printers given to RegisterPrinterDevice. The port and the DEVMODE are not used.
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* devmode) {
  (void)port;
  (void)devmode;
  GdiTables& t = Tables();
  Lock lock(t.mutex);
  const std::u16string name = vel::platform::user::TextOf(device != nullptr ? device : driver);
  auto it = t.printers.find(name);
  if (it == t.printers.end()) {
    Journal("CreateDCW(" + vel::platform::user::Quote(name) + ") -> null (no such printer)");
    return nullptr;
  }
  return MakePrinterDc(name, it->second);
}

// Only memory and printer DCs are deleted here. DCs from GetDC go back through ReleaseDC, and item
// DCs are not deleted by the caller.
BOOL DeleteDC(HDC dc) {
  GdiTables& t = Tables();
  Lock lock(t.mutex);
  Dc* record = FindDc(dc);
  if (record == nullptr) {
    Fault("DeleteDC(" + NameOf(dc) + "): no such DC");
    return FALSE;
  }
  if (record->kind != DcKind::kMemory && record->kind != DcKind::kPrinter) {
    Fault("DeleteDC(" + record->label + "): a DC of GetDC or of an owner-drawn item");
    return FALSE;
  }
  Journal("DeleteDC(" + record->label + ")");
  t.dcs.erase(reinterpret_cast<std::uintptr_t>(dc));
  return TRUE;
}

// Pushes a copy of the whole state, including mapping, colours and clip. The answer is the new
// depth of the stack, counting from 1.
int SaveDC(HDC dc) {
  Lock lock(Tables().mutex);
  Dc* record = FindDc(dc);
  if (record == nullptr) {
    return 0;
  }
  record->saved.push_back(record->state);
  const int level = static_cast<int>(record->saved.size());
  Journal("SaveDC(" + record->label + ") -> " + std::to_string(level));
  return level;
}

// With three saved states, -1 means level 3. Restoring level 2 takes the second state and drops
// states 2 and 3, leaving one saved. A level of 0, or anything out of range, fails.
BOOL RestoreDC(HDC dc, int saved) {
  Lock lock(Tables().mutex);
  Dc* record = FindDc(dc);
  if (record == nullptr) {
    return FALSE;
  }
  const int levels = static_cast<int>(record->saved.size());
  // A negative level counts back from the last saved state (-1 the last).
  const int level = saved < 0 ? levels + 1 + saved : saved;
  if (level < 1 || level > levels) {
    Journal("RestoreDC(" + record->label + ", " + std::to_string(saved) + ") -> FALSE");
    return FALSE;
  }
  record->state = record->saved[static_cast<std::size_t>(level - 1)];
  record->saved.resize(static_cast<std::size_t>(level - 1));
  Journal("RestoreDC(" + record->label + ", " + std::to_string(saved) + ")");
  return TRUE;
}

// Non-printer DCs answer the page size at 96 dots per inch. BITSPIXEL is 1 only for a monochrome
// surface, which includes a memory DC whose bitmap is monochrome. Unlisted indexes answer 0.
int GetDeviceCaps(HDC dc, int index) {
  Lock lock(Tables().mutex);
  Dc* record = FindDc(dc);
  if (record == nullptr) {
    return 0;
  }
  const bool printer = record->kind == DcKind::kPrinter;
  Surface* surface = SurfaceOf(*record);
  switch (index) {
    case HORZRES:
      return printer ? record->device.horzres : kPageWidth;
    case VERTRES:
      return printer ? record->device.vertres : kPageHeight;
    case LOGPIXELSX:
      return printer ? record->device.logpixelsx : 96;
    case LOGPIXELSY:
      return printer ? record->device.logpixelsy : 96;
    case BITSPIXEL:
      return surface != nullptr && surface->mono ? 1 : 24;
    case PLANES:
      return 1;
    default:
      return 0;
  }
}

// The output buffer is never written, so a caller's output is left as it was.
int ExtEscape(HDC dc, int escape, int input_size, LPCSTR input, int output_size, LPSTR output) {
  (void)output_size;
  (void)output;
  GdiTables& t = Tables();
  std::unique_lock<std::recursive_mutex> lock(t.mutex);
  Dc* record = FindDc(dc);
  std::vector<std::uint8_t> bytes;
  // The input is copied once and then serves the journal, the handler and the kept record of the
  // call.
  if (input != nullptr && input_size > 0) {
    bytes.assign(reinterpret_cast<const std::uint8_t*>(input),
                 reinterpret_cast<const std::uint8_t*>(input) + input_size);
  }
  std::string hex;
  for (std::uint8_t b : bytes) {
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, " %02X", b);
    hex += buffer;
  }
  const std::string call = "ExtEscape(" + NameOf(dc) + ", " +
                           Hex8(static_cast<std::uint32_t>(escape)) + ", " +
                           std::to_string(bytes.size()) + " bytes" + hex + ")";
  if (record == nullptr || record->kind != DcKind::kPrinter) {
    Journal(call + " -> 0 (not a printer)");
    return 0;
  }
  // The label and handler are copied while the lock is held, because the record is not touched
  // after unlocking. The lock is released while the handler runs, so the handler's own calls, and
  // other threads, do not run under it.
  const std::string label = record->label;
  auto handler = record->device.escape_handler;
  int result = record->device.escape_answer;
  lock.unlock();
  if (handler) {
    result = handler(escape, bytes);
  }
  lock.lock();
  Journal(call + " -> " + std::to_string(result));
  // Kept for EscapeCalls, with the result the handler gave or the device's fixed answer.
  Keep(t.escapes, vel::platform::EscapeCall{label, escape, bytes, result});
  return result;
}

// Accepts only the three modes and answers 0 for any other. Changing the mode resets both extents
// to (1, 1), a scale of one. Setting the mode it already has keeps the extents.
int SetMapMode(HDC dc, int mode) {
  Lock lock(Tables().mutex);
  Dc* record = FindDc(dc);
  if (record == nullptr || (mode != MM_TEXT && mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC)) {
    return 0;
  }
  DcState& s = record->state;
  const int previous = s.map_mode;
  if (mode != previous) {
    s.map_mode = mode;
    s.window_ext = {1, 1};
    s.viewport_ext = {1, 1};
  }
  Journal("SetMapMode(" + record->label + ", " + ModeName(mode) + ")");
  return previous;
}

int GetMapMode(HDC dc) {
  Lock lock(Tables().mutex);
  Dc* record = FindDc(dc);
  return record == nullptr ? 0 : record->state.map_mode;
}

namespace {

// The previous extent is reported even when the call is then ignored or refused. In an unscaled
// mode the call is ignored but still answers TRUE. An extent with a zero part is refused, since it
// would later be a divisor.
BOOL SetExtent(HDC dc, int x, int y, SIZE* previous, bool window) {
  Lock lock(Tables().mutex);
  Dc* record = FindDc(dc);
  if (record == nullptr) {
    return FALSE;
  }
  DcState& s = record->state;
  SIZE& extent = window ? s.window_ext : s.viewport_ext;
  if (previous != nullptr) {
    *previous = extent;
  }
  const std::string call = std::string(window ? "SetWindowExtEx(" : "SetViewportExtEx(") +
                           record->label + ", " + std::to_string(x) + ", " + std::to_string(y) +
                           ")";
  if (!Scaled(s)) {
    Journal(call + " ignored (" + ModeName(s.map_mode) + ")");
    return TRUE;
  }
  if (x == 0 || y == 0) {
    Journal(call + " -> FALSE");
    return FALSE;
  }
  // In MM_ISOTROPIC, setting either extent may shrink one axis of the viewport extent. The journal
  // shows the resulting viewport.
  extent = {x, y};
  MakeIsotropic(s);
  Journal(call + " -> viewport (" + std::to_string(s.viewport_ext.cx) + ", " +
          std::to_string(s.viewport_ext.cy) + ")");
  return TRUE;
}

// Origins are stored in every mode, since ToDevice and ToLogical apply them even without scaling.
BOOL SetOrigin(HDC dc, int x, int y, POINT* previous, bool window) {
  Lock lock(Tables().mutex);
  Dc* record = FindDc(dc);
  if (record == nullptr) {
    return FALSE;
  }
  POINT& origin = window ? record->state.window_org : record->state.viewport_org;
  if (previous != nullptr) {
    *previous = origin;
  }
  origin = {x, y};
  Journal(std::string(window ? "SetWindowOrgEx(" : "SetViewportOrgEx(") + record->label + ", " +
          std::to_string(x) + ", " + std::to_string(y) + ")");
  return TRUE;
}

}  // namespace

BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous) {
  return SetExtent(dc, x, y, previous, true);
}

BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous) {
  return SetExtent(dc, x, y, previous, false);
}

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) {
  return SetOrigin(dc, x, y, previous, true);
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
  return SetOrigin(dc, x, y, previous, false);
}

BOOL GetWindowExtEx(HDC dc, SIZE* extent) {
  Lock lock(Tables().mutex);
  Dc* record = FindDc(dc);
  if (record == nullptr || extent == nullptr) {
    return FALSE;
  }
  *extent = record->state.window_ext;
  return TRUE;
}

BOOL GetViewportExtEx(HDC dc, SIZE* extent) {
  Lock lock(Tables().mutex);
  Dc* record = FindDc(dc);
  if (record == nullptr || extent == nullptr) {
    return FALSE;
  }
  *extent = record->state.viewport_ext;
  return TRUE;
}

// A null array is accepted when count is 0. A negative count converts nothing and answers TRUE.
BOOL LPtoDP(HDC dc, POINT* points, int count) {
  Lock lock(Tables().mutex);
  Dc* record = FindDc(dc);
  if (record == nullptr || (points == nullptr && count > 0)) {
    return FALSE;
  }
  for (int i = 0; i < count; ++i) {
    points[i] = ToDevice(*record, points[i]);
  }
  return TRUE;
}

BOOL DPtoLP(HDC dc, POINT* points, int count) {
  Lock lock(Tables().mutex);
  Dc* record = FindDc(dc);
  if (record == nullptr || (points == nullptr && count > 0)) {
    return FALSE;
  }
  for (int i = 0; i < count; ++i) {
    points[i] = ToLogical(*record, points[i]);
  }
  return TRUE;
}

namespace {

// Sets one field of a DC's state and answers the previous value (`failure` without a DC).
template <typename T>
T SetField(HDC dc,
           T DcState::*field,
           T value,
           T failure,
           const char* call,
           const std::string& shown) {
  // The DC's state is reached under the tables' lock, and the call is journalled only when the DC
  // exists.
  Lock lock(Tables().mutex);
  Dc* record = FindDc(dc);
  if (record == nullptr) {
    return failure;
  }
  Journal(std::string(call) + "(" + record->label + ", " + shown + ")");
  // Stores the new value and answers the one it replaced.
  return std::exchange(record->state.*field, value);
}

// Reads one field of a DC's state under the lock, answering `failure` for an unknown DC.
template <typename T>
T GetField(HDC dc, T DcState::*field, T failure) {
  Lock lock(Tables().mutex);
  Dc* record = FindDc(dc);
  return record == nullptr ? failure : record->state.*field;
}

}  // namespace

COLORREF SetTextColor(HDC dc, COLORREF color) {
  return SetField(dc, &DcState::text_color, color, CLR_INVALID, "SetTextColor", ColorText(color));
}

COLORREF GetTextColor(HDC dc) {
  return GetField(dc, &DcState::text_color, CLR_INVALID);
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  return SetField(dc, &DcState::bk_color, color, CLR_INVALID, "SetBkColor", ColorText(color));
}

COLORREF GetBkColor(HDC dc) {
  return GetField(dc, &DcState::bk_color, CLR_INVALID);
}

// An invalid mode is refused before the DC is looked up, with 0 and no journal line.
int SetBkMode(HDC dc, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) {
    return 0;
  }
  return SetField(dc, &DcState::bk_mode, mode, 0, "SetBkMode",
                  mode == TRANSPARENT ? "TRANSPARENT" : "OPAQUE");
}

int GetBkMode(HDC dc) {
  return GetField(dc, &DcState::bk_mode, 0);
}

// The failure answer is the int with only its top bit set.
int SetTextCharacterExtra(HDC dc, int extra) {
  return SetField(dc, &DcState::char_extra, extra, static_cast<int>(0x80000000),
                  "SetTextCharacterExtra", std::to_string(extra));
}

int GetTextCharacterExtra(HDC dc) {
  return GetField(dc, &DcState::char_extra, static_cast<int>(0x80000000));
}

// The clip is part of the DC's state, so SaveDC and RestoreDC keep and restore it. A null region
// removes it.
int SelectClipRgn(HDC dc, HRGN region) {
  Lock lock(Tables().mutex);
  Dc* record = FindDc(dc);
  if (record == nullptr) {
    return ERROR;
  }
  if (region == nullptr) {
    record->state.clip.reset();
    Journal("SelectClipRgn(" + record->label + ", null)");
    return SIMPLEREGION;
  }
  Object* object = FindObject(region);
  if (object == nullptr || object->kind != ObjectKind::kRegion) {
    Journal("SelectClipRgn(" + record->label + ", " + NameOf(region) + ") -> ERROR");
    return ERROR;
  }
  // Only the region's rectangle is kept, in device coordinates, as DrawableArea uses it. An empty
  // rectangle still becomes the clip and is answered with NULLREGION.
  record->state.clip = object->rect;
  Journal("SelectClipRgn(" + record->label + ", " + object->name + ") device " + Rc(object->rect));
  const RECT& r = object->rect;
  return r.left < r.right && r.top < r.bottom ? SIMPLEREGION : NULLREGION;
}

namespace vel::platform {

// Replaces any device of that exact name. DCs already made keep the copy they took.
void RegisterPrinterDevice(const std::u16string& name, PrinterDevice device) {
  Lock lock(gdi::Tables().mutex);
  gdi::Tables().printers[name] = std::move(device);
}

// Makes a printer DC straight from the device given, without looking it up among the registered
// printers.
HDC CreatePrinterDc(const std::u16string& name, PrinterDevice device) {
  Lock lock(gdi::Tables().mutex);
  return gdi::MakePrinterDc(name, device);
}

// Answers a copy of the kept escape calls, taken under the lock.
std::vector<EscapeCall> EscapeCalls() {
  Lock lock(gdi::Tables().mutex);
  const auto& escapes = gdi::Tables().escapes;
  return {escapes.begin(), escapes.end()};
}

// Copies the printer surface's pixels under the lock. It answers an empty image for an unknown DC
// or one without a printer surface.
Image PrinterImage(HDC dc) {
  Lock lock(gdi::Tables().mutex);
  gdi::Dc* record = gdi::FindDc(dc);
  if (record == nullptr || !record->printer_surface) {
    return {};
  }
  return Image{record->printer_surface->width, record->printer_surface->height,
               record->printer_surface->pixels};
}

}  // namespace vel::platform
