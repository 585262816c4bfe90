// The render module's entry and DDI functions.
#include "winnt/DdiEntries.h"

#include <atomic>
#include <new>
#include <typeinfo>

#include "framework/core/CachedCast.h"
#include "framework/core/GCharTranslator.h"
#include "framework/core/GDriverServer.h"
#include "framework/core/GOSServices.h"
#include "framework/core/GProviderRegistry.h"
#include "framework/core/NewHandler.h"
#include "framework/output/fonts/GTTFontPool.h"
#include "winnt/GDeviceNT40.h"
#include "winnt/GKernelModeOSServices.h"
#include "winnt/GPrinterDeviceNT40.h"
#include "winnt/GPrinterHandleRecord.h"
#include "winnt/GFontConsumerRecord.h"
#include "winnt/GFontUsageRegistry.h"
#include "winnt/GRenderFontPool.h"
#include "winnt/GSpoolerProvider.h"
#include "winnt/KernelRuntime.h"

namespace vel::velgr {
namespace {

// Set by SetFailingStartupStep and read by Fails. Its start value kNone matches none of the steps
// EnableDriver checks, so by default every step is made normally.
std::atomic<StartupStep> g_failing_step{StartupStep::kNone};
// The spooler provider EnableDriver made. It stays set even when registering it failed, so that
// DisableDriver still deletes it.
GSpoolerProvider* g_provider = nullptr;
// True only after Register answered 0, so DisableDriver unregisters the name only when this module
// registered it.
bool g_provider_registered = false;

// True only for the one step the switch names, so at most one step of a start-up is made to fail.
bool Fails(StartupStep step) {
  return g_failing_step.load() == step;
}

// --- Device lookup --------------------------------------------------------------------------

GDeviceNT40* DeviceOf(DHPDEV dhpdev) {
  // The DHPDEV the engine hands back is the PdevBlock pointer DrvEnablePDEV returned; its word 1
  // holds the driver server's cookie.
  const auto* block = reinterpret_cast<const PdevBlock*>(dhpdev);
  GDriverServer* server = GetDriverServer();
  if (block == nullptr || server == nullptr) {
    return nullptr;
  }
  // The cookie is looked up afresh on each call, so a PDEV whose device the server has closed
  // finds null and its entry answers FALSE.
  GRenderDevice* device = server->FindRenderDriver(block->words[1]);
  // The module's own devices (its services make printer devices) need no look-up.
  if (device != nullptr && &typeid(*device) == &typeid(GPrinterDeviceNT40)) {
    // Exact type match: a class derived from GPrinterDeviceNT40 has another type_info and goes
    // through CachedCast below.
    return static_cast<GPrinterDeviceNT40*>(device);
  }
  return vel::CachedCast<GDeviceNT40>(device);
}

GDeviceNT40* DeviceOf(SURFOBJ* surface) {
  // Engine bitmaps and any surface without a PDEV give null here, which every surface entry turns
  // into FALSE.
  if (surface == nullptr || surface->iType != STYPE_DEVICE || surface->dhpdev == nullptr) {
    return nullptr;
  }
  return DeviceOf(surface->dhpdev);
}

// --- PDEV entries ---------------------------------------------------------------------------

DHPDEV DrvEnablePDEV(DEVMODEW* pdm,
                     LPWSTR pwszLogAddress,
                     ULONG cPat,
                     HSURF* phsurfPatterns,
                     ULONG cjCaps,
                     ULONG* pdevcaps,
                     ULONG cjDevInfo,
                     DEVINFO* pdi,
                     HDEV hdev,
                     LPWSTR pwszDeviceName,
                     HANDLE hDriver) {
  // No server means the driver is not enabled, or is already disabled, so no PDEV can be made.
  GDriverServer* server = GetDriverServer();
  if (server == nullptr) {
    return nullptr;
  }
  // The record carries the driver handle, the device name (an empty string when the engine gives
  // none) and the engine's device handle.
  auto* key = new (std::nothrow) GPrinterHandleRecord(
      hDriver, pwszDeviceName != nullptr ? RWWString(pwszDeviceName) : RWWString(), hdev);
  if (key == nullptr) {
    return nullptr;
  }
  // OpenRenderDriver may set a cookie even when it yields no usable device, which is why the
  // failure path below closes a non-zero cookie.
  std::uint32_t cookie = 0;
  // A render driver that is not a GDeviceNT40 is treated as a failure, the same as no driver at
  // all.
  auto* device = dynamic_cast<GDeviceNT40*>(server->OpenRenderDriver(key, &cookie));
  if (device == nullptr) {
    if (cookie != 0) {
      server->CloseRenderDriver(cookie);
    }
    return nullptr;
  }
  // One block per PDEV; the engine keeps the pointer and gives it back to every later PDEV and
  // surface call.
  auto* block = new (std::nothrow) PdevBlock;
  if (block == nullptr) {
    server->CloseRenderDriver(cookie);
    return nullptr;
  }
  block->words[1] = cookie;
  // Only an answer of exactly 1 counts as success. Any other value closes the device's entry and
  // frees the block, so the engine never sees a half-made PDEV.
  if (device->EnablePDEV(block, pdm, pwszLogAddress, cPat, phsurfPatterns, cjCaps, pdevcaps,
                         cjDevInfo, pdi, hdev, pwszDeviceName, hDriver) == 1) {
    return reinterpret_cast<DHPDEV>(block);
  }
  // A device whose PDEV failed is not left filed.
  server->CloseRenderDriver(cookie);
  delete block;
  return nullptr;
}

// The engine expects no answer here, so a PDEV whose device cannot be found is passed over without
// a sign.
void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  if (GDeviceNT40* device = DeviceOf(dhpdev)) {
    device->CompletePDEV(hdev);
  }
}

// Both PDEVs must still resolve to devices; the old device's ResetPDEV is then called with the new
// device and its result is returned as is.
BOOL DrvResetPDEV(DHPDEV old_pdev, DHPDEV new_pdev) {
  GDeviceNT40* old_device = DeviceOf(old_pdev);
  GDeviceNT40* new_device = DeviceOf(new_pdev);
  if (old_device == nullptr || new_device == nullptr) {
    return FALSE;
  }
  return old_device->ResetPDEV(new_device);
}

// The device is looked up before the block is freed, and it is disabled before the server closes
// its entry.
void DrvDisablePDEV(DHPDEV dhpdev) {
  GDeviceNT40* device = DeviceOf(dhpdev);
  auto* block = reinterpret_cast<PdevBlock*>(dhpdev);
  if (device != nullptr) {
    device->DisablePDEV();
    if (GDriverServer* server = GetDriverServer()) {
      server->CloseRenderDriver(block->words[1]);
    }
  }
  // The block is the engine's to give back even when its device is gone.
  delete block;
}

// Null HSURF when the PDEV has no device.
HSURF DrvEnableSurface(DHPDEV dhpdev) {
  GDeviceNT40* device = DeviceOf(dhpdev);
  return device != nullptr ? device->EnableSurface() : nullptr;
}

void DrvDisableSurface(DHPDEV dhpdev) {
  if (GDeviceNT40* device = DeviceOf(dhpdev)) {
    device->DisableSurface();
  }
}

// --- Document and page entries --------------------------------------------------------------

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  GDeviceNT40* device = DeviceOf(pso);
  return device != nullptr ? device->StartDoc(pwszDocName, dwJobId) : FALSE;
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  GDeviceNT40* device = DeviceOf(pso);
  return device != nullptr ? device->EndDoc(fl) : FALSE;
}

