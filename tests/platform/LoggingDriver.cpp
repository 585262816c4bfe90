// A printer driver for the driver host's tests: it hands out the full 23-entry table and writes
// each call to the platform's call log in a canonical text ("drv: ..."), enumerating the paths,
// clips and strings it receives, realizing brushes through BRUSHOBJ_pvGetRbrush and reading
// transforms and source bits. Quiet mode does the same work without logging (benchmarks).
//
// Test conventions: a DEVMODE with dmCopies 2 asks for a banding surface (bands of 3300 rows);
// DrvPaint with mix 0 punts (answers FALSE); escape 0x7001 reads the first point of the last
// stroked path after its call has returned (a fault that poison mode exposes).
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/CallLog.h"
#include "platform/engine/winddi.h"

// Implements a test printer driver whose only exported entry points are DrvEnableDriver,
// DrvDisableDriver and LoggingDriverSetQuiet; DrvEnableDriver hands the engine kTable, and every
// callback routes its text through Log, which adds the "drv: " prefix unless g_quiet is set.
// EnablePDEV allocates a zero-filled Pdev that serves as the DHPDEV for every later call and fills
// the caller's GDIINFO and DEVINFO. EnableSurface then creates the device surface that the drawing
// calls receive, and DisableSurface and DisablePDEV release it. The drawing callbacks share
// helpers that walk paths, clips, brushes, transforms, line attributes, colour tables and surface
// bits through the engine's enumeration calls. g_work gathers path and glyph data in both modes,
// and t_kept_points holds the last path record's points for Escape.
#define VEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr ULONG kTag = 0x76726454;  // "Tdrv"
constexpr LONG kWidth = 5100;
constexpr LONG kHeight = 6600;
constexpr LONG kBandStep = 3300;

std::atomic<bool> g_quiet{false};
// Per thread: LogPath sets this to the point array of the last record that had any points, and
// Escape reads it.
thread_local const POINTFIX* t_kept_points = nullptr;
// Running total of path coordinates and glyph checksums, updated even in quiet mode so the data is
// still read.
std::atomic<unsigned long long> g_work{0};

// Driver state behind the DHPDEV. EngAllocMem zero-fills it, so surface is null and banding false
// until EnablePDEV and EnableSurface set them.
struct Pdev {
  HDEV hdev;
  HSURF surface;
  bool banding;
  // Top row of the current band, reset by StartBanding and advanced by NextBand.
  LONG band_y;
};

bool Quiet() { return g_quiet.load(std::memory_order_relaxed); }

void Log(const std::string& line) {
  if (!Quiet()) {
    vel::platform::LogCall("drv: " + line);
  }
}

std::string N(long long value) { return std::to_string(value); }

// Pads to at least six upper-case hex digits, e.g. 255 gives "0000FF".
std::string Hex(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof text, "%06lX", value);
  return text;
}

std::string Rect(const RECTL& r) {
  return "(" + N(r.left) + "," + N(r.top) + "," + N(r.right) + "," + N(r.bottom) + ")";
}

// Stops at the first zero unit; a null pointer gives an empty string, and any unit of 0x80 or
// above becomes '?'.
std::string Narrow(const WCHAR* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) {
    out += static_cast<char>(*text < 0x80 ? *text : '?');
  }
  return out;
}

// A FIX holds sixteenths, so the whole part is v / 16 and any remainder is shown as a fraction,
// e.g. 40 gives "2+8/16" and 32 gives "2".
std::string Fix(const POINTFIX& p) {
  auto part = [](FIX v) {
    std::string text = N(v / 16);
    if (v % 16 != 0) {
      text += '+';
      text += N((v % 16 + 16) % 16);
      text += "/16";
    }
    return text;
  };
  std::string text = part(p.x);
  text += ',';
  text += part(p.y);
  return text;
}

