// The accessory controls of the Configure tab: the installed output accessory with its operation
// mode, and the installed input accessory. The accessories are kept as configuration strings
// (316 output, 315 input); the lists show them by index, with the display strings of the
// resource module, and offer only the indices of the printer model's enumerations (211 output
// accessories, 212 operation modes, 214 input accessories).
//
//   index  316 (output)             display               stapler (311)
//   0      ""                       11150 "(None)"        0
//   1      "X5108"                  11151 5-bin mailbox   1
//   2      "X5105"                  11152 7-bin mailbox   0
//   3      "X5106"                  11153 8-bin mailbox   0
//   4      "KBM-20"                 11183 booklet maker   1
//   5      "2500SHEET OUTPUT TRAY"  11185                 0
//   6      "STACKMOUNT 2000"        11186                 0
//   7      "STACKMOUNT 3000"        11187                 0
//
//   index  315 (input)
//   0      ""                  1 "X5101"            2 "X5102"            3 "FEEDSPIRE 3-BIN"
//   4      "FEEDSPIRE 4-BIN"   5 "FEEDSPIRE 6-BIN"  6 "FEEDSPIRE 7-BIN"
//
// A string not in its table reads as index 0.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "winnt40/GBinding.h"
#include "winnt40/GComboBox.h"
#include "winnt40/GWrapper.h"

class GSettingsRef;

namespace vel {

inline constexpr std::uint16_t kOutputAccessoryCount = 8;
inline constexpr std::uint16_t kInputAccessoryCount = 7;
// The configuration strings by index ("" for 0 and any index outside the table).
std::string_view OutputAccessoryName(std::uint16_t index);
std::string_view InputAccessoryName(std::uint16_t index);
// The index of a configuration string (0 when it is not in the table).
std::uint16_t OutputAccessoryIndex(std::string_view name);
std::uint16_t InputAccessoryIndex(std::string_view name);
// The values of an enumeration of the configuration (its value choices in order); empty when the
// key holds no enumeration.
std::vector<std::uint16_t> OfferedValues(const GSettingsRef& configuration, std::uint32_t key);

}  // namespace vel

class GOutputAccessoryBinding : public GBinding {
 public:
  explicit GOutputAccessoryBinding(GUISession* session) : GBinding(session) {}

  std::uint16_t GetIndex();
  // Writes 316 and the stapler (311; Staple 278 off without one); a different accessory also
  // moves the destination to Top Bin (248 = 1) and clears 0x4000004A.
  void SetIndex(std::uint16_t index);
  std::uint16_t GetMode();
  // A different mode moves the destination to Top Bin and clears 0x4000004A, then 213 is written.
  void SetMode(std::uint16_t mode);
  // The automatic configuration status (313).
  std::uint16_t GetAutoConfigStatus();
  // A pending change of 316 or 213.
  bool HasChanged() override;
  std::vector<std::uint16_t> OfferedAccessories();
  std::vector<std::uint16_t> OfferedModes();

 private:
  void ResetDestination();
};

class GInputAccessoryBinding : public GBinding {
 public:
  explicit GInputAccessoryBinding(GUISession* session) : GBinding(session) {}

  std::uint16_t GetIndex();
  // Writes 315; a different accessory turns "Use different paper for first page" (264) off and
  // sets both paper sources (258, 263) to automatic selection (19).
  void SetIndex(std::uint16_t index);
  std::uint16_t GetAutoConfigStatus();
  // A pending change of 315.
  bool HasChanged() override;
  std::vector<std::uint16_t> OfferedAccessories();
};

// Items: the accessory combo, the "Operation Mode:" label, the mode combo.
class GOutputAccessoryWrapper : public GWrapper {
 public:
  GOutputAccessoryWrapper(const GItemEntry* table, GOutputAccessoryBinding* binding)
      : GWrapper(table, binding) {}

  void InitControls() override;
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override;
  // The binding's state; the mode label and combo only for the mailboxes (1, 2, 3) and never
  // while the configuration was set automatically (313 = 2).
  void UpdateState() override;

 private:
  GOutputAccessoryBinding* Accessory() const {
    return static_cast<GOutputAccessoryBinding*>(Binding());
  }

  GComboBox accessories_;
  GComboBox modes_;
};

// Items: the input accessory combo.
class GInputAccessoryWrapper : public GWrapper {
 public:
  GInputAccessoryWrapper(const GItemEntry* table, GInputAccessoryBinding* binding)
      : GWrapper(table, binding) {}

  void InitControls() override;
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override;
  void UpdateState() override { SetState(Binding()->GetState()); }

 private:
  GInputAccessoryBinding* Accessory() const {
    return static_cast<GInputAccessoryBinding*>(Binding());
  }

  GComboBox accessories_;
};
