// The test printer, driver interface and session fixture of the UI host tests.
#include "tests/winnt40/UiTestPrinter.h"

#include <cstdlib>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GOSServices.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/loader.h"
#include "tests/support/FwTestOSServices.h"
#include "winnt40/PageUtilities.h"
#include "VelTargetPaths.h"

namespace vel::test {

// Returns a fresh composite with key 260 = 1 on each call, or null while refuse_settings is set,
// so a test can make group creation fail.
GAttributeComposite* UiDriverSession::CreateAttributeGroup() {
  if (refuse_settings) {
    return nullptr;
  }
  auto* group = new GAttributeComposite(0);
  group->Add(new GValueAttribute(1, 260));
  return group;
}

// Keeps the settings it was given in mapped_settings, then offers the listed forms in order,
// stopping at the first callback answer other than 1; it returns 1 even when the walk stops early
// or no forms are listed.
std::int32_t UiDriverSession::MapFormToMedia(FormCallback callback,
                                             void* context,
                                             GAttributeComposite* settings) {
  mapped_settings = settings;
  for (const std::u16string& form : forms) {
    if (callback(RWWString(form.c_str()), context) != 1) {
      break;
    }
  }
  return 1;
}

// Any call here fails the test and aborts the process, since no driver object exists to return a
// reference to.
GUIDriverObject& UiDriverInterface::DriverObject() {
  ADD_FAILURE() << "the session asked the driver interface for its driver object";
  std::abort();
}

// Logs every queried id, unknown ones included, and answers 0 for an id missing from
// media_classes.
std::int32_t UiDriverInterface::GetMediaClass(std::uint16_t media_id) {
  media_class_queries.push_back(media_id);
  const auto found = media_classes.find(media_id);
  return found != media_classes.end() ? found->second : 0;
}

RWWString& UiDriverInterface::GetResourceModuleName(RWWString& out) {
  out = RWWString(resource_module.c_str());
  return out;
}

void UiSessionTest::SetUp() {
  services_ = new TestOSServices;
  platform::SetModuleFolder(VELRES_DIR, u"C:\\WINNT\\System32\\spool\\drivers\\w32x86\\2");
  ASSERT_NE(vel::LoadResourceModule(u"velres.dll"), nullptr);
  platform::spooler::OpenStore("");
  platform::spooler::PrinterRecord printer;
  printer.name = kUiPrinter;
  printer.driver_name = u"Model";
  platform::spooler::PutPrinter(printer);
  services_->BindObject(&driver_session_, kUiPrinter);

  settings_ = new GAttributeComposite(0);
  settings_->Add(new GValueAttribute(1, 260));
  settings_->Add(new GValueAttribute(0, 253));
  settings_->Add(new GValueAttribute(6, 258));
  settings_->Add(new GStringAttribute("Plain", 261));
  settings_->Add(new GAttributeComposite(vel::key::kCustomMediaSizes));
  settings_->Add(new GRangeAttribute(0, 270, 90, 0, 265));
  configuration_ = std::make_unique<GAttributeComposite>(0);
  configuration_->Add(new GStringAttribute("velhelp.hlp", vel::key::kHelpFileName));
  configuration_->Add(new GRangeAttribute(1, 999, 1, 1, 199));

  // The sheet record and GUIData point at each other and at the same settings and configuration
  // before MakeSession builds a session over them.
  sheet_.printer = &driver_;
  sheet_.settings = settings_;
  sheet_.configuration = configuration_.get();
  data_.printer = &driver_;
  data_.settings = settings_;
  data_.configuration = configuration_.get();
  data_.sheet = &sheet_;
  sheet_.ui_data = &data_;
  MakeSession();
}

void UiSessionTest::MakeSession() {
  // The old session is deleted before the new one is built, so two sessions never share the
  // fixture's GUIData.
  session_.reset();
  session_ = std::make_unique<GUISession>(&data_, &driver_session_);
  data_.session = session_.get();
}

void UiSessionTest::TearDown() {
  // The session goes first, as it still refers to the sheet's settings and GUIData.
  session_.reset();
  // The sheet record owns the settings (the session may have replaced them).
  delete sheet_.settings;
  sheet_.settings = nullptr;
  // Unbinding happens while the services still exist, before they are deleted.
  services_->UnbindObject(&driver_session_);
  vel::DeleteOSServices();
  services_ = nullptr;
  vel::FreeResourceModule();
  platform::spooler::ResetStore();
}

}  // namespace vel::test
