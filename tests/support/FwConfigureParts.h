// What the Configure tab and the pages' pictures need of a printer model: the default model holds
// it (the device kDetectedConfiguration in the document kDocumentPart, the paper type, source and
// destination keys of the default settings, the offered accessories and modes 211, 212, 214, the
// font DIMM slot 237 and the driver work space's range 202 ahead of the device group's memory range
// of the same key).
#pragma once

class GBaseObject;
class MPersistentComposite;

namespace vel::test {

// The printer configuration of a model of vel::data::BuildModel, null when it has none.
GBaseObject* PrinterConfigurationOf(MPersistentComposite& model);

// True when the printer configuration of a model of vel::data::BuildModel holds those parts: the
// device part in the document part, the offered lists and a work-space range found before the
// device group's. It adds nothing.
bool AddConfigureParts(MPersistentComposite& model);

}  // namespace vel::test
