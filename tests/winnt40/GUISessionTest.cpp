// The UI session: notification passes, change records, transactions, the Quick Sets pool, the
// help file, the driver object's answers and the one owner of the settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GOSServices.h"
#include "framework/core/GState.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "platform/spooler/PrinterStore.h"
#include "tests/winnt40/UiTestPrinter.h"
#include "winnt40/GSettingsRef.h"

namespace vel::test {
namespace {

using GUISessionTest = UiSessionTest;

// Tests the UI session that the fixture builds over a fake driver and driver session. A
// notification runs passes over the listening rules, in which a write made during one pass is
// delivered in the next, and it is cut off after a fixed number of passes. Between BeginUpdate and
// EndUpdate, writes are recorded with their old values so they can be reverted, and transactions
// nest. The Quick Sets pool is loaded from the printer's data and stored there only if a session
// opened it. The remaining tests check the help file's path, the driver answers passed through,
// replacing the settings, shared record tokens, snapshots and update depth.
ScriptedRule* AddRule(GUISession& session) {
  auto* rule = new ScriptedRule(&session);
  session.AddListener(rule);
  return rule;
}

// Searches the printer's data for a value with exactly this name.
bool HasPrinterData(const char16_t* name) {
  for (const auto& value : platform::spooler::DumpPrinterData(kUiPrinter)) {
    if (value.name == name) {
      return true;
    }
  }
  return false;
}

TEST_F(GUISessionTest, ForcedNotifyWithoutChangesRunsOnePassOverEveryRule) {
  ScriptedRule* first = AddRule(*session_);
  ScriptedRule* second = AddRule(*session_);
  // A forced notification runs one pass even with no changes, and every rule sees an empty change
  // list and a force of 1.
  session_->Notify(1);
  for (ScriptedRule* rule : {first, second}) {
    EXPECT_EQ(rule->resets, 1);
    ASSERT_EQ(rule->seen.size(), 1U);
    EXPECT_TRUE(rule->seen[0].empty());
    EXPECT_EQ(rule->forces[0], 1);
  }
  // Without force and without changes nothing runs.
  session_->Notify(0);
  EXPECT_EQ(first->resets, 1);
  EXPECT_EQ(first->seen.size(), 1U);
}

TEST_F(GUISessionTest, CascadesReachLaterPassesAndAreCutAfter101) {
  ScriptedRule* flipper = AddRule(*session_);
  ScriptedRule* watcher = AddRule(*session_);
  std::uint16_t next = 2;
  // Each pass writes a new value, so every pass leaves a change behind and the cascade never
  // settles before the cut.
  flipper->on_evaluate = [&](ScriptedRule& rule, const GAttributeList&) {
    (void)rule.Session()->GetSettings().SetValue(258, next++);
  };
  ASSERT_EQ(session_->GetSettings().SetValue(260, 23), 1);
  session_->Notify(0);
  EXPECT_EQ(flipper->resets, 1);
  // The flipper is evaluated in every pass up to the limit and reset only once.
  ASSERT_EQ(flipper->seen.size(), static_cast<std::size_t>(GUISession::kMaxNotifyPasses));
  EXPECT_EQ(flipper->seen[0], GAttributeList{260});
  // The watcher sees the flipper's change of the same pass only in the next one.
  EXPECT_EQ(watcher->seen[0], GAttributeList{260});
  EXPECT_EQ(watcher->seen[1], GAttributeList{258});
  // What the last pass changed is dropped with the cut.
  EXPECT_TRUE(session_->ChangedKeys().empty());
}

TEST_F(GUISessionTest, NotifyInsideNotifyReturnsAtOnce) {
  ScriptedRule* rule = AddRule(*session_);
  // The nested Notify finds a notification already running and returns without running a pass.
  rule->on_evaluate = [](ScriptedRule& self, const GAttributeList&) {
    (void)self.Session()->GetSettings().SetValue(253, 1);
    self.Session()->Notify(1);
  };
  session_->Notify(1);
  // The inner call ran nothing: the outer notification took the change into its second pass.
  EXPECT_EQ(rule->resets, 1);
  ASSERT_EQ(rule->seen.size(), 2U);
  EXPECT_EQ(rule->seen[1], GAttributeList{253});
  // Force is the first pass's alone: the cascade runs unforced.
  EXPECT_EQ(rule->forces, (std::vector<std::int32_t>{1, 0}));
}

TEST_F(GUISessionTest, AnnouncedWritesRecordTheOldValueOnce) {
  GSettingsRef settings = session_->GetSettings();
  session_->BeginUpdate(nullptr);
  // The write reports success, but an unchanged value records nothing.
  EXPECT_EQ(settings.SetValue(260, 1), 1);  // equal: nothing announced
  EXPECT_TRUE(session_->Changes().empty());
  EXPECT_EQ(settings.SetValue(260, 23), 1);
  ASSERT_EQ(session_->Changes().size(), 1U);
  // HasChange matches the key together with its key list, so a record with an empty list does not
  // match the list {1}.
  EXPECT_TRUE(session_->HasChange(260, {}));
  EXPECT_FALSE(session_->HasChange(260, {1}));
  EXPECT_TRUE(settings.HasChanged(260));
  EXPECT_FALSE(settings.HasChanged(253));
  // A new outer update forgets the records.
  (void)session_->EndUpdate();
  // Beginning a new outer update clears the records of the previous one.
  session_->BeginUpdate(nullptr);
  EXPECT_TRUE(session_->Changes().empty());
  (void)session_->EndUpdate();
}

TEST_F(GUISessionTest, SameChangeComparesKeyAndKeyList) {
  const auto record = [](std::uint32_t key, GAttributeList keys) {
    GUISession::ChangeRecord r;
    r.key = key;
    r.keys = std::move(keys);
    return r;
  };
  EXPECT_TRUE(session_->SameChange(record(249, {}), record(249, {})));
  EXPECT_TRUE(session_->SameChange(record(249, {322, 323}), record(249, {322, 323})));
  // Equal keys are not enough: the key lists must be equal too, so {322} differs from {322, 323}.
  EXPECT_FALSE(session_->SameChange(record(249, {322}), record(249, {322, 323})));
  EXPECT_FALSE(session_->SameChange(record(249, {322}), record(249, {323})));
  EXPECT_FALSE(session_->SameChange(record(249, {}), record(250, {})));
}

TEST_F(GUISessionTest, RevertChangesRestoresValuesExceptTheCustomSizeList) {
  GSettingsRef settings = session_->GetSettings();
  session_->BeginUpdate(nullptr);
  ASSERT_EQ(settings.SetValue(260, 23), 1);
  // The old value is recorded only on the first write, so reverting brings back 1 and not 23.
  ASSERT_EQ(settings.SetValue(260, 6), 1);
  ASSERT_EQ(settings.SetString(261, "Labels"), 1);
  // A recorded custom-size list stays as it is now.
  GBaseObject* sizes = settings_->FindByKey(vel::key::kCustomMediaSizes);
  session_->AnnounceChange(*sizes->AsAttribute(), {});
  static_cast<GAttributeComposite*>(sizes)->Add(new GValueAttribute(5, 77));
  session_->RevertChanges();
  EXPECT_EQ(settings.ValueOr(260, 0), 1);
  EXPECT_EQ(settings.GetString(261), RWCString("Plain"));
  EXPECT_EQ(settings_->FindByKey(vel::key::kCustomMediaSizes)->Count(), 1U);
  EXPECT_TRUE(session_->Changes().empty());
  EXPECT_TRUE(session_->ChangedKeys().empty());
  (void)session_->EndUpdate();
}

TEST_F(GUISessionTest, RevertedPoolRecordReplacesThePool) {
  std::int32_t created = -1;
  GAttributeComposite* pool = session_->GetQuicksetPool(&created);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(created, 0);
  session_->BeginUpdate(nullptr);
  // Announcing the pool records a copy before Set 1 is added.
  session_->AnnounceChange(*pool, {});
  pool->Add(new GStringAttribute("Set 1", 376));
  // The revert puts the recorded copy in place as the pool, so the next open reports an existing
  // pool (created is 1) that is still empty.
  session_->RevertChanges();
  GAttributeComposite* restored = session_->GetQuicksetPool(&created);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(restored->Count(), 0U);
  EXPECT_EQ(restored->GetKey(), vel::key::kQuicksetPool);
  (void)session_->EndUpdate();
}

TEST_F(GUISessionTest, NestedTransactionsRestoreTheValuesBeforeEach) {
  GSettingsRef settings = session_->GetSettings();
  session_->PushTransaction();
  ASSERT_EQ(settings.SetValue(260, 23), 1);
  session_->PushTransaction();
  ASSERT_EQ(settings.SetValue(260, 6), 1);
  ASSERT_EQ(settings.SetValue(253, 1), 1);
  // Popping with 1 rolls back only the inner transaction, which brings 260 back to 23 and 253 back
  // to 0.
  session_->PopTransaction(1);
  EXPECT_EQ(settings.ValueOr(260, 0), 23);
  EXPECT_EQ(settings.ValueOr(253, 9), 0);
  ASSERT_EQ(settings.SetValue(258, 19), 1);
  // Popping with 0 keeps the outer transaction's write to 258.
  session_->PopTransaction(0);  // kept
  EXPECT_EQ(settings.ValueOr(258, 0), 19);
  // A pop without a transaction does nothing.
  session_->PopTransaction(1);
  EXPECT_EQ(settings.ValueOr(258, 0), 19);
}

TEST_F(GUISessionTest, PoolIsStoredOnlyWhenItWasOpened) {
  // Destroying a session that never opened the pool stores nothing.
  session_.reset();
  EXPECT_FALSE(HasPrinterData(u"QuicksetPool"));
  MakeSession();
  std::int32_t created = -1;
  GAttributeComposite* pool = session_->GetQuicksetPool(&created);
  ASSERT_NE(pool, nullptr);
  pool->Add(new GStringAttribute("Mine", 376));
  session_.reset();
  EXPECT_TRUE(HasPrinterData(u"QuicksetPool"));
  // The next sheet finds the stored pool.
  MakeSession();
  pool = session_->GetQuicksetPool(&created);
  EXPECT_EQ(created, 1);
  ASSERT_EQ(pool->Count(), 1U);
}

// The serial numbers of a pool's objects are the process-wide counter's when they were made; the
// stored pool numbers them in order, so equal pools made at any time are stored as equal bytes.
TEST_F(GUISessionTest, EqualPoolsAreStoredAsEqualBytes) {
  // Creating objects_before objects first moves the serial counter, so the pool objects made later
  // get other numbers.
  const auto stored_bytes = [this](int objects_before) {
    std::vector<std::unique_ptr<GValueAttribute>> counted;
    for (int i = 0; i < objects_before; ++i) {
      counted.push_back(std::make_unique<GValueAttribute>(0, 0));
    }
    // An object of another class stands for no pool: a new one is made.
    GStringAttribute foreign("not a pool", vel::key::kQuicksetPool);
    // Overwriting the stored pool with an object of another class makes each run start from a new
    // pool.
    EXPECT_EQ(GetOSServices()->StorePrinterDataObject(&driver_session_, u"QuicksetPool", &foreign),
              1);
    MakeSession();
    std::int32_t created = -1;
    GAttributeComposite* pool = session_->GetQuicksetPool(&created);
    EXPECT_EQ(created, 0);
    auto* set = new GAttributeComposite(0);
    set->Add(new GValueAttribute(2, 253));
    set->Add(new GStringAttribute("Mine", 376));
    pool->Add(set);
    session_.reset();
    std::vector<BYTE> bytes;
    for (const auto& value : platform::spooler::DumpPrinterData(kUiPrinter)) {
      // The prefix match gathers the count value and every chunk value that goes with it.
      if (value.name.rfind(u"QuicksetPool", 0) == 0) {
        bytes.insert(bytes.end(), value.bytes.begin(), value.bytes.end());
      }
    }
    return bytes;
  };
  const std::vector<BYTE> first = stored_bytes(0);
  EXPECT_FALSE(first.empty());
  // A run with 100 extra objects stores the same bytes as a run with none.
  EXPECT_EQ(stored_bytes(100), first);
}

TEST_F(GUISessionTest, StoredObjectOfAnotherClassCountsAsNoPool) {
  GStringAttribute foreign("not a pool", vel::key::kQuicksetPool);
  ASSERT_EQ(GetOSServices()->StorePrinterDataObject(&driver_session_, u"QuicksetPool", &foreign),
            1);
  std::int32_t created = -1;
  GAttributeComposite* pool = session_->GetQuicksetPool(&created);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(created, 0);
  // An object of another class is not taken as a pool; a new, empty composite is made in its
  // place.
  EXPECT_EQ(pool->IsA(), GAttributeComposite::ClassId());
  EXPECT_EQ(pool->Count(), 0U);
}

TEST_F(GUISessionTest, HelpFileLiesInTheResourceModulesFolder) {
  EXPECT_EQ(std::u16string(session_->GetHelpFilePath().Data()),
            u"C:\\WINNT\\System32\\spool\\drivers\\w32x86\\2\\velhelp.hlp");
  // A bare name: the folder of the loaded module.
  driver_.resource_module = u"velres.dll";
  // A bare module name gets the folder of the module already loaded, so the path does not change.
  EXPECT_EQ(std::u16string(session_->GetHelpFilePath().Data()),
            u"C:\\WINNT\\System32\\spool\\drivers\\w32x86\\2\\velhelp.hlp");
  driver_.resource_module = u"elsewhere.dll";
  // No folder can be found for elsewhere.dll, so only the file name is returned.
  EXPECT_EQ(std::u16string(session_->GetHelpFilePath().Data()), u"velhelp.hlp");
}

TEST_F(GUISessionTest, MediaClassAndFormWalkReachTheDriverObject) {
  driver_.media_classes = {{16384, 2}, {1, 1}, {17000, 7}};
  EXPECT_EQ(session_->GetMediaClass(16384), 2);
  EXPECT_EQ(session_->GetMediaClass(1), 1);
  EXPECT_EQ(session_->GetMediaClass(17000), 0);  // not a class
  EXPECT_EQ(session_->GetMediaClass(99), 0);
  // Every query is passed to the driver object in order, including the ones answered with 0.
  EXPECT_EQ(driver_.media_class_queries, (std::vector<std::uint16_t>{16384, 1, 17000, 99}));

  driver_session_.forms = {u"Letter", u"My Form", u"A4"};
  std::vector<std::u16string> seen;
  const auto callback = [](const RWWString& name, void* context) -> std::int32_t {
    auto* list = static_cast<std::vector<std::u16string>*>(context);
    list->emplace_back(name.Data());
    return list->size() < 2 ? 1 : 0;
  };
  // The callback returns 0 after the second name, which ends the walk; MapFormToMedia still
  // returns 1.
  EXPECT_EQ(session_->MapFormToMedia(callback, &seen), 1);
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"Letter", u"My Form"}));
  // The driver session receives the session's settings for the mapping.
  EXPECT_EQ(driver_session_.mapped_settings, settings_);
}

