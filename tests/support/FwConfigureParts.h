// What the Configure tab and the pages' pictures need of a printer model beyond the default
// model: the installed options as the default settings' device part (365, inside the document
// part 359) holds them, the paper type, source and destination keys of the default settings, the
// accessories and operation modes offered (211, 212, 214), the font DIMM slot (237) and the
// driver work space's range (202, 100 to 2000 hundredths in steps of 25, default 414), placed
// ahead of the device group, whose memory range has the same key.
#pragma once

class GBaseObject;
class MPersistentComposite;

namespace vel::test {

// The printer configuration of a model of vel::data::BuildModel, null when it has none.
GBaseObject* PrinterConfigurationOf(MPersistentComposite& model);

// Adds the parts to the printer configuration of a model of vel::data::BuildModel: false when
// the model has no printer configuration or no document part.
bool AddConfigureParts(MPersistentComposite& model);

}  // namespace vel::test
