// The page record files of the render module's page filters, named as the module names them: in
// the spool folder under its kernel-mode name.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/core/FrameworkClasses.h"
#include "framework/core/GCountedPtr.h"
#include "framework/pipeline/GCommandCompositeOnDisk.h"
#include "framework/pipeline/GPageCommand.h"
#include "platform/PathMap.h"
#include "tests/support/TempDir.h"

namespace {

TEST(PageFilesTest, ARecordFileUnderAKernelModeNameOpensAndKeepsItsCommands) {
  GRegisterFrameworkClasses();
  vel::test::TempDir root;
  vel::platform::SetPlatformRoot(root.Path().string());
  const std::filesystem::path folder =
      root.Path() / "C" / "WINNT" / "System32" / "Spool" / "Printers";
  std::filesystem::create_directories(folder);
  const RWWString name(u"\\SystemRoot\\System32\\Spool\\Printers\\1a2b.pg");
  {
    GCommandCompositeOnDisk page(name, 0, 0);
    ASSERT_EQ(page.GetFileStatus(), 0u);
    page.AddRef(GCountedPtr(new GPageStart(1)));
    EXPECT_EQ(page.GetFileStatus(), 0u);
    EXPECT_EQ(page.Count(), 1u);
  }
  EXPECT_TRUE(std::filesystem::exists(folder / "1a2b.pg"));
  {
    GCommandCompositeOnDisk again(name, 1, 0);
    EXPECT_EQ(again.GetFileStatus(), 0u);
    EXPECT_EQ(again.Count(), 1u);
  }
  GUnregisterFrameworkClasses();
}

}  // namespace