TEST_F(GUISessionTest, AccessBitsAreTheOwnersLowTwoBits) {
  data_.permissions = 0x7;
  // Only the low two bits are kept: 0x7 gives 3 and 0x4 gives 0.
  EXPECT_EQ(session_->GetAccessBits(), 3U);
  data_.permissions = 0x4;
  EXPECT_EQ(session_->GetAccessBits(), 0U);
}

TEST_F(GUISessionTest, ReplaceSettingsDuringAnUpdateLeavesNoStaleOwner) {
  GSettingsRef ui_state = session_->GetUIState();
  ASSERT_EQ(ui_state.SetValue(0x4000001C, 1), 1);
  session_->BeginUpdate(nullptr);
  ASSERT_EQ(session_->GetSettings().SetValue(260, 23), 1);
  // The settings are replaced while an update is open and a change to 260 is recorded.
  ASSERT_EQ(session_->ReplaceSettings(), 1);
  // Both holders see the new settings; the old ones are gone (the sanitizers watch the rest).
  EXPECT_EQ(data_.settings, session_->Settings());
  EXPECT_EQ(sheet_.settings, session_->Settings());
  EXPECT_NE(session_->Settings(), nullptr);
  // The UI state came along; the new settings answer.
  EXPECT_EQ(session_->GetUIState().ValueOr(0x4000001C, 0), 1);
  EXPECT_EQ(session_->Settings()->FindByKey(vel::key::kUIState),
            static_cast<GBaseObject*>(session_->UIState()));
  // The new group comes from the driver session, so 260 has its default 1 and not the 23 written
  // before.
  EXPECT_EQ(session_->GetSettings().ValueOr(260, 0), 1);
  // Undoing the update writes into the new settings.
  ASSERT_EQ(session_->GetSettings().SetValue(260, 6), 1);
  ASSERT_EQ(session_->GetSettings().ValueOr(260, 0), 6);
  session_->RevertChanges();
  EXPECT_EQ(session_->GetSettings().ValueOr(260, 0), 1);
  (void)session_->EndUpdate();
  // The session replaced the group the fixture pointed at, so that pointer is cleared.
  settings_ = nullptr;
}

