// The upper half of the Effects tab: printing the document on another paper ("Print Document On:"
// 6024, the paper 6033, "Scale to Fit" 6034), the scale in percent of the normal size (edit 6021
// with the scroll bar 6023) and the effects picture 6019.
//
// Keys: 270 print on another paper (1 on), 271 scale to fit, 272 the paper printed on, 269 the
// scale with its range 200 (smallest, largest, step) in the printer configuration.
#pragma once

#include <cstdint>
#include <optional>

#include "framework/core/FrameworkIds.h"
#include "ui/pages/NumberRefusal.h"
#include "winnt40/GAttributeBinding.h"
#include "winnt40/GComboBox.h"
#include "winnt40/GRangeBinding.h"
#include "winnt40/GWrapper.h"

class GFitToPaperBinding : public GAttributeBinding {
 public:
  explicit GFitToPaperBinding(GUISession* session);
  // 260, 265, 270, 271 or 272 changed.
  bool HasChanged() override;
  // The caption naming the document's paper ("Print Letter On:" and so on) for a paper size; the
  // check box always shows 11617 "Print Document On:", so nothing asks for it.
  static std::uint32_t CaptionId(std::uint16_t paper);
};

// Items: the check box 6024, the paper combo 6033, "Scale to Fit" 6034.
class GFitToLetterWrapper : public GWrapper {
 public:
  GFitToLetterWrapper(const GItemEntry* table, GFitToPaperBinding* binding)
      : GWrapper(table, binding) {}
  void InitControls() override;
  // Clicks of the boxes and CBN_SELCHANGE of the combo: Read, answer 1.
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override;
  void UpdateState() override { SetState(Binding()->GetState()); }

  static std::int32_t MediaNameCallback(std::uint16_t media_id,
                                        const std::u16string& name,
                                        void* context);

 private:
  GComboBox combo_;
};

class GScalePercentBinding : public GRangeBinding {
 public:
  explicit GScalePercentBinding(GUISession* session);
  // 269, 270, 271, 272, 260 or 265 changed.
  bool HasChanged() override;
  // The percentage shown: 269, or while printing on another paper the effective scale: with
  // "Scale to Fit" the smaller of the two ratios of the target paper (272) to the document's paper
  // (260), else 100. A paper of unknown size gives 100.
  std::uint16_t ShownValue();
};

// The scale after a scroll bar request: line steps, page steps (ten lines) or the thumb position,
// clamped to [minimum, maximum].
std::int32_t ScrolledScale(std::int32_t current,
                           WORD request,
                           std::int32_t thumb,
                           std::int32_t minimum,
                           std::int32_t maximum,
                           std::int32_t step);

// Items: the edit 6021, the label 6022, the scroll bar 6023.
class GScalePercentWrapper : public GWrapper {
 public:
  GScalePercentWrapper(const GItemEntry* table, GScalePercentBinding* binding)
      : GWrapper(table, binding) {}
  // WM_HSCROLL of the bar and EN_KILLFOCUS of the edit store the scale (answer 1).
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override;
  void UpdateState() override;
  // A text that is no scale in the range keeps the page open, after the box with the range.
  bool KeepsPageOpen() override;

 private:
  GScalePercentBinding* Scale() const { return static_cast<GScalePercentBinding*>(Binding()); }
  void Store(std::int32_t value);
  // The edit's scale when it is one within the range.
  std::optional<std::int32_t> Typed() const;
  // Whether the enabled edit holds a text that is refused.
  bool TypedIsRefused() const;
  // The box with the range.
  void SayRange();
  vel::pages::RefusalMemory refusal_;
};

// The picture button 6019: the effects strip drawn through its mask.
class GEffectsPictureWrapper : public GWrapper {
 public:
  GEffectsPictureWrapper(const GItemEntry* table, GBinding* binding) : GWrapper(table, binding) {}
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t) override {}
  void Read() override {}
  void UpdateState() override {}
};
