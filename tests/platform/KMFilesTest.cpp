// The render flavour's kernel-mode files: mode strings, the mapped module's growth, the stream's
// flags, the native layer and its all-or-none binding, and engine failures on every path.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/CallLog.h"
#include "platform/PathMap.h"
#include "platform/engine/EngineFixture.h"
#include "platform/flavour/render/KMFileBuffer.h"
#include "platform/flavour/render/KMFileFlags.h"
#include "platform/flavour/render/KMMapFile.h"
#include "platform/flavour/render/KMNative.h"
#include "tests/support/TempDir.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
Bytes FileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class KMFilesTest : public ::testing::Test {
 protected:
  // Each test starts with its files under a fresh temporary root, no injected failures, the native
  // layer bound and the ledgers empty.
  void SetUp() override {
    vel::platform::SetPlatformRoot(dir_.Path().string());
    vel::platform::ClearFailures();
    ASSERT_TRUE(KMNativeBind());
    vel::platform::engine::ClearLedgers();
  }
  void TearDown() override {
    vel::platform::ClearFailures();
    // The omitted name is cleared before binding again, because the bind fails while a name is
    // still omitted.
    vel::platform::engine::OmitImageName("");
    // Every problem the engine's ledgers report at the end of a test becomes a failure of that
    // test.
    for (const std::string& problem : vel::platform::engine::LedgerProblems()) {
      ADD_FAILURE() << "ledger: " << problem;
    }
    // A test that unbound the layer leaves it bound again, as the binary's environment expects.
    ASSERT_TRUE(KMNativeBind());
    vel::platform::engine::ClearLedgers();
  }
  std::string File(const char* name) const { return dir_.File(name); }

  vel::test::TempDir dir_;
};

