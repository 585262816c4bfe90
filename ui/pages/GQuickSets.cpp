// The Quick Sets: the pool's sets captured, matched, stored, applied, renamed and removed, and the
// group of controls that every document tab shows.
#include "ui/pages/GQuickSets.h"

#include <new>

#include "framework/core/ForEachChild.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GCustomMediaSize.h"
#include "framework/core/GDeviceSession.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "platform/win32/text.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "ui/pages/GCustomPaper.h"
#include "ui/pages/StoredNames.h"
#include "winnt40/GComboBox.h"
#include "winnt40/GGetStringDialog.h"
#include "winnt40/GPropertyPage.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace {

namespace key = vel::key;

// Custom paper ids form the inclusive range 16384 to 17383, that is 1000 ids. Their names are
// looked up in the shared GPaperSizeBinding.
constexpr std::uint16_t kFirstCustomPaper = 16384;
constexpr std::uint16_t kLastCustomPaper = 17383;
// The paper written to the settings when an applied set's custom paper can no longer be found.
constexpr std::uint16_t kFallbackPaper = 1;
// The ShowMessage answer that the Yes/No questions below treat as a refusal.
constexpr UINT kNoButton = 7;

bool IsCustomPaper(std::uint16_t id) {
  return id >= kFirstCustomPaper && id <= kLastCustomPaper;
}

// Settings keep RWCString text while the controls use UTF-16; Wide and Narrow convert between them
// with the platform's ANSI conversions.
std::u16string Wide(const RWCString& text) {
  return vel::platform::WidenAnsi(std::string_view(text.Data(), text.Length()));
}

RWCString Narrow(const std::u16string& text) {
  return RWCString(vel::platform::NarrowAnsi(text).c_str());
}

// The name of a pool member: false for a member that is no named set.
bool SetName(const GBaseObject* member, std::u16string* name) {
  // A member counts as a set only if it is a composite with a string under kQuickSetName. An empty
  // name still returns true, so callers that list or keep sets check for emptiness themselves.
  if (dynamic_cast<const GAttributeComposite*>(member) == nullptr) {
    return false;
  }
  const auto* text = dynamic_cast<const GStringAttribute*>(member->FindByKey(key::kQuickSetName));
  if (text == nullptr) {
    return false;
  }
  *name = Wide(text->GetValue());
  return true;
}

void PutName(GAttributeComposite& set, const std::u16string& name) {
  // Any name already present is removed and deleted first, so the set never holds two names.
  delete set.RemoveByKey(key::kQuickSetName);
  set.Add(new (std::nothrow) GStringAttribute(Narrow(name), key::kQuickSetName));
}

// Strips leading and trailing spaces and tabs. u" ab " gives first 1 and last 2, so substr(1, 2)
// is u"ab"; a text of only blanks gives an empty string.
std::u16string Trimmed(const std::u16string& text) {
  const std::size_t first = text.find_first_not_of(u" \t");
  if (first == std::u16string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(u" \t") - first + 1);
}

}  // namespace

// One record per session, kept in the session's shared-record slot and used by every
// GQuickSetsBinding of that session. uses counts those bindings.
struct GQuickSetsBinding::Shared {
  explicit Shared(GUISession* session) : papers(session) {}
  std::int32_t uses = 0;
  // StoreQuickSet refuses once the pool holds more members than this.
  std::uint16_t limit = kPoolLimit;
  // The sheet's custom papers: the names that sets keep of them, and the fallback paper.
  GPaperSizeBinding papers;
  // The group state that every GQuickSetsWrapper of the session shares. It has its own use count,
  // separate from the bindings' count.
  WrapperState* wrappers = nullptr;
};

// The first binding of a session creates the record and stores it in the slot; later bindings find
// it there. Without a session, or when allocation fails, shared_ stays unset, and the methods that
// check it answer empty, false or 0.
GQuickSetsBinding::GQuickSetsBinding(GUISession* session) : GBinding(session) {
  if (session_ == nullptr) {
    return;
  }
  shared_ = static_cast<Shared*>(session_->GetSharedRecord(key::kQuickSetsRecordSlot));
  if (shared_ == nullptr) {
    shared_ = new (std::nothrow) Shared(session_);
    if (shared_ == nullptr) {
      return;
    }
    session_->SetSharedRecord(key::kQuickSetsRecordSlot, shared_);
  }
  ++shared_->uses;
}

