// GDeviceNT40.
#include "winnt/GDeviceNT40.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "common/DevModeLayout.h"
#include "common/GDocumentSettings.h"
#include "common/PrivateEscapes.h"
#include "common/SettingsAccess.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GBinaryData.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GCustomMediaSize.h"
#include "framework/core/GMedia.h"
#include "framework/core/GMediaPool.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/SettingRead.h"
#include "framework/pipeline/GJobAbort.h"
#include "framework/pipeline/GPassThroughCommand.h"
#include "winnt/KernelRuntime.h"

namespace {

namespace key = vel::key;

// Bit n of a bit set (a block of bytes, bit n mod 8 of byte n / 8): false beyond its bits.
bool TestBit(const GBaseObject* set, std::uint32_t bit) {
  const auto* data = dynamic_cast<const GBinaryData*>(set);
  if (data == nullptr || data->GetData() == nullptr || bit / 8 >= data->GetSize()) {
    return false;
  }
  return ((data->GetData()[bit / 8] >> (bit % 8)) & 1) != 0;
}

// A value or range attribute's value as a signed 16-bit number, the width the device's settings
// are taken in: the resolutions go on as 16-bit numbers (one above 32767 reads negative and is
// refused), the orientation is matched against the media's signed 16-bit orientation, and the
// paper id goes on as its 16 bits either way.
bool ReadNumber(const GBaseObject* object, std::int32_t* value) {
  if (!vel::ReadSetting(object, *value)) {
    return false;
  }
  *value = static_cast<std::int16_t>(*value);
  return true;
}

void SetFace(LOGFONTW& font, const char16_t* face) {
  std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
  for (std::size_t i = 0; face[i] != 0 && i + 1 < std::size(font.lfFaceName); ++i) {
    font.lfFaceName[i] = face[i];
  }
}

std::uint32_t ReadInput32(ULONG in_size, const void* in) {
  if (in == nullptr) {
    return 0;
  }
  if (in_size >= 4) {
    std::uint32_t value = 0;
    std::memcpy(&value, in, 4);
    return value;
  }
  if (in_size >= 2) {
    std::uint16_t value = 0;
    std::memcpy(&value, in, 2);
    return value;
  }
  return 0;
}

}  // namespace

namespace vel {

ULONG Win32ErrorOfStatus(std::uint16_t status) {
  switch (status) {
    case 0:
      return 0;
    case 1:
      return 31;
    case 2:
      return 112;
    case 3:
      return 8;
    case 4:
    case 5:
      return 1223;
    case 6:
      return 31;
    case 7:
      return 87;
    case 8:
      return 55;
    case 101:
      return 14;
    case 102:
      return 1001;
    case 103:
      return 1450;
    case 403:
      return 1906;
    default:
      return 31;
  }
}

std::uint16_t CallOrderStatus(const CallState& call, std::uint32_t code) {
  constexpr std::int32_t kKept = GDeviceNT40::kKeptForReset;
  constexpr std::int32_t kEnabled = GDeviceNT40::kEnabled;
  constexpr std::int32_t kInDocument = GDeviceNT40::kInDocument;
  constexpr std::int32_t kPdev = GDeviceNT40::kPdevEnabled;
  constexpr std::int32_t kCompleted = GDeviceNT40::kPdevCompleted;
  constexpr std::int32_t kSurface = GDeviceNT40::kSurfaceEnabled;
  const std::int32_t s = call.state;
  const std::int32_t p = call.phase;
  const bool in_document = s == kInDocument;
  if (s == GDeviceNT40::kError) {
    return code == 6 || code == 10 || code == 12 || code == 14 ? 0 : kStatusErrorState;
  }
  bool allowed = false;
  switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 18:
      allowed = true;
      break;
    case 5:
      allowed = s == kEnabled && p == kPdev;
      break;
    case 6:
      allowed = s == kEnabled && (p == kPdev || p == kCompleted);
      break;
    case 7:
      allowed = s == kEnabled && p == kCompleted;
      break;
    case 8:
      // Outside a document the old PDEV has its surface (P = 2): the engine resets an enabled
      // DC between documents too.
      allowed = (s == kEnabled && (p == kCompleted || p == kSurface)) ||
                (in_document && call.between_pages && !call.banding);
      break;
    case 9:
      allowed = (s == kEnabled || in_document) && p == kCompleted;
      break;
    case 10:
      allowed = (s == kEnabled || s == kKept) && p == kSurface;
      break;
    case 11:
      allowed = (s == kEnabled && p == kSurface) ||
                (in_document && p == kSurface && !call.between_pages && !call.in_page);
      break;
    case 12:
      allowed = in_document && ((call.between_pages && !call.banding) || call.document_pending);
      break;
    case 13:
      allowed = in_document && call.between_pages;
      break;
    case 14:
      allowed = in_document && call.in_page && !call.banding;
      break;
    case 15:
      allowed = in_document && !call.banding && (call.between_pages || call.in_page);
      break;
    case 16:
      allowed = in_document && call.in_page && call.banding;
      break;
    case 17:
      allowed = in_document || (s == kEnabled && (p == kCompleted || p == kSurface));
      break;
    case 19:
      allowed = in_document && call.in_page;
      break;
    default:
      break;  // a code outside 1-19
  }
  return allowed ? 0 : kStatusNotAllowed;
}

}  // namespace vel

