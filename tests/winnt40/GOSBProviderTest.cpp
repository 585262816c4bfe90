// The status agent's store: the exchange with a stand-in agent, the answers read into a printer
// configuration, and the stored forms of the provider and the agent's database objects.
#include <gtest/gtest.h>

#include <memory>

#include "common/SettingsAccess.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GBin.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GDeviceSession.h"
#include "framework/core/GPaperHandlingDevice.h"
#include "framework/core/GProviderRegistry.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/MPersistentComposite.h"
#include "framework/core/SettingRead.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/user/UserFixture.h"
#include "tests/support/FakeStatusAgent.h"
#include "tests/support/FwPersistHarness.h"
#include "winnt40/GOSBProvider.h"
#include "winnt40/GOSBStatusChannel.h"
#include "winnt40/GPMLDescriptor.h"

namespace {

namespace spooler = vel::platform::spooler;
using vel::test::AnswerBytes;
using vel::test::AnswerNumber;
using vel::test::AnswerText;
using vel::test::FakeAgentOptions;

// The printer name that SetUp stores in the spooler and every agent is told to serve; `Number`,
// `GetPrinterDataValue` and `SetPrinterDataValue` all look up printer data under this name.
constexpr char16_t kPrinter[] = u"QZ 6400";

// A session of the printer, as the store needs it: its name.
class AgentSession : public GUIDeviceSession {
 public:
  // Name, driver and port are the same three values SetUp puts into the spooler record, so the
  // session and the stored printer agree.
  AgentSession() : GDeviceSession(kPrinter, u"QZ Lumavert 6400", u"LPT1:") {}
  // The remaining overrides answer null, so none of these tests can get an interface, attributes
  // or a printer key through this session.
  GUIDriverInterface* GetUIInterface() override { return nullptr; }
  GAttributeComposite* CreateDefaultAttributes() override { return nullptr; }
  GAttributeComposite* CreateAttributeGroup() override { return nullptr; }
  GPrinterKey* GetPrinterKey() override { return nullptr; }
  GAttributeComposite* DelegateToOwner() override { return nullptr; }
};

// Reads an integer setting under `key`. On a missing key the test is marked failed with the key
// printed and -1 is returned, so the caller's comparison fails as well.
std::int32_t Value(const GBaseObject* in, std::uint32_t key) {
  std::int32_t value = -1;
  EXPECT_TRUE(vel::ReadSetting(in, key, value)) << key;
  return value;
}

// A printer configuration with the model group and what the store reads: two paper-handling
// devices (an optional tray unit and an optional output accessory with two bin modes), media
// names, the accepted models and the number ranges.
std::unique_ptr<GAttributeComposite> Configuration() {
  // Every test builds a fresh tree from this, so one test's updates never reach another.
  auto root = std::make_unique<GAttributeComposite>(0);
  auto* group = new GAttributeComposite(vel::key::kDeviceGroup);
  group->Add(new GRangeAttribute(4, 132, 4, 8, vel::key::kDeviceMemory));
  group->Add(new GValueAttribute(0, vel::key::kDeviceDuplexPath));
  // 8 is the memory size the tests expect to find unchanged when the exchange is refused or the
  // model is foreign; a successful answer of 65536 turns it into 64.
  group->Add(new GValueAttribute(8, vel::key::kDeviceMemorySize));
  group->Add(new GValueAttribute(1, vel::key::kDeviceCollates));
  // Starts at 0; after disk-media answers of 3, 2 and 3, AnswersFillTheConfiguration expects 2
  // here.
  group->Add(new GValueAttribute(0, vel::key::kDeviceDiskCount));
  auto* devices = new GAttributeComposite(vel::key::kPaperHandlingDevices);
  // "Tray 3" appears in no answer of PaperHandlingDevicesByTheReportedModels, and that test
  // expects it not installed.
  devices->Add(new GPaperHandlingDevice("Tray 3", 0, 1, 0, 0));
  auto* accessory = new GPaperHandlingDevice("Mailbox", 1, 1, 0, 0);
  // Options 2 and 4 each get their own two bins under different names, so the test can tell which
  // option's bins took the reported output names.
  for (std::uint16_t option : {2, 4}) {
    auto* bins = new MPersistentComposite(0);
    bins->Add(new GBin(option == 2 ? "Stacker" : "Bin A", static_cast<std::int16_t>(option), 0));
    bins->Add(new GBin(option == 2 ? "Stacker 2" : "Bin B", static_cast<std::int16_t>(option), 0));
    accessory->AddOption(option, bins);
  }
  devices->Add(accessory);
  group->Add(devices);
  // It holds one name, "Old", before the update, so a count of 1 afterwards shows that the old
  // list was replaced rather than added to.
  auto* media = new GAttributeComposite(vel::key::kMediaNames);
  media->Add(new GStringAttribute("Old", 0));
  group->Add(media);
  root->Add(group);
  // The second accepted model is a narrow string with a byte above 0x7F;
  // TheModelIsComparedInItsCodePage answers it as UTF-16 and expects a match.
  auto* models = new GAttributeComposite(vel::key::kAcceptedModels);
  models->Add(new GStringAttribute("QZ Lumavert 6400", 0));
  models->Add(new GStringAttribute("QZ Lumavert 6400 Caf\xE9", 0));
  root->Add(models);
  root->Add(new GRangeAttribute(1, 2, 1, 1, vel::key::kPaperDeviceRange));
  root->Add(new GRangeAttribute(1, 2, 1, 1, vel::key::kOutputNameRange));
  // This range shares the `kMediaNames` key with the composite inside the model group; the tests
  // look up the media list on the group, not on the root.
  root->Add(new GRangeAttribute(1, 2, 1, 1, vel::key::kMediaNames));
  root->Add(new GRangeAttribute(1, 3, 1, 1, vel::key::kDiskRange));
  return root;
}

class GOSBProviderTest : public ::testing::Test {
 protected:
  // Starts from an empty spooler store holding only this printer, so printer data read in one test
  // cannot come from an earlier one.
  void SetUp() override {
    spooler::ResetStore();
    spooler::PrinterRecord printer;
    printer.name = kPrinter;
    printer.driver_name = u"QZ Lumavert 6400";
    printer.port_name = u"LPT1:";
    ASSERT_TRUE(spooler::PutPrinter(printer));
  }
  void TearDown() override {
    // Stops any agent a test started, then clears windows and the store, so the next test starts
    // with no agent window and no printer data.
    vel::test::StopFakeStatusAgent();
    vel::platform::ResetWindowing();
    spooler::ResetStore();
  }