// The last binding frees the group state and the record and clears the slot, so a later binding
// starts a fresh record.
GQuickSetsBinding::~GQuickSetsBinding() {
  if (shared_ != nullptr && --shared_->uses == 0) {
    delete shared_->wrappers;
    delete shared_;
    session_->SetSharedRecord(key::kQuickSetsRecordSlot, nullptr);
  }
}

// The group state is created with the first wrapper, its caption starting as IDS_DELETE, and gains
// one use for each wrapper. RemoveWrapper frees it when the last wrapper goes.
GQuickSetsBinding::WrapperState* GQuickSetsBinding::AddWrapper() {
  if (shared_ == nullptr) {
    return nullptr;
  }
  if (shared_->wrappers == nullptr) {
    shared_->wrappers = new (std::nothrow) WrapperState;
    if (shared_->wrappers == nullptr) {
      return nullptr;
    }
    shared_->wrappers->caption = IDS_DELETE;
  }
  ++shared_->wrappers->uses;
  return shared_->wrappers;
}

void GQuickSetsBinding::RemoveWrapper() {
  if (shared_ != nullptr && shared_->wrappers != nullptr && --shared_->wrappers->uses == 0) {
    delete shared_->wrappers;
    shared_->wrappers = nullptr;
  }
}

GQuickSetsBinding::WrapperState* GQuickSetsBinding::State() {
  return shared_ != nullptr ? shared_->wrappers : nullptr;
}

// GetQuicksetPool sets existed to 0 only when it had to create the pool. Only then are the
// predefined sets added, so sets removed later are not put back by later calls.
GAttributeComposite* GQuickSetsBinding::Pool() {
  if (session_ == nullptr) {
    return nullptr;
  }
  std::int32_t existed = 1;
  GAttributeComposite* pool = session_->GetQuicksetPool(&existed);
  if (pool != nullptr && existed == 0) {
    FillPredefined(*pool);
  }
  return pool;
}

// Copies each predefined set of the configuration into the pool, skipping the template and every
// non-composite. Each copy takes the driver's default paper and a name loaded from its string id.
// A copy left without a name is dropped, and made deletes it.
void GQuickSetsBinding::FillPredefined(GAttributeComposite& pool) {
  const GBaseObject* list = session_->GetConfiguration().Find(key::kPredefinedQuickSets);
  const std::uint16_t paper =
      session_->DriverSession() != nullptr ? session_->DriverSession()->GetDefaultPaperId() : 0;
  vel::ForEachChild(list, [&](GBaseObject* entry) {
    // An entry that is no set (not a composite, or the template) is not copied.
    if (dynamic_cast<const GAttributeComposite*>(entry) == nullptr ||
        entry->GetKey() == key::kQuickSetTemplate) {
      return true;
    }
    std::unique_ptr<GBaseObject> made(entry->DeepCopy());
    auto* copy = dynamic_cast<GAttributeComposite*>(made.get());
    if (copy == nullptr) {
      return true;
    }
    // Only an existing paper attribute is replaced; a set without one is given none.
    if (paper != 0 && copy->FindByKey(key::kPaperId) != nullptr) {
      const GValueAttribute media(paper, key::kPaperId);
      (void)copy->ReplaceByKey(key::kPaperId, &media);
    }
    std::int32_t id = 0;
    if (const auto* name_id = dynamic_cast<const GValueAttribute*>(copy->FindByKey(key::kQuickSetNameId))) {
      id = name_id->GetValue();
    }
    // An id of 0 means no string id, and the set keeps whatever name it already holds.
    if (id != 0) {
      PutName(*copy, vel::LoadResourceString(static_cast<UINT>(id)));
    }
    std::u16string name;
    if (SetName(copy, &name) && !name.empty()) {
      pool.Add(made.release());
    }
    return true;
  });
}

// Returns the first member whose name is exactly this one, with case and blanks counting, and
// stops the walk there. Returns null when nothing matches or there is no pool.
GAttributeComposite* GQuickSetsBinding::FindSet(const std::u16string& name) {
  GAttributeComposite* found = nullptr;
  vel::ForEachChild(Pool(), [&](GBaseObject* member) {
    std::u16string member_name;
    if (SetName(member, &member_name) && member_name == name) {
      found = static_cast<GAttributeComposite*>(member);
      return false;
    }
    return true;
  });
  return found;
}

// Names in pool order; members without a name or with an empty one are skipped.
std::vector<std::u16string> GQuickSetsBinding::Names() {
  std::vector<std::u16string> names;
  vel::ForEachChild(Pool(), [&](GBaseObject* member) {
    std::u16string name;
    if (SetName(member, &name) && !name.empty()) {
      names.push_back(name);
    }
    return true;
  });
  return names;
}