GDeviceNT40::GDeviceNT40(HANDLE printer) : printer_(printer) {}

GDeviceNT40::~GDeviceNT40() {
  if (surface_ != nullptr) {
    EngDeleteSurface(surface_);
  }
}

// ---------------------------------------------------------------------------------------------
// Call order

std::uint16_t GDeviceNT40::CheckCallOrder(std::uint32_t code) const {
  return vel::CallOrderStatus(
      {GetState(), phase_, in_page_, between_pages_, banding_, IsDocumentPending() != 0}, code);
}

void GDeviceNT40::ReportStatus(std::uint16_t status) const {
  if (status != 0) {
    EngSetLastError(vel::Win32ErrorOfStatus(status));
  }
}

// ---------------------------------------------------------------------------------------------
// Settings

GBaseObject* GDeviceNT40::FindSetting(std::uint32_t setting) {
  GAttributeComposite* group = GetJobAttributeGroup();
  if (group == nullptr) {
    return nullptr;
  }
  static constexpr std::uint32_t kParts[] = {key::kDocumentBundleSettings, key::kPageBundleSettings,
                                             key::kJobOptions, key::kDetectedConfiguration,
                                             key::kFurtherSettings};
  for (const std::uint32_t part_key : kParts) {
    GBaseObject* part = group->FindByKey(part_key);
    if (part == nullptr) {
      continue;
    }
    if (part_key == setting) {
      return part;
    }
    if (GBaseObject* found = part->FindByKey(setting)) {
      return found;
    }
  }
  return group->FindByKey(setting);
}

std::int32_t GDeviceNT40::RebuildJobGroup() {
  SetJobAttributeGroup(nullptr);
  GAttributeComposite* group = CreateAttributeGroup();
  if (group == nullptr) {
    return 0;
  }
  SetJobAttributeGroup(group);
  // The job's own parts (362 to 364 and the custom sizes) come from the merged document settings.
  ReloadJobSettings();
  return 1;
}

bool GDeviceNT40::Resolution(std::int32_t* x, std::int32_t* y) {
  return ReadNumber(FindSetting(key::kResolutionX), x) &&
         ReadNumber(FindSetting(key::kResolutionY), y) && *x > 0 && *y > 0;
}

bool GDeviceNT40::PrintableSettings(std::int32_t* x, std::int32_t* y) {
  std::int32_t paper_id = 0;
  if (!Resolution(x, y) || !ReadNumber(FindSetting(key::kPaperId), &paper_id)) {
    return false;
  }
  const std::unique_ptr<GMedia> media(SelectMedia(static_cast<std::uint16_t>(paper_id)));
  return media != nullptr && media->GetResolutionX() > 0 && media->GetResolutionY() > 0;
}

std::int32_t GDeviceNT40::DropRecordSettings() {
  GDocumentSettings* settings = GetDocumentSettings();
  const std::uint8_t empty = 0;
  return settings != nullptr ? settings->CopyBytesIn(&empty, vel::devmode::kBlobOffset, 1) : 0;
}