// Logs one line per PATHDATA record; the do-while also logs the final record, for which
// PATHOBJ_bEnum returns FALSE.
void LogPath(const char* what, PATHOBJ* ppo) {
  if (ppo == nullptr) {
    Log(std::string("  ") + what + " none");
    return;
  }
  PATHOBJ_vEnumStart(ppo);
  PATHDATA data;
  BOOL more;
  do {
    more = PATHOBJ_bEnum(ppo, &data);
    std::string line = std::string("  ") + what + " record flags " + N(data.flags) + ":";
    for (ULONG i = 0; i < data.count; ++i) {
      // Done outside the Quiet check so that quiet runs still touch every point.
      g_work += static_cast<unsigned>(data.pptfx[i].x ^ data.pptfx[i].y);
      if (!Quiet()) {
        line += ' ';
        line += Fix(data.pptfx[i]);
      }
    }
    if (data.count > 0) {
      t_kept_points = data.pptfx;
    }
    Log(line);
  } while (more);
}

// Only DC_COMPLEX clips are enumerated; DC_TRIVIAL and DC_RECT log just the header line with the
// bounds.
void LogClip(CLIPOBJ* pco) {
  if (pco == nullptr) {
    Log("  clip none");
    return;
  }
  Log("  clip complexity " + N(pco->iDComplexity) + " mode " + N(pco->iMode) + " bounds " +
      Rect(pco->rclBounds));
  if (pco->iDComplexity != DC_COMPLEX) {
    return;
  }
  if (pco->iMode == TC_PATHOBJ) {
    PATHOBJ* path = CLIPOBJ_ppoGetPath(pco);
    LogPath("clip path", path);
    // The path returned by CLIPOBJ_ppoGetPath belongs to the caller and has to be released here.
    EngDeletePath(path);
    return;
  }
  ULONG count = CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 100);
  std::string line = "  clip " + N(count) + " rectangles:";
  // 33 ULONGs hold the ENUMRECTS count plus 128 bytes, that is up to eight 16-byte RECTLs per
  // CLIPOBJ_bEnum call; all batches are joined into one log line.
  ULONG buffer[33];
  BOOL more;
  do {
    more = CLIPOBJ_bEnum(pco, sizeof buffer, buffer);
    auto* rects = reinterpret_cast<ENUMRECTS*>(buffer);
    for (ULONG i = 0; i < rects->c; ++i) {
      line += ' ';
      line += Rect(rects->arcl[i]);
    }
  } while (more);
  Log(line);
}

void LogBrush(const char* what, BRUSHOBJ* pbo) {
  if (pbo == nullptr) {
    Log(std::string("  ") + what + " none");
    return;
  }
  // An iSolidColor of 0xFFFFFFFF means a pattern brush, whose realization has to be fetched.
  if (pbo->iSolidColor != 0xFFFFFFFF) {
    Log(std::string("  ") + what + " solid " + Hex(pbo->iSolidColor));
    return;
  }
  // The record read here is the one RealizeBrush builds: hatch, the translations of indices 0 and
  // 1, and the pattern checksum. BRUSHOBJ_pvGetRbrush may call RealizeBrush first if the brush is
  // not yet realized.
  auto* realized = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(pbo));
  if (realized == nullptr) {
    Log(std::string("  ") + what + " not realized");
    return;
  }
  Log(std::string("  ") + what + " realized hatch " + N(realized[0]) + " colours " +
      Hex(realized[1]) + " " + Hex(realized[2]) + " checksum " + N(realized[3]));
}

void LogXform(XFORMOBJ* pxo) {
  if (pxo == nullptr) {
    Log("  xform none");
    return;
  }
  FLOATOBJ_XFORM m;
  // Only the diagonal entries are logged, truncated to integers by FLOATOBJ_GetLong.
  ULONG complexity = XFORMOBJ_iGetFloatObjXform(pxo, &m);
  Log("  xform complexity " + N(complexity) + " m11 " + N(FLOATOBJ_GetLong(&m.eM11)) + " m22 " +
      N(FLOATOBJ_GetLong(&m.eM22)));
}