// Empty for an id outside the custom range, for a missing record, or for an id no custom paper
// has. Callers treat empty as "no custom paper".
std::u16string GQuickSetsBinding::CustomPaperName(std::uint16_t media_id) {
  if (!IsCustomPaper(media_id) || shared_ == nullptr) {
    return {};
  }
  const GCustomMediaSize* paper = shared_->papers.FindMediaById(media_id);
  return paper != nullptr ? Wide(paper->GetName()) : std::u16string();
}

// True only when a paper of this name exists and still has this id. If the name now belongs to a
// paper with another id, the answer is false.
bool GQuickSetsBinding::HasCustomPaper(const std::u16string& name, std::uint16_t media_id) {
  if (shared_ == nullptr) {
    return false;
  }
  const GCustomMediaSize* paper = shared_->papers.FindByName(vel::platform::NarrowAnsi(name));
  return paper != nullptr && static_cast<std::uint16_t>(paper->GetMediaId()) == media_id;
}

// Copies from the settings each attribute the template lists, except the name, provided the
// settings hold it. The result is a composite with key 0. Without settings the set stays empty, or
// is null if it could not be allocated.
std::unique_ptr<GAttributeComposite> GQuickSetsBinding::Capture() {
  std::unique_ptr<GAttributeComposite> set(new (std::nothrow) GAttributeComposite(0));
  if (set == nullptr || session_ == nullptr || session_->Settings() == nullptr) {
    return set;
  }
  const GBaseObject* captured = session_->GetConfiguration().Find(key::kQuickSetTemplate);
  vel::ForEachChild(captured, [&](GBaseObject* member) {
    const auto* attribute = dynamic_cast<const GAttribute*>(member);
    if (attribute == nullptr || *attribute->Key() == key::kQuickSetName) {
      return true;
    }
    if (const GBaseObject* current = session_->Settings()->FindByKey(*attribute->Key())) {
      set->Add(current->DeepCopy());
    }
    return true;
  });
  // The name of a custom paper is kept with the id, so ApplyQuickSet can check later that the
  // paper still exists.
  const std::uint16_t paper = session_->GetSettings().ValueOr(key::kPaperId, 0);
  if (const std::u16string name = CustomPaperName(paper); !name.empty()) {
    set->Add(new (std::nothrow) GStringAttribute(Narrow(name), key::kQuickSetPaperName));
  }
  return set;
}

// Answers 1 when the named set equals a fresh capture of the settings; otherwise, or when the set
// or capture is missing, 0.
std::int32_t GQuickSetsBinding::MatchesQuickSet(const std::u16string& name) {
  const GAttributeComposite* set = FindSet(name);
  if (set == nullptr) {
    return 0;
  }
  const std::unique_ptr<GAttributeComposite> capture = Capture();
  if (capture == nullptr) {
    return 0;
  }
  // Every captured attribute equal in the set, and the set holding nothing else but its name.
  std::uint32_t others = 0;
  bool equal = true;
  vel::ForEachChild(set, [&](GBaseObject* member) {
    const auto* attribute = dynamic_cast<const GAttribute*>(member);
    // The name, and the string id that names a predefined set, are no settings.
    if (attribute == nullptr || *attribute->Key() == key::kQuickSetName ||
        *attribute->Key() == key::kQuickSetNameId) {
      return true;
    }
    ++others;
    const GBaseObject* captured = capture->FindByKey(*attribute->Key());
    if (captured == nullptr || !captured->IsSameKey(member)) {
      equal = false;
      return false;
    }
    return true;
  });
  // Every counted attribute of the set was found in the capture. Equal counts also rule out
  // captured attributes the set lacks: a set with 5 settings against a capture of 6 answers 0. A
  // stored paper name counts on both sides.
  return equal && others == capture->Count() ? 1 : 0;
}

// Settings that carry no current name always count as differing. Otherwise the answer is the
// reverse of MatchesQuickSet for that name.
std::int32_t GQuickSetsBinding::SettingsDifferFromCurrent() {
  if (session_ == nullptr || !session_->GetSettings().Has(key::kQuickSetName)) {
    return 1;
  }
  return MatchesQuickSet(GetCurrentName()) == 0 ? 1 : 0;
}