GMedia* GDeviceNT40::SelectMedia(std::uint16_t paper_id) {
  std::int32_t orientation = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  if (!ReadNumber(FindSetting(key::kOrientation), &orientation) ||
      !ReadNumber(FindSetting(key::kResolutionX), &x) ||
      !ReadNumber(FindSetting(key::kResolutionY), &y)) {
    return nullptr;
  }
  GMedia* media = nullptr;
  if (paper_id >= vel::kFirstFormMediaId && paper_id <= vel::kLastFormMediaId) {
    std::unique_ptr<GAttribute> found(GetMediaForId(paper_id, static_cast<std::int16_t>(x),
                                                    static_cast<std::int16_t>(y), orientation));
    if (auto* pool_media = dynamic_cast<GMedia*>(found.get())) {
      media = pool_media;
      found.release();
    } else if (const auto* size = dynamic_cast<const GCustomMediaSize*>(found.get())) {
      GAttributeComposite* group = GetJobAttributeGroup();
      const GConfiguration* configuration = GetPrinterConfiguration();
      if (group != nullptr && configuration != nullptr) {
        media = MakeCustomMediaAtResolution(*size, *group, *configuration,
                                            static_cast<std::uint16_t>(x),
                                            static_cast<std::uint16_t>(y));
      }
    }
    if (media != nullptr) {
      media->SetPaperId(static_cast<std::int16_t>(paper_id));
    }
  } else {
    const GMediaPool* pool = GetMediaPool();
    const GMedia* found =
        pool != nullptr
            ? pool->FindByPaperId(static_cast<std::int16_t>(paper_id), orientation,
                                  static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y))
            : nullptr;
    media = found != nullptr ? new (std::nothrow) GMedia(*found) : nullptr;
  }
  if (media != nullptr) {
    const auto id = static_cast<std::uint16_t>(media->GetPaperId());
    if (id > vel::kFirstFormMediaId && id <= vel::kLastFormMediaId) {
      media->SetPaperId(static_cast<std::int16_t>(vel::kFirstFormMediaId));
    }
  }
  return media;
}

// ---------------------------------------------------------------------------------------------
// PDEV and surface

bool GDeviceNT40::FillGdiInfo(GDIINFO& info, std::int32_t x, std::int32_t y) {
  const GConfiguration* configuration = GetPrinterConfiguration();
  const GBaseObject* caps = vel::FindSetting(configuration, key::kTextCapabilities);
  if (caps == nullptr) {
    return false;
  }
  GDocumentSettings* settings = GetDocumentSettings();
  info.ulVersion = settings != nullptr ? settings->SpecVersion() : 0x401;
  info.ulTechnology = DT_RASPRINTER;
  info.flRaster = 0;
  info.cBitsPixel = 1;
  info.cPlanes = 1;
  info.ulNumColors = 8;
  info.ulDACRed = 0;
  info.ulDACGreen = 0;
  info.ulDACBlue = 0;

  const GBaseObject* vertical_caps = caps->FindByKey(key::kVerticalTextCaps);
  const GBaseObject* other_caps = caps->FindByKey(key::kOtherTextCaps);
  FLONG text_caps = TestBit(vertical_caps, 3) ? 0x4000 : 0;
  static constexpr struct {
    std::uint32_t bit;
    FLONG cap;
  } kOtherCaps[] = {{4, 0x8},  {15, 0x4}, {12, 0x800}, {8, 0x80},  {16, 0x2}, {7, 0x40},
                    {5, 0x10}, {6, 0x20}, {11, 0x400}, {9, 0x100}, {14, 0x1}, {13, 0x1000}};
  for (const auto& entry : kOtherCaps) {
    if (TestBit(other_caps, entry.bit)) {
      text_caps |= entry.cap;
    }
  }
  info.flTextCaps = text_caps;

  info.ulAspectX = static_cast<ULONG>(x);
  info.ulAspectY = static_cast<ULONG>(y);
  info.ulAspectXY = static_cast<ULONG>(x) * 1414 / 1000;
  info.ulLogPixelsX = static_cast<ULONG>(x);
  info.ulLogPixelsY = static_cast<ULONG>(y);

  std::int32_t paper_id = 0;
  if (!ReadNumber(FindSetting(key::kPaperId), &paper_id)) {
    return false;
  }
  const std::unique_ptr<GMedia> media(SelectMedia(static_cast<std::uint16_t>(paper_id)));
  if (!media || media->GetResolutionX() <= 0 || media->GetResolutionY() <= 0) {
    return false;
  }
  const std::int16_t* printable = media->GetPrintableSize();
  const std::int16_t* size = media->GetSize();
  const std::int16_t* origin = media->GetPrintableOrigin();
  const LONG width = std::max<LONG>(printable[0], 0);
  const LONG height = std::max<LONG>(printable[1], 0);
  info.ulHorzRes = static_cast<ULONG>(width);
  info.ulVertRes = static_cast<ULONG>(height);
  info.ulHorzSize = static_cast<ULONG>(static_cast<std::int64_t>(width) * 254 /
                                       (static_cast<std::int64_t>(media->GetResolutionX()) * 10));
  info.ulVertSize = static_cast<ULONG>(static_cast<std::int64_t>(height) * 254 /
                                       (static_cast<std::int64_t>(media->GetResolutionY()) * 10));
  info.szlPhysSize = SIZEL{size[0], size[1]};
  info.ptlPhysOffset = POINTL{origin[0], origin[1]};
  printable_ = SIZEL{width, height};

  info.xStyleStep = 1;
  info.yStyleStep = 1;
  info.denStyleStep = x / 25;
  info.ulDevicePelsDPI = 0;
  info.ulPrimaryOrder = 0;
  info.ulHTPatternSize = 5;
  info.ulHTOutputFormat = 2;
  info.flHTFlags = 2;
  return true;
}

