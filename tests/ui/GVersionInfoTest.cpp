// Version information of the driver's modules: velres as built, velui's own block, a module
// without a block, and the version calls failing.
#include "ui/pages/GVersionInfo.h"

#include <gtest/gtest.h>

#include "platform/CallLog.h"
#include "platform/win32/loader.h"
#include "tests/winnt40/VeluiTestSupport.h"
#include "winnt40/VeluiResourceTable.h"

namespace {

// Checks GVersionInfo against the version blocks of the driver modules that the loader fixture
// registers. Both built modules carry one translation, a 32-bit layout block, the fixed info and a
// string table, and a copy reads the same strings. An index past the translation table fails
// without moving the current selection. Every query comes back empty, clearing its output, when a
// module has no block, either version call fails, or the file is absent. Text copies an
// RWWString's characters out by length.
std::u16string Text(const RWWString& s) { return std::u16string(s.Data(), s.Length()); }

class GVersionInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { vel::test::RegisterVeluiModules(); }
  void TearDown() override {
    // Failures a case injected and the registered modules are cleared so that neither carries into
    // the next test.
    vel::platform::ClearFailures();
    vel::platform::ResetLoaderFixture();
  }
};

TEST_F(GVersionInfoTest, ModulesOfTheDriverCarryTheirBlocks) {
  struct Case {
    const char16_t* file;
    const char16_t* internal_name;
    const char16_t* original_name;
  };
  for (const Case& c : {Case{u"velres.dll", u"velres", u"velres.DLL"},
                        Case{u"velui.dll", u"velui", u"velui.DLL"}}) {
    SCOPED_TRACE(std::string(c.internal_name, c.internal_name + 5));
    GVersionInfo info(c.file);
    ASSERT_EQ(info.TranslationCount(), 1);
    GVersionInfo::Translation pair;
    ASSERT_EQ(info.GetTranslation(pair), 1);
    EXPECT_EQ(pair.language, 0x0409);
    EXPECT_EQ(pair.code_page, 0x04B0);
    EXPECT_EQ(info.Kind(), GVersionInfo::kLayout32);
    EXPECT_TRUE(info.Is32BitLayout());
    VS_FIXEDFILEINFO fixed{};
    ASSERT_EQ(info.GetFixedInfo(fixed), 1);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    // The high and low words give 4.1 and 1.5, matching the FileVersion string checked below.
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00040001u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00010005u);
    EXPECT_EQ(fixed.dwFileType, 3u);     // a driver
    EXPECT_EQ(fixed.dwFileSubtype, 1u);  // a printer driver

    GVersionInfo::Strings strings;
    ASSERT_EQ(info.GetAllStrings(strings, 0), 1);
    EXPECT_EQ(Text(strings.file_version), u"4.1.1.5");
    EXPECT_EQ(Text(strings.internal_name), c.internal_name);
    EXPECT_EQ(Text(strings.original_filename), c.original_name);
    EXPECT_EQ(Text(strings.company_name), u"Quorvel Company");
    EXPECT_EQ(Text(strings.comments), u"");
    RWWString value;
    EXPECT_EQ(info.GetSpecialBuild(value), 0);  // not in the block

    // A copy walks its own block.
    GVersionInfo copy;
    copy = info;
    EXPECT_EQ(copy.TranslationCount(), 1);
    EXPECT_EQ(copy.GetInternalName(value), 1);
    EXPECT_EQ(Text(value), c.internal_name);
  }
}

TEST_F(GVersionInfoTest, SelectingPastTheTableKeepsTheCurrentPair) {
  GVersionInfo info(u"velui.dll");
  ASSERT_EQ(info.TranslationCount(), 1);
  // Only index 0 exists, so 1 and -1 both return 0 and leave index 0 selected, as CurrentIndex
  // shows below.
  EXPECT_EQ(info.SelectTranslation(1), 0);
  EXPECT_EQ(info.SelectTranslation(-1), 0);
  GVersionInfo::Strings strings;
  EXPECT_EQ(info.GetAllStrings(strings, 1), 0);
  EXPECT_EQ(info.CurrentIndex(), 0);
  GVersionInfo::Translation pair;
  ASSERT_EQ(info.GetTranslation(pair), 1);
  EXPECT_EQ(pair.language, 0x0409);
  EXPECT_EQ(info.GetTranslation(pair, 1), 0);
}

