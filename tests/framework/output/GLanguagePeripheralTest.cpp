// The language peripheral base: the font memory budget, the channel set-up at document start
// (carried, opened, refused, failed, and owned across jobs), the memory attribute, the device
// font list, copies and the stored form.
#include "framework/output/GLanguagePeripheral.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GPersistableLong.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/output/GDeviceFontList.h"
#include "framework/output/GDeviceFontListComposite.h"
#include "framework/output/fonts/GFontDownloader.h"
#include "framework/output/fonts/GGlyphCodeMap.h"
#include "framework/pipeline/GDocumentCommand.h"
#include "tests/support/FwOutputSinks.h"
#include "tests/support/FwPersistHarness.h"
#include "tests/support/FwTestLanguagePeripheral.h"
#include "tests/support/FwTestProviders.h"

namespace {

using vel::test::MemoryOutputPort;
using vel::test::ScopedRegistration;
using vel::test::TestProvider;

// Two persistence samples for the class id: a default peripheral, and one with the in-document,
// scan, path-depth and clip-path values and a name set, the scan flag negative.
FW_PERSIST_SAMPLES(FwTestLanguagePeripheral::kClassId,
                   {{"language default", [] { return new FwTestLanguagePeripheral; }},
                    {"language values", [] {
                       auto* peripheral = new FwTestLanguagePeripheral;
                       peripheral->SetInDocumentFlag(1);
                       peripheral->SetScanFlag(-2);
                       peripheral->SetPathDepth(3);
                       peripheral->SetClipPathFlag(7);
                       peripheral->SetName("PCL XL");
                       return peripheral;
                     }}});

// Wraps a single attribute in a new peripheral configuration, which each test passes straight to
// SetConfiguration.
GConfiguration* ConfigurationWith(GBaseObject* attribute) {
  auto* configuration = new GConfiguration(vel::key::kPeripheralConfiguration);
  configuration->Add(attribute);
  return configuration;
}

// A document start named "Job" for the device "Laser 1", with no device session and a last
// argument of 0. The device name is what the provider receives as the request argument in the
// opened-channel tests.
GDocumentStart Start() {
  return GDocumentStart(RWWString(u"Job"), RWWString(u"Laser 1"), nullptr, 0);
}

// Reserve and Release both answer the space still free, and Used never goes above the limit or
// below zero.
TEST(GFontMemoryBudgetTest, ReservationsExhaustAndReleasesFloorAtZero) {
  GFontMemoryBudget budget;
  EXPECT_EQ(budget.Limit(), 1048576u);
  budget.SetLimit(10);
  // With a limit of 10, reserving 6 leaves 4 free. The next reservation of 10 asks for more than
  // those 4, so Used is capped at 10 and 0 is answered.
  EXPECT_EQ(budget.Reserve(6), 4u);
  EXPECT_EQ(budget.Reserve(10), 0u);  // more than remains: exhausted, not refused
  EXPECT_EQ(budget.Used(), 10u);
  // Releasing 3 of 10 used leaves 7 used and 3 free. Releasing 100 of those 7 floors Used at 0, so
  // the whole limit of 10 is free.
  EXPECT_EQ(budget.Release(3), 3u);
  EXPECT_EQ(budget.Release(100), 10u);  // more than used
  EXPECT_EQ(budget.Used(), 0u);
  budget.SetLimit(5);
  (void)budget.Reserve(5);
  // Reset empties a full budget of 5, and the 5 it answers equals both what was freed and what is
  // now free.
  EXPECT_EQ(budget.Reset(), 5u);
  EXPECT_EQ(budget.Free(), 5u);
}

TEST(GLanguagePeripheralTest, TheMemoryAttributeSetsTheFontLimit) {
  struct Case {
    const char* name;
    bool attribute;
    std::int16_t value;
    std::uint32_t limit;
  };
  // The attribute's value counts in units of 10485 bytes, so 100 gives 1048500 and a negative
  // value gives 0. Without the attribute the default 1048576 stays.
  const Case cases[] = {
      {"100 units", true, 100, 100u * 10485u},
      {"negative is no memory", true, -5, 0},
      {"without the attribute the limit stays", false, 0, 1048576u - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FwTestLanguagePeripheral peripheral;
    if (c.attribute) {
      peripheral.SetConfiguration(ConfigurationWith(
          new GRangeAttribute(-100, 1000, 1, c.value, vel::key::kDeviceMemory)));
    }
    // A budget used and limited by an earlier job.
    (void)peripheral.ReserveFontMemory(1);
    MemoryOutputPort port;
    GDocumentStart start = Start();
    start.SetOutputChannel(&port);
    // Starting a document sets the limit from the memory attribute when there is one, and clears
    // what the earlier reservation used.
    ASSERT_EQ(peripheral.HandleDocumentStart(start), 0);
    EXPECT_EQ(peripheral.Budget().Limit(), c.attribute ? c.limit : 1048576u);
    EXPECT_EQ(peripheral.Budget().Used(), 0u);
    if (!c.attribute) {
      // Only the default case checks this: reserving 1 from 1048576 leaves 1048575 free, the
      // case's expected value.
      EXPECT_EQ(peripheral.ReserveFontMemory(1), c.limit);
    }
    EXPECT_EQ(peripheral.GetInDocument(), 1);
    EXPECT_EQ(peripheral.GetState(), GPeripheral::kIdle);  // left to the back ends
  }
}

// A channel already set on the document start is taken as it is: the peripheral neither starts a
// job on it nor deletes it when it goes out of scope.
TEST(GLanguagePeripheralTest, ACarriedChannelIsUsedAndNeverOwned) {
  MemoryOutputPort::Tally tally;
  auto port = std::make_unique<MemoryOutputPort>();
  port->KeepTally(&tally);
  {
    FwTestLanguagePeripheral peripheral;
    GDocumentStart start = Start();
    start.SetOutputChannel(port.get());
    ASSERT_EQ(peripheral.HandleDocumentStart(start), 0);
    EXPECT_EQ(peripheral.GetOutputChannel(), port.get());
    EXPECT_FALSE(peripheral.OwnsOutputChannel());
    EXPECT_EQ(tally.job_starts, 0);  // the opener starts the job, not this peripheral
  }
  EXPECT_EQ(tally.deletions, 0);
}

// A chain without a printer in front: the peripheral opens the channel itself.
class OpenedChannelTest : public ::testing::Test {
 protected:
  // The provider is registered under "Test Output" for each test's lifetime. The peripheral asks
  // it for a channel when the start carries none.
  TestProvider provider_{1};
  ScopedRegistration registration_{&provider_, "Test Output"};
};

TEST_F(OpenedChannelTest, NoUsableChannelAnswers601) {
  FwTestLanguagePeripheral peripheral;
  GDocumentStart start = Start();
  EXPECT_EQ(peripheral.HandleDocumentStart(start), kOutputNoChannel);  // no channel made

  MemoryOutputPort::Tally tally;
  // Now the provider makes a channel that reports itself unusable. The peripheral deletes it,
  // answers kOutputNoChannel again and leaves no pointer to it on either side.
  provider_.MakeOutput([&tally](const TestProvider::Request&) -> GOutputPort* {
    auto* port = new MemoryOutputPort;
    port->KeepTally(&tally);
    port->SetUsable(false);
    return port;
  });
  EXPECT_EQ(peripheral.HandleDocumentStart(start), kOutputNoChannel);
  EXPECT_EQ(tally.deletions, 1);  // the refused channel does not leak
  EXPECT_EQ(start.GetOutputChannel(), nullptr);
  EXPECT_EQ(peripheral.GetOutputChannel(), nullptr);
}

// The status 17 from the channel's job start is answered unchanged. The channel still stays set on
// both the start and the peripheral, and the peripheral owns it.
TEST_F(OpenedChannelTest, AFailingJobStartIsAnswered) {
  provider_.MakeOutput([](const TestProvider::Request&) -> GOutputPort* {
    auto* port = new MemoryOutputPort;
    port->FailJobStart(17);
    return port;
  });
  FwTestLanguagePeripheral peripheral;
  GDocumentStart start = Start();
  EXPECT_EQ(peripheral.HandleDocumentStart(start), 17);
  EXPECT_TRUE(peripheral.OwnsOutputChannel());  // still the peripheral's to delete
  EXPECT_EQ(start.GetOutputChannel(), peripheral.GetOutputChannel());
}

TEST_F(OpenedChannelTest, ASecondJobNeverTouchesTheFirstJobsChannel) {
  MemoryOutputPort::Tally first;
  MemoryOutputPort::Tally second;
  int made = 0;
  // The request carries flags 0 and the device name from the start. The counter sends the first
  // channel's events to first and later ones to second.
  provider_.MakeOutput([&](const TestProvider::Request& request) -> GOutputPort* {
    EXPECT_EQ(request.flags, 0u);
    EXPECT_EQ(request.argument, u"Laser 1");
    auto* port = new MemoryOutputPort;
    port->KeepTally(made++ == 0 ? &first : &second);
    return port;
  });
  {
    FwTestLanguagePeripheral peripheral;
    GDocumentStart job1 = Start();
    ASSERT_EQ(peripheral.HandleDocumentStart(job1), 0);
    GOutputPort* channel1 = peripheral.GetOutputChannel();
    EXPECT_TRUE(peripheral.OwnsOutputChannel());
    EXPECT_EQ(job1.GetOutputChannel(), channel1);
    EXPECT_EQ(first.job_starts, 1);
    EXPECT_TRUE(channel1->IsOpen());

    // A second document start on the same peripheral deletes the first owned channel without
    // ending or aborting its job, then opens a new channel for the second job.
    GDocumentStart job2 = Start();
    ASSERT_EQ(peripheral.HandleDocumentStart(job2), 0);
    EXPECT_EQ(first.deletions, 1);  // deleted, with no further call
    EXPECT_EQ(first.job_starts, 1);
    EXPECT_EQ(first.aborts, 0);
    EXPECT_EQ(second.job_starts, 1);
    EXPECT_TRUE(peripheral.OwnsOutputChannel());
    EXPECT_EQ(job2.GetOutputChannel(), peripheral.GetOutputChannel());
  }
  EXPECT_EQ(second.deletions, 1);  // with the peripheral
}

// A copy keeps the key values but not the downloader, glyph map, session, working values or
// budget, and its current font list is its own, not the original's.
TEST(GLanguagePeripheralTest, CopiesAndAssignmentsFollowTheirRules) {
  FwTestLanguagePeripheral original;
  original.SetInDocumentFlag(1);
  original.SetScanFlag(1);
  original.SetPathDepth(2);
  original.SetClipPathFlag(1);
  original.SetFontDownloader(new GXLFontDownloader);
  original.SetGlyphCodeMap(new GXLGlyphCodeMap);
  original.SetWorkingValues(1, 5, 9);
  MemoryOutputPort port;
  GDocumentStart start(RWWString(u"Job"), RWWString(u"Laser 1"),
                       reinterpret_cast<GDeviceSession*>(0x40), 0);
  start.SetOutputChannel(&port);
  ASSERT_EQ(original.HandleDocumentStart(start), 0);
  (void)original.ReserveFontMemory(100);
  EXPECT_EQ(original.GetPrinterHandle(), reinterpret_cast<GDeviceSession*>(0x40));

  FwTestLanguagePeripheral copy(original);
  EXPECT_TRUE(copy.IsSameKey(&original));
  EXPECT_EQ(copy.GetPathDepth(), 2);
  EXPECT_TRUE(copy.IsInsidePath());
  EXPECT_EQ(copy.FontDownloader(), nullptr);
  EXPECT_EQ(copy.GlyphCodeMap(), nullptr);
  EXPECT_EQ(copy.GetPrinterHandle(), nullptr);
  EXPECT_EQ(copy.OnceFlag() + copy.FontNumber() + copy.UseCounter(), 0u);
  EXPECT_EQ(copy.Budget(), GFontMemoryBudget());
  EXPECT_EQ(copy.CurrentFontList(), &copy.OwnFontLists());

  FwTestLanguagePeripheral assigned;
  assigned.SetFontDownloader(new GXLFontDownloader);
  assigned.SetWorkingValues(1, 5, 9);
  (void)assigned.ReserveFontMemory(7);
  // Assignment takes the key values from the original and drops the target's downloader and
  // session; font number and use counter come out 0.
  assigned = original;
  EXPECT_TRUE(assigned.IsSameKey(&original));
  EXPECT_EQ(assigned.FontDownloader(), nullptr);
  EXPECT_EQ(assigned.GetPrinterHandle(), nullptr);
  EXPECT_EQ(assigned.OnceFlag(), 1u);  // nothing clears the once-only flag
  EXPECT_EQ(assigned.FontNumber() + assigned.UseCounter(), 0u);
  EXPECT_EQ(assigned.Budget().Used(), 7u);  // the budget stays

  // Clearing the clip-path flag on the original makes the earlier copy's key differ, so that flag
  // is part of the key.
  original.SetClipPathFlag(0);
  EXPECT_FALSE(copy.IsSameKey(&original));
}

TEST(GLanguagePeripheralTest, ARestoreDropsTheOwnedObjects) {
  FwTestLanguagePeripheral original;
  original.SetScanFlag(1);
  original.SetPathDepth(4);
  FwTestLanguagePeripheral target;
  target.SetFontDownloader(new GXLFontDownloader);
  target.SetGlyphCodeMap(new GXLGlyphCodeMap);
  // Restoring over a target that holds a downloader and a glyph map leaves both null and takes the
  // stored depth and scan flag. The stream is exactly TotalStoredSize bytes long.
  const auto bytes = vel::test::SaveGraph(vel::test::Carrier::kFile, &original);
  ASSERT_FALSE(vel::test::RestoreInto(vel::test::Carrier::kFile, bytes, target).failed);
  EXPECT_EQ(target.FontDownloader(), nullptr);
  EXPECT_EQ(target.GlyphCodeMap(), nullptr);
  EXPECT_EQ(target.GetPathDepth(), 4);
  EXPECT_EQ(target.GetScanFlag(), 1);
  EXPECT_EQ(bytes.size(), original.TotalStoredSize());
}

TEST(GLanguagePeripheralTest, TheDeviceFontListComesFromTheConfiguration) {
  FwTestLanguagePeripheral peripheral;
  // With no configuration, loading leaves the peripheral's own lists current.
  peripheral.LoadDeviceFontList();
  EXPECT_EQ(peripheral.CurrentFontList(), &peripheral.OwnFontLists());

  auto* lists = new GDeviceFontListComposite(vel::key::kDeviceFontLists);
  lists->Insert(new GDeviceFontList(vel::key::kDiskFonts1));
  peripheral.SetConfiguration(ConfigurationWith(lists));
  peripheral.LoadDeviceFontList();
  EXPECT_EQ(peripheral.CurrentFontList(), lists);

  // The table starts out pointing at a local value, so that the null written by QueryResidentFont
  // can be seen. The query answers 1 for this face.
  const std::uint16_t dummy = 0;
  const std::uint16_t* table = &dummy;
  EXPECT_EQ(peripheral.QueryResidentFont(*reinterpret_cast<const GFontFaceRecord*>(&dummy), 1, 0,
                                         &table),
            1u);
  EXPECT_EQ(table, nullptr);
}

// The current list stays usable, and current, until the next load: a new configuration frees the
// old one and the lists in it otherwise.
TEST(GLanguagePeripheralTest, AReplacedConfigurationLeavesTheCurrentFontListUsable) {
  FwTestLanguagePeripheral peripheral;
  auto* lists = new GDeviceFontListComposite(vel::key::kDeviceFontLists);
  lists->Insert(new GDeviceFontList(vel::key::kDiskFonts1));
  peripheral.SetConfiguration(ConfigurationWith(lists));
  peripheral.LoadDeviceFontList();
  // The replacing configuration holds an empty composite. Until the next load, the current list
  // still points at the first composite with its one list.
  peripheral.SetConfiguration(
      ConfigurationWith(new GDeviceFontListComposite(vel::key::kDeviceFontLists)));
  ASSERT_EQ(peripheral.CurrentFontList(), lists);
  EXPECT_EQ(peripheral.CurrentFontList()->Count(), 1u);
  // Loading again switches to the new, empty composite.
  peripheral.LoadDeviceFontList();
  EXPECT_EQ(peripheral.CurrentFontList()->Count(), 0u);
}

}  // namespace