TEST_F(GUISessionTest, RefusedNewSettingsLeaveTheOldOnes) {
  driver_session_.refuse_settings = true;
  // If the driver session refuses to supply settings, the call returns 0 and both holders keep the
  // old group.
  EXPECT_EQ(session_->ReplaceSettings(), 0);
  EXPECT_EQ(session_->Settings(), settings_);
  EXPECT_EQ(data_.settings, settings_);
}

TEST_F(GUISessionTest, SharedRecordSlotsHoldATokenNotAnAddress) {
  int record = 0;
  GSettingsRef ui_state = session_->GetUIState();
  EXPECT_EQ(session_->GetSharedRecord(vel::key::kQuickSetsRecordSlot), nullptr);
  session_->SetSharedRecord(vel::key::kQuickSetsRecordSlot, &record);
  EXPECT_EQ(session_->GetSharedRecord(vel::key::kQuickSetsRecordSlot), &record);
  // The UI state holds a token, 1, in the slot key and 0 in the high key, never the record's
  // address.
  EXPECT_EQ(ui_state.ValueOr(vel::key::kQuickSetsRecordSlot, 0), 1);
  EXPECT_EQ(ui_state.ValueOr(vel::key::kQuickSetsRecordSlotHigh, 9), 0);
  EXPECT_EQ(session_->GetSharedRecord(vel::key::kWatermarkRecordSlot), nullptr);
  session_->SetSharedRecord(vel::key::kQuickSetsRecordSlot, nullptr);
  EXPECT_EQ(session_->GetSharedRecord(vel::key::kQuickSetsRecordSlot), nullptr);
  // Clearing the slot sets the token back to 0.
  EXPECT_EQ(ui_state.ValueOr(vel::key::kQuickSetsRecordSlot, 9), 0);
}

