// The accessories' names, controls and installable options.
#include "tools/vocabulary/Accessories.h"

#include <set>

#include "resources/ResourceIds.h"
#include "tools/vocabulary/Names.h"

namespace vel::vocabulary {
namespace {

using Kind = AccessoryKind;

// The names of a comma list, blanks around them taken off, empty ones passed over.
template <typename Visit>
void ForEachName(std::string_view list, Visit visit) {
  // The condition `<=` visits the piece after the last comma, so a trailing comma and an empty
  // list each yield one empty item, which is then skipped. For example, "a, ,b" visits "a" and
  // "b".
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view item = list.substr(start, end - start);
    // After the last piece, start becomes size + 1 and the loop ends.
    start = end + 1;
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    // The visitor returns false to stop the walk early; empty items never reach it.
    if (!item.empty() && !visit(item)) return;
  }
}

}  // namespace

const std::vector<AccessoryName>& Accessories() {
  // Order matters: AccessoryByName answers the first match. So the entry "6x500-Sheet Feedspire
  // 66" finds tray7 rather than tray8, "7x500-Sheet Feedspire 77" finds tray9 rather than
  // input-tower, and "5-Bin Mailbox with Stapler" finds stapler.
  static const std::vector<AccessoryName> accessories = {
      // name, kind, control, entry, caption, words, last tray, PPD keyword and text, device.
      {"duplex", Kind::kCheckBox, IDC_DUPLEX_UNIT, "", "Duplexing Unit", "the duplex unit", 0,
       "OptionDuplex", "Duplex Unit", ""},
      {"envelope-feeder", Kind::kCheckBox, IDC_ENVELOPE_FEEDER, "", "Envelope Feeder",
       "the envelope feeder", 0, "OptionEnvelopeFeeder", "Envelope Feeder", "Envelope Feeder"},
      {"tray3", Kind::kInput, IDC_INPUT_ACCESSORY_COMBO, "2000-Sheet Input Tray", "",
       "an input accessory that gives Tray 3", 3, "OptionTray3", "Tray 3", "X5101"},
      {"tray4", Kind::kInput, IDC_INPUT_ACCESSORY_COMBO, "2x500-Sheet Input Tray", "",
       "an input accessory that gives Tray 4", 4, "", "", "X5102"},
      {"tray5", Kind::kInput, IDC_INPUT_ACCESSORY_COMBO, "3x500-Sheet Feedspire 33", "",
       "an input accessory that gives Tray 5", 5, "", "", "FEEDSPIRE 3-BIN"},
      {"tray6", Kind::kInput, IDC_INPUT_ACCESSORY_COMBO, "4x500-Sheet Feedspire 44", "",
       "an input accessory that gives Tray 6", 6, "", "", "FEEDSPIRE 4-BIN"},
      {"tray7", Kind::kInput, IDC_INPUT_ACCESSORY_COMBO, "6x500-Sheet Feedspire 66", "",
       "an input accessory that gives Tray 7", 7, "", "", "FEEDSPIRE 6-BIN"},
      {"tray8", Kind::kInput, IDC_INPUT_ACCESSORY_COMBO, "6x500-Sheet Feedspire 66", "",
       "an input accessory that gives Tray 8", 8, "", "", ""},
      {"tray9", Kind::kInput, IDC_INPUT_ACCESSORY_COMBO, "7x500-Sheet Feedspire 77", "",
       "an input accessory that gives Tray 9", 9, "OptionInputTower", "Input Tower",
       "FEEDSPIRE 7-BIN"},
      {"input-tower", Kind::kInput, IDC_INPUT_ACCESSORY_COMBO, "7x500-Sheet Feedspire 77", "",
       "an input accessory that gives Tray 9", 9, "", "", ""},
      {"stapler", Kind::kOutput, IDC_OUTPUT_ACCESSORY_COMBO, "5-Bin Mailbox with Stapler", "",
       "the mailbox with stapler", 0, "OptionStapler", "Stapler", ""},
      {"finisher", Kind::kOutput, IDC_OUTPUT_ACCESSORY_COMBO, "5-Bin Mailbox with Stapler", "",
       "the mailbox with stapler", 0, "", "", ""},
      {"mailbox7", Kind::kOutput, IDC_OUTPUT_ACCESSORY_COMBO, "7-Bin Mailbox", "", "a mailbox", 0,
       "", "", ""},
      {"mailbox8", Kind::kOutput, IDC_OUTPUT_ACCESSORY_COMBO, "8-Bin Mailbox", "", "a mailbox", 0,
       "", "", ""},
      {"booklet-maker", Kind::kOutput, IDC_OUTPUT_ACCESSORY_COMBO, "Brenna KBM-20 Booklet Maker",
       "", "the booklet maker", 0, "", "", ""},
      {"stacker", Kind::kOutput, IDC_OUTPUT_ACCESSORY_COMBO, "2500-Sheet Stackora", "",
       "the stacker", 0, "", "", ""},
      {"stackmount2000", Kind::kOutput, IDC_OUTPUT_ACCESSORY_COMBO, "2000-Sheet Stackmount", "",
       "the stackmount", 0, "", "", ""},
      {"stackmount3000", Kind::kOutput, IDC_OUTPUT_ACCESSORY_COMBO, "3000-Sheet Stackmount", "",
       "the stackmount", 0, "", "", ""},
      {"disk", Kind::kCheckBox, IDC_HARD_DISK, "", "Printer Hard Disk", "the printer hard disk", 0,
       "OptionDisk", "Printer Hard Disk", ""},
      {"font-dimm", Kind::kCheckBox, IDC_FONT_DIMM, "", "Font DIMM", "the font DIMM", 0, "", "",
       ""},
  };
  return accessories;
}