bool GDeviceNT40::FillDevInfo(DEVINFO& info, std::int32_t y) {
  info.flGraphicsCaps = vel::kGraphicsCaps;
  LOGFONTW font{};
  font.lfHeight = (-36 - 10 * y) / 72;
  font.lfWeight = 400;
  font.lfPitchAndFamily = 0x31;
  SetFace(font, u"Courier");
  info.lfDefaultFont = font;
  info.lfAnsiFixFont = font;
  font.lfPitchAndFamily = 0x22;
  SetFace(font, u"Helvetica");
  info.lfAnsiVarFont = font;
  info.cFonts = 0;
  info.iDitherFormat = BMF_24BPP;
  info.cxDither = 0;
  info.cyDither = 0;
  info.hpalDefault = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  return info.hpalDefault != nullptr;
}

std::int32_t GDeviceNT40::EnablePDEV(vel::PdevBlock* block,
                                     DEVMODEW* pdm,
                                     LPWSTR log_address,
                                     ULONG patterns,
                                     HSURF* pattern_surfaces,
                                     ULONG caps_size,
                                     ULONG* caps,
                                     ULONG devinfo_size,
                                     DEVINFO* devinfo,
                                     HDEV /*hdev*/,
                                     LPWSTR /*device_name*/,
                                     HANDLE /*driver*/) {
  if (CheckCallOrder(3) != 0) {
    return 0;
  }
  // Without a log address the port name the engine reported for the printer stays.
  if (log_address != nullptr) {
    SetNames(GetPrinterName(), GetDriverName(), RWWString(log_address));
  }
  block_ = block;
  std::int32_t x = 0;
  std::int32_t y = 0;
  {
    // Making the settings looks the spooler's forms up at several steps (custom sizes, the
    // record's paper): one enable reads them once.
    FormListScope forms(this);
    if (Initialise(pdm) == 0 || RebuildJobGroup() == 0) {
      return 0;
    }
    // What the records asked for that no field can hold is printed as the one rule of the field
    // replaces it; the person printing is told.
    if (GDocumentSettings* settings = GetDocumentSettings();
        settings != nullptr && settings->SettledFields() != 0) {
      KernelDebugPrint(
          "velgr: the settings record holds values its fields cannot take (%s): the nearest "
          "valid values or the defaults are printed\n",
          vel::devmode::FieldNames(settings->SettledFields()).c_str());
    }
    if (!PrintableSettings(&x, &y)) {
      // Settings that no page can be made from come from a settings area damaged in a way its
      // restore cannot see (a resolution or a paper no medium has): the defaults stand in, with
      // the record's public fields. The record's settings are never a reason to refuse the DC.
      if (DropRecordSettings() == 0 || RebuildJobGroup() == 0 || !PrintableSettings(&x, &y)) {
        return 0;
      }
    }
  }
  // Both records are filled whole here and copied out only as far as the engine's sizes reach;
  // the fields the device does not set keep the engine's values.
  if (caps != nullptr) {
    GDIINFO info{};
    const std::size_t size = std::min<std::size_t>(caps_size, sizeof info);
    std::memcpy(&info, caps, size);
    if (!FillGdiInfo(info, x, y)) {
      return 0;
    }
    std::memcpy(caps, &info, size);
  } else {
    GDIINFO info{};
    if (!FillGdiInfo(info, x, y)) {
      return 0;
    }
  }
  if (devinfo != nullptr) {
    DEVINFO info{};
    const std::size_t size = std::min<std::size_t>(devinfo_size, sizeof info);
    std::memcpy(&info, devinfo, size);
    if (!FillDevInfo(info, y)) {
      return 0;
    }
    std::memcpy(devinfo, &info, size);
    if (size < offsetof(DEVINFO, hpalDefault) + sizeof(HPALETTE)) {
      // The engine cannot receive the palette: it is not kept.
      EngDeletePalette(info.hpalDefault);
    }
  }
  for (ULONG i = 0; pattern_surfaces != nullptr && i < patterns; ++i) {
    pattern_surfaces[i] = nullptr;
  }
  ResetJob();
  ApplyDetectedConfiguration(nullptr);
  SetState(kEnabled);
  phase_ = kPdevEnabled;
  return 1;
}

