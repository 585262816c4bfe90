// The Configure tab's driver work space and Update Now button, and the Debug page's image
// compression radios.
#pragma once

#include <cstdint>
#include <optional>

#include "ui/pages/NumberRefusal.h"
#include "winnt40/GAttributeBinding.h"
#include "winnt40/GRangeBinding.h"
#include "winnt40/GWrapper.h"

// The driver work space (307, hundredths) within the configuration's range 202.
class GDriverWorkSpaceBinding : public GRangeBinding {
 public:
  explicit GDriverWorkSpaceBinding(GUISession* session);
  // A pending change of 307 or of the disk (239), which moves it.
  bool HasChanged() override;
};

// Items: the edit, then the up-down control. The edit shows the value with two decimal places
// and the separator of the profile's "intl" "sDecimal"; leaving it reads the text back (an
// unreadable or out-of-range value is refused with a box that says the range and the decimal
// separator, and keeps the page open until corrected); the up-down steps by the range's step and
// stops at both ends.
class GDriverWorkSpaceWrapper : public GWrapper {
 public:
  GDriverWorkSpaceWrapper(const GItemEntry* table, GDriverWorkSpaceBinding* binding);

  // The up-down's range and the edit's limit.
  void InitControls() override;
  // EN_KILLFOCUS of the edit: Read, answer 1. UDN_DELTAPOS of the up-down: one step, answer 1.
  // WM_VSCROLL from the up-down: the edit's selection cleared, answer 0.
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override;
  void UpdateState() override { SetState(Binding()->GetState()); }
  // One step: up for a positive delta, else down.
  void Step(int delta);

  // A text that is no work space in the range keeps the page open, after the box with the range.
  bool KeepsPageOpen() override;

  std::int16_t Minimum() const { return minimum_; }
  std::int16_t Maximum() const { return maximum_; }
  std::int16_t StepSize() const { return step_; }

 private:
  GDriverWorkSpaceBinding* WorkSpace() const {
    return static_cast<GDriverWorkSpaceBinding*>(Binding());
  }

  // The edit's work space in hundredths when it is one within the range.
  std::optional<std::int32_t> Typed() const;
  // Whether the enabled edit holds a text that is refused.
  bool TypedIsRefused() const;
  // The box with the range.
  void SayRange();

  std::int16_t maximum_;
  std::int16_t minimum_;
  std::int16_t step_;
  vel::pages::RefusalMemory refusal_;
};

// The automatic configuration status (313): the button is enabled only from 1 on.
class GUpdateNowBinding : public GBinding {
 public:
  explicit GUpdateNowBinding(GUISession* session) : GBinding(session) {}
  std::uint16_t GetAutoConfigStatus();
  // The update from the printer: the session's answer (0 failed).
  std::int32_t Update();
};

// Items: the "Update Now" button. A click runs the update under the wait cursor; a failure is
// told with 11058 (caption 11906, MB_ICONHAND) and leaves the settings as they were; a success
// sets the work space from the disk (1157 or 414).
class GUpdateNowWrapper : public GWrapper {
 public:
  GUpdateNowWrapper(const GItemEntry* table, GUpdateNowBinding* binding)
      : GWrapper(table, binding) {}

  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t) override {}
  void Read() override;
  void UpdateState() override;
};

// The image compression (297): 0 none, 3 RLE.
class GCompressionBinding : public GAttributeBinding {
 public:
  static constexpr std::uint16_t kNone = 0;
  static constexpr std::uint16_t kRle = 3;
  explicit GCompressionBinding(GUISession* session);
};

// Items: "No Compression", "RLE Compression".
class GCompressionWrapper : public GWrapper {
 public:
  GCompressionWrapper(const GItemEntry* table, GCompressionBinding* binding)
      : GWrapper(table, binding) {}

  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override;
  void UpdateState() override { SetState(Binding()->GetState()); }
};
