// The stand-in configuration module of the print path's tests.
#include "tests/platform/print/FakeConfigModule.h"

#include <atomic>
#include <cstring>

#include "platform/CallLog.h"
#include "platform/win32/gdi/wingdi.h"
#include "platform/win32/loader.h"
#include "platform/win32/winddiui.h"

namespace vel::test {
namespace {

// Set by SetFakeConfigOptions and read on each event in DocumentEvent.
std::atomic<bool> g_refuse_create{false};
std::atomic<bool> g_draw{true};

void DrawMark(HDC dc) {
  LOGFONTW font{};
  // A negative height asks for a character height of 36 points in device pixels; at 600 dpi that
  // is 36 × 600 / 72 = 300.
  font.lfHeight = -(36 * GetDeviceCaps(dc, LOGPIXELSY) / 72);
  const char16_t face[] = u"Arial";
  std::memcpy(font.lfFaceName, face, sizeof face);
  HFONT created = CreateFontIndirectW(&font);
  HGDIOBJ previous = SelectObject(dc, created);
  SetTextColor(dc, RGB(0x80, 0x80, 0x80));
  SetBkMode(dc, TRANSPARENT);
  const unsigned char rop[8] = {0x12, 0x47, 0xC1, 0xCF, 0xA8, 0, 0, 0};
  // Sent before the text, so the driver sees DrvEscape ahead of DrvTextOut, the order PrintDcTest
  // expects.
  ExtEscape(dc, 0x303EB8ED, sizeof rop, reinterpret_cast<LPCSTR>(rop), 0, nullptr);
  ExtTextOutW(dc, 100, 200, 0, nullptr, u"MARK", 4, nullptr);
  // The previous font is selected back in before the created font is deleted, so the font being
  // deleted is no longer selected into the DC.
  SelectObject(dc, previous);
  DeleteObject(created);
}

INT DocumentEvent(HANDLE /*printer*/, HDC dc, INT event, ULONG /*in_size*/, PVOID input,
                  ULONG /*out_size*/, PVOID output) {
  vel::platform::LogCall("ui: event " + std::to_string(event) + (dc != nullptr ? " dc" : ""));
  switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE:
      // Returning −1 refuses the DC: PrintDc::Create then fails, and no driver call follows.
      if (g_refuse_create) {
        return -1;
      }
      *static_cast<DEVMODEW**>(output) = static_cast<DOCEVENT_CREATEDCPRE*>(input)->pdm;
      return 1;
    case DOCUMENTEVENT_ENDPAGE:
      if (g_draw) {
        DrawMark(dc);
      }
      return 1;
    default:
      return 0;
  }
}

}  // namespace

void RegisterFakeConfigModule() {
  vel::platform::VirtualModule module;
  module.path = kFakeConfigModule;
  // Exported under its Win32 name at kFakeConfigModule, so loading that path finds this function.
  module.Export("DrvDocumentEvent", &DocumentEvent);
  vel::platform::RegisterVirtualModule(module);
}

void SetFakeConfigOptions(const FakeConfigOptions& options) {
  g_refuse_create = options.refuse_create;
  g_draw = options.draw;
}

}  // namespace vel::test