BOOL DrvStartPage(SURFOBJ* pso) {
  GDeviceNT40* device = DeviceOf(pso);
  return device != nullptr ? device->StartPage(pso) : FALSE;
}

BOOL DrvSendPage(SURFOBJ* pso) {
  GDeviceNT40* device = DeviceOf(pso);
  return device != nullptr ? device->SendPage() : FALSE;
}

BOOL DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
  GDeviceNT40* device = DeviceOf(pso);
  return device != nullptr ? device->StartBanding(pptl) : FALSE;
}

BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
  GDeviceNT40* device = DeviceOf(pso);
  return device != nullptr ? device->NextBand(pptl) : FALSE;
}

// Escape's failure answer is 0, the same value as FALSE on the BOOL entries.
ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  GDeviceNT40* device = DeviceOf(pso);
  return device != nullptr ? device->Escape(iEsc, cjIn, pvIn, cjOut, pvOut) : 0;
}

// --- Drawing entries ----------------------------------------------------------------------------

BOOL DrvRealizeBrush(BRUSHOBJ* pbo,
                     SURFOBJ* psoTarget,
                     SURFOBJ* psoPattern,
                     SURFOBJ* psoMask,
                     XLATEOBJ* pxlo,
                     ULONG iHatch) {
  // Only the target surface decides the device; the pattern and mask surfaces are passed through
  // unchecked.
  GDeviceNT40* device = DeviceOf(psoTarget);
  return device != nullptr
             ? device->RealizeBrush(pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch)
             : FALSE;
}