void GDeviceNT40::CompletePDEV(HDEV hdev) {
  if (CheckCallOrder(5) != 0) {
    return;
  }
  phase_ = kPdevCompleted;
  hdev_ = hdev;
}

void GDeviceNT40::DisablePDEV() {
  AbortOpenDocument();
  if (CheckCallOrder(6) != 0) {
    return;
  }
  ResetJob();
  SetState(kClosed);
}

BOOL GDeviceNT40::ResetPDEV(GDeviceNT40* fresh) {
  if (fresh == nullptr || CheckCallOrder(8) != 0 || fresh->CheckCallOrder(7) != 0) {
    return FALSE;
  }
  GDocumentSettings* mine = GetDocumentSettings();
  GDocumentSettings* theirs = fresh->GetDocumentSettings();
  if (mine == nullptr || theirs == nullptr) {
    return FALSE;
  }
  // The settings change places through copies of the records, so that a failure can put both
  // back.
  GDocumentSettings saved_mine(*mine);
  GDocumentSettings saved_theirs(*theirs);
  auto restore = [&] {
    mine->CopyFrom(&saved_mine);
    theirs->CopyFrom(&saved_theirs);
    (void)RebuildJobGroup();
    (void)fresh->RebuildJobGroup();
    return FALSE;
  };
  if (saved_mine.GetRecord() == nullptr || saved_theirs.GetRecord() == nullptr ||
      mine->CopyFrom(&saved_theirs) == 0 || theirs->CopyFrom(&saved_mine) == 0 ||
      RebuildJobGroup() == 0 || fresh->RebuildJobGroup() == 0) {
    return restore();
  }
  fresh->surface_ = surface_;
  fresh->surface_size_ = surface_size_;
  surface_ = nullptr;
  hdev_ = fresh->hdev_;
  printable_ = fresh->printable_;
  std::swap(block_, fresh->block_);
  if (block_ != nullptr) {
    block_->words[1] = GetCookie();
  }
  if (fresh->block_ != nullptr) {
    fresh->block_->words[1] = fresh->GetCookie();
  }
  // This device keeps its document and waits for its new surface; the new device holds the old
  // surface until the engine disables it, then its PDEV.
  phase_ = kPdevCompleted;
  fresh->SetState(fresh->surface_ != nullptr ? kKeptForReset : kEnabled);
  fresh->phase_ = fresh->surface_ != nullptr ? kSurfaceEnabled : kPdevEnabled;
  return TRUE;
}

HSURF GDeviceNT40::EnableSurface() {
  if (CheckCallOrder(9) != 0) {
    return nullptr;
  }
  const SIZEL size{std::max(vel::kMinSurfaceWidth, printable_.cx),
                   std::max(vel::kMinSurfaceHeight, printable_.cy)};
  HSURF surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(block_), size, BMF_24BPP);
  if (surface == nullptr) {
    return nullptr;
  }
  surface_ = surface;
  surface_size_ = size;
  // A device that kept its document through a reset is between two pages of it.
  between_pages_ = GetState() == kInDocument;
  in_page_ = false;
  phase_ = kSurfaceEnabled;
  EngAssociateSurface(surface, hdev_, vel::kSurfaceHooks);
  banding_ = false;
  std::int32_t on = 0;
  GBaseObject* options = FindSetting(key::kJobOptions);
  GBaseObject* banding = vel::FindSetting(options, key::kBandingGroup);
  if (banding != nullptr && ReadNumber(banding->FindByKey(key::kBandingOn), &on) && on != 0) {
    EngMarkBandingSurface(surface);
    banding_ = true;
    std::int32_t step = 0;
    ReadNumber(banding->FindByKey(key::kBandStep), &step);
    band_step_ = step;
  }
  // One band a page: the step read is not used.
  if (banding_) {
    band_step_ = 0;
  }
  return surface;
}

