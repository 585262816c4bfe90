// The printer's accessories by every name they go by: the name a print front end's --installed
// list gives, the Configure tab's control and entry that install it, the words a message uses,
// the PPD's installable option, and the model's paper-handling device it is. velpdf, the
// print-system filter and the PPD writer read this one table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel::vocabulary {

// How the Configure tab installs an accessory: a check box of its own, or an entry of the output
// or the input accessory's list (one of each at a time).
enum class AccessoryKind { kCheckBox, kOutput, kInput };

struct AccessoryName {
  std::string_view name;  // as --installed names it: duplex, stapler, tray3, ...
  AccessoryKind kind = AccessoryKind::kCheckBox;
  int control = 0;             // the Configure tab's control
  std::string_view entry;      // the control's entry; "" for a check box
  std::string_view caption;    // a check box's caption; "" for an entry
  std::string_view words;      // in a sentence: "the duplex unit"
  int last_tray = 0;           // an input accessory: the last tray it gives (3 to 9)
  std::string_view ppd_keyword;  // its installable option in the PPD; "" when it has none
  std::string_view ppd_text;
  std::string_view device;  // the model's paper-handling device it adds; "" for none
};

// Every accessory: the duplex unit and the envelope feeder, the input accessories by the trays
// they give, the output accessories, the disk and the font DIMM (a print front end lists what it
// installs in this order). Some are named twice (finisher is the stapler, input-tower is tray9,
// tray8 installs what tray7 does).
[[nodiscard]] const std::vector<AccessoryName>& Accessories();

// An accessory by its name, or by its entry's text, ignoring case; null for none.
[[nodiscard]] const AccessoryName* AccessoryByName(std::string_view name);
// An accessory by its installable option's keyword in the PPD; null for none.
[[nodiscard]] const AccessoryName* AccessoryByPpdKeyword(std::string_view keyword);
// An accessory by the model's paper-handling device (its configuration string); null for none.
[[nodiscard]] const AccessoryName* AccessoryByDevice(std::string_view device);

// What installs one accessory on the Configure tab: its control, and the entry (empty for a
// check box).
struct Accessory {
  int control = 0;
  std::string entry;
};

// The installed accessories of a comma list of names (or entry texts), blanks around a name and
// empty names passed over: each check box once, at most one output accessory, and of several
// input accessories the largest (each gives the trays of the smaller ones), last. nullopt with
// *problem naming the first unknown name or the second output accessory.
[[nodiscard]] std::optional<std::vector<Accessory>> InstalledAccessories(std::string_view list,
                                                                         std::string* problem);

// Whether the comma list names the accessory `name` (an input accessory also by a larger one,
// which gives its trays too). Unknown names in the list are passed over.
[[nodiscard]] bool ListInstalls(std::string_view list, std::string_view name);

}  // namespace vel::vocabulary
