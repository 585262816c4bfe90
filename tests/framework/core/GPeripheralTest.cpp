// The stage of the output chain: dispatch through ProcessCommand, error commands, expansion of
// command lists, state merging and replay, the take-out rule of its states, the channel it
// forgets, counted command references and the stored listener list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GEnumAttribute.h"
#include "framework/core/GMedia.h"
#include "framework/core/GPeripheralComposite.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GState.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GTray.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/core/GValueAttribute.h"
#include "framework/pipeline/GCommandComposite.h"
#include "framework/pipeline/GCommandRef.h"
#include "framework/pipeline/GDocumentCommand.h"
#include "framework/pipeline/GErrorCommand.h"
#include "framework/pipeline/GJobAbort.h"
#include "framework/pipeline/GMarkerCommands.h"
#include "framework/pipeline/GPageCommand.h"
#include "framework/pipeline/GPassThroughCommand.h"
#include "tests/support/FwOutputSinks.h"
#include "tests/support/FwPersistHarness.h"
#include "tests/support/FwTestObjects.h"
#include "tests/support/FwTestPeripheral.h"

namespace {

namespace classid = vel::classid;
using vel::test::Carrier;
using Names = std::vector<std::string>;

// A command held by the test the way the device session holds what it sends and gets back.
struct Sent {
  // Keeps a counted reference to the command sent and another to the answer, so both stay alive as
  // long as the Sent value.
  GCommandRef sent;
  GCommandRef answer;
};

// Wraps the command in a reference before ProcessCommand runs, so a stage that replaces it cannot
// let it be deleted while the test still checks it. The answer is either the same command or its
// replacement.
Sent Send(GPeripheral& stage, GCommand* command) {
  Sent result{GCommandRef(command), GCommandRef()};
  result.answer = GCommandRef(stage.ProcessCommand(command));
  return result;
}

// An attribute that answers the transform's class id, so the graphics group treats it as the
// transform; it reports itself through the transform's handler.
class TestTransform : public GValueAttribute {
 public:
  // A value attribute with value 0 under `key`; only its class id and handler differ from a plain
  // value attribute.
  explicit TestTransform(std::uint32_t key) : GValueAttribute(0, key) {}
  RWClassID IsA() const override { return classid::kGTransformAttribute; }
  // Clone keeps the class, so copies placed into states still count as transforms.
  RWCollectable* Clone() const override { return new TestTransform(*this); }
  std::uint16_t Accept(GTypedHandlers& handlers) override {
    return handlers.HandleTransformAttribute(*reinterpret_cast<GTransformAttribute*>(this));
  }
};

// A stage that can be given a channel.
class ChannelStage : public FwTestPeripheral {
 public:
  using GPeripheral::SetOutputChannel;
};

class GPeripheralTest : public ::testing::Test {
 protected:
  // Registers the framework test classes before each test.
  void SetUp() override { RegisterFrameworkTestClasses(); }
};

// Registers persistence samples of FwTestPeripheral: a default stage and a named one carrying page
// state, configuration, a cached graphics group and add-on settings.
FW_PERSIST_SAMPLES(FwTestPeripheral::kClassId,
                   {{"test stage default", [] { return new FwTestPeripheral; }},
                    {"test stage named, with states and add-on settings", [] {
                       auto* page = new GState;
                       page->Add(new GValueAttribute(3, 40));
                       auto* configuration = new GConfiguration;
                       configuration->Add(new GStringAttribute("tray", 41));
                       auto* stage = new FwTestPeripheral("stage", 7);
                       stage->SetPageState(page);
                       stage->SetConfiguration(configuration);
                       // Reset rebuilds the job state from the page state, as
                       // ResetRebuildsTheJobStateFromThePageStateAndEnables shows. InitStates then
                       // caches a graphics group inside that new job state.
                       stage->Reset();
                       (void)stage->InitStates(vel::key::kGraphicsGroup);
                       // The same list key, kind and mode a chain uses to install add-ons, so the
                       // stored form carries add-on settings.
                       stage->SetAddOnSettings(380, GPeripheral::kAddOnPJL,
                                               GPeripheral::kLoadOnce);
                       // The document state and the enabled flag are not stored.
                       return stage;
                     }}});

TEST_F(GPeripheralTest, EachCommandClassReachesItsOneHandler) {
  struct Case {
    GCommand* command;
    const char* handler;
  };
  // Each command is built here and handed to Send's reference; every one is sent, so each ends up
  // owned by a reference.
  const Case cases[] = {
      {new GDocumentStart(u"job", u"printer", nullptr, 0), "HandleDocumentStart"},
      {new GDocumentEnd, "HandleDocumentEnd"},
      {new GPageStart(nullptr, 0), "HandlePageStart"},
      {new GPageEnd(nullptr, 0), "HandlePageEnd"},
      {new GJobAbort, "HandleJobAbort"},
      {new GPassThroughCommand, "HandlePassThroughCommand"},
  };
  for (const Case& c : cases) {
    FwTestPeripheral stage;
    const Sent sent = Send(stage, c.command);
    EXPECT_EQ(stage.Names(), Names{c.handler}) << c.handler;
    // On success a stage answers with the very command it was given.
    EXPECT_EQ(sent.answer.Get(), c.command) << c.handler;
    ASSERT_EQ(stage.Calls().size(), 1u);
    // The handler received the command object itself.
    EXPECT_EQ(stage.Calls()[0].object, c.command);
  }
}

TEST_F(GPeripheralTest, EachAttributeClassOfABundleReachesItsOneHandler) {
  struct Case {
    GAttribute* attribute;
    const char* handler;
  };
  const Case cases[] = {
      {new GValueAttribute(1, 50), "HandleValueAttribute"},
      {new GStringAttribute("text", 51), "HandleStringAttribute"},
      {new GRangeAttribute(0, 10, 1, 5, 52), "HandleRangeAttribute"},
      {new GEnumAttribute(53), "HandleEnumAttribute"},
      {new GMedia, "HandleMedia"},
      {new GTray("Tray 1", 1, 54), "HandleTray"},
  };
  for (const Case& c : cases) {
    FwTestPeripheral stage;
    // The bundle is keyed as the graphics group and given to the null command, which then owns it.
    auto* bundle = new GState(vel::key::kGraphicsGroup);
    bundle->Add(c.attribute);
    const Sent sent = Send(stage, new GNullCommand(bundle, 0));
    EXPECT_EQ(stage.Names(), Names{c.handler}) << c.handler;
    ASSERT_EQ(stage.Calls().size(), 1u);
    // The handler receives the attribute in the bundle itself, not a copy of it.
    EXPECT_EQ(stage.Calls()[0].object, c.attribute);
  }
}

TEST_F(GPeripheralTest, AFailingHandlerTurnsTheCommandIntoAnErrorCommand) {
  FwTestPeripheral stage;
  // A non-zero status from this handler makes the stage answer an error command with that status.
  stage.SetStatus("HandlePageStart", 601);
  auto* page_start = new GPageStart(nullptr, 0);
  const Sent sent = Send(stage, page_start);
  ASSERT_NE(sent.answer.Get(), nullptr);
  ASSERT_EQ(sent.answer->IsA(), classid::kGErrorCommand);
  const auto* error = static_cast<GErrorCommand*>(sent.answer.Get());
  EXPECT_EQ(error->GetStatus(), 601);
  // The error command keeps the failing command and key 0.
  EXPECT_EQ(error->GetCommand(), page_start);
  EXPECT_EQ(error->GetKey(), 0u);
}

TEST_F(GPeripheralTest, MarkerAndErrorCommandsPassUntouched) {
  FwTestPeripheral stage;
  auto* bundle = new GState(vel::key::kGraphicsGroup);
  bundle->Add(new GValueAttribute(1, 50));
  // Neither a no-command nor an error command reaches any handler, even with a graphics bundle
  // attached.
  for (GCommand* command : {static_cast<GCommand*>(new GNoCommand),
                            static_cast<GCommand*>(new GErrorCommand(5, nullptr, 0))}) {
    // Each command gets its own copy of the bundle, because the command owns its bundle; the
    // original is deleted at the end.
    command->SetGraphicBundle(new GState(*bundle));
    const Sent sent = Send(stage, command);
    EXPECT_EQ(sent.answer.Get(), command);
  }
  EXPECT_TRUE(stage.Names().empty());
  delete bundle;
}

TEST_F(GPeripheralTest, ADisabledStageReturnsEveryCommandUnchanged) {
  FwTestPeripheral stage;
  // The status and the replacement would change the answer if the stage were enabled; disabled,
  // neither is applied.
  stage.SetStatus("HandlePageStart", 9);
  stage.SetReplacement([](GCommand&) { return new GNullCommand(99); });
  stage.Disable();
  auto* list = new GCommandComposite;
  auto* child = new GPageStart(nullptr, 0);
  list->Add(child);
  const Sent sent = Send(stage, list);
  EXPECT_EQ(sent.answer.Get(), list);
  // The list's child is not replaced either.
  EXPECT_EQ(list->Children().ChildAt(0), child);
  EXPECT_TRUE(stage.Names().empty());
}

TEST_F(GPeripheralTest, AFailingChildEndsTheCommandListWithItsErrorCommand) {
  FwTestPeripheral stage;
  stage.SetStatus("HandlePageEnd", 7);
  // Only page starts get a replacement, a null command with key 99; every other command keeps
  // itself.
  stage.SetReplacement([](GCommand& handled) -> GCommand* {
    return handled.IsA() == classid::kGPageStart ? new GNullCommand(99) : nullptr;
  });
  auto* list = new GCommandComposite;
  list->Add(new GPageStart(nullptr, 1));
  auto* failing = new GPageEnd(nullptr, 2);
  list->Add(failing);
  auto* third = new GJobAbort(3);
  list->Add(third);
  // The stage walks the list child by child: page start is handled and replaced, page end fails,
  // and the walk stops there.
  const Sent sent = Send(stage, list);

  ASSERT_NE(sent.answer.Get(), nullptr);
  ASSERT_EQ(sent.answer->IsA(), classid::kGErrorCommand);
  const auto* error = static_cast<GErrorCommand*>(sent.answer.Get());
  EXPECT_EQ(error->GetStatus(), 7);
  EXPECT_EQ(error->GetCommand(), failing);
  // The first child was replaced by its result; the second stays; the third was never seen.
  EXPECT_EQ(list->Children().ChildAt(0)->GetKey(), 99u);
  EXPECT_EQ(list->Children().ChildAt(1), failing);
  EXPECT_EQ(list->Children().ChildAt(2), third);
  EXPECT_EQ(stage.Names(), (Names{"HandlePageStart", "HandlePageEnd"}));
}

TEST_F(GPeripheralTest, ACommandWithoutBundleReplaysTheEnabledTopLevelAttributes) {
  FwTestPeripheral stage;
  GState* job = stage.JobState();
  job->Add(new GValueAttribute(1, 60));
  auto* sent_before = new GStringAttribute("old", 61);
  sent_before->SetEnabled(0);
  job->Add(sent_before);
  job->Add(new GRangeAttribute(0, 4, 1, 2, 62));
  // A command without a bundle first replays the job state's enabled top-level attributes in their
  // order. The disabled string attribute counts as already sent and is skipped.
  const Sent sent = Send(stage, new GJobAbort);
  EXPECT_EQ(stage.Names(),
            (Names{"HandleValueAttribute", "HandleRangeAttribute", "HandleJobAbort"}));
}

TEST_F(GPeripheralTest, InitStatesMakesOneGroupPerBundleKeyAndKeepsIt) {
  FwTestPeripheral stage;
  // The first call makes a group keyed kPageGroup and adds it to the job state.
  GState* page = stage.InitStates(vel::key::kPageGroup);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetKey(), vel::key::kPageGroup);
  EXPECT_EQ(stage.JobState()->Count(), 1u);
  EXPECT_EQ(stage.JobState()->ChildAt(0), page);
  // Cached: found again even where a search by key would no longer find it.
  page->SetKey(999);
  EXPECT_EQ(stage.InitStates(vel::key::kPageGroup), page);
  // A key that is not a bundle group answers the job state itself.
  EXPECT_EQ(stage.InitStates(5), stage.JobState());
  // A new job state drops the cache.
  stage.SetJobState(new GState);
  GState* fresh = stage.InitStates(vel::key::kPageGroup);
  EXPECT_NE(fresh, nullptr);
  EXPECT_EQ(stage.JobState()->ChildAt(0), fresh);
}

