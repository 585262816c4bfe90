// The driver host: loading a driver, its function table, device contexts and the engine's order
// of calls, with clipping to the device surface and banding.
#include "platform/engine/DriverHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "platform/CallLog.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/EngineLedger.h"
#include "platform/engine/EngineObjects.h"

namespace vel::platform::engine {
namespace detail {
namespace {

// Maps each device handle made by CreateDC to the PDEV its driver returned, so that engine code
// given only an HDEV can find the driver's PDEV. The mutex guards the map because device contexts
// may be created and destroyed on different threads.
struct PdevTable {
  std::mutex mutex;
  std::map<HDEV, DHPDEV> pdevs;
};

PdevTable& GetPdevTable() {
  // Allocated once and never freed, so the table stays usable even from destructors that run while
  // the process's static objects are being torn down.
  static auto* table = new PdevTable;
  return *table;
}

}  // namespace

// Returns nullptr for a handle that was never registered or has already been removed.
DHPDEV DevicePdev(HDEV hdev) {
  PdevTable& table = GetPdevTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto found = table.pdevs.find(hdev);
  return found == table.pdevs.end() ? nullptr : found->second;
}

// Passing nullptr removes the entry, which the destructor does when the PDEV goes. Any other value
// adds the entry or replaces it, as Reset does when it swaps in a fresh PDEV.
void SetDevicePdev(HDEV hdev, DHPDEV dhpdev) {
  PdevTable& table = GetPdevTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  if (dhpdev == nullptr) {
    table.pdevs.erase(hdev);
  } else {
    table.pdevs[hdev] = dhpdev;
  }
}

}  // namespace detail

namespace {

// Each CreateDC takes the current value and advances it by 0x10. The first device is 0x10000, the
// next 0x10010, and so on, so handles are unique within the process and never null.
std::atomic<std::uintptr_t> g_next_hdev{0x10000};

// The largest number of bands of one page; a driver that never answers (-1, -1) is stopped.
constexpr int kMaxBands = 100000;

// Reads the driver's entry for `index` and casts it to the function type `F`. The result is null
// when the driver did not export that function, so every caller checks it before calling.
template <typename F>
F Fn(const DeviceContext& dc, ULONG index) {
  return reinterpret_cast<F>(dc.Function(index));
}

// Shifts a rectangle by a band offset. For example, {10, 1200, 50, 1300} shifted by (0, -1000)
// becomes {10, 200, 50, 300}.
RECTL Offset(RECTL r, POINTL by) {
  return RECTL{r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y};
}

// Swaps reversed edges so that left <= right and top <= bottom. For example, {10, 5, 2, 8} becomes
// {2, 5, 10, 8}.
RECTL Ordered(RECTL r) {
  if (r.left > r.right) {
    std::swap(r.left, r.right);
  }
  if (r.top > r.bottom) {
    std::swap(r.top, r.bottom);
  }
  return r;
}

// Gives the pixel rectangle that a path can touch. An empty path, with no figures, gives the empty
// rectangle {0, 0, 0, 0}.
RECTL PathSpecBounds(const PathSpec& path) {
  bool any = false;
  LONG left = 0, top = 0, right = 0, bottom = 0;
  // The first point seeds all four edges; the min/max that follows then leaves them unchanged for
  // that point.
  auto add = [&](const POINTFIX& p) {
    if (!any) {
      left = right = p.x;
      top = bottom = p.y;
      any = true;
    }
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  };
  // Every figure's start point counts, together with every line end and every Bézier control
  // point. Control points lie outside the curve, so the result can be larger than the drawn shape.
  for (const PathFigure& figure : path) {
    add(figure.start);
    for (const PathRun& run : figure.runs) {
      for (const POINTFIX& p : run.points) {
        add(p);
      }
    }
  }
  // Worked case: with x running from 24 (1.5 px) to 80 (5 px), left = (24 >> 4) - 1 = 0 and right
  // = (80 >> 4) + 2 = 7.
  if (!any) {
    return RECTL{0, 0, 0, 0};
  }
  // The pixels that the fixed-point extent touches, one pixel wider for the pen.
  return RECTL{(left >> 4) - 1, (top >> 4) - 1, (right >> 4) + 2, (bottom >> 4) + 2};
}

// A bitmap kept for the page's bands, or the caller's for one call.
std::shared_ptr<const BitmapSpec> Keep(const BitmapSpec* bitmap, bool copy) {
  // A null bitmap stays null, so the blit methods pass no source surface to the driver.
  if (bitmap == nullptr) {
    return nullptr;
  }
  // A call kept for banding runs after the caller has returned, so it keeps its own copy of the
  // bitmap.
  if (copy) {
    return std::make_shared<BitmapSpec>(*bitmap);
  }
  // Here the caller's bitmap is only borrowed, through a deleter that does nothing, so it must
  // outlive the call. It does, because an unbanded Draw runs the driver call before returning.
  return std::shared_ptr<const BitmapSpec>(bitmap, [](const BitmapSpec*) {});
}

// Owns one engine surface for the length of a single driver call and deletes it when the holder
// goes. Copying is forbidden, because two holders would delete the same surface twice.
struct SurfaceHolder {
  HSURF surface = nullptr;
  SurfaceHolder() = default;
  SurfaceHolder(const SurfaceHolder&) = delete;
  SurfaceHolder& operator=(const SurfaceHolder&) = delete;
  ~SurfaceHolder() {
    if (surface != nullptr) {
      EngDeleteSurface(surface);
    }
  }
  // Gives the SURFOBJ inside the engine's surface record, or null when no surface was made. A null
  // result lets the blit methods pass "no source" or "no mask".
  SURFOBJ* Object() const {
    return surface == nullptr ? nullptr : &detail::SurfaceOf(surface)->so;
  }
};

// The source of a blit: its bitmap and translation, kept for the page's bands when banding, and
// the engine objects made from them for one call.
struct BlitSource {
  // Shared, so that every band's copy of the draw lambda refers to a single kept bitmap.
  std::shared_ptr<const BitmapSpec> bitmap;
  std::optional<XlateSpec> xlate;
  // Set from the poison setting at the moment of the call, then passed to MakeBitmapSurface and
  // also used when making the BitBlt brush.
  bool copy_bits = false;

