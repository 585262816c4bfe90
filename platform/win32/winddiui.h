// The records and entry types of the printer driver's UI functions, as the spooler and the
// applications call them in the configuration (UI) module. Records that carry pointers have
// natural field types in the platform's field order.
#pragma once

#include "platform/PlatformTypes.h"

// What DocumentPropertiesW hands the driver's document sheet.
struct DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  DEVMODEW* pdmIn;
  DEVMODEW* pdmOut;
  DWORD cbOut;
  DWORD fMode;
};

// What PrinterProperties hands the driver's device sheet.
struct DEVICEPROPERTYHEADER {
  WORD cbSize;
  WORD Flags;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
};
inline constexpr WORD DPS_NOPERMISSION = 0x1;

// The print-time check of a DEVMODE.
struct DEVQUERYPRINT_INFO {
  WORD cbSize;
  WORD Level;
  HANDLE hPrinter;
  DEVMODEW* pDevMode;
  LPWSTR pszErrorStr;
  DWORD cchErrorStr;
  DWORD cchNeeded;
};

struct DRIVER_UPGRADE_INFO_1W {
  LPWSTR pPrinterName;
  LPWSTR pOldDriverDirectory;
};

// DocumentProperties modes and the DEVMODE conversion modes.
inline constexpr DWORD DM_UPDATE = 1;
inline constexpr DWORD DM_COPY = 2;
inline constexpr DWORD DM_PROMPT = 4;
inline constexpr DWORD DM_MODIFY = 8;
inline constexpr DWORD DM_OUT_BUFFER = DM_COPY;
inline constexpr DWORD DM_IN_PROMPT = DM_PROMPT;
inline constexpr DWORD DM_IN_BUFFER = DM_MODIFY;
inline constexpr DWORD DM_OUT_DEFAULT = DM_UPDATE;
inline constexpr DWORD DM_ADVANCED = 0x10;
inline constexpr DWORD DM_NOPERMISSION = 0x20;
inline constexpr DWORD DM_USER_DEFAULT = 0x40;
inline constexpr DWORD CDM_CONVERT = 1;
inline constexpr DWORD CDM_CONVERT351 = 2;
inline constexpr DWORD CDM_DRIVER_DEFAULT = 4;

// The driver's exports that the spooler calls, by their names in the configuration module.
using DrvDocumentPropertiesFunction = LONG (*)(HWND window,
                                               HANDLE printer,
                                               LPWSTR device_name,
                                               DEVMODEW* output,
                                               DEVMODEW* input,
                                               DWORD mode);
using DrvAdvancedDocumentPropertiesFunction =
    LONG (*)(HWND window, HANDLE printer, LPWSTR device_name, DEVMODEW* output, DEVMODEW* input);
using PrinterPropertiesFunction = BOOL (*)(HWND window, HANDLE printer);
using DrvDeviceCapabilitiesFunction =
    DWORD (*)(HANDLE printer, LPWSTR device_name, WORD capability, void* output, DEVMODEW* devmode);
using DrvConvertDevModeFunction =
    BOOL (*)(LPWSTR printer_name, DEVMODEW* input, DEVMODEW* output, LONG* needed, DWORD mode);
using DevQueryPrintExFunction = BOOL (*)(DEVQUERYPRINT_INFO* info);
using DrvUpgradePrinterFunction = BOOL (*)(DWORD level, LPBYTE info);
using DrvPrinterEventFunction = BOOL (*)(LPWSTR printer_name,
                                         INT event,
                                         DWORD flags,
                                         LPARAM lparam);

// DeviceCapabilities questions.
inline constexpr WORD DC_FIELDS = 1;
inline constexpr WORD DC_PAPERS = 2;
inline constexpr WORD DC_PAPERSIZE = 3;
inline constexpr WORD DC_MINEXTENT = 4;
inline constexpr WORD DC_MAXEXTENT = 5;
inline constexpr WORD DC_BINS = 6;
inline constexpr WORD DC_DUPLEX = 7;
inline constexpr WORD DC_SIZE = 8;
inline constexpr WORD DC_EXTRA = 9;
inline constexpr WORD DC_VERSION = 10;
inline constexpr WORD DC_DRIVER = 11;
inline constexpr WORD DC_BINNAMES = 12;
inline constexpr WORD DC_ENUMRESOLUTIONS = 13;
inline constexpr WORD DC_FILEDEPENDENCIES = 14;
inline constexpr WORD DC_TRUETYPE = 15;
inline constexpr WORD DC_PAPERNAMES = 16;
inline constexpr WORD DC_ORIENTATION = 17;
inline constexpr WORD DC_COPIES = 18;

// The events GDI reports to the configuration module for each document DC.
inline constexpr INT DOCUMENTEVENT_CREATEDCPRE = 1;
inline constexpr INT DOCUMENTEVENT_CREATEDCPOST = 2;
inline constexpr INT DOCUMENTEVENT_RESETDCPRE = 3;
inline constexpr INT DOCUMENTEVENT_RESETDCPOST = 4;
inline constexpr INT DOCUMENTEVENT_STARTDOC = 5;
inline constexpr INT DOCUMENTEVENT_STARTPAGE = 6;
inline constexpr INT DOCUMENTEVENT_ENDPAGE = 7;
inline constexpr INT DOCUMENTEVENT_ENDDOC = 8;
inline constexpr INT DOCUMENTEVENT_ABORTDOC = 9;
inline constexpr INT DOCUMENTEVENT_DELETEDC = 10;
inline constexpr INT DOCUMENTEVENT_ESCAPE = 11;
inline constexpr INT DOCUMENTEVENT_ENDDOCPOST = 12;
inline constexpr INT DOCUMENTEVENT_STARTDOCPOST = 13;
inline constexpr INT DOCUMENTEVENT_SUCCESS = 1;
inline constexpr INT DOCUMENTEVENT_UNSUPPORTED = 0;
inline constexpr INT DOCUMENTEVENT_FAILURE = -1;

// The input of DOCUMENTEVENT_CREATEDCPRE: the arguments of CreateDC.
struct DOCEVENT_CREATEDCPRE {
  LPWSTR pszDriver;
  LPWSTR pszDevice;
  DEVMODEW* pdm;
  BOOL bIC;
};

// The spooler's printer events.
inline constexpr INT PRINTER_EVENT_INITIALIZE = 1;
inline constexpr INT PRINTER_EVENT_DELETE = 2;
inline constexpr INT PRINTER_EVENT_CACHE_REFRESH = 3;
inline constexpr INT PRINTER_EVENT_ADD_CONNECTION = 4;
inline constexpr INT PRINTER_EVENT_DELETE_CONNECTION = 5;
inline constexpr INT PRINTER_EVENT_CACHE_DELETE = 6;

// The two sheet entries take the common property sheet's record (platform/win32/user/compstui.h).
struct PROPSHEETUI_INFO;
using DrvDocumentPropertySheetsFunction = LONG (*)(PROPSHEETUI_INFO* info, LPARAM lparam);
using DrvDevicePropertySheetsFunction = LONG (*)(PROPSHEETUI_INFO* info, LPARAM lparam);
using HDC = void*;
using DrvDocumentEventFunction = INT (*)(HANDLE printer,
                                         HDC dc,
                                         INT event,
                                         ULONG in_size,
                                         PVOID input,
                                         ULONG out_size,
                                         PVOID output);
