// The application's print path over the engine's driver host and the configuration module.
#include "platform/print/PrintDc.h"

#include <cstring>
#include <mutex>

#include "platform/engine/EngineFonts.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/print/DeviceDc.h"
#include "platform/win32/loader.h"
#include "platform/win32/text.h"

namespace vel::platform::print {
namespace {

// The input of DOCUMENTEVENT_ESCAPE: the escape and its input.
struct DocEventEscape {
  // Escape builds this on its stack and passes its address with DOCUMENTEVENT_ESCAPE, so it is
  // valid only for that one call.
  int escape;
  int input_size;
  LPCVOID input;
};

// The configuration modules stay loaded once a DC has loaded them, as in an application that
// prints: their process-wide objects live as long as the process.
HMODULE ConfigurationModule(const std::u16string& name) {
  // The map is allocated once and never deleted, so it and the modules it holds outlive static
  // destruction; the mutex lets DCs on several threads share one handle per name.
  static std::mutex mutex;
  static std::map<std::u16string, HMODULE>* loaded = new std::map<std::u16string, HMODULE>;
  std::lock_guard<std::mutex> lock(mutex);
  // The key is the exact name string. A failed load is not remembered, so the next DC for that
  // name tries LoadLibraryW again.
  if (auto found = loaded->find(name); found != loaded->end()) {
    return found->second;
  }
  HMODULE module = LoadLibraryW(name.c_str());
  if (module != nullptr) {
    loaded->emplace(name, module);
  }
  return module;
}

}  // namespace

// The copy is dmSize + dmDriverExtra bytes long, the public part followed by the private part, so
// the record must really be that long.
std::vector<BYTE> CopyDevMode(const DEVMODEW* devmode) {
  if (devmode == nullptr) {
    return {};
  }
  const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
  return std::vector<BYTE>(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
}

// `error` may be null; `failure` then points at a local. It starts at 0 and only a failed module
// load sets it, so a null host or a refusal returns null with 0.
std::unique_ptr<PrintDc> PrintDc::Create(const PrintDcParams& params, DWORD* error) {
  DWORD ignored = 0;
  DWORD& failure = error != nullptr ? *error : ignored;
  failure = 0;
  if (params.host == nullptr) {
    return nullptr;
  }
  std::unique_ptr<PrintDc> dc(new PrintDc);
  dc->printer_ = params.printer;
  // The configuration module the spooler's record names.
  std::optional<std::u16string> name = spooler::HandlePrinterName(params.printer);
  std::optional<spooler::PrinterRecord> record =
      name ? spooler::GetPrinter(*name) : std::nullopt;
  if (params.document_events && record && !record->config_file.empty()) {
    dc->module_ = ConfigurationModule(record->config_file);
    if (dc->module_ == nullptr) {
      failure = GetLastError();
      return nullptr;
    }
    // A module without this export leaves event_ null, and every later Event call returns 0.
    dc->event_ = reinterpret_cast<DrvDocumentEventFunction>(
        GetProcAddress(dc->module_, "DrvDocumentEvent"));
  }
  std::vector<BYTE> devmode = params.devmode;
  std::u16string device = params.device_name;
  if (dc->event_ != nullptr) {
    // The module gets a private copy to point at; if it returns no replacement, that copy, with
    // any edits made in place, is what the engine gets.
    std::vector<BYTE> input = devmode;
    DOCEVENT_CREATEDCPRE pre{nullptr, device.data(),
                             input.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(input.data()),
                             FALSE};
    DEVMODEW* chosen = nullptr;
    // Any result of 0 or less is a refusal. Clearing event_ keeps the destructor, run when `dc`
    // goes out of scope on return, from sending DELETEDC.
    if (dc->Event(DOCUMENTEVENT_CREATEDCPRE, nullptr, &pre, &chosen) <= 0) {
      // The module forgot the DC when it refused it.
      dc->event_ = nullptr;
      return nullptr;
    }
    // A replacement DEVMODE is copied at once, by its own dmSize and dmDriverExtra.
    devmode = chosen != nullptr ? CopyDevMode(chosen) : input;
  }
  dc->engine_ = params.host->CreateDC({params.printer, params.device_name, params.port, devmode});
  if (dc->engine_ == nullptr) {
    // When the render module refuses the PDEV, the module still gets CREATEDCPOST with a null
    // DEVMODE and then DELETEDC, closing the CREATEDCPRE it accepted; hdc_ is still null here.
    if (dc->event_ != nullptr) {
      DEVMODEW* none = nullptr;
      dc->Event(DOCUMENTEVENT_CREATEDCPOST, nullptr, &none, nullptr);
      dc->Event(DOCUMENTEVENT_DELETEDC, nullptr, nullptr, nullptr);
      dc->event_ = nullptr;
    }
    return nullptr;
  }
  const GDIINFO& gdi = dc->engine_->GdiInfo();
  detail::DeviceDcSpec surface;
  surface.name = device;
  surface.horzres = static_cast<int>(gdi.ulHorzRes);
  surface.vertres = static_cast<int>(gdi.ulVertRes);
  surface.logpixelsx = static_cast<int>(gdi.ulLogPixelsX);
  surface.logpixelsy = static_cast<int>(gdi.ulLogPixelsY);
  // The handlers hold a raw pointer to this DC. The destructor deletes hdc_ before engine_ goes,
  // so they never run against a half-destroyed DC.
  PrintDc* self = dc.get();
  surface.escape = [self](int escape, const std::vector<std::uint8_t>& input) {
    // The input is copied because Escape takes a non-const pointer.
    std::vector<std::uint8_t> bytes = input;
    return static_cast<int>(self->Escape(static_cast<ULONG>(escape),
                                         static_cast<ULONG>(bytes.size()),
                                         bytes.empty() ? nullptr : bytes.data(), 0, nullptr));
  };
  surface.text = [self](const detail::DeviceText& text) {
    return static_cast<int>(self->DrawDeviceText(text));
  };
  dc->hdc_ = detail::CreateDeviceDc(surface);
  if (dc->event_ != nullptr) {
    // CREATEDCPOST gets a pointer to a pointer to a copy of the DEVMODE the engine got, or to null
    // when there is none.
    std::vector<BYTE> applied = devmode;
    DEVMODEW* post =
        applied.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(applied.data());
    dc->Event(DOCUMENTEVENT_CREATEDCPOST, dc->hdc_, &post, nullptr);
  }
  return dc;
}

// DELETEDC is sent while hdc_ still exists. After that come the handle, then the engine's DC, and
// last the cached fonts.
PrintDc::~PrintDc() {
  if (event_ != nullptr) {
    Event(DOCUMENTEVENT_DELETEDC, hdc_, nullptr, nullptr);
  }
  if (hdc_ != nullptr) {
    detail::DeleteDeviceDc(hdc_);
  }
  // The engine's DC destroys the driver's copies of the fonts before they go.
  engine_.reset();
  for (auto& [key, font] : fonts_) {
    engine::DeleteFontObject(font);
  }
}

INT PrintDc::Event(INT event, void* dc, void* input, void* output) {
  // Without events this returns 0. The document steps only fail on a negative result, so they go
  // on as if the module had accepted.
  return event_ != nullptr ? event_(printer_, dc, event, 0, input, 0, output) : 0;
}

BOOL PrintDc::StartDoc(const std::u16string& name, DWORD job_id, const std::u16string& output) {
  DOCINFOW info{sizeof(DOCINFOW), name.empty() ? nullptr : name.c_str(),
                output.empty() ? nullptr : output.c_str(), nullptr, 0};
  DOCINFOW* pointer = &info;
  // Only a negative result stops the document, and then the engine never sees DrvStartDoc.
  if (Event(DOCUMENTEVENT_STARTDOC, hdc_, &pointer, nullptr) < 0) {
    return FALSE;
  }
  const BOOL started = engine_->StartDoc(name, job_id);
  if (started) {
    // STARTDOCPOST is sent only when the engine started the document.
    Event(DOCUMENTEVENT_STARTDOCPOST, hdc_, nullptr, nullptr);
  }
  return started;
}

BOOL PrintDc::StartPage() {
  if (Event(DOCUMENTEVENT_STARTPAGE, hdc_, nullptr, nullptr) < 0) {
    return FALSE;
  }
  return engine_->StartPage();
}

BOOL PrintDc::EndPage() {
  // What the module draws at the page's end belongs to the page; its failure to draw does not
  // keep the page from the printer.
  Event(DOCUMENTEVENT_ENDPAGE, hdc_, nullptr, nullptr);
  return engine_->EndPage();
}

BOOL PrintDc::EndDoc() {
  // Both events are sent whatever the engine returns; the result is the engine's.
  Event(DOCUMENTEVENT_ENDDOC, hdc_, nullptr, nullptr);
  const BOOL ended = engine_->EndDoc(0);
  Event(DOCUMENTEVENT_ENDDOCPOST, hdc_, nullptr, nullptr);
  return ended;
}

BOOL PrintDc::AbortDoc() {
  Event(DOCUMENTEVENT_ABORTDOC, hdc_, nullptr, nullptr);
  // No event follows the abort.
  return engine_->EndDoc(ED_ABORTDOC);
}

BOOL PrintDc::ResetDC(const std::vector<BYTE>& devmode) {
  // Without events, or when the module returns no replacement, the caller's DEVMODE goes to the
  // engine unchanged.
  std::vector<BYTE> chosen = devmode;
  if (event_ != nullptr) {
    std::vector<BYTE> input = devmode;
    DEVMODEW* in = input.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(input.data());
    DEVMODEW* out = nullptr;
    if (Event(DOCUMENTEVENT_RESETDCPRE, hdc_, &in, &out) < 0) {
      return FALSE;
    }
    if (out != nullptr) {
      chosen = CopyDevMode(out);
    }
  }
  // On refusal, RESETDCPOST is not sent and the module's replacement is dropped.
  if (!engine_->Reset(chosen)) {
    return FALSE;
  }
  if (event_ != nullptr) {
    DEVMODEW* post = chosen.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(chosen.data());
    Event(DOCUMENTEVENT_RESETDCPOST, hdc_, &post, nullptr);
  }
  return TRUE;
}

ULONG PrintDc::Escape(ULONG escape, ULONG cj_in, PVOID in, ULONG cj_out, PVOID out) {
  DocEventEscape event{static_cast<int>(escape), static_cast<int>(cj_in), in};
  // The module's result is ignored; the escape always reaches the engine, and its result is
  // returned.
  Event(DOCUMENTEVENT_ESCAPE, hdc_, &event, nullptr);
  return engine_->Escape(escape, cj_in, in, cj_out, out);
}

FONTOBJ* PrintDc::FontFor(const std::string& file, int em_pixels, double escapement) {
  // Fonts are cached by their exact file, size and escapement, and live until the destructor. A
  // failed creation is not cached, so it is tried again next time.
  const auto key = std::make_tuple(file, em_pixels, escapement);
  if (auto found = fonts_.find(key); found != fonts_.end()) {
    return found->second;
  }
  engine::FontSpec spec;
  spec.path = file;
  spec.em_pixels = em_pixels;
  spec.escapement = escapement;
  FONTOBJ* font = engine::CreateFontObject(spec);
  if (font != nullptr) {
    fonts_.emplace(key, font);
  }
  return font;
}

BOOL PrintDc::DrawDeviceText(const detail::DeviceText& text) {
  // Text without a font file is refused before any font is made.
  if (text.font_file.empty()) {
    return FALSE;
  }
  FONTOBJ* font = FontFor(text.font_file, text.em_pixels, text.escapement);
  if (font == nullptr) {
    return FALSE;
  }
  engine::TextSpec spec;
  spec.text = text.text;
  spec.origin = POINTL{text.x, text.y};
  std::optional<RECTL> opaque;
  if (text.opaque) {
    const auto& r = *text.opaque;
    opaque = RECTL{r[0], r[1], r[2], r[3]};
  }
  constexpr MIX kCopyPen = 0x0D0D;
  const BOOL drawn = engine_->TextOut(font, spec, engine::ClipSpec{}, {},
                                      opaque ? &*opaque : nullptr,
                                      engine::BrushSpec::Solid(text.color),
                                      engine::BrushSpec::Solid(text.background), POINTL{0, 0},
                                      kCopyPen);
  // Any result other than TRUE is reported as FALSE.
  return drawn == TRUE ? TRUE : FALSE;
}

}  // namespace vel::platform::print
