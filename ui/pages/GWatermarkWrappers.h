// The watermark controls: on the Effects tab the watermark combo (6011), "First Page Only" (6012)
// and "Edit..." (6013), which runs the Watermark Details dialog (5000) with the list (5002, "New"
// 5003, "Delete" 5004, the message edit 5006), the angle (5008, 5009), the size (5016 with its
// up-down 5017) and the font (name 5012, shading 5014, style 5019). Every binding is a view of the
// one watermark model of the sheet (GWatermarkListBinding), so the controls always agree; their
// displays follow the model, not the settings' change records.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/win32/gdi/wingdi.h"
#include "ui/pages/GWatermarkListBinding.h"
#include "ui/pages/NumberRefusal.h"
#include "winnt40/GWrapper.h"

class GModalDialog;

// Watermark combo (6011): " (none)" with data 0, then every name with data 1, 2, ...
class GWatermarkComboBinding : public GWatermarkListBinding {
 public:
  explicit GWatermarkComboBinding(GUISession* session) : GWatermarkListBinding(session) {}
  // True when 383 names a watermark of the list.
  bool NamesWatermark() const;
};
class GWatermarkComboWrapper : public GWrapper {
 public:
  GWatermarkComboWrapper(const GItemEntry* table, GWatermarkComboBinding* binding)
      : GWrapper(table, binding) {}
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void InitControls() override;
  void Display(std::int32_t force) override;
  void Read() override {}
  void UpdateState() override;

 private:
  GWatermarkComboBinding* Model() const { return static_cast<GWatermarkComboBinding*>(Binding()); }
};

// "First Page Only" (6012, 382): disabled and unchecked while no watermark is selected.
class GFirstPageOnlyBinding : public GWatermarkListBinding {
 public:
  explicit GFirstPageOnlyBinding(GUISession* session) : GWatermarkListBinding(session) {}
  std::int32_t GetState() override;
  bool IsChecked() const;
  void SetChecked(bool checked);
};
class GFirstPageOnlyWrapper : public GWrapper {
 public:
  GFirstPageOnlyWrapper(const GItemEntry* table, GFirstPageOnlyBinding* binding)
      : GWrapper(table, binding) {}
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override;
  void UpdateState() override;
};

// "Edit..." (6013): the Watermark Details dialog with the edit scope 0. OK commits a new or
// changed watermark; any other end selects the watermark selected before, when it still exists.
class GWatermarkEditWrapper : public GWrapper {
 public:
  GWatermarkEditWrapper(const GItemEntry* table, GWatermarkListBinding* binding)
      : GWrapper(table, binding) {}
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t) override {}
  void Read() override {}
  void UpdateState() override { SetState(Binding()->GetState()); }
};

// The list of the details dialog: items 5002 (list), 5003 ("New"), 5004 ("Delete"), 5006 (edit).
class GWatermarkListWrapper : public GWrapper {
 public:
  GWatermarkListWrapper(const GItemEntry* table, GWatermarkListBinding* binding)
      : GWrapper(table, binding) {}
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override {}
  void UpdateState() override;

 private:
  GWatermarkListBinding* Model() const { return static_cast<GWatermarkListBinding*>(Binding()); }
  void FillList();
  std::uint16_t shown_state_ = GWatermarkListBinding::kNone;
};

// Diagonal (5008) writes 1, Horizontal (5009) 0.
class GWatermarkAngleWrapper : public GWrapper {
 public:
  GWatermarkAngleWrapper(const GItemEntry* table, GWatermarkListBinding* binding)
      : GWrapper(table, binding) {}
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override;
  void UpdateState() override;
};

// The size edit (5016, "%hu", at most 16 characters read, a value outside the range refused) and
// its up-down (5017: steps of 1, clamped to the range).
class GWatermarkSizeWrapper : public GWrapper {
 public:
  GWatermarkSizeWrapper(const GItemEntry* table, GWatermarkListBinding* binding)
      : GWrapper(table, binding) {}
  void InitControls() override;
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override;
  void UpdateState() override;
  // One up-down step (delta below 1 steps down), clamped to the range.
  void Step(int delta);
  // A text that is no size in the range keeps the dialog open, after the box with the range.
  bool KeepsPageOpen() override;

 private:
  GWatermarkListBinding* Model() const { return static_cast<GWatermarkListBinding*>(Binding()); }
  // The edit's size when it is one within the range.
  std::optional<std::uint16_t> Typed() const;
  // Whether the enabled edit holds a text that is refused.
  bool TypedIsRefused() const;
  // The box with the range.
  void SayRange();
  vel::pages::RefusalMemory refusal_;
  std::uint16_t shown_ = 0;
  bool has_shown_ = false;
};

// The font: face names (5012, TrueType faces with their character set as data), shading (5014)
// and style (5019), the last two with their string ids as data.
class GWMFontWrapper : public GWrapper {
 public:
  GWMFontWrapper(const GItemEntry* table, GWatermarkListBinding* binding)
      : GWrapper(table, binding) {}
  void InitControls() override;
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override;
  void UpdateState() override;
  // The font enumeration's callback: `data` is the wrapper.
  static int CALLBACK EnumMethodWrapper(const LOGFONTW* font, const TEXTMETRICW* metrics,
                                        DWORD font_type, LPARAM data);
  // Adds a TrueType face with its character set; always answers 1 (go on).
  int AddFace(const LOGFONTW& font, DWORD font_type);

 private:
  GWatermarkListBinding* Model() const { return static_cast<GWatermarkListBinding*>(Binding()); }
};

namespace vel::pages {
class PreviewWatermarkSource;
// The watermark of the page preview from the sheet's watermark model: the watermark being edited,
// or the selected one while none is.
std::unique_ptr<PreviewWatermarkSource> MakeWatermarkPreviewSource(GUISession* session);
// The Watermark Details dialog with its controls, owned by the caller; null when memory is short.
GModalDialog* BuildWatermarkDetails(GUISession* session, HWND owner);
}  // namespace vel::pages
