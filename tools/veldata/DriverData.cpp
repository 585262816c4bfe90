// The printer models and the driver data file.
#include "tools/veldata/DriverData.h"

#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <utility>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GBin.h"
#include "framework/core/GBinaryData.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GDeviceSession.h"
#include "framework/core/GEnumAttribute.h"
#include "framework/core/GState.h"
#include "framework/core/GIterator.h"
#include "framework/core/GMedia.h"
#include "framework/core/GMediaPool.h"
#include "framework/core/GPaperHandlingDevice.h"
#include "framework/core/GPeripheralComposite.h"
#include "framework/core/GPrinter.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GResourceMapping.h"
#include "framework/core/GResourceMappingList.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GTray.h"
#include "framework/core/GSelectionString.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/MAssociationList.h"
#include "framework/core/MPersistentAssociation.h"
#include "framework/output/GDeviceFontDescription.h"
#include "framework/output/GDeviceFontList.h"
#include "framework/output/GDeviceFontListComposite.h"
#include "framework/output/GKestrix.h"
#include "framework/output/GPostScript.h"
#include "framework/output/GPJL.h"
#include "framework/pipeline/GDitherMatrix.h"
#include "framework/pipeline/GBookletFilter.h"
#include "framework/pipeline/GFitToSizeFilter.h"
#include "framework/pipeline/GNupFilter.h"
#include "framework/pipeline/GScalePageFilter.h"
#include "framework/pipeline/GWatermarkFilter.h"
#include "framework/core/MPersistentComposite.h"
#include "rw/RWBinaryStream.h"
#include "rw/RWCollectable.h"