void LogLine(LINEATTRS* pla) {
  if (pla == nullptr) {
    Log("  line none");
    return;
  }
  // A geometric line's width and style entries are reals (shown truncated), a cosmetic line's
  // integers.
  const bool geometric = (pla->fl & LA_GEOMETRIC) != 0;
  auto value = [geometric](const FLOAT_LONG& entry) -> LONG {
    if (!geometric) {
      return entry.l;
    }
    FLOATOBJ real;
    FLOATOBJ_SetFloat(&real, entry.e);
    return FLOATOBJ_GetLong(&real);
  };
  std::string line = "  line fl " + N(pla->fl) + " join " + N(pla->iJoin) + " cap " +
                     N(pla->iEndCap) + " width " + N(value(pla->elWidth)) + " styles " +
                     N(pla->cstyle);
  // Each style entry goes through the same geometric or cosmetic reading as the width.
  for (ULONG i = 0; i < pla->cstyle; ++i) {
    line += ' ';
    line += N(value(pla->pstyle[i]));
  }
  Log(line);
}

// The sum of a surface's bytes, row by row through pvScan0 and lDelta.
unsigned long Checksum(SURFOBJ* pso) {
  unsigned long sum = 0;
  if (pso == nullptr || pso->pvBits == nullptr) {
    return 0;
  }
  // RLE bits have no fixed row stride, so they are summed flat over cjBits bytes.
  if (pso->iBitmapFormat == BMF_4RLE || pso->iBitmapFormat == BMF_8RLE) {
    for (ULONG i = 0; i < pso->cjBits; ++i) {
      sum += static_cast<BYTE*>(pso->pvBits)[i];
    }
    return sum;
  }
  // Each row counts |lDelta| bytes, padding included, weighted by its row number plus one so that
  // row order affects the sum. For example, rows summing to 5 and 3 give 5*1 + 3*2 = 11. Stepping
  // from pvScan0 by the signed lDelta also walks bottom-up surfaces in scan order.
  LONG stride = pso->lDelta < 0 ? -pso->lDelta : pso->lDelta;
  for (LONG y = 0; y < pso->sizlBitmap.cy; ++y) {
    const BYTE* row = static_cast<BYTE*>(pso->pvScan0) + static_cast<std::ptrdiff_t>(y) * pso->lDelta;
    for (LONG i = 0; i < stride; ++i) {
      sum += row[i] * static_cast<unsigned long>(y + 1);
    }
  }
  return sum;
}

std::string Surface(SURFOBJ* pso) {
  if (pso == nullptr) {
    return "none";
  }
  return "type " + N(pso->iType) + " format " + N(pso->iBitmapFormat) + " " +
         N(pso->sizlBitmap.cx) + "x" + N(pso->sizlBitmap.cy) +
         ((pso->fjBitmap & BMF_TOPDOWN) != 0 ? " top-down" : " bottom-up") + " checksum " +
         N(static_cast<long long>(Checksum(pso)));
}

void LogXlate(XLATEOBJ* pxlo) {
  if (pxlo == nullptr) {
    Log("  xlate none");
    return;
  }
  // With no direct table, XLATEOBJ_piVector supplies one; a zero cEntries or a null table logs no
  // entries.
  ULONG* table = pxlo->pulXlate != nullptr ? pxlo->pulXlate : XLATEOBJ_piVector(pxlo);
  std::string line = "  xlate " + N(pxlo->iSrcType) + "->" + N(pxlo->iDstType) +
                     (pxlo->pulXlate == nullptr ? " (vector)" : "") + ":";
  for (ULONG i = 0; i < pxlo->cEntries && table != nullptr; ++i) {
    line += ' ';
    line += Hex(table[i]);
  }
  Log(line);
}

