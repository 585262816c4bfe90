// Font bytes from outside, printed as text through the PCL XL back end (the input and the job as
// fuzz/FontTextFuzz.h lays them out; byte 0 also picks whether the face is vertical). The job must
// pass the PCL XL checker: no SetFont of a font never defined, no character of one, every download
// well formed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "framework/output/GKestrix.h"
#include "fuzz/FontTextFuzz.h"
#include "tests/support/PclXlChecker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  const vel::test::JobOutput job = vel::fuzz::PrintFontTexts(
      data, size, vel::fuzz::VerticalFaces::kFromInput,
      [] { return std::make_unique<vel::test::JobHarness>(); },
      [](vel::test::JobHarness& harness, GFont& font, const GTextString& text,
         GTextEscapements& escapements) {
        (void)harness.Kestrix()->PrintText(font, text, &escapements, 100, 200);
      });
  const vel::test::XlCheckResult result = vel::test::PclXlChecker().Check(job.bytes);
  if (result.ErrorCount() != 0) {
    std::fprintf(stderr, "%s\n", result.Report().c_str());
    std::abort();
  }
  return 0;
}