// Called before each change to the pool, with an empty attribute list.
void GQuickSetsBinding::AnnouncePool() {
  if (GAttributeComposite* pool = Pool()) {
    session_->AnnounceChange(*pool, GAttributeList());
  }
}

// Replaces any set of the same name with a fresh capture under that name, appends it, and then
// moves the factory defaults back to the end. Answers 0 when there is no pool, the pool is full or
// the capture fails.
std::int32_t GQuickSetsBinding::StoreQuickSet(const std::u16string& name) {
  GAttributeComposite* pool = Pool();
  if (pool == nullptr) {
    return 0;
  }
  const std::uint16_t limit = shared_ != nullptr ? shared_->limit : kPoolLimit;
  // Counted before anything is removed: a full pool refuses a replacement too.
  if (pool->Count() > limit) {
    return 0;
  }
  AnnouncePool();
  if (GAttributeComposite* old = FindSet(name)) {
    delete pool->RemoveObject(old);
  }
  std::unique_ptr<GAttributeComposite> set = Capture();
  if (set == nullptr) {
    return 0;
  }
  PutName(*set, name);
  pool->Add(set.release());
  KeepFactoryDefaultsLast(*pool);
  return 1;
}

// The pool is announced before the lookup, so it is announced even when no set has this name and 0
// is returned.
std::int32_t GQuickSetsBinding::RemoveQuickSet(const std::u16string& name) {
  GAttributeComposite* pool = Pool();
  if (pool == nullptr) {
    return 0;
  }
  AnnouncePool();
  GAttributeComposite* set = FindSet(name);
  if (set == nullptr) {
    return 0;
  }
  delete pool->RemoveObject(set);
  return 1;
}

// Renames the set named by the settings' current name and makes the new name current. Answers 0
// when no set has the current name.
std::int32_t GQuickSetsBinding::RenameStoredSet(const std::u16string& name) {
  AnnouncePool();
  GAttributeComposite* set = FindSet(GetCurrentName());
  if (set == nullptr) {
    return 0;
  }
  PutName(*set, name);
  SetCurrentName(name);
  return 1;
}

// Deletes every set of this name, then appends a copy of the configuration's template, or an empty
// composite when there is none. The copy gets key 0, the driver's default paper and this name, so
// the factory defaults always follow the template.
void GQuickSetsBinding::RebuildFactoryDefaults(const std::u16string& name) {
  GAttributeComposite* pool = Pool();
  if (pool == nullptr) {
    return;
  }
  while (GAttributeComposite* old = FindSet(name)) {
    delete pool->RemoveObject(old);
  }
  const GBaseObject* source = session_->GetConfiguration().Find(key::kQuickSetTemplate);
  auto* set = source != nullptr ? dynamic_cast<GAttributeComposite*>(source->DeepCopy()) : nullptr;
  if (set == nullptr) {
    set = new (std::nothrow) GAttributeComposite(0);
    if (set == nullptr) {
      return;
    }
  }
  set->SetKey(0);
  const std::uint16_t paper =
      session_->DriverSession() != nullptr ? session_->DriverSession()->GetDefaultPaperId() : 0;
  if (paper != 0) {
    delete set->RemoveByKey(key::kPaperId);
    set->Add(new (std::nothrow) GValueAttribute(paper, key::kPaperId));
  }
  PutName(*set, name);
  pool->Add(set);
}

// Moves the factory defaults to the end of the pool when they are not already there, so sets
// stored later come before them. Does nothing without the group state or its factory name.
void GQuickSetsBinding::KeepFactoryDefaultsLast(GAttributeComposite& pool) {
  const WrapperState* state = State();
  if (state == nullptr || state->factory_name.empty()) {
    return;
  }
  GAttributeComposite* factory = FindSet(state->factory_name);
  if (factory == nullptr || pool.Count() == 0 || pool.ChildAt(pool.Count() - 1) == factory) {
    return;
  }
  pool.Add(pool.RemoveObject(factory));
}

// Puts a new capture under the same name in the place of the existing set. Does nothing when there
// is no such set or no pool.
void GQuickSetsBinding::RecaptureInPlace(const std::u16string& name) {
  GAttributeComposite* pool = Pool();
  GAttributeComposite* old = FindSet(name);
  std::unique_ptr<GAttributeComposite> set = old != nullptr ? Capture() : nullptr;
  if (pool == nullptr || set == nullptr) {
    return;
  }
  PutName(*set, name);
  AnnouncePool();
  (void)pool->ReplaceEqual(old, set.get());
}

