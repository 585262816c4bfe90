// Stand-in engine surfaces: device surfaces (no bits), engine bitmaps with their lock ledger,
// palettes, the run-length decoding of EngCopyBits and the abort flag.
#include <cstring>
#include <new>
#include <string>

#include "platform/CallLog.h"
#include "platform/engine/EngineLedger.h"
#include "platform/engine/EngineObjects.h"

using vel::platform::LogCall;
using vel::platform::ShouldFail;
namespace detail = vel::platform::engine::detail;

// Engine record behind an HPALETTE handle: the handle is this object's address. `colors` is a copy
// of the caller's array, and `generation` is the ledger stamp that EngDeletePalette hands back to
// CountDeleted.
struct HPALETTE__ {
  ULONG mode = 0;
  std::vector<ULONG> colors;
  std::uint32_t generation = 0;
};

namespace vel::platform::engine {

// Row size in bytes, padded to a 32-bit boundary. `kBits` is indexed by the BMF_ format number,
// and the two RLE formats count as 4 and 8 bits. For example, BMF_24BPP with width 5 gives
// (5*24+31)/32 = 4 words, so 16 bytes, and BMF_8BPP with width 3 gives 4 bytes. The product is
// taken in 64 bits so a wide bitmap cannot overflow before the division.
ULONG BitmapStride(ULONG format, LONG width) {
  static constexpr ULONG kBits[] = {0, 1, 4, 8, 16, 24, 32, 4, 8};
  // Format 0, formats past BMF_8RLE (JPEG, PNG) and non-positive widths give 0, which has no row
  // layout.
  if (format == 0 || format > BMF_8RLE || width <= 0) {
    return 0;
  }
  return static_cast<ULONG>(((static_cast<std::uint64_t>(width) * kBits[format] + 31) / 32) * 4);
}

namespace detail {
namespace {

constexpr ULONG kBitmapTag = 0x706D6245;  // "Ebmp"
// Source of SURFOBJ.iUniq. It starts at 1 and each new surface takes the next value. Only
// uniqueness matters, so relaxed ordering is enough.
std::atomic<ULONG> g_uniq{1};

// Allocates a Surface whose handle is its own address, so SurfaceOf can cast the handle straight
// back. The ledger generation is kept on the surface so that deletion is matched to its creation.
// Returns null if allocation fails, and nothing is counted then.
HSURF NewSurface(ULONG format, SIZEL size, USHORT type) {
  auto* surface = new (std::nothrow) Surface;
  if (surface == nullptr) {
    return nullptr;
  }
  surface->so.hsurf = reinterpret_cast<HSURF>(surface);
  surface->so.sizlBitmap = size;
  surface->so.iBitmapFormat = format;
  surface->so.iType = type;
  surface->so.iUniq = g_uniq.fetch_add(1, std::memory_order_relaxed);
  surface->generation = CountCreated(Kind::kSurface);
  return surface->so.hsurf;
}

// Points the surface at its bits: rows of `stride` bytes, top-down or bottom-up.
void SetBits(SURFOBJ& so, PVOID bits, ULONG stride, bool top_down, ULONG format) {
  so.pvBits = bits;
  // Compressed formats have no rows: the scan start is the data itself and the delta is 0. cjBits
  // is left for the caller to set, as MakeBitmapSurface does.
  if (format == BMF_4RLE || format == BMF_8RLE || format == BMF_JPEG) {
    so.pvScan0 = bits;
    so.lDelta = 0;
    return;
  }
  so.cjBits = stride * static_cast<ULONG>(so.sizlBitmap.cy);
  so.fjBitmap = top_down ? BMF_TOPDOWN : 0;
  if (top_down) {
    so.pvScan0 = bits;
    so.lDelta = static_cast<LONG>(stride);
  } else {
    // In a bottom-up bitmap the top row is last in memory, so pvScan0 points at the last row and
    // the delta is negative. For example, stride 4 and height 3 give pvScan0 = bits+8 and lDelta
    // -4.
    so.pvScan0 = static_cast<BYTE*>(bits) + static_cast<std::size_t>(stride) *
                                                static_cast<std::size_t>(so.sizlBitmap.cy - 1);
    so.lDelta = -static_cast<LONG>(stride);
  }
}

}  // namespace

// Valid only for handles made by NewSurface, because the handle is the Surface's address.
Surface* SurfaceOf(HSURF hsurf) { return reinterpret_cast<Surface*>(hsurf); }

// Relies on the SURFOBJ being the first member of Surface, so its address is the Surface's
// address.
Surface* SurfaceOf(SURFOBJ* pso) { return reinterpret_cast<Surface*>(pso); }

// Without `copy_bits`, the surface points into `spec.bits`, which must outlive it. If the copy's
// allocation fails, it falls back to the caller's bits and `engine_bits` stays false, so
// EngDeleteSurface will not free them.
HSURF MakeBitmapSurface(const BitmapSpec& spec, bool copy_bits) {
  HSURF hsurf = NewSurface(spec.format, SIZEL{spec.width, spec.height}, STYPE_BITMAP);
  if (hsurf == nullptr) {
    return nullptr;
  }
  Surface* surface = SurfaceOf(hsurf);
  auto bytes = static_cast<ULONG>(spec.bits.size());
  PVOID bits = const_cast<BYTE*>(spec.bits.data());
  if (copy_bits && bytes > 0) {
    bits = EngAllocMem(0, bytes, kBitmapTag);
    if (bits != nullptr) {
      std::memcpy(bits, spec.bits.data(), bytes);
      surface->engine_bits = true;
    }
  }
  SetBits(surface->so, bits, BitmapStride(spec.format, spec.width), spec.top_down, spec.format);
  // SetBits skipped cjBits and fjBitmap for compressed data. The byte count bounds RleDecoder, and
  // the top-down flag decides which row the encoding starts on.
  if (spec.format == BMF_4RLE || spec.format == BMF_8RLE || spec.format == BMF_JPEG) {
    surface->so.cjBits = bytes;
    surface->so.fjBitmap = spec.top_down ? BMF_TOPDOWN : 0;
  }
  return hsurf;
}

}  // namespace detail
}  // namespace vel::platform::engine

