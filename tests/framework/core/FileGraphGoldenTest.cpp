// The golden graph file that the render module's services write: each flavour of the framework
// reads it and writes the same bytes through its file holders.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "framework/core/GStreamHolders.h"
#include "framework/core/MPersistentComposite.h"
#include "rw/RWVirtualStream.h"
#include "tests/support/ByteMatch.h"
#include "tests/support/FwFileGraphGolden.h"
#include "tests/support/TempDir.h"

namespace {

using vel::test::Bytes;

RWWString Wide(const std::string& text) {
  // Each character is widened to one UTF-16 unit, which keeps ASCII characters unchanged.
  const std::u16string wide(text.begin(), text.end());
  return RWWString(wide.data(), wide.size());
}

TEST(FileGraphGoldenTest, ReadsTheGoldenFileAndWritesItsBytes) {
  vel::test::TempDir folder;
  const Bytes golden = vel::test::HexBytes(vel::test::kFileGraphGolden);
  const std::string stored = folder.File("golden.bin");
  // The golden bytes are put in a file so that the reader restores the graph from disk.
  std::ofstream(stored, std::ios::binary)
      .write(reinterpret_cast<const char*>(golden.data()),
             static_cast<std::streamsize>(golden.size()));

  RWCollectable* object = nullptr;
  {
    // The reader's scope ends at the closing brace, which closes the file before the graph is
    // checked.
    GStreamReader reader(Wide(stored), vel::kBinaryFormat);
    ASSERT_NE(reader.Stream(), nullptr);
    *reader.Stream() >> object;
  }
  // The restored graph is the test's to delete.
  std::unique_ptr<RWCollectable> owned(object);
  EXPECT_TRUE(vel::test::IsFileGraph(object));

  const std::string written = folder.File("written.bin");
  {
    // A newly built graph is written, not the restored one, and the writer's scope closes the file
    // before it is read back for the byte comparison.
    std::unique_ptr<MPersistentComposite> fresh(vel::test::MakeFileGraph());
    GStreamWriter writer(Wide(written), vel::kBinaryFormat);
    *writer.Stream() << static_cast<const RWCollectable*>(fresh.get());
  }
  std::ifstream in(written, std::ios::binary);
  EXPECT_TRUE(vel::test::BytesEqual(
      golden, Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}));
}

}  // namespace
