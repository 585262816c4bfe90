// The Quick Sets group of every document tab (frame 1010, combo box 1011 with its edit field, push
// button 1012, Feature Tip 1013): named copies of the settings kept in the pool "QuicksetPool" of
// the printer's data. The view is GQuickSetsWrapper, the model GQuickSetsBinding.
//
// The configuration's template 375 names the captured keys (its values are the factory defaults);
// its list 431 holds the predefined sets (432 in an entry: the string id of its name). A set is a
// composite (key 0) of copies of the captured settings, its name (376) and, for a custom paper
// size (260 between 16384 and 17383), the paper's name (0x40000018). The settings' 376 names the
// current set; 377 is 1 while the settings differ from it or its name is being edited.
//
// The pool is restored data: members that are not composites or have no name are skipped, the
// first of two sets of one name is the one found, and only attributes the settings hold are
// applied.
//
// One binding record per sheet (the session's slot 0x4000005A): the use count, the pool limit
// (10), the sheet's custom papers (a GPaperSizeBinding) and the wrappers' shared state (mode,
// caption, names; made by the first wrapper, freed by the last). Every page's group therefore
// shows the same mode and caption.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "winnt40/GBinding.h"
#include "winnt40/GWrapper.h"

class GAttributeComposite;
class GBaseObject;

class GQuickSetsBinding : public GBinding {
 public:
  static constexpr std::uint16_t kPoolLimit = 10;
  // The wrappers' shared state.
  struct WrapperState {
    std::uint16_t mode = 0;
    std::uint16_t caption = 0;
    bool first_show = true;
    std::u16string edited;
    std::u16string factory_name;
    std::u16string new_name;
    std::int32_t uses = 0;
  };

  explicit GQuickSetsBinding(GUISession* session);
  ~GQuickSetsBinding() override;

  // The pool (loaded on first use; a new pool gets the predefined sets), or null.
  GAttributeComposite* Pool();
  // The set of that name (the first), or null.
  GAttributeComposite* FindSet(const std::u16string& name);
  std::vector<std::u16string> Names();

  void ApplyQuickSet(const std::u16string& name);
  // 1 stored, 0 refused (more sets than the limit).
  std::int32_t StoreQuickSet(const std::u16string& name);
  std::int32_t RemoveQuickSet(const std::u16string& name);
  std::int32_t RenameStoredSet(const std::u16string& name);
  std::int32_t MatchesQuickSet(const std::u16string& name);
  std::int32_t SettingsDifferFromCurrent();
  void RebuildFactoryDefaults(const std::u16string& name);
  // A copy of the settings' captured attributes (key 0), owned by the caller.
  std::unique_ptr<GAttributeComposite> Capture();

  std::u16string GetCurrentName();
  void SetCurrentName(const std::u16string& name);
  std::uint16_t GetEditing();
  void SetEditing(std::uint16_t value);
  bool PoolChanged();
  bool NameChanged();
  // True when the system-settings rule forbids changes of the pool (0x4000003D not 0).
  bool PoolLocked();

  // The wrappers' shared state: made on the first call of a wrapper (AddWrapper), freed when the
  // last wrapper goes (RemoveWrapper).
  WrapperState* AddWrapper();
  void RemoveWrapper();
  WrapperState* State();

 private:
  struct Shared;
  void AnnouncePool();
  // Captures the settings again into the set of that name, in its place in the pool.
  void RecaptureInPlace(const std::u16string& name);
  // Moves the factory-defaults set (rebuilt at the end of the pool when a sheet first shows the
  // group) behind a set stored after it, so that an unchanged pool keeps its order from sheet to
  // sheet.
  void KeepFactoryDefaultsLast(GAttributeComposite& pool);
  void FillPredefined(GAttributeComposite& pool);
  // The custom paper's name of a media id (empty when it is none or unknown), from the sheet's
  // custom-paper list.
  std::u16string CustomPaperName(std::uint16_t media_id);
  // True when the custom-paper list holds a paper of that name with that media id.
  bool HasCustomPaper(const std::u16string& name, std::uint16_t media_id);

  Shared* shared_ = nullptr;
};

class GQuickSetsWrapper : public GWrapper {
 public:
  GQuickSetsWrapper(const GItemEntry* table, GQuickSetsBinding* binding);
  ~GQuickSetsWrapper() override;

  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void InitControls() override;
  void Display(std::int32_t force) override;
  void Read() override {}
  void UpdateState() override;

  virtual std::int32_t SaveQuickSet();
  virtual std::int32_t DeleteQuickSet();
  virtual std::int32_t RenameQuickSet();
  virtual void FillList();
  virtual void SetButtonCaption(std::uint16_t id);
  virtual void EnterMode0();
  virtual void EnterMode1();
  virtual void EnterMode3();
  virtual void EnterMode4();
  virtual void EnterMode2();

  std::uint16_t Mode() const { return state_ != nullptr ? state_->mode : 0; }

 private:
  GQuickSetsBinding* Model() const { return static_cast<GQuickSetsBinding*>(Binding()); }
  void EnterMode(std::uint16_t mode, std::uint16_t editing, std::uint16_t caption);
  void DefaultToOk();
  // The name asked for with the prompt: false on Cancel.
  bool AskName(std::u16string* name);

  GQuickSetsBinding::WrapperState* state_ = nullptr;
};

class GPropertyPage;
namespace vel::pages {
// The Quick Sets group (1011 and 1012) on a page whose template has it.
void AddQuickSets(GPropertyPage& page, GUISession* session);
}  // namespace vel::pages
