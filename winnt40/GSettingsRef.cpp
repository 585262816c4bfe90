// GSettingsRef: typed reads and announced writes of one attribute composite of a sheet.
#include "winnt40/GSettingsRef.h"

#include "common/GDriverObject.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GEnumAttribute.h"
#include "framework/core/GMedia.h"
#include "framework/core/GMediaPool.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GState.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/SettingRead.h"
#include "platform/win32/text.h"
#include "winnt40/GUISession.h"

namespace {

// Matches the exact class only (IsA), while the three casts below use IsKindOf and so also accept
// derived classes. An object of a class derived from GValueAttribute therefore gets null here.
const GValueAttribute* AsValue(const GBaseObject* object) {
  return object != nullptr && object->IsA() == GValueAttribute::ClassId()
             ? static_cast<const GValueAttribute*>(object)
             : nullptr;
}

const GRangeAttribute* AsRange(const GBaseObject* object) {
  return object != nullptr && object->IsKindOf(GRangeAttribute::ClassId())
             ? static_cast<const GRangeAttribute*>(object)
             : nullptr;
}

const GStringAttribute* AsString(const GBaseObject* object) {
  return object != nullptr && object->IsKindOf(GStringAttribute::ClassId())
             ? static_cast<const GStringAttribute*>(object)
             : nullptr;
}

// Non-const because SetEnumSelection and SelectPaperSource select a choice through the result.
GEnumAttribute* AsEnum(GBaseObject* object) {
  return object != nullptr && object->IsKindOf(GEnumAttribute::ClassId())
             ? static_cast<GEnumAttribute*>(object)
             : nullptr;
}

// The id by which a choice of an enumeration is named: a medium's paper id, a value attribute's
// value, else the key.
std::uint16_t ChoiceId(const GBaseObject& choice) {
  // Media are tested first, so a medium is always named by its paper id. The key fallback keeps
  // only its low 16 bits: key 65541 is named 5.
  if (choice.IsKindOf(GMedia::ClassId())) {
    return static_cast<std::uint16_t>(static_cast<const GMedia&>(choice).GetPaperId());
  }
  if (const GValueAttribute* value = AsValue(&choice)) {
    return value->GetValue();
  }
  return static_cast<std::uint16_t>(choice.GetKey());
}

// The choice named `id`. Among media, the one of the orientation and resolution asked (a
// resolution of 0 matches any), else the first of that paper id.
GBaseObject* FindChoice(const GEnumAttribute& list,
                        std::uint16_t id,
                        std::int16_t x,
                        std::int16_t y,
                        std::int32_t rotation) {
  // Orientation and resolution are matched only inside a media pool. In any other list, and for a
  // pool child that is not a medium, the first child with the id is returned at once.
  const bool media = list.IsKindOf(GMediaPool::ClassId());
  // Rotations 90 and 270 mean orientation 90; every other rotation, 0 included, means 0. Example:
  // rotation 270 with x 600 and y 600 picks the first medium of the id with orientation 90 and 600
  // by 600 dots. Failing that, it picks the first medium of the id whatever its orientation or
  // resolution.
  const std::int32_t orientation = rotation == 90 || rotation == 270 ? 90 : 0;
  GBaseObject* first = nullptr;
  for (std::uint32_t i = 0; i < list.Count(); ++i) {
    GBaseObject* choice = list.ChildAt(i);
    // Null children are skipped rather than ending the search.
    if (choice == nullptr || ChoiceId(*choice) != id) {
      continue;
    }
    if (!media || !choice->IsKindOf(GMedia::ClassId())) {
      return choice;
    }
    const auto& medium = static_cast<const GMedia&>(*choice);
    if (medium.GetOrientation() == orientation && (x <= 0 || medium.GetResolutionX() == x) &&
        (y <= 0 || medium.GetResolutionY() == y)) {
      return choice;
    }
    // Only the earliest medium of the id is kept as the fallback.
    if (first == nullptr) {
      first = choice;
    }
  }
  return first;
}

}  // namespace

// True only while the handle points at the session's UI-state group itself. After Descend into one
// of its child groups this is false.
bool GSettingsRef::IsUIState() const {
  return session_ != nullptr && composite_ != nullptr &&
         composite_ == static_cast<GBaseObject*>(session_->UIState());
}

