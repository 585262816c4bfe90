// The watermark model: the list, the selection and the record being edited.
#include "ui/pages/GWatermarkListBinding.h"

#include <new>
#include <optional>

#include "common/GDriverObject.h"
#include "common/SettingsAccess.h"
#include "framework/core/CharSetText.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/SettingRead.h"
#include "platform/win32/text.h"
#include "resources/ResourceIds.h"
#include "rw/RWCString.h"
#include "ui/pages/GVersionInfo.h"
#include "ui/pages/WatermarkValues.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace {

namespace key = vel::key;

// The mode written together with an empty name when no watermark is selected. SelectByName sets it
// back to 0 when a name is chosen.
constexpr std::uint16_t kNoWatermark = 2;
// Used as the size when a size string does not parse, and for records built from nothing.
constexpr std::uint16_t kDefaultSize = 150;
// The range a default record carries when the configuration has none. SizeRange answers it when no
// range is found at all.
constexpr std::int32_t kFallbackMinimum = 1;
constexpr std::int32_t kFallbackMaximum = 999;

GAttributeComposite* AsRecord(GBaseObject* object) {
  return dynamic_cast<GAttributeComposite*>(object);
}

// A null record, or a key that cannot be read, gives `absent`. A value that is read is cut to 16
// bits.
std::uint16_t ValueOf(const GBaseObject* record, std::uint32_t k, std::uint16_t absent) {
  std::int32_t value = 0;
  return record != nullptr && vel::ReadSetting(record, k, value) ? static_cast<std::uint16_t>(value)
                                                                 : absent;
}

// The record's character set: its text and name are kept in that set's code page.
std::uint8_t SetOf(const GBaseObject* record) {
  return static_cast<std::uint8_t>(ValueOf(record, key::kWatermarkCharSet, vel::charset::kDefault));
}

// Only the text and the name are kept in the record's character set; every other string is plain
// ANSI.
bool InRecordSet(std::uint32_t k) {
  return k == key::kWatermarkText || k == key::kJobOptionsEntryName;
}

// A null record, a missing key, or a key that holds no string attribute gives an empty string.
std::u16string StringOf(const GBaseObject* record, std::uint32_t k) {
  if (record == nullptr) {
    return {};
  }
  const auto* text = dynamic_cast<const GStringAttribute*>(record->FindByKey(k));
  if (text == nullptr) {
    return {};
  }
  const std::string_view bytes(text->GetValue().Data(), text->GetValue().Length());
  return InRecordSet(k) ? vel::charset::Decode(bytes, SetOf(record))
                        : vel::platform::WidenAnsi(bytes);
}

// The record's name, or nothing for an entry that is no named record.
bool NameOf(const GBaseObject* entry, std::u16string* name) {
  // Both a non-record and a record without a name string give false, so such entries never match a
  // name.
  if (dynamic_cast<const GAttributeComposite*>(entry) == nullptr ||
      dynamic_cast<const GStringAttribute*>(entry->FindByKey(key::kJobOptionsEntryName)) ==
          nullptr) {
    return false;
  }
  *name = StringOf(entry, key::kJobOptionsEntryName);
  return true;
}

// Replaces instead of adding, so a record never holds two attributes with one key; the old
// attribute is deleted. A null attribute from a failed allocation leaves the record, old value
// included, unchanged.
void Put(GAttributeComposite& record, GAttribute* attribute) {
  if (attribute == nullptr) {
    return;
  }
  delete record.RemoveByKey(*attribute->Key());
  record.Add(attribute);
}

RWCString Narrow(const std::u16string& text) {
  const std::string narrow = vel::platform::NarrowAnsi(text);
  return RWCString(narrow.c_str());
}

// The text in the set's code page (the caller chose a set that holds it).
RWCString InSet(const std::u16string& text, std::uint8_t char_set) {
  std::string bytes;
  if (!vel::charset::Encode(text, char_set, &bytes)) {
    // When encoding into the set fails, the text falls back to ANSI narrowing.
    return Narrow(text);
  }
  return RWCString(bytes.c_str());
}