  // Runs one update against an agent with these answers: the store's status.
  std::uint16_t Update(const FakeAgentOptions& agent, GBaseObject* configuration,
                       std::int32_t match = 1) {
    // The agent must be running before the channel is opened; TheAgentMustBeReachable shows that
    // opening without it yields null.
    vel::test::StartFakeStatusAgent(agent);
    GOSBProvider provider;
    std::unique_ptr<GStatusChannel> channel(
        provider.OpenStatusChannel(&session_, "ORBAG 1.0", vel::kProviderStatus, nullptr));
    EXPECT_NE(channel, nullptr);
    if (channel == nullptr) {
      // 0xFFFF is kept apart from the statuses these tests expect (0, 1 and 602), so a missing
      // channel fails each status check.
      return 0xFFFF;
    }
    // `match` is passed on unchanged; the default of 1 makes the update depend on the reported
    // model being among the accepted ones.
    return channel->Write(configuration, match);
  }

  // Returns a four-byte printer data value, taken little-endian; stored bytes {1, 0, 0, 0} give 1.
  // A missing value or one of any other size gives 0xFFFFFFFF, which fails every check against 0
  // or 1.
  std::uint32_t Number(const std::u16string& name) {
    spooler::PrinterDataValue value;
    if (spooler::GetPrinterDataValue(kPrinter, name, &value) != 0 || value.bytes.size() != 4) {
      return 0xFFFFFFFF;
    }
    return value.bytes[0] | value.bytes[1] << 8 | value.bytes[2] << 16 | value.bytes[3] << 24;
  }