GBaseObject* GSettingsRef::Find(std::uint32_t key) const {
  return vel::FindSetting(composite_, key);
}

bool GSettingsRef::Has(std::uint32_t key) const {
  return Find(key) != nullptr;
}

std::int32_t GSettingsRef::Replace(const GBaseObject& old_attribute,
                                   const GBaseObject& replacement) {
  // A non-attribute old object answers 0 before anything is announced or replaced.
  const GAttribute* old_as_attribute = const_cast<GBaseObject&>(old_attribute).AsAttribute();
  if (old_as_attribute == nullptr) {
    return 0;
  }
  // The announcement comes before ReplaceByKey so the session sees the attribute while it still
  // holds the old value. Without a session nothing is recorded, but the replacement still happens.
  if (session_ != nullptr) {
    session_->AnnounceChange(*old_as_attribute, {});
  }
  // The group's entry is pointed at a copy of the replacement; the old attribute goes with its
  // last reference (the session keeps its own copy).
  return composite_->ReplaceByKey(old_attribute.GetKey(), &replacement) != 0 ? 1 : 0;
}

std::int32_t GSettingsRef::SetValue(std::uint32_t key, std::uint16_t value) {
  // Checked in this order: read-only handle, then no composite. Only after both does the key
  // lookup run.
  if (read_only_ != 0 || composite_ == nullptr) {
    return 0;
  }
  GBaseObject* found = composite_->FindByKey(key);
  if (found == nullptr) {
    // Outside the UI-state group a missing key is never created.
    if (!IsUIState()) {
      return 0;
    }
    // Added without AnnounceChange, so no change record is made for it here.
    composite_->Add(new GValueAttribute(value, key));
    return 1;
  }
  if (const GValueAttribute* current = AsValue(found)) {
    // An equal value answers 1 with no announcement and no replacement.
    if (current->GetValue() == value) {
      return 1;
    }
    // Copy-constructed from the current attribute so that its key and other fields carry over and
    // only the value differs.
    GValueAttribute replacement(*current);
    replacement.SetValue(value);
    return Replace(*found, replacement);
  }
  if (const GRangeAttribute* range = AsRange(found)) {
    // The range is compared as 16 unsigned bits and stored as int16. Writing 65535 stores -1, and
    // a stored -1 then compares equal to 65535.
    if (static_cast<std::uint16_t>(range->GetValue()) == value) {
      return 1;
    }
    GRangeAttribute replacement(*range);
    replacement.SetValue(static_cast<std::int16_t>(value));
    return Replace(*found, replacement);
  }
  // Any other kind of attribute under the key answers 0 and is left alone.
  return 0;
}

std::int32_t GSettingsRef::SetString(std::uint32_t key, std::string_view text) {
  if (read_only_ != 0 || composite_ == nullptr) {
    return 0;
  }
  const RWCString value(text.data(), text.size());
  GBaseObject* found = composite_->FindByKey(key);
  if (found == nullptr) {
    if (!IsUIState()) {
      return 0;
    }
    composite_->Add(new GStringAttribute(value, key));
    return 1;
  }
  // A key that holds something other than a string answers 0 rather than being turned into a
  // string.
  const GStringAttribute* current = AsString(found);
  if (current == nullptr) {
    return 0;
  }
  const RWCString& old_text = current->GetValue();
  // Lengths are compared before the bytes, so text with embedded nulls is compared in full.
  if (old_text.Length() == value.Length() &&
      std::string_view(old_text.Data(), old_text.Length()) == text) {
    return 1;
  }
  GStringAttribute replacement(*current);
  replacement.SetValue(value);
  return Replace(*found, replacement);
}

std::int32_t GSettingsRef::SetWideString(std::uint32_t key, std::u16string_view text) {
  // Goes through SetString, so the read-only, missing-key and equal-text rules are the same as
  // there.
  return SetString(key, vel::platform::NarrowAnsi(text));
}

std::int32_t GSettingsRef::GetValue(std::uint32_t key, std::uint16_t* out) const {
  std::int32_t value = 0;
  // Whatever ReadSetting reads as an integer counts as found. The value is cut to 16 bits, so
  // 70000 reads as 4464.
  const bool found = vel::ReadSetting(Find(key), value);
  if (out != nullptr) {
    *out = found ? static_cast<std::uint16_t>(value) : 0;
  }
  return found ? 1 : 0;
}