  // `banded` decides whether the bitmap is copied now, because the call will be replayed later, or
  // borrowed. The translation is always copied, since it is small.
  BlitSource(const BitmapSpec* source, const XlateSpec* translation, bool banded)
      : bitmap(Keep(source, banded)), copy_bits(detail::Poison()) {
    if (translation != nullptr) {
      xlate = *translation;
    }
  }

  // The engine objects for one driver call. The surface and translation they hold are freed when
  // this struct leaves scope at the end of that call.
  struct Objects {
    SurfaceHolder bits;
    std::unique_ptr<detail::Xlate> xlate;
    SURFOBJ* Surface() const { return bits.Object(); }
    XLATEOBJ* Xlate() const { return xlate ? &xlate->xo : nullptr; }
  };

  // Called once per driver call, so each band gets freshly made objects built from the same kept
  // specs.
  void Make(Objects* objects) const {
    if (bitmap != nullptr) {
      objects->bits.surface = detail::MakeBitmapSurface(*bitmap, copy_bits);
    }
    if (xlate) {
      objects->xlate = detail::MakeXlate(*xlate);
    }
  }
};

}  // namespace

// Sets the process-wide poison mode before anything else, so every object made afterwards follows
// it. RTLD_NOW resolves all of the module's symbols up front, so a module that cannot link fails
// here rather than partway through drawing.
std::unique_ptr<DriverHost> DriverHost::Load(const std::string& path,
                                             const DriverHostOptions& options,
                                             std::string* error) {
  std::unique_ptr<DriverHost> host(new DriverHost);
  host->options_ = options;
  detail::SetPoison(options.poison);
  host->module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (host->module_ == nullptr) {
    if (error != nullptr) {
      // dlerror can return null, so a fixed message stands in for it in that case.
      const char* reason = dlerror();
      *error = reason != nullptr ? reason : "the module cannot be loaded";
    }
    return nullptr;
  }
  auto enable = reinterpret_cast<PFN_DrvEnableDriver>(dlsym(host->module_, "DrvEnableDriver"));
  if (enable == nullptr) {
    if (error != nullptr) {
      *error = "the module has no DrvEnableDriver";
    }
    // On every failure after dlopen, the module is closed and module_ is reset to null. The
    // destructor then skips DrvDisableDriver for a driver that was never enabled.
    dlclose(host->module_);
    host->module_ = nullptr;
    return nullptr;
  }
  // `enable_data_` is filled by the driver. Its pdrvfn table lists the functions the driver
  // exports, indexed by function number.
  if (enable(options.engine_version, options.enable_data_size, &host->enable_data_) == FALSE) {
    if (error != nullptr) {
      *error = "DrvEnableDriver failed";
    }
    LogCall("host: DrvEnableDriver = FALSE");
    dlclose(host->module_);
    host->module_ = nullptr;
    return nullptr;
  }
  // Entries with an index above INDEX_LAST are dropped. If the driver lists an index twice, the
  // later entry wins. A table with a null pointer yields no functions at all.
  for (ULONG i = 0; i < host->enable_data_.c && host->enable_data_.pdrvfn != nullptr; ++i) {
    const DRVFN& entry = host->enable_data_.pdrvfn[i];
    if (entry.iFunc <= INDEX_LAST) {
      host->functions_[entry.iFunc] = entry.pfn;
    }
  }
  return host;
}

// A host whose Load failed has a null module, so its destructor does nothing.
DriverHost::~DriverHost() {
  if (module_ == nullptr) {
    return;
  }
  // DrvDisableDriver is optional. When the driver exports it, it is called before the module is
  // unloaded.
  auto disable = reinterpret_cast<PFN_DrvDisableDriver>(dlsym(module_, "DrvDisableDriver"));
  if (disable != nullptr) {
    disable();
  }
  dlclose(module_);
}

// Out-of-range indices give null, as does any index the driver did not fill.
PFN DriverHost::Function(ULONG index) const {
  return index <= INDEX_LAST ? functions_[index] : nullptr;
}

// The order is: allocate an HDEV, bind the printer, enable and complete the PDEV, register the
// PDEV in the table, then enable the surface.
std::unique_ptr<DeviceContext> DriverHost::CreateDC(const DcParams& params) {
  std::unique_ptr<DeviceContext> dc(new DeviceContext(*this));
  dc->params_ = params;
  dc->hdev_ = reinterpret_cast<HDEV>(g_next_hdev.fetch_add(0x10));
  if (params.printer != nullptr) {
    BindDevice(dc->hdev_, params.printer);
  }
  // On PDEV failure the HDEV is unbound and cleared. The DC is then destroyed with a null PDEV, so
  // its destructor does nothing.
  if (!dc->EnablePdev(params, params.devmode, &dc->dhpdev_, &dc->gdi_info_, &dc->dev_info_)) {
    UnbindDevice(dc->hdev_);
    dc->hdev_ = nullptr;
    return nullptr;
  }
  detail::SetDevicePdev(dc->hdev_, dc->dhpdev_);
  // A DC whose surface failed still holds a PDEV and a table entry. Returning nullptr destroys it
  // here, and its destructor releases both.
  if (!dc->EnableSurface()) {
    return nullptr;  // the destructor disables the PDEV
  }
  return dc;
}

void DeviceContext::Log(const std::string& line) const {
  if (host_.Options().log_calls) {
    LogCall("host: " + line);
  }
}

// Fills `dhpdev`, `gdi` and `dev` only through the driver's DrvEnablePDEV. CreateDC passes the
// DC's own members; Reset passes locals so that it can keep the old PDEV until the new one is
// accepted.
bool DeviceContext::EnablePdev(const DriverHost::DcParams& params,
                               const std::vector<BYTE>& devmode, DHPDEV* dhpdev, GDIINFO* gdi,
                               DEVINFO* dev) {
  auto enable = Fn<PFN_DrvEnablePDEV>(*this, INDEX_DrvEnablePDEV);
  auto complete = Fn<PFN_DrvCompletePDEV>(*this, INDEX_DrvCompletePDEV);
  if (enable == nullptr || complete == nullptr) {
    Log("the driver has no DrvEnablePDEV or DrvCompletePDEV");
    return false;
  }
  // Pre-filling with kInfoMarker lets the host tell which fields the driver left untouched.
  // DeletePalette depends on this for hpalDefault.
  std::memset(static_cast<void*>(gdi), kInfoMarker, sizeof *gdi);
  std::memset(static_cast<void*>(dev), kInfoMarker, sizeof *dev);
  HSURF patterns[HS_DDI_MAX];
  std::memset(static_cast<void*>(patterns), kInfoMarker, sizeof patterns);
  // The DEVMODE bytes, port and name are copied because the driver receives non-const pointers to
  // them. The caller's originals must not be changed.
  std::vector<BYTE> record = devmode;
  std::u16string port = params.port;
  std::u16string name = params.device_name;
  // An empty devmode passes no DEVMODE at all to the driver.
  auto* pdm = record.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(record.data());
  *dhpdev = enable(pdm, port.data(), HS_DDI_MAX, patterns, sizeof *gdi,
                   reinterpret_cast<ULONG*>(gdi), sizeof *dev, dev, hdev_, name.data(),
                   params.printer);
  if (*dhpdev == nullptr) {
    Log("DrvEnablePDEV failed");
    return false;
  }
  // DrvCompletePDEV is called only after DrvEnablePDEV has succeeded, and it receives the same
  // HDEV.
  complete(*dhpdev, hdev_);
  return true;
}

// On failure surface_object_ becomes null. Every draw then stops in Replay, and StartDoc, EndDoc
// and Escape pass a null SURFOBJ to the driver.
bool DeviceContext::EnableSurface() {
  auto enable = Fn<PFN_DrvEnableSurface>(*this, INDEX_DrvEnableSurface);
  surface_ = enable != nullptr ? enable(dhpdev_) : nullptr;
  if (surface_ == nullptr) {
    Log("DrvEnableSurface failed");
    surface_object_ = nullptr;
    return false;
  }
  detail::Surface* surface = detail::SurfaceOf(surface_);
  // Points the surface at this DC's abort flag. The destructor and Reset clear the pointer before
  // this object or its surface goes.
  surface->abort = &abort_;
  surface_object_ = &surface->so;
  // A mismatched device is only logged; the surface is used anyway.
  if (surface->so.hdev != hdev_) {
    Log("the surface is not associated with the device");
  }
  return true;
}

// The surface is disabled before its PDEV, because the surface belongs to that PDEV.
void DeviceContext::DisableSurfaceAndPdev(DHPDEV dhpdev) {
  if (auto disable = Fn<PFN_DrvDisableSurface>(*this, INDEX_DrvDisableSurface)) {
    disable(dhpdev);
  }
  if (auto disable = Fn<PFN_DrvDisablePDEV>(*this, INDEX_DrvDisablePDEV)) {
    disable(dhpdev);
  }
}

namespace {

// The default palette that the driver handed over in DEVINFO belongs to the engine, which
// deletes it with the PDEV (unless the driver left the field as passed).
void DeletePalette(const DEVINFO& dev) {
  // The marker is built with the same memset that EnablePdev used, so an hpalDefault the driver
  // never wrote compares equal to it and is not deleted.
  HPALETTE marker;
  std::memset(static_cast<void*>(&marker), kInfoMarker, sizeof marker);
  if (dev.hpalDefault != nullptr && dev.hpalDefault != marker) {
    EngDeletePalette(dev.hpalDefault);
  }
}

}  // namespace

// Clip and path objects kept between calls, so their buffers are reused. They are made on the
// first Replay.
struct DeviceContext::CallScratch {
  detail::Clip clip;
  detail::Path path;
};

DeviceContext::DeviceContext(DriverHost& host) : host_(host) {}

// A null PDEV means the driver never enabled one, so there is nothing to release.
DeviceContext::~DeviceContext() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (dhpdev_ == nullptr) {
    return;
  }
  // Every font that reached the driver through this DC is destroyed before the PDEV that realised
  // it is disabled.
  if (auto destroy = Fn<PFN_DrvDestroyFont>(*this, INDEX_DrvDestroyFont)) {
    for (FONTOBJ* font : fonts_) {
      destroy(font);
    }
  }
  fonts_.clear();
  if (surface_ != nullptr) {
    // The surface's abort pointer refers to this object's abort_, so it is cleared first.
    detail::SurfaceOf(surface_)->abort = nullptr;
  }
  // Without a surface only DrvDisablePDEV is due. Otherwise the surface is disabled first, then
  // the PDEV.
  if (surface_ == nullptr) {
    if (auto disable = Fn<PFN_DrvDisablePDEV>(*this, INDEX_DrvDisablePDEV)) {
      disable(dhpdev_);
    }
  } else {
    DisableSurfaceAndPdev(dhpdev_);
  }
  // The PDEV's table entry and the device binding are removed last, once the driver is done with
  // the HDEV.
  DeletePalette(dev_info_);
  detail::SetDevicePdev(hdev_, nullptr);
  UnbindDevice(hdev_);
}