  AgentSession session_;
};

// The accepted model's name is appended after the given answers, so every agent built here passes
// the model check; AForeignModelChangesNothing builds its options by hand to avoid it.
FakeAgentOptions Agent(std::vector<vel::test::FakeAgentAnswer> answers) {
  FakeAgentOptions options;
  options.printer = kPrinter;
  options.answers = std::move(answers);
  options.answers.push_back(AnswerText(u"MODEL_NAME", u"QZ Lumavert 6400"));
  return options;
}

TEST_F(GOSBProviderTest, AnswersFillTheConfiguration) {
  const auto configuration = Configuration();
  // Traced against the expectations below: memory 65536 becomes 64, media path type 1 sets the
  // duplex path to 1, mode 6 leaves the collate flag at 0, and the blank second media name adds
  // nothing.
  const std::uint16_t status =
      Update(Agent({AnswerNumber(u"hrMemorySize", 65536), AnswerNumber(u"prtMediaPathType2", 1),
                    AnswerNumber(u"CPYX_MODE", 6), AnswerNumber(u"hrDiskStorageMedia1", 3),
                    AnswerNumber(u"hrDiskStorageMedia2", 2), AnswerNumber(u"hrDiskStorageMedia3", 3),
                    AnswerText(u"MEDIA1-NAME", u"Bond"), AnswerText(u"MEDIA2-NAME", u" ")}),
             configuration.get());
  EXPECT_EQ(status, 0);
  const GBaseObject* group = configuration->FindByKey(vel::key::kDeviceGroup);
  EXPECT_EQ(Value(group, vel::key::kDeviceMemorySize), 64);
  EXPECT_EQ(Value(group, vel::key::kDeviceDuplexPath), 1);
  EXPECT_EQ(Value(group, vel::key::kDeviceCollates), 0);
  EXPECT_EQ(Value(group, vel::key::kDeviceDiskCount), 2);
  // 2 is the value a successful update leaves beside the detected values; a refused model leaves
  // 1, as AForeignModelChangesNothing shows.
  EXPECT_EQ(Value(group, vel::key::kStatusAgentAvailable), 2);
  auto* reported = dynamic_cast<GStringAttribute*>(
      configuration->FindByKey(vel::key::kReportedModel));
  ASSERT_NE(reported, nullptr);
  EXPECT_EQ(reported->GetValue(), "QZ Lumavert 6400");
  // The media names are the answered ones only.
  const GBaseObject* media = group->FindByKey(vel::key::kMediaNames);
  ASSERT_NE(media, nullptr);
  ASSERT_EQ(media->Count(), 1u);
  // The agent saw exactly these two requests in this order; ARefusedMessageFailsTheExchange
  // refuses each of them in turn.
  EXPECT_EQ(vel::test::FakeAgentRequests(), (std::vector<LPARAM>{6, 1}));
  // A completed update stores 1 here; a refused exchange and a channel that was only opened both
  // leave 0.
  EXPECT_EQ(Number(u"OrbdbUpdateRequest"), 1u);
}

// The printer's own configuration is a plain persistent composite, not an attribute group: its
// update was once refused as if the model group were missing.
TEST_F(GOSBProviderTest, PrinterConfigurationIsUpdatedLikeAnAttributeGroup) {
  // The same tree is rebuilt under a `GConfiguration`, so the update must find the model group
  // inside a container of another type.
  const auto group = Configuration();
  GConfiguration printer(vel::key::kPeripheralConfiguration);
  std::vector<GBaseObject*> children;
  // Children are collected first and moved afterwards, so the walk never runs over a container
  // that is being emptied.
  vel::settings::ForEachChild(group.get(), [&](GBaseObject* child) {
    children.push_back(child);
    return true;
  });
  for (GBaseObject* child : children) {
    printer.Add(group->RemoveObject(child));
  }
  // One memory answer is enough to show the group was found: 65536 is read back as 64, and the
  // result mark is 2.
  EXPECT_EQ(Update(Agent({AnswerNumber(u"hrMemorySize", 65536)}), &printer), 0);
  EXPECT_EQ(Value(printer.FindByKey(vel::key::kDeviceGroup), vel::key::kDeviceMemorySize), 64);
  EXPECT_EQ(Value(printer.FindByKey(vel::key::kDeviceGroup), vel::key::kStatusAgentAvailable), 2);
}

// The update's result goes beside the detected values in the model group, whether or not the
// group holds one yet: a device-settings part elsewhere in the configuration (the default
// settings' 365) keeps its own value.
TEST_F(GOSBProviderTest, ResultStandsInTheModelGroup) {
  // `held` false leaves the model group without a result attribute; true gives it one set to 0.
  // Both must end at 2 in the group.
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held);
    // The default settings stand ahead of the model group, so that a search of the whole
    // configuration finds their 313 first.
    const auto configuration = std::make_unique<GAttributeComposite>(0);
    // This part is added before the configuration's own children, so a search of the whole tree
    // meets its result attribute first.
    auto* defaults = new GAttributeComposite(vel::key::kDocumentPart);
    auto* device = new GAttributeComposite(vel::key::kDetectedConfiguration);
    device->Add(new GValueAttribute(0, vel::key::kStatusAgentAvailable));
    defaults->Add(device);
    configuration->Add(defaults);
    const auto parts = Configuration();
    std::vector<GBaseObject*> children;
    vel::settings::ForEachChild(parts.get(), [&](GBaseObject* child) {
      children.push_back(child);
      return true;
    });
    for (GBaseObject* child : children) {
      configuration->Add(parts->RemoveObject(child));
    }
    // The group is looked up before the update and kept, so the checks below read the same object
    // the update should have written.
    auto* group =
        static_cast<GAttributeComposite*>(configuration->FindByKey(vel::key::kDeviceGroup));
    if (held) {
      group->Add(new GValueAttribute(0, vel::key::kStatusAgentAvailable));
    }
    EXPECT_EQ(Update(Agent({}), configuration.get()), 0);
    // The result goes into the model group in both runs, even when the group had no such attribute
    // before.
    EXPECT_EQ(Value(group, vel::key::kStatusAgentAvailable), 2);
    // The earlier attribute in the default settings still holds 0, so the update wrote into the
    // model group and not into the first match in the tree.
    EXPECT_EQ(Value(device, vel::key::kStatusAgentAvailable), 0);
  }
}

