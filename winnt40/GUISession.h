// GUISession: the context that every page, control, binding and rule of one property sheet shares.
// It holds the printer configuration (read only), the settings being edited with the UI-state
// group (283) inside them, the change listeners (the option-conflict rules), the record of the
// changes of the current update, and the Quick Sets pool.
//
// Every write through a GSettingsRef announces the attribute as it was (AnnounceChange); Notify
// then hands the changed keys to every rule, pass after pass while the rules change settings
// themselves, at most 101 passes. A notification started inside a notification returns at once.
//
// The settings have one owner, the sheet's GUIData (and its sheet record, when it has one):
// ReplaceSettings points both at the new settings before the old ones go.
//
// Records that the pages of a sheet share (the Quick Sets binding record, the watermark editing
// record) are kept in slots of the session, never as addresses in the settings: a slot is named
// by the first of its two UI-state keys, and while it holds a record that key holds a small
// non-zero token (0 when empty).
//
// One sheet's session is used by that sheet's dialog thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/core/GDeviceSession.h"
#include "platform/PlatformTypes.h"
#include "rw/RWWString.h"
#include "winnt40/GAttributeList.h"

class GAttribute;
class GAttributeComposite;
class GBaseObject;
class GDeviceSession;
class GOSServices;
class GRule;
class GSettingsRef;
class GState;
struct GUIData;

namespace vel::key {
// UI state: 1 once the sheet added, changed or removed a watermark of the list.
inline constexpr std::uint32_t kWatermarkListEdited = 0x40000060;
}  // namespace vel::key

class GUISession {
 public:
  // One announced change: the attribute as it was before (owned) and, for a group, the keys
  // changed inside it.
  struct ChangeRecord {
    std::uint32_t key = 0;
    std::unique_ptr<GAttribute> before;
    GAttributeList keys;
  };
  using ChangeList = std::vector<ChangeRecord>;

  // Passes of one notification at most.
  static constexpr int kMaxNotifyPasses = 101;

  // Takes the settings and the configuration from the owner and adds the UI-state group to the
  // settings (an existing one is kept). The driver object's session (printer data, forms, new
  // settings) is `driver`, or by default the owner's printer's driver object.
  explicit GUISession(GUIData* owner, GDeviceSession* driver = nullptr);
  GUISession(const GUISession&) = delete;
  GUISession& operator=(const GUISession&) = delete;
  // Deletes the rules and the records; a Quick Sets pool in use is stored back as "QuicksetPool"
  // in the printer's data (its objects numbered 1, 2, 3... in walk order, so that equal pools are
  // stored as equal bytes) and freed. A pool that still equals the one loaded is not written: a
  // sheet that changed no set leaves the printer's data as it was.
  virtual ~GUISession();

  // Runs the change notification; force runs the first pass even without changed keys and with
  // every check of every rule (the later passes get force 0).
  virtual void Notify(std::int32_t force);
  // The session takes the rule over (null is kept and skipped).
  virtual void AddListener(GRule* rule);
  virtual void BeginUpdate(HWND window);
  virtual std::uint16_t EndUpdate();
  // Writes each recorded attribute back into the settings, except list 276; a recorded pool
  // becomes the session's pool (the current one is freed). The records' attributes are taken.
  virtual void RestoreAttributes(ChangeList& list);
  // Undoes every change since the records were last cleared and empties them. The update is then
  // marked as reverted (see Reverted).
  virtual void RevertChanges();
  // Called by every page for every message after its own handling: the first call runs Notify(1).
  virtual void OnPageMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // New settings from the driver object in place of the current ones; the UI-state group moves
  // over. 1, or 0 when no settings could be made (nothing changes then).
  virtual std::int32_t ReplaceSettings();
  // Records the attribute as it is now, before the caller replaces it.
  virtual void AnnounceChange(const GAttribute& attribute, const GAttributeList& keys);
  virtual void SetPending(std::int32_t value) { pending_ = value; }
  virtual void PushTransaction();
  // Pops the innermost transaction; with restore 1 its recorded values are written back.
  virtual void PopTransaction(std::int32_t restore);
  // The automatic configuration: the printer's configuration updated through the status agent
  // (the driver object's store with 1), then what was detected taken into the settings
  // (UI_CONFIGTOSETTINGS) and every control refreshed after the current message (pending 1).
  // 1, or 0 when the update failed (the settings stay as they were).
  virtual std::int32_t UpdateFromPrinter();
  // The owner's two access bits: bit 0 set means the settings may not be changed.
  virtual std::uint32_t GetAccessBits() const;
  // The two values given with the last SnapshotToUIState (0 before any).
  virtual std::uint32_t GetSnapshotValueA() const { return snapshot_a_; }
  virtual std::uint32_t GetSnapshotValueB() const { return snapshot_b_; }
  virtual HWND GetUpdateWindow() const { return update_window_; }
  // The pending value, but 0 inside a nested update.
  virtual std::int32_t GetPendingIfOuter() const { return update_depth_ > 1 ? 0 : pending_; }
  // 0, 1 or 2 from the driver object (any other answer reads 0).
  virtual std::int32_t GetMediaClass(std::uint16_t media_id);
  virtual bool SameChange(const ChangeRecord& a, const ChangeRecord& b) const;