void GDeviceNT40::DisableSurface() {
  AbortOpenDocument();
  if (CheckCallOrder(10) != 0) {
    return;
  }
  if (surface_ == nullptr) {
    return;
  }
  EngDeleteSurface(surface_);
  surface_ = nullptr;
  if (GetState() == kKeptForReset && phase_ == kSurfaceEnabled) {
    SetState(kEnabled);
    phase_ = kPdevEnabled;
  } else {
    SetState(kEnabled);
    phase_ = kPdevCompleted;
  }
}

// ---------------------------------------------------------------------------------------------
// Document and page

void GDeviceNT40::AbortOpenDocument() {
  // A DC deleted inside a document: the job is aborted as the engine aborts one, so that the
  // printer is left at the end of a job (a kept-for-reset device holds no document of its own).
  if (GetState() != kInDocument) {
    return;
  }
  if (IsDocumentPending() != 0) {
    // Nothing went out yet.
    SetDocumentPending(0);
    SetState(kEnabled);
  } else {
    (void)AbortDocument();
  }
  in_page_ = false;
  between_pages_ = false;
  banding_ = false;
}

void GDeviceNT40::ResetJob() {
  GRenderDevice::ResetJob();
  DropHeldContent();
  page_surface_ = nullptr;
  band_x_ = 0;
  band_y_ = 0;
}

std::uint16_t GDeviceNT40::EnsureDocumentStarted() {
  if (IsDocumentPending() == 0) {
    return 0;
  }
  SetJobNames(document_name_, GetPrinterName());
  return StartDocument();
}

BOOL GDeviceNT40::StartDoc(LPWSTR document_name, DWORD job_id) {
  if (CheckCallOrder(11) != 0) {
    return FALSE;
  }
  if (GetState() != kInDocument) {
    rop_override_ = vel::escape::kDefaultRop;
    RemoveOwnedObject("AddedFonts");
    document_name_ = document_name != nullptr && document_name[0] != 0 ? RWWString(document_name)
                                                                       : RWWString(u"Untitled");
    output_name_ = GetPortName();
    SetDocumentPending(1);
    job_id_ = job_id;
  }
  in_page_ = false;
  banding_ = false;
  SetState(kInDocument);
  between_pages_ = true;
  return TRUE;
}

BOOL GDeviceNT40::StartPage(SURFOBJ* surface) {
  page_surface_ = surface;
  if (CheckCallOrder(13) != 0) {
    return FALSE;
  }
  std::uint16_t status = 0;
  if (IsDocumentPending() != 0) {
    status = EnsureDocumentStarted();
  }
  if (status == 0) {
    status = SendCommand(MakePageStart());
  }
  if (status == 0) {
    between_pages_ = false;
    in_page_ = true;
    holding_ = WatermarkUnderContent();
    return TRUE;
  }
  ReportStatus(status);
  SetState(kError);
  return FALSE;
}

BOOL GDeviceNT40::SendPage() {
  if (CheckCallOrder(14) != 0) {
    return FALSE;
  }
  std::uint16_t status = vel::kStatusErrorState;
  if (GetState() == kError) {
    DropHeldContent();
  } else {
    status = ReleaseHeldContent();
    if (status == 0) {
      status = SendCommand(MakePageEnd());
    }
  }
  in_page_ = false;
  between_pages_ = true;
  if (status != 0) {
    ReportStatus(status);
    SetState(kError);
    return FALSE;
  }
  return TRUE;
}

BOOL GDeviceNT40::EndDoc(FLONG flags) {
  if (IsDocumentPending() != 0) {
    // No page was started: no document start went out, so nothing is sent.
    SetState(kEnabled);
    between_pages_ = false;
    SetDocumentPending(0);
    return TRUE;
  }
  if ((flags & ED_ABORTDOC) != 0) {
    return AbortDocument();
  }
  // A page still open ends before the document does: the document end closes the job with it.
  BOOL result = TRUE;
  if (in_page_ && !banding_ && GetState() == kInDocument) {
    result = SendPage();
  }
  if (CheckCallOrder(12) != 0 || GetState() == kError) {
    return result;
  }
  const std::uint16_t status = SendCommand(MakeDocumentEnd());
  if (status == 0) {
    SetState(kEnabled);
    between_pages_ = false;
    return result;
  }
  ReportStatus(status);
  return FALSE;
}

