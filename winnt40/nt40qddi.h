// The outer shell of the UI module: its entry and the printer-driver UI functions that the
// spooler, the common property sheet and GDI call. Each export builds a printer key, asks the
// driver server for the printer's UI printer object, calls one operation of it with the export's
// own arguments and releases the object again; the export answers the operation's result.
//
// The module keeps the objects of document DCs from DOCUMENTEVENT_CREATEDCPRE to
// DOCUMENTEVENT_DELETEDC in a table keyed by printer handle, and holds a second reference to
// itself while that table is not empty, so that it stays loaded while applications draw.
//
// Any export may be called on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/PlatformTypes.h"
#include "platform/win32/winddiui.h"

// The exports, with C linkage as the platform looks them up. The module's PrinterProperties
// export is declared only where it is defined: the spooler's function of that name
// (platform/win32/spoolui.h) lives in the same scope of the platform.
extern "C" {
BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR device_name, WORD capability, void* output,
                            DEVMODEW* devmode);
LONG DrvDocumentProperties(HWND window, HANDLE printer, LPWSTR device_name, DEVMODEW* output,
                           DEVMODEW* input, DWORD mode);
LONG DrvAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR device_name,
                                   DEVMODEW* output, DEVMODEW* input);
LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lparam);
BOOL DrvConvertDevMode(LPWSTR printer_name, DEVMODEW* input, DEVMODEW* output, LONG* needed,
                       DWORD mode);
LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lparam);
BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info);
BOOL DrvUpgradePrinter(DWORD level, LPBYTE info);
BOOL DrvPrinterEvent(LPWSTR printer_name, INT event, DWORD flags, LPARAM lparam);
INT DrvDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG in_size, PVOID input,
                     ULONG out_size, PVOID output);
}

namespace vel::velui {

// The exports by name, PrinterProperties and the page plug-in interface included (a host
// registers them for its loader).
std::vector<std::pair<std::string, FARPROC>> ExportTable();

// The module's state, for tests: the number of document-DC entries, the pinned module (null when
// none), and whether the globals are set.
std::uint32_t DocumentDcCount();
HMODULE PinnedModule();
bool Attached();

// The printer-handle hash of the document-DC table: the handle's value folded to 32 bits.
std::uint32_t HashPrinterHandle(const HANDLE* handle);

}  // namespace vel::velui