BOOL DrvStrokePath(SURFOBJ* pso,
                   PATHOBJ* ppo,
                   CLIPOBJ* pco,
                   XFORMOBJ* pxo,
                   BRUSHOBJ* pbo,
                   POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs,
                   MIX mix) {
  GDeviceNT40* device = DeviceOf(pso);
  return device != nullptr
             ? device->StrokePath(ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix)
             : FALSE;
}

BOOL DrvFillPath(SURFOBJ* pso,
                 PATHOBJ* ppo,
                 CLIPOBJ* pco,
                 BRUSHOBJ* pbo,
                 POINTL* pptlBrushOrg,
                 MIX mix,
                 FLONG flOptions) {
  GDeviceNT40* device = DeviceOf(pso);
  return device != nullptr ? device->FillPath(ppo, pco, pbo, pptlBrushOrg, mix, flOptions)
                           : FALSE;
}

BOOL DrvStrokeAndFillPath(SURFOBJ* pso,
                          PATHOBJ* ppo,
                          CLIPOBJ* pco,
                          XFORMOBJ* pxo,
                          BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs,
                          BRUSHOBJ* pboFill,
                          POINTL* pptlBrushOrg,
                          MIX mixFill,
                          FLONG flOptions) {
  GDeviceNT40* device = DeviceOf(pso);
  return device != nullptr ? device->StrokeAndFillPath(ppo, pco, pxo, pboStroke, plineattrs,
                                                       pboFill, pptlBrushOrg, mixFill, flOptions)
                           : FALSE;
}

BOOL DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  GDeviceNT40* device = DeviceOf(pso);
  return device != nullptr ? device->Paint(pco, pbo, pptlBrushOrg, mix) : FALSE;
}

// Only the target decides the device, so a blit from a device surface into an engine bitmap
// answers FALSE.
BOOL DrvBitBlt(SURFOBJ* psoTrg,
               SURFOBJ* psoSrc,
               SURFOBJ* psoMask,
               CLIPOBJ* pco,
               XLATEOBJ* pxlo,
               RECTL* prclTrg,
               POINTL* pptlSrc,
               POINTL* pptlMask,
               BRUSHOBJ* pbo,
               POINTL* pptlBrush,
               ROP4 rop4) {
  GDeviceNT40* device = DeviceOf(psoTrg);
  return device != nullptr ? device->BitBlt(psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc,
                                            pptlMask, pbo, pptlBrush, rop4)
                           : FALSE;
}

// As with DrvBitBlt, only the destination is looked up; the source may be any surface.
BOOL DrvCopyBits(SURFOBJ* psoDest,
                 SURFOBJ* psoSrc,
                 CLIPOBJ* pco,
                 XLATEOBJ* pxlo,
                 RECTL* prclDest,
                 POINTL* pptlSrc) {
  GDeviceNT40* device = DeviceOf(psoDest);
  return device != nullptr ? device->CopyBits(psoSrc, pco, pxlo, prclDest, pptlSrc) : FALSE;
}