Pdev* PdevOf(SURFOBJ* pso) {
  return pso == nullptr ? nullptr : reinterpret_cast<Pdev*>(pso->dhpdev);
}

// --- The DDI functions ------------------------------------------------------------------------

DHPDEV EnablePDEV(DEVMODEW* pdm, LPWSTR port, ULONG cPat, HSURF* patterns, ULONG cjCaps,
                  ULONG* caps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR device,
                  HANDLE) {
  auto* gdi = reinterpret_cast<GDIINFO*>(caps);
  // Logs whether both the GDIINFO and the DEVINFO still hold 0xA5A5A5A5 on entry.
  bool untouched = gdi->ulVRefresh == 0xA5A5A5A5 && pdi->cFonts == 0xA5A5A5A5;
  Log("DrvEnablePDEV(port " + Narrow(port) + ", device " + Narrow(device) + ", copies " +
      N(pdm != nullptr ? pdm->dmCopies : -1) + ", patterns " + N(cPat) + ", caps " + N(cjCaps) +
      ", devinfo " + N(cjDevInfo) + ", marker " + (untouched ? "seen" : "lost") + ")");
  auto* pdev = static_cast<Pdev*>(EngAllocMem(FL_ZERO_MEMORY, sizeof(Pdev), kTag));
  if (pdev == nullptr) {
    return nullptr;
  }
  // Test convention: two copies select a banding surface, which EnableSurface marks.
  pdev->banding = pdm != nullptr && pdm->dmCopies == 2;
  // No standard patterns are supplied; every slot the engine offers is nulled.
  for (ULONG i = 0; i < cPat; ++i) {
    patterns[i] = nullptr;
  }
  gdi->ulVersion = 0x401;
  gdi->ulTechnology = DT_RASPRINTER;
  gdi->ulHorzRes = kWidth;
  gdi->ulVertRes = kHeight;
  // With the default 600 dpi on both axes, the margin below is (100, 50).
  gdi->ulLogPixelsX = 600;
  gdi->ulLogPixelsY = 600;
  // A resolution asked for in the DEVMODE is taken as it is, so job players can test units.
  if (pdm != nullptr && (pdm->dmFields & DM_PRINTQUALITY) != 0 && pdm->dmPrintQuality > 0) {
    gdi->ulLogPixelsX = static_cast<ULONG>(pdm->dmPrintQuality);
    gdi->ulLogPixelsY = (pdm->dmFields & DM_YRESOLUTION) != 0 && pdm->dmYResolution > 0
                            ? static_cast<ULONG>(pdm->dmYResolution)
                            : gdi->ulLogPixelsX;
  }
  // The paper's unprintable margin: a sixth of an inch across, a twelfth down.
  gdi->ptlPhysOffset = POINTL{static_cast<LONG>(gdi->ulLogPixelsX / 6),
                              static_cast<LONG>(gdi->ulLogPixelsY / 12)};
  pdi->flGraphicsCaps = GCAPS_BEZIERS | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL;
  pdi->cFonts = 0;
  pdi->iDitherFormat = BMF_24BPP;
  // The default palette is PAL_RGB with no entries, matching the 24bpp dither format.
  pdi->hpalDefault = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  pdev->hdev = hdev;
  return reinterpret_cast<DHPDEV>(pdev);
}

void CompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
  // Checks that the hdev stored by EnablePDEV matches the one the engine completes with.
  Log(std::string("DrvCompletePDEV(") + (pdev->hdev == hdev ? "same hdev" : "other hdev") + ")");
}

void DisablePDEV(DHPDEV dhpdev) {
  Log("DrvDisablePDEV");
  // Frees the Pdev allocated in EnablePDEV; a later call with this DHPDEV would use freed memory.
  EngFreeMem(dhpdev);
}

