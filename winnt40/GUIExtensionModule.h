// GUIExtensionModule: one loaded page plug-in module: its name, its handle, the interface version
// it reported and its five entry points. A module counts as loaded while its handle is set; one
// that lacks an entry or reports another version than 1 is freed again and every entry cleared.
#pragma once

#include <cstdint>
#include <string>

#include "platform/PlatformTypes.h"
#include "winnt40/UIPlugIn.h"

class GUIExtensionModule {
 public:
  GUIExtensionModule() = default;
  GUIExtensionModule(const GUIExtensionModule&) = delete;
  GUIExtensionModule& operator=(const GUIExtensionModule&) = delete;
  ~GUIExtensionModule();

  // Frees any previous library, then loads `name`: 1 loaded, 0 not.
  std::int32_t Load(const std::u16string& name);
  void Unload();
  bool IsLoaded() const { return module_ != nullptr; }

  // UI_INITIALIZE(data, first); 0 when the entry is missing.
  WORD GetPageCount(GUIData* data, WORD first);
  // UI_DESTROY(data); 0 when missing.
  WORD ReleasePages(GUIData* data);
  WORD ConfigToSettings(GUIData* data);
  WORD SettingsToConfig(GUIData* data);

  const std::u16string& Name() const { return name_; }
  HMODULE Handle() const { return module_; }
  WORD Version() const { return version_; }

 private:
  void Clear();

  std::u16string name_;
  HMODULE module_ = nullptr;
  WORD version_ = 0;
  UIInterfaceVersionProc interface_version_ = nullptr;
  UIInitializeProc initialize_ = nullptr;
  UIDestroyProc destroy_ = nullptr;
  UIConfigToSettingsProc config_to_settings_ = nullptr;
  UISettingsToConfigProc settings_to_config_ = nullptr;
};