// Clears the editing flag and makes the name current. Each of the set's settings is collected as a
// before value when the settings hold an attribute of the same key and the same type; others are
// skipped. RestoreAttributes writes the collected values together, and the session is then marked
// pending.
void GQuickSetsBinding::ApplyQuickSet(const std::u16string& name) {
  GAttributeComposite* set = FindSet(name);
  if (set == nullptr || session_ == nullptr || session_->Settings() == nullptr) {
    return;
  }
  SetEditing(0);
  SetCurrentName(name);
  std::u16string paper_name;
  if (const auto* stored =
          dynamic_cast<const GStringAttribute*>(set->FindByKey(key::kQuickSetPaperName))) {
    paper_name = Wide(stored->GetValue());
  }
  // Only what the settings hold is written; the name and the paper's name are no settings.
  GUISession::ChangeList records;
  vel::ForEachChild(set, [&](GBaseObject* member) {
    const auto* attribute = dynamic_cast<const GAttribute*>(member);
    if (attribute == nullptr || *attribute->Key() == key::kQuickSetName ||
        *attribute->Key() == key::kQuickSetPaperName) {
      return true;
    }
    const auto* current = dynamic_cast<const GAttribute*>(
        session_->Settings()->FindByKey(*attribute->Key()));
    if (current == nullptr || current->IsA() != attribute->IsA()) {
      return true;
    }
    auto* copy = dynamic_cast<GAttribute*>(attribute->DeepCopy());
    if (copy == nullptr) {
      return true;
    }
    // Each setting is announced to the session before it is restored.
    session_->AnnounceChange(*current, GAttributeList());
    GUISession::ChangeRecord record;
    record.key = *attribute->Key();
    record.before.reset(copy);
    records.push_back(std::move(record));
    return true;
  });
  session_->RestoreAttributes(records);
  session_->SetPending(1);
  // The fallback applies when the paper is custom and the set kept no paper name, or when the name
  // now maps to another id. For example, a set stored with paper 16390 named "A", where "A" is now
  // 16391, leaves the settings with paper 1.
  const std::uint16_t paper = session_->GetSettings().ValueOr(key::kPaperId, 0);
  if (IsCustomPaper(paper) && (paper_name.empty() || !HasCustomPaper(paper_name, paper))) {
    // The set's custom paper is gone (or another paper took its id): the settings fall back.
    (void)session_->GetSettings().SetValue(key::kPaperId, kFallbackPaper);
  }
  // Picking a set leaves the pool as it is. Only a set that asked for what the settings could
  // not take (a custom paper that is gone, a setting this printer lacks) is captured again, in
  // its place, so that it no longer names it.
  if (MatchesQuickSet(name) == 0) {
    RecaptureInPlace(name);
  }
}

// The current set's name is kept in the settings under kQuickSetName, so it goes wherever the
// settings go.
std::u16string GQuickSetsBinding::GetCurrentName() {
  return session_ != nullptr ? session_->GetSettings().GetWideString(key::kQuickSetName)
                             : std::u16string();
}

void GQuickSetsBinding::SetCurrentName(const std::u16string& name) {
  if (session_ != nullptr) {
    (void)session_->GetSettings().SetWideString(key::kQuickSetName, name);
  }
}

// The flag is 1 in modes 2, 3 and 4, while the group shows unsaved or typed text, and 0 otherwise;
// EnterMode writes it.
std::uint16_t GQuickSetsBinding::GetEditing() {
  return session_ != nullptr ? session_->GetSettings().ValueOr(key::kQuickSetEditing, 0) : 0;
}

void GQuickSetsBinding::SetEditing(std::uint16_t value) {
  if (session_ != nullptr) {
    (void)session_->GetSettings().SetValue(key::kQuickSetEditing, value);
  }
}

// Display uses PoolChanged and NameChanged to decide whether the list and the caption must be
// refreshed.
bool GQuickSetsBinding::PoolChanged() {
  return session_ != nullptr && session_->GetSettings().HasChanged(key::kQuicksetPool);
}

bool GQuickSetsBinding::NameChanged() {
  return session_ != nullptr && (session_->GetSettings().HasChanged(key::kQuickSetName) ||
                                 session_->GetSettings().HasChanged(key::kQuickSetEditing));
}

// The pool counts as locked while the UI state's tip value is non-zero. The button then stays
// disabled and Enter is not redirected to it.
bool GQuickSetsBinding::PoolLocked() {
  return session_ != nullptr &&
         session_->GetUIState().ValueOr(key::kSystemSettingsTipState, 0) != 0;
}