TEST_F(GOSBProviderTest, ReplicaModeByAnswer) {
  // Each answer is checked on its own fresh configuration. The expected values: 3, 4 and 5 give 1;
  // 6 and 2 give 0; 6400 leaves the 7.
  for (std::uint32_t mode : {3u, 4u, 5u, 6u, 2u, 6400u}) {
    SCOPED_TRACE(mode);
    const auto configuration = Configuration();
    auto* flag = static_cast<GValueAttribute*>(
        configuration->FindByKey(vel::key::kDeviceGroup)->FindByKey(vel::key::kDeviceCollates));
    // 7 is neither 0 nor 1, so a value left unchanged can be told apart from one the update wrote.
    flag->SetValue(7);  // neither answer
    EXPECT_EQ(Update(Agent({AnswerNumber(u"CPYX_MODE", mode)}), configuration.get()), 0);
    // Worked cases: mode 4 satisfies 4 >= 3 and 4 < 6, so 1; mode 6 fails 6 < 6, so 0; mode 6400
    // keeps 7.
    const int expected = mode == 6400 ? 7 : (mode >= 3 && mode < 6 ? 1 : 0);
    EXPECT_EQ(flag->GetValue(), expected);
  }
}

TEST_F(GOSBProviderTest, AForeignModelChangesNothing) {
  const auto configuration = Configuration();
  // Built without `Agent`, so the only model the agent reports is the foreign one.
  FakeAgentOptions agent;
  agent.printer = kPrinter;
  agent.answers = {AnswerText(u"MODEL_NAME", u"Other Printer 9"),
                   AnswerNumber(u"hrMemorySize", 65536)};
  // With matching on, the foreign model gives status 1 and, as the checks below show, nothing is
  // written.
  EXPECT_EQ(Update(agent, configuration.get(), 1), 1);
  EXPECT_EQ(Value(configuration->FindByKey(vel::key::kDeviceGroup), vel::key::kDeviceMemorySize),
            8);
  EXPECT_EQ(configuration->FindByKey(vel::key::kReportedModel), nullptr);
  // 1 is what a refused model leaves in the result attribute, in contrast with the 2 a completed
  // update writes.
  EXPECT_EQ(Value(configuration->FindByKey(vel::key::kDeviceGroup),
                  vel::key::kStatusAgentAvailable),
            1);

  // Without the match flag any model is taken.
  const auto again = Configuration();
  // The same answers with match 0 complete with status 0, and memory becomes 64.
  EXPECT_EQ(Update(agent, again.get(), 0), 0);
  EXPECT_EQ(Value(again->FindByKey(vel::key::kDeviceGroup), vel::key::kDeviceMemorySize), 64);
}