// The value starts at `fallback` and the parse result is ignored, so the fallback stands unless
// the parser writes a value within 0 to 0xFFFF.
std::uint16_t NumberString(UINT id, std::uint16_t fallback) {
  std::uint16_t value = fallback;
  (void)vel::ParseWatermarkSize(vel::LoadResourceString(id), 0, 0xFFFF, &value);
  return value;
}

// One default record.
GAttributeComposite* DefaultRecord(const std::u16string& text,
                                   std::uint16_t size,
                                   const vel::WatermarkFont& font,
                                   const GBaseObject* size_range) {
  auto* record = new (std::nothrow) GAttributeComposite(0);
  if (record == nullptr) {
    return nullptr;
  }
  // Prefers the font's set when it holds the text, else the first set that does. When no set holds
  // the text, the font's set is kept anyway.
  const std::uint8_t char_set =
      vel::charset::CharSetFor(text, font.char_set).value_or(font.char_set);
  // The name and the text start equal, both in the record's set.
  record->Add(new GStringAttribute(InSet(text, char_set), key::kJobOptionsEntryName));
  record->Add(new GStringAttribute(InSet(text, char_set), key::kWatermarkText));
  record->Add(new GStringAttribute(Narrow(std::u16string(font.face)), key::kWatermarkFontName));
  record->Add(new GValueAttribute(char_set, key::kWatermarkCharSet));
  record->Add(new GValueAttribute(0, key::kWatermarkStyle));
  record->Add(new GValueAttribute(size, key::kWatermarkSize));
  // Without a range of the configuration a record carries its own, so that the size stays bounded.
  if (dynamic_cast<const GRangeAttribute*>(size_range) == nullptr) {
    record->Add(
        new GRangeAttribute(kFallbackMinimum, kFallbackMaximum, 1, size, key::kWatermarkSizeRange));
  }
  record->Add(new GValueAttribute(1, key::kWatermarkAngle));
  record->Add(new GValueAttribute(0, key::kWatermarkPresetValue));
  for (const std::uint32_t k : {key::kWatermarkRed, key::kWatermarkGreen, key::kWatermarkBlue}) {
    record->Add(new GValueAttribute(vel::ShadingLevel(IDS_SHADING_BASE + 2), k));
  }
  return record;
}

}  // namespace

// One Shared per session, kept in a session slot, so every binding of the session edits the same
// record and state. `uses` counts the live bindings.
struct GWatermarkListBinding::Shared {
  std::uint16_t capacity = kCapacity;
  std::uint16_t state = kNone;
  std::int32_t uses = 0;
  std::unique_ptr<GAttributeComposite> edited;
};

// The first binding creates and registers the Shared; later bindings find it. When the allocation
// fails, shared_ stays null, and every method that checks it does nothing.
GWatermarkListBinding::GWatermarkListBinding(GUISession* session) : GBinding(session) {
  if (session_ == nullptr) {
    return;
  }
  shared_ = static_cast<Shared*>(session_->GetSharedRecord(key::kWatermarkRecordSlot));
  if (shared_ == nullptr) {
    shared_ = new (std::nothrow) Shared;
    if (shared_ == nullptr) {
      return;
    }
    session_->SetSharedRecord(key::kWatermarkRecordSlot, shared_);
  }
  ++shared_->uses;
}

// The last binding deletes the Shared and clears the slot, so a later binding starts again with
// kCapacity and kNone.
GWatermarkListBinding::~GWatermarkListBinding() {
  if (shared_ == nullptr) {
    return;
  }
  if (--shared_->uses == 0) {
    delete shared_;
    session_->SetSharedRecord(key::kWatermarkRecordSlot, nullptr);
  }
}

// The code page of the UI module's first translation chooses the font. When the module has no
// readable table, code page 1252 is used.
vel::WatermarkFont GWatermarkListBinding::DefaultFont() {
  GVersionInfo info(vel::GetUIModule());
  GVersionInfo::Translation translation;
  if (info.GetTranslation(translation, 0) == 0) {
    return vel::DefaultWatermarkFont(1252);
  }
  return vel::DefaultWatermarkFont(translation.code_page);
}