HSURF EnableSurface(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
  Log(std::string("DrvEnableSurface") + (pdev->banding ? " (banding)" : ""));
  // The Pdev doubles as the DHSURF, and the surface is always 5100x6600 at 24bpp whatever
  // resolution EnablePDEV reported.
  HSURF surface =
      EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), SIZEL{kWidth, kHeight}, BMF_24BPP);
  if (surface == nullptr) {
    return nullptr;
  }
  // Only these seven drawing calls are hooked, so the engine sends the driver only these calls for
  // this surface.
  EngAssociateSurface(surface, pdev->hdev,
                      HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH |
                          HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_COPYBITS);
  if (pdev->banding) {
    EngMarkBandingSurface(surface);
  }
  // Kept so that DisableSurface can delete it; DisableSurface nulls it so a repeated call deletes
  // nothing.
  pdev->surface = surface;
  return surface;
}

void DisableSurface(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
  Log("DrvDisableSurface");
  if (pdev->surface != nullptr) {
    EngDeleteSurface(pdev->surface);
    pdev->surface = nullptr;
  }
}

BOOL ResetPDEV(DHPDEV old_pdev, DHPDEV new_pdev) {
  Log(std::string("DrvResetPDEV(") + (old_pdev != new_pdev ? "two PDEVs" : "one PDEV") + ")");
  return TRUE;
}

BOOL StartDoc(SURFOBJ* pso, LPWSTR name, DWORD job) {
  Log("DrvStartDoc(" + Narrow(name) + ", job " + N(job) + ", surface " +
      (pso != nullptr && pso->iType == STYPE_DEVICE ? "device" : "other") + ")");
  return TRUE;
}

BOOL EndDoc(SURFOBJ*, FLONG fl) {
  Log("DrvEndDoc(" + N(fl) + ")");
  return TRUE;
}

BOOL StartPage(SURFOBJ* pso) {
  Log(std::string("DrvStartPage(abort ") + (EngCheckAbort(pso) ? "set" : "clear") + ")");
  return TRUE;
}

BOOL SendPage(SURFOBJ*) {
  Log("DrvSendPage");
  return TRUE;
}

// Dereferences the surface's Pdev without a null check, so it needs a surface from EnableSurface.
BOOL StartBanding(SURFOBJ* pso, POINTL* pptl) {
  PdevOf(pso)->band_y = 0;
  *pptl = POINTL{0, 0};
  Log("DrvStartBanding -> (0,0)");
  return TRUE;
}

BOOL NextBand(SURFOBJ* pso, POINTL* pptl) {
  Pdev* pdev = PdevOf(pso);
  // With 3300-row bands on 6600 rows: StartBanding gives (0,0), the first NextBand gives (0,3300),
  // and the next reaches 6600, which is not below kHeight, so it answers (-1,-1) to end the page.
  pdev->band_y += kBandStep;
  *pptl = pdev->band_y < kHeight ? POINTL{0, pdev->band_y} : POINTL{-1, -1};
  Log("DrvNextBand -> (" + N(pptl->x) + "," + N(pptl->y) + ")");
  return TRUE;
}

BOOL RealizeBrush(BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* pxlo,
                  ULONG hatch) {
  Log("DrvRealizeBrush(hatch " + N(hatch) + ", target " +
      (target != nullptr && target->iType == STYPE_DEVICE ? "device" : "other") + ", pattern " +
      Surface(pattern) + ")");
  LogXlate(pxlo);
  // 16 bytes hold the four ULONGs that LogBrush reads back.
  auto* record = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, 16));
  if (record == nullptr) {
    return FALSE;
  }
  record[0] = hatch;
  // Records which device colours the pattern's indices 0 and 1 translate to.
  record[1] = XLATEOBJ_iXlate(pxlo, 0);
  record[2] = XLATEOBJ_iXlate(pxlo, 1);
  record[3] = static_cast<ULONG>(Checksum(pattern));
  return TRUE;
}

