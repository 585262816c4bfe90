// The shared driver object: document settings, named parts, spooler forms and custom sizes.
#include "common/GDriverObject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/DevModeLayout.h"
#include "common/GDocumentSettings.h"
#include "common/InstalledOptions.h"
#include "common/SettingsAccess.h"
#include "framework/core/ForEachChild.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GCustomMediaSize.h"
#include "framework/core/GIterator.h"
#include "framework/core/GMedia.h"
#include "framework/core/GMediaPool.h"
#include "framework/core/GOSServices.h"
#include "framework/core/GPeripheral.h"
#include "framework/core/GResourceMapping.h"
#include "framework/core/GResourceMappingList.h"
#include "framework/core/GState.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/SettingRead.h"
#include "framework/core/StringWidth.h"
#include "rw/RWCString.h"

namespace {

// Turns a length in pixels at a dots-per-inch resolution into micrometres: pixels × 25400 / dpi.
// For example, 2550 pixels at 300 dpi give 2550 × 25400 / 300 = 215900.
constexpr std::int32_t kMicrometresPerInch = 25400;
// The network attribute of a printer's level-2 record.
constexpr DWORD kNetworkAttribute = 0x10;

// Printer-data parts are stored under the decimal text of their key, so key 205 is stored under
// "205".
RWWString Decimal(std::uint32_t value) {
  const std::string text = std::to_string(value);
  return RWWString(text.c_str());
}

// Form names are converted through NarrowString because GCustomMediaSize takes a narrow name.
RWCString Narrow(const RWWString& text) {
  RWCString out;
  NarrowString(text, out);
  return out;
}

// Reduces a rotation in degrees to the two orientation classes the media pool knows: 90 and 270
// give 90, and any other value (0, 180, or one never set) gives 0.
std::int32_t Turned(std::int32_t rotation) {
  return rotation == 90 || rotation == 270 ? 90 : 0;
}

// A string that a record of the spooler points to: it must start and end inside the bytes the
// call reported.
bool ReadPackedString(const std::uint8_t* begin, const std::uint8_t* end, const WCHAR* text,
                      RWWString& out) {
  // The pointer comes from a record the spooler filled, so it must point inside [begin, end)
  // before anything is read through it; a null or outside pointer gives false and leaves `out` as
  // it was.
  const auto* p = reinterpret_cast<const std::uint8_t*>(text);
  if (p == nullptr || p < begin || p >= end) {
    return false;
  }
  std::u16string value;
  // Reads two bytes per character while at least two remain, using memcpy so no aligned
  // wide-character access is assumed; a string with no NUL before `end` gives false.
  for (; end - p >= 2; p += 2) {
    char16_t c;
    std::memcpy(&c, p, 2);
    if (c == u'\0') {
      out = RWWString(value.data(), value.size());
      return true;
    }
    value.push_back(c);
  }
  return false;
}

bool ParseForm(const std::uint8_t* record, const std::uint8_t* begin, const std::uint8_t* end,
               vel::SpoolerForm& form) {
  // The fixed record is copied out of the byte buffer. Flags and size are taken even when the name
  // then fails; ParseForm's false tells the caller to drop the form.
  FORM_INFO_1W info;
  std::memcpy(&info, record, sizeof info);
  form.flags = info.Flags;
  form.cx = info.Size.cx;
  form.cy = info.Size.cy;
  return ReadPackedString(begin, end, info.pName, form.name);
}

}  // namespace

namespace vel {

// Computes a × b / c rounded half away from zero, with the product in 64 bits; c == 0 answers 0.
// Examples: (10, 1, 3) gives (10 + 1) / 3 = 3, (11, 1, 3) gives (11 + 1) / 3 = 4, and (-7, 1, 2)
// has signs that differ, so it gives (-7 - 1) / 2 = -4.
std::int32_t MulDivRound(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) {
    return 0;
  }
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const std::int64_t half = (c < 0 ? -c : c) / 2;
  const std::int64_t rounded = (product < 0) != (c < 0) ? (product - half) / c : (product + half) / c;
  return static_cast<std::int32_t>(rounded);
}

void MediaExtentMicrometres(const GMedia& media, std::int32_t* width, std::int32_t* height) {
  // A turned medium keeps the resolution of the paper's own axes: its width in pixels counts
  // dots along the paper's height.
  const bool turned = Turned(media.GetOrientation()) != 0;
  // For a turned medium, width is divided by the Y resolution and height by the X one. For
  // example, with size {3300, 2550}, X 600 and Y 300, width is 3300 × 25400 / 300 = 279400 and
  // height is 2550 × 25400 / 600 = 107950.
  const std::uint16_t dpi_w = turned ? media.GetResolutionY() : media.GetResolutionX();
  const std::uint16_t dpi_h = turned ? media.GetResolutionX() : media.GetResolutionY();
  *width = MulDivRound(media.GetSize()[0], kMicrometresPerInch, dpi_w);
  *height = MulDivRound(media.GetSize()[1], kMicrometresPerInch, dpi_h);
}

void MediaSizeMicrometres(const GMedia& media, std::int32_t* width, std::int32_t* height) {
  // The extent is swapped back for a turned medium, so the result lies on the paper's own axes,
  // the frame in which a spooler form's cx and cy are given. A turned extent of 279400 × 215900
  // becomes 215900 × 279400.
  MediaExtentMicrometres(media, width, height);
  if (Turned(media.GetOrientation()) != 0) {
    std::swap(*width, *height);
  }
}

std::int32_t FormMatchesSize(const SpoolerForm& form, std::int32_t width, std::int32_t height) {
  // Form sizes are in thousandths of a millimetre, the same unit as these micrometres. Both axes
  // must lie within kFormSizeTolerance; no swapped comparison is tried, so a form matches only in
  // the same orientation.
  return std::abs(form.cx - width) <= kFormSizeTolerance &&
                 std::abs(form.cy - height) <= kFormSizeTolerance
             ? 1
             : 0;
}

std::int32_t FormMatchesMedia(const SpoolerForm& form, const GMedia& media) {
  std::int32_t width = 0;
  std::int32_t height = 0;
  MediaSizeMicrometres(media, &width, &height);
  return FormMatchesSize(form, width, height);
}

}  // namespace vel

// settings_ starts null; the document settings are built on first use or by Initialise.
GDriverObject::GDriverObject() = default;

GDriverObject::~GDriverObject() {
  // This object owns settings_.
  delete settings_;
}

GDocumentSettings* GDriverObject::GetDocumentSettings() {
  // Built lazily without a printer handle, so the constructor builds the defaults instead of
  // reading the stored record. The answer is null when memory is short, and every caller here
  // checks for that.
  if (settings_ == nullptr) {
    settings_ = new (std::nothrow) GDocumentSettings(this, nullptr);
  }
  return settings_;
}

