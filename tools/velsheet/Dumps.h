// The stable text of what a sheet leaves behind: a DEVMODE record (public fields by name, the
// private header's words, the settings blob restored and listed) and a printer's data (sorted by
// name with type; named parts stored in chunks reassembled and listed like the blob). Tests
// compare the text with golden files, so it holds no addresses and no times.
//
// Both readers take bytes from outside (a record file, the printer store's state folder): every
// read is checked against what is there, and a damaged blob or part is reported, not trusted.
//
// Settings listing, one line per attribute, children indented by two spaces:
//   <key> = <value>                          a value attribute
//   <key> = <value> range <min>..<max> step <step>
//   <key> = "<text>"                         a string attribute
//   <key> selection <id> "<text>"
//   <key> binary <size> bytes
//   <key> group                              an attribute group, its children below
//   <key> enum current <key of the choice>   an enumeration, its choices below
//   <key> <class name>                       any other object, its children below
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/spooler/PrinterStore.h"

class GBaseObject;

namespace vel::velsheet {

struct DumpOptions {
  bool hex = false;  // add the record's bytes, and binary values' bytes, in hex
};

// The settings object restored from a portable-format stream, or null when the bytes hold no
// whole object record (the caller owns the object). The framework's classes must be registered.
GBaseObject* RestoreSettingsObject(const std::uint8_t* bytes, std::size_t size);

// The listing of an object and its children, each line indented by `indent` spaces.
std::string SettingsText(const GBaseObject& object, int indent);

// The dump of a DEVMODE record of `size` bytes (any size: fields beyond it are not shown).
std::string DevModeText(const std::uint8_t* record, std::size_t size, const DumpOptions& options);

// The dump of a printer's values as the store lists them.
std::string PrinterDataText(const std::vector<vel::platform::spooler::PrinterDataValue>& values,
                            const DumpOptions& options);

// Bytes as lines of 16 two-digit hex bytes, each line led by its offset and `indent` spaces.
std::string HexText(const std::uint8_t* bytes, std::size_t size, int indent);

}  // namespace vel::velsheet