BOOL StrokePath(SURFOBJ*, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                POINTL* org, LINEATTRS* pla, MIX mix) {
  Log("DrvStrokePath(mix " + N(mix) + ", brush origin " + N(org->x) + "," + N(org->y) + ")");
  LogPath("path", ppo);
  LogClip(pco);
  LogXform(pxo);
  LogBrush("brush", pbo);
  LogLine(pla);
  return TRUE;
}

BOOL FillPath(SURFOBJ*, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix,
              FLONG options) {
  Log("DrvFillPath(mix " + N(mix) + ", options " + N(options) + ")");
  LogPath("path", ppo);
  LogClip(pco);
  LogBrush("brush", pbo);
  return TRUE;
}

BOOL StrokeAndFillPath(SURFOBJ*, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* stroke,
                       LINEATTRS* pla, BRUSHOBJ* fill, POINTL*, MIX mix, FLONG options) {
  Log("DrvStrokeAndFillPath(mix " + N(mix) + ", options " + N(options) + ")");
  LogPath("path", ppo);
  LogClip(pco);
  LogXform(pxo);
  LogBrush("stroke", stroke);
  LogLine(pla);
  LogBrush("fill", fill);
  return TRUE;
}

BOOL Paint(SURFOBJ*, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix) {
  Log("DrvPaint(mix " + N(mix) + ")");
  LogClip(pco);
  LogBrush("brush", pbo);
  // Test convention: mix 0 is refused, any other mix reported as drawn.
  return mix == 0 ? FALSE : TRUE;
}

BOOL BitBlt(SURFOBJ*, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* target,
            POINTL* from, POINTL*, BRUSHOBJ* pbo, POINTL*, ROP4 rop4) {
  // The source point is shown only when one is given; the mask only when present.
  Log("DrvBitBlt(rop " + Hex(rop4) + ", target " + Rect(*target) + ", source " + Surface(src) +
      (from != nullptr ? " from " + N(from->x) + "," + N(from->y) : std::string()) +
      (mask != nullptr ? ", mask " + Surface(mask) : std::string()) + ")");
  LogClip(pco);
  LogXlate(pxlo);
  LogBrush("brush", pbo);
  return TRUE;
}

BOOL CopyBits(SURFOBJ*, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* target, POINTL*) {
  Log("DrvCopyBits(target " + Rect(*target) + ", source " + Surface(src) + ")");
  LogClip(pco);
  LogXlate(pxlo);
  return TRUE;
}

BOOL StretchBlt(SURFOBJ*, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                COLORADJUSTMENT*, POINTL*, RECTL* target, RECTL* from, POINTL*, ULONG mode) {
  Log("DrvStretchBlt(mode " + N(mode) + ", target " + Rect(*target) + ", from " + Rect(*from) +
      ", source " + Surface(src) +
      (mask != nullptr ? ", mask " + Surface(mask) : std::string()) + ")");
  LogClip(pco);
  LogXlate(pxlo);
  return TRUE;
}

void LogFont(FONTOBJ* pfo) {
  IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  FLOATOBJ_XFORM m;
  XFORMOBJ_iGetFloatObjXform(FONTOBJ_pxoGetXform(pfo), &m);
  // Scales a matrix entry by 1000 and truncates, e.g. 0.5 is shown as 500.
  auto milli = [](FLOATOBJ value) {
    FLOATOBJ thousand;
    FLOATOBJ_SetLong(&thousand, 1000);
    FLOATOBJ_Mul(&value, &thousand);
    return N(FLOATOBJ_GetLong(&value));
  };
  ULONG size = 0;
  // Only the reported size is used: any nonzero size is logged as "file yes".
  FONTOBJ_pvTrueTypeFontFile(pfo, &size);
  Log("  font type " + N(pfo->flFontType) + " family " +
      Narrow(reinterpret_cast<const WCHAR*>(reinterpret_cast<BYTE*>(ifi) +
                                            ifi->dpwszFamilyName)) +
      " units " + N(ifi->fwdUnitsPerEm) + " weight " + N(ifi->usWinWeight) + " charset " +
      N(ifi->jWinCharSet) + " xform " + milli(m.eM11) + " " + milli(m.eM12) + " " +
      milli(m.eM21) + " " + milli(m.eM22) + " file " + (size > 0 ? "yes" : "no"));
}

