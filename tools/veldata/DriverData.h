// The driver data builder: printer models described in code, the driver data file they make, and
// the reading of such a file back into a device session.
//
// A driver data file is one object record, on the binary stream format, of a persistent composite
// whose children are, in this order:
//   353  the peripheral chain: a peripheral composite holding the page filters (the n-up filter
//        last) and then the GPrinter (key 76), whose two children side by side are the PJL envelope
//        (106) and the language back end (101); the printer's configuration is the printer
//        configuration
//   191  the media mapping list (DEVMODE paper id <-> the paper id of a GMedia)
//    84  the tray mapping list (DEVMODE paper source <-> the tray id of a GTray)
//
// The printer configuration of a model holds:
//   189  the media pool: a GMedia per paper, orientation and resolution
//   202  the driver work space range (ahead of the device group's memory range of the same key)
//   228  the device group: 202 memory (a range), 204, 226, 231, and 90: the paper-handling devices
//        (type 0 devices whose options hold trays, a type 1 device whose options hold bins), and
//        313, the result of the last update through the status agent
//   206  the resolution groups, each holding 322 (x), 323 (y) and 324
//   199  the copies range
//   339  an option flag
//   401  the configuration text
//   203  the duplex range (0 none, 1 and 2 the two bindings)
//   205  the orientations allowed, in degrees
//   359  the document part, holding 364 (the job options: 291 copies, 292 collate, the banding
//        group 300 with 301 off and 302, the watermark choice 379, the current Quick Set 376 and
//        377, the paper sources 258 and 263 with the switch 264, the paper types 261 and 262, and
//        293) and 276: the list of custom sizes; the device kDetectedConfiguration (the installed
//        options, 307, 313 and the media names 235)
//   402  the resource module's name, "velres"
//   229, 230, 232, 234, 235, 236  the status agent's reported and accepted models and the numbers
//        of devices, output bins, media names and disks it is asked about (the device group also
//        holds 201, the memory in megabytes, and 235, the media names); 434 for the per-job hook
//   112  the text capabilities: the bit sets 126 and 127
//   211, 212, 214  the output accessories, operation modes and input accessories offered;
//        237 the font DIMM slot, 238 the Replicor flag
// The printer's page state holds the document group 246 (its medium under 259, the resolution
// group 249 with 322, 323 and 324, and the document-level choices of the property pages: 240, 248,
// 250 to 253, 269 to 272, 277 to 280, 282, 284, 287, 288 and the n-up group 328) and the page
// group 256, from which a driver object makes the default document settings (362 and 363).
// The PJL envelope (a GPJL) has a configuration of its own holding 192, the paper id -> paper name
// list; the language back end (a GKestrix named "PCLXL") holds 202, 317, 85 (tray -> PCL XL media
// source), 192 and 329 (one dither matrix per horizontal resolution).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class GBaseObject;
class GConfiguration;
class GDeviceFontList;
class GDeviceSession;
class GKestrix;
class GPJL;
class GPostScript;
class GPeripheral;
class GPeripheralComposite;
class GState;
class MPersistentComposite;

namespace vel::data {

// The name of the model that BuildModel makes when no name is given.
inline constexpr const char* kDefaultModel = "vel-laser";

// The names of the models the builder knows, in a stable order.
std::vector<std::string> ModelNames();

// What a model holds, so that tests can count what a session finds.
struct ModelFacts {
  std::uint32_t papers = 0;            // mapped papers (each a media mapping)
  std::uint32_t media = 0;             // GMedia objects in the pool
  std::uint32_t media_at_filter = 0;   // media of one orientation and resolution
  std::uint32_t mapped_at_filter = 0;  // mapped media of one orientation and resolution
  std::uint32_t tray_mappings = 0;
  std::uint32_t installed_trays = 0;  // trays of the installed devices of type 0
  std::uint32_t resolutions = 0;      // groups of list 206
};
ModelFacts FactsOf(const std::string& model);

// The language back end a driver data file's chain ends in.
enum class Language { kPclXl, kPostScript };

// The driver data of a model (owned by the caller), or null for a name the builder does not know.
MPersistentComposite* BuildModel(const std::string& model, Language language = Language::kPclXl);

// The printer's page state of the models: 246 and 256 (owned by the caller).
GState* BuildPrinterPageState();

// The printer configuration of the named model (owned by the caller), or null.
GConfiguration* BuildPrinterConfiguration(const std::string& model);

// A peripheral chain: a composite with key 353 holding the page filters (scale-page, fit-to-size,
// watermark, booklet and n-up, each disabled by documents without its settings) and a GPrinter
// (key 76) with the configuration given and the two children given (PJL envelope first, then the language back end; a null child
// becomes a plain peripheral composite under its key). Every argument is taken over.
GPeripheralComposite* BuildChain(GConfiguration* printer_configuration,
                                 GPeripheral* pjl,
                                 GPeripheral* language);

// The language name of the PCL XL back end, which the PJL header's ENTER LANGUAGE line carries.
inline constexpr const char* kPclXlLanguage = "PCLXL";

// The configuration of the language peripheral: 202 (a range), 317, 85, 192 and 329.
GConfiguration* BuildLanguageConfiguration();
// The configuration of the PJL envelope: 192.
GConfiguration* BuildPJLConfiguration();
// The envelope (key 106) and the PCL XL back end (key 101, named kPclXlLanguage) with the
// configuration given (taken over; null: none of their own).
GPJL* BuildPJL(GConfiguration* configuration);
GKestrix* BuildKestrix(GConfiguration* configuration);

// The language name of the PostScript back end.
inline constexpr const char* kPostScriptLanguage = "POSTSCRIPT";
// The PostScript back end (key 101, named kPostScriptLanguage) with the configuration given.
GPostScript* BuildPostScript(GConfiguration* configuration);
// The fonts a PostScript printer holds in ROM (key 0x1a0), as device font descriptions: the
// faces Arial, Times New Roman and Courier New in regular, bold and italic as Helvetica,
// Times-Roman and Courier and their styles, for Western, Eastern European, Turkish, Baltic and
// Unicode text, and Symbol for symbol text. The PostScript model's language configuration holds
// them under the device font lists (414).
GDeviceFontList* BuildPostScriptResidentFonts();

// Writes `data` as a driver data file: true when the whole record was written.
bool WriteDriverData(const GBaseObject& data, const std::string& path);
// The bytes of `data` in the driver data file's form (empty when it could not be written).
std::string DriverDataBytes(const GBaseObject& data);

// Reads a driver data file (or its bytes): the composite (owned by the caller), or null when the
// file cannot be read or holds no framework object.
GBaseObject* ReadDriverData(const std::string& path);
GBaseObject* DriverDataFromBytes(const std::string& bytes);

// The printer configuration in driver data (the configuration of the GPrinter of its
// kHeadPeripheral), or null when the data has none. It stays the data's.
GConfiguration* PrinterConfigurationOf(const GBaseObject& data);

// Moves kHeadPeripheral, kMediaMappingList and kTrayMappingList out of `data` into the session
// (which deletes what it held); a part that is missing or of the wrong class leaves the session
// without it. `data` stays the caller's.
void FillSession(GDeviceSession& session, GBaseObject& data);

}  // namespace vel::data
