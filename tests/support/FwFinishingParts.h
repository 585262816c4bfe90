// What the Finishing and Destination tabs need of a printer model beyond the Configure tab's parts
// (AddConfigureParts first): in the default settings' device part the duplex unit, a printer hard
// disk and an output accessory (by default the 5-bin mailbox with stapler, "X5108").
#pragma once

class MPersistentComposite;

namespace vel::test {

// False when the model has no document part or the Configure tab's parts are missing.
bool AddFinishingParts(MPersistentComposite& model, const char* output_accessory = "X5108");

// Sets the finishing hardware of the default settings' device part: the duplex unit (308) and
// the stapler (311), 1 installed. False when the model lacks them.
bool SetFinishingHardware(MPersistentComposite& model, int duplex_unit, int stapler);

}  // namespace vel::test