namespace vel::data {
namespace {

// --- The model "vel-laser": a monochrome office laser printer --------------------------------
//
// Paper and tray ids are the device's own, which the property pages' option rules and printer
// picture also use: papers 1 Letter, 6 Legal, 8 to 16 and 41 envelopes, 17 Statement, 21 11x17,
// 22 A3, 23 A4 (7 Executive and 25 A5 clash with none of the device's other ids); sources 6
// Tray 1 (18 fed by hand), 1 Tray 2, 3 the middle tray, 13 and 20 to 26 the input accessories'
// trays, 5 Envelope Feeder, 19 automatic selection. Later models extend this numbering; none
// forks it.

struct Paper {
  const char* name;
  const char* media_size;  // the PJL and PCL XL name of the size, null when it has none
  std::int16_t paper_id;        // the GMedia's paper id
  std::uint16_t devmode_id;     // the DEVMODE paper size, 0 when the paper is not mapped
  std::uint32_t string_id;      // the display name's string resource
  std::int32_t width_tenth_mm;  // paper size in tenths of a millimetre
  std::int32_t height_tenth_mm;
};

// The papers of the model. "Executive (JIS)" is a paper of the device without a spooler form of
// its own (unmapped; its name is a string of the resource module); the last two are the bounds of
// custom sizes and are not mapped either. A GMedia's auxiliary value holds its display name's
// string id.
constexpr Paper kPapers[] = {
    {"Letter", "LETTER", 1, 1, 2001, 2159, 2794},
    {"Legal", "LEGAL", 6, 5, 2002, 2159, 3556},
    {"Executive", "EXEC", 7, 7, 2003, 1842, 2667},
    {"A4", "A4", 23, 9, 2004, 2100, 2970},
    {"A5", "A5", 25, 11, 2005, 1480, 2100},
    {"Executive (JIS)", nullptr, 121, 0, 10121, 2160, 3300},
    // The envelopes (8 to 16, and 41) and the other sizes that the option rules know by id.
    {"Envelope #10", "COM10", 8, 20, 10020, 1048, 2413},
    {"Envelope Monarch", "MONARCH", 9, 37, 10037, 984, 1905},
    {"Envelope DL", "DL", 10, 27, 10027, 1100, 2200},
    {"Envelope C5", "C5", 11, 28, 10028, 1620, 2290},
    {"Envelope B5", "B5", 12, 34, 10034, 1760, 2500},
    {"Envelope #9", "COM9", 13, 19, 10019, 984, 2254},
    {"Envelope C6", "C6", 14, 31, 10031, 1140, 1620},
    {"Envelope 6 3/4", "COM6", 15, 38, 10038, 921, 1651},
    {"Envelope Italy", nullptr, 16, 36, 10036, 1100, 2300},
    {"Statement", "STATEMENT", 17, 6, 10006, 1397, 2159},
    {"11x17", "LEDGER", 21, 17, 10017, 2794, 4318},
    {"A3", "A3", 22, 8, 10008, 2970, 4200},
    {"B5 (JIS)", "JISB5", 27, 13, 10013, 1820, 2570},
    {"Folio", nullptr, 39, 14, 10014, 2159, 3302},
    {"B4 (JIS)", "JISB4", 40, 12, 10012, 2570, 3640},
    {"Envelope C65", nullptr, 41, 32, 10032, 1140, 2290},
    {"Quarto", nullptr, 42, 15, 10015, 2150, 2750},
    {"10x14", nullptr, 43, 16, 10016, 2540, 3556},
    {"B5 (ISO) Extra", nullptr, 44, 65, 10065, 2010, 2760},
    {"MaxSize", nullptr, 17384, 0, 2006, 2159, 3556},
    {"MinSize", nullptr, 17385, 0, 2007, 762, 1270},
};
constexpr std::int32_t kOrientations[] = {0, 90};
constexpr std::uint16_t kResolutions[][2] = {{300, 300}, {600, 600}, {1200, 600}};
// The resolution a fresh printer prints at: that of the print-quality preset "600 dpi" (326), so
// that the Finishing tab opens on a preset.
constexpr std::uint16_t kDefaultDpi = 600;
// The margin of the printable area, in tenths of a millimetre.
constexpr std::int32_t kMargin = 42;

struct TrayInfo {
  const char* name;
  std::int16_t tray_id;
  std::uint16_t devmode_id;
  std::uint32_t string_id;
  std::int32_t capacity;
};

struct TraySource {
  std::uint16_t tray_id;
  std::uint8_t media_source;  // PCL XL: 1 automatic, 2 manual feed, 3 multi-purpose tray, 4 upper,
                              // 5 lower, 6 envelope tray
};
constexpr TraySource kTraySources[] = {{19, 1},  {6, 3},   {1, 4},   {13, 5}, {5, 6},
                                       {18, 2},  {3, 7},   {20, 8},  {21, 9}, {22, 10},
                                       {23, 11}, {24, 12}, {25, 13}, {26, 14}};

// Every tray the printer knows, in the order of the tray mapping list. Tray 10 (26) is known
// to the paper sources but given by no input accessory.
constexpr TrayInfo kTrays[] = {
    {"Tray 1", 6, 257, 10501, 100},          {"Tray 2", 1, 258, 10502, 250},
    {"Auto Select", 19, 7, 10507, 0},        {"Tray 3", 13, 259, 10511, 500},
    {"Envelope Feeder", 5, 260, 10505, 75},  {"Middle Tray", 3, 261, 10503, 500},
    {"Manual Feed", 18, 262, 10504, 1},      {"Tray 4", 20, 263, 10516, 500},
    {"Tray 5", 21, 264, 10515, 500},         {"Tray 6", 22, 265, 10518, 500},
    {"Tray 7", 23, 266, 10519, 500},         {"Tray 8", 24, 267, 10520, 500},
    {"Tray 9", 25, 268, 10521, 500},         {"Tray 10", 26, 269, 10522, 500},
};

struct DeviceInfo {
  const char* name;
  std::int32_t optional;
  std::int32_t installed;
  std::int16_t tray_ids[7];
  int tray_count;
};

// Type 0 devices, each with one option holding its trays. Tray 1 fed by hand is source 18.
// Automatic selection (19) is the printer's own choice among its trays: it holds no paper, and its
// DEVMODE bin is the automatic one (7). The input accessories are named by the configuration
// strings that the Configure tab stores for them (an optional device is installed when its name
// equals that string), and each holds every tray it gives: Tray 3 (13), then Tray 4 (20) onward.
// The printer takes one input accessory, so of these devices at most one is installed.
constexpr DeviceInfo kTrayDevices[] = {
    {"Internal Trays", 0, 1, {6, 1, 19}, 3},
    {"X5101", 1, 0, {13}, 1},
    {"Envelope Feeder", 1, 0, {5}, 1},
    {"Middle Tray", 0, 1, {3}, 1},
    {"Manual Feed", 0, 1, {18}, 1},
    {"X5102", 1, 0, {13, 20}, 2},
    {"FEEDSPIRE 3-BIN", 1, 0, {13, 20, 21}, 3},
    {"FEEDSPIRE 4-BIN", 1, 0, {13, 20, 21, 22}, 4},
    {"FEEDSPIRE 6-BIN", 1, 0, {13, 20, 21, 22, 23, 24}, 6},
    {"FEEDSPIRE 7-BIN", 1, 0, {13, 20, 21, 22, 23, 24, 25}, 7},
};

const TrayInfo& TrayOf(std::int16_t tray_id) {
  for (const TrayInfo& tray : kTrays) {
    if (tray.tray_id == tray_id) return tray;
  }
  return kTrays[0];  // not reached: every device names a tray of the table
}

// 81: every paper source the printer knows, automatic selection (19) among them, in the order the
// Paper tab offers them.
constexpr std::uint16_t kPaperSources[] = {19, 6, 18, 1, 3, 13, 20, 21, 22, 23, 24, 25, 26, 5};

std::int16_t Dots(std::int32_t tenth_mm, std::uint16_t dpi) {
  return static_cast<std::int16_t>(static_cast<std::int64_t>(tenth_mm) * dpi / 254);
}

GMediaPool* BuildMediaPool() {
  auto* pool = new GMediaPool(vel::key::kMediaPool);
  for (const std::uint16_t* resolution : kResolutions) {
    for (const std::int32_t orientation : kOrientations) {
      for (const Paper& paper : kPapers) {
        const bool turned = orientation == 90 || orientation == 270;
        std::int16_t size[2] = {Dots(paper.width_tenth_mm, resolution[0]),
                                Dots(paper.height_tenth_mm, resolution[1])};
        std::int16_t margin[2] = {Dots(kMargin, resolution[0]), Dots(kMargin, resolution[1])};
        if (turned) {
          std::swap(size[0], size[1]);
          std::swap(margin[0], margin[1]);
        }
        const std::int16_t printable[2] = {static_cast<std::int16_t>(size[0] - 2 * margin[0]),
                                           static_cast<std::int16_t>(size[1] - 2 * margin[1])};
        pool->Add(new GMedia(paper.name, size, printable, margin, orientation, paper.paper_id,
                             resolution[0], resolution[1], vel::key::kMedia,
                             static_cast<std::uint16_t>(paper.string_id), paper.name,
                             "Plain"));
      }
    }
  }
  return pool;
}

GAttributeComposite* BuildPaperHandlingDevices() {
  auto* devices = new GAttributeComposite(vel::key::kPaperHandlingDevices);
  for (const DeviceInfo& info : kTrayDevices) {
    auto* device = new GPaperHandlingDevice(info.name, 0, info.optional, info.installed, 0);
    auto* trays = new GAttributeComposite(0);
    for (int i = 0; i < info.tray_count; ++i) {
      const TrayInfo& t = TrayOf(info.tray_ids[i]);
      trays->Add(new GTray(t.name, t.tray_id, 0, 0, t.capacity, -1, nullptr, 0));
    }
    device->AddOption(1, trays);
    devices->Add(device);
  }
  // The output accessory: chosen by what the printer reports; options 2 to 6 are its modes.
  auto* accessory = new GPaperHandlingDevice("Mailbox", 1, 1, 0, 0);
  static constexpr const char* kModes[] = {"Stacker", "Mailbox", "Job Separator", "Collator",
                                           "Sorter"};
  for (std::uint16_t option = 2; option <= 6; ++option) {
    auto* bins = new MPersistentComposite(0);
    bins->Add(new GBin(kModes[option - 2], static_cast<std::int16_t>(option), 0));
    accessory->AddOption(option, bins);
  }
  devices->Add(accessory);
  return devices;
}

GAttributeComposite* BuildDeviceGroup() {
  auto* group = new GAttributeComposite(vel::key::kDeviceGroup);
  group->Add(new GRangeAttribute(4, 132, 4, 8, vel::key::kDeviceMemory));
  group->Add(new GValueAttribute(0, vel::key::kDeviceDuplexPath));
  group->Add(new GValueAttribute(0, vel::key::kDeviceDiskCount));
  group->Add(new GValueAttribute(1, vel::key::kDeviceCollates));
  group->Add(BuildPaperHandlingDevices());
  // What the status agent reports besides: the memory in megabytes and the media names.
  group->Add(new GValueAttribute(8, vel::key::kDeviceMemorySize));
  group->Add(new GAttributeComposite(vel::key::kMediaNames));
  // The result of the last update through the status agent: 0 none yet, 1 no update, 2 updated.
  group->Add(new GValueAttribute(0, vel::key::kStatusAgentAvailable));
  return group;
}

// The configuration's entries of the status agent's update: the reported model (229), the model
// names whose reports are taken (230), the numbers asked for (232 paper-handling devices, 234
// output bins, 235 media names, 236 disks), and 434 for the per-job hook's record.
void AddStatusAgentParts(GConfiguration* configuration) {
  configuration->Add(new GStringAttribute("", vel::key::kReportedModel));
  auto* models = new GAttributeComposite(vel::key::kAcceptedModels);
  models->Add(new GStringAttribute("QZ Lumavert 6400", 0));
  models->Add(new GStringAttribute("QZ Lumavert 6400N", 0));
  configuration->Add(models);
  configuration->Add(new GRangeAttribute(1, 3, 1, 1, vel::key::kPaperDeviceRange));
  configuration->Add(new GRangeAttribute(1, 5, 1, 1, vel::key::kOutputNameRange));
  configuration->Add(new GRangeAttribute(1, 8, 1, 1, vel::key::kMediaNames));
  configuration->Add(new GRangeAttribute(1, 2, 1, 1, vel::key::kDiskRange));
  configuration->Add(new GValueAttribute(2, vel::key::kJobHookParameter));
}

GAttributeComposite* BuildResolutions() {
  auto* list = new GAttributeComposite(vel::key::kSupportedModes);
  for (const std::uint16_t* resolution : kResolutions) {
    auto* group = new GAttributeComposite(0);
    group->Add(new GValueAttribute(resolution[0], vel::key::kResolutionX));
    group->Add(new GValueAttribute(resolution[1], vel::key::kResolutionY));
    group->Add(new GValueAttribute(1, vel::key::kBitsPerPixel));
    list->Add(group);
  }
  return list;
}

// The print-quality presets of the Finishing tab: 325 "Best Quality", 326 "600 dpi" and 327, the
// starting value of the user's Custom group. Each holds ELX (218), Memora (219), 220, 221 and the
// resolution group 222 (223 horizontal dpi, 224 vertical dpi, 225 resolution mode).
GAttributeComposite* BuildQualityPreset(std::uint32_t key, std::uint16_t elx, std::uint16_t memora,
                                        std::uint16_t dpi, std::uint16_t mode) {
  auto* preset = new GAttributeComposite(key);
  preset->Add(new GValueAttribute(elx, 218));
  preset->Add(new GValueAttribute(memora, 219));
  preset->Add(new GValueAttribute(0, 220));
  preset->Add(new GValueAttribute(1, 221));
  auto* resolution = new GAttributeComposite(222);
  resolution->Add(new GValueAttribute(dpi, 223));
  resolution->Add(new GValueAttribute(dpi, 224));
  resolution->Add(new GValueAttribute(mode, 225));
  preset->Add(resolution);
  return preset;
}

GResourceMappingList* BuildMediaMappings() {
  auto* list = new GResourceMappingList(vel::key::kMediaMappingList);
  for (const Paper& paper : kPapers) {
    if (paper.devmode_id != 0) {
      list->AddMapping(new GResourceMapping(paper.string_id, paper.devmode_id, paper.paper_id, 0));
    }
  }
  return list;
}

GResourceMappingList* BuildTrayMappings() {
  auto* list = new GResourceMappingList(vel::key::kTrayMappingList);
  for (const TrayInfo& t : kTrays) {
    list->AddMapping(new GResourceMapping(t.string_id, t.devmode_id, t.tray_id, 0));
  }
  return list;
}

// The association list `key` from value attributes (key 0) to the objects `make` gives.
template <typename Make>
MAssociationList* BuildAssociations(std::uint32_t key, const Make& make) {
  auto* list = new MAssociationList(key);
  make([list](std::uint16_t value, RWCollectable* object) {
    list->SetAssociation(new MPersistentAssociation(new GValueAttribute(value, 0), object, 0));
  });
  return list;
}

// 192: paper id -> the name of its size in PJL and PCL XL.
MAssociationList* BuildPaperNames() {
  return BuildAssociations(vel::key::kPaperToName, [](const auto& add) {
    for (const Paper& paper : kPapers) {
      if (paper.media_size != nullptr) {
        add(static_cast<std::uint16_t>(paper.paper_id),
            new GSelectionString(paper.media_size, static_cast<std::uint16_t>(paper.paper_id), 0));
      }
    }
  });
}

// 329: one ordered 4 x 4 dither matrix per horizontal resolution.
MPersistentComposite* BuildDitherMatrices() {
  static constexpr std::uint8_t kBayer[16] = {0,   128, 32,  160, 192, 64,  224, 96,
                                              48,  176, 16,  144, 240, 112, 208, 80};
  auto* group = new MPersistentComposite(vel::key::kDitherMatrices);
  for (const std::uint16_t* resolution : kResolutions) {
    group->Add(new GDitherMatrix(4, 4, kBayer, resolution[0], 0));
  }
  return group;
}

// A peripheral composite under `key` with its own configuration.
GPeripheralComposite* Placeholder(std::uint32_t key, GConfiguration* configuration) {
  auto* peripheral = new GPeripheralComposite(key);
  if (configuration != nullptr) {
    peripheral->SetConfiguration(configuration);
  }
  return peripheral;
}

// 81: the paper sources, one value attribute per source id.
GEnumAttribute* BuildPaperSources() {
  auto* list = new GEnumAttribute(vel::key::kPaperSources);
  for (const std::uint16_t source : kPaperSources) {
    list->Add(new GValueAttribute(source, source));
  }
  return list;
}

// 330: the margins of a custom paper (331 left, 332 top, 333 right, 334 bottom, in ten-thousandths
// of an inch): those of the built-in papers, so that a custom paper prints as a built-in one of
// its size would.
GAttributeComposite* BuildCustomPaperMargins() {
  // kMargin tenths of a millimetre, rounded to the nearest ten-thousandth of an inch.
  constexpr auto kMarginTenThousandths = static_cast<std::uint16_t>((kMargin * 10000 + 127) / 254);
  auto* margins = new GAttributeComposite(vel::key::kMargins);
  for (const std::uint32_t key : {vel::key::kLeftMargin, vel::key::kTopMargin,
                                  vel::key::kRightMargin, vel::key::kBottomMargin}) {
    margins->Add(new GValueAttribute(kMarginTenThousandths, key));
  }
  return margins;
}

// 205: the orientations the printer prints, in degrees.
GEnumAttribute* BuildAllowedOrientations() {
  auto* list = new GEnumAttribute(vel::key::kAllowedOrientations);
  for (const std::uint16_t degrees : {0, 90, 180, 270}) {
    list->Add(new GValueAttribute(degrees, degrees));
  }
  return list;
}

// The job options' part of the property pages' choices (364, where the job takes them from): the
// paper source of the first (or every) page, 258, Tray 1; the paper types of the first and the
// other pages (261, 262: empty, the automatic choice); the other pages' source (263, Tray 1) and
// its switch (264, off); and 293, TrueType sent as outlines.
void AddJobOptionChoices(GAttributeComposite* options) {
  namespace k = vel::key;
  options->Add(new GValueAttribute(kTrays[0].tray_id, k::kTraySelection));
  options->Add(new GStringAttribute("", k::kFirstPageMediaType));
  options->Add(new GStringAttribute("", k::kLaterPagesMediaType));
  options->Add(new GValueAttribute(kTrays[0].tray_id, k::kLaterPagesTraySelection));
  options->Add(new GValueAttribute(0, k::kUseLaterPagesTray));
  options->Add(new GValueAttribute(0, k::kTrueTypeAsBitmaps));
}

// 359: the document part of the configuration, holding the job options (364: copies, collate, the
// banding group 300 with banding off, the watermark choice 379, the current Quick Set 376 and 377,
// and the paper choices that the job reads there) and the list of custom sizes (276).
GAttributeComposite* BuildDocumentPart() {
  auto* part = new GAttributeComposite(vel::key::kDocumentPart);
  auto* options = new GAttributeComposite(vel::key::kJobOptions);
  options->Add(new GValueAttribute(1, vel::key::kRequestedCopies));
  options->Add(new GValueAttribute(0, vel::key::kCollate));
  auto* banding = new GAttributeComposite(vel::key::kBandingGroup);
  banding->Add(new GValueAttribute(0, vel::key::kBandingOn));
  banding->Add(new GValueAttribute(0, vel::key::kBandStep));
  options->Add(banding);
  // The watermark choice: none selected (382 = 2), a named watermark taken when one is (381 = 0).
  auto* watermark = new GAttributeComposite(vel::key::kWatermarkGroup);
  watermark->Add(new GValueAttribute(0, vel::key::kWatermarkNamed));
  watermark->Add(new GValueAttribute(2, vel::key::kWatermarkPages));
  watermark->Add(new GStringAttribute("", vel::key::kJobOptionsName));
  options->Add(watermark);
  // The current Quick Set: its name and whether the settings differ from it.
  options->Add(new GStringAttribute("", vel::key::kQuickSetName));
  options->Add(new GValueAttribute(0, vel::key::kQuickSetEditing));
  AddJobOptionChoices(options);
  part->Add(options);
  part->Add(new GAttributeComposite(vel::key::kCustomMediaSizes));
  return part;
}

// A bit set: `bits` bits, those listed set (bit n is bit n mod 8 of byte n / 8).
GBinaryData* BuildBitSet(std::uint32_t key, std::uint32_t bits,
                         std::initializer_list<std::uint32_t> set) {
  const std::uint32_t size = (bits + 7) / 8;
  auto* bytes = new std::uint8_t[size]();
  for (const std::uint32_t bit : set) {
    bytes[bit / 8] = static_cast<std::uint8_t>(bytes[bit / 8] | (1u << (bit % 8)));
  }
  return new GBinaryData(bytes, size, 1, key);
}

// 112: the text capabilities: 126 (bit 3, vertical text) and 127 (rotation by 90 degrees and any
// angle, independent x and y scaling, integer and continuous scaling, italic, underline and
// strike-out by the device).
// The bit sets are no attributes, so the group is a plain persistent composite.
MPersistentComposite* BuildTextCapabilities() {
  auto* group = new MPersistentComposite(vel::key::kTextCapabilities);
  group->Add(BuildBitSet(vel::key::kVerticalTextCaps, 8, {3}));
  group->Add(BuildBitSet(vel::key::kOtherTextCaps, 24, {4, 5, 6, 8, 9, 11, 12, 13}));
  return group;
}

// 375: the Quick Set template: the keys a Quick Set captures, with their factory defaults (copies,
// orientation, two-sided printing, the paper, the watermark and on which pages).
GAttributeComposite* BuildQuickSetTemplate() {
  auto* captured = new GAttributeComposite(vel::key::kQuickSetTemplate);
  captured->Add(new GValueAttribute(1, vel::key::kRequestedCopies));
  captured->Add(new GValueAttribute(0, vel::key::kOrientation));
  captured->Add(new GValueAttribute(0, vel::key::kDuplex));
  captured->Add(new GValueAttribute(1, vel::key::kPaperId));
  captured->Add(new GStringAttribute("", vel::key::kJobOptionsName));
  captured->Add(new GValueAttribute(2, vel::key::kWatermarkPages));
  return captured;
}

// 431: the predefined Quick Sets: "Draft" (its name from string 11075), the Draft watermark on
// every page.
GAttributeComposite* BuildPredefinedQuickSets() {
  auto* list = new GAttributeComposite(vel::key::kPredefinedQuickSets);
  auto* draft = new GAttributeComposite(0);
  draft->Add(new GValueAttribute(1, vel::key::kRequestedCopies));
  draft->Add(new GValueAttribute(0, vel::key::kOrientation));
  draft->Add(new GValueAttribute(0, vel::key::kDuplex));
  draft->Add(new GValueAttribute(1, vel::key::kPaperId));
  draft->Add(new GStringAttribute("Draft", vel::key::kJobOptionsName));
  draft->Add(new GValueAttribute(0, vel::key::kWatermarkPages));
  draft->Add(new GStringAttribute("Draft", vel::key::kQuickSetName));
  draft->Add(new GValueAttribute(11075, vel::key::kQuickSetNameId));
  list->Add(draft);
  return list;
}

// --- What the Configure tab, the accessory controls and the printer picture read ------------
//
// The driver work space range (202), the accessories and operation modes the model offers (211,
// 212, 214), the font DIMM slot (237) and the Replicor flag (238), and in the default settings the
// device kDetectedConfiguration with the installed options, the paper type keys (261, 262), the
// other pages' source and its switch (263, 264) and the destination bin (248).

// 202: the driver work space in hundredths (1.00 to 20.00 in steps of 0.25, default 4.14). It
// stands ahead of the device group, whose memory range has the same key: the Configure tab takes
// the first range of that key the configuration holds.
GRangeAttribute* BuildWorkSpaceRange() {
  return new GRangeAttribute(100, 2000, 25, 414, vel::key::kDeviceMemory);
}

// 238: non-zero when the device is a Replicor.
constexpr std::uint32_t kReplicorDevice = 238;

// 211, 212, 214: every output accessory, the four operation modes and every input accessory;
// 237: a font DIMM slot; 238: not a Replicor.
void AddAccessoryOffers(GConfiguration* configuration) {
  const auto offer = [configuration](std::uint32_t key, std::initializer_list<std::uint16_t> values) {
    auto* list = new GEnumAttribute(key);
    for (const std::uint16_t value : values) {
      list->Add(new GValueAttribute(value, value));
    }
    configuration->Add(list);
  };
  offer(vel::key::kOfferedOutputAccessories, {0, 1, 2, 3, 4, 5, 6, 7});
  offer(vel::key::kOfferedOperationModes, {0, 2, 3, 4});
  offer(vel::key::kOfferedInputAccessories, {0, 1, 2, 3, 4, 5, 6});
  configuration->Add(new GValueAttribute(1, vel::key::kFontDimmSlot));
  configuration->Add(new GValueAttribute(0, kReplicorDevice));
}

// The Configure tab's part of the default settings: the device kDetectedConfiguration (nothing
// installed, the device making the copies as the device group's 231 says, the work space 4.14, no
// status agent link known (313, set when a sheet opens) and an empty list of media names (235)).
void AddConfigureDefaults(GAttributeComposite* document_part) {
  auto* device = new GAttributeComposite(vel::key::kDetectedConfiguration);
  for (const auto& [key, value] : std::initializer_list<std::pair<std::uint32_t, std::uint16_t>>{
           {vel::key::kDuplexUnitInstalled, 0},
           {vel::key::kPrinterHardDisk, 0},
           {vel::key::kDriverWorkSpace, 414},
           {vel::key::kStatusAgentAvailable, 0},
           {vel::key::kOutputOperationMode, 0},
           {vel::key::kStaplerInstalled, 0},
           {vel::key::kEnvelopeFeeder, 0},
           {vel::key::kDeviceMakesCopies, 1},
           {vel::key::kFontDimm, 0}}) {
    device->Add(new GValueAttribute(value, key));
  }
  device->Add(new GStringAttribute("", vel::key::kInputAccessory));
  device->Add(new GStringAttribute("", vel::key::kOutputAccessory));
  device->Add(new GAttributeComposite(vel::key::kMediaNames));
  document_part->Add(device);
}

// --- end of the Configure tab's parts --------------------------------------------------------

bool Known(const std::string& model) {
  return model == kDefaultModel;
}

}  // namespace

std::vector<std::string> ModelNames() {
  return {kDefaultModel};
}

ModelFacts FactsOf(const std::string& model) {
  ModelFacts facts;
  if (!Known(model)) {
    return facts;
  }
  for (const Paper& paper : kPapers) {
    facts.papers += paper.devmode_id != 0 ? 1 : 0;
  }
  const auto papers = static_cast<std::uint32_t>(std::size(kPapers));
  facts.media_at_filter = papers;
  facts.mapped_at_filter = facts.papers;
  facts.media =
      papers * static_cast<std::uint32_t>(std::size(kOrientations) * std::size(kResolutions));
  facts.tray_mappings = static_cast<std::uint32_t>(std::size(kTrays));
  for (const DeviceInfo& info : kTrayDevices) {
    facts.installed_trays += info.installed != 0 ? static_cast<std::uint32_t>(info.tray_count) : 0;
  }
  facts.resolutions = static_cast<std::uint32_t>(std::size(kResolutions));
  return facts;
}

GConfiguration* BuildPrinterConfiguration(const std::string& model) {
  if (!Known(model)) {
    return nullptr;
  }
  auto* configuration = new GConfiguration(vel::key::kPeripheralConfiguration);
  configuration->Add(BuildMediaPool());
  configuration->Add(BuildWorkSpaceRange());
  configuration->Add(BuildDeviceGroup());
  configuration->Add(BuildResolutions());
  configuration->Add(new GRangeAttribute(1, 999, 1, 1, vel::key::kCopiesLimit));
  // The scale in percent of the normal size: 25 to 400 in steps of 1, 100 by default.
  configuration->Add(new GRangeAttribute(25, 400, 1, 100, vel::key::kScaleRange));
  configuration->Add(new GValueAttribute(0, vel::key::kColourCapable));
  configuration->Add(new GStringAttribute("velres", vel::key::kConfigurationText));
  configuration->Add(new GRangeAttribute(0, 2, 1, 0, vel::key::kDuplexRange));
  configuration->Add(BuildAllowedOrientations());
  configuration->Add(BuildCustomPaperMargins());
  configuration->Add(BuildPaperSources());
  GAttributeComposite* document_part = BuildDocumentPart();
  AddConfigureDefaults(document_part);
  configuration->Add(document_part);
  configuration->Add(BuildQuickSetTemplate());
  configuration->Add(BuildPredefinedQuickSets());
  // The point sizes a watermark may have.
  configuration->Add(new GRangeAttribute(10, 500, 1, 150, vel::key::kWatermarkSizeRange));
  configuration->Add(new GStringAttribute("velres", vel::key::kResourceModuleName));
  // The page plug-in modules of the property sheets, velui first, and the help file.
  auto* page_modules = new GAttributeComposite(vel::key::kPageModules);
  page_modules->Add(new GStringAttribute("velui", 0));
  configuration->Add(page_modules);
  configuration->Add(new GStringAttribute("velui.hlp", vel::key::kHelpFileName));
  AddStatusAgentParts(configuration);
  configuration->Add(BuildTextCapabilities());
  configuration->Add(BuildQualityPreset(325, 4, 1, 600, 2));
  configuration->Add(BuildQualityPreset(326, 4, 1, 600, 1));
  configuration->Add(BuildQualityPreset(327, 0, 1, 600, 1));
  AddAccessoryOffers(configuration);
  return configuration;
}

// The document group's part of the property pages' choices, each at its default (the job's
// document start carries this group, where the page filters and the back ends read them): the
// resolution group 249 (322 and 323, 600 dpi, and 324 the resolution mode, 1 plain), 240 no
// output-bin process text, 248 the Top Bin, the quality keys (250 resolution enhancement 4, 251
// page protection on, 252 toner saving off, 277 scale patterns on), the scale and "print document
// on" keys (269 100 percent, 270 off, 271 scale to fit off, 272 Letter), 278 stapling off, booklet
// printing 279 off on Letter (280) with 288 the booklet maker not in use, job retention 287 off
// with no job name (282) and no PIN (284), and the n-up group 328 (266 one page per sheet, 267 no
// borders, 268 the first page order).
void AddDocumentChoices(GAttributeComposite* document) {
  namespace k = vel::key;
  auto* resolution = new GAttributeComposite(k::kPageStartGroup);
  resolution->Add(new GValueAttribute(kDefaultDpi, k::kResolutionX));
  resolution->Add(new GValueAttribute(kDefaultDpi, k::kResolutionY));
  resolution->Add(new GValueAttribute(1, k::kBitsPerPixel));
  document->Add(resolution);
  for (const std::uint32_t key : {k::kRawPJL, k::kUserName, k::kPrivateJobKey}) {
    document->Add(new GStringAttribute("", key));
  }
  for (const auto& [key, value] :
       {std::pair<std::uint32_t, std::uint16_t>{k::kOutputBin, 1},
        {k::kResolutionEnhancement, 4},
        {k::kPageProtection, 1},
        {k::kTonerSaving, 0},
        {k::kScalePatterns, 1},
        {k::kScalePercentage, 100},
        {k::kSecondMediaRequest, 0},
        {k::kScaleToFit, 0},
        {k::kSecondMediaPaperId, 1},
        {k::kStapling, 0},
        {k::kBookletMode, 0},
        {k::kThirdMediaPaperId, 1},
        {k::kBookletSheetOrder, 0},
        {k::kJobRetention, 0}}) {
    document->Add(new GValueAttribute(value, key));
  }
  auto* nup = new GAttributeComposite(k::kNupGroup);
  nup->Add(new GValueAttribute(1, k::kPagesPerSheet));
  nup->Add(new GValueAttribute(0, k::kNupFrames));
  nup->Add(new GValueAttribute(0, k::kPageOrder));
  document->Add(nup);
}

GState* BuildPrinterPageState() {
  auto* state = new GState(vel::key::kPeripheralState);
  // The document group: the medium (Letter at 600 dpi), orientation, copies, collate, duplex,
  // colour mode and the property pages' choices.
  auto* document = new GAttributeComposite(vel::key::kDocumentGroup);
  const Paper& letter = kPapers[0];
  const std::int16_t size[2] = {Dots(letter.width_tenth_mm, kDefaultDpi),
                                Dots(letter.height_tenth_mm, kDefaultDpi)};
  const std::int16_t margin[2] = {Dots(kMargin, kDefaultDpi), Dots(kMargin, kDefaultDpi)};
  const std::int16_t printable[2] = {static_cast<std::int16_t>(size[0] - 2 * margin[0]),
                                     static_cast<std::int16_t>(size[1] - 2 * margin[1])};
  document->Add(new GMedia(letter.name, size, printable, margin, 0, letter.paper_id, kDefaultDpi,
                           kDefaultDpi, vel::key::kSelectedMedia,
                           static_cast<std::uint16_t>(letter.string_id), letter.name, "Plain"));
  document->Add(new GValueAttribute(0, vel::key::kOrientation));
  document->Add(new GValueAttribute(1, vel::key::kRequestedCopies));
  document->Add(new GValueAttribute(0, vel::key::kCollate));
  document->Add(new GValueAttribute(0, vel::key::kDuplex));
  document->Add(new GValueAttribute(4, vel::key::kColourMode));
  AddDocumentChoices(document);
  state->Add(document);
  // The page group: what every page start begins with (the job adds the document's resolution,
  // paper and orientation, and the tray of the job options).
  state->Add(new GAttributeComposite(vel::key::kPageGroup));
  return state;
}

GConfiguration* BuildLanguageConfiguration() {
  auto* configuration = new GConfiguration(vel::key::kPeripheralConfiguration);
  configuration->Add(new GRangeAttribute(4, 132, 4, 8, vel::key::kDeviceMemory));
  configuration->Add(new GValueAttribute(0, vel::key::kFontDimm));
  configuration->Add(BuildAssociations(vel::key::kTrayToMediaSource, [](const auto& add) {
    for (const TraySource& tray : kTraySources) {
      add(tray.tray_id, new GValueAttribute(tray.media_source, 0));
    }
  }));
  configuration->Add(BuildPaperNames());
  configuration->Add(BuildDitherMatrices());
  return configuration;
}

GConfiguration* BuildPJLConfiguration() {
  auto* configuration = new GConfiguration(vel::key::kPeripheralConfiguration);
  configuration->Add(BuildPaperNames());
  return configuration;
}

GPJL* BuildPJL(GConfiguration* configuration) {
  auto* pjl = new GPJL(vel::key::kPJLPeripheral);
  pjl->SetName("PJL");
  if (configuration != nullptr) {
    pjl->SetConfiguration(configuration);
  }
  return pjl;
}

GKestrix* BuildKestrix(GConfiguration* configuration) {
  auto* kestrix = new GKestrix;
  kestrix->SetKey(vel::key::kLanguagePeripheral);
  kestrix->SetName(kPclXlLanguage);
  if (configuration != nullptr) {
    kestrix->SetConfiguration(configuration);
  }
  return kestrix;
}

GPostScript* BuildPostScript(GConfiguration* configuration) {
  auto* postscript = new GPostScript;
  postscript->SetKey(vel::key::kLanguagePeripheral);
  postscript->SetName(kPostScriptLanguage);
  if (configuration != nullptr) {
    postscript->SetConfiguration(configuration);
  }
  return postscript;
}

GDeviceFontList* BuildPostScriptResidentFonts() {
  struct Face {
    const char* name;
    const char* printer_name;
    std::uint16_t weight;
    std::uint32_t italic;
  };
  static constexpr Face kFaces[] = {
      {"Arial", "Helvetica", 400, 0},
      {"Arial", "Helvetica-Bold", 700, 0},
      {"Arial", "Helvetica-Oblique", 400, 1},
      {"Arial", "Helvetica-BoldOblique", 700, 1},
      {"Times New Roman", "Times-Roman", 400, 0},
      {"Times New Roman", "Times-Bold", 700, 0},
      {"Times New Roman", "Times-Italic", 400, 1},
      {"Times New Roman", "Times-BoldItalic", 700, 1},
      {"Courier New", "Courier", 400, 0},
      {"Courier New", "Courier-Bold", 700, 0},
      {"Courier New", "Courier-Oblique", 400, 1},
      {"Courier New", "Courier-BoldOblique", 700, 1},
  };
  constexpr std::uint32_t kScalable = 1;
  auto* list = new GDeviceFontList(vel::key::kROMAddOnFonts1);
  GValueVector latin;
  for (const std::int32_t set : {4, 5, 6, 12, 16}) {
    (void)latin.Append(set);
  }
  for (const Face& face : kFaces) {
    (void)list->Append(GDeviceFontDescription(face.name, face.printer_name,
                                              GDeviceFontDescription::kSeveralSets, latin,
                                              face.weight, face.italic, 0, 0, kScalable, 0, 0,
                                              GDeviceFontDescription::kROMAddOn));
  }
  GValueVector symbol;
  (void)symbol.Append(3);
  (void)list->Append(GDeviceFontDescription("Symbol", "Symbol", 3, symbol, 400, 0, 0, 0,
                                            kScalable, 0, 0, GDeviceFontDescription::kROMAddOn));
  return list;
}

GPeripheralComposite* BuildChain(GConfiguration* printer_configuration,
                                 GPeripheral* pjl,
                                 GPeripheral* language) {
  auto* printer = new GPrinter(vel::key::kPrinterPeripheral);
  if (printer_configuration != nullptr) {
    printer->SetConfiguration(printer_configuration);
  }
  printer->SetPageState(BuildPrinterPageState());
  printer->Add(pjl != nullptr ? pjl : Placeholder(vel::key::kPJLPeripheral, nullptr));
  printer->Add(language != nullptr
                   ? language
                   : Placeholder(vel::key::kLanguagePeripheral, BuildLanguageConfiguration()));
  auto* head = new GPeripheralComposite(vel::key::kHeadPeripheral);
  // The page filters stand ahead of the printer, in this order: scale-page, fit-to-size,
  // watermark and booklet, then the n-up filter last.
  head->Add(new GScalePageFilter(RWCString("ScalePageFilter"), nullptr, nullptr, 0, 0,
                                 GPeripheral::kAddOnNone, GPeripheral::kNoAddOns));
  head->Add(new GFitToSizeFilter(RWCString("FitToSizeFilter"), nullptr, nullptr, 0, 0,
                                 GPeripheral::kAddOnNone, GPeripheral::kNoAddOns));
  head->Add(new GWatermarkFilter(RWCString("WatermarkFilter"), nullptr, nullptr, 0, 0,
                                 GPeripheral::kAddOnNone, GPeripheral::kNoAddOns));
  head->Add(new GBookletFilter(RWCString("BookletFilter"), nullptr, nullptr, 0, 0,
                               GPeripheral::kAddOnNone, GPeripheral::kNoAddOns));
  head->Add(new GNupFilter(RWCString("NupFilter"), nullptr, nullptr, 0, 0,
                           GPeripheral::kAddOnNone, GPeripheral::kNoAddOns));
  head->Add(printer);
  return head;
}

MPersistentComposite* BuildModel(const std::string& model, Language language) {
  if (!Known(model)) {
    return nullptr;
  }
  auto* data = new MPersistentComposite(0);
  GPeripheral* back_end = nullptr;
  if (language == Language::kPostScript) {
    GConfiguration* configuration = BuildLanguageConfiguration();
    auto* fonts = new GDeviceFontListComposite(vel::key::kDeviceFontLists);
    fonts->Insert(BuildPostScriptResidentFonts());
    configuration->Add(fonts);
    // A Level 3 interpreter: images go Flate coded, TrueType text as Type 42 fonts.
    configuration->Add(new GValueAttribute(3, vel::key::kPostScriptLevel));
    configuration->Add(new GValueAttribute(3010, vel::key::kPostScriptVersion));
    back_end = BuildPostScript(configuration);
  } else {
    back_end = BuildKestrix(BuildLanguageConfiguration());
  }
  data->Add(BuildChain(BuildPrinterConfiguration(model), BuildPJL(BuildPJLConfiguration()),
                       back_end));
  data->Add(BuildMediaMappings());
  data->Add(BuildTrayMappings());
  return data;
}

std::string DriverDataBytes(const GBaseObject& data) {
  std::ostringstream out(std::ios::binary);
  RWBinaryOutStream stream(out);
  stream << static_cast<const RWCollectable*>(&data);
  if (!stream.Good()) {
    return {};
  }
  return out.str();
}

bool WriteDriverData(const GBaseObject& data, const std::string& path) {
  const std::string bytes = DriverDataBytes(data);
  if (bytes.empty()) {
    return false;
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  return !file.fail();
}

GBaseObject* DriverDataFromBytes(const std::string& bytes) {
  std::istringstream in(bytes, std::ios::binary);
  RWBinaryInStream stream(in);
  RWCollectable* object = nullptr;
  stream >> object;
  auto* data = dynamic_cast<GBaseObject*>(object);
  if (data == nullptr || stream.Fail()) {
    delete object;
    return nullptr;
  }
  return data;
}

GBaseObject* ReadDriverData(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return nullptr;
  }
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return DriverDataFromBytes(bytes.str());
}

GConfiguration* PrinterConfigurationOf(const GBaseObject& data) {
  const GBaseObject* head = data.FindByKey(vel::key::kHeadPeripheral);
  if (head == nullptr) {
    return nullptr;
  }
  const auto* printer = dynamic_cast<const GPeripheral*>(
      head->GetKey() == vel::key::kPrinterPeripheral ? head
                                                     : head->FindByKey(vel::key::kPrinterPeripheral));
  return printer != nullptr ? printer->Configuration() : nullptr;
}

void FillSession(GDeviceSession& session, GBaseObject& data) {
  session.SetConfiguration(nullptr);
  session.SetMediaMappingList(nullptr);
  session.SetTrayMappingList(nullptr);
  // Take the direct children that carry the three keys.
  std::vector<GBaseObject*> parts;
  {
    const std::unique_ptr<GIterator> it(data.CreateIterator());
    while (it && it->Advance() != 0) {
      GBaseObject* child = it->Current();
      if (child != nullptr && (child->GetKey() == vel::key::kHeadPeripheral ||
                               child->GetKey() == vel::key::kMediaMappingList ||
                               child->GetKey() == vel::key::kTrayMappingList)) {
        parts.push_back(child);
      }
    }
  }
  for (GBaseObject* part : parts) {
    GBaseObject* taken = data.RemoveObject(part);
    if (taken == nullptr) {
      continue;
    }
    const std::uint32_t key = taken->GetKey();
    if (auto* head = dynamic_cast<GPeripheral*>(taken); head != nullptr &&
                                                        key == vel::key::kHeadPeripheral &&
                                                        session.GetConfiguration() == nullptr) {
      session.SetConfiguration(head);
    } else if (auto* list = dynamic_cast<GResourceMappingList*>(taken);
               list != nullptr && key == vel::key::kMediaMappingList &&
               session.GetMediaMappingList() == nullptr) {
      session.SetMediaMappingList(list);
    } else if (list != nullptr && key == vel::key::kTrayMappingList &&
               session.GetTrayMappingList() == nullptr) {
      session.SetTrayMappingList(list);
    } else {
      delete taken;
    }
  }
}

}  // namespace vel::data
