// GUIPrinterObject: the UI module's most derived per-printer object, which the driver server makes
// through the user-mode services and whose operations the exported UI functions call: document
// properties with and without a sheet, printer properties, the document and device sheet
// callbacks, DEVMODE conversion, the print-time check, upgrade, printer events and document events
// with the page watermark and the per-job hook.
//
// One thread at a time uses an object (the driver server hands it to one caller; a sheet keeps it
// on its own thread).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/PlatformTypes.h"
#include "rw/RWWString.h"
#include "winnt40/GJobHookLibrary.h"
#include "winnt40/GUIDriverObject.h"
#include "winnt40/PageWatermark.h"

class GUIExtensionManager;
struct DOCUMENTPROPERTYHEADER;
struct GSheetRecord;
struct SETRESULT_INFO;
struct DOCINFOW;

class GUIPrinterObject : public GUIDriverObject {
 public:
  // Sheet kinds and permission flags of a sheet.
  static constexpr std::int32_t kDocumentSheet = 3;
  static constexpr std::int32_t kDeviceSheet = 4;
  static constexpr std::int32_t kNoPermission = 1;
  static constexpr std::int32_t kNoDevicePart = 2;
  // The device sheet's icon.
  static constexpr ULONG_PTR kDeviceSheetIcon = 64082;

  GUIPrinterObject(HANDLE printer,
                   const RWWString& printer_name,
                   const RWWString& driver_name,
                   const RWWString& port_name);
  ~GUIPrinterObject() override;

  // --- Document and printer properties ----------------------------------------------------------
  // With a mode and an output record: the sheet or the silent copy, mapped to 1 (OK), 2 (Cancel)
  // or a negative failure; otherwise the record's size.
  std::int32_t DocumentProperties(HWND window,
                                  HANDLE printer,
                                  const char16_t* device_name,
                                  DEVMODEW* output,
                                  const DEVMODEW* input,
                                  DWORD mode) override;
  std::int32_t AdvancedDocumentProperties(HWND window,
                                          HANDLE printer,
                                          const char16_t* device_name,
                                          DEVMODEW* output,
                                          const DEVMODEW* input) override;
  std::int32_t PrinterProperties(HWND window, HANDLE printer) override;
  virtual LONG RunDocumentProperties(HWND window,
                                     HANDLE printer,
                                     const char16_t* device_name,
                                     DEVMODEW* output,
                                     const DEVMODEW* input,
                                     DWORD mode);
  virtual LONG SilentDocumentProperties(const DOCUMENTPROPERTYHEADER* header);