TEST_F(GUISessionTest, SnapshotsReplaceEachOtherAndKeepTheirTwoValues) {
  EXPECT_EQ(session_->GetSnapshotValueA(), 0U);
  EXPECT_EQ(session_->GetSnapshotValueB(), 0U);
  // The first snapshot, of 261, is replaced by the second call.
  session_->SnapshotToUIState(261, 3, 0x40000018);
  ASSERT_EQ(session_->GetSettings().SetString(261, "Labels"), 1);
  session_->SnapshotToUIState(260, 7, 9);
  // The two values come from the latest snapshot call, 7 and 9.
  EXPECT_EQ(session_->GetSnapshotValueA(), 7U);
  EXPECT_EQ(session_->GetSnapshotValueB(), 9U);
  GSettingsRef snapshot = session_->GetUIState();
  ASSERT_EQ(snapshot.Descend(vel::key::kUIStateSnapshot), 1);
  EXPECT_EQ(snapshot.Composite()->Count(), 1U);  // the second snapshot alone
  // The snapshot holds a copy of 260, which is 1 at the time of the second call.
  EXPECT_EQ(snapshot.ValueOr(260, 0), 1);
  // A copy: changing the setting leaves the snapshot as it was.
  ASSERT_EQ(session_->GetSettings().SetValue(260, 23), 1);
  EXPECT_EQ(snapshot.ValueOr(260, 0), 1);
  // The UI state still has a single child, so a new snapshot replaces the old one instead of
  // adding another.
  EXPECT_EQ(session_->UIState()->Count(), 1U);
}