// Builds four records. The first has an empty text and serves as the template that FindRecord(u"")
// finds. Each size comes from its own resource string, falling back to kDefaultSize.
std::unique_ptr<GAttributeComposite> GWatermarkListBinding::BuildDefaultList(
    const vel::WatermarkFont& font,
    const GBaseObject* size_range) {
  std::unique_ptr<GAttributeComposite> list(new (std::nothrow)
                                                GAttributeComposite(key::kNamedJobOptions));
  if (list == nullptr) {
    return nullptr;
  }
  struct Row {
    UINT text;
    UINT size;
  };
  static constexpr Row kRows[] = {
      {0, IDS_WATERMARK_SIZE_TEMPLATE},
      {IDS_WATERMARK_CONFIDENTIAL, IDS_WATERMARK_SIZE_TEMPLATE + 1},
      {IDS_WATERMARK_SAMPLE, IDS_WATERMARK_SIZE_TEMPLATE + 2},
      {IDS_WATERMARK_DRAFT, IDS_WATERMARK_SIZE_TEMPLATE + 3},
  };
  for (const Row& row : kRows) {
    const std::u16string text = row.text != 0 ? vel::LoadResourceString(row.text) : u"";
    list->Add(DefaultRecord(text, NumberString(row.size, kDefaultSize), font, size_range));
  }
  return list;
}

GBaseObject* GWatermarkListBinding::List() const {
  return session_ != nullptr ? session_->GetAttribute378() : nullptr;
}

// Defaults are built only when the session has settings but no list. A built list is dropped when
// the settings give no part to hold it.
void GWatermarkListBinding::EnsureList() {
  // The settings' own list, else the printer's (the session takes it); the defaults only when
  // neither exists.
  if (List() != nullptr || session_ == nullptr || session_->Settings() == nullptr) {
    return;
  }
  std::unique_ptr<GAttributeComposite> list =
      BuildDefaultList(DefaultFont(), session_->GetConfiguration().Find(key::kWatermarkSizeRange));
  if (list == nullptr) {
    return;
  }
  // The list lives in the further settings (366), which the settings get when they lack them.
  if (GAttributeComposite* part = GDriverObject::FurtherSettingsOf(*session_->Settings())) {
    part->Add(list.release());
  }
}

// Commit and Remove call this before they change the list.
void GWatermarkListBinding::AnnounceList() {
  if (auto* list = dynamic_cast<GAttribute*>(List())) {
    session_->AnnounceChange(*list, GAttributeList());
  }
  // Cancel of the sheet keeps the list's edits (the sheet's result stores them).
  if (auto* edited = new (std::nothrow) GValueAttribute(1, key::kWatermarkListEdited)) {
    session_->AddUIStateItem(edited);
  }
}

// Returns the first record whose decoded name equals `name`. An empty name finds the template, the
// record with an empty name.
GAttributeComposite* GWatermarkListBinding::FindRecord(const std::u16string& name) const {
  GAttributeComposite* found = nullptr;
  vel::ForEachChild(List(), [&](GBaseObject* entry) {
    std::u16string entry_name;
    if (NameOf(entry, &entry_name) && entry_name == name) {
      found = AsRecord(entry);
      return false;
    }
    return true;
  });
  return found;
}

// Empty names are skipped, so the template never appears among the names.
std::vector<std::u16string> GWatermarkListBinding::Names() const {
  std::vector<std::u16string> names;
  vel::ForEachChild(List(), [&](GBaseObject* entry) {
    std::u16string name;
    if (NameOf(entry, &name) && !name.empty()) {
      names.push_back(name);
    }
    return true;
  });
  return names;
}

// Answers false for an empty name, even though the template exists.
bool GWatermarkListBinding::Exists(const std::u16string& name) const {
  return !name.empty() && FindRecord(name) != nullptr;
}