BOOL DrvStretchBlt(SURFOBJ* psoDest,
                   SURFOBJ* psoSrc,
                   SURFOBJ* psoMask,
                   CLIPOBJ* pco,
                   XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca,
                   POINTL* pptlHTOrg,
                   RECTL* prclDest,
                   RECTL* prclSrc,
                   POINTL* pptlMask,
                   ULONG iMode) {
  GDeviceNT40* device = DeviceOf(psoDest);
  return device != nullptr ? device->StretchBlt(psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg,
                                                prclDest, prclSrc, pptlMask, iMode)
                           : FALSE;
}

BOOL DrvTextOut(SURFOBJ* pso,
                STROBJ* pstro,
                FONTOBJ* pfo,
                CLIPOBJ* pco,
                RECTL* prclExtra,
                RECTL* prclOpaque,
                BRUSHOBJ* pboFore,
                BRUSHOBJ* pboOpaque,
                POINTL* pptlOrg,
                MIX mix) {
  GDeviceNT40* device = DeviceOf(pso);
  return device != nullptr ? device->TextOut(pstro, pfo, pco, prclExtra, prclOpaque, pboFore,
                                             pboOpaque, pptlOrg, mix)
                           : FALSE;
}

// No device is involved: every cache that holds something for the font drops it (also caches of
// devices drawing on other threads), then the font's consumer record is freed.
void DrvDestroyFont(FONTOBJ* pfo) {
  vel::ReleaseEngineFont(pfo);
}

// Casts each entry function to the engine's generic PFN for the table below.
template <typename Function>
PFN Entry(Function function) {
  return reinterpret_cast<PFN>(function);
}