void LogGlyph(FONTOBJ* pfo, const GLYPHPOS& position) {
  HGLYPH glyph = position.hg;
  PVOID bits = nullptr;
  // Asks for one glyph's bits; any other count is logged as a glyph without bits.
  if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &glyph, &bits) != 1) {
    Log("  glyph " + N(glyph) + " has no bits");
    return;
  }
  auto* glyph_bits = static_cast<GLYPHBITS*>(bits);
  // Glyph rows are 1 bit per pixel padded to whole bytes, e.g. cx 10 gives 2 bytes per row.
  LONG row = (glyph_bits->sizlBitmap.cx + 7) / 8;
  unsigned long sum = 0;
  for (LONG i = 0; i < row * glyph_bits->sizlBitmap.cy; ++i) {
    // Each byte is weighted by its position plus one, so moved bits change the checksum.
    sum += glyph_bits->aj[i] * static_cast<unsigned long>(i + 1);
  }
  g_work += sum;
  Log("  glyph " + N(glyph) + " at " + N(position.ptl.x) + "," + N(position.ptl.y) + ": " +
      N(glyph_bits->sizlBitmap.cx) + "x" + N(glyph_bits->sizlBitmap.cy) + " origin " +
      N(glyph_bits->ptlOrigin.x) + "," + N(glyph_bits->ptlOrigin.y) + " checksum " +
      N(static_cast<long long>(sum)));
}

BOOL TextOut(SURFOBJ*, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* extra, RECTL* opaque,
             BRUSHOBJ* fore, BRUSHOBJ* opaque_brush, POINTL*, MIX mix) {
  Log("DrvTextOut(mix " + N(mix) + ", glyphs " + N(pstro->cGlyphs) + ", accel " +
      Hex(pstro->flAccel) + ", increment " + N(pstro->ulCharInc) + ", code page " +
      N(STROBJ_dwGetCodePage(pstro)) + ", text " +
      (pstro->pwszOrg != nullptr
           ? Narrow(std::u16string(pstro->pwszOrg, pstro->cGlyphs).c_str())
           : std::string("(glyph indices)")) +
      ", positions " + (pstro->pgp != nullptr ? "given" : "enumerated") + ")");
  LogFont(pfo);
  // Device fonts are refused after the font is logged, so the refusal line follows the font line.
  if ((pfo->flFontType & FO_TYPE_DEVICE) != 0) {
    Log("  refused: a device font");
    return FALSE;
  }
  // Drivers enumerate even when pgp is given: the engine may hand the glyphs out in batches.
  STROBJ_vEnumStart(pstro);
  ULONG count = 0;
  GLYPHPOS* positions = nullptr;
  BOOL more;
  do {
    more = STROBJ_bEnum(pstro, &count, &positions);
    // DDI_ERROR stops the walk with FALSE; the loop continues only while STROBJ_bEnum answers
    // exactly TRUE.
    if (more == static_cast<BOOL>(DDI_ERROR)) {
      Log("  enumeration failed");
      return FALSE;
    }
    for (ULONG i = 0; i < count; ++i) {
      LogGlyph(pfo, positions[i]);
    }
  } while (more == TRUE);
  LogClip(pco);
  LogBrush("fore", fore);
  // The extra rectangles form a list that ends at the first all-zero rectangle.
  for (RECTL* r = extra; r != nullptr && (r->left | r->top | r->right | r->bottom) != 0; ++r) {
    Log("  extra " + Rect(*r));
  }
  // The opaque brush is logged only when an opaque rectangle is given.
  if (opaque != nullptr) {
    Log("  opaque " + Rect(*opaque));
    LogBrush("opaque brush", opaque_brush);
  }
  return TRUE;
}