TEST_F(GUISessionTest, FirstPageMessageNotifiesOnce) {
  ScriptedRule* rule = AddRule(*session_);
  // Of the two page messages, only one starts a notification: the rule is reset once and sees one
  // pass.
  session_->OnPageMessage(nullptr, 0x0110, 0, 0);
  session_->OnPageMessage(nullptr, 0x0111, 0, 0);
  EXPECT_EQ(rule->resets, 1);
  EXPECT_EQ(rule->seen.size(), 1U);
}

TEST_F(GUISessionTest, UpdateWindowAndPendingFollowTheUpdateDepth) {
  auto* const page = reinterpret_cast<HWND>(0x1234);
  session_->BeginUpdate(page);
  // The inner BeginUpdate passes no window, and the outer update's window stays in place.
  session_->BeginUpdate(nullptr);
  EXPECT_EQ(session_->GetUpdateWindow(), page);
  session_->SetPending(1);
  // Pending is not reported while the inner update is open.
  EXPECT_EQ(session_->GetPendingIfOuter(), 0);
  // Ending the inner update returns 1 and leaves the outer one, where pending now shows.
  EXPECT_EQ(session_->EndUpdate(), 1);
  EXPECT_EQ(session_->GetPendingIfOuter(), 1);
  // Ending the outer update returns 0 and clears the window, and an unmatched end also returns 0.
  EXPECT_EQ(session_->EndUpdate(), 0);
  EXPECT_EQ(session_->GetUpdateWindow(), nullptr);
  EXPECT_EQ(session_->EndUpdate(), 0);
}