// True when the driver's surface asks for banding. Draws made inside a page are then kept and
// replayed for each band in EndPage.
bool DeviceContext::Banding() const {
  return surface_ != nullptr && detail::SurfaceOf(surface_)->banding;
}

// Returns FALSE when the driver has no DrvStartDoc. The name is copied because the driver receives
// a non-const pointer.
BOOL DeviceContext::StartDoc(const std::u16string& name, DWORD job_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto start = Fn<PFN_DrvStartDoc>(*this, INDEX_DrvStartDoc);
  std::u16string text = name;
  return start != nullptr ? start(surface_object_, text.data(), job_id) : FALSE;
}

BOOL DeviceContext::EndDoc(FLONG flags) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto end = Fn<PFN_DrvEndDoc>(*this, INDEX_DrvEndDoc);
  return end != nullptr ? end(surface_object_, flags) : FALSE;
}

// A page starts only when DrvStartPage succeeds. The calls kept from an earlier page that never
// reached EndPage are then dropped.
BOOL DeviceContext::StartPage() {
  std::lock_guard<std::mutex> lock(mutex_);
  auto start = Fn<PFN_DrvStartPage>(*this, INDEX_DrvStartPage);
  if (start == nullptr || start(surface_object_) == FALSE) {
    return FALSE;
  }
  in_page_ = true;
  band_calls_.clear();
  return TRUE;
}