TEST_F(GVersionInfoTest, WithoutABlockEveryQueryIsEmpty) {
  vel::platform::VirtualModule bare;
  bare.path = u"C:\\drivers\\bare.dll";
  vel::platform::RegisterVirtualModule(bare);

  struct Case {
    const char* what;
    const char* failing;  // a version call made to fail, or null
    const char16_t* file;
  };
  // The cases are a module registered with no version data, each of the two version calls failing
  // on a module that has a block, and a path that no module answers to.
  for (const Case& c : {Case{"no block", nullptr, u"bare.dll"},
                        Case{"size call fails", "GetFileVersionInfoSizeW", u"velui.dll"},
                        Case{"read call fails", "GetFileVersionInfoW", u"velui.dll"},
                        Case{"no such file", nullptr, u"C:\\drivers\\missing.dll"}}) {
    SCOPED_TRACE(c.what);
    // Cleared for each case so that only the call this case names fails.
    vel::platform::ClearFailures();
    if (c.failing != nullptr) {
      vel::platform::FailCalls(c.failing, 0, -1);
    }
    GVersionInfo info(c.file);
    EXPECT_EQ(info.TranslationCount(), 0);
    EXPECT_EQ(info.Kind(), GVersionInfo::kNoBlock);
    EXPECT_EQ(info.BlockSize(), 0u);
    EXPECT_EQ(info.FixedInfo(), nullptr);
    VS_FIXEDFILEINFO fixed{};
    EXPECT_EQ(info.GetFixedInfo(fixed), 0);
    GVersionInfo::Strings strings;
    EXPECT_EQ(info.GetAllStrings(strings, 0), 0);
    // Starts non-empty so the check below proves that a failing getter empties its output.
    RWWString value(u"x");
    EXPECT_EQ(info.GetFileVersion(value), 0);
    EXPECT_EQ(value.Length(), 0u);
    EXPECT_EQ(info.SelectTranslation(0), 0);
  }
}

TEST_F(GVersionInfoTest, FromTheModuleHandle) {
  HMODULE module = LoadLibraryW(u"velui.dll");
  ASSERT_NE(module, nullptr);
  // Built from a loaded handle rather than a file name, and reads the same block as velui.dll does
  // by name.
  GVersionInfo info(module);
  RWWString name;
  EXPECT_EQ(info.GetInternalName(name), 1);
  EXPECT_EQ(Text(name), u"velui");
  FreeLibrary(module);
}

TEST(GVersionInfoNamesTest, LanguageAndCodePageNames) {
  RWWString name;
  EXPECT_EQ(GVersionInfo::GetLanguageName(name, 0x0409), 1);
  EXPECT_EQ(Text(name), u"English (United States)");

  struct Case {
    std::uint16_t code_page;
    const char16_t* name;
  };
  for (const Case& c : {Case{0, u"7-bit ASCII"}, Case{932, u"Windows, Japan (Shift - JIS X-0208)"},
                        Case{1200, u"Unicode"}, Case{1250, u"Windows, Latin-2 (Eastern European)"},
                        Case{1252, u"Windows, Multilingual"}, Case{1256, u"Windows, Arabic"}}) {
    EXPECT_EQ(GVersionInfo::GetCodePageName(name, c.code_page), 1) << c.code_page;
    EXPECT_EQ(Text(name), c.name);
  }
  // 437 is absent from the name table. The call returns 0 and leaves the name empty, even though
  // it still held the previous case's name.
  EXPECT_EQ(GVersionInfo::GetCodePageName(name, 437), 0);
  EXPECT_EQ(name.Length(), 0u);
}

}  // namespace