BOOL GDeviceNT40::AbortDocument() {
  // The page the application was in is cancelled, not ended: the job abort goes down with the page
  // open, and each stage drops what it holds of it. Pages already ended stay sent.
  DropHeldContent();
  in_page_ = false;
  banding_ = false;
  if (GetState() != kInDocument) {
    return TRUE;
  }
  const std::uint16_t status = SendCommand(new (std::nothrow) GJobAbort);
  between_pages_ = false;
  if (status != 0) {
    ReportStatus(status);
    SetState(kError);
    return FALSE;
  }
  SetState(kEnabled);
  return TRUE;
}

BOOL GDeviceNT40::StartBanding(POINTL* point) {
  if (CheckCallOrder(15) != 0) {
    return FALSE;
  }
  band_x_ = 0;
  band_y_ = 0;
  if (point != nullptr) {
    *point = POINTL{0, 0};
  }
  banding_ = true;
  return TRUE;
}

BOOL GDeviceNT40::NextBand(POINTL* point) {
  if (CheckCallOrder(16) != 0) {
    return FALSE;
  }
  band_y_ += band_step_;
  if (band_y_ < surface_size_.cy && band_step_ > 0) {
    if (point != nullptr) {
      *point = POINTL{band_x_, band_y_};
    }
    return TRUE;
  }
  if (point != nullptr) {
    *point = POINTL{-1, -1};
  }
  banding_ = false;
  return SendPage();
}

// ---------------------------------------------------------------------------------------------
// Escapes

ULONG GDeviceNT40::Escape(ULONG escape, ULONG in_size, PVOID in, ULONG out_size, PVOID out) {
  if (CheckCallOrder(17) != 0) {
    return 0;
  }
  switch (escape) {
    case vel::escape::kQueryEscSupport:
      return QueryEscapeSupport(in_size, in);
    case vel::escape::kSetCopyCount:
      return SetCopyCountEscape(in_size, in, out_size, out);
    case vel::escape::kPassThrough:
      return PassThrough(in_size, in);
    case vel::escape::kRopOverride:
      return RopOverrideEscape(in_size, in);
    case vel::escape::kCheckJpegFormat:
      return TakesJpeg(in, in_size) ? 1 : 0;
    default:
      ReportStatus(vel::kStatusInvalidParameter);
      return 0;
  }
}

ULONG GDeviceNT40::QueryEscapeSupport(ULONG in_size, const void* in) {
  switch (ReadInput32(in_size, in)) {
    case vel::escape::kQueryEscSupport:
    case vel::escape::kPassThrough:
    case vel::escape::kRopOverride:
    case vel::escape::kCheckJpegFormat:
      return 1;
    case vel::escape::kSetCopyCount: {
      // The copies range of the printer's configuration (the head's own configuration holds no
      // attributes: the printer's is where the chain keeps them).
      const GConfiguration* configuration = GetPrinterConfiguration();
      const auto* range =
          dynamic_cast<const GRangeAttribute*>(vel::FindSetting(configuration, key::kCopiesLimit));
      return range != nullptr ? static_cast<ULONG>(static_cast<LONG>(range->GetMax())) : 0;
    }
    default:
      return 0;
  }
}

ULONG GDeviceNT40::SetCopyCountEscape(ULONG in_size, const void* in, ULONG out_size, void* out) {
  if (in == nullptr || out == nullptr || in_size != 4 || out_size != 4) {
    return 0;
  }
  std::int32_t requested = 0;
  std::memcpy(&requested, in, 4);
  // The count is asked for in 32 bits and held in 16: a count beyond the 16-bit range is held at
  // its end, so that it clamps to the printer's maximum (or to 1) as a count within it does.
  const auto held = static_cast<std::int16_t>(
      std::clamp<std::int32_t>(requested, std::numeric_limits<std::int16_t>::min(),
                               std::numeric_limits<std::int16_t>::max()));
  std::int16_t granted = 1;
  const std::int16_t previous = SetCopyCount(held, &granted);
  // A result of 0 is a failure: the caller's output word is left as it was.
  if (previous != 0) {
    const auto value = static_cast<std::int32_t>(granted);
    std::memcpy(out, &value, 4);
  }
  return static_cast<ULONG>(static_cast<LONG>(previous));
}

