// The Basics tab's controls: the number of copies with its up-down, the orientation buttons, the
// About button and the banner. The copies and orientation groups are also the models of like
// controls on other tabs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/PlatformTypes.h"
#include "ui/pages/NumberRefusal.h"
#include "winnt40/GAttributeBinding.h"
#include "winnt40/GRangeBinding.h"
#include "winnt40/GWrapper.h"

namespace vel::pages {

// A count typed into an edit, read wide: leading and trailing blanks are skipped, then decimal
// digits only. Answers false for an empty or unreadable text; a number too large for 32 bits
// reads as the largest 32-bit value, so the caller's range test never sees a wrapped number.
bool ParseTypedCount(std::u16string_view text, std::uint32_t* out);

// A 32-bit count within minimum..maximum (a value above the maximum becomes the maximum, below
// the minimum the minimum), narrowed only then.
std::uint16_t ClampCount(std::uint32_t value, std::int32_t minimum, std::int32_t maximum);

// Copies (291) within the range attribute 199 of the configuration.
class GCopiesBinding : public GRangeBinding {
 public:
  explicit GCopiesBinding(GUISession* session);
};

// 1021 edit, 1022 up-down, 1024 "Copy", 1023 "Copies".
class GCopiesWrapper : public GWrapper {
 public:
  GCopiesWrapper(const GItemEntry* table, GCopiesBinding* binding);

  void InitControls() override;
  void Display(std::int32_t force) override;
  // The edit's number when it lies in the range; an unreadable text or a number out of the range
  // changes nothing.
  void Read() override;
  void UpdateState() override;
  // EN_KILLFOCUS of the edit reads, or refuses with the range; PSN_KILLACTIVE reads;
  // UDN_DELTAPOS steps and clamps; WM_VSCROLL clears the selection.
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  // A text that is no number in the range keeps the page open, after the box with the range.
  bool KeepsPageOpen() override;

 private:
  GCopiesBinding* Copies() const;
  // The edit's number when it is one within minimum..maximum.
  std::optional<std::uint16_t> Typed() const;
  // Whether the enabled edit holds a text that is refused.
  bool TypedIsRefused() const;
  // The box with the range.
  void SayRange();

  std::int32_t maximum_;
  std::int32_t minimum_;
  std::int32_t step_;
  vel::pages::RefusalMemory refusal_;
};

// Orientation (265) in degrees; a change between portrait and landscape swaps duplex (253) 1 and
// 2.
class GOrientationBinding : public GAttributeBinding {
 public:
  explicit GOrientationBinding(GUISession* session);
  std::int32_t SetValue(std::uint16_t value) override;
  using GAttributeBinding::GetValue;
};

// 1031 "Portrait", 1032 "Landscape", 1033 "Rotated".
class GOrientationWrapper : public GWrapper {
 public:
  GOrientationWrapper(const GItemEntry* table, GOrientationBinding* binding);
  void Display(std::int32_t force) override;
  void Read() override;
  void UpdateState() override;
};

// Opens the About dialog (11520) of the resource module, centred over `parent`: the button that
// ended it (1 or 2).
INT_PTR RunAboutDialog(HWND parent);

// 1050 "About...": a click opens the About dialog.
class GAboutWrapper : public GWrapper {
 public:
  GAboutWrapper(const GItemEntry* table, GBinding* binding);
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t /*force*/) override {}
  void Read() override {}
  void UpdateState() override;
};

// 1060: the banner bitmap (11201 with mask 11202) on an owner-drawn button; a click opens the
// About dialog.
class GBannerWrapper : public GWrapper {
 public:
  GBannerWrapper(const GItemEntry* table, GBinding* binding);
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t /*force*/) override {}
  void Read() override {}
  void UpdateState() override {}
};

}  // namespace vel::pages
