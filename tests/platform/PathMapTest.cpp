// The mapping of Windows and NT names to host paths.
#include "platform/PathMap.h"
#include "platform/PathMapFigures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/TempDir.h"

namespace vel::platform {
namespace {

class PathMapTest : public ::testing::Test {
 protected:
  void SetUp() override { SetPlatformRoot(root_.Path().string()); }
  std::string Root() const { return root_.Path().string(); }

  test::TempDir root_;
};

TEST_F(PathMapTest, MapsEachFormOfName) {
  struct Case {
    const char* name;
    const char* expected;  // below the root; "" for no mapping; starting with '/' for as-is
  };
  const Case cases[] = {
      {"\\SystemRoot\\System32\\Spool\\Printers", "/C/WINNT/System32/Spool/Printers"},
      {"\\??\\D:\\data\\file.bin", "/D/data/file.bin"},
      {"\\DosDevices\\c:\\x", "/C/x"},
      {"e:\\temp\\a.txt", "/E/temp/a.txt"},
      {"C:/mixed\\slashes", "/C/mixed/slashes"},
      {"\\temp\\b", "/C/temp/b"},
      {"relative\\name", "/relative/name"},
      {"C:\\a\\..\\..\\..\\etc\\passwd", "/C/etc/passwd"},
      {"C:\\.\\a\\.\\b", "/C/a/b"},
      {"/var/tmp/x", "/var/tmp/x"},
      {"", ""},
      {"\\Device\\Harddisk0\\x", ""},
      {"\\\\server\\share\\x", ""},
      {"\\??\\nodrive", ""},
  };
  for (const Case& c : cases) {
    std::string expected = c.expected[0] == 0     ? std::string()
                           : c.name[0] == '/'     ? std::string(c.expected)
                                                  : Root() + c.expected;
    EXPECT_EQ(MapPlatformPath(std::string_view(c.name)), expected) << c.name;
  }
}

TEST_F(PathMapTest, WideNamesMapLikeNarrowOnes) {
  EXPECT_EQ(MapPlatformPath(std::u16string_view(u"\\??\\C:\\Temp\\\u00e9t\u00e9.txt")),
            Root() + "/C/Temp/\xc3\xa9t\xc3\xa9.txt");
}

TEST_F(PathMapTest, FallsBackToEntriesThatDifferInCaseOnly) {
  std::filesystem::create_directories(root_.Path() / "C" / "WinNT" / "system32");
  std::ofstream(root_.Path() / "C" / "WinNT" / "system32" / "Data.BIN") << "x";
  // Exact components are taken as they are; others find their entry ignoring case; a missing
  // tail keeps the given spelling.
  EXPECT_EQ(MapPlatformPath(std::string_view("\\SystemRoot\\SYSTEM32\\data.bin")),
            Root() + "/C/WinNT/system32/Data.BIN");
  EXPECT_EQ(MapPlatformPath(std::string_view("c:\\winnt\\System32\\New\\File")),
            Root() + "/C/WinNT/system32/New/File");
}

TEST_F(PathMapTest, AnExactEntryWinsOverOneThatDiffersInCase) {
  std::filesystem::create_directories(root_.Path() / "C" / "dir");
  std::filesystem::create_directories(root_.Path() / "C" / "DIR");
  EXPECT_EQ(MapPlatformPath(std::string_view("C:\\DIR")), Root() + "/C/DIR");
  EXPECT_EQ(MapPlatformPath(std::string_view("C:\\dir")), Root() + "/C/dir");
}

// Misses in a folder are answered from what is known of it, so the lookups must follow every
// change made to the folder by any means, not only through the mapping.
TEST_F(PathMapTest, LookupsFollowChangesMadeOutsideTheMapping) {
  namespace fs = std::filesystem;
  const fs::path temp = root_.Path() / "C" / "Temp";
  fs::create_directories(temp);
  auto map = [&](const char* name) {
    return MapPlatformPath(std::string_view(std::string("C:\\Temp\\") + name));
  };
  auto touch = [&](const char* name) { std::ofstream(temp / name) << "x"; };
  const std::string at = Root() + "/C/Temp/";
  // The first miss learns the folder.
  EXPECT_EQ(map("page.pg"), at + "page.pg");
  struct Step {
    std::function<void()> change;
    const char* asked;
    const char* expected;
  };
  const Step steps[] = {
      {[&] { touch("PAGE.PG"); }, "page.pg", "PAGE.PG"},
      {[&] { fs::rename(temp / "PAGE.PG", temp / "Page.Pg"); }, "page.pg", "Page.Pg"},
      {[&] { fs::remove(temp / "Page.Pg"); }, "page.pg", "page.pg"},
      {[&] { fs::create_directory(temp / "Sub"); }, "SUB", "Sub"},
      {[&] { touch("Sub/Inner.Txt"); }, "sub\\inner.txt", "Sub/Inner.Txt"},
      // The folder itself replaced: the new one's entries count, not the old one's.
      {[&] {
         fs::remove_all(temp);
         fs::create_directories(temp);
         touch("Other.Fnt");
       },
       "sub", "sub"},
      {[] {}, "other.fnt", "Other.Fnt"},
      // Moved in from elsewhere.
      {[&] {
         std::ofstream(root_.Path() / "C" / "Moved.Pg") << "x";
         fs::rename(root_.Path() / "C" / "Moved.Pg", temp / "Moved.Pg");
       },
       "MOVED.PG", "Moved.Pg"},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_EQ(map(step.asked), at + step.expected) << step.asked;
  }
}

// A job that names many new files in one folder (a booklet's spooled pages) reads the folder once,
// not once a file: its cost grows with the files, not with their square. Its files, spelt in lower
// case, cost the index no name each (a long booklet job grew by two names a page), and are still
// found by a name in another case.
TEST_F(PathMapTest, NamingNewFilesInOneFolderReadsItOnceAndHoldsNoNamePerFile) {
  std::filesystem::create_directories(root_.Path() / "C" / "Spool");
  auto name = [&](int i, const char* extension = ".pg") {
    return MapPlatformPath(std::string_view("C:\\Spool\\" + std::to_string(i) + extension));
  };
  std::ofstream(name(0)) << "x";
  const std::uint64_t before = PlatformFolderReads();
  const std::uint64_t names_before = PlatformIndexedNames();
  for (int i = 1; i < 500; ++i) {
    const std::string path = name(i);
    ASSERT_EQ(path, Root() + "/C/Spool/" + std::to_string(i) + ".pg");
    std::ofstream(path) << "x";
    ASSERT_EQ(name(i), path);
  }
  EXPECT_EQ(PlatformFolderReads() - before, 0u);
  EXPECT_EQ(PlatformIndexedNames(), names_before);
  EXPECT_EQ(name(7, ".PG"), Root() + "/C/Spool/7.pg");
  EXPECT_EQ(name(700, ".PG"), Root() + "/C/Spool/700.PG");
}

}  // namespace
}  // namespace vel::platform
