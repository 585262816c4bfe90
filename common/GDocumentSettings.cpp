// The DEVMODE record of the document settings.
#include "common/GDocumentSettings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/GDriverObject.h"
#include "common/SettingsAccess.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GDeviceSession.h"
#include "framework/core/GOSServices.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GResourceMapping.h"
#include "framework/core/GResourceMappingList.h"
#include "framework/core/GStreamHolders.h"
#include "framework/core/SettingRead.h"
#include "rw/RWCollectable.h"
#include "rw/RWError.h"
#include "rw/RWVirtualStream.h"

namespace dm = vel::devmode;
using vel::DevModeView;

namespace {

// Reads a little-endian 16-bit value byte by byte, so the record's words read the same on any host
// and at any alignment.
std::uint16_t GetU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The 32-bit counterpart of GetU16. Each byte is widened before shifting, so the top byte never
// shifts into a sign bit.
std::uint32_t GetU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Stores the low byte first, matching the record's little-endian layout. The caller must have four
// writable bytes at p.
void PutU32(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  p[2] = static_cast<std::uint8_t>(value >> 16);
  p[3] = static_cast<std::uint8_t>(value >> 24);
}

// Micrometres in tenths of a millimetre, rounded to the nearest (halves up).
std::int32_t TenthsOfMillimetre(std::int32_t micrometres) {
  return micrometres < 0 ? -((50 - micrometres) / 100) : (micrometres + 50) / 100;
}

// A name of 32 wide characters: at most 31 of `text`, the rest zero.
void PutName(WCHAR* field, const RWWString& text) {
  // A 40-character text keeps its first 31 characters, and slot 31 becomes the terminator, so the
  // field always ends in zero.
  const std::size_t count = std::min<std::size_t>(text.Length(), dm::kNameChars - 1);
  for (std::size_t i = 0; i < dm::kNameChars; ++i) {
    field[i] = i < count ? text.Data()[i] : u'\0';
  }
}

// Stops at the first zero or after 32 characters, so a field with no terminator still yields a
// name of at most 32 characters.
RWWString NameOf(const WCHAR* field) {
  std::size_t length = 0;
  while (length < dm::kNameChars && field[length] != u'\0') {
    ++length;
  }
  return RWWString(field, length);
}

// The text is cut to 31 characters before comparing, as PutName would store it. A long printer
// name already stored in cut form therefore counts as the same and is not rewritten.
bool SameName(const WCHAR* field, const RWWString& text) {
  return NameOf(field) == RWWString(text.Data(), std::min<std::size_t>(text.Length(),
                                                                        dm::kNameChars - 1));
}

// The end offset of each public field that a dmFields bit flags.
struct FieldEnd {
  std::uint32_t bit;
  // Each end is the field's offset plus its width. Orientation at 76 ends at 78, and the 64-byte
  // form name at 102 ends at 166. A record whose dmSize stops before an end cannot hold that
  // field.
  std::uint32_t end;
};
// The view walks this table to clear the bits of fields past dmSize. DM_FORMNAME ends at 166, so a
// record with dmSize 156 loses that bit while keeping DM_COLLATE, which ends at 102.
constexpr FieldEnd kFieldEnds[] = {
    {DM_ORIENTATION, 78}, {DM_PAPERSIZE, 80},     {DM_PAPERLENGTH, 82},   {DM_PAPERWIDTH, 84},
    {DM_SCALE, 86},       {DM_COPIES, 88},        {DM_DEFAULTSOURCE, 90}, {DM_PRINTQUALITY, 92},
    {DM_COLOR, 94},       {DM_DUPLEX, 96},        {DM_YRESOLUTION, 98},   {DM_TTOPTION, 100},
    {DM_COLLATE, 102},    {DM_FORMNAME, 166},
};

// Only the exact spec versions 0x400 and 0x401 count. A record of 0x3FF or 0x402 is treated like
// an older record without collate and form name.
bool IsNewSpec(std::uint16_t spec) {
  return spec == dm::kSpecVersion400 || spec == dm::kSpecVersion;
}

// Duplex as the device setting 253 that a DEVMODE value asks for in the given orientation of
// this record (-1 for a value that is no duplex mode).
std::int32_t DuplexSetting(std::int16_t duplex, std::int16_t own_orientation) {
  // In DEVMODE, duplex 1 is simplex, 2 vertical and 3 horizontal. The result depends on this
  // record's orientation: value 2 gives 2 in portrait (1) and 1 otherwise, and value 3 gives 2 in
  // landscape (2) and 1 otherwise.
  switch (duplex) {
    case 1:
      return 0;
    case 2:
      return own_orientation == 1 ? 2 : 1;
    case 3:
      return own_orientation == 2 ? 2 : 1;
    default:
      return -1;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The view of a record from outside

namespace vel {

// A null record leaves bytes_ null, which every accessor checks and answers with zero, null or an
// empty name.
DevModeView::DevModeView(const DEVMODEW* record) {
  if (record == nullptr) {
    return;
  }
  bytes_ = reinterpret_cast<const std::uint8_t*>(record);
  // These four words are read before dmSize is known, so the caller must supply at least the
  // 72-byte fixed prefix.
  spec_version_ = GetU16(bytes_ + dm::kSpecVersionOffset);
  driver_version_ = GetU16(bytes_ + dm::kDriverVersionOffset);
  size_ = GetU16(bytes_ + dm::kSizeOffset);
  driver_extra_ = GetU16(bytes_ + dm::kDriverExtraOffset);
  // A record too short to hold dmFields leaves fields_ as initialised, so no field bit is taken
  // from it.
  if (size_ < dm::kFieldsOffset + 4) {
    return;
  }
  fields_ = GetU32(bytes_ + dm::kFieldsOffset);
  // Bits whose field lies past dmSize are cleared even when the sender flagged them, so later Has
  // checks never see a field the record does not hold.
  for (const FieldEnd& field : kFieldEnds) {
    if (field.end > size_) {
      fields_ &= ~field.bit;
    }
  }
}

// Short values are confined to dmSize, the public part. An offset whose two bytes pass it reads as
// 0.
std::int16_t DevModeView::Short(std::uint32_t offset) const {
  if (bytes_ == nullptr || offset + 2 > size_) {
    return 0;
  }
  return static_cast<std::int16_t>(GetU16(bytes_ + offset));
}

// Words are checked against TotalSize() rather than dmSize, since they lie in the private part.
std::uint32_t DevModeView::Word(std::uint32_t offset) const {
  if (bytes_ == nullptr || offset + 4 > TotalSize()) {
    return 0;
  }
  return GetU32(bytes_ + offset);
}

RWWString DevModeView::Name(std::uint32_t offset) const {
  RWWString name;
  if (bytes_ == nullptr) {
    return name;
  }
  std::vector<char16_t> text;
  // Each character must lie inside dmSize. A name cut short by the end of the public part yields
  // only the characters that fit.
  for (std::uint32_t i = 0; i < dm::kNameChars && offset + 2 * i + 2 <= size_; ++i) {
    const auto c = static_cast<char16_t>(GetU16(bytes_ + offset + 2 * i));
    if (c == u'\0') {
      break;
    }
    text.push_back(c);
  }
  return RWWString(text.data(), text.size());
}

const std::uint8_t* DevModeView::Bytes(std::uint32_t offset, std::uint32_t length) const {
  // The offset is compared first, so TotalSize() - offset cannot wrap below zero when the length
  // is tested.
  if (bytes_ == nullptr || offset > TotalSize() || length > TotalSize() - offset) {
    return nullptr;
  }
  return bytes_ + offset;
}

}  // namespace vel

namespace vel::devmode {

// Turns dmFields bits into a comma-separated list for messages. For example, DM_COPIES|DM_DUPLEX
// gives "copies, two-sided printing". Any one of the four paper bits names "paper" once.
std::string FieldNames(std::uint32_t fields) {
  static constexpr struct {
    std::uint32_t bits;
    const char* name;
  } kNames[] = {
      {DM_ORIENTATION, "orientation"},
      {DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME, "paper"},
      {DM_COPIES, "copies"},
      {DM_DEFAULTSOURCE, "paper source"},
      {DM_PRINTQUALITY | DM_YRESOLUTION, "resolution"},
      {DM_COLOR, "colour"},
      {DM_DUPLEX, "two-sided printing"},
      {DM_COLLATE, "collation"},
  };
  std::string names;
  for (const auto& entry : kNames) {
    if ((fields & entry.bits) != 0) {
      names += (names.empty() ? "" : ", ") + std::string(entry.name);
    }
  }
  return names;
}

}  // namespace vel::devmode

// ---------------------------------------------------------------------------------------------
// Storage

GDevModeBuffer::GDevModeBuffer(GDeviceSession* session)
    : session_(session), record_(new (std::nothrow) std::uint8_t[dm::kRecordSize]()) {
  // The buffer is allocated without throwing. On failure record_ is null, the size is 0 and
  // nothing is owned, and the methods below check record_ before use.
  owns_record_ = record_ != nullptr;
  buffer_size_ = record_ != nullptr ? dm::kRecordSize : 0;
}

GDevModeBuffer::GDevModeBuffer(const GDevModeBuffer& other)
    : session_(other.session_),
      record_(new (std::nothrow) std::uint8_t[dm::kRecordSize]()),
      loaded_(other.loaded_) {
  // The copy gets its own zero-filled buffer, so destroying either object frees only its own
  // record.
  owns_record_ = record_ != nullptr;
  buffer_size_ = record_ != nullptr ? dm::kRecordSize : 0;
  if (record_ != nullptr && other.record_ != nullptr) {
    // At most kRecordSize bytes are copied. A shorter source leaves the rest of the buffer zero.
    std::memcpy(record_, other.record_, std::min(other.buffer_size_, dm::kRecordSize));
  }
}

GDevModeBuffer::~GDevModeBuffer() {
  // Only a buffer that this object allocated is freed.
  if (owns_record_) {
    delete[] record_;
  }
}

// ---------------------------------------------------------------------------------------------
// The base: conversions and checks

GDocumentSettingsBase::GDocumentSettingsBase(GDeviceSession* session) : GDevModeBuffer(session) {
  // The fixed private words are written once here. The rest of the record stays zero until
  // defaults, a printer default or an incoming record fill it.
  if (record_ != nullptr) {
    WriteWord(dm::kTotalSizeOffset, dm::kRecordSize);
    WriteWord(dm::kHeaderSizeOffset, dm::kHeaderSize);
    WriteWord(dm::kFormatWordOffset, dm::kFormatWord);
    WriteWord(dm::kRevisionWordOffset, dm::kRevisionWord);
  }
}

GDocumentSettingsBase::~GDocumentSettingsBase() = default;

// There is no bounds check. Callers pass offsets from the layout, all inside the 2884-byte record,
// and must already have checked record_.
std::uint32_t GDocumentSettingsBase::ReadWord(std::uint32_t offset) const {
  return GetU32(record_ + offset);
}

void GDocumentSettingsBase::WriteWord(std::uint32_t offset, std::uint32_t value) {
  PutU32(record_ + offset, value);
}

// Refreshes the printer and driver names from the session. The bytes are left alone when they
// already match after the 31-character cut.
void GDocumentSettingsBase::SetNames() {
  if (record_ == nullptr || session_ == nullptr) {
    return;
  }
  if (!SameName(Public().dmDeviceName, session_->GetPrinterName())) {
    PutName(Public().dmDeviceName, session_->GetPrinterName());
  }
  auto* model = reinterpret_cast<WCHAR*>(record_ + dm::kModelNameOffset);
  if (!SameName(model, session_->GetDriverName())) {
    PutName(model, session_->GetDriverName());
  }
}

// Writes the whole 2884-byte record, so target must have room for all of it. Returns 0 only on a
// null pointer.
std::int32_t GDocumentSettingsBase::CopyOut(DEVMODEW* target) {
  if (target == nullptr || record_ == nullptr) {
    return 0;
  }
  // The model name always leaves terminated.
  record_[dm::kModelNameOffset + 2 * (dm::kModelNameChars - 1)] = 0;
  record_[dm::kModelNameOffset + 2 * (dm::kModelNameChars - 1) + 1] = 0;
  std::memcpy(target, record_, dm::kRecordSize);
  return 1;
}

// Merges the incoming public fields first, then takes the settings blob only when the whole
// private layout matches. The result is 1 whenever both pointers are present, even when the blob
// was refused.
std::int32_t GDocumentSettingsBase::CopyIn(const DEVMODEW* incoming) {
  if (incoming == nullptr || record_ == nullptr) {
    return 0;
  }
  std::uint32_t size = 0;
  // MergePublic returns 1 only for a record with exactly this driver's versions and sizes, and it
  // reports the incoming total size. Either falling short keeps this record's blob.
  const std::int32_t compatible = MergePublic(incoming, &size);
  const DevModeView in(incoming);
  // Each fixed word must equal this record's word or the layout constant. For example, a record
  // with revision word 45 has its public fields merged but not its blob.
  if (compatible == 0 || size < dm::kSizeWithBlob || buffer_size_ < dm::kSizeWithBlob ||
      in.Word(dm::kTotalSizeOffset) != ReadWord(dm::kTotalSizeOffset) ||
      in.Word(dm::kHeaderSizeOffset) != ReadWord(dm::kHeaderSizeOffset) ||
      in.Word(dm::kFormatWordOffset) != dm::kFormatWord ||
      in.Word(dm::kRevisionWordOffset) != dm::kRevisionWord ||
      in.Word(dm::kBlobSizeOffset) != dm::kBlobSize) {
    return 1;
  }
  // A null result here means the incoming TotalSize() ends before the blob does.
  const std::uint8_t* blob = in.Bytes(dm::kBlobOffset, dm::kBlobSize);
  if (blob == nullptr) {
    return 1;
  }
  // The blob is an application's persistence stream: it is taken only when it restores to a
  // settings composite. An empty or damaged one is not: this record keeps its own settings (the
  // printer's default, or the defaults), with the incoming public fields merged as for a record of
  // another driver.
  if (blob[0] == 0) {
    return 1;
  }
  // The restored object serves only as a test and is freed at once. The blob bytes themselves are
  // what is copied below.
  if (const std::unique_ptr<GAttributeComposite> restored(RestoreObject(blob, dm::kBlobSize));
      !restored) {
    return 1;
  }
  std::memcpy(record_ + dm::kBlobOffset, blob, dm::kBlobSize);
  return 1;
}

// A raw copy of the other record's bytes, limited to the smaller buffer. No field is checked or
// settled.
std::int32_t GDocumentSettingsBase::CopyFrom(const GDocumentSettingsBase* other) {
  if (other == nullptr || other->record_ == nullptr || record_ == nullptr) {
    return 0;
  }
  std::memcpy(record_, other->record_, std::min(other->buffer_size_, buffer_size_));
  return 1;
}

// Writes both the public fields and the blob from one settings composite, so the two stay in step.
std::int32_t GDocumentSettingsBase::StoreSettings(GAttributeComposite* settings) {
  if (record_ == nullptr || settings == nullptr) {
    return 0;
  }
  // Without room for the blob, only the public fields are written.
  if (buffer_size_ < dm::kSizeWithBlob) {
    SettingsToPublic(settings, &Public());
    return 1;
  }
  // Settings that do not fit leave the whole record as it was: public fields that no longer
  // match the blob would make a record that says two things.
  std::vector<std::uint8_t> scratch(dm::kBlobSize, 0);
  // The stream is written to scratch first. A failed save returns 0 before any byte of the record
  // changes.
  if (SaveObject(scratch.data(), dm::kBlobSize, settings) == 0) {
    return 0;
  }
  SettingsToPublic(settings, &Public());
  WriteWord(dm::kFormatWordOffset, dm::kFormatWord);
  WriteWord(dm::kRevisionWordOffset, dm::kRevisionWord);
  WriteWord(dm::kBlobSizeOffset, dm::kBlobSize);
  std::memcpy(record_ + dm::kBlobOffset, scratch.data(), dm::kBlobSize);
  return 1;
}

// Needs the full record, since the tail ends at byte 2884. The format, revision and tail size
// words are written before the save, but the tail bytes change only when the save succeeds.
std::int32_t GDocumentSettingsBase::StoreTailObject(const RWCollectable* object) {
  if (record_ == nullptr || buffer_size_ < dm::kRecordSize) {
    return 0;
  }
  WriteWord(dm::kFormatWordOffset, dm::kFormatWord);
  WriteWord(dm::kRevisionWordOffset, dm::kRevisionWord);
  WriteWord(dm::kTailSizeOffset, dm::kTailSize);
  // Zeroed so that any bytes the stream does not use are zero.
  std::uint8_t scratch[dm::kTailSize] = {};
  if (SaveObject(scratch, dm::kTailSize, object) == 0) {
    return 0;
  }
  std::memcpy(record_ + dm::kTailOffset, scratch, dm::kTailSize);
  return 1;
}

// A thin wrapper that dereferences value, so callers must pass a valid pointer.
bool GDocumentSettingsBase::ReadSetting(const GAttributeComposite* settings, std::uint32_t key,
                                        std::int32_t* value) {
  return vel::ReadSetting(settings, key, *value);
}

// A missing session counts as the attribute being absent.
bool GDocumentSettingsBase::ReadPrinterAttribute(std::uint32_t key, std::int32_t* value) {
  return session_ != nullptr && vel::ReadSetting(session_->GetPrinterConfiguration(), key, *value);
}

// The range must be found as a GRangeAttribute in the printer configuration. Values outside 16
// bits are refused before narrowing, so 70000 cannot wrap to 4464 and pass.
bool GDocumentSettingsBase::PrinterRangeContains(std::uint32_t key, std::int32_t value) {
  const GConfiguration* configuration =
      session_ != nullptr ? session_->GetPrinterConfiguration() : nullptr;
  const auto* range = dynamic_cast<const GRangeAttribute*>(vel::FindSetting(configuration, key));
  return range != nullptr && value >= INT16_MIN && value <= INT16_MAX &&
         range->Contains(static_cast<std::int16_t>(value));
}

void GDocumentSettingsBase::WriteSetting(GAttributeComposite* settings, std::uint32_t key,
                                         std::int32_t value) {
  vel::settings::WriteKey(settings, key, value);
}

// Rebuilds the public fields from the settings in eight steps. Each step sets its dmFields bit
// when it wrote a value and clears the bit otherwise, so a flag never points at a stale field.
void GDocumentSettingsBase::SettingsToPublic(const GAttributeComposite* settings,
                                             DEVMODEW* record) {
  if (record == nullptr) {
    return;
  }
  std::int32_t value = 0;
  auto set = [record](std::uint32_t bit, bool on) {
    record->dmFields = on ? record->dmFields | bit : record->dmFields & ~bit;
  };
  // 1. Orientation.
  if (ReadSetting(settings, vel::key::kOrientation, &value)) {
    // Rotations 0 and 180 map to portrait (1), and 90 and 270 map to landscape (2). Any other
    // angle leaves dmOrientation as it was but still flags it.
    if (value == 0 || value == 180) {
      record->dmOrientation = 1;
    } else if (value == 90 || value == 270) {
      record->dmOrientation = 2;
    }
    set(DM_ORIENTATION, true);
  } else {
    set(DM_ORIENTATION, false);
  }
  // 2. Paper.
  bool paper = false;
  if (ReadSetting(settings, vel::key::kPaperId, &value) && session_ != nullptr) {
    // The setting is narrowed to 16 bits. It is stored as the paper size only when the session
    // maps it back to a paper.
    auto id = static_cast<std::uint16_t>(value);
    if (session_->PaperIdFromDeviceMediaId(id) != 0) {
      record->dmPaperSize = static_cast<SHORT>(id);
      paper = true;
    }
  }
  set(DM_PAPERSIZE, paper);
  // 3. Copies.
  const bool copies = ReadSetting(settings, vel::key::kRequestedCopies, &value);
  if (copies) {
    // Copies are narrowed to SHORT with no range check here.
    record->dmCopies = static_cast<SHORT>(value);
  }
  set(DM_COPIES, copies);
  // 4. Source.
  bool source = false;
  if (ReadSetting(settings, vel::key::kTraySelection, &value) && session_ != nullptr &&
      session_->GetTrayMappingList() != nullptr) {
    // The tray setting is an item id, and the record gets the mapping's DEVMODE id for it. An
    // unmapped tray clears DM_DEFAULTSOURCE.
    if (const GResourceMapping* mapping =
            session_->GetTrayMappingList()->FindByItemId(static_cast<std::uint16_t>(value))) {
      record->dmDefaultSource = static_cast<SHORT>(mapping->GetDevModeId());
      source = true;
    }
  }
  set(DM_DEFAULTSOURCE, source);
  // 5. Resolution.
  std::int32_t x = 0;
  std::int32_t y = 0;
  // Both axes are needed. One without the other clears both bits.
  const bool resolution = ReadSetting(settings, vel::key::kResolutionX, &x) &&
                          ReadSetting(settings, vel::key::kResolutionY, &y);
  if (resolution) {
    record->dmPrintQuality = static_cast<SHORT>(x);
    record->dmYResolution = static_cast<SHORT>(y);
  }
  set(DM_PRINTQUALITY | DM_YRESOLUTION, resolution);
  // 6. Colour.
  const bool colour = ReadSetting(settings, vel::key::kColourMode, &value);
  if (colour) {
    // Colour mode 4 becomes DEVMODE monochrome (1). Every other mode becomes colour (2).
    record->dmColor = value == 4 ? 1 : 2;
  }
  set(DM_COLOR, colour);
  // 7. Duplex, in the orientation just written.
  const bool duplex = (record->dmFields & DM_ORIENTATION) != 0 &&
                      ReadSetting(settings, vel::key::kDuplex, &value);
  // Duplex is written only when step 1 flagged the orientation, because the value depends on it.
  // Setting 1 gives 3 in portrait and 2 otherwise, setting 2 gives the reverse, and any other
  // setting gives simplex (1). This mirrors DuplexSetting, so a value round-trips.
  if (duplex) {
    const bool portrait = record->dmOrientation == 1;
    if (value == 1) {
      record->dmDuplex = portrait ? 3 : 2;
    } else if (value == 2) {
      record->dmDuplex = portrait ? 2 : 3;
    } else {
      record->dmDuplex = 1;
    }
  }
  set(DM_DUPLEX, duplex);
  // 8. Collate, only where the device collates.
  std::int32_t device_collates = 0;
  // Without a collating device, the bit is cleared and dmCollate zeroed, whatever the settings
  // say.
  if (ReadPrinterAttribute(vel::key::kDeviceCollates, &device_collates) && device_collates != 0) {
    set(DM_COLLATE, true);
    record->dmCollate =
        ReadSetting(settings, vel::key::kCollate, &value) && value == 1 ? 1 : 0;
  } else {
    set(DM_COLLATE, false);
    record->dmCollate = 0;
  }
}

// Writes the incoming public fields into the settings composite. Fields the record does not flag
// leave their settings untouched. Returns 0 only for a null argument.
std::int32_t GDocumentSettingsBase::PublicToSettings(const DEVMODEW* record,
                                                     GAttributeComposite* settings) {
  if (record == nullptr || settings == nullptr) {
    return 0;
  }
  const DevModeView in(record);
  const std::int16_t orientation = in.Short(dm::kOrientationOffset);
  // 1. Orientation, among the printer's allowed values.
  if (in.Has(DM_ORIENTATION) && (orientation == 1 || orientation == 2)) {
    std::int32_t current = 0;
    // A current angle of 180 or 270 keeps its half turn. For example, landscape asked on settings
    // at 270 gives asked 270 and fallback 90. The asked value is written if the printer lists it,
    // else the fallback if listed, else nothing.
    const bool turned = ReadSetting(settings, vel::key::kOrientation, &current) &&
                        (current == 180 || current == 270);
    const std::int32_t fallback = orientation == 1 ? 0 : 90;
    const std::int32_t asked = turned ? fallback + 180 : fallback;
    bool asked_listed = false;
    bool fallback_listed = false;
    // The walk visits every allowed value, since the callback always returns true. A missing
    // configuration passes null, and then neither value is found.
    vel::settings::ForEachChild(
        session_ != nullptr && session_->GetPrinterConfiguration() != nullptr
            ? session_->GetPrinterConfiguration()->FindByKey(vel::key::kAllowedOrientations)
            : nullptr,
        [&](GBaseObject* child) {
          std::int32_t allowed = 0;
          if (vel::ReadSetting(child, allowed)) {
            asked_listed = asked_listed || allowed == asked;
            fallback_listed = fallback_listed || allowed == fallback;
          }
          return true;
        });
    if (asked_listed) {
      WriteSetting(settings, vel::key::kOrientation, asked);
    } else if (fallback_listed) {
      WriteSetting(settings, vel::key::kOrientation, fallback);
    }
  }
  // 2. Paper.
  if (in.Has(DM_PAPERSIZE) && session_ != nullptr) {
    auto id = static_cast<std::uint16_t>(in.Short(dm::kPaperSizeOffset));
    // A paper size the session cannot map is replaced by the session's default paper, so a flagged
    // paper size always writes some paper id.
    if (session_->DeviceMediaIdFromPaperId(id) == 0) {
      id = session_->GetDefaultPaperId();
    }
    WriteSetting(settings, vel::key::kPaperId, id);
  }
  // 3. Copies.
  if (in.Has(DM_COPIES)) {
    // Copies are written here without a range check.
    WriteSetting(settings, vel::key::kRequestedCopies, in.Short(dm::kCopiesOffset));
  }
  // 4. Source.
  if (in.Has(DM_DEFAULTSOURCE) && session_ != nullptr &&
      session_->GetTrayMappingList() != nullptr) {
    // An unknown DEVMODE source id writes nothing, leaving the tray setting as it was.
    if (const GResourceMapping* mapping = session_->GetTrayMappingList()->FindByDevModeId(
            static_cast<std::uint16_t>(in.Short(dm::kDefaultSourceOffset)))) {
      WriteSetting(settings, vel::key::kTraySelection, mapping->GetItemId());
    }
  }
  // 5. Resolution.
  if (in.Has(DM_PRINTQUALITY) && in.Has(DM_YRESOLUTION)) {
    // Both bits are needed. One alone changes neither axis.
    WriteSetting(settings, vel::key::kResolutionX, in.Short(dm::kPrintQualityOffset));
    WriteSetting(settings, vel::key::kResolutionY, in.Short(dm::kYResolutionOffset));
  }
  // 6. Colour, only where the settings have a colour mode. The job options' colour switch that
  // the back ends read (296: 0 colour, 1 or absent grey pictures) follows the same choice, so
  // that the record's colour and the settings agree whatever the blob held: colour sets it to 0
  // (adding it), monochrome sets one that is there to 1.
  std::int32_t value = 0;
  // A colour value other than 1 or 2 writes nothing, as do settings that have no colour mode.
  if (in.Has(DM_COLOR) && ReadSetting(settings, vel::key::kColourMode, &value)) {
    const std::int16_t colour = in.Short(dm::kColorOffset);
    auto* options = dynamic_cast<GAttributeComposite*>(settings->FindByKey(vel::key::kJobOptions));
    GAttributeComposite* switch_part = options != nullptr ? options : settings;
    if (colour == 1) {
      WriteSetting(settings, vel::key::kColourMode, 4);
      if (switch_part->FindByKey(vel::key::kGreyPictures) != nullptr) {
        WriteSetting(switch_part, vel::key::kGreyPictures, 1);
      }
    } else if (colour == 2) {
      WriteSetting(settings, vel::key::kColourMode,
                   session_ != nullptr && session_->IsColourCapable() != 0 ? 0 : 3);
      WriteSetting(switch_part, vel::key::kGreyPictures, 0);
    }
  }
  // 7. Duplex, in the record's orientation.
  if (in.Has(DM_DUPLEX) && in.Has(DM_ORIENTATION)) {
    // Uses the incoming orientation. A duplex value other than 2 or 3, including simplex 1, writes
    // setting 0.
    const std::int16_t duplex = in.Short(dm::kDuplexOffset);
    std::int32_t setting = 0;
    if (duplex == 2) {
      setting = orientation == 1 ? 2 : 1;
    } else if (duplex == 3) {
      setting = orientation == 2 ? 2 : 1;
    }
    WriteSetting(settings, vel::key::kDuplex, setting);
  }
  // 8. Collate.
  const std::int16_t collate = in.Short(dm::kCollateOffset);
  // Collate 1 becomes 1 only on a collating device. An unflagged field or a flagged 0 writes 0. A
  // flagged value other than 0 or 1 leaves the setting untouched.
  if (in.Has(DM_COLLATE) && collate == 1) {
    std::int32_t device_collates = 0;
    WriteSetting(
        settings, vel::key::kCollate,
        ReadPrinterAttribute(vel::key::kDeviceCollates, &device_collates) && device_collates != 0
            ? 1
            : 0);
  } else if (!in.Has(DM_COLLATE) || collate == 0) {
    WriteSetting(settings, vel::key::kCollate, 0);
  }
  return 1;
}

// Returns the name as stored, up to its terminator or 32 characters.
RWWString GDocumentSettingsBase::GetDeviceName() {
  return record_ != nullptr ? NameOf(Public().dmDeviceName) : RWWString();
}

// Reads the model name at offset 228 in the same way as the device name.
RWWString GDocumentSettingsBase::GetModelName() {
  return record_ != nullptr ? NameOf(reinterpret_cast<WCHAR*>(record_ + dm::kModelNameOffset))
                            : RWWString();
}

std::int32_t GDocumentSettingsBase::IsAvailable() {
  return 1;
}

DEVMODEW* GDocumentSettingsBase::GetRecord() {
  return reinterpret_cast<DEVMODEW*>(record_);
}

// The caller owns the returned composite. An empty blob (size word 0 or first byte 0) gives null,
// matching the zeroed blob of SetDefaults. The flagged public fields are then applied over what
// the blob held.
GAttributeComposite* GDocumentSettingsBase::RestoreSettings() {
  if (record_ == nullptr) {
    return nullptr;
  }
  // The size word is capped at 2560, so a larger stored word cannot make the reader run past the
  // blob.
  const std::uint32_t size = std::min(ReadWord(dm::kBlobSizeOffset), dm::kBlobSize);
  if (size == 0 || record_[dm::kBlobOffset] == 0) {
    return nullptr;
  }
  GAttributeComposite* settings = RestoreObject(record_ + dm::kBlobOffset, size);
  // If applying the public fields fails, the partly updated composite is discarded and a fresh one
  // restored. The caller then gets the blob's settings alone rather than a partial merge.
  if (settings != nullptr && PublicToSettings(&Public(), settings) == 0) {
    delete settings;
    settings = RestoreObject(record_ + dm::kBlobOffset, size);
  }
  return settings;
}

// Needs the full record. The caller owns the result, and an empty tail gives null.
GAttributeComposite* GDocumentSettingsBase::RestoreTailObject() {
  if (record_ == nullptr || buffer_size_ < dm::kRecordSize) {
    return nullptr;
  }
  const std::uint32_t size = std::min(ReadWord(dm::kTailSizeOffset), dm::kTailSize);
  if (size == 0 || record_[dm::kTailOffset] == 0) {
    return nullptr;
  }
  return RestoreObject(record_ + dm::kTailOffset, size);
}

// The layout sizes below are reported from constants, not from the record's words.
std::uint32_t GDocumentSettingsBase::RecordSize() {
  return dm::kRecordSize;
}

std::uint32_t GDocumentSettingsBase::PublicSize() {
  return dm::kPublicSize;
}

std::uint32_t GDocumentSettingsBase::HeaderSize() {
  return dm::kHeaderSize;
}

std::uint32_t GDocumentSettingsBase::BlobFieldSize() {
  return dm::kBlobFieldSize;
}

std::uint32_t GDocumentSettingsBase::TailFieldSize() {
  return dm::kTailFieldSize;
}

// The driver-extra limit is reported as the full record size.
std::uint32_t GDocumentSettingsBase::ExtraLimit() {
  return RecordSize();
}

// loaded_ is 1 once LoadPrinterDefault took a stored record. Otherwise it holds the value copied
// or initialised.
std::int32_t GDocumentSettingsBase::GetLoadedFlag() {
  return loaded_;
}

std::int32_t GDocumentSettingsBase::CopyBytesOut(std::uint8_t* target, std::uint32_t offset,
                                                 std::uint32_t length) {
  // Bounds are checked against the buffer, testing the offset first so buffer_size_ - offset
  // cannot wrap. A request past the end copies nothing and returns 0.
  if (target == nullptr || record_ == nullptr || offset > buffer_size_ ||
      length > buffer_size_ - offset) {
    return 0;
  }
  std::memcpy(target, record_ + offset, length);
  return 1;
}

std::int32_t GDocumentSettingsBase::CopyBytesIn(const std::uint8_t* source, std::uint32_t offset,
                                                std::uint32_t length) {
  if (source == nullptr || record_ == nullptr || offset > buffer_size_ ||
      length > buffer_size_ - offset) {
    return 0;
  }
  // memmove is used, so a source lying inside the record itself is copied correctly.
  std::memmove(record_ + offset, source, length);
  return 1;
}

// Writes object into buffer as a portable-format stream through the OS services' memory writer.
// Success is judged by the stream state after the flush, so a stream left bad returns 0.
std::int32_t GDocumentSettingsBase::SaveObject(std::uint8_t* buffer, std::uint32_t size,
                                               const RWCollectable* object) {
  GOSServices* services = GetOSServices();
  if (buffer == nullptr || object == nullptr || services == nullptr) {
    return 0;
  }
  const std::unique_ptr<GStreamWriterBase> writer(
      services->CreateMemoryWriter(buffer, size, vel::kPortableFormat));
  RWVirtualOutStream* stream = writer ? writer->Stream() : nullptr;
  if (stream == nullptr || stream->Good() == 0) {
    return 0;
  }
  *stream << object;
  stream->Flush();
  return stream->Good() != 0 ? 1 : 0;
}

// Reads one object from a portable-format memory stream, and the caller owns the result. Null
// means no services, an empty buffer, a failed stream, or an object that is not a
// GAttributeComposite, which is freed here.
GAttributeComposite* GDocumentSettingsBase::RestoreObject(const std::uint8_t* buffer,
                                                          std::uint32_t size) {
  GOSServices* services = GetOSServices();
  if (buffer == nullptr || size == 0 || services == nullptr) {
    return nullptr;
  }
  const std::unique_ptr<GStreamReaderBase> reader(
      services->CreateMemoryReader(buffer, size, vel::kPortableFormat));
  RWVirtualInStream* stream = reader ? reader->Stream() : nullptr;
  if (stream == nullptr || stream->Good() == 0) {
    return nullptr;
  }
  RWCollectable* object = nullptr;
  {
    // The record comes from outside the process: a bad one fails soft.
    RWSoftErrorScope outside_data;
    *stream >> object;
  }
  // A stream that failed on the way holds a damaged record: what it gave is cut short (parts and
  // settings missing), so none of it is taken.
  auto* settings = stream->Fail() == 0 ? dynamic_cast<GAttributeComposite*>(object) : nullptr;
  if (settings == nullptr) {
    delete object;
  }
  return settings;
}

// Only the 220-byte public part is written, so target may be a plain DEVMODEW.
std::int32_t GDocumentSettingsBase::CopyPublicOut(DEVMODEW* target) {
  if (target == nullptr || record_ == nullptr) {
    return 0;
  }
  std::memcpy(target, record_, dm::kPublicSize);
  return 1;
}

// Merges an incoming public part field by field into this record, after settling a copy of it. A
// record older than 0x30A or shorter than 68 bytes is refused with 0, and nothing changes.
std::int32_t GDocumentSettingsBase::MergePublic(const DEVMODEW* incoming, std::uint32_t* size) {
  const DevModeView in(incoming);
  if (in.IsNull() || record_ == nullptr || in.SpecVersion() < dm::kOldestSpecVersion ||
      in.Size() < dm::kMinimumSize) {
    return 0;
  }
  if (size != nullptr) {
    *size = in.TotalSize();
  }
  // The fields are merged as the one rule of each reads them: from a copy of the public part in
  // which the values no field can hold are replaced.
  std::uint8_t settled[dm::kPublicSize] = {};
  // A record with dmSize 148 copies 148 bytes. The rest of the 220-byte copy stays zero, and
  // because the view keeps dmSize 148, the fields past it stay unflagged.
  const std::uint32_t length = std::min<std::uint32_t>(in.Size(), dm::kPublicSize);
  std::memcpy(settled, in.Bytes(0, length), length);
  // settled_ accumulates, across calls, the bits of the fields that SettleFields replaced or
  // dropped.
  settled_ |= SettleFields(settled, length);
  // The copy ends with its public part.
  settled[dm::kDriverExtraOffset] = 0;
  settled[dm::kDriverExtraOffset + 1] = 0;
  MergeSettledPublic(DevModeView(reinterpret_cast<const DEVMODEW*>(settled)));
  // The result reports only whether the incoming record has this driver's exact version, extra and
  // size words. The fields are merged either way.
  return Public().dmSpecVersion == in.SpecVersion() &&
                 Public().dmDriverVersion == in.DriverVersion() &&
                 Public().dmDriverExtra == in.DriverExtra() && in.Size() == dm::kPublicSize
             ? 1
             : 0;
}

// Order matters here. Orientation comes first because MergePaperSize and MergeDuplex read this
// record's orientation. Print quality comes before paper size because MergePaperSize checks the
// form at the record's resolution.
void GDocumentSettingsBase::MergeSettledPublic(const DevModeView& in) {
  MergeOrientation(in);
  MergePrintQuality(in);
  MergePaperSize(in);
  MergeDefaultSource(in);
  MergeCopies(in);
  MergeColor(in);
  MergeDuplex(in);
  if (IsNewSpec(Public().dmSpecVersion)) {
    MergeCollate(in);
  }
  // Every record has its form name settled against the paper size taken above. A shorter record
  // (of an older version) has no form name, or one the view gives only when its size holds it:
  // this record's own name then follows the paper that record asked for.
  if (IsNewSpec(Public().dmSpecVersion)) {
    MergeFormName(in);
  }
}

// A raw copy of up to 220 public bytes with no checks on the values. A shorter incoming record
// leaves this record's bytes past its dmSize as they were.
std::int32_t GDocumentSettingsBase::CopyPublicIn(const DEVMODEW* incoming) {
  const DevModeView in(incoming);
  if (in.IsNull() || record_ == nullptr) {
    return 0;
  }
  const std::uint32_t length = std::min<std::uint32_t>(in.Size(), dm::kPublicSize);
  std::memcpy(record_, in.Bytes(0, length), length);
  return 1;
}

// Brings dmCollate in line with the printer. On a collating device the flag is set with a value of
// 0 or 1, and a newly flagged record gets 1. A device that does not collate loses both flag and
// value. Older specs and records shorter than 220 bytes are left alone.
void GDocumentSettingsBase::FixCollate() {
  if (record_ == nullptr || !IsNewSpec(Public().dmSpecVersion) ||
      Public().dmSize < dm::kPublicSize) {
    return;
  }
  std::int32_t device_collates = 0;
  DEVMODEW& own = Public();
  if (ReadPrinterAttribute(vel::key::kDeviceCollates, &device_collates) && device_collates != 0) {
    if ((own.dmFields & DM_COLLATE) == 0) {
      own.dmFields |= DM_COLLATE;
      own.dmCollate = 1;
    } else if (own.dmCollate != 0 && own.dmCollate != 1) {
      own.dmCollate = 1;
    }
  } else {
    own.dmFields &= ~DM_COLLATE;
    own.dmCollate = 0;
  }
}

std::uint16_t GDocumentSettingsBase::SpecVersion() {
  return dm::kSpecVersion;
}

std::uint16_t GDocumentSettingsBase::DriverVersion() {
  return dm::kDriverVersion;
}

// Checks an incoming record against the printer without changing either record. Returns 1 when no
// field fails, and reports the failing dmFields bits through bad_fields.
std::int32_t GDocumentSettingsBase::Validate(GAttributeComposite* settings,
                                             const DEVMODEW* record, std::int32_t check_all,
                                             std::uint32_t* bad_fields) {
  std::uint32_t bad = 0;
  if (bad_fields != nullptr) {
    *bad_fields = 0;
  }
  const DevModeView in(record);
  if (in.IsNull() || record_ == nullptr || in.SpecVersion() < dm::kOldestSpecVersion ||
      in.Size() < dm::kMinimumSize) {
    return 0;
  }
  const std::int16_t own_orientation = Public().dmOrientation;
  auto fail = [&bad](std::uint32_t bits) { bad |= bits; };
  // Unless check_all is 1, checks stop after the first failing step, so bad_fields then holds only
  // that step's bits. With 1, every step runs and all failures are gathered.
  auto go_on = [&bad, check_all] { return bad == 0 || check_all == 1; };
  const std::int16_t orientation = in.Short(dm::kOrientationOffset);
  const std::int16_t quality = in.Short(dm::kPrintQualityOffset);
  // A y resolution of 0 stands for the same value as x, as in SettleFields.
  const std::int16_t y = in.Short(dm::kYResolutionOffset) != 0 ? in.Short(dm::kYResolutionOffset)
                                                                : quality;
  // 1. Orientation.
  if (in.Has(DM_ORIENTATION) && orientation != 1 && orientation != 2) {
    fail(DM_ORIENTATION);
  }
  // 2. Resolution: a class alone, or a pair the printer has.
  if (go_on() && in.Has(DM_PRINTQUALITY)) {
    // A quality alone must be a class from -4 to -1 that resolves to a mode. With the y flag set,
    // the pair must be a supported mode.
    std::int16_t cx = 0;
    std::int16_t cy = 0;
    if (!in.Has(DM_YRESOLUTION)) {
      if (ResolutionFromQualityClass(quality, &cx, &cy) == 0) {
        fail(DM_PRINTQUALITY);
      }
    } else if (session_ == nullptr || session_->IsModeSupported(quality, y) == 0) {
      fail(DM_PRINTQUALITY | DM_YRESOLUTION);
    }
  }
  // 3. Paper length and width are taken only as this driver writes them: together, beside the
  // paper size of a custom form, and that form's own size (within a tenth of a millimetre).
  if (go_on() && (in.Has(DM_PAPERLENGTH) || in.Has(DM_PAPERWIDTH)) &&
      !(in.Has(DM_PAPERLENGTH) && in.Has(DM_PAPERWIDTH) && in.Has(DM_PAPERSIZE) &&
        MatchesCustomForm(static_cast<std::uint16_t>(in.Short(dm::kPaperSizeOffset)),
                          in.Short(dm::kPaperWidthOffset), in.Short(dm::kPaperLengthOffset)))) {
    // For example, a length and width sent without a paper size, or sizes two tenths away from the
    // custom form, fail both bits together.
    fail(DM_PAPERLENGTH | DM_PAPERWIDTH);
  }
  // 4. Paper size: a form of the spooler that fits.
  if (go_on() && in.Has(DM_PAPERSIZE)) {
    // The form must fit at the record's rotation (0 for portrait, otherwise 90) and, when quality
    // is flagged, at its resolution. Otherwise the resolution passed is 0.
    const std::int16_t x = in.Has(DM_PRINTQUALITY) ? quality : 0;
    if (session_ == nullptr ||
        session_->GetFormRect(orientation == 1 ? 0 : 90, x, in.Has(DM_PRINTQUALITY) ? y : 0,
                              static_cast<std::uint16_t>(in.Short(dm::kPaperSizeOffset))) == 0) {
      fail(DM_PAPERSIZE);
    }
  }
  // 5. Source: a tray of the printer.
  if (go_on() && in.Has(DM_DEFAULTSOURCE)) {
    // Form source 15 is never looked up, so it fails. session_ is dereferenced only once a mapping
    // exists.
    const std::int16_t source = in.Short(dm::kDefaultSourceOffset);
    const GResourceMapping* mapping =
        source != dm::kFormSource && session_ != nullptr &&
                session_->GetTrayMappingList() != nullptr
            ? session_->GetTrayMappingList()->FindByDevModeId(static_cast<std::uint16_t>(source))
            : nullptr;
    if (mapping == nullptr ||
        session_->IsTraySupported(static_cast<std::uint16_t>(mapping->GetItemId())) == 0) {
      fail(DM_DEFAULTSOURCE);
    }
  }
  // 6. Copies.
  if (go_on() && in.Has(DM_COPIES) &&
      !PrinterRangeContains(vel::key::kCopiesLimit, in.Short(dm::kCopiesOffset))) {
    fail(DM_COPIES);
  }
  // 7. Colour.
  if (go_on() && in.Has(DM_COLOR) && in.Short(dm::kColorOffset) != 1 &&
      in.Short(dm::kColorOffset) != 2) {
    fail(DM_COLOR);
  }
  // 8. Duplex: a value of the printer's range, and two sides only when the printer's settings
  // (when given) have the duplex unit installed.
  if (go_on() && in.Has(DM_DUPLEX)) {
    // Duplex is read in this record's orientation, not the incoming one. unit starts at 1, so
    // settings without the unit key count as installed. Simplex (setting 0) needs no unit.
    const std::int32_t setting = DuplexSetting(in.Short(dm::kDuplexOffset), own_orientation);
    std::int32_t unit = 1;
    const bool without_unit =
        setting > 0 && ReadSetting(settings, vel::key::kDuplexUnitInstalled, &unit) && unit != 1;
    if (setting < 0 || !PrinterRangeContains(vel::key::kDuplexRange, setting) || without_unit) {
      fail(DM_DUPLEX);
    }
  }
  // 9. Collate and form name, in records that have them (the view flags only the fields inside
  // the record).
  if (IsNewSpec(in.SpecVersion())) {
    // Collate 0 always passes, 1 passes only on a collating device, and any other value fails.
    const std::int16_t collate = in.Short(dm::kCollateOffset);
    std::int32_t device_collates = 0;
    if (go_on() && in.Has(DM_COLLATE) && collate != 0 &&
        !(collate == 1 && ReadPrinterAttribute(vel::key::kDeviceCollates, &device_collates) &&
          device_collates != 0)) {
      fail(DM_COLLATE);
    }
    std::uint16_t index = 0;
    // The form name must name a spooler form that fits at the record's resolution and rotation.
    if (go_on() && in.Has(DM_FORMNAME) && FindFormForRecord(in, &index) == 0) {
      fail(DM_FORMNAME);
    }
  }
  if (bad_fields != nullptr) {
    *bad_fields = bad;
  }
  return bad == 0 ? 1 : 0;
}

// Resets the record to this driver's defaults: Letter paper named by form name, colour, simplex,
// and an empty blob and tail. dmDriverExtra is not written here.
void GDocumentSettingsBase::SetDefaults() {
  if (record_ == nullptr) {
    return;
  }
  DEVMODEW& own = Public();
  PutName(own.dmDeviceName,
          session_ != nullptr ? session_->GetPrinterName() : RWWString());
  own.dmSpecVersion = dm::kSpecVersion;
  own.dmDriverVersion = dm::kDriverVersion;
  own.dmSize = dm::kPublicSize;
  own.dmFields = 0;
  // Paper size 1 is paired with the form name "Letter". Only DM_FORMNAME is flagged for the paper,
  // not DM_PAPERSIZE.
  own.dmPaperSize = 1;
  own.dmPaperLength = 0;
  own.dmPaperWidth = 0;
  PutName(own.dmFormName, RWWString(u"Letter"));
  own.dmFields |= DM_FORMNAME;
  own.dmCollate = 0;
  own.dmScale = 0;
  own.dmTTOption = 0;
  own.dmLogPixels = 0;
  // Everything from dmBitsPerPel up to byte 220 is zeroed.
  std::memset(record_ + offsetof(DEVMODEW, dmBitsPerPel), 0,
              dm::kPublicSize - offsetof(DEVMODEW, dmBitsPerPel));
  own.dmFields |= DM_COLOR | DM_DUPLEX;
  own.dmColor = 2;
  own.dmDuplex = 1;
  WriteWord(dm::kTotalSizeOffset, dm::kRecordSize);
  WriteWord(dm::kHeaderSizeOffset, dm::kHeaderSize);
  PutName(reinterpret_cast<WCHAR*>(record_ + dm::kModelNameOffset),
          session_ != nullptr ? session_->GetDriverName() : RWWString());
  WriteWord(dm::kFormatWordOffset, dm::kFormatWord);
  WriteWord(dm::kRevisionWordOffset, dm::kRevisionWord);
  WriteWord(dm::kBlobSizeOffset, dm::kBlobSize);
  // The zeroed blob and tail have first byte 0, which RestoreSettings and RestoreTailObject read
  // as empty.
  std::memset(record_ + dm::kBlobOffset, 0, dm::kBlobSize);
  WriteWord(dm::kTailSizeOffset, dm::kTailSize);
  std::memset(record_ + dm::kTailOffset, 0, dm::kTailSize);
}

// Like each Merge method below, a field is taken only when the incoming record flags it, this
// record flags it too, and the value passes its check. Otherwise the method returns 0 and this
// record keeps its value.
std::int32_t GDocumentSettingsBase::MergeOrientation(const DevModeView& in) {
  const std::int16_t value = in.Short(dm::kOrientationOffset);
  if (!in.Has(DM_ORIENTATION) || (Public().dmFields & DM_ORIENTATION) == 0 ||
      (value != 1 && value != 2)) {
    return 0;
  }
  Public().dmOrientation = value;
  return 1;
}

std::int32_t GDocumentSettingsBase::MergePrintQuality(const DevModeView& in) {
  if (!in.Has(DM_PRINTQUALITY) || (Public().dmFields & DM_PRINTQUALITY) == 0) {
    return 0;
  }
  const std::int16_t quality = in.Short(dm::kPrintQualityOffset);
  std::int16_t x = 0;
  std::int16_t y = 0;
  // A quality class from -4 to -1 is replaced by the mode it resolves to, so the record stores
  // actual x and y values rather than the class.
  if (quality >= -4 && quality <= -1) {
    if (ResolutionFromQualityClass(quality, &x, &y) == 0) {
      return 0;
    }
  } else if (quality > 0) {
    const std::int16_t asked_y = in.Short(dm::kYResolutionOffset);
    x = quality;
    // A positive quality without a usable y uses the same value for both axes. For example, 600
    // alone checks the mode 600 by 600.
    y = in.Has(DM_YRESOLUTION) && asked_y > 0 ? asked_y : quality;
    if (session_ == nullptr || session_->IsModeSupported(x, y) == 0) {
      return 0;
    }
  } else {
    return 0;
  }
  Public().dmPrintQuality = x;
  Public().dmYResolution = y;
  return 1;
}

std::int32_t GDocumentSettingsBase::MergePaperSize(const DevModeView& in) {
  DEVMODEW& own = Public();
  // An incoming form name without a paper size clears this record's paper flag. The paper size is
  // not taken, and MergeFormName, run later, finds this record's paper unflagged.
  if (in.Has(DM_FORMNAME) && !in.Has(DM_PAPERSIZE)) {
    own.dmFields &= ~DM_PAPERSIZE;
    return 0;
  }
  if (!in.Has(DM_PAPERSIZE) || (own.dmFields & DM_PAPERSIZE) == 0 || session_ == nullptr) {
    return 0;
  }
  std::int16_t x = 0;
  std::int16_t y = 0;
  RecordResolution(&x, &y);
  const std::int16_t paper = in.Short(dm::kPaperSizeOffset);
  // Uses this record's rotation and resolution, both already merged, to test that the incoming
  // paper fits.
  if (session_->GetFormRect(RecordRotation(), x, y, static_cast<std::uint16_t>(paper)) == 0) {
    return 0;
  }
  own.dmPaperSize = paper;
  return 1;
}

std::int32_t GDocumentSettingsBase::MergeDefaultSource(const DevModeView& in) {
  if (!in.Has(DM_DEFAULTSOURCE) || (Public().dmFields & DM_DEFAULTSOURCE) == 0 ||
      session_ == nullptr || session_->GetTrayMappingList() == nullptr) {
    return 0;
  }
  // Source 15 is refused without a lookup. An id whose tray the session does not support is also
  // refused.
  const std::int16_t source = in.Short(dm::kDefaultSourceOffset);
  const GResourceMapping* mapping =
      source != dm::kFormSource
          ? session_->GetTrayMappingList()->FindByDevModeId(static_cast<std::uint16_t>(source))
          : nullptr;
  if (mapping == nullptr ||
      session_->IsTraySupported(static_cast<std::uint16_t>(mapping->GetItemId())) == 0) {
    return 0;
  }
  Public().dmDefaultSource = source;
  return 1;
}

std::int32_t GDocumentSettingsBase::MergeCopies(const DevModeView& in) {
  const std::int16_t copies = in.Short(dm::kCopiesOffset);
  if (!in.Has(DM_COPIES) || (Public().dmFields & DM_COPIES) == 0 ||
      !PrinterRangeContains(vel::key::kCopiesLimit, copies)) {
    return 0;
  }
  Public().dmCopies = copies;
  return 1;
}

std::int32_t GDocumentSettingsBase::MergeColor(const DevModeView& in) {
  const std::int16_t colour = in.Short(dm::kColorOffset);
  if (!in.Has(DM_COLOR) || (Public().dmFields & DM_COLOR) == 0 || (colour != 1 && colour != 2)) {
    return 0;
  }
  Public().dmColor = colour;
  return 1;
}

std::int32_t GDocumentSettingsBase::MergeDuplex(const DevModeView& in) {
  if (!in.Has(DM_DUPLEX) || (Public().dmFields & DM_DUPLEX) == 0) {
    return 0;
  }
  const std::int16_t duplex = in.Short(dm::kDuplexOffset);
  // The duplex value is checked in this record's orientation as merged above.
  const std::int32_t setting = DuplexSetting(duplex, Public().dmOrientation);
  if (setting < 0 || !PrinterRangeContains(vel::key::kDuplexRange, setting)) {
    return 0;
  }
  Public().dmDuplex = duplex;
  return 1;
}

std::int32_t GDocumentSettingsBase::MergeCollate(const DevModeView& in) {
  const std::int16_t collate = in.Short(dm::kCollateOffset);
  if (!in.Has(DM_COLLATE) || (Public().dmFields & DM_COLLATE) == 0 ||
      (collate != 0 && collate != 1)) {
    return 0;
  }
  Public().dmCollate = collate;
  return 1;
}

// The base has no form list, so the form name is left as it is and 0 is returned.
std::int32_t GDocumentSettingsBase::MergeFormName(const DevModeView& /*in*/) {
  return 0;
}

// Maps a quality class to one of the first four supported mode groups by position: -4 takes group
// 0 and -1 takes group 3. With only two groups, -1 clamps to group 1.
std::int32_t GDocumentSettingsBase::ResolutionFromQualityClass(std::int16_t quality,
                                                               std::int16_t* x,
                                                               std::int16_t* y) {
  if (quality < -4 || quality > -1 || session_ == nullptr) {
    return 0;
  }
  const GConfiguration* configuration = session_->GetPrinterConfiguration();
  std::vector<const GBaseObject*> groups;
  vel::settings::ForEachChild(vel::FindSetting(configuration, vel::key::kSupportedModes),
                              [&groups](GBaseObject* group) {
                                groups.push_back(group);
                                // Returning false stops the walk once four groups are held.
                                return groups.size() < 4;
                              });
  if (groups.empty()) {
    return 0;
  }
  const std::size_t position = std::min<std::size_t>(quality + 4, groups.size() - 1);
  std::int32_t gx = 0;
  std::int32_t gy = 0;
  std::int32_t bits = 0;
  if (!vel::ReadSetting(groups[position], vel::key::kResolutionX, gx) ||
      !vel::ReadSetting(groups[position], vel::key::kResolutionY, gy)) {
    return 0;
  }
  vel::ReadSetting(groups[position], vel::key::kBitsPerPixel, bits);
  if (x != nullptr) {
    *x = static_cast<std::int16_t>(gx);
  }
  if (y != nullptr) {
    *y = static_cast<std::int16_t>(gy);
  }
  return 1;
}

// The base finds no form, so every name fails.
std::int32_t GDocumentSettingsBase::FindFormIndex(const RWWString& /*name*/,
                                                  std::uint16_t* /*index*/, std::int16_t /*x*/,
                                                  std::int16_t /*y*/, std::int32_t /*rotation*/) {
  return 0;
}

// Looks up the record's form name at its own resolution (a y of 0 meaning the same as x) and
// rotation (0 for portrait 1, otherwise 90).
std::int32_t GDocumentSettingsBase::FindFormForRecord(const DevModeView& record,
                                                      std::uint16_t* index) {
  const std::int16_t quality = record.Short(dm::kPrintQualityOffset);
  const std::int16_t y_resolution = record.Short(dm::kYResolutionOffset);
  return FindFormIndex(record.Name(dm::kFormNameOffset), index, quality,
                       y_resolution != 0 ? y_resolution : quality,
                       record.Short(dm::kOrientationOffset) == 1 ? 0 : 90);
}

// The base loads nothing and leaves loaded_ unchanged.
std::int32_t GDocumentSettingsBase::LoadPrinterDefault(HANDLE /*printer*/) {
  return 0;
}

// Returns 1 only for a record laid out exactly as this driver writes it, with every version, size
// and fixed private word equal to the layout constants. The blob contents are not checked.
std::int32_t GDocumentSettingsBase::MatchesRecord(const DEVMODEW* record) {
  const DevModeView in(record);
  return !in.IsNull() && in.SpecVersion() == dm::kSpecVersion &&
                 in.DriverVersion() == dm::kDriverVersion && in.Size() == dm::kPublicSize &&
                 in.DriverExtra() == dm::kDriverExtra &&
                 in.Word(dm::kTotalSizeOffset) == dm::kRecordSize &&
                 in.Word(dm::kHeaderSizeOffset) == dm::kHeaderSize &&
                 in.Word(dm::kFormatWordOffset) == dm::kFormatWord &&
                 in.Word(dm::kRevisionWordOffset) == dm::kRevisionWord &&
                 in.Word(dm::kBlobSizeOffset) == dm::kBlobSize
             ? 1
             : 0;
}

// Settles a public part in place so that each flagged field holds a value the merge can use, and
// returns the bits of the fields it replaced or dropped. It reads and writes only inside
// min(dmSize, length).
std::uint32_t GDocumentSettingsBase::SettleFields(std::uint8_t* record, std::size_t length) {
  if (record == nullptr || length < dm::kFieldsOffset + 4) {
    return 0;
  }
  const std::size_t size = std::min<std::size_t>(GetU16(record + dm::kSizeOffset), length);
  std::uint32_t fields = GetU32(record + dm::kFieldsOffset);
  // A field counts when it is flagged and lies inside the record.
  auto has = [&](std::uint32_t bit, std::uint32_t offset) {
    return (fields & bit) != 0 && offset + 2 <= size;
  };
  auto get = [&](std::uint32_t offset) {
    return static_cast<std::int16_t>(GetU16(record + offset));
  };
  auto put = [&](std::uint32_t offset, std::int16_t value) {
    record[offset] = static_cast<std::uint8_t>(value);
    record[offset + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
  };
  std::uint32_t settled = 0;
  auto replace = [&](std::uint32_t bit, std::uint32_t offset, std::int16_t value) {
    put(offset, value);
    settled |= bit;
  };
  // A bad orientation becomes portrait (1).
  if (has(DM_ORIENTATION, dm::kOrientationOffset)) {
    const std::int16_t orientation = get(dm::kOrientationOffset);
    if (orientation != 1 && orientation != 2) {
      replace(DM_ORIENTATION, dm::kOrientationOffset, 1);
    }
  }
  if (has(DM_COPIES, dm::kCopiesOffset)) {
    const GConfiguration* configuration =
        session_ != nullptr ? session_->GetPrinterConfiguration() : nullptr;
    const auto* range =
        dynamic_cast<const GRangeAttribute*>(vel::FindSetting(configuration, vel::key::kCopiesLimit));
    const std::int16_t copies = get(dm::kCopiesOffset);
    // A copy count outside the printer's range is clamped. With a range of 1 to 99, 0 becomes 1
    // and 250 becomes 99. A range whose minimum exceeds its maximum is ignored.
    if (range != nullptr && range->GetMin() <= range->GetMax() &&
        (copies < range->GetMin() || copies > range->GetMax())) {
      replace(DM_COPIES, dm::kCopiesOffset,
              std::clamp<std::int16_t>(copies, range->GetMin(), range->GetMax()));
    }
  }
  if (has(DM_PRINTQUALITY, dm::kPrintQualityOffset)) {
    const std::int16_t quality = get(dm::kPrintQualityOffset);
    // y_field tells whether the record has room for dmYResolution, even when that field is
    // unflagged.
    const bool y_field = dm::kYResolutionOffset + 2 <= size;
    const bool has_y = has(DM_YRESOLUTION, dm::kYResolutionOffset);
    const std::int16_t y = has_y && get(dm::kYResolutionOffset) != 0
                               ? get(dm::kYResolutionOffset)
                               : quality;
    bool sound = false;
    // A class is sound only when the y flag is absent and the class resolves to a mode.
    if (quality >= -4 && quality <= -1) {
      sound = !has_y && ResolutionFromQualityClass(quality, nullptr, nullptr) != 0;
    } else if (quality > 0 && y > 0 && session_ != nullptr &&
               session_->IsModeSupported(quality, y) != 0) {
      // A positive quality without a flagged y is kept only when the y field fits; the quality is
      // then written there and flagged, so 300 alone becomes 300 by 300. A record with dmSize 96
      // has no room and loses the quality.
      sound = has_y || y_field;
      if (!has_y && y_field) {
        put(dm::kYResolutionOffset, quality);
        fields |= DM_YRESOLUTION;
      }
    }
    if (!sound) {
      // An unsound resolution is dropped rather than replaced, and its bits are reported as
      // settled.
      settled |= fields & (DM_PRINTQUALITY | DM_YRESOLUTION);
      fields &= ~(DM_PRINTQUALITY | DM_YRESOLUTION);
    }
  } else if (has(DM_YRESOLUTION, dm::kYResolutionOffset)) {
    // A y resolution alone asks for nothing that can be printed.
    settled |= DM_YRESOLUTION;
    fields &= ~DM_YRESOLUTION;
  }
  if (has(DM_COLOR, dm::kColorOffset)) {
    const std::int16_t colour = get(dm::kColorOffset);
    if (colour != 1 && colour != 2) {
      // An unknown colour value becomes colour (2).
      replace(DM_COLOR, dm::kColorOffset, 2);
    }
  }
  if (has(DM_DUPLEX, dm::kDuplexOffset)) {
    const std::int16_t duplex = get(dm::kDuplexOffset);
    if (duplex < 1 || duplex > 3) {
      // A duplex value outside 1 to 3 becomes simplex (1).
      replace(DM_DUPLEX, dm::kDuplexOffset, 1);
    }
  }
  if (has(DM_COLLATE, dm::kCollateOffset)) {
    const std::int16_t collate = get(dm::kCollateOffset);
    if (collate != 0 && collate != 1) {
      // A collate value other than 0 or 1 becomes 0.
      replace(DM_COLLATE, dm::kCollateOffset, 0);
    }
  }
  // The dmFields word is written back last because the resolution step edits only the local copy.
  PutU32(record + dm::kFieldsOffset, fields);
  return settled;
}

// An unflagged or non-positive quality gives 0 by 0. A zero y stands for the x.
void GDocumentSettingsBase::RecordResolution(std::int16_t* x, std::int16_t* y) {
  const DEVMODEW& own = Public();
  const bool has = (own.dmFields & DM_PRINTQUALITY) != 0 && own.dmPrintQuality > 0;
  *x = has ? own.dmPrintQuality : 0;
  *y = has ? (own.dmYResolution != 0 ? own.dmYResolution : own.dmPrintQuality) : 0;
}

// Portrait (1) gives rotation 0, and any other orientation value gives 90.
std::int32_t GDocumentSettingsBase::RecordRotation() {
  return Public().dmOrientation == 1 ? 0 : 90;
}

// ---------------------------------------------------------------------------------------------
// The settings of a driver object

GDocumentSettings::GDocumentSettings(GDriverObject* owner, HANDLE printer)
    : GDocumentSettingsBase(owner), owner_(owner) {
  // With a printer handle, the printer's stored default is tried first.
  if (printer != nullptr) {
    LoadPrinterDefault(printer);
  }
  // Without a loaded default, the driver defaults are written and dmDriverExtra is set to 2664,
  // which SetDefaults does not write.
  if (loaded_ == 0 && record_ != nullptr) {
    SetDefaults();
    Public().dmDriverExtra = dm::kDriverExtra;
  }
}

GDocumentSettings::~GDocumentSettings() = default;

std::int32_t GDocumentSettings::CopyIn(const DEVMODEW* incoming) {
  // Each override below runs the base method inside a GDriverObject::FormListScope on the owner,
  // so the form lookups made during the call run within that scope.
  GDriverObject::FormListScope forms(owner_);
  return GDocumentSettingsBase::CopyIn(incoming);
}

std::int32_t GDocumentSettings::StoreSettings(GAttributeComposite* settings) {
  GDriverObject::FormListScope forms(owner_);
  return GDocumentSettingsBase::StoreSettings(settings);
}

GAttributeComposite* GDocumentSettings::RestoreSettings() {
  GDriverObject::FormListScope forms(owner_);
  return GDocumentSettingsBase::RestoreSettings();
}

std::int32_t GDocumentSettings::MergePublic(const DEVMODEW* incoming, std::uint32_t* size) {
  GDriverObject::FormListScope forms(owner_);
  return GDocumentSettingsBase::MergePublic(incoming, size);
}

std::int32_t GDocumentSettings::Validate(GAttributeComposite* settings, const DEVMODEW* record,
                                         std::int32_t check_all, std::uint32_t* bad_fields) {
  GDriverObject::FormListScope forms(owner_);
  return GDocumentSettingsBase::Validate(settings, record, check_all, bad_fields);
}

void GDocumentSettings::SettingsToPublic(const GAttributeComposite* settings, DEVMODEW* record) {
  GDocumentSettingsBase::SettingsToPublic(settings, record);
  if (record == nullptr) {
    return;
  }
  std::int32_t media = 0;
  bool named = false;
  // Paper ids are 1-based indices into the owner's form list, so paper 9 names element 8 of the
  // vector. An id outside the list leaves DM_FORMNAME cleared.
  if (owner_ != nullptr && ReadSetting(settings, vel::key::kPaperId, &media)) {
    auto paper = static_cast<std::uint16_t>(media);
    if (owner_->PaperIdFromDeviceMediaId(paper) != 0 && paper >= 1) {
      const std::vector<vel::SpoolerForm>* forms = owner_->Forms();
      if (forms != nullptr && paper <= forms->size()) {
        PutName(record->dmFormName, (*forms)[paper - 1].name);
        named = true;
      }
    }
  }
  record->dmFields = named ? record->dmFields | DM_FORMNAME : record->dmFields & ~DM_FORMNAME;
  // A custom size (a form that is not built in) also gives its width and length, in tenths of a
  // millimetre rounded to the nearest, so that a reader of the public part knows the paper
  // without the spooler's form.
  vel::SpoolerForm form;
  // Only a named, flagged paper whose form is custom gets a width and length. Every other case
  // zeroes both and clears their bits.
  const bool custom = named && (record->dmFields & DM_PAPERSIZE) != 0 &&
                      CustomForm(static_cast<std::uint16_t>(record->dmPaperSize), &form);
  // For example, a custom form of 210000 by 297000 micrometres gives width 2100 and length 2970.
  record->dmPaperWidth = custom ? static_cast<SHORT>(TenthsOfMillimetre(form.cx)) : 0;
  record->dmPaperLength = custom ? static_cast<SHORT>(TenthsOfMillimetre(form.cy)) : 0;
  record->dmFields = custom ? record->dmFields | DM_PAPERWIDTH | DM_PAPERLENGTH
                            : record->dmFields & ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
}

bool GDocumentSettings::MatchesCustomForm(std::uint16_t paper_id, std::int16_t width,
                                          std::int16_t length) {
  vel::SpoolerForm form;
  if (!CustomForm(paper_id, &form)) {
    return false;
  }
  // The tolerance is one tenth, so a record width of 2101 matches a form of 2100.
  return std::abs(TenthsOfMillimetre(form.cx) - width) <= 1 &&
         std::abs(TenthsOfMillimetre(form.cy) - length) <= 1;
}

// Accepts only an id within the list whose form is not built in and whose rounded sizes lie
// between 1 and 0x7FFF, so that they fit a SHORT.
bool GDocumentSettings::CustomForm(std::uint16_t paper_id, vel::SpoolerForm* form) {
  const std::vector<vel::SpoolerForm>* forms = owner_ != nullptr ? owner_->Forms() : nullptr;
  if (forms == nullptr || paper_id < 1 || paper_id > forms->size()) {
    return false;
  }
  const vel::SpoolerForm& found = (*forms)[paper_id - 1];
  if ((found.flags & FORM_BUILTIN) != 0 || TenthsOfMillimetre(found.cx) <= 0 ||
      TenthsOfMillimetre(found.cy) <= 0 || TenthsOfMillimetre(found.cx) > 0x7FFF ||
      TenthsOfMillimetre(found.cy) > 0x7FFF) {
    return false;
  }
  *form = found;
  return true;
}

std::int32_t GDocumentSettings::PublicToSettings(const DEVMODEW* record,
                                                 GAttributeComposite* settings) {
  if (GDocumentSettingsBase::PublicToSettings(record, settings) == 0) {
    return 0;
  }
  const DevModeView in(record);
  // A record that names its paper twice, by a paper size of the printer and by another form's
  // name, means the paper size, as every other reader of the record (the spooler, the sheets)
  // takes it.
  auto paper = static_cast<std::uint16_t>(in.Short(dm::kPaperSizeOffset));
  // A paper size stands when it is flagged and the owner maps it to a device medium.
  const bool paper_size_stands = in.Has(DM_PAPERSIZE) && owner_ != nullptr &&
                                 owner_->DeviceMediaIdFromPaperId(paper) != 0;
  if (in.Has(DM_FORMNAME) && owner_ != nullptr && !paper_size_stands) {
    std::uint16_t index = 0;
    // A form that cannot be found or mapped falls back to the owner's default paper, so a flagged
    // form name always writes some paper id.
    if (FindFormForRecord(in, &index) != 0 && owner_->DeviceMediaIdFromPaperId(index) != 0) {
      WriteSetting(settings, vel::key::kPaperId, index);
    } else {
      WriteSetting(settings, vel::key::kPaperId, owner_->GetDefaultPaperId());
    }
  }
  return 1;
}

// Settles the form name against the paper size merged before it, and returns 1 only when the
// incoming form name was taken. An incoming name that finds no fitting form changes nothing.
std::int32_t GDocumentSettings::MergeFormName(const DevModeView& in) {
  if (owner_ == nullptr) {
    return 0;
  }
  DEVMODEW& own = Public();
  std::int16_t x = 0;
  std::int16_t y = 0;
  RecordResolution(&x, &y);
  const std::int32_t rotation = RecordRotation();
  const bool own_paper = (own.dmFields & DM_PAPERSIZE) != 0;
  const bool same_paper =
      in.Has(DM_PAPERSIZE) && in.Short(dm::kPaperSizeOffset) == own.dmPaperSize;
  std::uint16_t index = 0;
  if (in.Has(DM_FORMNAME)) {
    const RWWString name = in.Name(dm::kFormNameOffset);
    if (FindFormIndex(name, &index, x, y, rotation) == 0) {
      return 0;
    }
    // When the named form differs from this record's flagged paper, two cases follow. If the
    // incoming paper size equals ours, the paper size wins and our name follows it. Otherwise the
    // paper size takes the form's index and its flag is cleared.
    if (index != static_cast<std::uint16_t>(own.dmPaperSize) && own_paper) {
      const std::vector<vel::SpoolerForm>* forms = same_paper ? owner_->Forms() : nullptr;
      if (forms != nullptr && own.dmPaperSize >= 1 &&
          static_cast<std::size_t>(own.dmPaperSize) <= forms->size()) {
        // The paper size wins: the form name follows it.
        PutName(own.dmFormName, (*forms)[own.dmPaperSize - 1].name);
      } else {
        own.dmPaperSize = static_cast<SHORT>(index);
        PutName(own.dmFormName, name);
        own.dmFields &= ~DM_PAPERSIZE;
      }
    } else {
      PutName(own.dmFormName, name);
    }
    own.dmFields |= DM_FORMNAME;
    return 1;
  }
  // Without an incoming name, this record's own flagged name is checked again at the merged
  // resolution and rotation.
  if ((own.dmFields & DM_FORMNAME) == 0) {
    return 0;
  }
  if (FindFormIndex(NameOf(own.dmFormName), &index, x, y, rotation) == 0) {
    // A name that no longer fits is dropped.
    own.dmFields &= ~DM_FORMNAME;
    return 0;
  }
  // On a mismatch with the paper size, the name is dropped when the incoming record asked for that
  // same paper; otherwise the paper follows the name. This path returns 0 even when it changes the
  // record.
  if (index != static_cast<std::uint16_t>(own.dmPaperSize)) {
    if (same_paper) {
      own.dmFields &= ~DM_FORMNAME;
    } else {
      own.dmPaperSize = static_cast<SHORT>(index);
      own.dmFields &= ~DM_PAPERSIZE;
    }
  }
  return 0;
}

// Matches names without regard to case and returns the 1-based position of the first match. If
// that form does not fit, the search ends with 0, and a later form of the same name is not tried.
// An empty name or missing owner finds nothing.
std::int32_t GDocumentSettings::FindFormIndex(const RWWString& name, std::uint16_t* index,
                                              std::int16_t x, std::int16_t y,
                                              std::int32_t rotation) {
  const std::vector<vel::SpoolerForm>* forms =
      owner_ != nullptr && name.Length() != 0 ? owner_->Forms() : nullptr;
  if (forms == nullptr) {
    return 0;
  }
  const RWWString wanted = ToLower(name);
  for (std::size_t i = 0; i < forms->size(); ++i) {
    if (ToLower((*forms)[i].name) == wanted) {
      if (owner_->FormFits((*forms)[i], static_cast<std::uint16_t>(i + 1), x, y, rotation) == 0) {
        return 0;
      }
      if (index != nullptr) {
        *index = static_cast<std::uint16_t>(i + 1);
      }
      return 1;
    }
  }
  return 0;
}

// Reads the printer's stored record through PRINTER_INFO_2W. It is taken only when it lies inside
// the returned buffer and carries this driver's exact layout.
std::int32_t GDocumentSettings::LoadPrinterDefault(HANDLE printer) {
  std::vector<std::uint8_t> buffer;
  if (owner_ == nullptr || record_ == nullptr || !owner_->ReadPrinterInfo(printer, buffer) ||
      buffer.size() < sizeof(PRINTER_INFO_2W)) {
    return 0;
  }
  PRINTER_INFO_2W info;
  std::memcpy(&info, buffer.data(), sizeof info);
  // The record must lie inside what the spooler returned.
  const auto* begin = buffer.data();
  const auto* end = buffer.data() + buffer.size();
  const auto* stored = reinterpret_cast<const std::uint8_t*>(info.pDevMode);
  // The 72-byte fixed prefix must fit before the view reads its version and size words.
  if (stored == nullptr || stored < begin || stored > end ||
      static_cast<std::size_t>(end - stored) < dm::kFixedPrefix) {
    return 0;
  }
  const DevModeView view(info.pDevMode);
  // Then the whole TotalSize() must lie inside the buffer, and every version and fixed word must
  // match.
  if (static_cast<std::size_t>(end - stored) < view.TotalSize() ||
      view.SpecVersion() != dm::kSpecVersion || view.DriverExtra() != dm::kDriverExtra ||
      view.DriverVersion() != dm::kDriverVersion || view.Size() != dm::kPublicSize ||
      view.Word(dm::kFormatWordOffset) != dm::kFormatWord ||
      view.Word(dm::kRevisionWordOffset) != dm::kRevisionWord) {
    return 0;
  }
  // The full record is copied. loaded_ tells the constructor to skip the defaults, and the stored
  // fields are settled like those of any incoming record.
  std::memcpy(record_, stored, dm::kRecordSize);
  loaded_ = 1;
  settled_ |= SettleFields(record_, dm::kRecordSize);
  return 1;
}
