// GUISession: change records, the notification passes, transactions, the Quick Sets pool and the
// owner's settings of one property sheet.
#include "winnt40/GUISession.h"

#include <new>
#include <utility>

#include "common/GDriverObject.h"
#include "framework/core/ForEachChild.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GOSServices.h"
#include "framework/core/GState.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/SettingRead.h"
#include "platform/win32/loader.h"
#include "winnt40/GRule.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GSheetRecord.h"
#include "winnt40/GUIData.h"
#include "winnt40/GUIDriverInterface.h"
#include "winnt40/UIPlugIn.h"

namespace {

constexpr char16_t kQuicksetPoolName[] = u"QuicksetPool";
// GetModuleFileNameW's buffer, characters.
constexpr DWORD kModulePathCapacity = 260;
// What a slot's first key holds while its record exists.
constexpr std::uint16_t kSlotToken = 1;

// The printer's driver object is a device session beside its UI interface.
GDeviceSession* DriverOf(GUIData* owner) {
  return owner != nullptr ? dynamic_cast<GDeviceSession*>(owner->printer) : nullptr;
}

// How deep NumberInOrder descends: far below any pool's nesting.
constexpr int kNumberingDepth = 32;

// Numbers an object and the objects inside it 1, 2, 3... in walk order. Serial numbers of objects
// made in memory come from the process-wide counter, so the same pool would be stored with other
// bytes by every sheet; numbered in order, equal pools are stored as equal bytes.
void NumberInOrder(GBaseObject& object, std::uint32_t& next, int depth) {
  object.SetSerialNumber(next++);
  if (depth == kNumberingDepth) {
    return;
  }
  vel::ForEachChild(&object, [&](GBaseObject* child) {
    NumberInOrder(*child, next, depth + 1);
    return true;
  });
}

}  // namespace

GUISession::GUISession(GUIData* owner, GDeviceSession* driver)
    : owner_(owner), driver_(driver != nullptr ? driver : DriverOf(owner)) {
  if (owner_ != nullptr) {
    settings_ = owner_->settings;
    configuration_ = owner_->configuration;
    driver_composite_ = owner_->configuration;
  }
  if (settings_ == nullptr) {
    return;
  }
  GBaseObject* existing = settings_->FindByKey(vel::key::kUIState);
  if (existing != nullptr && existing->IsA() == GState::ClassId()) {
    ui_state_ = static_cast<GState*>(existing);
    return;
  }
  ui_state_ = new (std::nothrow) GState(vel::key::kUIState);
  if (ui_state_ != nullptr) {
    settings_->Add(ui_state_);
  }
}

GUISession::~GUISession() {
  listeners_.clear();
  changes_.clear();
  changed_keys_.clear();
  transactions_.clear();
  if (pool_ != nullptr) {
    // A store that fails is not reported: the sheet is going away.
    std::uint32_t serial = 1;
    NumberInOrder(*pool_, serial, 0);
    const bool unchanged = pool_as_loaded_ != nullptr && pool_->IsSameKey(pool_as_loaded_.get());
    if (GOSServices* services = GetOSServices(); services != nullptr && !unchanged) {
      (void)services->StorePrinterDataObject(driver_, kQuicksetPoolName, pool_);
    }
    delete pool_;
    pool_ = nullptr;
  }
}

void GUISession::Notify(std::int32_t force) {
  if (notifying_) {
    return;
  }
  notifying_ = true;
  GAttributeList changed = std::move(changed_keys_);
  changed_keys_.clear();
  for (int pass = 0; pass < kMaxNotifyPasses; ++pass) {
    if (changed.empty() && !(force != 0 && pass == 0)) {
      break;
    }
    if (pass == 0) {
      for (const auto& rule : listeners_) {
        if (rule) {
          rule->Reset();
        }
      }
    }
    // Force makes the first pass check everything; the passes after it see only the cascade of
    // what the rules changed, so a question answered in the first pass is not asked again.
    const std::int32_t pass_force = pass == 0 ? force : 0;
    for (const auto& rule : listeners_) {
      if (rule) {
        rule->Evaluate(changed, pass_force);
      }
    }
    changed = std::move(changed_keys_);
    changed_keys_.clear();
  }
  notifying_ = false;
}