void GDriverObject::DropDocumentSettings() {
  // The next GetDocumentSettings builds fresh defaults.
  delete settings_;
  settings_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Own operations

std::int32_t GDriverObject::Initialise(const DEVMODEW* incoming) {
  // With the printer handle, the constructor takes the printer's stored record when it is sound. A
  // settings object without its 2884-byte buffer counts as failure, and the current settings_ are
  // left in place.
  auto* fresh = new (std::nothrow) GDocumentSettings(this, GetPrinterHandle());
  if (fresh == nullptr || fresh->GetRecord() == nullptr) {
    delete fresh;
    return 0;
  }
  delete settings_;
  settings_ = fresh;
  // Inside the scope, the spooler's form list is enumerated at most once for all the steps below.
  FormListScope forms(this);
  // Loaded flag 0 means no stored record was taken. The configuration's defaults, with the device
  // parts the printer already stores, are saved with the parts (store_parts 1). The clear
  // afterwards matters because SaveSettings returns before moving stored_parts_taken_ out when it
  // cannot copy the settings, and stale keys would then skip those parts in a later save.
  if (fresh->GetLoadedFlag() == 0) {
    const std::unique_ptr<GAttributeComposite> defaults(CreateDefaultAttributes());
    if (defaults) {
      TakeStoredParts(*defaults);
      (void)SaveSettings(defaults.get(), 1);
      stored_parts_taken_.clear();
    }
  } else {
    // A stored record was taken, so the printer's detected configuration from its data is applied
    // and the collation flag is normalised.
    const std::unique_ptr<GAttributeComposite> part(LoadNamedPart(vel::key::kDetectedConfiguration));
    if (part) {
      ApplyDetectedConfiguration(part.get());
    }
    fresh->FixCollate();
  }
  // The application's record is merged last, so it overrides the printer's record; Initialise
  // answers 1 whatever the merge gave.
  if (incoming != nullptr) {
    (void)MergeRecord(incoming);
  }
  return 1;
}

namespace {

// The parts of the settings that say what is installed (the device sheet's accessories and their
// modes): the printer's alone.
constexpr std::uint32_t kDeviceParts[] = {vel::key::kDetectedConfiguration,
                                          vel::key::kDeviceGroupPart, vel::key::kDeviceStoredPart};

// The stored bytes of a part, to see whether two parts say the same; empty when it cannot be
// written.
std::vector<std::uint8_t> PartBytes(GDocumentSettings& document, const GBaseObject* part) {
  // The part is serialised into a buffer the size of the blob so two parts can be compared byte
  // for byte. Two parts that both fail to write compare equal, as two empty vectors.
  std::vector<std::uint8_t> bytes(vel::devmode::kBlobSize, 0);
  if (part == nullptr ||
      document.SaveObject(bytes.data(), static_cast<std::uint32_t>(bytes.size()), part) == 0) {
    return {};
  }
  return bytes;
}

}  // namespace

// Merges an application's record while keeping the device parts the printer's own. These parts are
// captured before CopyIn replaces the blob, then put back over whatever the record carried, and
// the result is written only if something changed.
std::int32_t GDriverObject::MergeRecord(const DEVMODEW* incoming) {
  GDocumentSettings* document = GetDocumentSettings();
  if (incoming == nullptr || document == nullptr) {
    return 0;
  }
  FormListScope forms(this);
  // The printer's device parts: what it stores under their names, else what the settings held
  // before the record came in (the printer's default record, or the defaults).
  const std::unique_ptr<GAttributeComposite> before(document->RestoreSettings());
  // For each device key: the part stored in printer data if present, otherwise a deep copy of the
  // part the settings held before the merge. A held object that is not a group is discarded.
  std::unique_ptr<GAttributeComposite> printer_parts[std::size(kDeviceParts)];
  for (std::size_t i = 0; i < std::size(kDeviceParts); ++i) {
    if (HasNamedPart(kDeviceParts[i])) {
      printer_parts[i].reset(LoadNamedPart(kDeviceParts[i]));
    }
    const GBaseObject* held = vel::FindSetting(before.get(), kDeviceParts[i]);
    if (printer_parts[i] == nullptr && held != nullptr) {
      std::unique_ptr<GBaseObject> copy(held->DeepCopy());
      if (dynamic_cast<GAttributeComposite*>(copy.get()) != nullptr) {
        printer_parts[i].reset(static_cast<GAttributeComposite*>(copy.release()));
      }
    }
  }
  if (document->CopyIn(incoming) == 0) {
    return 0;
  }
  const std::unique_ptr<GAttributeComposite> merged(document->RestoreSettings());
  // CopyIn leaves an empty or unsound blob alone, and RestoreSettings then gives null.
  if (merged == nullptr) {
    return 1;  // the record brought no settings of its own: nothing of it to correct
  }
  bool replaced = false;
  for (std::size_t i = 0; i < std::size(kDeviceParts); ++i) {
    const std::uint32_t key = kDeviceParts[i];
    GBaseObject* own = merged->FindByKey(key);
    // The printer has no such part, so the record's own copy is removed rather than kept.
    if (printer_parts[i] == nullptr) {
      if (own != nullptr) {
        delete merged->RemoveByKey(key);
        replaced = true;
      }
      continue;
    }
    // Byte-equal parts need no replacement; any difference, or a missing own part, puts the
    // printer's part in.
    if (own != nullptr && PartBytes(*document, own) == PartBytes(*document, printer_parts[i].get())) {
      continue;
    }
    delete merged->RemoveByKey(key);
    merged->Add(printer_parts[i].release());
    replaced = true;
  }
  // What the record asks of accessories the printer no longer has (two sides, a tray, finishing)
  // goes as the sheet's rules would take it away.
  const bool fitted = vel::installed::FitToInstalled(*merged);
  // Saved only when a part was replaced or an accessory request was removed, so an unchanged
  // record is not rewritten.
  if (replaced || fitted) {
    // Written without the parts: the printer's data is not touched by a document's record.
    (void)SaveSettings(merged.get(), 0);
  }
  return 1;
}

namespace {

// The four parts every record composite carries, added empty when missing; SaveSettings also
// stores them in printer data in this order and stops at the first failure.
constexpr std::uint32_t kRecordParts[] = {vel::key::kDeviceGroupPart, vel::key::kDeviceStoredPart,
                                          vel::key::kFurtherSettings,
                                          vel::key::kDetectedConfiguration};

// A copy of the settings as the record holds them: list 276 emptied, the UI-state group (page-local
// values of the UI session) left out. Null when memory is short.
std::unique_ptr<GAttributeComposite> RecordCopyOf(const GAttributeComposite& settings) {
  // A deep copy that is not a group is deleted by `held`; only a group is released to the caller.
  std::unique_ptr<GBaseObject> held(settings.DeepCopy());
  auto* copy = dynamic_cast<GAttributeComposite*>(held.get());
  if (copy == nullptr) {
    return nullptr;
  }
  held.release();
  // The custom-size list is emptied but kept under its key; CreateDefaultAttributes and
  // RefreshCustomSizes rebuild it from the spooler's forms.
  if (GBaseObject* sizes = copy->FindByKey(vel::key::kCustomMediaSizes)) {
    sizes->Clear();
  }
  delete copy->RemoveByKey(vel::key::kUIState);
  return std::unique_ptr<GAttributeComposite>(copy);
}

// Makes the record's four parts that the copy lacks (empty): false when memory is short.
bool AddMissingParts(GAttributeComposite& copy) {
  // On failure the parts already added stay in the copy; callers drop the whole copy when false is
  // returned.
  for (const std::uint32_t key : kRecordParts) {
    if (copy.FindByKey(key) != nullptr) {
      continue;
    }
    auto* part = new (std::nothrow) GAttributeComposite(key);
    if (part == nullptr) {
      return false;
    }
    copy.Add(part);
  }
  return true;
}

// True when the list holds a record named `name` (384).
bool ListNames(const GBaseObject* list, const RWCString& name) {
  bool found = false;
  vel::ForEachChild(list, [&](GBaseObject* entry) {
    // Only group entries with a string under 384 can match, and names are compared exactly,
    // including case.
    const auto* text = dynamic_cast<const GAttributeComposite*>(entry) != nullptr
                           ? dynamic_cast<const GStringAttribute*>(
                                 entry->FindByKey(vel::key::kJobOptionsEntryName))
                           : nullptr;
    found = text != nullptr && text->GetValue() == name;
    return !found;
  });
  return found;
}

}  // namespace

std::int32_t GDriverObject::SaveSettings(GAttributeComposite* settings, std::int32_t store_parts) {
  GDocumentSettings* document = GetDocumentSettings();
  if (settings == nullptr || document == nullptr) {
    return 0;
  }
  // The caller's composite stays as it is: every step works on a copy.
  const std::unique_ptr<GAttributeComposite> held = RecordCopyOf(*settings);
  GAttributeComposite* copy = held.get();
  if (copy == nullptr) {
    return 0;
  }
  FormListScope forms(this);
  ApplyDetectedConfiguration(copy);
  // Settings that never held the watermark list (a record that could not take it, the
  // configuration's parts) leave the printer's kFurtherSettings as it is stored: never an empty one
  // over the printer's list.
  const bool keep_stored_list = store_parts == 1 &&
                                copy->FindByKey(vel::key::kNamedJobOptions) == nullptr &&
                                HasNamedPart(vel::key::kFurtherSettings);
  if (!AddMissingParts(*copy)) {
    return 0;
  }
  bool stored = true;
  bool list_stored = keep_stored_list;
  // The keys TakeStoredParts loaded from printer data apply to this save only; they are moved out
  // and cleared so they do not skip parts in a later save.
  const std::vector<std::uint32_t> taken = std::move(stored_parts_taken_);
  stored_parts_taken_.clear();
  // The printer's parts change together or not at all: what a part held before is kept until
  // every part is stored, and put back when one of them could not be.
  struct Previous {
    std::uint32_t key;
    std::vector<std::uint8_t> bytes;
  };
  // Holds the earlier bytes only of parts that were overwritten and had earlier bytes. On a
  // rollback, a part that was new in printer data stays stored.
  std::vector<Previous> previous;
  for (const std::uint32_t key : kRecordParts) {
    if (store_parts != 1 || (key == vel::key::kFurtherSettings && keep_stored_list) ||
        std::find(taken.begin(), taken.end(), key) != taken.end()) {
      continue;
    }
    auto* part = dynamic_cast<GAttributeComposite*>(copy->FindByKey(key));
    std::vector<std::uint8_t> before;
    // The earlier bytes are read before the store, since the store replaces them.
    const bool had = StoredPartBytes(key, before);
    const bool done = part != nullptr && StoreNamedPart(part) != 0;
    if (done && had) {
      previous.push_back(Previous{key, std::move(before)});
    }
    stored = stored && done;
    list_stored = list_stored || (key == vel::key::kFurtherSettings && done);
    if (!stored) {
      break;
    }
  }
  // The overwritten parts are written back from their bytes; the results of these writes are not
  // checked. Since the list part is back to what it was, list_stored falls back to
  // keep_stored_list.
  if (!stored) {
    GOSServices* services = GetOSServices();
    for (const Previous& part : previous) {
      (void)services->SetPrinterDataBinary(this, Decimal(part.key), part.bytes.data(),
                                           static_cast<std::uint32_t>(part.bytes.size()));
    }
    list_stored = keep_stored_list;
  }
  // The record takes the composite even when a part failed to store; the answer is then 0.
  if (document->StoreSettings(copy) != 0) {
    return stored ? 1 : 0;
  }
  // The composite does not fit the blob: it is written again with kFurtherSettings (the watermark
  // list, which alone can grow past the blob) left empty. The part's home is the printer's data,
  // where it was stored above when asked; readers of the record take the list from there
  // (RestoreWatermarkList). The other parts stay in the blob, where the render module reads them.
  auto* further = dynamic_cast<GAttributeComposite*>(copy->FindByKey(vel::key::kFurtherSettings));
  // Without a non-empty further-settings group there is nothing to shrink, so the answer is 0 and
  // the record keeps its previous blob.
  if (further == nullptr || further->Count() == 0) {
    return 0;
  }
  further->Clear();
  if (!list_stored) {
    // The list is kept nowhere: the record's readers get the printer's stored one, and a choice
    // that list lacks falls back to none rather than name a watermark nobody can find.
    DropChoiceMissingFromStoredList(*copy);
  }
  // A composite that still does not fit leaves the previous blob.
  if (document->StoreSettings(copy) == 0) {
    return 0;
  }
  // Without the parts stored, the part's contents are kept nowhere.
  return stored && list_stored ? 1 : 0;
}

// Each part present and loadable in printer data replaces the default's part under that key, and
// its key is noted so the following SaveSettings does not write it back. Missing or unloadable
// parts keep the configuration's.
void GDriverObject::TakeStoredParts(GAttributeComposite& defaults) {
  // A printer without a default record can still hold the device sheet's parts (its accessories
  // and their modes): the defaults take those rather than write the configuration's over them.
  static constexpr std::uint32_t kStoredParts[] = {
      vel::key::kDetectedConfiguration, vel::key::kDeviceGroupPart, vel::key::kDeviceStoredPart};
  for (const std::uint32_t key : kStoredParts) {
    if (!HasNamedPart(key)) {
      continue;
    }
    std::unique_ptr<GAttributeComposite> stored(LoadNamedPart(key));
    if (stored == nullptr) {
      continue;
    }
    delete defaults.RemoveByKey(key);
    defaults.Add(stored.release());
    stored_parts_taken_.push_back(key);
  }
}

// Reports whether SaveSettings could keep the settings whole in the blob. The test uses the same
// copy (sizes emptied, UI state removed, the four parts present), but without the detected
// configuration being applied and without the watermark list being dropped.
bool GDriverObject::FitsRecord(const GAttributeComposite& settings) {
  GDocumentSettings* document = GetDocumentSettings();
  const std::unique_ptr<GAttributeComposite> copy = RecordCopyOf(settings);
  if (document == nullptr || copy == nullptr || !AddMissingParts(*copy)) {
    return false;
  }
  std::vector<std::uint8_t> scratch(vel::devmode::kBlobSize, 0);
  return document->SaveObject(scratch.data(), vel::devmode::kBlobSize, copy.get()) != 0;
}

void GDriverObject::DropChoiceMissingFromStoredList(GAttributeComposite& settings) {
  // An empty or missing choice is left alone.
  auto* chosen = dynamic_cast<GStringAttribute*>(settings.FindByKey(vel::key::kJobOptionsName));
  if (chosen == nullptr || chosen->GetValue().Length() == 0) {
    return;
  }
  const std::unique_ptr<GAttributeComposite> stored(LoadNamedPart(vel::key::kFurtherSettings));
  // The choice is kept only when the printer's stored list names it; otherwise it is emptied and
  // the mode is set to 2.
  if (ListNames(vel::FindSetting(stored.get(), vel::key::kNamedJobOptions), chosen->GetValue())) {
    return;
  }
  chosen->SetValue(RWCString(""));
  if (auto* mode = dynamic_cast<GValueAttribute*>(settings.FindByKey(vel::key::kJobOptionsMode))) {
    mode->SetValue(2);
  }
}

GAttributeComposite* GDriverObject::LoadNamedPart(std::uint32_t key) {
  GOSServices* services = GetOSServices();
  if (services == nullptr) {
    return nullptr;
  }
  // An object of another class is deleted, so the caller gets either a group it owns or null.
  RWCollectable* object = services->LoadPrinterDataObject(this, Decimal(key));
  auto* part = dynamic_cast<GAttributeComposite*>(object);
  if (part == nullptr) {
    delete object;
  }
  return part;
}

std::int32_t GDriverObject::StoreNamedPart(const GAttributeComposite* part) {
  GOSServices* services = GetOSServices();
  if (part == nullptr || services == nullptr) {
    return 0;
  }
  // The part is stored under its own key; the answer is the service's.
  return services->StorePrinterDataObject(this, Decimal(part->GetKey()), part);
}

bool GDriverObject::StoredPartBytes(std::uint32_t key, std::vector<std::uint8_t>& bytes) {
  GOSServices* services = GetOSServices();
  std::uint32_t size = 0;
  bytes.clear();
  // A first call with no buffer asks for the size; a failed call or a zero size means no part.
  if (services == nullptr ||
      services->GetPrinterDataBinary(this, Decimal(key), nullptr, 0, &size) != 1 || size == 0) {
    return false;
  }
  bytes.resize(size);
  std::uint32_t read = 0;
  // The size asked first is an upper bound (whole chunks); the read says what the part holds.
  if (services->GetPrinterDataBinary(this, Decimal(key), bytes.data(), size, &read) != 1 ||
      read > size) {
    bytes.clear();
    return false;
  }
  bytes.resize(read);
  return true;
}

// True only for a part that exists and is not empty, the same test StoredPartBytes applies.
bool GDriverObject::HasNamedPart(std::uint32_t key) {
  GOSServices* services = GetOSServices();
  std::uint32_t size = 0;
  return services != nullptr &&
         services->GetPrinterDataBinary(this, Decimal(key), nullptr, 0, &size) == 1 && size != 0;
}

GBaseObject* GDriverObject::RestoreWatermarkList(GAttributeComposite* settings) {
  if (settings == nullptr) {
    return nullptr;
  }
  // Settings that hold their own list keep it; printer data is read only when they lack one.
  if (GBaseObject* own = settings->FindByKey(vel::key::kNamedJobOptions)) {
    return own;
  }
  const std::unique_ptr<GAttributeComposite> stored(LoadNamedPart(vel::key::kFurtherSettings));
  const auto* list = dynamic_cast<const GAttributeComposite*>(
      vel::FindSetting(stored.get(), vel::key::kNamedJobOptions));
  std::unique_ptr<GBaseObject> copy(list != nullptr ? list->DeepCopy() : nullptr);
  if (copy == nullptr) {
    return nullptr;
  }
  // The copy goes into the settings' further-settings group, created when missing. If that cannot
  // be made, `copy` deletes the list and null is returned. The answer belongs to `settings`.
  GAttributeComposite* further = FurtherSettingsOf(*settings);
  if (further == nullptr) {
    return nullptr;
  }
  further->Add(copy.release());
  return settings->FindByKey(vel::key::kNamedJobOptions);
}

GAttributeComposite* GDriverObject::FurtherSettingsOf(GAttributeComposite& settings) {
  auto* further =
      dynamic_cast<GAttributeComposite*>(settings.FindByKey(vel::key::kFurtherSettings));
  if (further != nullptr) {
    return further;
  }
  // A kFurtherSettings that is no group (damaged data) is replaced.
  delete settings.RemoveByKey(vel::key::kFurtherSettings);
  further = new (std::nothrow) GAttributeComposite(vel::key::kFurtherSettings);
  if (further != nullptr) {
    settings.Add(further);
  }
  return further;
}

// ---------------------------------------------------------------------------------------------
// Session operations

GAttributeComposite* GDriverObject::CreateDefaultAttributes() {
  // Builds new default settings owned by the caller: a deep copy of the configuration's document
  // part under the default-settings key, with copies of the printer's page-state document and page
  // groups. The document copy has its selected medium removed and the default paper id added. Null
  // when the configuration lacks the part or it is no group.
  const GConfiguration* configuration = GetPrinterConfiguration();
  const GBaseObject* part = vel::FindSetting(configuration, vel::key::kDocumentPart);
  if (part == nullptr) {
    return nullptr;
  }
  std::unique_ptr<GBaseObject> held(part->DeepCopy());
  auto* settings = dynamic_cast<GAttributeComposite*>(held.get());
  if (settings == nullptr) {
    return nullptr;
  }
  held.release();
  settings->SetKey(vel::key::kDefaultSettings);
  const GPeripheral* printer = GetPrinterPeripheral();
  const GState* page_state = printer != nullptr ? printer->PageState() : nullptr;
  if (page_state != nullptr) {
    if (const GBaseObject* document = page_state->FindByKey(vel::key::kDocumentGroup)) {
      if (GBaseObject* copy = document->DeepCopy()) {
        copy->SetKey(vel::key::kDocumentBundleSettings);
        delete copy->RemoveByKey(vel::key::kSelectedMedia);
        if (auto* media = new (std::nothrow) GValueAttribute(GetDefaultPaperId(),
                                                              vel::key::kPaperId)) {
          copy->Add(media);
        }
        settings->Add(copy);
      }
    }
    if (const GBaseObject* page = page_state->FindByKey(vel::key::kPageGroup)) {
      if (GBaseObject* copy = page->DeepCopy()) {
        copy->SetKey(vel::key::kPageBundleSettings);
        settings->Add(copy);
      }
    }
  }
  // The custom-size list is filled from the spooler forms that fit at the settings' resolution.
  RefreshCustomSizes(settings);
  return settings;
}

GAttributeComposite* GDriverObject::CreateAttributeGroup() {
  // A group under key 0 holding copies of the configuration's three parts; parts the configuration
  // lacks are left out. The caller owns it.
  auto* group = new (std::nothrow) GAttributeComposite(0);
  if (group == nullptr) {
    return nullptr;
  }
  const GConfiguration* configuration = GetPrinterConfiguration();
  static constexpr std::uint32_t kParts[] = {
      vel::key::kDetectedConfiguration, vel::key::kFurtherSettings, vel::key::kDeviceGroupPart};
  for (const std::uint32_t key : kParts) {
    const GBaseObject* part = vel::FindSetting(configuration, key);
    if (GBaseObject* copy = part != nullptr ? part->DeepCopy() : nullptr) {
      group->Add(copy);
    }
  }
  return group;
}

std::int32_t GDriverObject::GetFormRect(std::int32_t rotation, std::int16_t x, std::int16_t y,
                                        std::uint16_t paper_id) {
  const std::vector<vel::SpoolerForm>* forms = Forms();
  // paper_id is the 1-based position in the spooler's list; 0 or a position beyond the list
  // answers 0.
  if (forms == nullptr || paper_id < 1 || paper_id > forms->size()) {
    return 0;
  }
  return FormFits((*forms)[paper_id - 1], paper_id, x, y, rotation);
}

std::int32_t GDriverObject::QueryPrinterInfo(std::uint32_t /*argument*/) {
  std::vector<std::uint8_t> buffer;
  // The argument is unused. The answer is 1 when the level-2 record names a non-empty server, or
  // has the network attribute bit set, and 0 when the record cannot be read.
  if (!ReadPrinterInfo(GetPrinterHandle(), buffer) || buffer.size() < sizeof(PRINTER_INFO_2W)) {
    return 0;
  }
  PRINTER_INFO_2W info;
  std::memcpy(&info, buffer.data(), sizeof info);
  RWWString server;
  const bool has_server = ReadPackedString(buffer.data(), buffer.data() + buffer.size(),
                                           info.pServerName, server) &&
                          server.Length() != 0;
  return has_server || (info.Attributes & kNetworkAttribute) != 0 ? 1 : 0;
}

std::int32_t GDriverObject::DeviceMediaIdFromPaperId(std::uint16_t& id) {
  const std::vector<vel::SpoolerForm>* forms = Forms();
  if (forms == nullptr) {
    return GDeviceSession::DeviceMediaIdFromPaperId(id);
  }
  if (id < 1 || id > forms->size()) {
    return 0;
  }
  const vel::SpoolerForm& form = (*forms)[id - 1];
  if (form.flags == FORM_BUILTIN) {
    return GDeviceSession::DeviceMediaIdFromPaperId(id);
  }
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int32_t rotation = 0;
  // A custom form is accepted only within the device's size limits at the record's resolution and
  // orientation.
  RecordResolution(&x, &y, &rotation);
  if (FitsCustomLimits(form, x, y, rotation) == 0) {
    return 0;
  }
  // The 1-based position becomes a device media id in the form range: position 5 gives
  // kFirstFormMediaId + 4.
  id = static_cast<std::uint16_t>(id + vel::kFirstFormMediaId - 1);
  return 1;
}

std::int32_t GDriverObject::PaperIdFromDeviceMediaId(std::uint16_t& id) {
  // The reverse of DeviceMediaIdFromPaperId: kFirstFormMediaId + 4 gives position 5.
  if (id >= vel::kFirstFormMediaId && id <= vel::kLastFormMediaId) {
    id = static_cast<std::uint16_t>(id - vel::kFirstFormMediaId + 1);
    return 1;
  }
  std::uint16_t mapped = id;
  // The session's own mapping counts only when it succeeds with a positive id.
  if (GDeviceSession::PaperIdFromDeviceMediaId(mapped) != 0 && mapped > 0) {
    id = mapped;
    return 1;
  }
  const GMediaPool* pool = GetMediaPool();
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int32_t rotation = 0;
  RecordResolution(&x, &y, &rotation);
  // Otherwise the id must name a pool medium at the record's resolution and rotation. The first
  // custom form whose size matches that medium gives the position.
  const GMedia* media =
      pool != nullptr ? pool->FindByPaperId(static_cast<std::int16_t>(id), Turned(rotation),
                                            static_cast<std::uint16_t>(x),
                                            static_cast<std::uint16_t>(y))
                      : nullptr;
  const std::vector<vel::SpoolerForm>* forms = media != nullptr ? Forms() : nullptr;
  if (forms == nullptr) {
    return 0;
  }
  for (std::size_t i = 0; i < forms->size(); ++i) {
    if ((*forms)[i].flags != FORM_BUILTIN && vel::FormMatchesMedia((*forms)[i], *media) != 0) {
      id = static_cast<std::uint16_t>(i + 1);
      return 1;
    }
  }
  return 0;
}

std::int32_t GDriverObject::MapFormToMedia(FormCallback callback, void* context,
                                           GAttributeComposite* settings) {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int32_t rotation = 0;
  // Forms are tested at the settings' resolution and orientation, which take precedence over the
  // record's.
  SettingsResolution(settings, &x, &y, &rotation);
  FormListScope scope(this);
  const std::vector<vel::SpoolerForm>* forms = Forms();
  if (forms == nullptr) {
    return 0;
  }
  for (std::size_t i = 0; i < forms->size(); ++i) {
    const vel::SpoolerForm& form = (*forms)[i];
    if (FormFits(form, static_cast<std::uint16_t>(i + 1), x, y, rotation) == 0) {
      continue;
    }
    // Only forms that fit reach the callback. A callback answer other than 1 ends the walk, and
    // the answer is still 1 once the list was read.
    if (callback != nullptr && callback(form.name, context) != 1) {
      break;
    }
  }
  return 1;
}

namespace {

// The parts of default settings that a record's settings do not take from them: the custom sizes
// (collected afresh), the UI state, and the device and further parts (the printer's data keeps
// them; a record may hold them emptied).
constexpr std::uint32_t kNotFilledIn[] = {
    vel::key::kCustomMediaSizes, vel::key::kUIState,         vel::key::kDetectedConfiguration,
    vel::key::kFurtherSettings,  vel::key::kDeviceGroupPart, vel::key::kDeviceStoredPart};

GBaseObject* DirectChild(const GAttributeComposite& group, std::uint32_t key) {
  // Only the group's own children are searched, and the first child with the key is taken.
  for (std::uint32_t i = 0; i < group.Count(); ++i) {
    GBaseObject* child = group.ChildAt(i);
    if (child != nullptr && child->GetKey() == key) {
      return child;
    }
  }
  return nullptr;
}

bool IsPlainGroup(const GBaseObject* object) {
  // The class id must be exactly the composite's. An object reporting another id is compared as a
  // whole and not descended into.
  return object != nullptr && object->IsA() == vel::classid::kGAttributeComposite;
}

// Gives `settings` a copy of each keyed setting of `model` that it lacks, or holds as an object of
// another class, group by group. Members without a key (entries of lists) are no settings of
// their own and are left as they are. True when anything was added or replaced.
bool FillInSettings(GAttributeComposite& settings, const GAttributeComposite& model, bool top) {
  bool changed = false;
  for (std::uint32_t i = 0; i < model.Count(); ++i) {
    const GBaseObject* wanted = model.ChildAt(i);
    const std::uint32_t key = wanted != nullptr ? wanted->GetKey() : 0;
    // `top` excludes the kNotFilledIn keys at the first level only; deeper groups take every keyed
    // setting.
    if (key == 0 || (top && std::find(std::begin(kNotFilledIn), std::end(kNotFilledIn), key) !=
                                std::end(kNotFilledIn))) {
      continue;
    }
    GBaseObject* own = DirectChild(settings, key);
    // A setting of the same class keeps its value; only plain groups are descended into, to fill
    // their missing members.
    if (own != nullptr && own->IsA() == wanted->IsA()) {
      if (IsPlainGroup(wanted)) {
        changed = FillInSettings(*static_cast<GAttributeComposite*>(own),
                                 *static_cast<const GAttributeComposite*>(wanted), false) ||
                  changed;
      }
      continue;
    }
    GBaseObject* copy = wanted->DeepCopy();
    if (copy == nullptr) {
      continue;
    }
    // A setting of another class is removed and deleted, then the model's copy is added; a copy
    // that fails to allocate leaves the setting as it was.
    if (own != nullptr) {
      delete settings.RemoveObject(own);
    }
    settings.Add(copy);
    changed = true;
  }
  return changed;
}

}  // namespace

GAttributeComposite* GDriverObject::DelegateToOwner() {
  GDocumentSettings* document = GetDocumentSettings();
  if (document == nullptr) {
    return nullptr;
  }
  // Returns settings owned by the caller. With no defaults available, the restored settings
  // (possibly null) are returned as they are.
  std::unique_ptr<GAttributeComposite> restored(document->RestoreSettings());
  std::unique_ptr<GAttributeComposite> defaults(CreateDefaultAttributes());
  if (defaults == nullptr) {
    return restored.release();
  }
  // A record whose settings are missing (an empty blob) or damaged (a blob that does not restore,
  // or restores without some of the settings) gets the defaults in their place, with the record's
  // public fields merged into them as into restored settings.
  bool repaired = true;
  if (restored == nullptr) {
    // The printer's stored device parts stand in the defaults as in a fresh record.
    TakeStoredParts(*defaults);
    // No SaveSettings follows here, so the noted keys are dropped to keep them from skipping parts
    // in a later save.
    stored_parts_taken_.clear();
    restored.reset(defaults.release());
  } else {
    repaired = FillInSettings(*restored, *defaults, true);
  }
  // The record's public fields are merged into any settings that took defaults, so the
  // application's choices stand over the defaults; settings restored whole are returned untouched.
  if (repaired) {
    FormListScope forms(this);
    (void)document->PublicToSettings(document->GetRecord(), restored.get());
  }
  return restored.release();
}

// ---------------------------------------------------------------------------------------------
// Forms and custom sizes

std::int32_t GDriverObject::SaveCustomMediaSize(GCustomMediaSize& size, std::int32_t overwrite) {
  // The form is a user form named after the size, in micrometres (the spooler's thousandths of a
  // millimetre), with the whole sheet as the imageable area.
  const RWWString name = Widen(size.GetName());
  std::uint32_t micrometres[2] = {0, 0};
  size.GetSizeInUnit(micrometres, vel::kUnitMicrometre);
  std::u16string text(name.Data(), name.Length());
  FORM_INFO_1W form{};
  form.Flags = FORM_USER;
  form.pName = text.data();
  form.Size.cx = static_cast<LONG>(micrometres[0]);
  form.Size.cy = static_cast<LONG>(micrometres[1]);
  form.ImageableArea = {0, 0, form.Size.cx, form.Size.cy};
  vel::SpoolerForm existing;
  BOOL stored = FALSE;
  // An existing form is rewritten only when overwrite is asked and the form is not built in.
  // Otherwise the answer is 0 and the spooler is not called.
  if (ReadForm(name, existing)) {
    stored = overwrite != 0 && existing.flags != FORM_BUILTIN
                 ? SpoolerSetForm(GetPrinterHandle(), text.c_str(), form)
                 : FALSE;
  } else {
    stored = SpoolerAddForm(GetPrinterHandle(), form);
  }
  // The spooler's list may have changed, so the cache is dropped whatever the outcome.
  ForgetForms();
  if (!stored) {
    return 0;
  }
  const std::vector<vel::SpoolerForm>* forms = Forms();
  if (forms != nullptr) {
    const RWWString wanted = ToLower(name);
    for (std::size_t i = 0; i < forms->size(); ++i) {
      // The media id becomes kFirstFormMediaId plus the form's 0-based position, found by name
      // ignoring case. If the name is not found, the id is left unchanged and the answer is still
      // 1.
      if (ToLower((*forms)[i].name) == wanted) {
        size.SetMediaId(static_cast<std::int16_t>(vel::kFirstFormMediaId + i));
        break;
      }
    }
  }
  return 1;
}

std::int32_t GDriverObject::DeleteCustomMediaSize(const GCustomMediaSize& size,
                                                  GAttributeComposite* settings) {
  const RWWString name = Widen(size.GetName());
  const std::u16string text(name.Data(), name.Length());
  // The spooler deletes by name; on success the settings' custom-size list is rebuilt, and with
  // null settings that rebuild is skipped.
  const BOOL deleted = SpoolerDeleteForm(GetPrinterHandle(), text.c_str());
  ForgetForms();
  if (!deleted) {
    return 0;
  }
  RefreshCustomSizes(settings);
  return 1;
}

std::int32_t GDriverObject::RefreshCustomSizes(GAttributeComposite* settings) {
  if (settings == nullptr) {
    return 0;
  }
  GBaseObject* found = settings->FindByKey(vel::key::kCustomMediaSizes);
  auto* list = dynamic_cast<GAttributeComposite*>(found);
  // A missing list is created. An object under that key that is not a group answers 0 and is left
  // as it is.
  if (found == nullptr) {
    list = new (std::nothrow) GAttributeComposite(vel::key::kCustomMediaSizes);
    if (list == nullptr) {
      return 0;
    }
    settings->Add(list);
  }
  if (list == nullptr) {
    return 0;
  }
  // The list is emptied and refilled at the settings' resolution and orientation, so deleted or
  // newly unfitting forms drop out.
  list->Clear();
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int32_t rotation = 0;
  SettingsResolution(settings, &x, &y, &rotation);
  CollectCustomSizes(list, x, y, rotation);
  return 1;
}

std::int32_t GDriverObject::CollectCustomSizes(GAttributeComposite* list, std::int16_t x,
                                               std::int16_t y, std::int32_t rotation) {
  const std::vector<vel::SpoolerForm>* forms = list != nullptr ? Forms() : nullptr;
  if (forms == nullptr) {
    return 0;
  }
  std::int32_t count = 0;
  for (std::size_t i = 0; i < forms->size(); ++i) {
    const vel::SpoolerForm& form = (*forms)[i];
    // Only custom forms within the device's limits are taken, each with id kFirstFormMediaId plus
    // its 0-based position, the same id DeviceMediaIdFromPaperId gives.
    if (form.flags == FORM_BUILTIN || FitsCustomLimits(form, x, y, rotation) == 0) {
      continue;
    }
    const RWCString name = Narrow(form.name);
    // The short side is passed first and the long side second, whatever the form's orientation.
    auto* size = new (std::nothrow) GCustomMediaSize(
        static_cast<std::int16_t>(vel::kFirstFormMediaId + i), name.Data(), vel::kUnitMicrometre,
        static_cast<std::uint32_t>(std::min(form.cx, form.cy)),
        static_cast<std::uint32_t>(std::max(form.cx, form.cy)), 0);
    if (size != nullptr) {
      list->Add(size);
      ++count;
    }
  }
  return count;
}

// Answers 1 when the named form's size matches a pool medium at the record's resolution and
// rotation, 2 when it matches none but fits the device's custom limits, and 0 otherwise or when
// the form cannot be read.
std::int32_t GDriverObject::ClassifyForm(const RWWString& name) {
  vel::SpoolerForm form;
  if (!ReadForm(name, form)) {
    return 0;
  }
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int32_t rotation = 0;
  RecordResolution(&x, &y, &rotation);
  const GMediaPool* pool = GetMediaPool();
  if (pool != nullptr) {
    const std::unique_ptr<GIterator> it(pool->CreateMediaIterator(
        Turned(rotation), static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)));
    while (it && it->Advance() != 0) {
      const auto* media = dynamic_cast<const GMedia*>(it->Current());
      if (media != nullptr && vel::FormMatchesMedia(form, *media) != 0) {
        return 1;
      }
    }
  }
  return FitsCustomLimits(form, x, y, rotation) != 0 ? 2 : 0;
}