// ---- the group ------------------------------------------------------------------------------

GQuickSetsWrapper::GQuickSetsWrapper(const GItemEntry* table, GQuickSetsBinding* binding)
    : GWrapper(table, binding), state_(binding != nullptr ? binding->AddWrapper() : nullptr) {}

// Only a wrapper that obtained the shared state releases it, which keeps the use count balanced.
GQuickSetsWrapper::~GQuickSetsWrapper() {
  if (state_ != nullptr) {
    Model()->RemoveWrapper();
  }
}

// The caption id is stored in the shared state, so the group on another tab shows the same caption
// when Display refreshes it. The text is written only when the resource string is non-empty.
void GQuickSetsWrapper::SetButtonCaption(std::uint16_t id) {
  if (state_ != nullptr) {
    state_->caption = id;
  }
  const std::u16string text = vel::LoadResourceString(id);
  if (!text.empty()) {
    vel::SetDlgItemTextIfChanged(window_, static_cast<int>(GetItemId(1)), text);
  }
}

// Modes as the code uses them: 0 factory defaults chosen, 1 another stored set chosen, 2 unsaved
// settings under the untitled name, 3 a stored set's name being edited (Rename), 4 a new name
// being typed (Save).
void GQuickSetsWrapper::EnterMode(std::uint16_t mode, std::uint16_t editing,
                                  std::uint16_t caption) {
  if (state_ == nullptr) {
    return;
  }
  state_->mode = mode;
  Model()->SetEditing(editing);
  SetButtonCaption(caption);
  UpdateState();
}

void GQuickSetsWrapper::EnterMode0() { EnterMode(0, 0, IDS_DELETE); }
void GQuickSetsWrapper::EnterMode1() { EnterMode(1, 0, IDS_DELETE); }
void GQuickSetsWrapper::EnterMode3() { EnterMode(3, 1, IDS_RENAME); }
void GQuickSetsWrapper::EnterMode4() { EnterMode(4, 1, IDS_SAVE); }
// Mode 2 puts the untitled name in the edit text and also makes it the settings' current name.
void GQuickSetsWrapper::EnterMode2() {
  if (state_ != nullptr) {
    state_->edited = state_->new_name;
    Model()->SetCurrentName(state_->new_name);
  }
  EnterMode(2, 1, IDS_SAVE);
}

// The list is rebuilt from scratch, and each entry's item data is its position in it.
void GQuickSetsWrapper::FillList() {
  GComboBox combo(window_, static_cast<std::uint16_t>(GetItemId(0)));
  combo.ResetContent();
  std::uint32_t index = 0;
  for (const std::u16string& name : Model()->Names()) {
    (void)combo.AddItem(name, index++);
  }
}

// On the group state's first show, the untitled and factory names are loaded and the factory
// defaults rebuilt. The current name is kept if not editing and it still matches the settings;
// otherwise the factory defaults are chosen. Settings with no name that equal the factory defaults
// end in mode 0.
void GQuickSetsWrapper::InitControls() {
  if (state_ != nullptr && state_->first_show) {
    state_->first_show = false;
    state_->new_name = vel::LoadResourceString(IDS_UNTITLED);
    state_->factory_name = vel::LoadResourceString(IDS_FACTORY_DEFAULTS);
    Model()->RebuildFactoryDefaults(state_->factory_name);
    std::u16string chosen = state_->factory_name;
    const std::u16string current = Model()->GetCurrentName();
    if (Model()->GetEditing() == 0 && !current.empty() && Model()->MatchesQuickSet(current) != 0) {
      chosen = current;
    }
    // A chosen set that does not match the settings leaves them unsaved, in mode 2.
    if (Model()->MatchesQuickSet(chosen) == 0) {
      EnterMode2();
    } else {
      if (chosen == state_->factory_name) {
        EnterMode0();
      } else {
        EnterMode1();
      }
      Model()->SetCurrentName(chosen);
    }
  }
  // The list is filled on every InitControls call, first show or not.
  FillList();
}

// The group's button becomes a plain push button and OK the default, so Enter closes the dialog
// instead of pressing the group's button.
void GQuickSetsWrapper::DefaultToOk() {
  SendDlgItemMessageW(window_, static_cast<int>(GetItemId(1)), BM_SETSTYLE, BS_PUSHBUTTON, 1);
  SendMessageW(window_, DM_SETDEFID, IDOK, 0);
}