TEST_F(GOSBProviderTest, TheModelIsComparedInItsCodePage) {
  const auto configuration = Configuration();
  FakeAgentOptions agent;
  agent.printer = kPrinter;
  agent.answers = {AnswerText(u"MODEL_NAME", u"QZ Lumavert 6400 Caf\u00E9")};
  // Status 0 shows the UTF-16 answer matched the narrow accepted name with the high byte.
  EXPECT_EQ(Update(agent, configuration.get(), 1), 0);
}

TEST_F(GOSBProviderTest, ARefusedMessageFailsTheExchange) {
  // The two request values seen in AnswersFillTheConfiguration; refusing either one must fail the
  // whole exchange.
  for (LPARAM refused : {6, 1}) {
    SCOPED_TRACE(refused);
    const auto configuration = Configuration();
    FakeAgentOptions agent = Agent({AnswerNumber(u"hrMemorySize", 65536)});
    agent.refuse = refused;
    // 602 is the status of a refused message; no update request is stored, and memory keeps its 8.
    EXPECT_EQ(Update(agent, configuration.get()), 602);
    EXPECT_EQ(Number(u"OrbdbUpdateRequest"), 0u);
    EXPECT_EQ(
        Value(configuration->FindByKey(vel::key::kDeviceGroup), vel::key::kDeviceMemorySize), 8);
  }
}

TEST_F(GOSBProviderTest, WithoutTheModelGroupNothingIsAsked) {
  GAttributeComposite empty(0);
  // With no model group the update returns 1 before any message goes to the agent.
  EXPECT_EQ(Update(Agent({}), &empty), 1);
  EXPECT_TRUE(vel::test::FakeAgentRequests().empty());
}