// A restore into a live stage that fails part-way (cut at every length, record and contents
// alone) leaves each cached group a member of the job state the stage then holds.
TEST_F(GPeripheralTest, AFailedRestoreKeepsTheCachedGroupsInsideTheJobState) {
  auto* page = new GState;
  page->Add(new GValueAttribute(3, 40));
  FwTestPeripheral stored("stored", 7);
  stored.SetPageState(page);
  stored.SetConfiguration(new GConfiguration);
  stored.Reset();
  (void)stored.InitStates(vel::key::kGraphicsGroup);
  constexpr std::uint32_t kGroups[] = {vel::key::kGraphicsGroup, vel::key::kPageGroup,
                                       vel::key::kDocumentGroup};
  // Tries every carrier, both the full record and the contents alone, and every cut length from
  // empty up to the whole stream. The last length is an uncut restore.
  for (const Carrier carrier : vel::test::kAllCarriers) {
    for (const bool contents : {false, true}) {
      const vel::test::Bytes bytes = contents ? vel::test::SaveContentsOf(carrier, stored)
                                              : vel::test::SaveGraph(carrier, &stored);
      for (std::size_t length = 0; length <= bytes.size(); ++length) {
        SCOPED_TRACE(std::string(vel::test::CarrierName(carrier)) +
                     (contents ? " contents" : " record") + " cut at " + std::to_string(length));
        // The live stage has its own attribute and all three groups cached before the restore, so
        // the cache must follow whatever job state the restore leaves.
        FwTestPeripheral live("live", 1);
        live.JobState()->Add(new GValueAttribute(5, 50));
        for (const std::uint32_t key : kGroups) {
          ASSERT_NE(live.InitStates(key), nullptr);
        }
        // The cast to long is the signed offset added to the iterator.
        const vel::test::Bytes cut(bytes.begin(), bytes.begin() + static_cast<long>(length));
        (void)(contents ? vel::test::RestoreContentsOf(carrier, cut, live)
                        : vel::test::RestoreInto(carrier, cut, live));
        GState* job = live.JobState();
        ASSERT_NE(job, nullptr);
        for (const std::uint32_t key : kGroups) {
          // Answers the cached group, which must carry its own key and still be a child of the
          // current job state.
          GState* group = live.InitStates(key);
          ASSERT_NE(group, nullptr);
          EXPECT_EQ(group->GetKey(), key);
          bool member = false;
          for (std::uint32_t i = 0; i < job->Count(); ++i) {
            member = member || job->ChildAt(i) == group;
          }
          EXPECT_TRUE(member) << key;
        }
      }
    }
  }
}