using vel::platform::engine::BitmapStride;
using detail::Surface;
using detail::SurfaceOf;

// A device surface has no bits; drawing on it goes through the driver's `dhsurf`. A forced failure
// from ShouldFail returns null before anything is made.
HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  if (ShouldFail("EngCreateDeviceSurface")) {
    LogCall("EngCreateDeviceSurface = 0 (forced)");
    return nullptr;
  }
  HSURF hsurf = detail::NewSurface(iFormatCompat, sizl, STYPE_DEVICE);
  if (hsurf != nullptr) {
    SurfaceOf(hsurf)->so.dhsurf = dhsurf;
  }
  LogCall("EngCreateDeviceSurface(" + std::to_string(sizl.cx) + " x " + std::to_string(sizl.cy) +
          ", format " + std::to_string(iFormatCompat) + ")");
  return hsurf;
}

// The driver's PDEV comes from what the host recorded for `hdev`, so it is null if the host set
// none before this call. The hook flags are stored for the engine's callers to consult.
BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  if (ShouldFail("EngAssociateSurface") || hsurf == nullptr) {
    LogCall("EngAssociateSurface = FALSE");
    return FALSE;
  }
  Surface* surface = SurfaceOf(hsurf);
  surface->so.hdev = hdev;
  surface->so.dhpdev = vel::platform::engine::detail::DevicePdev(hdev);
  surface->hooks = flHooks;
  LogCall("EngAssociateSurface(hooks " + detail::Hex(flHooks) + ")");
  return TRUE;
}

BOOL EngMarkBandingSurface(HSURF hsurf) {
  if (ShouldFail("EngMarkBandingSurface") || hsurf == nullptr) {
    LogCall("EngMarkBandingSurface = FALSE");
    return FALSE;
  }
  SurfaceOf(hsurf)->banding = true;
  LogCall("EngMarkBandingSurface");
  return TRUE;
}

// A locked surface is still deleted; the mismatch is only recorded as a problem. Bits are freed
// only when the engine allocated them, and in poison mode they are overwritten first.
// Caller-supplied bits are never touched.
BOOL EngDeleteSurface(HSURF hsurf) {
  if (ShouldFail("EngDeleteSurface") || hsurf == nullptr) {
    LogCall("EngDeleteSurface = FALSE");
    return FALSE;
  }
  Surface* surface = SurfaceOf(hsurf);
  if (surface->locks.load() != 0) {
    detail::AddProblem("EngDeleteSurface of a locked surface");
  }
  if (surface->engine_bits) {
    if (detail::Poison() && surface->so.cjBits > 0) {
      std::memset(surface->so.pvBits, detail::kPoisonByte, surface->so.cjBits);
    }
    EngFreeMem(surface->so.pvBits);
  }
  detail::CountDeleted(detail::Kind::kSurface, surface->generation);
  if (surface->so.iType == STYPE_DEVICE) {
    LogCall("EngDeleteSurface(device)");
  } else if (detail::FullLogging()) {
    LogCall("EngDeleteSurface(bitmap)");
  }
  delete surface;
  return TRUE;
}