void GUISession::AddListener(GRule* rule) {
  listeners_.emplace_back(rule);
}

void GUISession::BeginUpdate(HWND window) {
  ++update_depth_;
  if (update_depth_ == 1) {
    changes_.clear();
    changed_keys_.clear();
    reverted_ = false;
    update_window_ = window;
  }
}

std::uint16_t GUISession::EndUpdate() {
  if (update_depth_ > 0) {
    --update_depth_;
  }
  if (update_depth_ == 0) {
    update_window_ = nullptr;
  }
  return update_depth_;
}

void GUISession::RestoreAttributes(ChangeList& list) {
  // Latest first, so that a key changed twice ends with the value it had before the first change.
  for (auto record = list.rbegin(); record != list.rend(); ++record) {
    if (!record->before || record->key == vel::key::kCustomMediaSizes) {
      continue;
    }
    if (record->key == vel::key::kQuicksetPool) {
      GAttribute* before = record->before.get();
      if (before->IsA() == GAttributeComposite::ClassId()) {
        delete pool_;
        pool_ = static_cast<GAttributeComposite*>(record->before.release());
      }
      continue;
    }
    if (settings_ != nullptr) {
      (void)settings_->ReplaceByKey(record->key, record->before.get());
    }
  }
}

void GUISession::RevertChanges() {
  ChangeList records = std::move(changes_);
  changes_.clear();
  RestoreAttributes(records);
  changed_keys_.clear();
  reverted_ = true;
}

void GUISession::OnPageMessage(HWND /*window*/,
                               UINT /*message*/,
                               WPARAM /*wparam*/,
                               LPARAM /*lparam*/) {
  // The sheet's dialog hook has already seen the message: the page procedure calls it before the
  // page's own handling.
  if (!started_) {
    started_ = true;
    Notify(1);
  }
}

std::int32_t GUISession::ReplaceSettings() {
  if (driver_ == nullptr) {
    return 0;
  }
  GAttributeComposite* fresh = driver_->CreateAttributeGroup();
  if (fresh == nullptr) {
    return 0;
  }
  GAttributeComposite* old = settings_;
  if (old != nullptr && ui_state_ != nullptr) {
    GBaseObject* moved = old->RemoveObject(ui_state_);
    ui_state_ = moved != nullptr && moved->IsA() == GState::ClassId() ? static_cast<GState*>(moved)
                                                                      : nullptr;
    if (moved != nullptr && ui_state_ == nullptr) {
      delete moved;
    }
  }
  if (ui_state_ == nullptr) {
    ui_state_ = new (std::nothrow) GState(vel::key::kUIState);
  }
  if (ui_state_ != nullptr) {
    fresh->Add(ui_state_);
  }
  settings_ = fresh;
  list_asked_ = false;
  // Every holder of the settings sees the new ones before the old ones go.
  if (owner_ != nullptr) {
    if (owner_->sheet != nullptr && owner_->sheet->settings == old) {
      owner_->sheet->settings = fresh;
    }
    owner_->settings = fresh;
  }
  delete old;
  return 1;
}

GUISession::ChangeRecord GUISession::MakeRecord(const GAttribute& attribute,
                                                const GAttributeList& keys) {
  ChangeRecord record;
  record.key = attribute.GetKey();
  record.keys = keys;
  auto* copy = static_cast<GBaseObject*>(attribute.Clone());
  record.before.reset(copy != nullptr ? copy->AsAttribute() : nullptr);
  return record;
}

void GUISession::AnnounceChange(const GAttribute& attribute, const GAttributeList& keys) {
  changes_.push_back(MakeRecord(attribute, keys));
  changed_keys_.push_back(attribute.GetKey());
  for (ChangeList& transaction : transactions_) {
    bool recorded = false;
    for (const ChangeRecord& record : transaction) {
      if (record.key == attribute.GetKey()) {
        recorded = true;
        break;
      }
    }
    if (!recorded) {
      transaction.push_back(MakeRecord(attribute, keys));
    }
  }
}

void GUISession::PushTransaction() {
  transactions_.emplace_back();
}

