// A stand-in configuration module for the print path's tests: its DrvDocumentEvent writes each
// event to the platform's call log ("ui: event N") and, at a page's end, draws a text on the DC and
// sends the raster-operation override around it, as velui draws its watermark.
#pragma once

#include <string>

namespace vel::test {

// The module's path (registered as a virtual module of the loader).
inline constexpr char16_t kFakeConfigModule[] = u"C:\\drivers\\fakeui.dll";

struct FakeConfigOptions {
  bool refuse_create = false;  // CREATEDCPRE answers -1
  bool draw = true;            // ENDPAGE draws "MARK"
};
void RegisterFakeConfigModule();
void SetFakeConfigOptions(const FakeConfigOptions& options);

}  // namespace vel::test