// Only the magnitude of `lWidth` is used as the stride, with 0 meaning the computed one; row order
// comes from BMF_TOPDOWN in `fl`. Negating through int64 keeps the most negative LONG from
// overflowing.
HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  if (ShouldFail("EngCreateBitmap") || sizl.cx <= 0 || sizl.cy <= 0 || iFormat == 0 ||
      iFormat > BMF_8RLE) {
    LogCall("EngCreateBitmap = 0");
    return nullptr;
  }
  ULONG stride = static_cast<ULONG>(lWidth < 0 ? -static_cast<std::int64_t>(lWidth) : lWidth);
  if (stride == 0) {
    stride = BitmapStride(iFormat, sizl.cx);
  }
  std::uint64_t bytes = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(sizl.cy);
  // The total must fit EngAllocMem's ULONG size. For example, stride 4 and height 3 give 12 bytes,
  // which passes.
  if (bytes > 0x7FFFFFFF) {
    LogCall("EngCreateBitmap = 0 (too large)");
    return nullptr;
  }
  HSURF hsurf = detail::NewSurface(iFormat, sizl, STYPE_BITMAP);
  if (hsurf == nullptr) {
    return nullptr;
  }
  Surface* surface = SurfaceOf(hsurf);
  // Engine-allocated bits start zeroed. If that allocation fails, the surface is deleted again
  // with a matching CountDeleted, so the ledger stays balanced.
  if (pvBits == nullptr) {
    pvBits = EngAllocMem(FL_ZERO_MEMORY, static_cast<ULONG>(bytes), detail::kBitmapTag);
    if (pvBits == nullptr) {
      detail::CountDeleted(detail::Kind::kSurface, surface->generation);
      delete surface;
      LogCall("EngCreateBitmap = 0 (no memory)");
      return nullptr;
    }
    surface->engine_bits = true;
  }
  detail::SetBits(surface->so, pvBits, stride, (fl & BMF_TOPDOWN) != 0, iFormat);
  if (detail::FullLogging()) {
    LogCall("EngCreateBitmap(" + std::to_string(sizl.cx) + " x " + std::to_string(sizl.cy) +
            ", stride " + std::to_string(stride) + ", format " + std::to_string(iFormat) + ")");
  }
  // The HBITMAP is the same address as the HSURF, so it can be used wherever a surface handle is
  // expected.
  return reinterpret_cast<HBITMAP>(hsurf);
}

// Each lock is also a ledger entry, so a lock that is never released shows up as a leak. The
// returned SURFOBJ is the one inside the Surface.
SURFOBJ* EngLockSurface(HSURF hsurf) {
  if (ShouldFail("EngLockSurface") || hsurf == nullptr) {
    LogCall("EngLockSurface = null");
    return nullptr;
  }
  Surface* surface = SurfaceOf(hsurf);
  surface->locks.fetch_add(1);
  detail::CountCreated(detail::Kind::kSurfaceLock);
  return &surface->so;
}

void EngUnlockSurface(SURFOBJ* pso) {
  if (pso == nullptr) {
    return;
  }
  Surface* surface = SurfaceOf(pso);
  // fetch_sub returns the previous count; 0 or less means there was no lock. The decrement is
  // undone so the count never stays negative.
  if (surface->locks.fetch_sub(1) <= 0) {
    surface->locks.fetch_add(1);
    detail::AddProblem("EngUnlockSurface of a surface that is not locked");
    return;
  }
  // Locks carry no generation of their own, so the current one is used.
  detail::CountDeleted(detail::Kind::kSurfaceLock, detail::Generation());
}

// Only surfaces given an abort flag by the host can report an abort. Null and flagless surfaces
// answer FALSE.
BOOL EngCheckAbort(SURFOBJ* pso) {
  if (pso == nullptr) {
    return FALSE;
  }
  const std::atomic<bool>* abort = SurfaceOf(pso)->abort;
  return abort != nullptr && abort->load() ? TRUE : FALSE;
}

// The colours are copied, so the caller's array may go after the call. A null array leaves
// `colors` empty whatever `cColors` says. The three flag arguments are not used.
HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG, FLONG, FLONG) {
  if (ShouldFail("EngCreatePalette")) {
    LogCall("EngCreatePalette = 0 (forced)");
    return nullptr;
  }
  auto* palette = new (std::nothrow) HPALETTE__;
  if (palette == nullptr) {
    return nullptr;
  }
  palette->mode = iMode;
  if (pulColors != nullptr) {
    palette->colors.assign(pulColors, pulColors + cColors);
  }
  palette->generation = detail::CountCreated(detail::Kind::kPalette);
  LogCall("EngCreatePalette(mode " + std::to_string(iMode) + ", " + std::to_string(cColors) +
          " colours)");
  return palette;
}

BOOL EngDeletePalette(HPALETTE hpal) {
  if (hpal == nullptr) {
    return FALSE;
  }
  detail::CountDeleted(detail::Kind::kPalette, hpal->generation);
  LogCall("EngDeletePalette");
  delete hpal;
  return TRUE;
}

