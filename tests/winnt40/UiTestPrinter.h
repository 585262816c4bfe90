// What the tests of the UI host library share: a printer of the stand-in spooler bound to a test
// driver session, a driver interface that answers what a test sets, velres loaded as the resource
// module, and one UI session over small settings and configuration composites.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/GAttributeComposite.h"
#include "framework/core/GDeviceSession.h"
#include "winnt40/GRule.h"
#include "winnt40/GSheetRecord.h"
#include "winnt40/GUIData.h"
#include "winnt40/GUIDriverInterface.h"
#include "winnt40/GUISession.h"

namespace vel::test {

class TestOSServices;

// The stand-in printer of these tests.
inline constexpr char16_t kUiPrinter[] = u"UI Test Printer";

// A driver session over the stand-in printer: new settings groups on demand and a form walk that
// offers the forms a test lists.
class UiDriverSession : public GUIDeviceSession {
 public:
  GUIDriverInterface* GetUIInterface() override { return nullptr; }
  GAttributeComposite* CreateDefaultAttributes() override { return nullptr; }
  // A group with key 260 = 1 (what a fresh settings group holds), or null when refused.
  GAttributeComposite* CreateAttributeGroup() override;
  GPrinterKey* GetPrinterKey() override { return nullptr; }
  GAttributeComposite* DelegateToOwner() override { return nullptr; }
  std::int32_t MapFormToMedia(FormCallback callback,
                              void* context,
                              GAttributeComposite* settings) override;

  std::vector<std::u16string> forms;
  GAttributeComposite* mapped_settings = nullptr;
  bool refuse_settings = false;
};

// A driver interface whose session answers are set by the test; the rest answer nothing.
class UiDriverInterface : public GUIDriverInterface {
 public:
  std::int32_t Initialise(const DEVMODEW*) override { return 0; }
  std::int32_t SaveSettings(GAttributeComposite*, std::int32_t) override { return 0; }
  GAttributeComposite* LoadNamedPart(std::uint32_t) override { return nullptr; }
  std::int32_t StoreNamedPart(const GAttributeComposite*) override { return 0; }
  HANDLE GetPrinterHandle() override { return nullptr; }
  std::int32_t InstallDeviceForms() override { return 0; }
  std::int32_t DeviceCapabilities(HANDLE, const char16_t*, WORD, void*, const DEVMODEW*) override {
    return -1;
  }
  std::int32_t DocumentProperties(HWND, HANDLE, const char16_t*, DEVMODEW*, const DEVMODEW*, DWORD)
      override {
    return 0;
  }
  std::int32_t AdvancedDocumentProperties(HWND,
                                          HANDLE,
                                          const char16_t*,
                                          DEVMODEW*,
                                          const DEVMODEW*) override {
    return 0;
  }
  std::int32_t PrinterProperties(HWND, HANDLE) override { return 0; }
  RWWString& GetDriverDataFile(RWWString& out) override { return out; }
  std::int32_t CapBinNames(char16_t*) override { return -1; }
  std::int32_t CapBins(WORD*) override { return -1; }
  std::int32_t CapCopies() override { return -1; }
  std::int32_t CapDriverVersion() override { return -1; }
  std::int32_t CapDuplex() override { return -1; }
  std::int32_t CapResolutions(std::int32_t*) override { return -1; }
  std::int32_t CapExtra() override { return -1; }
  std::int32_t CapFields() override { return -1; }
  std::int32_t CapFileDependencies(char16_t*) override { return -1; }
  std::int32_t CapMaxExtent() override { return -1; }
  std::int32_t CapMinExtent() override { return -1; }
  std::int32_t CapOrientation() override { return -1; }
  std::int32_t CapPaperNames(char16_t*) override { return -1; }
  std::int32_t CapPapers(WORD*) override { return -1; }
  std::int32_t CapPaperSizes(POINTL*) override { return -1; }
  std::int32_t CapSize() override { return -1; }
  std::int32_t CapUnused() override { return -1; }
  std::int32_t CapSpecVersion() override { return -1; }
  std::int32_t CapNotSupported() override { return -1; }
  std::int32_t CapEnumPapers(char16_t*, WORD*, POINTL*) override { return -1; }
  std::int32_t OpenAdminHandle() override { return 0; }
  void CloseAdminHandle() override {}
  void SetAdminMode(std::int32_t) override {}
  std::int32_t CanWritePrinterData() override { return 0; }
  std::int32_t SetPrinterDefaultDevMode() override { return 0; }
  // The tests hand the session its driver session themselves.
  GUIDriverObject& DriverObject() override;
  std::int32_t GetMediaClass(std::uint16_t media_id) override;
  RWWString& GetResourceModuleName(RWWString& out) override;

  std::map<std::uint16_t, std::int32_t> media_classes;
  std::vector<std::uint16_t> media_class_queries;
  std::u16string resource_module = u"C:\\WINNT\\System32\\spool\\drivers\\w32x86\\2\\velres.dll";
};

// A rule that runs what the test gives it and records what it saw.
class ScriptedRule : public GRule {
 public:
  explicit ScriptedRule(GUISession* session) : GRule(session) {}
  void Reset() override { ++resets; }
  void Evaluate(const GAttributeList& changed, std::int32_t force) override {
    seen.push_back(changed);
    forces.push_back(force);
    if (on_evaluate) {
      on_evaluate(*this, changed);
    }
  }
  int resets = 0;
  std::vector<GAttributeList> seen;
  std::vector<std::int32_t> forces;
  std::function<void(ScriptedRule&, const GAttributeList&)> on_evaluate;
};

// The settings and configuration of a sheet, its GUIData and sheet record, and a session. Keys of
// the settings: 260 = 1, 253 = 0, 258 = 6, 261 = "Plain", 276 (an empty list), 265 as a range
// 0..270 = 0. Configuration: 374 = "velhelp.hlp", 199 copies range 1..999 step 1 default 1.
// The test services are the process's services for each test; velres is the resource module.
class UiSessionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A new session for the fixture's GUIData (the old one is deleted first).
  void MakeSession();

  TestOSServices* services_ = nullptr;  // the process's services while the test runs
  UiDriverSession driver_session_;
  UiDriverInterface driver_;
  GAttributeComposite* settings_ = nullptr;  // owned by the sheet record
  std::unique_ptr<GAttributeComposite> configuration_;
  GSheetRecord sheet_;
  GUIData data_;
  std::unique_ptr<GUISession> session_;
};

}  // namespace vel::test
