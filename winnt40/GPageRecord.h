// GPageRecord: the per-page record of the sheet bridge, one for each PROPSHEETPAGEW of a sheet
// (its lParam). Fields in order (the size word holds sizeof(GPageRecord); never stored):
//   size            sizeof(GPageRecord)
//   window          the page's dialog window (set at WM_INITDIALOG)
//   page_handle     the common property sheet's handle of the page
//   data            the sheet's GUIData
//   created         1 once the sheet made the page
//   released        1 once the sheet released it
//   page            the page object of velui's pages (null for other plug-ins' pages)
#pragma once

#include <cstdint>

#include "platform/PlatformTypes.h"

class GPropertyPage;
struct GUIData;

struct GPageRecord {
  std::uint32_t size = sizeof(GPageRecord);
  HWND window = nullptr;
  HANDLE page_handle = nullptr;
  GUIData* data = nullptr;
  std::uint32_t created = 0;
  std::uint32_t released = 0;
  GPropertyPage* page = nullptr;
};
