// The Paper tab's own controls: the paper source combo (2020), the paper size combo with its size
// text (2015, 2014), "Use different paper for first page" (2022) and the first page / other pages
// tab strip (2010 over the pane 2011). The media type combo and the printer picture of the same
// tab are separate controls.
//
// The tab edits either all pages (or the first page) or the other pages: UI state 0x40000043
// (0 first or all pages). The source of the first (or every) page is 258, that of the other pages
// 263; 264 turns the other pages' own paper on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/pages/GCheckBoxWrapper.h"
#include "ui/pages/GTabStrip.h"
#include "winnt40/GAttributeBinding.h"
#include "winnt40/GComboBox.h"
#include "winnt40/GWrapper.h"

class GSettingsRef;

namespace vel::key {
// How the paper size texts measure: 0 as the system does, 1 inches, 2 millimetres.
inline constexpr std::uint32_t kPaperMeasure = 285;
}  // namespace vel::key

namespace vel::pages {
// Stores the measure of the paper size texts (285), adding the key when the settings lack it.
// Answers 0 when the settings refuse the write.
std::int32_t StoreMeasure(GSettingsRef& settings, std::uint16_t measure);
// Switches the measure between inches (1) and millimetres (2); a measure of 0 is first taken from
// the system's ("intl" "iMeasure"). Answers the measure now in force.
std::uint16_t ToggleMeasure(GSettingsRef& settings);
}  // namespace vel::pages

class GPaperSourceBinding : public GBinding {
 public:
  // What an empty selection reads as: automatic selection.
  static constexpr std::uint16_t kNoSource = 19;

  explicit GPaperSourceBinding(GUISession* session) : GBinding(session) {}
  // 263 while the other pages are edited, else 258.
  std::uint16_t GetValue() override;
  using GBinding::GetValue;
  // The other pages: 263. Else 258, and 263 too while the other pages have no paper of their own.
  std::int32_t SetValue(std::uint16_t value) override;
  bool HasChanged() override;
  // The offered sources: the UI state's narrowed list (0x40000048) when there is one, else the
  // configuration's list (81).
  std::vector<std::uint16_t> Sources();
  // The source's display string id by the tray mappings, or 0.
  std::uint32_t SourceStringId(std::uint16_t source);

 private:
  bool EditingOtherPages();
};

class GPaperSourceWrapper : public GWrapper {
 public:
  GPaperSourceWrapper(const GItemEntry* table, GPaperSourceBinding* binding)
      : GWrapper(table, binding) {}
  void InitControls() override;
  // CBN_SELCHANGE: Read, answer 1.
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override;
  void UpdateState() override { SetState(Binding()->GetState()); }

 private:
  GPaperSourceBinding* Source() const { return static_cast<GPaperSourceBinding*>(Binding()); }
  GComboBox combo_;
};

// 260, the paper size (a media id). A new size turns booklet printing (279) off first.
class GPaperSizeSelectionBinding : public GAttributeBinding {
 public:
  explicit GPaperSizeSelectionBinding(GUISession* session);
  std::int32_t SetValue(std::uint16_t value) override;
  // 260, 264, 265 or 285 changed.
  bool HasChanged() override;
  // The size text of the paper: 260 in its orientation (265); with `effective` 1 the paper printed
  // on instead: 272 while printing on another paper (270 = 1), else the booklet paper (280, turned)
  // while booklet printing (279) is on, and with 2 or 6 pages per sheet the numbers change places.
  static std::u16string FormatSizeText(GUISession& session, std::int32_t effective);
};

class GPaperSizeWrapper : public GWrapper {
 public:
  // `table`: the combo, then the size text.
  GPaperSizeWrapper(const GItemEntry* table, GPaperSizeSelectionBinding* binding)
      : GWrapper(table, binding) {}
  void InitControls() override;
  // CBN_SELCHANGE of the combo stores the size; a click on the size text switches between inches
  // and millimetres; over the text the cursor is the hand.
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override;
  void UpdateState() override { SetState(Binding()->GetState()); }

  // Lists one medium into the combo (context: the combo).
  static std::int32_t MediaNameCallback(std::uint16_t media_id,
                                        const std::u16string& name,
                                        void* context);
  // Every paper the session offers, standard sizes then custom papers, to the callback.
  static void ListMedia(GUISession& session,
                        std::int32_t (*callback)(std::uint16_t, const std::u16string&, void*),
                        void* context);

 private:
  void ToggleMeasure();
  GUISession& session() const { return *Binding()->Session(); }
  GComboBox combo_;
};

// 264. Turning it off gives the other pages the first page's source and type (258 to 263, 261 to
// 262).
class GFirstPageBinding : public GCheckBoxBinding {
 public:
  explicit GFirstPageBinding(GUISession* session);
  std::int32_t SetValue(std::uint16_t value) override;
};

class GFirstPageWrapper : public GCheckBoxWrapper {
 public:
  GFirstPageWrapper(const GItemEntry* table, GFirstPageBinding* binding)
      : GCheckBoxWrapper(table, binding) {}
};

// UI state 0x40000043 (added with 0 when missing).
class GDiffFirstTabsBinding : public GBinding {
 public:
  explicit GDiffFirstTabsBinding(GUISession* session);
  std::uint16_t GetValue() override;
  using GBinding::GetValue;
  std::int32_t SetValue(std::uint16_t value) override;
  // 264 or 0x40000043 changed.
  bool HasChanged() override;
};

// The tab strip drawn into the owner-drawn button 2010 above the pane 2011: "All Pages" alone, or
// "First Page" and "Other Pages" while 264 is on. The strip's window is subclassed: it wants the
// arrow keys, left and right move between the tabs, and a click chooses the tab under the pointer.
class GDiffFirstTabsWrapper : public GWrapper {
 public:
  static constexpr std::size_t kMaxLabel = 20;

  GDiffFirstTabsWrapper(const GItemEntry* table, GDiffFirstTabsBinding* binding)
      : GWrapper(table, binding) {}
  ~GDiffFirstTabsWrapper() override;
  void InitControls() override;
  // WM_DRAWITEM paints the strip; BN_CLICKED of the strip stores the current tab.
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override;
  void UpdateState() override { SetState(Binding()->GetState()); }

  static LRESULT CALLBACK TabProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  const GTabStrip& Strip() const { return strip_; }

 private:
  // Tells the page that the strip's tab changed, as a click of the button would.
  void ReportChoice(HWND strip);

  GTabStrip strip_;
  WNDPROC saved_proc_ = nullptr;
  HWND subclassed_ = nullptr;
  bool focused_ = false;
};