TEST_F(GPeripheralTest, ANewTransformIsSentFirstAndResendsTheGraphicsGroup) {
  FwTestPeripheral stage;
  GState* graphics = stage.InitStates(vel::key::kGraphicsGroup);
  auto* pen = new GValueAttribute(1, 70);
  auto* brush = new GStringAttribute("brush", 71);
  // Both attributes are disabled, meaning already sent, so only something new makes them go out
  // again.
  pen->SetEnabled(0);
  brush->SetEnabled(0);
  graphics->Add(pen);
  graphics->Add(brush);

  // A bundle with nothing new sends nothing.
  const Sent quiet = Send(stage, new GNullCommand(new GState(vel::key::kGraphicsGroup), 0));
  EXPECT_TRUE(stage.Names().empty());

  auto* bundle = new GState(vel::key::kGraphicsGroup);
  bundle->Add(new TestTransform(72));
  const Sent sent = Send(stage, new GNullCommand(bundle, 0));
  // The new transform is handled first, then the graphics group's attributes are sent again even
  // though they were disabled.
  EXPECT_EQ(stage.Names(), (Names{"HandleTransformAttribute", "HandleValueAttribute",
                                  "HandleStringAttribute"}));
  ASSERT_NE(graphics->FindByClassId(classid::kGTransformAttribute), nullptr);
  // The transform is merged into the graphics group and marked disabled, as sent.
  EXPECT_EQ(static_cast<GAttribute*>(graphics->FindByClassId(classid::kGTransformAttribute))
                ->GetEnabled(),
            0);
}