  GSettingsRef GetSettings();
  GSettingsRef GetConfiguration();
  GSettingsRef GetUIState();
  // The pool, loaded on the first call (`created` 0 when it had to be made empty, else 1). Null
  // only when memory is short.
  GAttributeComposite* GetQuicksetPool(std::int32_t* created);
  // The watermark list of the settings; settings without one take the printer's (the driver
  // object's RestoreWatermarkList, asked once). Null when neither has one.
  GBaseObject* GetAttribute378();
  GBaseObject* GetAttribute314();
  GBaseObject* GetMediaNames();
  // True when a change record for the key holds an equal key list.
  bool HasChange(std::uint32_t key, const GAttributeList& keys) const;
  // The driver object's form walk with these settings.
  std::int32_t MapFormToMedia(GDeviceSession::FormCallback callback, void* context);
  // The medium of a custom paper (media id 16384 + the form's position) at the settings'
  // resolution and orientation: a copy of the pool's medium of the form's size, else a custom
  // size of the form; owned by the caller, null without a driver object or such a form.
  std::unique_ptr<GAttribute> GetFormMedia(std::uint16_t media_id);
  // The settings' resolution (322 and 323 of group 249; 0 when missing) and orientation (265; 0
  // when missing).
  void GetSettingsResolution(std::int16_t* x, std::int16_t* y, std::int32_t* rotation) const;
  // The help file (attribute 374) in the resource module's folder: the folder of the name that the
  // driver object gives, or of the loaded module of that name when it is a bare name; without a
  // folder the file name alone.
  RWWString GetHelpFilePath();
  // A copy of the settings' attribute `key` stored in the UI state under 0x40000017 in place of
  // the previous one; `a` and `b` are kept beside it for the page that reads the snapshot back
  // (GetSnapshotValueA, GetSnapshotValueB).
  void SnapshotToUIState(std::uint32_t key, std::uint32_t a, std::uint32_t b);
  // Adds the attribute to the UI-state group (which takes it over; one of the same key goes).
  void AddUIStateItem(GAttribute* attribute);
  // Writes a copy of the attribute into the UI-state group in place of one of the same key.
  void ApplyToUIState(const GAttribute& attribute);
  GBaseObject* FindUIStateItem(std::uint32_t key) const;

  // The shared per-sheet record of a slot (null when empty); setting null empties it.
  void* GetSharedRecord(std::uint32_t slot_key) const;
  void SetSharedRecord(std::uint32_t slot_key, void* record);

  GUIData* GetOwner() const { return owner_; }
  GAttributeComposite* Settings() const { return settings_; }
  GBaseObject* Configuration() const { return configuration_; }
  GState* UIState() const { return ui_state_; }
  const ChangeList& Changes() const { return changes_; }
  // The rules in their registration order.
  const std::vector<std::unique_ptr<GRule>>& Listeners() const { return listeners_; }
  const GAttributeList& ChangedKeys() const { return changed_keys_; }
  std::uint16_t UpdateDepth() const { return update_depth_; }
  // True when the current update (since the outermost BeginUpdate) undid changes: the undone keys
  // have no change records left, so the controls that showed the changes must be redrawn in full.
  bool Reverted() const { return reverted_; }
  std::int32_t GetPending() const { return pending_; }
  // Loads the pool stored under "QuicksetPool" for the session: a composite of the pool's class,
  // or null (another stored class counts as none and is deleted).
  static GAttributeComposite* LoadQuicksetPool(GOSServices* services, GDeviceSession* session);
  GDeviceSession* DriverSession() const { return driver_; }

 private:
  static ChangeRecord MakeRecord(const GAttribute& attribute, const GAttributeList& keys);

  GBaseObject* driver_composite_ = nullptr;
  GAttributeComposite* settings_ = nullptr;
  GBaseObject* configuration_ = nullptr;
  GAttributeComposite* pool_ = nullptr;
  // A copy of the pool as it was loaded from the printer's data (null for a pool made here): a
  // pool that still equals it is not stored again.
  std::unique_ptr<GBaseObject> pool_as_loaded_;
  GUIData* owner_ = nullptr;
  GDeviceSession* driver_ = nullptr;
  std::vector<std::unique_ptr<GRule>> listeners_;
  ChangeList changes_;
  GAttributeList changed_keys_;
  std::vector<ChangeList> transactions_;
  std::uint16_t update_depth_ = 0;
  bool started_ = false;
  bool notifying_ = false;
  bool reverted_ = false;
  // The printer's watermark list was asked for these settings.
  bool list_asked_ = false;
  std::int32_t pending_ = 0;
  HWND update_window_ = nullptr;
  GState* ui_state_ = nullptr;
  std::map<std::uint32_t, void*> shared_records_;
  std::uint32_t snapshot_a_ = 0;
  std::uint32_t snapshot_b_ = 0;
};
