// GPropertyPage: the one page class of every driver tab: a dialog of the resource module that the
// common property sheet shows, with the control wrappers that the page builders place on it.
//
// PropertyPageProc is the dialog procedure of all pages. At WM_INITDIALOG it keeps the page's
// PROPSHEETPAGEW (the sheet's copy) in the DWLP_USER slot; for every message it then calls the
// sheet bridge's dialog hook of the page record's GUIData (when one is set) and the page's
// DialogProc. Without a page object it answers 0.
//
// DialogProc routes each message to the wrappers, opens a settings update around the wrappers'
// handling (BeginUpdate ... EndMessage), runs the session's change notification when a wrapper
// answered "changed" or asked for it (the pending value), serves context help, and finally hands
// the message to the session (GUISession::OnPageMessage).
#pragma once

#include <cstdint>

#include "platform/win32/user/prsht.h"
#include "winnt40/GDialog.h"

struct GPageRecord;

INT_PTR CALLBACK PropertyPageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

class GPropertyPage : public GDialog {
 public:
  // Fills `record`: PSP_HASHELP with the help flag, the resource module, the dialog id,
  // PropertyPageProc, and the per-page record as lParam, which gets this page.
  GPropertyPage(PROPSHEETPAGEW* record,
                GPageRecord* page_record,
                std::uint16_t dialog_id,
                GUISession* session,
                std::int32_t help_flag,
                std::uint16_t help_id);
  ~GPropertyPage() override;

  // The page takes the wrapper over.
  virtual void AddControl(GWrapper* wrapper);
  // Attach (window) and Refresh (0) of every wrapper.
  virtual void AttachControls();
  virtual void RefreshAll(std::int32_t force);
  // Every wrapper's HandleMessage inside one update; the answers ORed.
  virtual std::int32_t DispatchToAll(UINT message, WPARAM wparam, LPARAM lparam);
  // Whether a wrapper keeps the page (or dialog) open, having said why.
  bool AnyKeepsPageOpen();
  // The first wrapper that owns the window, inside one update.
  virtual std::int32_t DispatchToWindow(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  virtual std::int32_t DispatchToItem(int id, UINT message, WPARAM wparam, LPARAM lparam);
  virtual INT_PTR DialogProc(UINT message, WPARAM wparam, LPARAM lparam);
  virtual HWND GetWindow() { return window_; }
  // WinHelpA with the item table of the wrapper that owns the window and has help: 1, or 0 when
  // none has.
  virtual std::int32_t ShowContextHelp(HWND window, UINT command);
  virtual GWrapper* FindControl(HWND window);
  virtual GWrapper* FindControlWithHelp(HWND window);
  virtual void SetWindow(HWND window) { window_ = window; }
  // Closes the update of a dispatched message.
  virtual void EndMessage(std::int32_t changed);

  GPageRecord* PageRecord() const { return page_record_; }

 private:
  INT_PTR HandleNotify(WPARAM wparam, LPARAM lparam);
  void ShowPageHelp();

  GPageRecord* page_record_;
};