// When no record stores the chosen bytes, the ANSI reading of those bytes is returned. A chosen
// name that is missing from the list still comes back.
std::u16string GWatermarkListBinding::SelectedName() const {
  if (session_ == nullptr) {
    return {};
  }
  // The choice holds the chosen record's name as that record stores it (in its set's code page):
  // the record of those bytes reads it.
  const RWCString chosen = session_->GetSettings().GetString(key::kJobOptionsName);
  std::u16string name = vel::platform::WidenAnsi(std::string_view(chosen.Data(), chosen.Length()));
  vel::ForEachChild(List(), [&](GBaseObject* entry) {
    const auto* stored = dynamic_cast<const GStringAttribute*>(
        entry != nullptr ? entry->FindByKey(key::kJobOptionsEntryName) : nullptr);
    if (stored != nullptr && stored->GetValue() == chosen) {
      name = StringOf(entry, key::kJobOptionsEntryName);
      return false;
    }
    return true;
  });
  return name;
}

std::u16string GWatermarkListBinding::NoneText() const {
  return vel::LoadResourceString(IDS_NO_WATERMARK);
}

GAttributeComposite* GWatermarkListBinding::Edited() const {
  return shared_ != nullptr ? shared_->edited.get() : nullptr;
}

// The edited record is a deep copy, so edits leave the list untouched until Commit. A found record
// gives kSaved. Otherwise the template copy, or a fresh default record, gives kNone.
void GWatermarkListBinding::Refresh() {
  if (shared_ == nullptr) {
    return;
  }
  EnsureList();
  const std::u16string name = SelectedName();
  const GAttributeComposite* found = name.empty() ? nullptr : FindRecord(name);
  const GAttributeComposite* source = found != nullptr ? found : FindRecord(u"");
  GBaseObject* copy = source != nullptr ? source->DeepCopy() : nullptr;
  auto* record = AsRecord(copy);
  if (record == nullptr) {
    delete copy;
    record = DefaultRecord(u"", kDefaultSize, DefaultFont(),
                           session_->GetConfiguration().Find(key::kWatermarkSizeRange));
  }
  shared_->edited.reset(record);
  shared_->state = found != nullptr ? kSaved : kNone;
}

std::uint16_t GWatermarkListBinding::GetSelectionState() const {
  return shared_ != nullptr ? shared_->state : kNone;
}

void GWatermarkListBinding::SetSelectionState(std::uint16_t state) {
  if (shared_ != nullptr) {
    shared_->state = state;
  }
}

// Only a saved record becomes saved-and-changed. New records and kNone keep their state.
void GWatermarkListBinding::Modified() {
  if (shared_ != nullptr && shared_->state == kSaved) {
    shared_->state = kSavedChanged;
  }
}

// Marks the record modified. SetRecordString does not, so its callers decide the state.
void GWatermarkListBinding::SetRecordValue(std::uint32_t k, std::uint16_t value) {
  if (Edited() == nullptr) {
    return;
  }
  Put(*Edited(), new (std::nothrow) GValueAttribute(value, k));
  Modified();
}

void GWatermarkListBinding::SetRecordString(std::uint32_t k, const std::u16string& text) {
  if (Edited() == nullptr) {
    return;
  }
  Put(*Edited(), new (std::nothrow) GStringAttribute(
                     InRecordSet(k) ? InSet(text, SetOf(Edited())) : Narrow(text), k));
}

// A saved record whose name is the text, or starts with the text plus the number string, keeps its
// own name, so saving again does not rename it. Otherwise numbers are tried from 2 upward: with
// the text and text+number+"2" both taken, the result is text+number+"3".
std::u16string GWatermarkListBinding::GenerateName(const std::u16string& text) const {
  if (text.empty()) {
    return {};
  }
  const std::u16string own = Name();
  const std::uint16_t state = GetSelectionState();
  const std::u16string number = vel::LoadResourceString(IDS_NAME_NUMBER);
  if ((state == kSaved || state == kSavedChanged) && !own.empty() &&
      (own == text || own.rfind(text + number, 0) == 0)) {
    return own;
  }
  std::u16string name = text;
  for (int n = 2; Exists(name); ++n) {
    name = text + number;
    for (const char c : std::to_string(n)) {
      name.push_back(static_cast<char16_t>(c));
    }
  }
  return name;
}