// Writes the Quick Sets seeds of fuzz_printer_data_object (fuzz/corpus/fuzz_printer_data_object)
// when VEL_WRITE_PRINTER_DATA_SEEDS names a folder: a stored pool and an object of another class,
// each as the chunk count and the chunks that the fuzz target's input holds.
TEST_F(GUISessionTest, WritesQuicksetPoolSeedsWhenAsked) {
  const char* folder = std::getenv("VEL_WRITE_PRINTER_DATA_SEEDS");
  // Without the folder variable the test is skipped and writes nothing.
  if (folder == nullptr) {
    GTEST_SKIP() << "VEL_WRITE_PRINTER_DATA_SEEDS is not set";
  }
  GAttributeComposite pool(vel::key::kQuicksetPool);
  auto* set = new GAttributeComposite(0);
  set->Add(new GStringAttribute("Two-Sided", 376));
  set->Add(new GValueAttribute(1, 253));
  set->Add(new GValueAttribute(23, 260));
  pool.Add(set);
  GStringAttribute foreign("not a pool", vel::key::kQuicksetPool);
  const struct {
    const char* name;
    const RWCollectable* object;
  } seeds[] = {{"quickset_pool", &pool}, {"quickset_pool_foreign", &foreign}};
  for (const auto& seed : seeds) {
    ASSERT_EQ(
        GetOSServices()->StorePrinterDataObject(&driver_session_, u"QuicksetPool", seed.object), 1);
    platform::spooler::PrinterDataValue count;
    ASSERT_EQ(platform::spooler::GetPrinterDataValue(kUiPrinter, u"QuicksetPool", &count), 0U);
    std::string bytes(count.bytes.begin(), count.bytes.end());
    // The count value starts with a 16-bit little-endian chunk count.
    const std::uint32_t chunks = count.bytes[0] | count.bytes[1] << 8;
    // Chunk names use one decimal digit, so the count must stay below 10.
    ASSERT_LT(chunks, 10U);
    for (std::uint32_t i = 0; i < chunks; ++i) {
      platform::spooler::PrinterDataValue chunk;
      const std::u16string name =
          u"QuicksetPool:" + std::u16string(1, static_cast<char16_t>(u'0' + i));
      ASSERT_EQ(platform::spooler::GetPrinterDataValue(kUiPrinter, name, &chunk), 0U);
      // Each chunk is written after a one-byte length, as the fuzz target's input expects.
      bytes.push_back(static_cast<char>(chunk.bytes.size()));
      bytes.append(chunk.bytes.begin(), chunk.bytes.end());
    }
    std::ofstream(std::string(folder) + "/" + seed.name, std::ios::binary) << bytes;
  }
}

}  // namespace
}  // namespace vel::test