// Does nothing without the shared state.
void GQuickSetsWrapper::Display(std::int32_t force) {
  if (state_ == nullptr) {
    return;
  }
  const bool pool_changed = Model()->PoolChanged();
  if (pool_changed || force != 0) {
    FillList();
  }
  // Settings that no longer match the shown set move to an unsaved mode: mode 3 becomes 4, and
  // modes 0 and 1 become 2.
  if ((state_->mode == 0 || state_->mode == 1 || state_->mode == 3) &&
      Model()->SettingsDifferFromCurrent() != 0) {
    if (state_->mode == 3) {
      EnterMode4();
    } else {
      EnterMode2();
    }
  }
  HWND combo_window = GetItem(0);
  // While the user types in the combo in mode 3 or 4, the default set by CBN_EDITCHANGE stays, so
  // Enter presses Rename or Save.
  const bool typing = (state_->mode == 3 || state_->mode == 4) && force == 0 &&
                      combo_window != nullptr && GetFocus() == combo_window;
  if (!typing) {
    DefaultToOk();
  }
  if (Model()->NameChanged() || pool_changed || force != 0) {
    SetButtonCaption(state_->caption);
  }
  GComboBox combo(window_, static_cast<std::uint16_t>(GetItemId(0)));
  // The combo shows the factory name, the current name, the untitled name or the edited text, and
  // its text is written only when it differs.
  switch (state_->mode) {
    case 0:
      (void)combo.SelectByText(state_->factory_name);
      break;
    case 1:
      (void)combo.SelectByText(Model()->GetCurrentName());
      break;
    case 2:
      if (combo.GetEditText() != state_->new_name) {
        combo.SetText(state_->new_name);
      }
      break;
    default:
      if (combo.GetEditText() != state_->edited) {
        combo.SetText(state_->edited);
      }
      break;
  }
}

// The wrapper's own state is always 0. The button is enabled only when the pool is not locked and
// the mode is not 0.
void GQuickSetsWrapper::UpdateState() {
  SetState(0);
  EnableItem(1, !Model()->PoolLocked() && Mode() != 0 ? 1 : 0);
}

// The name is asked in a dialog; on OK it is also put into the combo's edit text. Cancel returns
// false and changes nothing.
bool GQuickSetsWrapper::AskName(std::u16string* name) {
  GGetStringDialog prompt(window_, IDS_QUICK_SET_PROMPT);
  if (prompt.Run() != IDOK) {
    return false;
  }
  *name = prompt.Text();
  GComboBox(window_, static_cast<std::uint16_t>(GetItemId(0))).SetText(*name);
  return true;
}

// Does nothing without the shared state.
std::int32_t GQuickSetsWrapper::SaveQuickSet() {
  if (state_ == nullptr) {
    return 0;
  }
  std::u16string name = state_->edited;
  // The untitled name or a blank text counts as no name and is asked for; the answer replaces the
  // edited text.
  if (name == state_->new_name || Trimmed(name).empty()) {
    if (!AskName(&name)) {
      return 0;
    }
    state_->edited = name;
  }
  const std::u16string title = vel::LoadResourceString(IDS_QUICK_SETS);
  // Refused before anything is stored, the typed name staying to be changed.
  if (!vel::pages::NameKeepsItsLetters(name)) {
    vel::pages::SayNameLettersRefused(window_, IDS_QUICK_SETS);
    SetFocus(GetItem(0));
    return 0;
  }
  // The factory defaults can never be overwritten. Any other existing name needs a confirmation
  // first.
  if (Model()->FindSet(name) != nullptr) {
    if (name == state_->factory_name) {
      (void)ShowMessage(window_, vel::LoadResourceString(IDS_QUICK_SET_PROTECTED).c_str(),
                        title.c_str(), MB_ICONHAND);
      SetFocus(GetItem(0));
      return 0;
    }
    if (ShowMessage(window_, vel::LoadResourceString(IDS_QUICK_SET_EXISTS).c_str(), title.c_str(),
                    MB_YESNO | MB_ICONQUESTION) == static_cast<int>(kNoButton)) {
      SetFocus(GetItem(0));
      return 0;
    }
  }
  // On success, the settings name the set just stored, and the group moves to mode 1.
  Model()->SetCurrentName(name);
  if (Model()->StoreQuickSet(name) != 0) {
    EnterMode1();
    return 1;
  }
  (void)ShowMessage(window_, vel::LoadResourceString(IDS_TOO_MANY_QUICK_SETS).c_str(),
                    title.c_str(), MB_ICONHAND);
  return 0;
}