std::uint16_t GSettingsRef::ValueOr(std::uint32_t key, std::uint16_t absent) const {
  std::uint16_t value = 0;
  // The default is returned only when nothing was found; a stored 0 still answers 0.
  return GetValue(key, &value) != 0 ? value : absent;
}

RWCString GSettingsRef::GetString(std::uint32_t key) const {
  const GStringAttribute* attribute = AsString(Find(key));
  // An absent key, a non-string key and an empty stored string all give the same empty result.
  return attribute != nullptr ? attribute->GetValue() : RWCString();
}

std::u16string GSettingsRef::GetWideString(std::uint32_t key) const {
  const GStringAttribute* attribute = AsString(Find(key));
  if (attribute == nullptr) {
    return std::u16string();
  }
  const RWCString& text = attribute->GetValue();
  return vel::platform::WidenAnsi(std::string_view(text.Data(), text.Length()));
}

template <typename Field>
std::int32_t GSettingsRef::RangeField(std::uint32_t key, std::int16_t* out, Field field) const {
  // Shared by the four range getters, with the lambda choosing the field. A null out lets a caller
  // just test for a range.
  const GRangeAttribute* range = AsRange(Find(key));
  if (range == nullptr) {
    return 0;
  }
  if (out != nullptr) {
    *out = field(*range);
  }
  return 1;
}

std::int32_t GSettingsRef::GetRangeMinimum(std::uint32_t key, std::int16_t* out) const {
  return RangeField(key, out, [](const GRangeAttribute& r) { return r.GetMin(); });
}

std::int32_t GSettingsRef::GetRangeMaximum(std::uint32_t key, std::int16_t* out) const {
  return RangeField(key, out, [](const GRangeAttribute& r) { return r.GetMax(); });
}

std::int32_t GSettingsRef::GetRangeStep(std::uint32_t key, std::int16_t* out) const {
  return RangeField(
      key, out, [](const GRangeAttribute& r) { return static_cast<std::int16_t>(r.GetStep()); });
}

std::int32_t GSettingsRef::GetRangeValue(std::uint32_t key, std::int16_t* out) const {
  return RangeField(key, out, [](const GRangeAttribute& r) { return r.GetValue(); });
}

std::int32_t GSettingsRef::AddGroup(std::uint32_t key, const GAttributeList& keys) {
  if (read_only_ != 0 || composite_ == nullptr) {
    return 0;
  }
  // Unlike AddValue, this does not look for an existing key, so two calls add two groups under the
  // same key. Every member starts at value 0.
  auto* group = new GState(key);
  for (const std::uint32_t member : keys) {
    group->Add(new GValueAttribute(0, member));
  }
  composite_->Add(group);
  return 1;
}

std::int32_t GSettingsRef::AddValue(std::uint32_t key, std::uint16_t value) {
  // Has searches through Find, so a key already present in a nested group also blocks the add.
  if (read_only_ != 0 || composite_ == nullptr || Has(key)) {
    return 0;
  }
  composite_->Add(new GValueAttribute(value, key));
  return 1;
}

std::int32_t GSettingsRef::Descend(std::uint32_t key) {
  GBaseObject* found = Find(key);
  // Only a composite can be entered. A plain attribute or a missing key answers 0 and leaves the
  // handle where it was.
  if (found == nullptr || found->AsComposite() == nullptr) {
    return 0;
  }
  // The session and the read-only flag carry over; only the searched composite changes.
  composite_ = found;
  return 1;
}

bool GSettingsRef::HasChanged(std::uint32_t key) const {
  if (session_ == nullptr) {
    return false;
  }
  // Linear scan of every record; a single record for the key is enough.
  for (const GUISession::ChangeRecord& record : session_->Changes()) {
    if (record.key == key) {
      return true;
    }
  }
  return false;
}

GSettingsRef GSettingsRef::FindUIStateGroup() const {
  // Without a session this is a default handle: null composite, read only.
  return session_ != nullptr ? session_->GetUIState() : GSettingsRef();
}

