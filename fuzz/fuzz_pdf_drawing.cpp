// The drawing calls that velpdf makes from a page's content, into the driver: the input is the
// content stream of a one-page PDF built around it, drawn through velpdf's print path (the sink
// that makes the graphics engine's calls) on a DC of the build's velgr, a one-page document.
//
// Input: byte 0 bit 0 chooses the model (PCL XL or PostScript); the rest is the content stream.
// The page (1 inch square) has these resources for the content to use:
//   /F1   Helvetica                       /GS0  an ExtGState: alpha 0.5, blend mode Multiply
//   /Fm0  a form whose content is the input again, in a transparency group (so that groups nest
//         as deep as the content calls them; a form that calls itself is a cycle the reader stops)
//   /P0   a tiling pattern whose cell is the input again, a quarter of the page, with the page's
//         resources but itself (a cell that fills with its own pattern twice doubles the drawing
//         at each depth, which the reader follows a hundred deep; a form met again is a cycle)
// Dashes, widths, clips, groups, text and inline images all come from the content. Nothing may
// crash, read or write outside a buffer, or end the process, and the document still ends.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "VelTargetPaths.h"
#include "fuzz/VelgrFuzzHost.h"
#include "platform/CallLog.h"
#include "platform/PathMap.h"
#include "platform/engine/DriverHost.h"
#include "platform/engine/EngineFixture.h"
#include "platform/spooler/PrinterStore.h"
#include "tools/velpdf/EngineSink.h"
#include "tools/velpdf/PageSetup.h"
#include "tools/velpdf/PdfDocument.h"

namespace {

using namespace vel::platform::engine;
namespace spooler = vel::platform::spooler;

constexpr const char16_t* const* kPrinters = vel::fuzz::kModelPrinters;

DriverHost& Host() { return vel::fuzz::VelgrHost("fuzz_pdf_drawing"); }

// The PDF: catalog, pages, the page, its content (the input), the font, the ExtGState, the
// form and the pattern (the input again), with a cross-reference table that matches.
std::vector<std::uint8_t> PageAround(const std::uint8_t* content, std::size_t size) {
  const std::string stream_length = std::to_string(size);
  const std::string resources =
      "/Resources << /Font << /F1 5 0 R >> /ExtGState << /GS0 6 0 R >> /XObject << /Fm0 7 0 R "
      ">> /Pattern << /P0 8 0 R >> >>";
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Contents 4 0 R " + resources + " >>",
      "<< /Length " + stream_length + " >>\nstream\n",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /ExtGState /CA 0.5 /ca 0.5 /BM /Multiply >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 72 72] /Group << /S /Transparency >> " +
          resources + " /Length " + stream_length + " >>\nstream\n",
      "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 18 18] /XStep 18 "
      "/YStep 18 /Resources << /Font << /F1 5 0 R >> /ExtGState << /GS0 6 0 R >> /XObject << "
      "/Fm0 7 0 R >> >> /Length " + stream_length + " >>\nstream\n",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < std::size(objects); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i];
    if (objects[i].size() >= 7 && objects[i].compare(objects[i].size() - 7, 7, "stream\n") == 0) {
      pdf.append(reinterpret_cast<const char*>(content), size);
      pdf += "\nendstream";
    }
    pdf += "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    char entry[21];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return {pdf.begin(), pdf.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  DriverHost& host = Host();
  const int model = data[0] & 1;
  vel::pdfin::OpenStatus status{};
  std::string reason;
  auto document = vel::pdfin::PdfDocument::Open(PageAround(data + 1, size - 1), "", &status,
                                                &reason);
  if (document == nullptr) {
    std::abort();  // the page around the content is always a sound PDF
  }
  std::string problem;
  const auto box = document->PageBox(0, &problem);
  // A handle of its own for each input, so that its output (in memory) goes with it.
  HANDLE printer = spooler::OpenPrinterHandle(kPrinters[model], 8);
  {
    std::unique_ptr<DeviceContext> dc = host.CreateDC({printer, kPrinters[model], u"LPT1:", {}});
    if (dc == nullptr || !box) {
      std::abort();  // the default models always give a DC; the page always has its box
    }
    const GDIINFO& info = dc->GdiInfo();
    vel::pdfin::Placement placement;
    placement.page_x0 = box->left;
    placement.page_y0 = box->top;
    placement.page_x1 = box->right;
    placement.page_y1 = box->bottom;
    // The surface in points, the page at its size.
    placement.dpi_x = info.ulLogPixelsX;
    placement.dpi_y = info.ulLogPixelsY;
    placement.surface_width = info.ulHorzRes * 72.0 / placement.dpi_x;
    placement.surface_height = info.ulVertRes * 72.0 / placement.dpi_y;
    {
      vel::velpdf::EngineSink sink(*dc);
      if (dc->StartDoc(u"Fuzz", 1) && dc->StartPage()) {
        (void)document->DrawPage(0, vel::pdfin::PageToDevice(placement), sink);
        (void)dc->EndPage();
      }
    }
    if (!dc->EndDoc(0)) {
      std::abort();
    }
  }
  spooler::ClosePrinterHandle(printer);
  // The engine's log of the input's calls goes with it: an input that leaves more allocations
  // than it frees makes libFuzzer run it again and search the whole heap for leaks.
  vel::platform::ClearCallLog();
  return 0;
}
