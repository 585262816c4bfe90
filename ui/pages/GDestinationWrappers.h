// The Destination tab's controls: the output bin (248) by the output accessory (316) and its
// operation mode (213), the destination features, and the Job Retention Options dialog (11000)
// with its job name and PIN rules.
//
// Bins: 1 Top Bin (Face-Down), 2 Left Bin (Face-Up), 3 Stapler Bin, 4 the output accessory as one
// bin, 5 + i mailbox i. The accessory radio's caption:
//
//   output accessory                     caption                        mailbox list
//   mailbox (X5108, X5105, X5106) mode 0 11165 "Mailbox Bin:"            5, 7 or 8 entries
//   mailbox mode 2 / 3 / 4               11163 / 11162 / 11164          hidden
//   KBM-20                               11184 "Booklet Maker"          hidden
//   STACKMOUNT 2000 or 3000              11190 "Left Bin (Face-Down)"   hidden
//   none, 2500SHEET OUTPUT TRAY          radio not offered              hidden
//
// With a stacker (the output tray or a Stackmount) "Offsetting" writes the output-bin process
// text 240.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "winnt40/GAttributeBinding.h"
#include "winnt40/GBinding.h"
#include "winnt40/GWrapper.h"

namespace vel::destination {

inline constexpr std::string_view kOffsettingOn = "@PJL SET OUTBINPROCESS =0 \r\n";
inline constexpr std::string_view kOffsettingOff = "@PJL SET OUTBINPROCESS =1 \r\n";
// The settings key of the printer hard disk and the configuration's Replicor key.
inline constexpr std::uint32_t kHardDisk = 239;
inline constexpr std::uint32_t kReplicor = 238;

// The accessory radio's caption string (0: the radio is not offered).
std::uint32_t AccessoryCaption(std::uint16_t accessory, std::uint16_t mode);
// The mailboxes of an accessory (0 for all but the three mailbox accessories).
std::uint16_t MailboxCount(std::uint16_t accessory);
bool IsStacker(std::uint16_t accessory);

// The job name rule: letters a-z upper-cased; the text ends at the first character outside 32 to
// 126 (one beep); more than 16 characters cut to 16 (one beep); on leaving an empty name becomes
// `untitled` (at most 16 characters). `beeps` counts the beeps due.
std::u16string JobNameRule(std::u16string_view text,
                           bool leaving,
                           std::u16string_view untitled,
                           int* beeps);
// The PIN rule: every character but 0-9 removed (one beep each), at most 4 digits kept; on
// leaving left-padded with "0" to 4 digits.
std::u16string PinRule(std::u16string_view text, bool leaving, int* beeps);

}  // namespace vel::destination

class GOutputBinBinding : public GAttributeBinding {
 public:
  explicit GOutputBinBinding(GUISession* session);

  std::uint16_t Accessory();
  std::uint16_t Mode();
  bool StaplerInstalled();
  bool HasChanged() override;
  // The mailbox last chosen (UI state 0x4000004A).
  void SetMailbox(std::uint16_t index);
  void SetOffsetting(bool on);
  bool Offsetting();
};

// Items: Top Bin, Left Bin, Stapler Bin, the accessory radio, the mailbox combo, "Offsetting".
class GOutputBinWrapper : public GWrapper {
 public:
  GOutputBinWrapper(const GItemEntry* table, GOutputBinBinding* binding)
      : GWrapper(table, binding) {}

  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override;
  void UpdateState() override;

 private:
  GOutputBinBinding* Bins() const { return static_cast<GOutputBinBinding*>(Binding()); }
};

// Enabled only with the printer hard disk (239 = 1).
class GDestinationFeaturesBinding : public GBinding {
 public:
  static constexpr std::uint16_t kFeatures = 1;

  explicit GDestinationFeaturesBinding(GUISession* session) : GBinding(session) {}
  std::int32_t GetState() override;
  bool HasChanged() override;
};

// Items: the group, the features combo, "Options..." (which runs the Job Retention Options dialog).
class GDestinationFeaturesWrapper : public GWrapper {
 public:
  GDestinationFeaturesWrapper(const GItemEntry* table, GDestinationFeaturesBinding* binding)
      : GWrapper(table, binding) {}

  // BN_CLICKED of "Options...": the dialog; answers 1 when it ended with OK.
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override {}
  void UpdateState() override { SetState(Binding()->GetState()); }
  INT_PTR RunJobRetention();
};

// Job retention (287) with the job name (282) and the PIN (284).
class GJobRetentionBinding : public GAttributeBinding {
 public:
  explicit GJobRetentionBinding(GUISession* session);

  std::u16string Name();
  std::u16string Pin();
  void SetName(std::u16string_view name);
  void SetPin(std::u16string_view pin);
  bool HardDisk();
  bool Replicor();
};

// Items: the five mode radios in mode order, the job name edit, the "PIN:" label, the PIN edit, the
// help text.
class GJobRetentionWrapper : public GWrapper {
 public:
  static constexpr int kNameRoomTyping = 18;
  static constexpr int kPinRoomTyping = 17;
  static constexpr int kRoomLeaving = 17;
  // Room for the Windows user name, with its terminator.
  static constexpr DWORD kUserNameRoom = 257;

  GJobRetentionWrapper(const GItemEntry* table, GJobRetentionBinding* binding)
      : GWrapper(table, binding) {}

  // An empty job name from the Windows user name, an empty PIN as "0000".
  void InitControls() override;
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override;
  void UpdateState() override { SetState(Binding()->GetState()); }

  // The two rules, with their beeps.
  virtual std::u16string NameRule(std::u16string_view text, bool leaving);
  virtual std::u16string PinRule(std::u16string_view text, bool leaving);

 private:
  GJobRetentionBinding* Retention() const { return static_cast<GJobRetentionBinding*>(Binding()); }
  std::u16string ItemText(std::size_t index, int room) const;
  // The edit's text through its rule; written back (caret kept while typing) when it changed.
  void CheckEdit(std::size_t index, bool leaving);
};
