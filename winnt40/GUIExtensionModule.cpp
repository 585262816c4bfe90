// GUIExtensionModule: loading one page plug-in module and calling its entries.
#include "winnt40/GUIExtensionModule.h"

#include "platform/win32/loader.h"

GUIExtensionModule::~GUIExtensionModule() {
  Unload();
}

void GUIExtensionModule::Clear() {
  version_ = 0;
  interface_version_ = nullptr;
  initialize_ = nullptr;
  destroy_ = nullptr;
  config_to_settings_ = nullptr;
  settings_to_config_ = nullptr;
}

// Unload comes first, so a reused object frees its previous library before loading; name_ is kept
// even when the load fails.
std::int32_t GUIExtensionModule::Load(const std::u16string& name) {
  Unload();
  name_ = name;
  module_ = LoadLibraryW(name_.c_str());
  if (module_ == nullptr) {
    return 0;
  }
  interface_version_ =
      reinterpret_cast<UIInterfaceVersionProc>(GetProcAddress(module_, kUIInterfaceVersionName));
  // A module without the version entry reports 0, which fails the check below and gets it freed.
  version_ = interface_version_ != nullptr ? interface_version_() : 0;
  if (version_ == kUIInterfaceVersion) {
    initialize_ = reinterpret_cast<UIInitializeProc>(GetProcAddress(module_, kUIInitializeName));
    destroy_ = reinterpret_cast<UIDestroyProc>(GetProcAddress(module_, kUIDestroyName));
    config_to_settings_ =
        reinterpret_cast<UIConfigToSettingsProc>(GetProcAddress(module_, kUIConfigToSettingsName));
    settings_to_config_ =
        reinterpret_cast<UISettingsToConfigProc>(GetProcAddress(module_, kUISettingsToConfigName));
  }
  // Any missing entry or other version frees the library and clears every pointer, so IsLoaded
  // answers false and the wrappers answer 0.
  if (version_ != kUIInterfaceVersion || initialize_ == nullptr || destroy_ == nullptr ||
      config_to_settings_ == nullptr || settings_to_config_ == nullptr) {
    Unload();
    return 0;
  }
  return 1;
}

void GUIExtensionModule::Unload() {
  if (module_ != nullptr) {
    FreeLibrary(module_);
    module_ = nullptr;
  }
  // Clearing the pointers even when no library was loaded keeps the wrappers from calling into
  // freed code.
  Clear();
}

// A missing entry answers 0, which CollectPages counts as no pages and skips in its filling pass.
WORD GUIExtensionModule::GetPageCount(GUIData* data, WORD first) {
  return initialize_ != nullptr ? initialize_(data, first) : 0;
}

WORD GUIExtensionModule::ReleasePages(GUIData* data) {
  return destroy_ != nullptr ? destroy_(data) : 0;
}

WORD GUIExtensionModule::ConfigToSettings(GUIData* data) {
  return config_to_settings_ != nullptr ? config_to_settings_(data) : 0;
}

WORD GUIExtensionModule::SettingsToConfig(GUIData* data) {
  return settings_to_config_ != nullptr ? settings_to_config_(data) : 0;
}