std::int32_t GSettingsRef::SetEnumSelection(std::uint32_t key, std::uint16_t value) {
  // Tested before the read-only flag, so paper sources can be selected even through a read-only
  // handle.
  if (key == vel::key::kPaperSources) {
    return SelectPaperSource(value);
  }
  if (read_only_ != 0) {
    return 0;
  }
  GEnumAttribute* list = AsEnum(Find(key));
  if (list == nullptr) {
    return 0;
  }
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int32_t rotation = 0;
  if (session_ != nullptr) {
    // Without a session, x, y and rotation stay 0. That matches any resolution and orientation 0.
    session_->GetSettingsResolution(&x, &y, &rotation);
  }
  GBaseObject* choice = FindChoice(*list, value, x, y, rotation);
  if (choice == nullptr) {
    return 0;
  }
  // Selecting the current choice again answers 1 without announcing.
  if (choice == list->GetCurrent()) {
    return 1;
  }
  // The record keeps a copy that shares the choices and remembers the current one.
  if (session_ != nullptr) {
    // Announced before Select so the record still captures the choice that was current.
    session_->AnnounceChange(*list, {});
  }
  return list->Select(choice) != nullptr ? 1 : 0;
}

std::int32_t GSettingsRef::SelectPaperSource(std::uint16_t value) {
  if (session_ == nullptr || session_->UIState() == nullptr) {
    return 0;
  }
  GSettingsRef configuration = session_->GetConfiguration();
  const GEnumAttribute* offered = AsEnum(configuration.Find(vel::key::kPaperSources));
  if (offered == nullptr) {
    return 0;
  }
  // A deep copy: narrowing it must not reach the configuration's choices.
  auto* copy = dynamic_cast<GEnumAttribute*>(offered->DeepCopy());
  if (copy == nullptr) {
    return 0;
  }
  // Zeros mean any resolution and orientation 0. Among media, that is the first of the paper id
  // with orientation 0, else the first of that paper id.
  GBaseObject* choice = FindChoice(*copy, value, 0, 0, 0);
  if (choice != nullptr) {
    copy->Select(choice);
  }
  // The copy is handed to the session even when no choice matched; the answer is then 0.
  session_->AddUIStateItem(copy);
  return choice != nullptr ? 1 : 0;
}

std::int32_t GSettingsRef::GetEnumIds(std::uint32_t key, GAttributeList* ids) const {
  const GEnumAttribute* list = AsEnum(Find(key));
  if (list == nullptr) {
    return 0;
  }
  for (std::uint32_t i = 0; i < list->Count(); ++i) {
    // A null ids pointer still walks the list and answers 1, which acts as a test that the key
    // holds an enumeration.
    if (const GBaseObject* choice = list->ChildAt(i); choice != nullptr && ids != nullptr) {
      ids->push_back(ChoiceId(*choice));
    }
  }
  return 1;
}

std::unique_ptr<GAttribute> GSettingsRef::GetMediaItem(std::uint16_t id) const {
  // Form ids never reach the pool; without a session they give null.
  if (id >= vel::kFirstFormMediaId && id <= vel::kLastFormMediaId) {
    return session_ != nullptr ? session_->GetFormMedia(id) : nullptr;
  }
  GBaseObject* found = Find(vel::key::kMediaPool);
  // The configuration's pool is used only when the handle's composite has none.
  if (found == nullptr && session_ != nullptr && session_->Configuration() != nullptr) {
    found = session_->Configuration()->FindByKey(vel::key::kMediaPool);
  }
  const GEnumAttribute* pool = AsEnum(found);
  if (pool == nullptr) {
    return nullptr;
  }
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int32_t rotation = 0;
  if (session_ != nullptr) {
    session_->GetSettingsResolution(&x, &y, &rotation);
  }
  // The medium is chosen exactly as SetEnumSelection chooses one.
  const GBaseObject* medium = FindChoice(*pool, id, x, y, rotation);
  if (medium == nullptr) {
    return nullptr;
  }
  GBaseObject* copy = medium->DeepCopy();
  // A copy that is not an attribute is deleted, and null is returned.
  GAttribute* attribute = copy != nullptr ? copy->AsAttribute() : nullptr;
  if (attribute == nullptr) {
    delete copy;
  }
  return std::unique_ptr<GAttribute>(attribute);
}
