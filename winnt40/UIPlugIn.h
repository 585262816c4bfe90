// The page plug-in interface: the five functions that every module of property pages exports
// (velui itself is the first such module), looked up by these names.
//
// Calling order, by the page plug-in host: UI_INTERFACEVERSION must answer 1; UI_INITIALIZE with
// the GUIData's page array null answers how many pages the module adds; again with the array it
// fills that many entries from the index given and answers how many it filled; UI_DESTROY when the
// sheet goes. UI_CONFIGTOSETTINGS takes what the status agent detected over into the settings
// being edited. UI_SETTINGSTOCONFIG does nothing.
#pragma once

#include <cstdint>

#include "platform/PlatformTypes.h"

struct GUIData;

using UIInterfaceVersionProc = WORD (*)();
using UIInitializeProc = WORD (*)(GUIData* data, WORD first);
using UIDestroyProc = WORD (*)(GUIData* data);
using UIConfigToSettingsProc = WORD (*)(GUIData* data);
using UISettingsToConfigProc = WORD (*)(GUIData* data);

inline constexpr char kUIInterfaceVersionName[] = "UI_INTERFACEVERSION";
inline constexpr char kUIInitializeName[] = "UI_INITIALIZE";
inline constexpr char kUIDestroyName[] = "UI_DESTROY";
inline constexpr char kUIConfigToSettingsName[] = "UI_CONFIGTOSETTINGS";
inline constexpr char kUISettingsToConfigName[] = "UI_SETTINGSTOCONFIG";

// The interface version that a module must report.
inline constexpr WORD kUIInterfaceVersion = 1;

// velui's own implementation, exported with C linkage.
extern "C" {
WORD UI_INTERFACEVERSION();
// Counts (null page array) or builds velui's pages from `first`: 5 document pages (Finishing,
// Effects, Paper, Destination, Basics) for sheet kind bits 0-1, Configure for bit 2. Filling
// answers 0 when the array (page_count entries) cannot hold first + the count, when the resource
// module does not load, or when no session can be made.
WORD UI_INITIALIZE(GUIData* data, WORD first);
// Deletes the page objects of velui's pages, the session, and drops one load of the resource
// module; nothing when UI_INITIALIZE did not fill pages for this GUIData.
WORD UI_DESTROY(GUIData* data);
// Copies what the status agent detected (group 228 of the printer configuration) into the device
// settings (kDetectedConfiguration of the settings being edited). A step whose attribute is missing
// is skipped.
WORD UI_CONFIGTOSETTINGS(GUIData* data);
WORD UI_SETTINGSTOCONFIG(GUIData* data);
}
