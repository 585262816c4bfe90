// The application's print path: GDI's printer DC over a render module. Each of CreateDC, StartDoc,
// StartPage, EndPage, EndDoc, AbortDoc, ResetDC, ExtEscape and DeleteDC first reports its
// document event to the printer's configuration module (DrvDocumentEvent of the module that the
// spooler's record names) and then calls the render module through the engine's driver host, in
// the order the platform keeps:
//
//   CreateDC   CREATEDCPRE (its DEVMODE may be replaced), the PDEV and its surface, CREATEDCPOST
//   ResetDC    RESETDCPRE, the engine's reset, RESETDCPOST
//   StartDoc   STARTDOC, DrvStartDoc, STARTDOCPOST
//   StartPage  STARTPAGE, DrvStartPage
//   EndPage    ENDPAGE (the module draws on the page through the DC), DrvSendPage or the bands
//   EndDoc     ENDDOC, DrvEndDoc, ENDDOCPOST
//   AbortDoc   ABORTDOC, DrvEndDoc(ED_ABORTDOC)
//   ExtEscape  ESCAPE, DrvEscape
//   DeleteDC   DELETEDC, the DC's deletion
//
// What the configuration module draws on the DC's handle (the page watermark) reaches the render
// module: ExtEscape becomes DrvEscape, and ExtTextOutW DrvTextOut in an engine font of the face
// that the drawing stand-in's font map chose. A printer whose record names no configuration
// module, or a module without DrvDocumentEvent, prints without events.
//
// One DC is used by one thread at a time; several DCs may print on several threads.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/DriverHost.h"
#include "platform/win32/winddiui.h"
#include "platform/win32/winspool.h"

namespace vel::platform::print::detail {
struct DeviceText;
}

namespace vel::platform::print {

struct PrintDcParams {
  engine::DriverHost* host = nullptr;  // the loaded render module
  // A handle of the printer in the spooler's store: the engine's hDriver and the handle the
  // configuration module gets with each event. It stays the caller's.
  HANDLE printer = nullptr;
  std::u16string device_name = u"Printer";
  std::u16string port = u"LPT1:";
  std::vector<BYTE> devmode;  // the application's DEVMODEW with its private part; empty: none
  // false: the configuration module is left out (no document events).
  bool document_events = true;
};

class PrintDc {
 public:
  // CreateDC: null when the configuration module does not load (`*error` the loader's error),
  // refuses CREATEDCPRE, or the render module refuses the PDEV (`*error` 0).
  static std::unique_ptr<PrintDc> Create(const PrintDcParams& params, DWORD* error = nullptr);
  // DeleteDC.
  ~PrintDc();
  PrintDc(const PrintDc&) = delete;
  PrintDc& operator=(const PrintDc&) = delete;

  // The DC's handle for the drawing stand-in's calls (GetDeviceCaps, ExtTextOutW, ExtEscape).
  void* Hdc() const { return hdc_; }
  // The engine's DC, for the drawing calls an application's GDI calls become.
  engine::DeviceContext& Engine() const { return *engine_; }
  // Whether the printer's configuration module receives the document events.
  bool HasEvents() const { return event_ != nullptr; }

  BOOL StartDoc(const std::u16string& name, DWORD job_id, const std::u16string& output = u"");
  BOOL StartPage();
  BOOL EndPage();
  BOOL EndDoc();
  BOOL AbortDoc();
  // FALSE when the render module refuses the new DEVMODE; the DC keeps the old one.
  BOOL ResetDC(const std::vector<BYTE>& devmode);
  ULONG Escape(ULONG escape, ULONG cj_in, PVOID in, ULONG cj_out, PVOID out);
  // The job's abort flag (EngCheckAbort).
  void SetAbort(bool abort) { engine_->SetAbort(abort); }

 private:
  PrintDc() = default;
  INT Event(INT event, void* dc, void* input, void* output);
  // DrvTextOut of the text the configuration module drew on the DC's handle.
  BOOL DrawDeviceText(const detail::DeviceText& text);
  FONTOBJ* FontFor(const std::string& file, int em_pixels, double escapement);

  HANDLE printer_ = nullptr;
  HMODULE module_ = nullptr;
  DrvDocumentEventFunction event_ = nullptr;
  std::unique_ptr<engine::DeviceContext> engine_;
  void* hdc_ = nullptr;  // the drawing stand-in's HDC
  std::map<std::tuple<std::string, int, double>, FONTOBJ*> fonts_;
};

// A copy of a DEVMODE record as long as its dmSize and dmDriverExtra say; empty for null.
std::vector<BYTE> CopyDevMode(const DEVMODEW* devmode);

}  // namespace vel::platform::print