void GUISession::PopTransaction(std::int32_t restore) {
  if (transactions_.empty()) {
    return;
  }
  ChangeList top = std::move(transactions_.back());
  transactions_.pop_back();
  if (restore != 0) {
    RestoreAttributes(top);
  }
}

std::int32_t GUISession::UpdateFromPrinter() {
  // The printer's configuration is updated through the status agent; what it detected then goes
  // into the settings being edited, and the page refreshes every control after the message. A
  // failed update leaves the settings as they were.
  if (driver_ == nullptr || driver_->SaveToStore(1) == 0) {
    return 0;
  }
  (void)UI_CONFIGTOSETTINGS(owner_);
  SetPending(1);
  return 1;
}

std::uint32_t GUISession::GetAccessBits() const {
  return owner_ != nullptr ? owner_->permissions & 3U : 0U;
}

std::int32_t GUISession::GetMediaClass(std::uint16_t media_id) {
  if (owner_ == nullptr || owner_->printer == nullptr) {
    return 0;
  }
  const std::int32_t answer = owner_->printer->GetMediaClass(media_id);
  return answer >= 0 && answer <= 2 ? answer : 0;
}

bool GUISession::SameChange(const ChangeRecord& a, const ChangeRecord& b) const {
  return a.key == b.key && a.keys == b.keys;
}

GSettingsRef GUISession::GetSettings() {
  return GSettingsRef(settings_, this, 0);
}

GSettingsRef GUISession::GetConfiguration() {
  return GSettingsRef(configuration_, this, 1);
}

GSettingsRef GUISession::GetUIState() {
  return GSettingsRef(ui_state_, this, 0);
}

GAttributeComposite* GUISession::LoadQuicksetPool(GOSServices* services, GDeviceSession* session) {
  if (services == nullptr) {
    return nullptr;
  }
  RWCollectable* stored = services->LoadPrinterDataObject(session, kQuicksetPoolName);
  if (stored == nullptr) {
    return nullptr;
  }
  // Only a plain composite is a pool; anything else stored under the name counts as none.
  if (stored->IsA() != GAttributeComposite::ClassId()) {
    delete stored;
    return nullptr;
  }
  return static_cast<GAttributeComposite*>(stored);
}

GAttributeComposite* GUISession::GetQuicksetPool(std::int32_t* created) {
  std::int32_t made = 0;
  if (pool_ == nullptr) {
    pool_ = LoadQuicksetPool(GetOSServices(), driver_);
    if (pool_ != nullptr) {
      pool_as_loaded_.reset(pool_->DeepCopy());
    }
    if (pool_ == nullptr) {
      pool_ = new (std::nothrow) GAttributeComposite(vel::key::kQuicksetPool);
      made = 1;
    }
  }
  if (created != nullptr) {
    *created = made != 0 ? 0 : 1;
  }
  return pool_;
}

GBaseObject* GUISession::GetAttribute378() {
  if (settings_ == nullptr) {
    return nullptr;
  }
  if (GBaseObject* own = settings_->FindByKey(vel::key::kNamedJobOptions)) {
    return own;
  }
  // Settings whose record could not hold the list take the printer's (asked once per settings).
  auto* driver = dynamic_cast<GDriverObject*>(driver_);
  if (list_asked_ || driver == nullptr) {
    return nullptr;
  }
  list_asked_ = true;
  return driver->RestoreWatermarkList(settings_);
}

GBaseObject* GUISession::GetAttribute314() {
  return vel::FindSetting(settings_, vel::key::kOutputBinNames);
}

GBaseObject* GUISession::GetMediaNames() {
  return vel::FindSetting(settings_, vel::key::kMediaNames);
}

bool GUISession::HasChange(std::uint32_t key, const GAttributeList& keys) const {
  for (const ChangeRecord& record : changes_) {
    if (record.key == key && record.keys == keys) {
      return true;
    }
  }
  return false;
}

std::int32_t GUISession::MapFormToMedia(GDeviceSession::FormCallback callback, void* context) {
  return driver_ != nullptr ? driver_->MapFormToMedia(callback, context, settings_) : 0;
}

