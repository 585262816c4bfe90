// GDeviceNT40: the render module's device behind every DDI entry. It is a render device (it builds
// and sends the job's commands) and a driver object (it reads the document settings of the
// DEVMODE), over one device session. Each DDI operation first asks the call-order state machine
// whether the call is allowed now; a failing framework status becomes the engine's last error and
// puts the device into its error state.
//
// Device state S: 0 closed, 1 PDEV kept for a reset, 2 PDEV enabled, 3 error, 4 in a document.
// PDEV phase P: 0 enabled, 1 completed, 2 surface enabled. The state is the render device's state
// word, so that a command failing in the chain (which sets 3) is the device's error state.
//
// Call codes of CheckCallOrder:
//   3 EnablePDEV   5 CompletePDEV   6 DisablePDEV   7 ResetPDEV (new device)   8 ResetPDEV (old)
//   9 EnableSurface   10 DisableSurface   11 StartDoc   12 EndDoc   13 StartPage   14 SendPage
//   15 StartBanding   16 NextBand   17 Escape   18 RealizeBrush   19 drawing   (1, 2, 4 unused)
//
// Settings are read from the job attribute group: each key is looked for in the parts
// kDocumentBundleSettings (362) to kFurtherSettings (366) in turn (depth first), then anywhere in
// the group. The printer configuration gives 112 (the text capabilities, bit sets 126 and 127) and
// 199 (the copies range).
//
// In the render module the driver-object part writes no spooler forms (adding, setting and
// deleting a form answer FALSE without a call) but reads them, over the engine's calls.
//
// A device serves one PDEV; the engine serialises the calls of a PDEV. The device takes no lock.
#pragma once

#include <cstdint>
#include <vector>

#include "common/GDriverObject.h"
#include "common/PrivateEscapes.h"
#include "framework/core/GRenderDevice.h"
#include "framework/pipeline/GCommandRef.h"
#include "framework/pipeline/GRect.h"
#include "platform/engine/winddi.h"
#include "rw/RWWString.h"
#include "winnt/BundlePartCache.h"

class GAttributeComposite;
class GBaseObject;
class GCommand;
class GFont;
class GGraphicBundle;
class GTextStringGraphic;
struct GFontConsumerRecord;
struct GFontFaceRecord;

namespace vel {
// The PDEV block the engine holds between DrvEnablePDEV and DrvDisablePDEV. Word 1 is the cookie
// under which the driver server filed the device; words 0 and 2 are unused.
struct PdevBlock {
  std::uint32_t words[3] = {0, 0, 0};
};

// The device surface is at least this large; a larger printable area makes it larger.
inline constexpr LONG kMinSurfaceWidth = 4858;
inline constexpr LONG kMinSurfaceHeight = 6400;
// The hooks of the device surface: bit-block transfer, stretch, text, stroke, fill,
// stroke-and-fill and copy.
inline constexpr FLONG kSurfaceHooks = 0x4EB;
inline constexpr FLONG kGraphicsCaps = 0x211D;
// Framework statuses the device reports itself.
inline constexpr std::uint16_t kStatusNoMemory = 3;
inline constexpr std::uint16_t kStatusInvalidParameter = 7;
inline constexpr std::uint16_t kStatusNotAllowed = 401;
inline constexpr std::uint16_t kStatusErrorState = 403;
// The longest pass-through command.
inline constexpr std::uint32_t kMaxPassThroughChunk = 0xFFFF;

// The engine's last error for a framework status (0 for status 0).
ULONG Win32ErrorOfStatus(std::uint16_t status);

// What the call order depends on: the device state S, the PDEV phase P and the job's flags.
struct CallState {
  std::int32_t state = 0;
  std::int32_t phase = 0;
  bool in_page = false;
  bool between_pages = false;
  bool banding = false;
  bool document_pending = false;
};
// 0 when the call of that code is allowed in that state, 401 when it is out of order, 403 in the
// error state (S = 3), where only 6, 10, 12 and 14 are allowed.
std::uint16_t CallOrderStatus(const CallState& state, std::uint32_t code);
}  // namespace vel