ULONG GDeviceNT40::PassThrough(ULONG in_size, const void* in) {
  if (in == nullptr || in_size == 0) {
    return 0;
  }
  // Outside a document there is no job to carry the bytes: the call fails rather than answer that
  // bytes were sent that went nowhere.
  if (GetState() != kInDocument) {
    ReportStatus(vel::kStatusNotAllowed);
    return 0;
  }
  // Bytes sent inside a document follow its start: a pending start goes out first (a failed one
  // leaves the device in its error state, as at a page start).
  if (const std::uint16_t status = EnsureDocumentStarted(); status != 0) {
    ReportStatus(status);
    return 0;
  }
  // One command carries at most 65535 bytes: a longer input goes as several, up to the first that
  // fails. A failing pass-through leaves the device's state as it was (the chain's answer to it
  // would set the error state).
  const auto* bytes = static_cast<const std::uint8_t*>(in);
  const std::int32_t state = GetState();
  ULONG passed = 0;
  while (passed < in_size) {
    const auto length =
        static_cast<std::uint16_t>(std::min<ULONG>(in_size - passed, vel::kMaxPassThroughChunk));
    auto* command =
        new (std::nothrow) GPassThroughCommand(bytes + passed, length, vel::classid::kGKestrix);
    const std::uint16_t status = command != nullptr ? SendOrHold(command) : vel::kStatusNoMemory;
    if (status != 0) {
      SetState(state);
      ReportStatus(status);
      return 0;
    }
    passed += length;
  }
  return passed;
}

ULONG GDeviceNT40::RopOverrideEscape(ULONG in_size, const void* in) {
  if (in == nullptr || in_size != vel::escape::kRopOverrideSize) {
    return 0;
  }
  std::uint32_t words[2] = {0, 0};
  std::memcpy(words, in, sizeof words);
  if (words[0] != vel::escape::kRopOverrideTag) {
    return 0;
  }
  const std::uint16_t previous = rop_override_;
  rop_override_ = words[1] == 0 ? vel::escape::kDefaultRop : static_cast<std::uint16_t>(words[1]);
  // The watermark is drawn: the content held for it goes out after it.
  if (holding_ && previous == vel::escape::kWatermarkRop &&
      rop_override_ != vel::escape::kWatermarkRop) {
    if (const std::uint16_t status = ReleaseHeldContent(); status != 0) {
      ReportStatus(status);
    }
  }
  return previous;
}

// ---------------------------------------------------------------------------------------------
// Session and driver object

void GDeviceNT40::Reopen(const GPrinterKey& printer_key) {
  GRenderDevice::Reopen(printer_key);
  if (surface_ != nullptr) {
    EngDeleteSurface(surface_);
  }
  block_ = nullptr;
  surface_ = nullptr;
  page_surface_ = nullptr;
  hdev_ = nullptr;
  DropDocumentSettings();
}

BOOL GDeviceNT40::SpoolerGetPrinter(HANDLE printer,
                                    DWORD level,
                                    BYTE* buffer,
                                    DWORD size,
                                    DWORD* needed) {
  return EngGetPrinter(printer, level, buffer, size, needed);
}

BOOL GDeviceNT40::SpoolerEnumForms(HANDLE printer,
                                   DWORD level,
                                   BYTE* buffer,
                                   DWORD size,
                                   DWORD* needed,
                                   DWORD* returned) {
  return EngEnumForms(printer, level, buffer, size, needed, returned);
}

BOOL GDeviceNT40::SpoolerGetForm(HANDLE printer,
                                 const char16_t* name,
                                 DWORD level,
                                 BYTE* buffer,
                                 DWORD size,
                                 DWORD* needed) {
  return EngGetForm(printer, const_cast<LPWSTR>(name), level, buffer, size, needed);
}

BOOL GDeviceNT40::SpoolerAddForm(HANDLE /*printer*/, const FORM_INFO_1W& /*form*/) {
  return FALSE;
}

BOOL GDeviceNT40::SpoolerSetForm(HANDLE /*printer*/,
                                 const char16_t* /*name*/,
                                 const FORM_INFO_1W& /*form*/) {
  return FALSE;
}

BOOL GDeviceNT40::SpoolerDeleteForm(HANDLE /*printer*/, const char16_t* /*name*/) {
  return FALSE;
}