TEST_F(GOSBProviderTest, PaperHandlingDevicesByTheReportedModels) {
  const auto configuration = Configuration();
  // The first device answer contains the accessory's name in another case, the second answer is
  // blank, and the two output names are those the accessory's option 4 bins should take.
  EXPECT_EQ(Update(Agent({AnswerText(u"PHD1-MODEL", u"QZ MAILBOX unit"),
                          AnswerBytes(u"PHD1-DEVICE-MEMORY", {1, 1, 0}),
                          AnswerText(u"PHD2-MODEL", u" "),
                          AnswerText(u"prtOutputName1", u"Top"),
                          AnswerText(u"prtOutputName2", u"Side")}),
                   configuration.get()),
            0);
  GBaseObject* devices = configuration->FindByKey(vel::key::kPaperHandlingDevices);
  ASSERT_NE(devices, nullptr);
  std::vector<GPaperHandlingDevice*> found;
  vel::settings::ForEachChild(devices, [&](GBaseObject* child) {
    found.push_back(static_cast<GPaperHandlingDevice*>(child));
    return true;
  });
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]->IsInstalled(), 0);  // "Tray 3" is in no reported text
  // The accessory ("Mailbox") is installed although the reported text spells it in capitals.
  EXPECT_EQ(found[1]->IsInstalled(), 1);
  EXPECT_EQ(found[1]->GetSelectedOption(), 4);  // memory record 1, 1 selects option 4
  std::vector<std::string> names;
  // The bins of option 4 were "Bin A" and "Bin B" before the update; they now carry the output
  // names in answer order.
  vel::settings::ForEachChild(found[1]->GetOption(4), [&](GBaseObject* child) {
    names.emplace_back(static_cast<GBin*>(child)->GetName().Data());
    return true;
  });
  EXPECT_EQ(names, (std::vector<std::string>{"Top", "Side"}));
}

TEST_F(GOSBProviderTest, TheAgentMustBeReachable) {
  GOSBProvider provider;
  // Before any agent runs, the provider declares the status flag but does not support it, and it
  // cannot open a channel.
  EXPECT_EQ(provider.GetProviderFlags(), vel::kProviderStatus);
  EXPECT_EQ(provider.Supports(vel::kProviderStatus), 0);
  EXPECT_EQ(provider.OpenStatusChannel(&session_, "ORBAG 1.0", vel::kProviderStatus, nullptr),
            nullptr);
  // Once an agent runs, only `kProviderStatus` is supported; 0 and 1 are not. The agent's window
  // and message id are found.
  vel::test::StartFakeStatusAgent(Agent({}));
  EXPECT_EQ(provider.Supports(vel::kProviderStatus), 1);
  EXPECT_EQ(provider.Supports(0), 0);
  EXPECT_EQ(provider.Supports(1), 0);
  EXPECT_NE(provider.AgentWindow(), nullptr);
  EXPECT_NE(provider.MessageId(), 0u);
}

TEST_F(GOSBProviderTest, ChannelAnnouncesTheStore) {
  vel::test::StartFakeStatusAgent(Agent({}));
  // A UTF-16 "QZ" stored as type 1 before the channel opens; the channel is expected to take its
  // model copy from it.
  spooler::SetPrinterDataValue(kPrinter, u"MODEL_NAME", 1, "Q\0Z\0", 4);
  GOSBProvider provider;
  std::unique_ptr<GStatusChannel> channel(
      provider.OpenStatusChannel(&session_, "ORBAG 1.0", vel::kProviderStatus, nullptr));
  ASSERT_NE(channel, nullptr);
  // 0 rather than 0xFFFFFFFF: opening the channel stored a four-byte zero but no update request.
  EXPECT_EQ(Number(u"OrbdbUpdateRequest"), 0u);
  spooler::PrinterDataValue agent_name;
  ASSERT_EQ(spooler::GetPrinterDataValue(kPrinter, u"RegistryAgentName", &agent_name), 0u);
  EXPECT_EQ(agent_name.type, 1u);
  // The agent name is stored as UTF-16 with no terminating zero pair: exactly ten bytes.
  EXPECT_EQ(agent_name.bytes, (std::vector<BYTE>{'O', 0, 'R', 0, 'B', 0, 'A', 0, 'G', 0}));
  const auto* osb = static_cast<GOSBStatusChannel*>(channel.get());
  EXPECT_EQ(std::u16string(osb->ModelCopy().Data()), u"QZ");
}

// --- Stored forms ------------------------------------------------------------------------------

GBaseObject* MakeDescriptor() {
  // The explicit length 3 keeps all three bytes, including the zero byte, which a constructor
  // taking a plain C string would stop at.
  return new GPMLDescriptor(u"hrMemorySize", 0x2A, RWCString("\x01\x00\xFF", 3), 5);
}