// Each entry carries its own INDEX_ value, so the order of the rows does not matter. The array's
// bound is kFunctionCount, so a 24th initializer would not compile; the 23 rows given fill it
// exactly.
const DRVFN kTable[kFunctionCount] = {
    {INDEX_DrvEnablePDEV, Entry(&DrvEnablePDEV)},
    {INDEX_DrvResetPDEV, Entry(&DrvResetPDEV)},
    {INDEX_DrvCompletePDEV, Entry(&DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, Entry(&DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, Entry(&DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Entry(&DrvDisableSurface)},
    {INDEX_DrvStartDoc, Entry(&DrvStartDoc)},
    {INDEX_DrvEndDoc, Entry(&DrvEndDoc)},
    {INDEX_DrvStartPage, Entry(&DrvStartPage)},
    {INDEX_DrvSendPage, Entry(&DrvSendPage)},
    {INDEX_DrvRealizeBrush, Entry(&DrvRealizeBrush)},
    {INDEX_DrvStrokePath, Entry(&DrvStrokePath)},
    {INDEX_DrvFillPath, Entry(&DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, Entry(&DrvStrokeAndFillPath)},
    {INDEX_DrvPaint, Entry(&DrvPaint)},
    {INDEX_DrvBitBlt, Entry(&DrvBitBlt)},
    {INDEX_DrvStretchBlt, Entry(&DrvStretchBlt)},
    {INDEX_DrvCopyBits, Entry(&DrvCopyBits)},
    {INDEX_DrvTextOut, Entry(&DrvTextOut)},
    {INDEX_DrvDestroyFont, Entry(&DrvDestroyFont)},
    {INDEX_DrvEscape, Entry(&DrvEscape)},
    {INDEX_DrvStartBanding, Entry(&DrvStartBanding)},
    {INDEX_DrvNextBand, Entry(&DrvNextBand)},
};

// Installed by EnableDriver as the driver server's render-table-empty hook, and cleared by
// DisableDriver before the server is deleted. It does nothing when there is no pool.
void ResetFontPool() {
  if (GTTFontPool* pool = GTTFontPool::Instance()) {
    pool->Reset();
  }
}

}  // namespace

void SetFailingStartupStep(StartupStep step) {
  g_failing_step.store(step);
}

// `count` must point at writable memory. The table is static, so the pointer stays valid for as
// long as the module is loaded.
const DRVFN* GetDDIFunctionTable(ULONG* count) {
  *count = kFunctionCount;
  return kTable;
}

BOOL EnableDriver(ULONG engine_version, ULONG size, DRVENABLEDATA* data) {
  // The size asked of the engine is that of this build's enable data (12 bytes on the 32-bit
  // platform).
  if (engine_version < kMinEngineVersion || size < sizeof(DRVENABLEDATA) || data == nullptr) {
    return FALSE;
  }
  // Every failure from here on calls DisableDriver, which undoes only what exists and stops this
  // runtime again as its last step.
  StartKernelRuntime();
  ULONG count = 0;
  // The table is written into `data` before the rest is made; on a later failure `data` still
  // holds it, but FALSE tells the engine not to use it.
  data->pdrvfn = const_cast<DRVFN*>(GetDDIFunctionTable(&count));
  data->c = count;
  data->iDriverVersion = kDriverVersion;

  // The object made here is not kept by this code: the check that follows finds it only through
  // GetOSServices, and existing services are reused as they are.
  if (GetOSServices() == nullptr && !Fails(StartupStep::kServices)) {
    (void)new (std::nothrow) GKernelModeOSServices;
  }
  if (GetOSServices() == nullptr) {
    DisableDriver();
    return FALSE;
  }
  // A forced failure of this step is checked before the reserve is installed, so DisableDriver
  // then has no handler to remove.
  if (Fails(StartupStep::kNewHandler)) {
    DisableDriver();
    return FALSE;
  }
  InstallNewHandler(1024);
  GDriverServer* server = Fails(StartupStep::kDriverServer) ? nullptr : CreateDriverServer();
  if (server == nullptr) {
    DisableDriver();
    return FALSE;
  }
  server->SetRenderTableEmptyHook(&ResetFontPool);
  // An existing pool instance is reused; otherwise a GRenderFontPool becomes the instance.
  if (GTTFontPool::Instance() == nullptr && !Fails(StartupStep::kFontPool)) {
    GTTFontPool::SetInstance(new (std::nothrow) GRenderFontPool);
  }
  if (GTTFontPool::Instance() == nullptr) {
    DisableDriver();
    return FALSE;
  }
  // Without its provider the module could print nothing: the enable fails.
  g_provider = Fails(StartupStep::kProvider) ? nullptr : new (std::nothrow) GSpoolerProvider;
  // A non-zero answer from Register counts as failure; g_provider stays set, so DisableDriver
  // deletes it, but the name is not unregistered.
  if (g_provider == nullptr ||
      GProviderRegistry::Instance().Register(g_provider, RWCString(kSpoolerProviderName), 0) != 0) {
    DisableDriver();
    return FALSE;
  }
  g_provider_registered = true;
  return TRUE;
}

// Also runs on a half-made start-up, so each part is checked before it is undone. The server goes
// first, so that its devices are removed before the provider, the font pool, the usage registry
// and the services they use; the runtime stops last.
void DisableDriver() {
  if (GDriverServer* server = GetDriverServer()) {
    server->ReleaseSpares();
    server->RemoveAll();
    // The hook is cleared before the server is deleted, so it cannot be called during teardown.
    server->SetRenderTableEmptyHook(nullptr);
    vel::DeleteDriverServer();
  }
  if (g_provider_registered) {
    GProviderRegistry::Instance().Unregister(RWCString(kSpoolerProviderName));
    g_provider_registered = false;
  }
  delete g_provider;
  g_provider = nullptr;
  GTTFontPool::DestroyInstance();
  // Every device and its cache are gone.
  GFontUsageRegistry::DestroyInstance();
  // The translator was made by the services that go next.
  vel::ReleaseCodePageTranslator();
  // A start-up that failed before InstallNewHandler has no handler to remove.
  if (vel::NewHandlerInstalled()) {
    RemoveNewHandler();
  }
  vel::DeleteOSServices();
  StopKernelRuntime();
}

}  // namespace vel::velgr