// The set is chosen before either string is written, so the text and the name are encoded in the
// same code page. When no set holds both, nothing changes and the answer is false.
bool GWatermarkListBinding::SetText(const std::u16string& text) {
  if (shared_ == nullptr || Edited() == nullptr) {
    return false;
  }
  const std::u16string name = GenerateName(text);
  // The record keeps its text in one code page: the one of its set while that holds the text,
  // else the first that does. A text that no code page holds is not taken.
  const std::optional<std::uint8_t> char_set =
      vel::charset::CharSetFor(text + name, SetOf(Edited()));
  if (!char_set) {
    return false;
  }
  if (*char_set != SetOf(Edited())) {
    SetRecordValue(key::kWatermarkCharSet, *char_set);
  }
  SetRecordString(key::kWatermarkText, text);
  SetRecordString(key::kJobOptionsEntryName, name);
  // A record that was kNone or new-unchanged becomes new-changed, so Commit will add it.
  if (shared_->state == kNone || shared_->state == kNewUnchanged) {
    shared_->state = kNewChanged;
  } else {
    Modified();
  }
  return true;
}

void GWatermarkListBinding::SetFont(const std::u16string& face) {
  SetRecordString(key::kWatermarkFontName, face);
  Modified();
}

// A set above 0xFF is ignored. The set switches only when CharSetFor answers exactly the wanted
// set. The text and name are read before the switch and rewritten after it, so their bytes match
// the new set.
void GWatermarkListBinding::SetCharSet(std::uint16_t char_set) {
  if (Edited() == nullptr || char_set > 0xFF) {
    return;
  }
  // A font's set takes the text along only when its code page holds the text and the name: the
  // set otherwise stays the one the text is kept in (the font is then asked for in that set).
  const std::u16string text = Text();
  const std::u16string name = Name();
  const auto wanted = static_cast<std::uint8_t>(char_set);
  const std::optional<std::uint8_t> holding = vel::charset::CharSetFor(text + name, wanted);
  if (!holding || *holding != wanted) {
    return;
  }
  SetRecordValue(key::kWatermarkCharSet, char_set);
  SetRecordString(key::kWatermarkText, text);
  SetRecordString(key::kJobOptionsEntryName, name);
}

void GWatermarkListBinding::SetStyle(std::uint16_t style) {
  SetRecordValue(key::kWatermarkStyle, style);
}

// One level is written to all three colour keys; Shading reads back the red one only.
void GWatermarkListBinding::SetShading(std::uint16_t level) {
  SetRecordValue(key::kWatermarkRed, level);
  SetRecordValue(key::kWatermarkGreen, level);
  SetRecordValue(key::kWatermarkBlue, level);
}

void GWatermarkListBinding::SetSize(std::uint16_t points) {
  SetRecordValue(key::kWatermarkSize, points);
}

void GWatermarkListBinding::SetAngle(std::uint16_t angle) {
  SetRecordValue(key::kWatermarkAngle, angle);
}

// Does nothing for kNone and kSaved. For saved-and-changed, the list record under the name is
// removed first, so the copy replaces it instead of sitting beside it. The list gets a deep copy,
// and edited stays the working record.
void GWatermarkListBinding::Commit() {
  if (shared_ == nullptr || Edited() == nullptr || shared_->state == kNone ||
      shared_->state == kSaved) {
    return;
  }
  EnsureList();
  GBaseObject* list = List();
  if (list == nullptr) {
    return;
  }
  AnnounceList();
  const std::u16string name = GenerateName(Text());
  if (shared_->state == kSavedChanged) {
    if (GAttributeComposite* old = FindRecord(name)) {
      delete list->RemoveObject(old);
    }
  }
  SetRecordString(key::kJobOptionsEntryName, name);
  GBaseObject* copy = Edited()->DeepCopy();
  if (copy != nullptr) {
    list->Add(copy);
  }
  SelectByName(name);
  shared_->state = kSaved;
}

