// The render module's operating-system services against stand-in printers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/GAttributeComposite.h"
#include "framework/core/GCharTranslator.h"
#include "framework/core/GDeviceSession.h"
#include "framework/core/GLocaleInfo.h"
#include "framework/core/GPersistableLong.h"
#include "framework/core/GPlatformVersion.h"
#include "framework/core/GSemaphore.h"
#include "framework/core/GStreamHolders.h"
#include "framework/core/MPersistentComposite.h"
#include "platform/CallLog.h"
#include "platform/engine/EngineFixture.h"
#include "platform/spooler/PrinterStore.h"
#include "rw/RWVirtualStream.h"
#include "tests/support/ByteMatch.h"
#include "tests/support/FwFileGraphGolden.h"
#include "tests/support/FwTestRenderDevice.h"
#include "tests/winnt/WinntTestFixture.h"
#include "winnt/GBitmapFontManager.h"
#include "winnt/GDeviceObjectCacheNT.h"
#include "winnt/GFontMetricsNT40.h"
#include "winnt/GKernelModeCharTranslator.h"
#include "winnt/GKernelModeOSServices.h"
#include "winnt/GKernelModeSemaphore.h"
#include "winnt/GPrinterDeviceNT40.h"

namespace {

using vel::test::BoundPrinter;
using vel::test::Bytes;
namespace spooler = vel::platform::spooler;

// Each char becomes one UTF-16 code unit of the same value, so only ASCII text converts
// faithfully.
RWWString Wide(const std::string& text) {
  const std::u16string wide(text.begin(), text.end());
  return RWWString(wide.data(), wide.size());
}

// The object's record in the portable format, as StorePrinterDataObject stores it.
Bytes PortableRecord(GOSServices& services, const RWCollectable* object) {
  // The record must fit in 4096 bytes; after the flush the buffer is cut to the writer's position,
  // so it holds exactly the written record.
  std::vector<std::uint8_t> buffer(4096);
  std::unique_ptr<GStreamWriterBase> writer(
      services.CreateMemoryWriter(buffer.data(), 4096, vel::kPortableFormat));
  *writer->Stream() << object;
  writer->Stream()->Flush();
  buffer.resize(static_cast<std::size_t>(writer->Position()));
  return buffer;
}

using GKernelModeOSServicesTest = vel::test::OfficeTest;

TEST_F(GKernelModeOSServicesTest, StoredObjectIsACountAndChunksOfAtMost248Bytes) {
  std::unique_ptr<GAttributeComposite> settings(vel::test::MakeJobSettings());
  settings->SetKey(365);
  const Bytes record = PortableRecord(*services_, settings.get());
  // More than two full chunks, so at least three chunk values are written and the split is
  // exercised.
  ASSERT_GT(record.size(), 2 * 248u);
  ASSERT_EQ(services_->StorePrinterDataObject(Office(), u"365", settings.get()), 1);

  // The chunk count is size / 248 + 1: a 600-byte record gives 3 chunks of 248, 248 and 104 bytes.
  const std::uint32_t chunks = static_cast<std::uint32_t>(record.size() / 248 + 1);
  spooler::PrinterDataValue count;
  ASSERT_EQ(spooler::GetPrinterDataValue(u"Office", u"365", &count), ERROR_SUCCESS);
  EXPECT_EQ(count.type, REG_DWORD);
  // The count is stored as a little-endian DWORD, so a count below 256 sits in the first byte
  // only.
  EXPECT_EQ(count.bytes, (std::vector<BYTE>{static_cast<BYTE>(chunks), 0, 0, 0}));
  Bytes joined;
  for (std::uint32_t i = 0; i < chunks; ++i) {
    spooler::PrinterDataValue chunk;
    // Chunk values are named by the object's value name, a colon and one digit counted from '0'.
    const std::u16string name = u"365:" + std::u16string(1, static_cast<char16_t>(u'0' + i));
    ASSERT_EQ(spooler::GetPrinterDataValue(u"Office", name, &chunk), ERROR_SUCCESS);
    EXPECT_EQ(chunk.type, REG_BINARY);
    EXPECT_LE(chunk.bytes.size(), 248u);
    joined.insert(joined.end(), chunk.bytes.begin(), chunk.bytes.end());
  }
  // Joining the chunks in name order must rebuild the portable record byte for byte.
  EXPECT_TRUE(vel::test::BytesEqual(record, joined));

  std::unique_ptr<RWCollectable> loaded(services_->LoadPrinterDataObject(Office(), u"365"));
  ASSERT_NE(loaded, nullptr);
  // The loaded object is checked by serialising it again, so any field lost in the round trip
  // shows up as a byte difference.
  EXPECT_TRUE(vel::test::BytesEqual(record, PortableRecord(*services_, loaded.get())));
}

TEST_F(GKernelModeOSServicesTest, PrinterDataRoundTripsThroughTheEngine) {
  EXPECT_EQ(services_->SetPrinterDataNumber(Office(), u"Copies", 0x01020304), 1);
  EXPECT_EQ(services_->GetPrinterDataNumber(Office(), u"Copies", 7), 0x01020304u);
  EXPECT_EQ(services_->SetPrinterDataString(Office(), u"Owner", u"Finance"), 1);
  RWWString text;
  EXPECT_TRUE(services_->GetPrinterDataString(text, Office(), u"Owner", u"none") == u"Finance");
  std::vector<std::uint8_t> block(600);
  for (std::size_t i = 0; i < block.size(); ++i) {
    // Byte i is i * 7 cut to 8 bits, so a dropped or shifted byte changes the compared vector.
    block[i] = static_cast<std::uint8_t>(i * 7);
  }
  EXPECT_EQ(services_->SetPrinterDataBinary(Office(), u"Block", block.data(), 600), 1);
  // The read buffer is larger than the data; the reported size trims it back to the 600 bytes
  // written.
  std::vector<std::uint8_t> back(744);
  std::uint32_t size = 0;
  ASSERT_EQ(services_->GetPrinterDataBinary(Office(), u"Block", back.data(), 744, &size), 1);
  back.resize(size);
  EXPECT_EQ(back, block);

  // The calls reach the engine with the printer's handle.
  bool engine_set = false;
  for (const std::string& line : vel::platform::CallLogSnapshot()) {
    // rfind(prefix, 0) == 0 tests whether a logged line starts with the prefix.
    engine_set = engine_set || line.rfind("EngSetPrinterData(Copies, 4, 4) = 0", 0) == 0;
  }
  EXPECT_TRUE(engine_set);

  // The other printer does not see them.
  BoundPrinter annex(u"Annex");
  // Data written for Office is not visible through Annex, which gets the default 7.
  EXPECT_EQ(services_->GetPrinterDataNumber(annex.device.get(), u"Copies", 7), 7u);
}

TEST_F(GKernelModeOSServicesTest, SessionsWithoutAnEnginePrinterReadDefaultsAndWriteNothing) {
  ASSERT_EQ(services_->SetPrinterDataNumber(Office(), u"Copies", 3), 1);
  vel::test::TestRenderDevice other_key(u"Office", u"Vel Laser 4000");
  vel::test::KeyedRenderDevice no_handle{GPrinterHandleRecord()};
  // Three sessions: none at all, a test device built from the same printer and driver names, and
  // one keyed by an empty printer record.
  for (GDeviceSession* session :
       {static_cast<GDeviceSession*>(nullptr), static_cast<GDeviceSession*>(&other_key),
        static_cast<GDeviceSession*>(&no_handle)}) {
    EXPECT_EQ(services_->GetPrinterDataNumber(session, u"Copies", 7), 7u);
    RWWString text;
    EXPECT_TRUE(services_->GetPrinterDataString(text, session, u"Owner", u"none") == u"none");
    std::uint32_t size = 99;
    // Without an engine printer the binary read answers 0, and the set on the next line answers 0
    // as well.
    EXPECT_EQ(services_->GetPrinterDataBinary(session, u"Block", nullptr, 0, &size), 0);
    EXPECT_EQ(services_->SetPrinterDataNumber(session, u"Copies", 9), 0);
    RWWString file;
    EXPECT_EQ(services_->GetDriverDataFileName(file, session).Length(), 0u);
  }
  // Office still holds 3, so none of the writes of 9 through these sessions reached its data.
  EXPECT_EQ(services_->GetPrinterDataNumber(Office(), u"Copies", 7), 3u);
}

TEST_F(GKernelModeOSServicesTest, TemporaryDirectoryRegistryAndDriverDataFile) {
  RWWString out;
  // With no TempDirectoryLocation value the spool printers folder is answered; once the value is
  // set, it wins.
  EXPECT_TRUE(services_->GetTempDirectory(out, Office()) ==
              u"\\SystemRoot\\System32\\Spool\\Printers");
  ASSERT_EQ(services_->SetPrinterDataString(Office(), u"TempDirectoryLocation", u"D:\\spool"), 1);
  EXPECT_TRUE(services_->GetTempDirectory(out, Office()) == u"D:\\spool");

  // Registry reads here answer the given defaults, and even SOFTWARE is reported missing.
  EXPECT_TRUE(services_->GetRegistryString(out, u"SOFTWARE\\Vel", u"Path", u"dflt") == u"dflt");
  EXPECT_EQ(services_->GetRegistryNumber(u"SOFTWARE\\Vel", u"Level", 42), 42u);
  EXPECT_EQ(services_->RegistryKeyExists(u"SOFTWARE"), 0);

  // Office's session gives a full path here, while the sessions in the previous test gave an empty
  // name.
  EXPECT_TRUE(services_->GetDriverDataFileName(out, Office()) == u"C:\\drivers\\vel4000.dat");
}

TEST_F(GKernelModeOSServicesTest, RandomFollowsTheLocalTimeSeedAndIsSeededOnce) {
  // Each instance is a fresh module; the fixture's one has not been seeded yet either.
  delete services_;
  // Fields are year, month, day, hour, minute, second, milliseconds and weekday; the seed packs
  // only day, hour, minute, second and milliseconds.
  ENG_TIME_FIELDS time{2026, 12, 12, 10, 30, 45, 123, 6};
  vel::platform::engine::SetLocalTime(time);
  services_ = new GKernelModeOSServices;
  services_->SeedRandom();
  // Day 12 << 27 | hour 10 << 22 | minute 30 << 16 | second 45 << 10 | 123 milliseconds is the
  // seed the module must compute.
  std::uint32_t seed = (12u << 27) | (10u << 22) | (30u << 16) | (45u << 10) | 123u;
  EXPECT_EQ(GKernelModeOSServices::SeedFromLocalTime(time), seed);
  std::vector<std::int32_t> expected;
  std::vector<std::int32_t> actual;
  for (int i = 0; i < 8; ++i) {
    // The generator is seed = seed * 22695477 + 1 modulo 2^32, each value being bits 16 to 30, so
    // from 0 to 32767.
    seed = seed * 22695477u + 1u;
    expected.push_back(static_cast<std::int32_t>((seed >> 16) & 0x7FFF));
    actual.push_back(services_->Random());
    // Midway the local time changes and SeedRandom is called again; the expected sequence runs on
    // unchanged, showing the second call does not reseed.
    if (i == 3) {
      time.usSecond = 46;
      vel::platform::engine::SetLocalTime(time);
      services_->SeedRandom();  // seeded already: no change
    }
  }
  EXPECT_EQ(actual, expected);
  // The day's bits beyond the 32nd are cut.
  EXPECT_EQ(GKernelModeOSServices::SeedFromLocalTime(ENG_TIME_FIELDS{2026, 1, 31, 0, 0, 0, 0, 0}),
            31u << 27);
}

TEST_F(GKernelModeOSServicesTest, FileWriterAndReaderCarryAGraphInTheGoldenBytes) {
  const std::string path = root_.File("graph.bin");
  std::unique_ptr<MPersistentComposite> graph(vel::test::MakeFileGraph());
  {
    // The writer lives in its own scope so it is destroyed before the file's bytes are read back.
    std::unique_ptr<GStreamWriterBase> writer(services_->CreateFileWriter(Wide(path), 1));
    ASSERT_NE(writer->Stream(), nullptr);
    *writer->Stream() << static_cast<const RWCollectable*>(graph.get());
    EXPECT_NE(writer->Stream()->Good(), 0);
  }
  std::ifstream in(path, std::ios::binary);
  const Bytes written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The file must match the golden bytes exactly, which fixes the on-disk format.
  EXPECT_TRUE(vel::test::BytesEqual(vel::test::HexBytes(vel::test::kFileGraphGolden), written));

  std::unique_ptr<GStreamReaderBase> reader(services_->CreateFileReader(Wide(path), 1));
  RWCollectable* object = nullptr;
  *reader->Stream() >> object;
  // Extraction allocates the object; the test takes ownership right after.
  std::unique_ptr<RWCollectable> owned(object);
  EXPECT_TRUE(vel::test::IsFileGraph(object));

  std::unique_ptr<GStreamReaderBase> missing(
      services_->CreateFileReader(Wide(root_.File("missing.bin")), 1));
  // A missing file still yields a stream; reading from it leaves the pointer null and the stream
  // not good.
  ASSERT_NE(missing->Stream(), nullptr);
  RWCollectable* nothing = nullptr;
  *missing->Stream() >> nothing;
  EXPECT_EQ(nothing, nullptr);
  EXPECT_EQ(missing->Stream()->Good(), 0);
}

TEST_F(GKernelModeOSServicesTest, StreamHoldersOfEveryKind) {
  std::uint8_t buffer[64] = {};
  for (const std::int32_t kind : {0, 1, 2, 3, -1}) {
    std::unique_ptr<GStreamWriterBase> writer(services_->CreateMemoryWriter(buffer, 64, kind));
    std::unique_ptr<GStreamReaderBase> reader(services_->CreateMemoryReader(buffer, 64, kind));
    ASSERT_NE(writer, nullptr);
    ASSERT_NE(reader, nullptr);
    // Kinds 0 to 2 get a stream; 3 and -1 get a holder whose stream is null, the holder itself
    // never being null.
    EXPECT_EQ(writer->Stream() != nullptr, kind >= 0 && kind <= 2) << kind;
    EXPECT_EQ(reader->Stream() != nullptr, kind >= 0 && kind <= 2) << kind;
  }
}

// CreateEmptyFile leaves an empty file, also over an existing one.
TEST_F(GKernelModeOSServicesTest, RegressionCreateEmptyFileLeavesNoByte) {
  // Paths on drive C: map onto the C folder under root_, so C:\spool.tmp is this file.
  const std::string path = root_.File("C/spool.tmp");
  std::ofstream(path) << "old contents";
  EXPECT_EQ(services_->FileExists(u"C:\\spool.tmp"), 1);
  EXPECT_EQ(services_->CreateEmptyFile(u"C:\\spool.tmp"), 1);
  // An existing file is cut to zero bytes rather than kept or appended to.
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  EXPECT_EQ(services_->CreateEmptyFile(u"C:\\new.tmp"), 1);
  EXPECT_EQ(std::filesystem::file_size(root_.File("C/new.tmp")), 0u);
  EXPECT_EQ(services_->FileExists(u"C:\\missing.tmp"), 0);
  // A folder that does not exist makes the call answer 0.
  EXPECT_EQ(services_->CreateEmptyFile(u"C:\\no such folder\\x.tmp"), 0);

  // Unique names are made with the engine's file tests.
  RWWString name;
  // Each & is replaced by one character: 3 for C:\, 3 for job, 2 for the ampersands and 4 for .tmp
  // make 12, and the named file exists afterwards.
  services_->MakeUniqueFileName(name, u"C:\\", u"job&&.tmp", 1);
  ASSERT_EQ(name.Length(), 12u);
  EXPECT_EQ(services_->FileExists(name), 1);
}

// A lock the engine cannot make is no lock at all: callers see null and skip it.
TEST_F(GKernelModeOSServicesTest, RegressionCreateSemaphoreAnswersNullWithoutAnEngineSemaphore) {
  std::unique_ptr<GSemaphore> lock(services_->CreateSemaphore());
  // With an engine semaphore the module hands out a GKernelModeSemaphore that answers 0 to both
  // calls.
  ASSERT_NE(dynamic_cast<GKernelModeSemaphore*>(lock.get()), nullptr);
  EXPECT_EQ(lock->Acquire(), 0);
  EXPECT_EQ(lock->Release(), 0);

  vel::platform::FailCalls("EngCreateSemaphore", 0, 1);
  // A refused engine semaphore makes CreateSemaphore answer null rather than a lock that cannot
  // work.
  EXPECT_EQ(services_->CreateSemaphore(), nullptr);
  GSemaphore* once = nullptr;
  vel::platform::FailCalls("EngCreateSemaphore", 0, 1);
  // CreateLockOnce leaves the slot null when creation fails and tries again on a later call while
  // it is still null; the caller owns and deletes the lock.
  services_->CreateLockOnce(&once);
  EXPECT_EQ(once, nullptr);
  services_->CreateLockOnce(&once);
  EXPECT_NE(once, nullptr);
  delete once;
}

TEST_F(GKernelModeOSServicesTest, FactoriesOfTheRenderModule) {
  std::unique_ptr<GCharTranslator> translator(services_->CreateCharacterTranslator());
  EXPECT_NE(dynamic_cast<GKernelModeCharTranslator*>(translator.get()), nullptr);
  std::unique_ptr<GLocaleInfo> locale(services_->CreateLocaleInfo());
  ASSERT_NE(locale, nullptr);
  EXPECT_TRUE(locale->IsEqual(std::make_unique<GLocaleInfo>().get()));
  const GPrinterHandleRecord key;
  // The render module makes no user-interface driver object.
  EXPECT_EQ(services_->CreateUIDriverObject(key), nullptr);
  // The render device is the module's printer device.
  const std::unique_ptr<GDeviceSession> device(services_->CreateRenderDevice(key));
  EXPECT_NE(dynamic_cast<GPrinterDeviceNT40*>(device.get()), nullptr);
  // The substitute for a session is the session itself.
  EXPECT_EQ(services_->CreateSubstituteDevice(Office()), Office());
  // The device's object cache, with the device as its owner; the font objects of the module.
  auto* render_device = dynamic_cast<GRenderDevice*>(device.get());
  const std::unique_ptr<GDeviceExtension> extension(
      services_->CreateDeviceExtension(render_device));
  const auto* cache = dynamic_cast<GDeviceObjectCacheNT*>(extension.get());
  ASSERT_NE(cache, nullptr);
  // The cache made as the device extension records the render device as its owner.
  EXPECT_EQ(cache->GetOwner(), render_device);
  const std::unique_ptr<GBitmapFontManager> manager(services_->CreateBitmapFontManager());
  EXPECT_NE(dynamic_cast<GBitmapFontManagerNT40*>(manager.get()), nullptr);
  const std::unique_ptr<GFontMetrics> metrics(services_->CreateFontMetrics());
  EXPECT_NE(dynamic_cast<GFontMetricsNT40*>(metrics.get()), nullptr);
  // The global code-page translator must exist here, and the test then releases it.
  EXPECT_EQ(GetCodePageTranslator() != nullptr, true);
  vel::ReleaseCodePageTranslator();
}

}  // namespace