class GDeviceNT40 : public GRenderDevice, public GDriverObject {
 public:
  enum State : std::int32_t {
    kClosed = 0,
    kKeptForReset = 1,
    kEnabled = 2,
    kError = 3,
    kInDocument = 4,
  };
  enum Phase : std::int32_t { kPdevEnabled = 0, kPdevCompleted = 1, kSurfaceEnabled = 2 };

  explicit GDeviceNT40(HANDLE printer);
  ~GDeviceNT40() override;

  // --- Call order ------------------------------------------------------------------------------
  // 0 allowed, 401 out of order, 403 in the error state (where only 6, 10, 12 and 14 pass).
  std::uint16_t CheckCallOrder(std::uint32_t code) const;
  // The engine's last error from the status; nothing for 0.
  void ReportStatus(std::uint16_t status) const;

  // --- PDEV and surface ------------------------------------------------------------------------
  // Merges the DEVMODE, builds the job group and fills GDIINFO and DEVINFO: 1, or 0 when the
  // printer has no text capabilities (112), no medium for the paper, no positive resolution or no
  // palette.
  virtual std::int32_t EnablePDEV(vel::PdevBlock* block,
                                  DEVMODEW* pdm,
                                  LPWSTR log_address,
                                  ULONG patterns,
                                  HSURF* pattern_surfaces,
                                  ULONG caps_size,
                                  ULONG* caps,
                                  ULONG devinfo_size,
                                  DEVINFO* devinfo,
                                  HDEV hdev,
                                  LPWSTR device_name,
                                  HANDLE driver);
  virtual void CompletePDEV(HDEV hdev);
  virtual void DisablePDEV();
  // This (old) device and `fresh` (the new one) exchange their settings, surface, hdev and PDEV
  // blocks, so that the engine's new PDEV leads to this device, which keeps its document. FALSE
  // with both devices as they were when a step fails.
  virtual BOOL ResetPDEV(GDeviceNT40* fresh);
  virtual HSURF EnableSurface();
  virtual void DisableSurface();

  // --- Document and page -----------------------------------------------------------------------
  virtual BOOL StartDoc(LPWSTR document_name, DWORD job_id);
  virtual BOOL StartPage(SURFOBJ* surface);
  virtual BOOL SendPage();
  // With ED_ABORTDOC see AbortDocument. Otherwise an open page is ended first (SendPage), then the
  // document.
  virtual BOOL EndDoc(FLONG flags);
  // The engine's abort: a job abort goes down the chain with the open page, if any, still open,
  // so that the page does not print; the pages already ended stay sent. TRUE outside a document.
  BOOL AbortDocument();
  // DisableSurface and DisablePDEV inside a document abort it first (a DC deleted inside a page
  // or a document).
  void AbortOpenDocument();
  virtual BOOL StartBanding(POINTL* point);
  virtual BOOL NextBand(POINTL* point);
  virtual ULONG Escape(ULONG escape, ULONG in_size, PVOID in, ULONG out_size, PVOID out);