GBaseObject* MakeProvider() {
  // The composites hold attributes only.
  auto* provider = new GOSBProvider;
  // Attributes only, with keys 3, 4 and 5, so the round trip compares plain values.
  provider->FirstObjects().Add(new GStringAttribute("hrMemorySize", 3));
  provider->SecondObjects().Add(new GValueAttribute(64, 4));
  provider->SecondObjects().Add(new GValueAttribute(2, 5));
  return provider;
}

TEST(GOSBProviderPersistTest, StoredFormsRoundTrip) {
  // The empty samples check the stored form of default-constructed objects alongside the filled
  // ones.
  const std::vector<vel::test::FwSample> samples = {
      {"descriptor", &MakeDescriptor, {}},
      {"empty descriptor", [] { return new GPMLDescriptor; }, {}},
      {"provider", &MakeProvider, {}},
      {"empty provider", [] { return new GOSBProvider; }, {}},
  };
  for (const auto& sample : samples) {
    SCOPED_TRACE(sample.name);
    // Stored sizes are checked once per sample; round trip, contents and version words are checked
    // on every carrier.
    vel::test::CheckStoredSizes(sample);
    for (const auto carrier : vel::test::kAllCarriers) {
      vel::test::CheckRoundTrip(sample, carrier);
      vel::test::CheckContentsRoundTrip(sample, carrier);
      vel::test::CheckVersionWords(sample, carrier);
    }
    // Every cut of the stored bytes, on the portable stream (each cut is a whole restore, so
    // one carrier keeps the test short; the readers are the same on every carrier).
    vel::test::CheckTruncations(sample, vel::test::Carrier::kPortable);
  }
  std::unique_ptr<GBaseObject> descriptor(MakeDescriptor());
  // The filled descriptor stores a fixed 43 bytes beyond the base object (2 * 12 + 8 + 3 + 8); the
  // 3 equals the length of its byte string.
  EXPECT_EQ(descriptor->StoredByteCount(), GBaseObject().StoredByteCount() + 2 * 12 + 8 + 3 + 8);
}

TEST(GOSBProviderPersistTest, ARestoreForgetsTheAgent) {
  vel::test::FakeAgentOptions agent;
  agent.printer = kPrinter;
  vel::test::StartFakeStatusAgent(agent);
  GOSBProvider provider;
  // The provider has found a live agent before the restore, so the checks below show that
  // restoring clears what it found.
  ASSERT_TRUE(provider.FindAgent());
  std::unique_ptr<GBaseObject> saved(MakeProvider());
  const auto stored = vel::test::SaveContentsOf(vel::test::Carrier::kPortable, *saved);
  // The contents are restored into the existing provider, not into a new one.
  EXPECT_FALSE(
      vel::test::RestoreContentsOf(vel::test::Carrier::kPortable, stored, provider).failed);
  EXPECT_EQ(provider.AgentWindow(), nullptr);
  EXPECT_EQ(provider.MessageId(), 0u);
  // The restore brought back the one attribute that was saved in the first composite.
  EXPECT_EQ(provider.FirstObjects().Count(), 1u);
  // A plain TEST has no fixture teardown, so this test stops its own agent and clears the windows.
  vel::test::StopFakeStatusAgent();
  vel::platform::ResetWindowing();
}

TEST(GOSBProviderPersistTest, DescriptorsOrderByNameAndCompareBytes) {
  const GPMLDescriptor a(u"MODEL", 1, RWCString("x"));
  const GPMLDescriptor b(u"MODEL", 2, RWCString("x"));
  const GPMLDescriptor c(u"MODEL", 1, RWCString("y"));
  const GPMLDescriptor d(u"model", 1, RWCString("x"));
  // Equality ignores the second number (1 and 2 here) but compares the bytes and the name, the
  // latter case-sensitively.
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  EXPECT_FALSE(a == d);
  // Order goes by name in code-unit order: 'M' (0x4D) comes before 'm' (0x6D), so a < d and not d
  // < a.
  EXPECT_TRUE(a < d);
  EXPECT_FALSE(d < a);
}

}  // namespace