// The page is ended whatever happens below. Without banding, or without a started page, the page
// goes straight to DrvSendPage.
BOOL DeviceContext::EndPage() {
  std::lock_guard<std::mutex> lock(mutex_);
  bool was_in_page = in_page_;
  in_page_ = false;
  if (!Banding() || !was_in_page) {
    auto send = Fn<PFN_DrvSendPage>(*this, INDEX_DrvSendPage);
    return send != nullptr ? send(surface_object_) : FALSE;
  }
  auto start = Fn<PFN_DrvStartBanding>(*this, INDEX_DrvStartBanding);
  auto next = Fn<PFN_DrvNextBand>(*this, INDEX_DrvNextBand);
  // The kept calls are moved out, and the member is cleared because a moved-from vector's contents
  // are unspecified. This leaves the member empty for the next page even if banding fails.
  std::vector<std::function<BOOL(POINTL)>> calls = std::move(band_calls_);
  band_calls_.clear();
  POINTL origin{0, 0};
  if (start == nullptr || next == nullptr || start(surface_object_, &origin) == FALSE) {
    Log("DrvStartBanding failed");
    return FALSE;
  }
  // Each band replays every kept call, shifted by the negated band origin. With a band origin of
  // (0, 1000), a shape at y = 1200 is drawn at y = 200 of the band. The results of the individual
  // calls are not checked; only the band functions decide the outcome.
  for (int band = 0; band < kMaxBands; ++band) {
    for (const auto& call : calls) {
      call(POINTL{-origin.x, -origin.y});
    }
    if (next(surface_object_, &origin) == FALSE) {
      Log("DrvNextBand failed");
      return FALSE;
    }
    // DrvNextBand answers (-1, -1) after the last band. In the banding path DrvSendPage is not
    // called by the host.
    if (origin.x == -1 && origin.y == -1) {
      return TRUE;
    }
  }
  Log("DrvNextBand never ended the page");
  return FALSE;
}

// The new PDEV is enabled before the old one is touched. If DrvResetPDEV refuses, the new PDEV and
// its palette are released and the DC carries on with the old PDEV unchanged.
BOOL DeviceContext::Reset(const std::vector<BYTE>& devmode) {
  std::lock_guard<std::mutex> lock(mutex_);
  DHPDEV fresh = nullptr;
  GDIINFO gdi;
  DEVINFO dev;
  if (!EnablePdev(params_, devmode, &fresh, &gdi, &dev)) {
    return FALSE;
  }
  auto reset = Fn<PFN_DrvResetPDEV>(*this, INDEX_DrvResetPDEV);
  if (reset == nullptr || reset(dhpdev_, fresh) == FALSE) {
    Log("DrvResetPDEV failed");
    if (auto disable = Fn<PFN_DrvDisablePDEV>(*this, INDEX_DrvDisablePDEV)) {
      disable(fresh);
    }
    DeletePalette(dev);
    return FALSE;
  }
  // The old surface's abort pointer is cleared before that surface and its PDEV are disabled.
  if (surface_ != nullptr) {
    detail::SurfaceOf(surface_)->abort = nullptr;
  }
  DisableSurfaceAndPdev(dhpdev_);
  DeletePalette(dev_info_);
  // The new PDEV, its info and the DEVMODE replace the old ones, so that a later Reset or
  // destruction acts on them.
  dhpdev_ = fresh;
  gdi_info_ = gdi;
  dev_info_ = dev;
  params_.devmode = devmode;
  detail::SetDevicePdev(hdev_, dhpdev_);
  // Cleared before EnableSurface, so that if the new surface fails the DC holds no stale handle to
  // the disabled surface.
  surface_ = nullptr;
  return EnableSurface() ? TRUE : FALSE;
}

// Returns 0 when the driver has no DrvEscape.
ULONG DeviceContext::Escape(ULONG escape, ULONG cj_in, PVOID in, ULONG cj_out, PVOID out) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto call = Fn<PFN_DrvEscape>(*this, INDEX_DrvEscape);
  return call != nullptr ? call(surface_object_, escape, cj_in, in, cj_out, out) : 0;
}

// Records each font the first time a draw hands it to the driver, ignoring repeats. It takes no
// lock of its own, because it runs only inside a draw, which already holds mutex_.
void DeviceContext::SeeFont(FONTOBJ* font) {
  if (std::find(fonts_.begin(), fonts_.end(), font) == fonts_.end()) {
    fonts_.push_back(font);
  }
}