  // --- Drawing ----------------------------------------------------------------------------------
  // Each drawing call makes one graphic with its bundle and sends it. Outside a page (or in the
  // error state) a call draws nothing and answers TRUE. A graphic that fails in the chain makes
  // the status the engine's last error and puts the device into its error state: the path calls
  // then answer -1, the blits FALSE.
  virtual BOOL StrokePath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* brush,
                          POINTL* brush_origin, LINEATTRS* line, MIX mix);
  virtual BOOL FillPath(PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brush_origin,
                        MIX mix, FLONG options);
  virtual BOOL StrokeAndFillPath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                                 BRUSHOBJ* stroke, LINEATTRS* line, BRUSHOBJ* fill,
                                 POINTL* brush_origin, MIX mix, FLONG options);
  // The clip region drawn as a path with the brush, unclipped.
  virtual BOOL Paint(CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brush_origin, MIX mix);
  // The one path-drawing operation of the four calls above. `options` may add a fill mode.
  virtual BOOL DrawPath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* stroke,
                        LINEATTRS* line, BRUSHOBJ* fill, POINTL* brush_origin, MIX mix,
                        FLONG options);
  // Without a source a rectangle over the target with the brush; with one, an image of the
  // source. A source that cannot be converted draws nothing (TRUE). A mask is not applied: the
  // image is drawn unmasked.
  virtual BOOL BitBlt(SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* translation,
                      RECTL* target, POINTL* source_point, POINTL* mask_point, BRUSHOBJ* brush,
                      POINTL* brush_origin, ROP4 rop4);
  // A target whose bottom lies above its top turns the image upside down; one whose right lies
  // left of its left mirrors it left to right.
  virtual BOOL StretchBlt(SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* translation,
                          COLORADJUSTMENT* adjustment, POINTL* halftone_origin, RECTL* target,
                          RECTL* source_rect, POINTL* mask_point, ULONG mode);
  virtual BOOL CopyBits(SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation, RECTL* target,
                        POINTL* source_point);
  // Writes the realized brush record (see winnt/DrawingBridge.h) into the brush's engine memory.
  // Allowed in every state but the error state.
  virtual BOOL RealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                            XLATEOBJ* translation, ULONG hatch);
  // The bundle of a drawing call, filled in this order, each part only when it could be made:
  // the clip; the brush (GNoBrush without a brush or paint); the pen (GNoPen without a stroke
  // brush or line attributes); with line attributes the joint and the cap; the raster operation
  // `rop` (none for vel::draw::kNoRop), 168 whenever the raster-operation override is 168. Null
  // when memory is short for the bundle itself.
  GGraphicBundle* MakeGraphicBundle(CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brush_origin,
                                    BRUSHOBJ* stroke, LINEATTRS* line, std::uint32_t rop);
  // An image of the source (converted with the mirror flags, and reduced to 8 bits with booklet
  // printing) from `source_rect` (of the converted picture) to `target` with the bundle (taken
  // over). A source that cannot be converted draws nothing: TRUE.
  BOOL DrawImage(SURFOBJ* source, XLATEOBJ* translation, GGraphicBundle* bundle,
                 const GRect& source_rect, const GRect& target, bool mirror_vertical,
                 bool mirror_horizontal = false);
  // Sends a blit's graphic: TRUE, or FALSE after the status became the last error and the device
  // entered its error state.
  BOOL SendImage(GCommand* graphic);
  // The raster operation after the override rule.
  std::uint32_t ApplyRopOverride(std::uint32_t rop) const;
  // The scale of cosmetic line styles: ((print quality + y resolution) / 2) / 50 of the document
  // settings' record.
  std::int32_t StyleScale();
  // Booklet printing (279 not 0) is on: deep-colour images are reduced to 8 bits.
  bool BookletPrinting();

  // --- Text ------------------------------------------------------------------------------------
  // One text call becomes one text graphic: the opaque rectangle (when there is one, with the
  // opaque brush), the string in a framework font (with the foreground brush), then each extra
  // rectangle (underline, strike-out; the list ends with an all-zero rectangle; null: none) with
  // the foreground brush. Outside a page: TRUE, nothing drawn. Device fonts (neither raster nor
  // TrueType) are refused with FALSE, so that the engine draws the text; so is a call whose font
  // or string cannot be made. A graphic failing in the chain: the engine's last error, the error
  // state and -1.
  //
  // The framework font of an engine font is made once per device and text encoding selection
  // and kept in the device object cache under the font object's address; each call draws with a
  // copy of it. The font object's consumer record is made at its first text call (by whichever
  // device meets it first) and only read afterwards: the resident-font query runs then.
  virtual BOOL TextOut(STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                       BRUSHOBJ* fore, BRUSHOBJ* opaque_brush, POINTL* brush_origin, MIX mix);
  // The text encoding selection of the string in the font (see winnt/TextEncoding.h).
  std::uint32_t SelectTextEncoding(FONTOBJ* font, STROBJ* string);
  // The framework's description of the engine font under a selection.
  void DescribeFont(GFontFaceRecord& face, FONTOBJ* font, std::uint32_t selection);
  // A new framework font of the engine font: a TrueType font whose file holds the ten tables the
  // back ends need, else a bitmap font; null when memory is short. `truetype_as_bitmaps` not 0
  // makes every font a bitmap font.
  GFont* MakeFont(FONTOBJ* font, std::uint32_t selection, std::uint32_t truetype_as_bitmaps);
  // 1 when the language back end holds a printer font matching the face, else 0. With a record,
  // the character table the back end answers is copied into it (the record being made).
  std::uint32_t QueryResidentFont(const GFontFaceRecord& face, std::int32_t kind, FONTOBJ* font,
                                  GFontConsumerRecord* record = nullptr);
  // Whole degrees 0 to 359 of the font's escapement.
  static std::int32_t EscapementAngle(FONTOBJ* font);
  // The string as a text-string graphic in `font` (taken over); null on failure.
  static GTextStringGraphic* MakeTextStringGraphic(STROBJ* string, GFont* font);
  // Fonts drawn as TrueType go to the printer as bitmaps when not 0 (nothing sets it yet).
  std::uint32_t GetTrueTypeAsBitmaps() const { return truetype_as_bitmaps_; }

  // --- Render device ---------------------------------------------------------------------------
  // Also the page rectangle back to none, and a held page content dropped.
  void ResetJob() override;
  // As the render device sends it, unless the page's content is being held (below): then the
  // graphic is kept for the release, and 0.
  std::uint16_t SendGraphic(GCommand* graphic) override;
  // Sends a pending document start (StartDocument); 0 when none is pending.
  std::uint16_t EnsureDocumentStarted() override;
  std::int32_t IsAborted() override = 0;
  // Spooler forms (16384..17383, results from 16385 up become 16384) through the driver object's
  // forms; every other id from the media pool at the job group's orientation and resolution.
  GMedia* SelectMedia(std::uint16_t paper_id) override;
  std::uint16_t GetErrorState() const { return 0; }
  void Reopen(const GPrinterKey& key) override;

  // --- Driver object ---------------------------------------------------------------------------
  HANDLE GetPrinterHandle() override { return printer_; }
  BOOL SpoolerGetPrinter(HANDLE printer,
                         DWORD level,
                         BYTE* buffer,
                         DWORD size,
                         DWORD* needed) override;
  BOOL SpoolerEnumForms(HANDLE printer,
                        DWORD level,
                        BYTE* buffer,
                        DWORD size,
                        DWORD* needed,
                        DWORD* returned) override;
  BOOL SpoolerGetForm(HANDLE printer,
                      const char16_t* name,
                      DWORD level,
                      BYTE* buffer,
                      DWORD size,
                      DWORD* needed) override;
  BOOL SpoolerAddForm(HANDLE printer, const FORM_INFO_1W& form) override;
  BOOL SpoolerSetForm(HANDLE printer, const char16_t* name, const FORM_INFO_1W& form) override;
  BOOL SpoolerDeleteForm(HANDLE printer, const char16_t* name) override;

  // --- The page watermark under the content ----------------------------------------------------
  // The UI module draws the page watermark on the DC at the page's end, under the raster-operation
  // override 168 (D AND P), which keeps the content visible where the printer mixes raster
  // operations with the page. A back end that paints opaquely (PostScript) would cover the content
  // with it instead. So, for such a back end, a page that gets a watermark by the job's options
  // (group 379: 382 = 0 every page, 1 the first page only; 381 = 0) holds its content from the
  // page start on: graphics and pass-through bytes are kept in order while the override is not
  // 168 (each made unique, so that it holds no memory of the engine's call that drew it), the
  // watermark's graphics go out at once, and the held content follows them when the
  // override is taken away or at the page end, whichever comes first. The content then prints over
  // the watermark. A page that gets no watermark after all sends its content at its end; an
  // aborted page drops it.
  bool HoldsPageContent() const { return holding_; }

  // --- Escapes ---------------------------------------------------------------------------------
  ULONG QueryEscapeSupport(ULONG in_size, const void* in);
  ULONG PassThrough(ULONG in_size, const void* in);
  ULONG RopOverrideEscape(ULONG in_size, const void* in);
  ULONG SetCopyCountEscape(ULONG in_size, const void* in, ULONG out_size, void* out);

  // --- Plain operations ------------------------------------------------------------------------
  // The setting under `key` of the job group (kDocumentBundleSettings to kFurtherSettings first),
  // or null.
  GBaseObject* FindSetting(std::uint32_t key);
  vel::PdevBlock* GetPdevBlock() const { return block_; }
  HDEV GetHdev() const { return hdev_; }
  HSURF GetSurface() const { return surface_; }
  SIZEL GetSurfaceSize() const { return surface_size_; }
  std::int32_t GetPhase() const { return phase_; }
  bool InPage() const { return in_page_; }
  bool BetweenPages() const { return between_pages_; }
  bool Banding() const { return banding_; }
  const RWWString& GetDocumentName() const { return document_name_; }
  const RWWString& GetOutputName() const { return output_name_; }
  DWORD GetJobId() const { return job_id_; }
  std::uint16_t GetRopOverride() const { return rop_override_; }
  SURFOBJ* GetPageSurface() const { return page_surface_; }
  LONG GetBandStep() const { return band_step_; }

 protected:
  void SetPrinterHandle(HANDLE printer) { printer_ = printer; }
  void SetHdev(HDEV hdev) { hdev_ = hdev; }

 private:
  // The job group built afresh from the document settings: 1, or 0 when memory is short.
  std::int32_t RebuildJobGroup();
  // The resolution of the merged settings (322, 323): false when either is not positive.
  bool Resolution(std::int32_t* x, std::int32_t* y);
  // The resolution as Resolution, when the settings' paper (260) also gives a medium at it.
  bool PrintableSettings(std::int32_t* x, std::int32_t* y);
  // Empties the settings area of the document settings' record, so that the settings made from it
  // are the defaults with the record's public fields: 1, or 0 without a record.
  std::int32_t DropRecordSettings();
  bool FillGdiInfo(GDIINFO& info, std::int32_t x, std::int32_t y);
  bool FillDevInfo(DEVINFO& info, std::int32_t y);
  // Whether the page just started gets a watermark that the back end cannot mix under its
  // content.
  bool WatermarkUnderContent();
  // The command (taken over) sent, or kept while the page's content is held: the status, 0 when
  // kept.
  std::uint16_t SendOrHold(GCommand* command);
  // Ends the holding and sends what was held, in order, up to the first command that fails: its
  // status, else 0.
  std::uint16_t ReleaseHeldContent();
  // Ends the holding and drops what was held.
  void DropHeldContent();

  HANDLE printer_ = nullptr;
  vel::PdevBlock* block_ = nullptr;
  HDEV hdev_ = nullptr;
  HSURF surface_ = nullptr;
  SIZEL surface_size_{0, 0};
  SIZEL printable_{0, 0};
  std::int32_t phase_ = kPdevEnabled;
  bool in_page_ = false;
  bool between_pages_ = false;
  bool banding_ = false;
  RWWString document_name_;
  RWWString output_name_;
  DWORD job_id_ = 0;
  SURFOBJ* page_surface_ = nullptr;
  LONG band_x_ = 0;
  LONG band_y_ = 0;
  // The page content held under a coming watermark.
  bool holding_ = false;
  std::vector<GCommandRef> held_;
  LONG band_step_ = 0;
  std::uint16_t rop_override_ = vel::escape::kDefaultRop;
  std::uint32_t truetype_as_bitmaps_ = 0;
  // The bundles' shared page clip, raster operations, fill modes, caps, joints, empty brush and pen.
  vel::BundlePartCache bundle_parts_;
};
