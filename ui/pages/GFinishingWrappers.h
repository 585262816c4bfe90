// The Finishing tab's controls and those of its Print Quality Details dialog (9000).
//
// Two-sided printing (253) is stored by the sheet's orientation (265): the check boxes give 0
// (off), 1 ("Print on Both Sides") or 2 (with "Flip Pages Up"); in portrait 1 and 2 are stored
// swapped, in landscape as they are.
//
// Print quality: the seven quality keys of the settings against the presets of the printer
// configuration, 325 "Best Quality" (state 0), 326 "600 dpi" (state 1); a mix that matches neither
// is "Custom" (state 2), kept in the settings' own group 327 (the configuration's 327 is the
// starting value).
//
//   preset key   settings key   absent
//   218          250 ELX        0 (any positive value counts as 4)
//   221          277            1
//   219          251 Memora     1
//   220          293            0
//   223 (in 222) 322 (in 249)   600
//   224 (in 222) 323 (in 249)   600
//   225 (in 222) 324 (in 249)   1
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/win32/user/winuser.h"
#include "ui/pages/GCheckBoxWrapper.h"
#include "ui/pages/NumberRefusal.h"
#include "winnt40/GAttributeBinding.h"
#include "winnt40/GBinding.h"
#include "winnt40/GWrapper.h"

class GSettingsRef;

namespace vel::quality {

inline constexpr std::uint32_t kBestQuality = 325;
inline constexpr std::uint32_t kDraft600 = 326;
inline constexpr std::uint32_t kCustom = 327;
inline constexpr std::uint32_t kPresetResolution = 222;
// The preset keys, in the order of Values.
inline constexpr std::array<std::uint32_t, 7> kPresetKeys = {218, 221, 219, 220, 223, 224, 225};
// The settings keys, in the same order.
inline constexpr std::array<std::uint32_t, 7> kSettingsKeys = {250, 277, 251, 293, 322, 323, 324};
inline constexpr std::array<std::uint16_t, 7> kAbsent = {0, 1, 1, 0, 600, 600, 1};

using Values = std::array<std::uint16_t, 7>;

// The settings' seven values (ELX read as 4 when positive).
Values ReadSettings(const GSettingsRef& settings);
// A preset group's seven values (ELX as stored; absent keys as in the table), or none when the
// group is missing.
std::optional<Values> ReadPreset(const GSettingsRef& composite, std::uint32_t group);
// 0, 1 or 2 for the settings against the configuration's presets.
std::int32_t StateOf(const GSettingsRef& settings, const GSettingsRef& configuration);

}  // namespace vel::quality

namespace vel::finishing {

// A typed number of pages per sheet snapped to an allowed value: below 1 gives 1, 3 gives 4, 5 and
// 7 give 6, 8 to 12 give 9, 13 and above 16.
std::uint16_t SnapPagesPerSheet(std::int64_t typed);
// The next (delta > 0) or previous allowed value, wrapping around at 16 and 1.
std::uint16_t StepPagesPerSheet(std::uint16_t current, int delta);
// Two-sided printing: the check boxes' value (0, 1, 2) as stored under the orientation, and back.
std::uint16_t DuplexToStored(std::uint16_t value, std::uint16_t orientation);
std::uint16_t DuplexFromStored(std::uint16_t stored, std::uint16_t orientation);

// The booklet list's entries: index, binding (279) and paper (280; 0 leaves it unchanged).
struct BookletEntry {
  std::uint16_t binding;
  std::uint16_t paper;
};
inline constexpr std::array<BookletEntry, 9> kBookletEntries = {
    {{0, 0}, {1, 1}, {1, 21}, {1, 23}, {1, 22}, {2, 1}, {2, 21}, {2, 23}, {2, 22}}};
// The entries offered for a paper size, with the resource module's count string (11051).
std::vector<std::uint16_t> OfferedBooklets(std::uint16_t paper_size, std::int32_t count);
// The index of a stored pair (0 when the pair is not in the table).
std::uint16_t BookletIndexOf(std::uint16_t binding, std::uint16_t paper);
// The number of the count string 11051 of the resource module (0 when missing).
std::int32_t FinishingCount();

}  // namespace vel::finishing

// The layout of the Finishing tab by the installed finishing hardware: the top edge, in dialog
// units, of the "Document Options" group. Two-sided printing and booklet printing (above the
// staple) are offered only with the duplex unit, Staple only with the stapler; the group starts
// at the first item offered.
class GFinishingLayoutBinding : public GBinding {
 public:
  static constexpr LONG kWithDuplexUnit = 46;
  static constexpr LONG kWithStaplerOnly = 103;
  static constexpr LONG kWithNeither = 115;