TEST_F(GPeripheralTest, TakingOutASharedJobStateHandsOutACopy) {
  FwTestPeripheral stage;
  stage.JobState()->Add(new GValueAttribute(4, 80));
  // A copied stage shares the job state object with its source.
  FwTestPeripheral other(stage);
  GState* shared = stage.JobState();
  ASSERT_EQ(other.JobState(), shared);

  // Taking out a shared job state hands out a copy with the same key and gives this stage a fresh
  // empty state keyed kPeripheralState. The other holder keeps the original with its one
  // attribute.
  std::unique_ptr<GState> taken(stage.GetJobStateRef());
  ASSERT_NE(taken, nullptr);
  EXPECT_NE(taken.get(), shared);
  EXPECT_TRUE(taken->IsSameKey(shared));
  EXPECT_EQ(other.JobState(), shared);
  EXPECT_EQ(shared->Count(), 1u);
  ASSERT_NE(stage.JobState(), nullptr);
  EXPECT_EQ(stage.JobState()->Count(), 0u);
  EXPECT_EQ(stage.JobState()->GetKey(), vel::key::kPeripheralState);

  // Held by this stage alone, the state itself comes out.
  GState* own = other.JobState();
  FwTestPeripheral third;
  // This job state is held by `third` alone, so taking it out hands out that very object and
  // leaves `other` untouched.
  third.SetJobState(new GState);
  GState* alone = third.JobState();
  std::unique_ptr<GState> taken_alone(third.GetJobStateRef());
  EXPECT_EQ(taken_alone.get(), alone);
  EXPECT_EQ(other.JobState(), own);
}