// A font this DC never passed to the driver is ignored, so DrvDestroyFont is called only for fonts
// the driver has seen, and at most once for each.
void DeviceContext::DestroyFont(FONTOBJ* font) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = std::find(fonts_.begin(), fonts_.end(), font);
  if (found == fonts_.end()) {
    return;
  }
  fonts_.erase(found);
  if (auto destroy = Fn<PFN_DrvDestroyFont>(*this, INDEX_DrvDestroyFont)) {
    destroy(font);
  }
}

// Runs one driver call with the clip built for the surface or band. The bounds are ordered and
// shifted by the same offset as the drawing.
template <typename Call>
BOOL DeviceContext::Replay(const char* name, const RECTL& bounds, const ClipSpec& clip,
                           POINTL offset, const Call& call) {
  if (surface_object_ == nullptr) {
    return FALSE;
  }
  if (scratch_ == nullptr) {
    scratch_ = std::make_unique<CallScratch>();
  }
  RECTL surface{0, 0, surface_object_->sizlBitmap.cx, surface_object_->sizlBitmap.cy};
  detail::Clip& engine_clip = scratch_->clip;
  // When the clip and bounds leave nothing on the surface, the driver is not called and the draw
  // counts as done (TRUE).
  if (!detail::BuildClip(engine_clip, clip, offset, surface, Offset(Ordered(bounds), offset))) {
    Log(std::string(name) + " not passed on: outside the surface");
    return TRUE;
  }
  const BOOL result = call(surface_object_, &engine_clip.co, offset);
  if (detail::Poison()) {
    // In poison mode the call's objects go as they would without reuse: overwritten and freed,
    // so that a driver reading them after its call is caught.
    detail::PoisonVector(engine_clip.rectangles);
    // Swapping with an empty vector releases the buffer, which clear() would keep.
    std::vector<RECTL>().swap(engine_clip.rectangles);
    engine_clip.path.reset();
    detail::PoisonVector(scratch_->path.points);
    std::vector<POINTFIX>().swap(scratch_->path.points);
    std::vector<detail::Path::Record>().swap(scratch_->path.records);
  }
  return result;
}

// Inside a banded page, the call is stored together with copies of its name pointer, bounds, clip
// and function, and TRUE is returned at once. The driver's real result is then not reported to the
// caller.
BOOL DeviceContext::Draw(const char* name, const RECTL& bounds, const ClipSpec& clip,
                         const std::function<BOOL(SURFOBJ*, CLIPOBJ*, POINTL)>& call) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (in_page_ && Banding()) {
    band_calls_.push_back([this, name, bounds, clip, call](POINTL offset) {
      return Replay(name, bounds, clip, offset, call);
    });
    return TRUE;
  }
  return Replay(name, bounds, clip, POINTL{0, 0}, call);
}

// Like Draw, but the specs are copied by value into a kept call, so the caller's path, brush and
// line objects may go once this returns. A call drawn at once uses them by reference.
template <typename Body, typename... Specs>
BOOL DeviceContext::DrawWith(const char* name, const RECTL& bounds, const ClipSpec& clip,
                             const Body& body, const Specs&... specs) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (in_page_ && Banding()) {
    band_calls_.push_back([this, name, bounds, clip, body, specs...](POINTL offset) {
      return Replay(name, bounds, clip, offset, [&](SURFOBJ* so, CLIPOBJ* co, POINTL at) {
        return body(so, co, at, specs...);
      });
    });
    return TRUE;
  }
  return Replay(name, bounds, clip, POINTL{0, 0}, [&](SURFOBJ* so, CLIPOBJ* co, POINTL at) {
    return body(so, co, at, specs...);
  });
}

namespace {

// The line attributes of a call with its style array.
struct CallLine {
  // `line.pstyle` points into this object's own `style`. Copying is therefore forbidden, since a
  // copy's pointer would still refer to the original's storage.
  LINEATTRS line{};
  std::vector<FLOAT_LONG> style;

  explicit CallLine(const LineSpec& spec) : line(spec.attributes), style(spec.style) {
    // An empty style array gives a count of 0 and a null pointer.
    line.cstyle = static_cast<ULONG>(style.size());
    line.pstyle = style.empty() ? nullptr : style.data();
  }
  CallLine(const CallLine&) = delete;
  CallLine& operator=(const CallLine&) = delete;
  ~CallLine() { detail::PoisonVector(style); }
};

struct CallObjects {
  std::unique_ptr<detail::Brush> brush;
};

// Copies the six coefficients in the order m11, m12, m21, m22, dx, dy into the engine transform.
detail::Xform MakeCallXform(const XformSpec& spec) {
  detail::Xform xform;
  const double m[6] = {spec.m11, spec.m12, spec.m21, spec.m22, spec.dx, spec.dy};
  std::memcpy(xform.m, m, sizeof m);
  return xform;
}

}  // namespace

