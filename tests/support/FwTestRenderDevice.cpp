// The test render device and its job settings fixture.
#include "tests/support/FwTestRenderDevice.h"

#include <new>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GCustomMediaSize.h"
#include "framework/core/GOSServices.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GMedia.h"
#include "framework/core/GValueAttribute.h"
#include "framework/pipeline/GRectangleGraphic.h"
#include "framework/pipeline/GWatermarkDescription.h"
#include "tests/support/FwTestOSServices.h"

namespace vel::test {
namespace {

namespace key = vel::key;

// Copies exactly Length() code units, the form TestOSServices binds printers by.
std::u16string Text(const RWWString& text) {
  return std::u16string(text.Data(), text.Length());
}

// Adds one GValueAttribute per (key, value) pair in list order; note that GValueAttribute takes
// the value first and the key second. Plain new is used, so allocation failure throws rather than
// giving null.
GAttributeComposite* Group(std::uint32_t group_key,
                           std::initializer_list<std::pair<std::uint32_t, std::uint16_t>> values) {
  auto* group = new GAttributeComposite(group_key);
  for (const auto& [k, v] : values) {
    group->Add(new GValueAttribute(v, k));
  }
  return group;
}

// Null when the installed services are not TestOSServices, or none are installed; the session
// classes below then skip binding altogether.
TestOSServices* Services() {
  return dynamic_cast<TestOSServices*>(GetOSServices());
}

}  // namespace

// Names pass through c_str, so each stops at its first null code unit.
TestPrinterKey::TestPrinterKey(const std::u16string& printer,
                               const std::u16string& driver,
                               const std::u16string& port)
    : GPrinterKey(RWWString(printer.c_str()), RWWString(driver.c_str()), RWWString(port.c_str())) {}

// The same printer means all three names match; the result is 1 or 0.
std::int32_t TestPrinterKey::IsSamePrinter(const GPrinterKey& other) const {
  return PrinterName() == other.PrinterName() && DriverName() == other.DriverName() &&
                 PortName() == other.PortName()
             ? 1
             : 0;
}

// Only the driver name decides, so different printers on one driver compare equal.
std::int32_t TestPrinterKey::IsSameDriver(const GPrinterKey& other) const {
  return DriverName() == other.DriverName() ? 1 : 0;
}

// Builds a fresh tree on each call that the caller owns. A 600 x 600 page start group sits inside
// the document bundle, and the further-settings list holds two named entries keyed 0, each with
// one value and its name.
GAttributeComposite* MakeJobSettings() {
  auto* settings = new GAttributeComposite(0);

  auto* document_part = Group(key::kDocumentBundleSettings, {{key::kDocumentCopies, 1},
                                                             {key::kPaperId, 1},
                                                             {key::kOrientation, 0},
                                                             {key::kSecondMediaRequest, 1},
                                                             {key::kSecondMediaPaperId, 23},
                                                             {key::kThirdMediaRequest, 1},
                                                             {key::kThirdMediaPaperId, 999}});
  document_part->Add(
      Group(key::kPageStartGroup, {{key::kResolutionX, 600}, {key::kResolutionY, 600}}));
  settings->Add(document_part);

  settings->Add(Group(key::kPageBundleSettings, {{key::kPageCopies, 1}}));

  auto* options = Group(key::kJobOptions, {{key::kTraySelection, 1},
                                           {key::kLaterPagesTraySelection, 2},
                                           {key::kUseLaterPagesTray, 1},
                                           {key::kRequestedCopies, 3},
                                           {key::kCollate, 1},
                                           {key::kTrueTypeAsBitmaps, 1},
                                           {key::kGreyPictures, 7},
                                           {key::kImageCompression, 8}});
  options->Add(new GStringAttribute("Plain", key::kFirstPageMediaType));
  options->Add(new GStringAttribute("Bond", key::kLaterPagesMediaType));
  options->Add(Group(key::kJobOptionsGroup, {{key::kJobOptionsMode, 2}}));
  settings->Add(options);

  settings->Add(Group(key::kDetectedConfiguration, {{key::kDeviceMakesCopies, 1}}));

  auto* list = new GAttributeComposite(key::kNamedJobOptions);
  auto* fast = Group(0, {{500, 1}});
  fast->Add(new GStringAttribute("Fast", key::kJobOptionsEntryName));
  list->Add(fast);
  auto* secure = Group(0, {{501, 1}});
  secure->Add(new GStringAttribute("Secure", key::kJobOptionsEntryName));
  list->Add(secure);
  auto* further = new GAttributeComposite(key::kFurtherSettings);
  further->Add(list);
  settings->Add(further);

  auto* sizes = new GAttributeComposite(key::kCustomMediaSizes);
  sizes->Add(new GCustomMediaSize(0x4000, "Small", 1, 100, 150, 0));
  sizes->Add(new GCustomMediaSize(0x43E7, "Large", 1, 200, 300, 0));
  settings->Add(sizes);
  return settings;
}

namespace {

// ASCII text of a wide string for the log.
std::string LogText(const RWWString& text) {
  // Each code unit at or above 128 becomes '?', so the log stays 7-bit; for example, "Café" logs
  // as "Caf?".
  std::string narrow;
  for (std::size_t i = 0; i < text.Length(); ++i) {
    const char16_t c = text.Data()[i];
    narrow += c < 128 ? static_cast<char>(c) : '?';
  }
  return narrow;
}

// All four bytes are logged, for example "rgb(255, 0, 0, 0)".
std::string LogColour(const GRGBColor& colour) {
  return "rgb(" + std::to_string(colour.GetRed()) + ", " + std::to_string(colour.GetGreen()) +
         ", " + std::to_string(colour.GetBlue()) + ", " + std::to_string(colour.GetFourthByte()) +
         ")";
}

}  // namespace

std::uint32_t TestRenderDevice::PrepareWatermark(const GWatermarkDescription& description,
                                                 std::int16_t paper_width,
                                                 std::int16_t paper_height) {
  // The current next_watermark_handle is answered and then advanced, unless it is 0. Starting at
  // 5, calls answer 5, 6, 7; set to 0, every call answers 0. Each call appends one log line.
  const std::uint32_t handle = next_watermark_handle;
  if (next_watermark_handle != 0) {
    ++next_watermark_handle;
  }
  watermark_log.push_back(
      "prepare(\"" + LogText(description.text) + "\", font \"" + LogText(description.font_name) +
      "\", height " + std::to_string(description.height) + ", size " +
      std::to_string(description.size) + ", weight " + std::to_string(description.weight) +
      ", styles " + std::to_string(description.style_flags[0]) + " " +
      std::to_string(description.style_flags[1]) + " " +
      std::to_string(description.style_flags[2]) + ", " + LogColour(description.colour) +
      ", paper " + std::to_string(paper_width) + " x " + std::to_string(paper_height) + ") = " +
      std::to_string(handle));
  return handle;
}

void TestRenderDevice::ReleaseWatermark(std::uint32_t* handle) {
  // A null pointer logs "release(null)". Otherwise the handle is logged and zeroed, so a second
  // release of the same variable logs 0.
  watermark_log.push_back("release(" + (handle != nullptr ? std::to_string(*handle) : "null") +
                          ")");
  if (handle != nullptr) {
    *handle = 0;
  }
}

GCommand* TestRenderDevice::MakeWatermark(const RWWString& text,
                                          std::uint32_t handle,
                                          const GRGBColor& colour,
                                          const GMedia& media,
                                          std::int16_t char_set) {
  // A graphic is made only when make_watermark_graphics is set, as a rectangle over the media's
  // printable area; the log line records whether one was made.
  GCommand* graphic = nullptr;
  if (make_watermark_graphics) {
    GRect area{0, 0, 0, 0};
    media.GetPrintableRect(&area.left, &area.top, &area.right, &area.bottom);
    graphic = new GRectangleGraphic(area, nullptr, 0);
  }
  watermark_log.push_back(
      "make(\"" + LogText(text) + "\", handle " + std::to_string(handle) + ", " +
      LogColour(colour) + ", media " + std::to_string(media.GetSize()[0]) + " x " +
      std::to_string(media.GetSize()[1]) + ", 387 = " + std::to_string(char_set) +
      ") = " + (graphic != nullptr ? "graphic" : "none"));
  return graphic;
}

// Shared by all devices: live drops on destruction while made never does, so tests can check leaks
// and creations separately.
std::atomic<int> TestRenderDevice::live{0};
std::atomic<int> TestRenderDevice::made{0};

TestRenderDevice::TestRenderDevice(const GPrinterKey& key)
    : GDeviceSession(key.PrinterName(), key.DriverName(), key.PortName()) {
  live.fetch_add(1);
  made.fetch_add(1);
  if (TestOSServices* services = Services()) {
    services->BindObject(this, Text(key.PrinterName()));
  }
}

TestRenderDevice::TestRenderDevice(const std::u16string& printer, const std::u16string& driver)
    : TestRenderDevice(TestPrinterKey(printer, driver)) {}

TestRenderDevice::~TestRenderDevice() {
  // Unbinding relies on the same services still being installed; otherwise the binding keeps this
  // object's address until the services are destroyed.
  if (TestOSServices* services = Services()) {
    services->UnbindObject(this);
  }
  live.fetch_sub(1);
}

GAttributeComposite* TestRenderDevice::CreateAttributeGroup() {
  // make_settings lets a test replace the default tree; otherwise a fresh MakeJobSettings tree is
  // built.
  return make_settings ? make_settings() : MakeJobSettings();
}

GPrinterKey* TestRenderDevice::GetPrinterKey() {
  // The key is rebuilt from the session's own names; nothrow new gives null on allocation failure.
  return new (std::nothrow)
      TestPrinterKey(Text(GetPrinterName()), Text(GetDriverName()), Text(GetPortName()));
}

// Answers the same tree as CreateAttributeGroup but counts each call in delegate_calls.
GAttributeComposite* TestRenderDevice::DelegateToOwner() {
  ++delegate_calls;
  return make_settings ? make_settings() : MakeJobSettings();
}

std::uint16_t TestRenderDevice::EnsureDocumentStarted() {
  // StartDocument runs only while a document is pending; otherwise 0 is answered without starting
  // one.
  return IsDocumentPending() != 0 ? StartDocument() : 0;
}

// The base reopen runs first. BindObject then replaces the old binding, closing it, so printer
// data follows the new printer name.
void TestRenderDevice::Reopen(const GPrinterKey& key) {
  GRenderDevice::Reopen(key);
  if (TestOSServices* services = Services()) {
    services->BindObject(this, Text(key.PrinterName()));
  }
}

std::atomic<int> TestUIObject::live{0};
std::atomic<int> TestUIObject::made{0};

TestUIObject::TestUIObject(const GPrinterKey& key)
    : GDeviceSession(key.PrinterName(), key.DriverName(), key.PortName()) {
  live.fetch_add(1);
  made.fetch_add(1);
  if (TestOSServices* services = Services()) {
    services->BindObject(this, Text(key.PrinterName()));
  }
}

TestUIObject::~TestUIObject() {
  if (TestOSServices* services = Services()) {
    services->UnbindObject(this);
  }
  live.fetch_sub(1);
}

GAttributeComposite* TestUIObject::CreateAttributeGroup() {
  // UI objects always hand out an empty root group keyed 0.
  return new (std::nothrow) GAttributeComposite(0);
}

GPrinterKey* TestUIObject::GetPrinterKey() {
  return new (std::nothrow)
      TestPrinterKey(Text(GetPrinterName()), Text(GetDriverName()), Text(GetPortName()));
}

void TestUIObject::Reopen(const GPrinterKey& key) {
  GUIDeviceSession::Reopen(key);
  if (TestOSServices* services = Services()) {
    services->BindObject(this, Text(key.PrinterName()));
  }
}

void TestUIObject::Close() {
  // Close does nothing beyond the test's hook, which may be unset.
  if (on_close) {
    on_close();
  }
}

}  // namespace vel::test