TEST_F(KMFilesTest, ModeStrings) {
  // Each mode with whether it parses and the flags it gives. A repeated '+' is accepted, and a
  // second of b and t ends the parsing as a second hint does, so "rbt+" gives only kKMBinary. A
  // mode must start with its access letter, so "+r" is refused.
  const struct {
    const char* mode;
    bool valid;
    std::uint32_t flags;
  } cases[] = {
      {"wb+", true, kKMReadWrite | kKMCreate | kKMTruncate | kKMBinary},
      {"rt+", true, kKMReadWrite | kKMText},
      {"r++", true, kKMReadWrite},
      {"ab", true, kKMWriteOnly | kKMAppend | kKMCreate | kKMBinary},
      {"rRS", true, kKMRandom},  // the second hint ends the parsing
      {"rbt+", true, kKMBinary},
      {"rcnDT", true, kKMTemporary | kKMShortLived},
      {"x", false, 0},
      {"", false, 0},
      {"+r", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // The flags start as junk, so a valid parse must set all of them; for a refused mode their
    // value is not checked.
    std::uint32_t flags = 0xDEAD;
    EXPECT_EQ(KMMapFileParseMode(c.mode, flags), c.valid);
    if (c.valid) {
      EXPECT_EQ(flags, c.flags);
    }
  }
  // A refused mode creates no file, and "r" and "r+" do not create a missing one.
  EXPECT_EQ(KMMapFileOpen(File("x").c_str(), "x+"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(File("x")));
  EXPECT_EQ(KMMapFileOpen(File("missing").c_str(), "r"), nullptr);
  EXPECT_EQ(KMMapFileOpen(File("missing").c_str(), "r+"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(File("missing")));
}

TEST_F(KMFilesTest, WriteModeTruncatesAndCloseKeepsTheWrittenLength) {
  const std::string name = File("f");
  WriteFile(name, Bytes(10000, 0x77));
  // "w" cuts the 10000 bytes away at once: nothing is mapped and the position is 0.
  KMMapFile* file = KMMapFileOpen(name.c_str(), "w");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(KMMappedLength(KMMapFileModule(file)), 0);
  EXPECT_EQ(KMMapFileTell(file), 0);
  EXPECT_EQ(KMMapFileWrite("abc", 1, 3, file), 3u);
  // A seek past the data reads zeros, not what the file held before.
  EXPECT_EQ(KMMapFileSeek(file, 6, 0), 0);
  EXPECT_EQ(KMMapFileWrite("z", 1, 1, file), 1u);
  // Close cuts the file to its end mark, 7 bytes, not to the page the data was mapped in.
  EXPECT_EQ(KMMapFileClose(file), 0);
  EXPECT_EQ(FileBytes(name), (Bytes{'a', 'b', 'c', 0, 0, 0, 'z'}));

  // Closed unwritten: empty, not 4096 bytes.
  file = KMMapFileOpen(name.c_str(), "w");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(KMMapFileClose(file), 0);
  EXPECT_EQ(std::filesystem::file_size(name), 0u);
}

TEST_F(KMFilesTest, GrowSizes) {
  const std::string name = File("g");
  WriteFile(name, {});
  KMMapFile* file = KMMapFileOpen(name.c_str(), "r+");
  ASSERT_NE(file, nullptr);
  KMMappedModule* module = KMMapFileModule(file);
  // An empty file has no view until the first write, which maps one page of 4096 bytes.
  EXPECT_EQ(module->capacity, 0u);
  EXPECT_EQ(KMMapFileWrite("0123456789", 1, 10, file), 10u);
  EXPECT_EQ(module->capacity, 4096u);
  EXPECT_EQ(module->end_mark, 10);
  HANDLE before = module->module;
  // A seek within the view keeps the same module and moves the end mark to the target.
  EXPECT_EQ(KMMapFileSeek(file, 100, 0), 0);
  EXPECT_EQ(module->module, before);
  EXPECT_EQ(module->end_mark, 100);
  EXPECT_EQ(module->capacity, 4096u);
  // A seek past the view doubles it at least, in whole pages; the end mark is the target.
  EXPECT_EQ(KMMapFileSeek(file, 5000, 0), 0);
  EXPECT_EQ(module->capacity, 8192u);
  EXPECT_EQ(module->end_mark, 5000);
  EXPECT_EQ(KMMapFileTell(file), 5000);
  // Doubling 8192 gives 16384, still short of 20000, so the target is rounded up to whole pages: 5
  // * 4096 = 20480.
  EXPECT_EQ(KMMapFileSeek(file, 20000, 0), 0);
  EXPECT_EQ(module->capacity, 20480u);
  // A flush leaves the file on disk as long as its data, with the data in it.
  ASSERT_EQ(KMMapFileSeek(file, 0, 0), 0);
  EXPECT_EQ(KMMapFileWrite(Bytes(6000, 9).data(), 1, 6000, file), 6000u);
  EXPECT_EQ(KMMapFileFlush(file), 0);
  // The file on disk is as long as the end mark, 20000 bytes, not the 20480 of the view.
  EXPECT_EQ(std::filesystem::file_size(name), 20000u);
  EXPECT_EQ(FileBytes(name)[5999], 9);
  EXPECT_EQ(KMMapFileTell(file), 6000);
  EXPECT_EQ(KMMapFileClose(file), 0);
  EXPECT_EQ(std::filesystem::file_size(name), 20000u);
  const Bytes bytes = FileBytes(name);
  EXPECT_EQ(bytes[0], 9);
  // Bytes past the 6000 written read as zero.
  EXPECT_EQ(bytes[6000], 0);
}

// A file written through in small pieces was remapped at every page it grew by (each remap a
// release, a load at the end mark and a load at the new size): its loads now grow with the
// logarithm of its length, and its bytes are what was written.
TEST_F(KMFilesTest, GrowingFileIsRemappedLogarithmicallyOften) {
  const std::string name = File("long");
  KMMapFile* file = KMMapFileOpen(name.c_str(), "wb+");
  ASSERT_NE(file, nullptr);
  vel::platform::ClearCallLog();
  Bytes written;
  for (int i = 0; i < 10000; ++i) {
    // Each 100-byte piece holds i's low and high bytes followed by zeros, so no two pieces are
    // alike.
    const unsigned char piece[100] = {static_cast<unsigned char>(i), static_cast<unsigned char>(i >> 8)};
    ASSERT_EQ(KMMapFileWrite(piece, 1, sizeof piece, file), sizeof piece);
    written.insert(written.end(), piece, piece + sizeof piece);
  }
  EXPECT_EQ(KMMapFileClose(file), 0);
  int loads = 0;
  for (const std::string& line : vel::platform::CallLogSnapshot()) {
    // Counts the logged lines that start with the load call.
    loads += line.rfind("EngLoadModuleForWrite", 0) == 0;
  }
  // 4 KB doubled to 1 MB: 8 grows, then the load that cuts the file to its length.
  EXPECT_LE(loads, 10);
  EXPECT_EQ(FileBytes(name), written);
}

TEST_F(KMFilesTest, PartialItemsSetEndOfFileAndRefuseWritesUntilSeekOrClear) {
  const std::string name = File("p");
  WriteFile(name, Bytes(30, 1));
  KMMapFile* file = KMMapFileOpen(name.c_str(), "rb+");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(KMMapFileSeek(file, 8, 0), 0);
  unsigned char buffer[32];
  // From position 8, 22 bytes remain: 5 whole 4-byte items and 2 bytes of a sixth. The count is 5,
  // but the position still goes to 30 and the end flag is set.
  EXPECT_EQ(KMMapFileRead(buffer, 4, 8, file), 5u);  // 22 bytes left
  EXPECT_NE(KMMapFileEof(file), 0);
  EXPECT_EQ(KMMapFileTell(file), 30);
  EXPECT_EQ(*file->position, 30);
  // A write after a read that met the end fails and sets the error flag.
  EXPECT_EQ(KMMapFileWrite("x", 1, 1, file), 0u);
  EXPECT_NE(KMMapFileError(file), 0);
  EXPECT_EQ(KMMapFileSeek(file, 0, 0), -1);  // the error flag fails seeks at once
  EXPECT_EQ(KMMapFileRead(buffer, 1, 1, file), 0u);
  KMMapFileClearError(file);
  // Once the error is cleared, the write goes in at 30 and makes the file 31 bytes, which the next
  // read of 32 finds.
  EXPECT_EQ(KMMapFileWrite("x", 1, 1, file), 1u);

  // The pattern every user follows: a seek between the read that met the end and the write.
  ASSERT_EQ(KMMapFileSeek(file, 0, 0), 0);
  EXPECT_EQ(KMMapFileRead(buffer, 1, 32, file), 31u);
  EXPECT_NE(KMMapFileEof(file), 0);
  // Seeking to the end (origin 2) clears the end flag, so the write that follows succeeds and the
  // file grows to 32 bytes.
  ASSERT_EQ(KMMapFileSeek(file, 0, 2), 0);
  EXPECT_EQ(KMMapFileWrite("y", 1, 1, file), 1u);
  EXPECT_EQ(KMMapFileError(file), 0);
  EXPECT_EQ(KMMapFileClose(file), 0);
  EXPECT_EQ(std::filesystem::file_size(name), 32u);
}

TEST_F(KMFilesTest, GetAndUngetCharacters) {
  const std::string name = File("c");
  WriteFile(name, {'A', 'B'});
  KMMapFile* file = KMMapFileOpen(name.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // Nothing has been read yet, so there is no byte to step back over.
  EXPECT_EQ(KMMapFileUngetChar('Q', file), -1);
  EXPECT_EQ(KMMapFileGetChar(file), 'A');
  // Unget steps the position back over the byte just read and returns the given character. The
  // next read still gives the file's own 'A', not 'Q'.
  EXPECT_EQ(KMMapFileUngetChar('Q', file), 'Q');
  EXPECT_EQ(KMMapFileGetChar(file), 'A');  // the file's own byte
  EXPECT_EQ(KMMapFileGetChar(file), 'B');
  EXPECT_EQ(KMMapFileGetChar(file), -1);
  EXPECT_NE(KMMapFileEof(file), 0);
  EXPECT_EQ(KMMapFileWrite("x", 1, 1, file), 0u);  // read only
  EXPECT_EQ(KMMapFileClose(file), 0);
  EXPECT_EQ(FileBytes(name), (Bytes{'A', 'B'}));
}

TEST_F(KMFilesTest, AppendWritesAtTheEnd) {
  const std::string name = File("a");
  WriteFile(name, {'1', '2'});
  KMMapFile* file = KMMapFileOpen(name.c_str(), "a+");
  ASSERT_NE(file, nullptr);
  // Append mode starts at the end.
  EXPECT_EQ(KMMapFileTell(file), 2);
  ASSERT_EQ(KMMapFileSeek(file, 0, 0), 0);
  // Even after a seek to 0, a write in append mode lands at the end.
  EXPECT_EQ(KMMapFileWrite("3", 1, 1, file), 1u);
  EXPECT_EQ(KMMapFileClose(file), 0);
  EXPECT_EQ(FileBytes(name), (Bytes{'1', '2', '3'}));
  EXPECT_EQ(KMFileRemove(name.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(name));
  // Removing a file that is already gone fails with -1.
  EXPECT_EQ(KMFileRemove(name.c_str()), -1);
}

TEST_F(KMFilesTest, MebibyteOfMixedWritesSeeksAndRereads) {
  const std::string name = File("big");
  // A fixed seed keeps the piece sizes, rereads and bytes the same on every run.
  std::mt19937 random(25);
  Bytes source(1 << 20);
  for (unsigned char& b : source) {
    b = static_cast<unsigned char>(random());
  }
  KMMapFile* file = KMMapFileOpen(name.c_str(), "wb+");
  ASSERT_NE(file, nullptr);
  std::size_t done = 0;
  while (done < source.size()) {
    // Pieces of 1 to 9000 bytes, cut short at the end of the mebibyte.
    const std::size_t piece = std::min<std::size_t>(source.size() - done, 1 + random() % 9000);
    ASSERT_EQ(KMMapFileWrite(source.data() + done, 1, piece, file), piece);
    done += piece;
    if (random() % 4 == 0) {
      // Reread a stretch already written, then go back to the end.
      const std::size_t at = random() % done;
      const std::size_t length = std::min<std::size_t>(done - at, 1 + random() % 5000);
      Bytes back(length);
      // Origin 0 seeks from the start; origin 2, used after the reread, seeks from the end.
      ASSERT_EQ(KMMapFileSeek(file, static_cast<std::int32_t>(at), 0), 0);
      ASSERT_EQ(KMMapFileRead(back.data(), 1, length, file), length);
      ASSERT_EQ(std::memcmp(back.data(), source.data() + at, length), 0);
      ASSERT_EQ(KMMapFileSeek(file, 0, 2), 0);
    }
  }
  ASSERT_EQ(KMMapFileClose(file), 0);
  EXPECT_TRUE(FileBytes(name) == source);
}

TEST_F(KMFilesTest, NativeLayer) {
  // The path C:\TEMP\n.bin is placed under the platform root as C/TEMP/n.bin, so that directory
  // must exist first.
  vel::platform::SetPlatformRoot(dir_.Path().string());
  std::filesystem::create_directories(dir_.Path() / "C" / "TEMP");
  HANDLE handle = KMNativeOpen("C:\\TEMP\\n.bin", kKMReadWrite | kKMCreate | kKMTruncate,
                               kKMPermitReadWrite);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(std::filesystem::exists(dir_.Path() / "C" / "TEMP" / "n.bin"));
  EXPECT_EQ(KMNativeWrite(handle, "hello", 5), 5);
  EXPECT_EQ(KMNativeLength(handle), 5);
  EXPECT_EQ(KMNativeTell(handle), 5);
  char buffer[8] = {};
  EXPECT_EQ(KMNativeRead(handle, buffer, 8), 0);  // end of file is no error
  // Seeks return the new position: 5 - 4 = 1 from the end, and after 4 bytes are read, 5 - 1 = 4
  // from the current position.
  EXPECT_EQ(KMNativeSeek(handle, -4, 2), 1);
  EXPECT_EQ(KMNativeRead(handle, buffer, 8), 4);
  EXPECT_STREQ(buffer, "ello");
  EXPECT_EQ(KMNativeSeek(handle, -1, 1), 4);
  // An origin of 7 is refused.
  EXPECT_EQ(KMNativeSeek(handle, 0, 7), -1);
  EXPECT_EQ(KMNativeSeek(handle, 0x7FFFFFFF, 0), -1);  // set, but out of range
  // After that seek, Tell also reports -1.
  EXPECT_EQ(KMNativeTell(handle), -1);
  EXPECT_EQ(KMNativeClose(handle), 0);
  // Opening with every access bit, or sharing with 0x50, gives no handle.
  EXPECT_EQ(KMNativeOpen("C:\\TEMP\\n.bin", kKMAccessMask, 0), nullptr);
  EXPECT_EQ(KMNativeShareOpen("C:\\TEMP\\n.bin", kKMReadOnly, 0x50, 0), nullptr);
  EXPECT_EQ(KMFileDelete("C:\\TEMP\\n.bin"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "C" / "TEMP" / "n.bin"));
  EXPECT_EQ(KMFileDelete("C:\\TEMP\\n.bin"), -1);
}

TEST_F(KMFilesTest, OneMissingNameFailsTheWholeNativeLayer) {
  const std::string name = File("m");
  WriteFile(name, {'x'});
  const char* names[] = {"ZwCreateFile", "RtlLargeIntegerSubtract", "RtlFreeUnicodeString"};
  for (const char* missing : names) {
    SCOPED_TRACE(missing);
    // Unbinding first makes KMNativeBind try again with just this one name omitted.
    KMNativeUnbind();
    vel::platform::engine::OmitImageName(missing);
    // Any one missing name leaves the whole layer unbound. Every call then fails without touching
    // the file, which still exists afterwards.
    EXPECT_FALSE(KMNativeBind());
    EXPECT_FALSE(KMNativeIsBound());
    EXPECT_EQ(KMNativeOpen(name.c_str(), kKMReadOnly, 0), nullptr);
    EXPECT_EQ(KMNativeClose(reinterpret_cast<HANDLE>(1)), -1);
    EXPECT_EQ(KMNativeRead(reinterpret_cast<HANDLE>(1), nullptr, 0), -1);
    EXPECT_EQ(KMNativeWrite(reinterpret_cast<HANDLE>(1), "", 0), -1);
    EXPECT_EQ(KMNativeSeek(reinterpret_cast<HANDLE>(1), 0, 0), -1);
    EXPECT_EQ(KMNativeLength(reinterpret_cast<HANDLE>(1)), -1);
    EXPECT_EQ(KMNativeTell(reinterpret_cast<HANDLE>(1)), -1);
    EXPECT_EQ(KMFileDelete(name.c_str()), -1);
    EXPECT_EQ(KMFileRemove(name.c_str()), -1);
    EXPECT_TRUE(std::filesystem::exists(name));
    // The omission is lifted before the next name, and TearDown binds the layer again.
    vel::platform::engine::OmitImageName("");
  }
}

TEST_F(KMFilesTest, EngineFailuresEndInFailedResults) {
  const std::string name = File("e");
  const struct {
    const char* function;
    int skip;
  } grows[] = {{"EngLoadModuleForWrite", 0}, {"EngMapModule", 0}};
  for (const auto& c : grows) {
    SCOPED_TRACE(c.function);
    KMMapFile* file = KMMapFileOpen(name.c_str(), "wb+");
    ASSERT_NE(file, nullptr);
    Bytes big(5000, 3);
    vel::platform::FailCalls(c.function, c.skip, -1);
    // A new file has no view, so the 5000-byte write must grow it. When the engine call fails, the
    // write returns 0 and sets both the error and end flags.
    EXPECT_EQ(KMMapFileWrite(big.data(), 1, big.size(), file), 0u);
    EXPECT_NE(KMMapFileError(file), 0);
    EXPECT_NE(KMMapFileEof(file), 0);
    KMMapFileClearError(file);
    EXPECT_EQ(KMMapFileWrite("x", 1, 1, file), 0u);  // the record is closed now
    EXPECT_EQ(KMMapFileSeek(file, 0, 0), -1);
    // Failures are cleared before close so the file can be released.
    vel::platform::ClearFailures();
    KMMapFileClose(file);
  }

  // The release of an unwritten file truncates natively.
  KMMapFile* file = KMMapFileOpen(name.c_str(), "wb+");
  ASSERT_NE(file, nullptr);
  vel::platform::FailCalls("ZwCreateFile", 0, -1);
  // The failed native truncation reaches the caller as -1.
  EXPECT_EQ(KMMapFileClose(file), -1);
  vel::platform::ClearFailures();

  const char* opens[] = {"EngCreateSemaphore", "EngLoadModuleForWrite", "EngMapModule",
                         "EngMultiByteToUnicodeN", "EngAllocMem"};
  // Opening needs each of these engine calls, and any one of them failing makes the open return
  // null.
  for (const char* function : opens) {
    SCOPED_TRACE(function);
    vel::platform::FailCalls(function, 0, -1);
    EXPECT_EQ(KMMapFileOpen(name.c_str(), "wb+"), nullptr);
    vel::platform::ClearFailures();
  }
}

TEST_F(KMFilesTest, FileBufferUnderStandardStreams) {
  const std::string name = File("buffer.txt");
  {
    KMFileBuffer buffer;
    ASSERT_TRUE(buffer.Open(name.c_str(), kKMReadWrite | kKMCreate | kKMTruncate,
                            kKMPermitReadWrite));
    // Both streams run over the one KMFileBuffer, so the reader sees what the writer put.
    std::ostream out(&buffer);
    for (int i = 0; i < 2000; ++i) {
      out << "line " << i << '\n';
    }
    // "LINE" has the length of "line", so it overwrites the first word and leaves the rest of the
    // line intact.
    out.seekp(0);
    out << "LINE";
    EXPECT_TRUE(out.good());
    std::istream in(&buffer);
    in.seekg(0);
    std::string word;
    int number = -1;
    in >> word >> number;
    EXPECT_EQ(word, "LINE");
    EXPECT_EQ(number, 0);
    // The last line, "1999" and its newline, is 5 bytes, so five from the end is its start.
    in.seekg(-5, std::ios_base::end);
    in >> word;
    EXPECT_EQ(word, "1999");
    EXPECT_TRUE(buffer.Close());
  }
  // After Close the bytes are on disk for an ordinary stream to read.
  std::ifstream check(name);
  std::string first;
  std::getline(check, first);
  EXPECT_EQ(first, "LINE 0");

  KMFileBuffer missing;
  // A missing file cannot be opened for reading, and a stream over the unopened buffer reads
  // nothing.
  EXPECT_FALSE(missing.Open(File("none").c_str(), kKMReadOnly, 0));
  std::istream in(&missing);
  char c = 0;
  EXPECT_FALSE(in.get(c));
}

}  // namespace