std::int32_t GDriverObject::FormFitsDevice(const RWWString& name) {
  const std::vector<vel::SpoolerForm>* forms = Forms();
  if (forms == nullptr) {
    return 0;
  }
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int32_t rotation = 0;
  RecordResolution(&x, &y, &rotation);
  const RWWString wanted = ToLower(name);
  // The first form whose name matches ignoring case is tested with its 1-based position; an
  // unknown name answers 0.
  for (std::size_t i = 0; i < forms->size(); ++i) {
    if (ToLower((*forms)[i].name) == wanted) {
      return FormFits((*forms)[i], static_cast<std::uint16_t>(i + 1), x, y, rotation);
    }
  }
  return 0;
}

GAttribute* GDriverObject::GetMediaForId(std::uint16_t id, std::int16_t x, std::int16_t y,
                                         std::int32_t rotation) {
  const GMediaPool* pool = GetMediaPool();
  // A resolution that is not positive on both axes is replaced by the device default.
  if (x <= 0 || y <= 0) {
    DefaultResolution(&x, &y);
  }
  const auto rx = static_cast<std::uint16_t>(x);
  const auto ry = static_cast<std::uint16_t>(y);
  // Ids below the form range are pool paper ids: the medium is copied for the caller, or null is
  // returned.
  if (id < vel::kFirstFormMediaId) {
    const GMedia* media = pool != nullptr ? pool->FindByPaperId(static_cast<std::int16_t>(id),
                                                                Turned(rotation), rx, ry)
                                          : nullptr;
    return media != nullptr ? new (std::nothrow) GMedia(*media) : nullptr;
  }
  // Ids above kLastFormMediaId, or form positions beyond the list, give null.
  const std::vector<vel::SpoolerForm>* forms = id <= vel::kLastFormMediaId ? Forms() : nullptr;
  const std::size_t index = id - vel::kFirstFormMediaId;
  if (forms == nullptr || index >= forms->size()) {
    return nullptr;
  }
  const vel::SpoolerForm& form = (*forms)[index];
  if (pool != nullptr) {
    const std::unique_ptr<GIterator> it(pool->CreateMediaIterator(Turned(rotation), rx, ry));
    while (it && it->Advance() != 0) {
      const auto* media = dynamic_cast<const GMedia*>(it->Current());
      if (media != nullptr && vel::FormMatchesMedia(form, *media) != 0) {
        return new (std::nothrow) GMedia(*media);
      }
    }
  }
  // No pool medium matches the form's size, so a custom size is built, short side first, carrying
  // kFirstFormMediaId rather than the form's own id.
  const RWCString name = Narrow(form.name);
  return new (std::nothrow) GCustomMediaSize(
      static_cast<std::int16_t>(vel::kFirstFormMediaId), name.Data(), vel::kUnitMicrometre,
      static_cast<std::uint32_t>(std::min(form.cx, form.cy)),
      static_cast<std::uint32_t>(std::max(form.cx, form.cy)), 0);
}