BOOL DeviceContext::StrokePath(const PathSpec& path, const ClipSpec& clip, const XformSpec& xform,
                               const BrushSpec& brush, POINTL brush_origin, const LineSpec& line,
                               MIX mix) {
  // DrvRealizeBrush may be missing; it is passed through to the brush setup as it is.
  // DrvStrokePath itself is required.
  auto stroke = Fn<PFN_DrvStrokePath>(*this, INDEX_DrvStrokePath);
  auto realize = Fn<PFN_DrvRealizeBrush>(*this, INDEX_DrvRealizeBrush);
  if (stroke == nullptr) {
    return FALSE;
  }
  // The poison setting is read at the time of the call, and a kept call uses that value for every
  // band.
  bool copy = detail::Poison();
  return DrawWith(
      "DrvStrokePath", PathSpecBounds(path), clip,
      [=, this](SURFOBJ* so, CLIPOBJ* co, POINTL offset, const PathSpec& path_spec,
                const XformSpec& xform_spec, const BrushSpec& brush_spec,
                const LineSpec& line_spec) {
        detail::Path& engine_path = scratch_->path;
        // The band offset is in pixels and the path is in 28.4 fixed point, so it is scaled by 16.
        // An offset of (0, -1000) moves each point by -16000 in y.
        detail::BuildPath(engine_path, path_spec, POINTFIX{offset.x * 16, offset.y * 16});
        detail::Xform engine_xform = MakeCallXform(xform_spec);
        detail::Brush engine_brush;
        detail::SetUpBrush(engine_brush, brush_spec, realize, so, copy);
        CallLine engine_line(line_spec);
        // The brush origin moves with the band, so patterns stay aligned across bands.
        POINTL origin{brush_origin.x + offset.x, brush_origin.y + offset.y};
        return stroke(so, &engine_path.po, co, &engine_xform.xo, &engine_brush.bo, &origin,
                      &engine_line.line, mix);
      },
      path, xform, brush, line);
}

// Follows the same steps as StrokePath, with no transform or line attributes.
BOOL DeviceContext::FillPath(const PathSpec& path, const ClipSpec& clip, const BrushSpec& brush,
                             POINTL brush_origin, MIX mix, FLONG options) {
  auto fill = Fn<PFN_DrvFillPath>(*this, INDEX_DrvFillPath);
  auto realize = Fn<PFN_DrvRealizeBrush>(*this, INDEX_DrvRealizeBrush);
  if (fill == nullptr) {
    return FALSE;
  }
  bool copy = detail::Poison();
  return DrawWith(
      "DrvFillPath", PathSpecBounds(path), clip,
      [=, this](SURFOBJ* so, CLIPOBJ* co, POINTL offset, const PathSpec& path_spec,
                const BrushSpec& brush_spec) {
        detail::Path& engine_path = scratch_->path;
        detail::BuildPath(engine_path, path_spec, POINTFIX{offset.x * 16, offset.y * 16});
        detail::Brush engine_brush;
        detail::SetUpBrush(engine_brush, brush_spec, realize, so, copy);
        POINTL origin{brush_origin.x + offset.x, brush_origin.y + offset.y};
        return fill(so, &engine_path.po, co, &engine_brush.bo, &origin, mix, options);
      },
      path, brush);
}

// The path is built once, and a separate engine brush is made for the stroke and for the fill.
BOOL DeviceContext::StrokeAndFillPath(const PathSpec& path, const ClipSpec& clip,
                                      const XformSpec& xform, const BrushSpec& stroke_brush,
                                      const LineSpec& line, const BrushSpec& fill_brush,
                                      POINTL brush_origin, MIX mix, FLONG options) {
  auto call = Fn<PFN_DrvStrokeAndFillPath>(*this, INDEX_DrvStrokeAndFillPath);
  auto realize = Fn<PFN_DrvRealizeBrush>(*this, INDEX_DrvRealizeBrush);
  if (call == nullptr) {
    return FALSE;
  }
  bool copy = detail::Poison();
  return DrawWith(
      "DrvStrokeAndFillPath", PathSpecBounds(path), clip,
      [=, this](SURFOBJ* so, CLIPOBJ* co, POINTL offset, const PathSpec& path_spec,
                const XformSpec& xform_spec, const BrushSpec& stroke_spec,
                const LineSpec& line_spec, const BrushSpec& fill_spec) {
        detail::Path& engine_path = scratch_->path;
        detail::BuildPath(engine_path, path_spec, POINTFIX{offset.x * 16, offset.y * 16});
        detail::Xform engine_xform = MakeCallXform(xform_spec);
        detail::Brush engine_stroke;
        detail::SetUpBrush(engine_stroke, stroke_spec, realize, so, copy);
        detail::Brush engine_fill;
        detail::SetUpBrush(engine_fill, fill_spec, realize, so, copy);
        CallLine engine_line(line_spec);
        POINTL origin{brush_origin.x + offset.x, brush_origin.y + offset.y};
        return call(so, &engine_path.po, co, &engine_xform.xo, &engine_stroke.bo,
                    &engine_line.line, &engine_fill.bo, &origin, mix, options);
      },
      path, xform, stroke_brush, line, fill_brush);
}

BOOL DeviceContext::Paint(const ClipSpec& clip, const BrushSpec& brush, POINTL brush_origin,
                          MIX mix) {
  auto paint = Fn<PFN_DrvPaint>(*this, INDEX_DrvPaint);
  auto realize = Fn<PFN_DrvRealizeBrush>(*this, INDEX_DrvRealizeBrush);
  if (paint == nullptr) {
    Log("DrvPaint: the driver has none");
    return FALSE;
  }
  // The bounds come from the clip: the path's bounds, the union of its rectangles, or the whole
  // surface. A trivial clip on a DC without a surface gives empty bounds, and Replay then returns
  // FALSE.
  RECTL bounds{0, 0, 0, 0};
  if (clip.path) {
    bounds = PathSpecBounds(*clip.path);
  } else if (!clip.rectangles.empty()) {
    // For example, {0, 0, 10, 10} and {20, 5, 30, 40} unite to {0, 0, 30, 40}.
    bounds = clip.rectangles[0];
    for (const RECTL& r : clip.rectangles) {
      bounds = RECTL{std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                     std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom)};
    }
  } else if (surface_object_ != nullptr) {
    bounds = RECTL{0, 0, surface_object_->sizlBitmap.cx, surface_object_->sizlBitmap.cy};
  }
  bool copy = detail::Poison();
  return Draw("DrvPaint", bounds, clip, [=, this](SURFOBJ* so, CLIPOBJ* co, POINTL offset) {
    CallObjects objects;
    objects.brush = detail::MakeBrush(brush, realize, so, copy);
    POINTL origin{brush_origin.x + offset.x, brush_origin.y + offset.y};
    // The brush is made for each call or band and freed when `objects` goes, after the driver
    // returns.
    BOOL result = paint(so, co, &objects.brush->bo, &origin, mix);
    if (result == FALSE) {
      Log("DrvPaint punted (FALSE); nothing drawn in its place");
    }
    return result;
  });
}