  explicit GFinishingLayoutBinding(GUISession* session) : GBinding(session) {}

  // 46 with the duplex unit (308 = 1); without it 103 with the stapler (311 = 1), else 115.
  std::uint16_t GetValue() override;
  bool HasChanged() override;
};

// Items: the "Document Options" and "Print Quality" group boxes. Each box is placed on its
// rectangle in dialog units, so that it encloses the items of its group that are shown: the
// "Document Options" box starts where the binding says.
class GFinishingLayoutWrapper : public GWrapper {
 public:
  // Left, top, right, bottom in dialog units, by item index; the first top is the binding's.
  static constexpr RECT kGroups[2] = {{7, 42, 167, 186}, {172, 42, 311, 134}};

  GFinishingLayoutWrapper(const GItemEntry* table, GFinishingLayoutBinding* binding)
      : GWrapper(table, binding) {}

  void InitControls() override;
  std::int32_t HandleMessage(UINT, WPARAM, LPARAM) override { return 0; }
  // Places the boxes again when the hardware changed (or when forced).
  void Display(std::int32_t force) override;
  void Read() override {}
  void UpdateState() override {}

 private:
  void Place();
};

// Booklet printing: 279 and 280, and two-sided printing (253) with it.
class GBookletBinding : public GBinding {
 public:
  explicit GBookletBinding(GUISession* session) : GBinding(session) {}

  // Hidden without the duplex unit: booklets are printed on both sides.
  std::int32_t GetState() override;

  std::uint16_t GetValue() override;
  // The list index: any entry but Off stores its pair and 253 = 1; Off stores 279 = 0 and, when
  // booklet printing was on, 253 = 2.
  std::int32_t SetValue(std::uint16_t index) override;
  bool HasChanged() override;
  std::vector<std::uint16_t> Offered();
};

// Items: the label, the "Booklet Printing:" combo.
class GBookletWrapper : public GWrapper {
 public:
  GBookletWrapper(const GItemEntry* table, GBookletBinding* binding) : GWrapper(table, binding) {}

  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override;
  void UpdateState() override { SetState(Binding()->GetState()); }
};

// Two-sided printing (253) through the orientation; 0 also switches booklet printing off.
class GDuplexBinding : public GAttributeBinding {
 public:
  explicit GDuplexBinding(GUISession* session);

  // Hidden without the duplex unit (308 = 1).
  std::int32_t GetState() override;
  // The check boxes' value (0, 1, 2).
  std::uint16_t GetValue() override;
  std::int32_t SetValue(std::uint16_t value) override;
  bool HasChanged() override;

 private:
  std::uint16_t Orientation();
  GBookletBinding booklet_;
};

// Items: "Print on Both Sides", "Flip Pages Up".
class GDuplexWrapper : public GWrapper {
 public:
  GDuplexWrapper(const GItemEntry* table, GDuplexBinding* binding) : GWrapper(table, binding) {}

  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override;
  void UpdateState() override { SetState(Binding()->GetState()); }
};

// Pages per sheet (266), page borders (267) and page order (268) of group 328.
class GPagesPerSheetBinding : public GAttributeBinding {
 public:
  explicit GPagesPerSheetBinding(GUISession* session);

  // 266, 1 when absent.
  std::uint16_t GetValue() override;
  bool HasChanged() override;
  std::uint16_t Borders();
  std::uint16_t Order();
  void SetBorders(std::uint16_t value);
  void SetOrder(std::uint16_t value);
};

// Items: the edit, the up-down, the label, "Print Page Borders", the order label, "Page Order:".
class GPagesPerSheetWrapper : public GWrapper {
 public:
  GPagesPerSheetWrapper(const GItemEntry* table, GPagesPerSheetBinding* binding)
      : GWrapper(table, binding) {}

  void InitControls() override;
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override;
  void UpdateState() override { SetState(Binding()->GetState()); }
  // A count typed that the page does not offer keeps it open, said once.
  bool KeepsPageOpen() override;

 private:
  GPagesPerSheetBinding* Pages() const { return static_cast<GPagesPerSheetBinding*>(Binding()); }
  // The count typed when it is one the page offers (1, 2, 4, 6, 9 or 16).
  std::optional<std::uint16_t> Typed() const;

  vel::pages::RefusalMemory refusal_;
};

// Hidden without the stapler (311 = 1).
class GStapleBinding : public GCheckBoxBinding {
 public:
  explicit GStapleBinding(GUISession* session);
  std::int32_t GetState() override;
};
class GStapleWrapper : public GCheckBoxWrapper {
 public:
  GStapleWrapper(const GItemEntry* table, GStapleBinding* binding)
      : GCheckBoxWrapper(table, binding) {}
};