TEST_F(GPeripheralTest, ResetRebuildsTheJobStateFromThePageStateAndEnables) {
  auto* page = new GState;
  page->Add(new GValueAttribute(2, 90));
  FwTestPeripheral stage("stage", 0);
  stage.SetPageState(page);
  stage.JobState()->Add(new GStringAttribute("stale", 91));
  stage.Disable();
  // Reset enables the stage again and makes a new job state carrying the page state's key,
  // dropping the stale attribute. The page state itself is keyed kPeripheralState.
  stage.Reset();
  EXPECT_TRUE(stage.IsEnabled());
  ASSERT_NE(stage.JobState(), nullptr);
  EXPECT_NE(stage.JobState(), page);
  EXPECT_TRUE(stage.JobState()->IsSameKey(page));
  EXPECT_EQ(page->GetKey(), vel::key::kPeripheralState);
}

TEST_F(GPeripheralTest, DocumentAndPageCommandsMoveTheDocumentState) {
  FwTestPeripheral stage;
  // Document start leads to in-document and page start to in-page. Page end returns to in-document
  // and document end to idle. A page start from idle still gives in-page, and a job abort gives
  // idle from anywhere.
  const std::pair<GCommand*, std::int32_t> steps[] = {
      {new GDocumentStart, GPeripheral::kInDocument}, {new GPageStart, GPeripheral::kInPage},
      {new GPageEnd, GPeripheral::kInDocument},       {new GDocumentEnd, GPeripheral::kIdle},
      {new GPageStart, GPeripheral::kInPage},         {new GJobAbort, GPeripheral::kIdle}};
  for (const auto& [command, state] : steps) {
    const Sent sent = Send(stage, command);
    EXPECT_EQ(stage.GetState(), state);
  }
}

TEST_F(GPeripheralTest, AStageForgetsAChannelItDoesNotOwnAndAbortsOneItOwns) {
  vel::test::MemoryOutputPort borrowed;
  for (GCommand* end : {static_cast<GCommand*>(new GDocumentEnd),
                        static_cast<GCommand*>(new GJobAbort)}) {
    ChannelStage stage;
    // The second argument says the stage does not own the channel; both document end and job abort
    // make it forget such a channel.
    stage.SetOutputChannel(&borrowed, false);
    const Sent sent = Send(stage, end);
    EXPECT_EQ(stage.GetOutputChannel(), nullptr);
  }

  ChannelStage owner;
  auto* channel = new vel::test::MemoryOutputPort;
  // Starts a job on the channel first, so the abort has an open job to close.
  ASSERT_EQ(channel->JobStart(u"job", 0), 0);
  owner.SetOutputChannel(channel, true);
  const Sent sent = Send(owner, new GJobAbort);
  EXPECT_EQ(sent.answer->IsA(), classid::kGJobAbort);
  EXPECT_TRUE(channel->IsClosed());
  // Still owned: deleted with the stage (the sanitizer sees a leak otherwise).
  EXPECT_EQ(owner.GetOutputChannel(), channel);
  EXPECT_TRUE(owner.OwnsOutputChannel());
}

TEST_F(GPeripheralTest, CommandReferencesCountInTheCommand) {
  auto* command = new GNoCommand;
  GCommandRef first(command);
  GCommandRef second = first;
  // Two references give a count of 1, so the count is the number of holders minus one.
  EXPECT_EQ(command->References(), 1);
  second = nullptr;
  EXPECT_EQ(command->References(), 0);
  // Exchange hands back the last reference's command undeleted.
  GCommand* old = first.Exchange(new GNoCommand);
  EXPECT_EQ(old, command);
  // Exchange leaves the old command with no holder, at count -1, and does not delete it.
  EXPECT_EQ(old->References(), -1);
  GCommandRef again(old);
  // Release hands the command back undeleted and restores the unheld count, so it must be deleted
  // by hand.
  EXPECT_EQ(again.Release(), old);
  EXPECT_EQ(old->References(), -1);
  delete old;
  // Assigning a command held through the old one: the new one is held before the old goes.
  auto* failed = new GNoCommand;
  GCommandRef held(failed);
  // The error command holds `failed`, so `held` takes the new command before releasing the old.
  // `failed` ends at count 0, held once by the error command, and is not deleted.
  held = new GErrorCommand(1, failed, 0);
  EXPECT_EQ(failed->References(), 0);
}

