// velgr's DrvEscape with arbitrary input buffers. The first byte chooses the model (bit 0: PCL XL
// or PostScript) and where the escapes come (bits 1-2: before the document, inside it before its
// first page, inside a page, after its end). Then each escape is
//   1 byte   the escape: 0-5 the known ones (QUERYESCSUPPORT, SETCOPYCOUNT, the pass-through, the
//            raster-operation override, PASSTHROUGH 19, CHECKJPEGFORMAT), else the byte itself as
//            the number
//   2 bytes  the input's size, little-endian (cut to what remains)
//   1 byte   the output's size
//   ...      the input's bytes
// Input and output are buffers of exactly their sizes, as an application allocates them, so that
// a read or write beyond either shows. Nothing may crash or end the process, and the document
// still ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/PrivateEscapes.h"
#include "platform/CallLog.h"
#include "platform/PathMap.h"
#include "platform/engine/DriverHost.h"
#include "platform/engine/EngineFixture.h"
#include "platform/spooler/PrinterStore.h"
#include "VelTargetPaths.h"
#include "fuzz/VelgrFuzzHost.h"

namespace {

using namespace vel::platform::engine;
namespace spooler = vel::platform::spooler;

// The platform's PASSTHROUGH, which the render module leaves to the platform (it answers its own).
constexpr ULONG kPlatformPassThrough = 19;
constexpr ULONG kKnownEscapes[] = {vel::escape::kQueryEscSupport, vel::escape::kSetCopyCount,
                                   vel::escape::kPassThrough, vel::escape::kRopOverride,
                                   kPlatformPassThrough, vel::escape::kCheckJpegFormat};

constexpr const char16_t* const* kPrinters = vel::fuzz::kModelPrinters;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  DriverHost& host = vel::fuzz::VelgrHost("fuzz_velgr_escape");
  const int model = data[0] & 1;
  const int place = (data[0] >> 1) & 3;
  // A handle of its own for each input, so that its output (in memory) goes with it.
  HANDLE printer = spooler::OpenPrinterHandle(kPrinters[model], 8);
  std::unique_ptr<DeviceContext> dc = host.CreateDC({printer, kPrinters[model], u"LPT1:", {}});
  if (dc == nullptr) {
    std::abort();  // the default models always give a DC
  }
  if (place >= 1) {
    dc->StartDoc(u"Fuzz", 1);
  }
  if (place == 2) {
    dc->StartPage();
  }
  if (place == 3) {
    dc->StartPage();
    dc->EndPage();
    dc->EndDoc(0);
  }
  std::size_t at = 1;
  while (at + 4 <= size) {
    const std::uint8_t which = data[at];
    const ULONG escape = which < std::size(kKnownEscapes) ? kKnownEscapes[which] : which;
    std::size_t in_size = data[at + 1] | (std::size_t{data[at + 2]} << 8);
    const std::size_t out_size = data[at + 3];
    at += 4;
    in_size = std::min(in_size, size - at);
    std::vector<std::uint8_t> in(data + at, data + at + in_size);
    std::vector<std::uint8_t> out(out_size);
    at += in_size;
    dc->Escape(escape, static_cast<ULONG>(in.size()), in.empty() ? nullptr : in.data(),
               static_cast<ULONG>(out.size()), out.empty() ? nullptr : out.data());
  }
  if (place == 2) {
    dc->EndPage();
  }
  if (place == 1 || place == 2) {
    dc->EndDoc(0);
  }
  dc.reset();
  spooler::ClosePrinterHandle(printer);
  // The engine's log of the input's calls goes with it: an input that leaves more allocations
  // than it frees makes libFuzzer run it again and search the whole heap for leaks.
  vel::platform::ClearCallLog();
  return 0;
}