class GTonersaveBinding : public GCheckBoxBinding {
 public:
  explicit GTonersaveBinding(GUISession* session);
};
class GTonersaveWrapper : public GCheckBoxWrapper {
 public:
  GTonersaveWrapper(const GItemEntry* table, GTonersaveBinding* binding)
      : GCheckBoxWrapper(table, binding) {}
};

// The print-quality state (GetValue: 0, 1, 2) and the presets.
class GPrintQualityBinding : public GBinding {
 public:
  explicit GPrintQualityBinding(GUISession* session) : GBinding(session) {}

  std::uint16_t GetValue() override;
  // Copies preset 325 (state 0), 326 (1) or the settings' Custom group (2) into the settings.
  std::int32_t SetValue(std::uint16_t state) override;
  bool HasChanged() override;
  // The settings' seven values saved as their Custom group 327 (made when missing).
  void SaveCustom();
};

// Items: "Best Quality", "600 dpi", "Custom".
class GPrintQualityWrapper : public GWrapper {
 public:
  GPrintQualityWrapper(const GItemEntry* table, GPrintQualityBinding* binding)
      : GWrapper(table, binding) {}

  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  // A radio other than the current state's copies its preset.
  void Read() override;
  void UpdateState() override { SetState(Binding()->GetState()); }
};

// Items: "Details...". A click runs the Print Quality Details dialog (9000, help 332) as one unit:
// Cancel undoes it; OK with a mix that matches no preset saves it as the Custom group.
class GQualityDetailsWrapper : public GWrapper {
 public:
  static constexpr std::uint16_t kHelpId = 332;

  GQualityDetailsWrapper(const GItemEntry* table, GPrintQualityBinding* binding)
      : GWrapper(table, binding) {}

  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t) override {}
  void Read() override {}
  void UpdateState() override { SetState(Binding()->GetState()); }
  // The dialog's answer (IDOK, IDCANCEL, or -1).
  INT_PTR RunDetails();
};

// Memora (251): 1 "Use QZ Memora", 0 "Use More Memory".
class GMemoraBinding : public GAttributeBinding {
 public:
  explicit GMemoraBinding(GUISession* session);
};

// Resolution group 249 (322, 323, 324).
class GResolutionBinding : public GBinding {
 public:
  explicit GResolutionBinding(GUISession* session) : GBinding(session) {}

  // The three keys, 600, 600, 1 when missing.
  void GetResolution(std::uint16_t* x, std::uint16_t* y, std::uint16_t* mode);
  // 0 Finora 1200 (600 x 600, mode 2), 1 true 1200 dpi, 2 600 dpi and anything else.
  std::uint16_t GetValue() override;
  // 0 stores 600/600/2, 1 stores 1200/1200/1 with ELX off, 2 stores 600/600/1.
  std::int32_t SetValue(std::uint16_t state) override;
  bool HasChanged() override;
};

// ELX (250): On writes 4, Off 0; shown On only at 4 and not at 1200 dpi.
class GEdgeluxBinding : public GAttributeBinding {
 public:
  explicit GEdgeluxBinding(GUISession* session);
  bool ShownOn();
  bool HasChanged() override;
};

// A pair of radios over one binding: the first writes `first`, the second `second`; `on` tells
// whether the first is the one checked.
class GRadioPairWrapper : public GWrapper {
 public:
  GRadioPairWrapper(const GItemEntry* table,
                    GBinding* binding,
                    std::uint16_t first,
                    std::uint16_t second)
      : GWrapper(table, binding), first_(first), second_(second) {}

  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override;
  void UpdateState() override { SetState(Binding()->GetState()); }

 protected:
  virtual bool FirstChecked() { return Binding()->GetValue() == first_; }

 private:
  std::uint16_t first_;
  std::uint16_t second_;
};

class GMemoraWrapper : public GRadioPairWrapper {
 public:
  GMemoraWrapper(const GItemEntry* table, GMemoraBinding* binding)
      : GRadioPairWrapper(table, binding, 1, 0) {}
};

class GResolutionWrapper : public GRadioPairWrapper {
 public:
  GResolutionWrapper(const GItemEntry* table, GResolutionBinding* binding)
      : GRadioPairWrapper(table, binding, 0, 2) {}
};

class GEdgeluxWrapper : public GRadioPairWrapper {
 public:
  GEdgeluxWrapper(const GItemEntry* table, GEdgeluxBinding* binding)
      : GRadioPairWrapper(table, binding, 4, 0) {}

 protected:
  bool FirstChecked() override { return static_cast<GEdgeluxBinding*>(Binding())->ShownOn(); }
};
