// The page preview control: an owner-drawn button (Basics 1070, Watermark Details 5020) showing
// the printed sheet (PagePreview.h). A click on the paper switches portrait and landscape, a click
// on the dimension text switches inches and millimetres; the hand cursor shows over those two
// areas. A right click is swallowed.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/pages/BasicsControls.h"
#include "ui/pages/GPaperControls.h"
#include "ui/pages/PagePreview.h"
#include "winnt40/GAttributeBinding.h"
#include "winnt40/GBinding.h"
#include "winnt40/GWrapper.h"

namespace vel::pages {

// Where the picture's watermark comes from: the watermark model of the sheet. Without one the
// picture draws no watermark.
class PreviewWatermarkSource {
 public:
  virtual ~PreviewWatermarkSource() = default;
  // True when the watermark list or the watermark being edited changed.
  virtual bool HasChanged() = 0;
  virtual PreviewWatermark Current() = 0;
};

// The UI-state key a right click on the picture clears.
inline constexpr std::uint32_t kPreviewContextKey = 0x40000044;

class GPreviewBinding : public GBinding {
 public:
  // Adds the UI-state key 0x40000044 = 1 when it is missing.
  explicit GPreviewBinding(GUISession* session);

  // The orientation, duplex or paper changed, the watermark source reports a change, or one of
  // the picture's keys changed.
  bool HasChanged() override;
  std::int32_t GetState() override { return kEnabled; }

  void SetWatermarkSource(std::unique_ptr<PreviewWatermarkSource> source);
  // The media units per inch (the settings' resolution; 600 without one).
  std::int32_t PictureResolution();
  // The picture of the settings being edited.
  void ReadPicture(PreviewPicture* picture);
  // Letter at the current orientation: the larger of its long side and twice its short side.
  std::int32_t ReferenceExtent();
  // Any orientation but 0 becomes 0, 0 becomes 90 (duplex follows).
  void SwitchOrientation();
  // Key 285: 0 first from the profile's [intl] iMeasure (1 gives 1, else 2), then 1 becomes 2 and
  // anything else 1.
  void SwitchUnit();

 private:
  // Width and height of a medium at the settings' orientation (0, 0 when missing).
  void MediumSize(std::uint16_t id, std::int32_t* width, std::int32_t* height);

  GOrientationBinding orientation_;
  GAttributeBinding duplex_;
  GPaperSizeSelectionBinding paper_;
  std::unique_ptr<PreviewWatermarkSource> watermark_;
};

class GPreviewWrapper : public GWrapper {
 public:
  GPreviewWrapper(const GItemEntry* table, GPreviewBinding* binding);

  // Display and a repaint when the binding changed or forced.
  void Refresh(std::int32_t force) override;
  // Cursor, drawing, clicks and the context menu (messages 32 to 273 only).
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  // The picture resolution, empty click areas, the reference extent.
  void InitControls() override;
  // Reads the picture from the binding.
  void Display(std::int32_t force) override;
  void Read() override {}
  void UpdateState() override;

  const PreviewPicture& Picture() const { return picture_; }
  const PreviewAreas& Areas() const { return areas_; }
  HCURSOR HandCursor() const { return hand_; }

 private:
  GPreviewBinding* Preview() const;
  void Draw(const DRAWITEMSTRUCT& item);
  std::int32_t Click();

  HCURSOR hand_ = nullptr;
  PreviewAreas areas_;
  PreviewPicture picture_;
};

// The preview group on a page item (1070 of Basics, 5020 of Watermark Details), with no help id.
GPreviewWrapper* MakePreviewWrapper(GUISession* session, DWORD item);

}  // namespace vel::pages