void DestroyFont(FONTOBJ*) { Log("DrvDestroyFont"); }

ULONG Escape(SURFOBJ*, ULONG escape, ULONG cj_in, PVOID pv_in, ULONG cj_out, PVOID pv_out) {
  if (escape == 0x7001 && t_kept_points != nullptr) {
    // Reads engine memory of a call that has returned: the fault under test.
    return static_cast<ULONG>(t_kept_points->x);
  }
  // Every other escape is logged, and its return value is the input size.
  Log("DrvEscape(" + N(escape) + ", in " + N(cj_in) + ", out " + N(cj_out) + ")");
  // SETCOPYCOUNT grants the count asked for.
  if (escape == 17 && cj_in == 4 && cj_out == 4 && pv_in != nullptr && pv_out != nullptr) {
    std::memcpy(pv_out, pv_in, 4);
  }
  return cj_in;
}

template <typename F>
PFN P(F f) {
  return reinterpret_cast<PFN>(f);
}

// DrvEnableDriver reports all 23 entries; the order does not matter because each one carries its
// INDEX_ value.
const DRVFN kTable[] = {
    {INDEX_DrvEnablePDEV, P(EnablePDEV)},
    {INDEX_DrvResetPDEV, P(ResetPDEV)},
    {INDEX_DrvCompletePDEV, P(CompletePDEV)},
    {INDEX_DrvDisablePDEV, P(DisablePDEV)},
    {INDEX_DrvEnableSurface, P(EnableSurface)},
    {INDEX_DrvDisableSurface, P(DisableSurface)},
    {INDEX_DrvStartDoc, P(StartDoc)},
    {INDEX_DrvEndDoc, P(EndDoc)},
    {INDEX_DrvStartPage, P(StartPage)},
    {INDEX_DrvSendPage, P(SendPage)},
    {INDEX_DrvRealizeBrush, P(RealizeBrush)},
    {INDEX_DrvStrokePath, P(StrokePath)},
    {INDEX_DrvFillPath, P(FillPath)},
    {INDEX_DrvStrokeAndFillPath, P(StrokeAndFillPath)},
    {INDEX_DrvPaint, P(Paint)},
    {INDEX_DrvBitBlt, P(BitBlt)},
    {INDEX_DrvStretchBlt, P(StretchBlt)},
    {INDEX_DrvCopyBits, P(CopyBits)},
    {INDEX_DrvTextOut, P(TextOut)},
    {INDEX_DrvDestroyFont, P(DestroyFont)},
    {INDEX_DrvEscape, P(Escape)},
    {INDEX_DrvStartBanding, P(StartBanding)},
    {INDEX_DrvNextBand, P(NextBand)},
};

}  // namespace

VEL_EXPORT BOOL DrvEnableDriver(ULONG version, ULONG cj, DRVENABLEDATA* ded) {
  Log("DrvEnableDriver(" + Hex(version) + ", " + N(cj) + ")");
  // Refuses an engine older than NT4, an output buffer under 12 bytes, or a null one.
  if (version < DDI_DRIVER_VERSION_NT4 || cj < 12 || ded == nullptr) {
    return FALSE;
  }
  ded->iDriverVersion = DDI_DRIVER_VERSION_NT4;
  ded->c = sizeof kTable / sizeof kTable[0];
  ded->pdrvfn = const_cast<DRVFN*>(kTable);
  return TRUE;
}

VEL_EXPORT void DrvDisableDriver() { Log("DrvDisableDriver"); }

// Switches logging off or on for all threads; the callbacks read the flag on every call.
VEL_EXPORT void LoggingDriverSetQuiet(bool quiet) { g_quiet = quiet; }