TEST_F(GPeripheralTest, ListenerLinksSurviveARoundTrip) {
  GPeripheralComposite composite(3);
  auto* child = new FwTestPeripheral("child", 4);
  composite.Add(child);
  // Adding a child to a composite registers the composite as the child's one listener.
  ASSERT_EQ(child->Listeners(), std::vector<GPeripheral*>{&composite});
  for (const Carrier carrier : vel::test::kAllCarriers) {
    const vel::test::Bytes bytes = vel::test::SaveGraph(carrier, &composite);
    const vel::test::Restored restored = vel::test::RestoreGraph(carrier, bytes);
    ASSERT_FALSE(restored.failed) << vel::test::CarrierName(carrier);
    std::unique_ptr<GPeripheralComposite> copy(
        dynamic_cast<GPeripheralComposite*>(restored.object));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->Count(), 1u);
    // After the round trip, the restored child lists the restored composite, not the original one.
    EXPECT_EQ(copy->ChildAt(0)->Listeners(), std::vector<GPeripheral*>{copy.get()});
    EXPECT_EQ(copy->ChildAt(0)->GetName(), "child");
  }
}

TEST_F(GPeripheralTest, CorruptListenerTagsFailSoft) {
  FwTestPeripheral stage("NAME", 1);
  const vel::test::Bytes bytes = vel::test::SaveGraph(Carrier::kBinary, &stage);
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t name = text.find("NAME");
  ASSERT_NE(name, std::string::npos);
  // Before the name: the listener count and the string's length, which the binary stream writes
  // twice (as the length and as the counted string's own count), after the tag.
  const std::size_t tag = name - 4 - 4 - 4 - 1;
  // The listener count's word follows its tag byte, so the tag sits one byte before the three
  // 4-byte words that precede the name. With the name at offset 40, the tag is at 27.
  ASSERT_EQ(bytes[tag], ':') << vel::test::HexDump(bytes);
  struct Case {
    const char* what;
    std::uint8_t tag;
    std::uint8_t word;
  };
  const Case cases[] = {{"another tag", 'X', 0},
                        {"a back reference to the nil object", '@', 0},
                        {"a back reference to no entry", '@', 200},
                        {"a back reference to the stage itself", '@', 1},
                        {"a count of listeners that are not there", ':', 3}};
  for (const Case& c : cases) {
    vel::test::Bytes corrupt = bytes;
    // Each case overwrites the tag and the first byte of the word that follows it.
    corrupt[tag] = c.tag;
    corrupt[tag + 1] = c.word;
    const vel::test::Restored restored = vel::test::RestoreGraph(Carrier::kBinary, corrupt);
    // Every corruption makes the restore fail and answer no object.
    EXPECT_TRUE(restored.failed) << c.what;
    EXPECT_EQ(restored.object, nullptr) << c.what;
    vel::test::DeleteRestored(restored.object);
  }
  // A stage listing itself (a reference to its own record, 1): a cycle of listeners is refused.
  vel::test::Bytes listing_itself(bytes.begin(), bytes.begin() + static_cast<long>(tag) + 1);
  // A listener count of 1 written as four bytes, then a back-reference tag and the four-byte word
  // 1, meaning the stage's own record.
  for (const int byte : {1, 0, 0, 0, int{'@'}, 1, 0, 0, 0}) {
    listing_itself.push_back(static_cast<std::uint8_t>(byte));
  }
  // Resumes after the original tag and its 4-byte count word, so only the new listener list is
  // spliced in.
  listing_itself.insert(listing_itself.end(), bytes.begin() + static_cast<long>(tag) + 5,
                        bytes.end());
  const vel::test::Restored restored = vel::test::RestoreGraph(Carrier::kBinary, listing_itself);
  EXPECT_TRUE(restored.failed);
  EXPECT_EQ(restored.object, nullptr);
}

}  // namespace