BOOL DeviceContext::BitBlt(const BitmapSpec* source, const ClipSpec& clip, const XlateSpec* xlate,
                           RECTL target, POINTL source_point, const BrushSpec* brush,
                           POINTL brush_origin, ROP4 rop4, const BitmapSpec* mask) {
  auto blt = Fn<PFN_DrvBitBlt>(*this, INDEX_DrvBitBlt);
  auto realize = Fn<PFN_DrvRealizeBrush>(*this, INDEX_DrvRealizeBrush);
  if (blt == nullptr) {
    return FALSE;
  }
  // The source and mask are copied when the call is kept for bands, and borrowed otherwise.
  BlitSource from_source(source, xlate, in_page_ && Banding());
  BlitSource from_mask(mask, nullptr, in_page_ && Banding());
  std::optional<BrushSpec> brush_spec;
  if (brush != nullptr) {
    brush_spec = *brush;
  }
  // The lambda captures by value, so a kept call holds its own BlitSources and brush spec.
  return Draw("DrvBitBlt", target, clip, [=](SURFOBJ* so, CLIPOBJ* co, POINTL offset) {
    BlitSource::Objects objects;
    from_source.Make(&objects);
    BlitSource::Objects mask_objects;
    from_mask.Make(&mask_objects);
    std::unique_ptr<detail::Brush> engine_brush;
    if (brush_spec) {
      engine_brush = detail::MakeBrush(*brush_spec, realize, so, from_source.copy_bits);
    }
    RECTL moved = Offset(target, offset);
    POINTL from = source_point;
    POINTL origin{brush_origin.x + offset.x, brush_origin.y + offset.y};
    // The same source point serves both the source and the mask. A missing source or mask passes a
    // null point.
    return blt(so, objects.Surface(), mask_objects.Surface(), co, objects.Xlate(), &moved,
               from_source.bitmap != nullptr ? &from : nullptr,
               from_mask.bitmap != nullptr ? &from : nullptr,
               engine_brush ? &engine_brush->bo : nullptr, &origin, rop4);
  });
}

BOOL DeviceContext::CopyBits(const BitmapSpec& source, const ClipSpec& clip,
                             const XlateSpec* xlate, RECTL target, POINTL source_point) {
  auto copy_bits = Fn<PFN_DrvCopyBits>(*this, INDEX_DrvCopyBits);
  if (copy_bits == nullptr) {
    return FALSE;
  }
  // The source is required here, unlike in BitBlt.
  BlitSource from_source(&source, xlate, in_page_ && Banding());
  return Draw("DrvCopyBits", target, clip, [=](SURFOBJ* so, CLIPOBJ* co, POINTL offset) {
    BlitSource::Objects objects;
    from_source.Make(&objects);
    RECTL moved = Offset(target, offset);
    POINTL from = source_point;
    return copy_bits(so, objects.Surface(), co, objects.Xlate(), &moved, &from);
  });
}

BOOL DeviceContext::StretchBlt(const BitmapSpec& source, const ClipSpec& clip,
                               const XlateSpec* xlate, RECTL target, RECTL source_rect,
                               ULONG mode, const BitmapSpec* mask) {
  auto stretch = Fn<PFN_DrvStretchBlt>(*this, INDEX_DrvStretchBlt);
  if (stretch == nullptr) {
    return FALSE;
  }
  BlitSource from_source(&source, xlate, in_page_ && Banding());
  BlitSource from_mask(mask, nullptr, in_page_ && Banding());
  return Draw("DrvStretchBlt", target, clip, [=](SURFOBJ* so, CLIPOBJ* co, POINTL offset) {
    BlitSource::Objects objects;
    from_source.Make(&objects);
    BlitSource::Objects mask_objects;
    from_mask.Make(&mask_objects);
    RECTL moved = Offset(target, offset);
    RECTL from = source_rect;
    // No colour adjustment is passed, and the halftone brush origin is (0, 0). The mask is read
    // from the top-left of the source rectangle.
    POINTL origin{0, 0};
    POINTL mask_point{source_rect.left, source_rect.top};
    return stretch(so, objects.Surface(), mask_objects.Surface(), co, objects.Xlate(), nullptr,
                   &origin, &moved, &from, from_mask.bitmap != nullptr ? &mask_point : nullptr,
                   mode);
  });
}

namespace {

// What each band of a text call needs. The text, its extras and brushes are the caller's for a
// call drawn at once; a call kept for the bands points at copies of them held beside it.
struct TextCall {
  // The realize function may be null, because it is passed to the brush setup as it is.
  PFN_DrvTextOut text_out = nullptr;
  PFN_DrvRealizeBrush realize = nullptr;
  FONTOBJ* font = nullptr;
  // These pointers refer either to the caller's data or to the copies held in KeptTextCall.
  const TextSpec* text = nullptr;
  const std::vector<RECTL>* extra = nullptr;
  const BrushSpec* fore = nullptr;
  const BrushSpec* opaque_brush = nullptr;
  detail::TextLayout layout;
  // A call drawn at once makes its string before it is drawn (its background rectangle gives
  // the call's bounds); a kept call makes one for each band.
  std::unique_ptr<detail::String> string;
  // Set only when the caller gives a background rectangle. It is kept ordered and in page
  // coordinates.
  std::optional<RECTL> opaque_rect;
  POINTL brush_origin{0, 0};
  MIX mix = 0;
  bool copy = false;
  TextSettings settings;
};

// A text call kept for the bands of its page, with its own copies of the caller's data.
struct KeptTextCall {
  // `call` points into this object's own members, so it is only ever held through a shared_ptr,
  // which keeps its address fixed.
  TextCall call;
  TextSpec text;
  std::vector<RECTL> extra;
  BrushSpec fore;
  BrushSpec opaque_brush;
};

}  // namespace

