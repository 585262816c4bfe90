// The printer application's raster reader: a PWG Raster or URF document (its sync word picks
// which) made a PDF, as a job's process does.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/FuzzTempRoot.h"
#include "tools/printerapp/DocumentPdf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& root = vel::fuzz::ProcessTempRoot("fuzz_printerapp_raster");
  std::filesystem::create_directories(root);
  const std::string input = (root / "document.pwg").string();
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::string why;
  (void)vel::printerapp::DocumentToPdf(input, vel::printerapp::kPwgRaster,
                                       (root / "document.pdf").string(), &why);
  return 0;
}