// Deletes the set named as current; mode 2 then shows the untitled name as current.
std::int32_t GQuickSetsWrapper::DeleteQuickSet() {
  if (Model()->RemoveQuickSet(Model()->GetCurrentName()) == 0) {
    return 0;
  }
  EnterMode2();
  return 1;
}

// The new name is the combo's edit text; a blank text is asked for. Its letters are checked and an
// existing name is confirmed before the rename.
std::int32_t GQuickSetsWrapper::RenameQuickSet() {
  HWND combo_window = GetItem(0);
  if (combo_window == nullptr) {
    return 0;
  }
  std::u16string name = GComboBox(window_, static_cast<std::uint16_t>(GetItemId(0))).GetEditText();
  if (Trimmed(name).empty() && !AskName(&name)) {
    return 0;
  }
  if (!vel::pages::NameKeepsItsLetters(name)) {
    vel::pages::SayNameLettersRefused(window_, IDS_QUICK_SETS);
    return 0;
  }
  if (Model()->FindSet(name) != nullptr &&
      ShowMessage(window_, vel::LoadResourceString(IDS_QUICK_SET_EXISTS).c_str(),
                  vel::LoadResourceString(IDS_QUICK_SETS).c_str(),
                  MB_YESNO | MB_ICONQUESTION) == static_cast<int>(kNoButton)) {
    return 0;
  }
  if (Model()->RenameStoredSet(name) == 0) {
    return 0;
  }
  EnterMode1();
  return 1;
}

// A click on the button acts according to the mode, and does nothing in mode 0. DefaultToOk then
// makes OK the default again.
std::int32_t GQuickSetsWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM) {
  if (message != WM_COMMAND || state_ == nullptr) {
    return 0;
  }
  const WORD item = LOWORD(wparam);
  const WORD code = HIWORD(wparam);
  if (item == GetItemId(1) && code == BN_CLICKED) {
    std::int32_t answer = 0;
    switch (state_->mode) {
      case 1:
        answer = DeleteQuickSet();
        break;
      case 2:
      case 4:
        answer = SaveQuickSet();
        break;
      case 3:
        answer = RenameQuickSet();
        break;
      default:
        break;
    }
    DefaultToOk();
    return answer;
  }
  if (item != GetItemId(0)) {
    return 0;
  }
  GComboBox combo(window_, static_cast<std::uint16_t>(GetItemId(0)));
  // Entering mode 0 or 1 before applying means Display sees the mode of the picked set. An empty
  // selection text is ignored.
  if (code == CBN_SELCHANGE) {
    const std::u16string text = combo.GetSelectedText();
    if (text.empty()) {
      return 1;
    }
    if (text == state_->factory_name) {
      EnterMode0();
    } else {
      EnterMode1();
    }
    Model()->ApplyQuickSet(text);
    return 1;
  }
  // On focus, mode 3 records the combo's text as the edited name.
  if (code == CBN_SETFOCUS) {
    if (state_->mode == 3) {
      state_->edited = combo.GetEditText();
    }
    DefaultToOk();
    return 1;
  }
  // Typing turns modes 0 and 2 into 4 (save a new set) and mode 1 into 3 (rename it). Unless the
  // pool is locked, Enter then presses the group's button.
  if (code == CBN_EDITCHANGE) {
    state_->edited = combo.GetEditText();
    if (state_->mode == 0 || state_->mode == 2) {
      EnterMode4();
    } else if (state_->mode == 1) {
      EnterMode3();
    }
    if ((state_->mode == 3 || state_->mode == 4) && !Model()->PoolLocked()) {
      SendMessageW(window_, DM_SETDEFID, GetItemId(1), 0);
    }
    return 0;
  }
  return 0;
}

namespace vel::pages {

// Item 0 is the combo and item 1 the button; the zero entry ends the table. The binding is deleted
// if the wrapper cannot be allocated.
void AddQuickSets(GPropertyPage& page, GUISession* session) {
  const GItemEntry table[] = {{IDC_QUICK_SETS_COMBO, 0}, {IDC_QUICK_SETS_BUTTON, 0}, {0, 0}};
  auto* binding = new (std::nothrow) GQuickSetsBinding(session);
  if (binding == nullptr) {
    return;
  }
  auto* wrapper = new (std::nothrow) GQuickSetsWrapper(table, binding);
  if (wrapper == nullptr) {
    delete binding;
    return;
  }
  page.AddControl(wrapper);
}

}  // namespace vel::pages