const AccessoryName* AccessoryByName(std::string_view name) {
  for (const AccessoryName& known : Accessories()) {
    // Check boxes have an empty entry, so only their name matches them. List entries also match by
    // their text, for example "2500-Sheet Stackora" finds stacker.
    if (SameName(name, known.name) || (!known.entry.empty() && SameName(name, known.entry))) {
      return &known;
    }
  }
  return nullptr;
}

const AccessoryName* AccessoryByPpdKeyword(std::string_view keyword) {
  for (const AccessoryName& known : Accessories()) {
    // Unlike lookup by name, the PPD keyword must match exactly, case included. Accessories with
    // no keyword are passed over so that an empty keyword matches nothing.
    if (!known.ppd_keyword.empty() && known.ppd_keyword == keyword) return &known;
  }
  return nullptr;
}

const AccessoryName* AccessoryByDevice(std::string_view device) {
  for (const AccessoryName& known : Accessories()) {
    if (!known.device.empty() && known.device == device) return &known;
  }
  return nullptr;
}

std::optional<std::vector<Accessory>> InstalledAccessories(std::string_view list,
                                                           std::string* problem) {
  std::vector<Accessory> accessories;
  // The controls already used. Every output accessory shares one combo control, so a second output
  // accessory collides here.
  std::set<int> controls;
  // The input accessory with the highest last tray seen so far. Input accessories are held back
  // and added after everything else.
  const AccessoryName* input = nullptr;
  bool read = true;
  ForEachName(list, [&](std::string_view item) {
    const AccessoryName* found = AccessoryByName(item);
    if (found == nullptr) {
      *problem = "no accessory " + std::string(item) +
                 " (duplex, envelope-feeder, disk, font-dimm, stapler, mailbox7, mailbox8, "
                 "booklet-maker, stacker, stackmount2000, stackmount3000, tray3 ... tray9, "
                 "input-tower)";
      // Records the failure and returns false, which stops ForEachName at the first unknown name.
      return read = false;
    }
    if (found->kind == Kind::kInput) {
      // For "tray4, tray3", tray4 is kept because 4 > 3. For "tray7, tray8" the last trays tie at
      // 7, and tray7, the first seen, stays.
      if (input == nullptr || found->last_tray > input->last_tray) input = found;
      return true;
    }
    if (!controls.insert(found->control).second) {
      // "duplex, duplex" installs the duplex unit once, whereas "stapler, stacker" fails at
      // stacker.
      if (found->kind == Kind::kCheckBox) return true;  // a check box named twice
      *problem = "one output accessory at a time: " + std::string(item);
      return read = false;
    }
    accessories.push_back({found->control, std::string(found->entry)});
    return true;
  });
  if (!read) return std::nullopt;
  // Only one input entry goes on, and it goes last, whatever its place in the list.
  if (input != nullptr) accessories.push_back({input->control, std::string(input->entry)});
  return accessories;
}

bool ListInstalls(std::string_view list, std::string_view name) {
  const AccessoryName* wanted = AccessoryByName(name);
  bool installs = false;
  ForEachName(list, [&](std::string_view item) {
    const AccessoryName* found = AccessoryByName(item);
    // The raw text is compared too, so a name that matches `name` counts even when the table does
    // not know it.
    if (SameName(item, name)) {
      installs = true;
    } else if (found != nullptr && wanted != nullptr) {
      // Another name of the same accessory, or an input accessory that gives the trays too.
      installs = found->kind == Kind::kInput && wanted->kind == Kind::kInput
                     ? found->last_tray >= wanted->last_tray
                     : found->control == wanted->control && found->entry == wanted->entry;
    }
    // The walk stops at the first item that installs, because a later item would overwrite
    // `installs` with false.
    return !installs;
  });
  return installs;
}

}  // namespace vel::vocabulary