namespace {

// Decodes DIB RLE4/RLE8 into an 8-bit top-down picture. Row 0 of the encoding is the bottom row
// unless the source is marked top-down. Runs that reach past the picture are cut off.
class RleDecoder {
 public:
  // Holds references, so both surfaces must outlive Run.
  RleDecoder(const SURFOBJ& source, SURFOBJ& target, XLATEOBJ* xlate)
      : source_(source), target_(target), xlate_(xlate) {}

  // The data is read as byte pairs. A count above 0 repeats its value; in RLE4 the value's high
  // nibble comes first and then they alternate, so (5, 0x12) gives 1,2,1,2,1. A count of 0 is an
  // escape chosen by the second byte. Decoding stops at end of bitmap, or when fewer than two
  // bytes remain.
  void Run() {
    const auto* data = static_cast<const BYTE*>(source_.pvBits);
    std::size_t size = source_.cjBits;
    bool four = source_.iBitmapFormat == BMF_4RLE;
    std::size_t at = 0;
    while (at + 1 < size) {
      BYTE count = data[at];
      BYTE value = data[at + 1];
      at += 2;
      if (count > 0) {
        for (int i = 0; i < count; ++i) {
          Put(four ? ((i & 1) == 0 ? value >> 4 : value & 0xF) : value);
        }
        continue;
      }
      if (value == 0) {  // end of line
        x_ = 0;
        ++row_;
      } else if (value == 1) {  // end of bitmap
        return;
      } else if (value == 2) {  // delta
        // A delta needs two more bytes, the right and down steps. If they are missing, decoding
        // stops.
        if (at + 1 >= size) {
          return;
        }
        x_ += data[at];
        row_ += data[at + 1];
        at += 2;
      } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
        // RLE4 packs two pixels per byte. Both kinds pad the run to an even byte count, so 3 RLE4
        // pixels take 2 bytes and 5 RLE8 pixels take 6.
        std::size_t bytes = four ? (value + 1) / 2 : value;
        // A run that is cut off by the end of the data ends decoding; none of it is drawn.
        if (at + bytes > size) {
          return;
        }
        for (int i = 0; i < value; ++i) {
          Put(four ? ((i & 1) == 0 ? data[at + i / 2] >> 4 : data[at + i / 2] & 0xF)
                   : data[at + i]);
        }
        at += (bytes + 1) & ~std::size_t{1};
      }
    }
  }

 private:
  // A pixel is written only when it lies inside both source and target. The column advances
  // anyway, so clipped pixels still use up their place. In a bottom-up source with cy 4, encoding
  // row 0 lands on target row 3. The target's lDelta is honoured, so a bottom-up target also
  // works.
  void Put(ULONG index) {
    LONG cy = source_.sizlBitmap.cy;
    if (x_ < source_.sizlBitmap.cx && x_ < target_.sizlBitmap.cx && row_ < cy &&
        row_ < target_.sizlBitmap.cy) {
      LONG y = (source_.fjBitmap & BMF_TOPDOWN) != 0 ? row_ : cy - 1 - row_;
      if (y < target_.sizlBitmap.cy) {
        auto* line = static_cast<BYTE*>(target_.pvScan0) +
                     static_cast<std::ptrdiff_t>(y) * target_.lDelta;
        line[x_] = static_cast<BYTE>(xlate_ == nullptr ? index : XLATEOBJ_iXlate(xlate_, index));
      }
    }
    ++x_;
  }

  const SURFOBJ& source_;
  SURFOBJ& target_;
  XLATEOBJ* xlate_;
  // Cursor in the encoding's own coordinates. Rows count from the first encoded row and are mapped
  // to target rows only in Put.
  LONG x_ = 0;
  LONG row_ = 0;
};

}  // namespace

// Only decodes RLE4 or RLE8 into an 8bpp target. The clip, rectangle and point are ignored, and
// the whole source is placed at the target's origin. Target pixels the encoding skips, by delta or
// early end of line, keep what they held.
BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ*, XLATEOBJ* pxlo, RECTL*, POINTL*) {
  if (ShouldFail("EngCopyBits") || psoDest == nullptr || psoSrc == nullptr ||
      psoDest->iBitmapFormat != BMF_8BPP ||
      (psoSrc->iBitmapFormat != BMF_4RLE && psoSrc->iBitmapFormat != BMF_8RLE) ||
      psoDest->pvScan0 == nullptr || psoSrc->pvBits == nullptr) {
    LogCall("EngCopyBits = FALSE");
    return FALSE;
  }
  RleDecoder(*psoSrc, *psoDest, pxlo).Run();
  if (detail::FullLogging()) {
    LogCall("EngCopyBits(RLE " + std::to_string(psoSrc->iBitmapFormat == BMF_4RLE ? 4 : 8) + ")");
  }
  return TRUE;
}