// Unsaved work is committed first. The new record copies the template and gets the loaded untitled
// text with a free name. SetRecordString leaves the state at kNewUnchanged, which HasRoom counts
// as one more record.
void GWatermarkListBinding::New() {
  if (shared_ == nullptr) {
    return;
  }
  if (shared_->state == kNewUnchanged || shared_->state == kNewChanged ||
      shared_->state == kSavedChanged) {
    Commit();
  }
  const GAttributeComposite* source = FindRecord(u"");
  GBaseObject* copy = source != nullptr ? source->DeepCopy() : nullptr;
  auto* record = AsRecord(copy);
  if (record == nullptr) {
    delete copy;
    record = DefaultRecord(u"", kDefaultSize, DefaultFont(),
                           session_->GetConfiguration().Find(key::kWatermarkSizeRange));
  }
  shared_->edited.reset(record);
  shared_->state = kNewUnchanged;
  const std::u16string text = vel::LoadResourceString(IDS_UNTITLED);
  SetRecordString(key::kWatermarkText, text);
  SetRecordString(key::kJobOptionsEntryName, GenerateName(text));
}

// Only a saved record leaves the list; a new record is simply abandoned. In either case the
// selection becomes no watermark and the state kNone.
void GWatermarkListBinding::Remove() {
  if (shared_ == nullptr) {
    return;
  }
  if (shared_->state == kSaved || shared_->state == kSavedChanged) {
    const std::u16string name = SelectedName();
    GBaseObject* list = List();
    if (GAttributeComposite* old = name.empty() ? nullptr : FindRecord(name); old != nullptr) {
      AnnounceList();
      delete list->RemoveObject(old);
    }
  }
  SelectByName(u"");
  shared_->state = kNone;
}

// An empty name, or the no-watermark text, clears the name and sets kNoWatermark.
void GWatermarkListBinding::SelectByName(const std::u16string& name) {
  if (session_ == nullptr) {
    return;
  }
  GSettingsRef settings = session_->GetSettings();
  if (name.empty() || name == NoneText()) {
    (void)settings.SetWideString(key::kJobOptionsName, u"");
    (void)settings.SetValue(key::kJobOptionsMode, kNoWatermark);
    return;
  }
  // The same bytes as the record's name, which is how the printed job finds the record.
  const GAttributeComposite* record = FindRecord(name);
  const auto* stored = dynamic_cast<const GStringAttribute*>(
      record != nullptr ? record->FindByKey(key::kJobOptionsEntryName) : nullptr);
  if (stored != nullptr) {
    (void)settings.SetString(key::kJobOptionsName, std::string_view(stored->GetValue().Data(),
                                                                    stored->GetValue().Length()));
  } else {
    (void)settings.SetWideString(key::kJobOptionsName, name);
  }
  // Only the no-watermark mode is reset; any other mode stays.
  if (settings.ValueOr(key::kJobOptionsMode, 0) == kNoWatermark) {
    (void)settings.SetValue(key::kJobOptionsMode, 0);
  }
}

// Every child of the list counts, the template included, and a pending new record counts as one
// more. Room needs both the capacity and the driver's fit test. The tip state is 2 with room;
// otherwise it is 1, with the full-list message id in the key after it.
bool GWatermarkListBinding::HasRoom() {
  std::uint32_t count = 0;
  vel::ForEachChild(List(), [&](GBaseObject*) {
    ++count;
    return true;
  });
  const std::uint16_t state = GetSelectionState();
  if (state == kNewUnchanged || state == kNewChanged) {
    ++count;
  }
  const std::uint16_t capacity = shared_ != nullptr ? shared_->capacity : kCapacity;
  const bool room = count < capacity && RecordKeepsAnotherOne();
  if (session_ != nullptr) {
    GSettingsRef ui_state = session_->GetUIState();
    (void)ui_state.SetValue(key::kWatermarkListTipState, room ? 2 : 1);
    if (!room) {
      (void)ui_state.SetValue(key::kWatermarkListTipState + 1, IDS_WATERMARK_LIST_FULL);
    }
  }
  return room;
}