  // --- Exported functions' bodies --------------------------------------------------------------
  LONG DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lparam) override;
  LONG DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lparam) override;
  BOOL ConvertDevMode(const char16_t* printer_name,
                      const DEVMODEW* input,
                      DEVMODEW* output,
                      LONG* needed,
                      DWORD mode) override;
  BOOL QueryPrintEx(DEVQUERYPRINT_INFO* info) override;
  BOOL UpgradePrinter(DWORD level, BYTE* info) override;
  BOOL PrinterEvent(const char16_t* printer_name, INT event, DWORD flags, LPARAM lparam) override;
  INT DocumentEvent(HANDLE printer,
                    void* dc,
                    INT event,
                    ULONG in_size,
                    PVOID input,
                    ULONG out_size,
                    PVOID output) override;

  // --- Sheets -----------------------------------------------------------------------------------
  // The per-sheet record: this object, the settings being edited (the settings of the record
  // restored, with 313 telling whether a status provider is registered; the record owns them),
  // the printer configuration and the module handle. 1, or 0 when no settings could be made (no
  // record then).
  virtual std::int32_t CreateSheetRecord();
  // Deletes the record with its settings.
  virtual void DeleteSheetRecord();
  // Adds the pages of every page plug-in to the sheet (the sheet bridge): the number added.
  virtual std::int32_t AddPages();
  // Releases the pages and the plug-in host.
  virtual void RemovePages();
  std::int32_t SheetPermission() const;
  // True when the printer opens for administration (a user who may change its settings).
  bool MayAdministerPrinter();
  // The open sheet's record (null outside a sheet).
  GSheetRecord* SheetRecord() const { return sheet_record_.get(); }

  // --- Printer events ---------------------------------------------------------------------------
  virtual BOOL OnPrinterInitialize(const char16_t* printer_name, DWORD flags);
  virtual BOOL OnPrinterDelete(const char16_t* printer_name, DWORD flags);
  virtual BOOL OnCacheRefresh(const char16_t* printer_name, DWORD flags);
  virtual BOOL OnAddConnection(const char16_t* printer_name, DWORD flags);
  virtual BOOL OnDeleteConnection(const char16_t* printer_name, DWORD flags);
  virtual BOOL OnCacheDelete(const char16_t* printer_name, DWORD flags);
  virtual BOOL OnOtherPrinterEvent(const char16_t* printer_name,
                                   INT event,
                                   DWORD flags,
                                   LPARAM lparam);

  // --- Document events --------------------------------------------------------------------------
  virtual std::int32_t PrepareWatermark();
  virtual std::int32_t DrawPageWatermark(void* dc);
  virtual std::int32_t BuildWatermarkText(const GBaseObject* watermark);
  virtual std::int32_t DrawWatermarkText(void* dc);

  // For tests and the status of a job.
  std::int32_t PageCounter() const { return page_counter_; }
  const PageWatermark& Watermark() const { return watermark_; }
  const GJobHookLibrary* JobHook() const { return job_hook_.get(); }

 private:
  // Merges the DC's record and rebuilds the derived settings group with the record's job options
  // (364) and watermark list in it: 1, or -1.
  INT ApplyDcRecord(const DEVMODEW* record);
  // Puts the job options (364) of the document settings into the group in place of any, and into
  // its kFurtherSettings the watermark list: the settings' own, else the printer's named part's,
  // else the configuration's (kept), else the default list.
  void AddDocumentParts(GAttributeComposite* group);
  void StartDocument(const DOCINFOW* info);
  void BeginHookJob(const DOCINFOW* info);
  void EndHookJob(std::int32_t aborted);
  // Rebuilds the derived settings group from the configuration, its device parts (what is
  // installed) taken from the printer's data where it stores them: true when a group results.
  bool RebuildAttributeGroup();
  // The permission flags of a document sheet opened with `mode`.
  std::int32_t DocumentPermission(DWORD mode);
  // OK saves the edited settings; a save that fails is told to the user: when nothing of the edit
  // was written the result becomes Cancel and the caller's record is left as it was. Cancel
  // undoes the document's settings only: the watermark list edited in the sheet is kept when the
  // unapplied sheet ends (KeepEditedWatermarkList), as Quick Sets and custom papers are.
  LONG SetDocumentResult(PROPSHEETUI_INFO* info,
                         const DOCUMENTPROPERTYHEADER* header,
                         LPARAM lparam);
  // At the end of a sheet left without OK that may store the printer's parts and whose user edited the watermark
  // list: the list goes into the printer's part "366" (where the next sheet and the print path
  // find it), unless that part holds the same list already.
  void KeepEditedWatermarkList();
  // The bytes of the settings' record (empty without one).
  static std::vector<std::uint8_t> RecordBytes(GDocumentSettings* settings);
  // True when the open sheet's watermark list differs from the printer's stored one and cannot
  // go into the record: a sheet that may not store the printer's parts loses those edits.
  bool WatermarkEditsLost();
  // True when the two objects hold the same values under the same keys, in the same order.
  static bool SameValues(const GBaseObject* a, const GBaseObject* b);
  // The driver's message box for a save that failed.
  static void TellNotSaved(UINT text_id);

  std::uint32_t pending_sheet_ = 0;
  std::uint32_t spare_ = 0;
  std::unique_ptr<GJobHookLibrary> job_hook_;
  std::int32_t page_counter_ = 0;
  PageWatermark watermark_;
  std::unique_ptr<GSheetRecord> sheet_record_;
  std::unique_ptr<GUIExtensionManager> host_;
  // Saves the edited settings at an OK result that saves (once per apply): 1 when saved.
  std::int32_t SaveSheetSettings(const SETRESULT_INFO& result, std::int32_t store_parts);
};
