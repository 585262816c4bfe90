// GSheetRecord: the per-sheet record of the sheet bridge: what the UI printer object knows of one
// open document or device sheet, from its creation to its deletion by the printer object.
//
// Fields in order (the size word holds sizeof(GSheetRecord); pointers and handles are
// pointer-sized and the record is never stored):
//   size              sizeof(GSheetRecord)
//   printer           the printer's driver object, through its UI interface
//   services_object   the three-word object made by the operating-system services
//   settings          the settings group being edited; the UI session replaces it here too
//   configuration     the printer configuration of the session
//   module            velui's module handle
//   sheet_kind        3 document sheet, 4 device sheet (0 until the sheet starts)
//   permissions       permission flags of the printer object
//   sheet_handle      the common property sheet's handle of this sheet
//   sheet_callback    the common property sheet's callback
//   window, callback, parameter   for a sheet run without the common sheet's callback
//   applied           2 at creation, 1 after Apply
//   ui_data           the sheet's GUIData (null outside the sheet's start and end)
#pragma once

#include <cstdint>

#include "platform/win32/user/compstui.h"

class GAttributeComposite;
class GBaseObject;
class GUIDriverInterface;
struct GUIData;

struct GSheetRecord {
  std::uint32_t size = sizeof(GSheetRecord);
  GUIDriverInterface* printer = nullptr;
  void* services_object = nullptr;
  GAttributeComposite* settings = nullptr;
  GBaseObject* configuration = nullptr;
  HMODULE module = nullptr;
  std::uint32_t sheet_kind = 0;
  std::uint32_t permissions = 0;
  HANDLE sheet_handle = nullptr;
  PFNCOMPROPSHEET sheet_callback = nullptr;
  HWND window = nullptr;
  PFNPROPSHEETUI callback = nullptr;
  LPARAM parameter = 0;
  std::uint16_t applied = 2;
  GUIData* ui_data = nullptr;
};