std::int32_t GDriverObject::GetMediaClass(std::uint16_t media_id) {
  // Form ids are classified by their form, 0 to 2 as ClassifyForm answers. Other ids answer 1 when
  // a pool medium has that paper id, and 0 otherwise.
  if (media_id >= vel::kFirstFormMediaId && media_id <= vel::kLastFormMediaId) {
    const std::vector<vel::SpoolerForm>* forms = Forms();
    const std::size_t index = media_id - vel::kFirstFormMediaId;
    if (forms == nullptr || index >= forms->size()) {
      return 0;
    }
    const RWWString name = (*forms)[index].name;
    return ClassifyForm(name);
  }
  bool found = false;
  vel::settings::ForEachChild(GetMediaPool(), [&](GBaseObject* child) {
    const auto* media = dynamic_cast<const GMedia*>(child);
    found = media != nullptr && static_cast<std::uint16_t>(media->GetPaperId()) == media_id;
    return !found;
  });
  return found ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Reading through the seam

const std::vector<vel::SpoolerForm>* GDriverObject::Forms() {
  // The list is reused only inside a FormListScope after one read. Outside a scope, each call
  // enumerates again, and the returned pointer stays valid only until the next call rebuilds
  // form_cache_.
  if (form_scope_depth_ > 0 && forms_cached_) {
    return &form_cache_;
  }
  forms_cached_ = false;
  form_cache_.clear();
  ++form_enumerations_;
  const HANDLE printer = GetPrinterHandle();
  DWORD needed = 0;
  DWORD returned = 0;
  const BOOL probe = SpoolerEnumForms(printer, 1, nullptr, 0, &needed, &returned);
  // The size probe is expected to fail and report the bytes needed; a failure with nothing needed
  // means there is no list.
  if (!probe && needed == 0) {
    return nullptr;
  }
  std::vector<std::uint8_t> buffer(std::max<DWORD>(needed, 1));
  DWORD size = needed;
  needed = 0;
  returned = 0;
  // The list may have grown between the two calls: then the lookup fails.
  if (!SpoolerEnumForms(printer, 1, buffer.data(), size, &needed, &returned) || needed > size ||
      returned > size / sizeof(FORM_INFO_1W)) {
    return nullptr;
  }
  const std::uint8_t* begin = buffer.data();
  const std::uint8_t* end = begin + size;
  form_cache_.resize(returned);
  for (DWORD i = 0; i < returned; ++i) {
    // A form whose name does not end inside the buffer drops the whole list rather than shift the
    // positions of the forms after it.
    if (!ParseForm(begin + i * sizeof(FORM_INFO_1W), begin, end, form_cache_[i])) {
      form_cache_.clear();
      return nullptr;
    }
  }
  // The list is marked as cached only within a scope, so a read outside one never serves a later
  // call.
  forms_cached_ = form_scope_depth_ > 0;
  return &form_cache_;
}

bool GDriverObject::ReadForm(const RWWString& name, vel::SpoolerForm& form) {
  const std::u16string text(name.Data(), name.Length());
  const HANDLE printer = GetPrinterHandle();
  DWORD needed = 0;
  if (!SpoolerGetForm(printer, text.c_str(), 1, nullptr, 0, &needed) && needed == 0) {
    return false;
  }
  const DWORD size = needed;
  // A reported size smaller than one fixed record cannot hold the form, so the lookup fails before
  // the second call.
  if (size < sizeof(FORM_INFO_1W)) {
    return false;
  }
  std::vector<std::uint8_t> buffer(size);
  needed = 0;
  if (!SpoolerGetForm(printer, text.c_str(), 1, buffer.data(), size, &needed) || needed > size) {
    return false;
  }
  return ParseForm(buffer.data(), buffer.data(), buffer.data() + size, form);
}

bool GDriverObject::ReadPrinterInfo(HANDLE printer, std::vector<std::uint8_t>& buffer) {
  DWORD needed = 0;
  if (!SpoolerGetPrinter(printer, 2, nullptr, 0, &needed) && needed == 0) {
    return false;
  }
  const DWORD size = needed;
  // The buffer has at least one byte so data() is a real pointer for the call; on success it holds
  // the probed size, with the record at its start.
  buffer.assign(std::max<DWORD>(size, 1), 0);
  needed = 0;
  if (!SpoolerGetPrinter(printer, 2, buffer.data(), size, &needed) || needed > size) {
    buffer.clear();
    return false;
  }
  buffer.resize(size);
  return true;
}

std::int32_t GDriverObject::FormFits(const vel::SpoolerForm& form, std::uint16_t paper_id,
                                     std::int16_t x, std::int16_t y, std::int32_t rotation) {
  // A built-in form fits when the media mapping list has an entry for its 1-based position. A
  // custom form is judged against the device's size limits.
  if (form.flags == FORM_BUILTIN) {
    const GResourceMappingList* mappings = GetMediaMappingList();
    return mappings != nullptr &&
                   const_cast<GResourceMappingList*>(mappings)->FindByDevModeId(paper_id) !=
                       nullptr
               ? 1
               : 0;
  }
  return FitsCustomLimits(form, x, y, rotation);
}

std::int32_t GDriverObject::FitsCustomLimits(const vel::SpoolerForm& form, std::int16_t x,
                                             std::int16_t y, std::int32_t rotation) {
  // A resolution that is not positive on both axes is replaced by the device default before the
  // pool is asked.
  if (x <= 0 || y <= 0) {
    DefaultResolution(&x, &y);
  }
  const GMediaPool* pool = GetMediaPool();
  if (pool == nullptr) {
    return 0;
  }
  const std::int32_t orientation = Turned(rotation);
  // The largest and smallest media the pool holds under their special ids, at this resolution and
  // orientation, bound the custom sizes; if either is missing, the form does not fit.
  const GMedia* largest = pool->FindByPaperId(static_cast<std::int16_t>(vel::kMaxSizeMediaId),
                                              orientation, static_cast<std::uint16_t>(x),
                                              static_cast<std::uint16_t>(y));
  const GMedia* smallest = pool->FindByPaperId(static_cast<std::int16_t>(vel::kMinSizeMediaId),
                                               orientation, static_cast<std::uint16_t>(x),
                                               static_cast<std::uint16_t>(y));
  if (largest == nullptr || smallest == nullptr) {
    return 0;
  }
  // The limits as the device has them at this rotation: a turned medium's width is its long side.
  std::int32_t max_w = 0;
  std::int32_t max_h = 0;
  std::int32_t min_w = 0;
  std::int32_t min_h = 0;
  vel::MediaExtentMicrometres(*largest, &max_w, &max_h);
  vel::MediaExtentMicrometres(*smallest, &min_w, &min_h);
  // A portrait form lays cx along the device's width; a turned one lays cy there. For example, a
  // 100000 × 150000 form, portrait, fits width limits 76200..215900 and height limits
  // 127000..355600; bounds are inclusive.
  const std::int32_t along_w = orientation == 0 ? form.cx : form.cy;
  const std::int32_t along_h = orientation == 0 ? form.cy : form.cx;
  return min_w <= along_w && along_w <= max_w && min_h <= along_h && along_h <= max_h ? 1 : 0;
}

GDriverObject::FormListScope::FormListScope(GDriverObject* owner) : owner_(owner) {
  // Scopes nest: only the outermost entry and exit drop the cache, so each outermost scope
  // enumerates once and no list outlives it.
  if (owner_ != nullptr && owner_->form_scope_depth_++ == 0) {
    owner_->forms_cached_ = false;
  }
}

GDriverObject::FormListScope::~FormListScope() {
  if (owner_ != nullptr && --owner_->form_scope_depth_ == 0) {
    owner_->forms_cached_ = false;
  }
}

void GDriverObject::RecordResolution(std::int16_t* x, std::int16_t* y, std::int32_t* rotation) {
  *x = 0;
  *y = 0;
  *rotation = 0;
  GDocumentSettings* document = GetDocumentSettings();
  const DEVMODEW* record = document != nullptr ? document->GetRecord() : nullptr;
  if (record != nullptr) {
    // Only a positive, flagged dmPrintQuality counts as a resolution; the y resolution falls back
    // to x. Quality classes (negative values) and absent fields leave the default.
    if ((record->dmFields & DM_PRINTQUALITY) != 0 && record->dmPrintQuality > 0) {
      *x = record->dmPrintQuality;
      *y = record->dmYResolution > 0 ? record->dmYResolution : record->dmPrintQuality;
    }
    *rotation = record->dmOrientation == 2 ? 90 : 0;
  }
  if (*x <= 0 || *y <= 0) {
    DefaultResolution(x, y);
  }
}

void GDriverObject::SettingsResolution(const GAttributeComposite* settings, std::int16_t* x,
                                       std::int16_t* y, std::int32_t* rotation) {
  RecordResolution(x, y, rotation);
  if (settings == nullptr) {
    return;
  }
  // The page-start group's resolution replaces the record's only when both values are read and
  // positive.
  const GBaseObject* group = settings->FindByKey(vel::key::kPageStartGroup);
  std::int32_t gx = 0;
  std::int32_t gy = 0;
  if (vel::ReadSetting(group, vel::key::kResolutionX, gx) &&
      vel::ReadSetting(group, vel::key::kResolutionY, gy) && gx > 0 && gy > 0) {
    *x = static_cast<std::int16_t>(gx);
    *y = static_cast<std::int16_t>(gy);
  }
  std::int32_t orientation = 0;
  // The settings' orientation replaces the rotation in degrees as stored, so 180 or 270 can come
  // through; Turned reduces them where they are used.
  if (vel::ReadSetting(settings, vel::key::kOrientation, orientation)) {
    *rotation = orientation;
  }
}

void GDriverObject::DefaultResolution(std::int16_t* x, std::int16_t* y) {
  *x = 300;
  *y = 300;
  const GConfiguration* configuration = GetPrinterConfiguration();
  vel::settings::ForEachChild(
      vel::FindSetting(configuration, vel::key::kSupportedModes), [&](GBaseObject* group) {
        std::int32_t gx = 0;
        std::int32_t gy = 0;
        if (vel::ReadSetting(group, vel::key::kResolutionX, gx) &&
            vel::ReadSetting(group, vel::key::kResolutionY, gy) && gx > 0 && gy > 0) {
          *x = static_cast<std::int16_t>(gx);
          *y = static_cast<std::int16_t>(gy);
        }
        return false;
      });
}

void GDriverObject::ForgetForms() {
  // Only the flag is cleared; the next Forms call enumerates again, even inside a scope.
  forms_cached_ = false;
}