// Works on a deep copy of the settings, so the real settings stay untouched. Without access bits,
// settings, a driver object or a list, the answer is true. A copy that lacks the list gives false.
bool GWatermarkListBinding::RecordKeepsAnotherOne() const {
  // A sheet that stores the printer's parts keeps a list past the record's size there.
  if (session_ == nullptr || session_->GetAccessBits() == 0 || session_->Settings() == nullptr) {
    return true;
  }
  auto* driver = dynamic_cast<GDriverObject*>(session_->DriverSession());
  if (driver == nullptr || List() == nullptr) {
    return true;
  }
  // The settings with the list as it would be after "New": the pending new watermark committed
  // and a further one of the template's kind named after "Untitled".
  std::unique_ptr<GBaseObject> copy(session_->Settings()->DeepCopy());
  auto* settings = dynamic_cast<GAttributeComposite*>(copy.get());
  GBaseObject* list = vel::FindSetting(settings, key::kNamedJobOptions);
  if (list == nullptr) {
    return false;
  }
  const std::uint16_t state = GetSelectionState();
  if ((state == kNewUnchanged || state == kNewChanged) && Edited() != nullptr) {
    list->Add(Edited()->DeepCopy());
  }
  const GAttributeComposite* source = FindRecord(u"");
  std::unique_ptr<GBaseObject> probe(source != nullptr ? source->DeepCopy() : nullptr);
  auto* record = AsRecord(probe.get());
  if (record == nullptr) {
    return false;
  }
  const std::u16string untitled = vel::LoadResourceString(IDS_UNTITLED);
  // The probe's strings use plain ANSI narrowing, not the template's set.
  Put(*record, new (std::nothrow) GStringAttribute(Narrow(untitled), key::kWatermarkText));
  Put(*record, new (std::nothrow) GStringAttribute(Narrow(GenerateName(untitled)),
                                                   key::kJobOptionsEntryName));
  list->Add(probe.release());
  return driver->FitsRecord(*settings);
}

std::u16string GWatermarkListBinding::Text() const {
  return StringOf(Edited(), key::kWatermarkText);
}
std::u16string GWatermarkListBinding::Name() const {
  return StringOf(Edited(), key::kJobOptionsEntryName);
}
std::u16string GWatermarkListBinding::Face() const {
  return StringOf(Edited(), key::kWatermarkFontName);
}
std::uint16_t GWatermarkListBinding::CharSet() const {
  return ValueOf(Edited(), key::kWatermarkCharSet, 1);
}
std::uint16_t GWatermarkListBinding::Style() const {
  return ValueOf(Edited(), key::kWatermarkStyle, 0);
}
std::uint16_t GWatermarkListBinding::Size() const {
  return ValueOf(Edited(), key::kWatermarkSize, kDefaultSize);
}
// Reads the red value alone, since SetShading writes all three together.
std::uint16_t GWatermarkListBinding::Shading() const {
  return ValueOf(Edited(), key::kWatermarkRed, vel::ShadingLevel(0));
}
std::uint16_t GWatermarkListBinding::Angle() const {
  return ValueOf(Edited(), key::kWatermarkAngle, 1);
}

// Tries the record's own range first, then the configuration's; only without either are the
// fallback bounds 1 and 999 kept.
void GWatermarkListBinding::SizeRange(std::int32_t* minimum, std::int32_t* maximum) const {
  *minimum = kFallbackMinimum;
  *maximum = kFallbackMaximum;
  const GBaseObject* found = vel::FindSetting(Edited(), key::kWatermarkSizeRange);
  if (found == nullptr && session_ != nullptr) {
    found = session_->GetConfiguration().Find(key::kWatermarkSizeRange);
  }
  if (const auto* range = dynamic_cast<const GRangeAttribute*>(found)) {
    *minimum = range->GetMin();
    *maximum = range->GetMax();
  }
}