// A missing DrvTextOut or a null font gives FALSE without any call to the driver.
BOOL DeviceContext::TextOut(FONTOBJ* font, const TextSpec& text, const ClipSpec& clip,
                            const std::vector<RECTL>& extra, const RECTL* opaque,
                            const BrushSpec& fore, const BrushSpec& opaque_brush,
                            POINTL brush_origin, MIX mix) {
  auto text_out = Fn<PFN_DrvTextOut>(*this, INDEX_DrvTextOut);
  auto realize = Fn<PFN_DrvRealizeBrush>(*this, INDEX_DrvRealizeBrush);
  if (text_out == nullptr || font == nullptr) {
    return FALSE;
  }
  // A call drawn at once uses the caller's data in place; one kept for the bands of its page
  // holds copies (laid out once; each band places the same glyphs).
  std::shared_ptr<KeptTextCall> kept;
  TextCall local;
  TextCall* call = &local;
  // Kept calls copy the text, extras and brushes, and point at those copies.
  if (in_page_ && Banding()) {
    kept = std::make_shared<KeptTextCall>();
    kept->text = text;
    kept->extra = extra;
    kept->fore = fore;
    kept->opaque_brush = opaque_brush;
    call = &kept->call;
    call->text = &kept->text;
    call->extra = &kept->extra;
    call->fore = &kept->fore;
    call->opaque_brush = &kept->opaque_brush;
  } else {
    call->text = &text;
    call->extra = &extra;
    call->fore = &fore;
    call->opaque_brush = &opaque_brush;
  }
  call->text_out = text_out;
  call->realize = realize;
  call->font = font;
  // The glyph layout is made once, whatever the mode, and reused by every band.
  call->layout = detail::LayOutText(font, text);
  call->brush_origin = brush_origin;
  call->mix = mix;
  call->copy = detail::Poison();
  // The settings of the moment of the call hold for every band of it.
  call->settings = GetTextSettings();
  RECTL bounds;
  // A kept call has no string yet, so its bounds come from the layout.
  if (kept) {
    bounds = detail::TextBounds(font, text, call->layout);
  } else {
    call->string = detail::MakeString(font, text, call->layout, POINTL{0, 0}, call->settings);
    bounds = call->string->so.rclBkGround;
  }
  // The bounds are widened to cover the background rectangle and every extra rectangle, so
  // Replay's clipping does not cut them off.
  if (opaque != nullptr) {
    call->opaque_rect = Ordered(*opaque);
    const RECTL& o = *call->opaque_rect;
    bounds = RECTL{std::min(bounds.left, o.left), std::min(bounds.top, o.top),
                   std::max(bounds.right, o.right), std::max(bounds.bottom, o.bottom)};
  }
  for (const RECTL& r : extra) {
    RECTL o = Ordered(r);
    bounds = RECTL{std::min(bounds.left, o.left), std::min(bounds.top, o.top),
                   std::max(bounds.right, o.right), std::max(bounds.bottom, o.bottom)};
  }
  // Takes the string made up front only when it is still unused and the offset is zero. Every
  // other case, such as each band, makes a string at the band's offset.
  const auto run = [this](TextCall& c, SURFOBJ* so, CLIPOBJ* co, POINTL offset) {
    SeeFont(c.font);
    std::unique_ptr<detail::String> string =
        c.string && offset.x == 0 && offset.y == 0
            ? std::move(c.string)
            : detail::MakeString(c.font, *c.text, c.layout, offset, c.settings);
    auto fore_brush = detail::MakeBrush(*c.fore, c.realize, so, c.copy);
    // The background brush only goes with a background rectangle.
    std::unique_ptr<detail::Brush> back_brush;
    if (c.opaque_rect) {
      back_brush = detail::MakeBrush(*c.opaque_brush, c.realize, so, c.copy);
    }
    // The extras go to the driver shifted by the offset, with an all-zero rectangle ending the
    // list. An empty list passes null.
    std::vector<RECTL> extras;
    if (!c.extra->empty()) {
      extras.reserve(c.extra->size() + 1);
      for (const RECTL& r : *c.extra) {
        extras.push_back(Offset(r, offset));
      }
      extras.push_back(RECTL{0, 0, 0, 0});
    }
    RECTL moved_opaque = c.opaque_rect ? Offset(*c.opaque_rect, offset) : RECTL{0, 0, 0, 0};
    POINTL origin{c.brush_origin.x + offset.x, c.brush_origin.y + offset.y};
    BOOL result = c.text_out(so, &string->so, c.font, co, extras.empty() ? nullptr : extras.data(),
                             c.opaque_rect ? &moved_opaque : nullptr, &fore_brush->bo,
                             back_brush ? &back_brush->bo : nullptr, &origin, c.mix);
    // EndFontCall follows every DrvTextOut, whatever its result.
    detail::EndFontCall(c.font);
    detail::PoisonVector(extras);
    return result;
  };
  // The kept lambda shares ownership of the copies, so they live as long as the page's kept calls.
  if (kept) {
    return Draw("DrvTextOut", bounds, clip, [kept, run](SURFOBJ* so, CLIPOBJ* co, POINTL offset) {
      return run(kept->call, so, co, offset);
    });
  }
  // Small enough to be held by the function object without an allocation.
  return Draw("DrvTextOut", bounds, clip, [call, &run](SURFOBJ* so, CLIPOBJ* co, POINTL offset) {
    return run(*call, so, co, offset);
  });
}

}  // namespace vel::platform::engine