std::unique_ptr<GAttribute> GUISession::GetFormMedia(std::uint16_t media_id) {
  auto* object = dynamic_cast<GDriverObject*>(driver_);
  if (object == nullptr || media_id < vel::kFirstFormMediaId || media_id > vel::kLastFormMediaId) {
    return nullptr;
  }
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int32_t rotation = 0;
  GetSettingsResolution(&x, &y, &rotation);
  return std::unique_ptr<GAttribute>(object->GetMediaForId(media_id, x, y, rotation));
}

void GUISession::GetSettingsResolution(std::int16_t* x,
                                       std::int16_t* y,
                                       std::int32_t* rotation) const {
  const GSettingsRef settings(settings_, nullptr, 1);
  std::uint16_t value = 0;
  *rotation = settings.GetValue(vel::key::kOrientation, &value) != 0 ? value : 0;
  GSettingsRef group = settings;
  if (group.Descend(vel::key::kPageStartGroup) == 0) {
    *x = 0;
    *y = 0;
    return;
  }
  *x = static_cast<std::int16_t>(group.ValueOr(vel::key::kResolutionX, 0));
  *y = static_cast<std::int16_t>(group.ValueOr(vel::key::kResolutionY, 0));
}

RWWString GUISession::GetHelpFilePath() {
  RWWString file;
  if (driver_composite_ != nullptr) {
    const GBaseObject* found = driver_composite_->FindByKey(vel::key::kHelpFileName);
    if (found != nullptr && found->IsKindOf(GStringAttribute::ClassId())) {
      const RWCString& name = static_cast<const GStringAttribute*>(found)->GetValue();
      file = RWWString(name.Data(), name.Length());
    }
  }
  if (owner_ == nullptr || owner_->printer == nullptr) {
    return file;
  }
  RWWString module;
  owner_->printer->GetResourceModuleName(module);
  std::u16string path(module.Data(), module.Length());
  if (path.find(u'\\') == std::u16string::npos) {
    // A bare module name: the folder is the loaded module's.
    char16_t loaded[kModulePathCapacity] = {};
    HMODULE handle = GetModuleHandleW(path.c_str());
    const DWORD length =
        handle != nullptr ? GetModuleFileNameW(handle, loaded, kModulePathCapacity) : 0;
    path.assign(loaded, length < kModulePathCapacity ? length : 0);
  }
  const std::size_t slash = path.rfind(u'\\');
  if (slash == std::u16string::npos) {
    return file;
  }
  RWWString result(path.data(), slash + 1);
  result.Append(file);
  return result;
}

void GUISession::SnapshotToUIState(std::uint32_t key, std::uint32_t a, std::uint32_t b) {
  snapshot_a_ = a;
  snapshot_b_ = b;
  if (settings_ == nullptr || ui_state_ == nullptr) {
    return;
  }
  const GBaseObject* found = settings_->FindByKey(key);
  auto* snapshot = new (std::nothrow) GState(vel::key::kUIStateSnapshot);
  if (snapshot == nullptr) {
    return;
  }
  if (found != nullptr) {
    snapshot->Add(found->DeepCopy());
  }
  ui_state_->SetAttribute(snapshot);
}

void GUISession::AddUIStateItem(GAttribute* attribute) {
  if (ui_state_ != nullptr) {
    ui_state_->SetAttribute(attribute);
  } else {
    delete attribute;
  }
}

void GUISession::ApplyToUIState(const GAttribute& attribute) {
  if (ui_state_ != nullptr) {
    ui_state_->SetAttribute(attribute.DeepCopy());
  }
}

GBaseObject* GUISession::FindUIStateItem(std::uint32_t key) const {
  return vel::FindSetting(ui_state_, key);
}

void* GUISession::GetSharedRecord(std::uint32_t slot_key) const {
  const auto found = shared_records_.find(slot_key);
  return found != shared_records_.end() ? found->second : nullptr;
}

void GUISession::SetSharedRecord(std::uint32_t slot_key, void* record) {
  if (record != nullptr) {
    shared_records_[slot_key] = record;
  } else {
    shared_records_.erase(slot_key);
  }
  AddUIStateItem(new GValueAttribute(record != nullptr ? kSlotToken : 0, slot_key));
  AddUIStateItem(new GValueAttribute(0, slot_key + 1));
}
