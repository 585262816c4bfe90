// Resource calls of the Win32 stand-in over tables that the tests write.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/win32/loader.h"
#include "platform/win32/resources.h"
#include "platform/win32/text.h"
#include "VelTargetPaths.h"

namespace {

using vel::platform::ResourceId;
using vel::platform::VirtualModule;

// An RT_STRING block: 16 strings, each a 16-bit length and its characters.
std::vector<std::uint8_t> StringBlock(const std::array<std::u16string, 16>& strings) {
  // Each string becomes a little-endian 16-bit length followed by its UTF-16 characters, low byte
  // first, with no NUL. For example, "ab" gives 02 00 61 00 62 00, and an empty string is just two
  // zero bytes.
  std::vector<std::uint8_t> bytes;
  for (const std::u16string& s : strings) {
    bytes.push_back(static_cast<std::uint8_t>(s.size()));
    bytes.push_back(static_cast<std::uint8_t>(s.size() >> 8));
    for (char16_t c : s) {
      bytes.push_back(static_cast<std::uint8_t>(c));
      bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
  }
  return bytes;
}

// Builds one resource record. As used below, each ResourceId is either a number with null text or
// 0 with a text name.
VirtualModule::Resource Resource(ResourceId type,
                                 ResourceId name,
                                 std::uint16_t language,
                                 std::vector<std::uint8_t> bytes) {
  VirtualModule::Resource resource;
  resource.type = type;
  resource.name = name;
  resource.language = language;
  resource.bytes = std::move(bytes);
  return resource;
}

class Win32ResourcesTest : public testing::Test {
 protected:
  void SetUp() override {
    // Block 751 holds ids 12000..12015.
    std::array<std::u16string, 16> strings;
    // Block n holds ids (n−1)×16 through (n−1)×16+15, so block 751 gives 12000..12015 and entry i
    // is id 12000+i.
    for (int i = 0; i < 16; ++i) {
      strings[i] = u"String " + vel::platform::WidenAnsi(std::to_string(12000 + i));
    }
    strings[1] = u"Invalid DEVMODE structure";
    // Entry 7 is empty, so id 12007 loads as a string of length 0.
    strings[7] = u"";
    VirtualModule module;
    module.path = u"C:\\drivers\\velres.dll";
    module.resources.push_back(
        Resource({vel::platform::kRtString, nullptr}, {751, nullptr}, 1033, StringBlock(strings)));
    // Dialog 1000 exists in two languages with different sizes, 1 and 2 bytes, so the size shows
    // which language FindResourceW chose.
    module.resources.push_back(
        Resource({vel::platform::kRtDialog, nullptr}, {1000, nullptr}, 1031, {0xDE}));
    module.resources.push_back(
        Resource({vel::platform::kRtDialog, nullptr}, {1000, nullptr}, 1033, {0xEE, 0xEE}));
    // Dialog 2000 exists only in language 0, which gives the neutral fallback tested below.
    module.resources.push_back(
        Resource({vel::platform::kRtDialog, nullptr}, {2000, nullptr}, 0, {0x0A, 0x0B, 0x0C}));
    // Type and name are both text. The lookups below spell them in another case and still find
    // this resource.
    module.resources.push_back(Resource({0, u"Pictures"}, {0, u"Printer"}, 1033, {1, 2, 3, 4}));
    // A damaged block: the second string claims more characters than remain.
    module.resources.push_back(Resource({vel::platform::kRtString, nullptr}, {800, nullptr}, 1033,
                                        {1, 0, 'x', 0, 0x40, 0, 'y', 0}));
    vel::platform::RegisterVirtualModule(module);
    // Loaded once per test; TearDown frees it before resetting the loader.
    module_ = LoadLibraryW(u"velres");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    FreeLibrary(module_);
    vel::platform::ResetLoaderFixture();
  }

  HMODULE module_ = nullptr;
};

TEST_F(Win32ResourcesTest, LoadStringReadsEveryEntryOfABlock) {
  WCHAR buffer[64];
  for (UINT id = 12000; id < 12016; ++id) {
    // The result is the character count without the NUL, and it is checked against lstrlenW for
    // all sixteen ids.
    const int length = LoadStringW(module_, id, buffer, 64);
    if (id == 12001) {
      EXPECT_EQ(std::u16string(buffer), u"Invalid DEVMODE structure");
    } else if (id == 12007) {
      EXPECT_EQ(length, 0);
      EXPECT_EQ(buffer[0], 0);
    } else {
      EXPECT_EQ(std::u16string(buffer), u"String " + vel::platform::WidenAnsi(std::to_string(id)));
    }
    EXPECT_EQ(length, lstrlenW(buffer)) << id;
  }
}

TEST_F(Win32ResourcesTest, LoadStringTruncatesMissesAndHandsOutPointers) {
  WCHAR buffer[8] = {u'?'};
  // A buffer of 8 holds 7 characters and a NUL, so the 25-character string is cut to "Invalid" and
  // 7 is returned.
  EXPECT_EQ(LoadStringW(module_, 12001, buffer, 8), 7);
  EXPECT_EQ(std::u16string(buffer), u"Invalid");
  // A one-character buffer has room only for the NUL, so 0 is returned.
  EXPECT_EQ(LoadStringW(module_, 12001, buffer, 1), 0);
  EXPECT_EQ(buffer[0], 0);

  buffer[0] = u'?';
  SetLastError(0);
  // Id 5100 would be in block 5100/16+1 = 318+1 = 319, which is not registered.
  EXPECT_EQ(LoadStringW(module_, 5100, buffer, 8), 0);  // no such block
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);

  const WCHAR* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the string inside the resource
  // through the buffer argument and returns its length. The text there has no NUL, so it is read
  // with an explicit length of 25.
  EXPECT_EQ(LoadStringW(module_, 12001, reinterpret_cast<LPWSTR>(&text), 0), 25);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text, 25), u"Invalid DEVMODE structure");

  // A damaged block answers what lies before the damage and nothing after it.
  EXPECT_EQ(LoadStringW(module_, 12784, buffer, 8), 1);
  EXPECT_EQ(std::u16string(buffer), u"x");
  EXPECT_EQ(LoadStringW(module_, 12785, buffer, 8), 0);
  // Id 12790 also lies past the damage, so an entry further on still reads nothing.
  EXPECT_EQ(LoadStringW(module_, 12790, buffer, 8), 0);
}

TEST_F(Win32ResourcesTest, FindResourcePrefersEnglishThenNeutral) {
  // With no language given, the English version (1033, 2 bytes, first byte 0xEE) is chosen over
  // the German one (1031).
  HRSRC dialog = FindResourceW(module_, MAKEINTRESOURCEW(1000), RT_DIALOG);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(SizeofResource(module_, dialog), 2u);
  auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(module_, dialog)));
  EXPECT_EQ(bytes[0], 0xEE);

  HRSRC german = FindResourceExW(module_, RT_DIALOG, MAKEINTRESOURCEW(1000), 1031);
  ASSERT_NE(german, nullptr);
  EXPECT_EQ(SizeofResource(module_, german), 1u);
  SetLastError(0);
  // An explicit language with no version fails with ERROR_RESOURCE_LANG_NOT_FOUND even though the
  // name exists; dialog 1000 has no neutral version to fall back to.
  EXPECT_EQ(FindResourceExW(module_, RT_DIALOG, MAKEINTRESOURCEW(1000), 1036), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);

  // Dialog 2000 has only its neutral version, and FindResourceW falls back to it.
  HRSRC neutral = FindResourceW(module_, MAKEINTRESOURCEW(2000), RT_DIALOG);
  ASSERT_NE(neutral, nullptr);
  EXPECT_EQ(SizeofResource(module_, neutral), 3u);
  // "#2000" names the same numeric id as MAKEINTRESOURCEW(2000).
  EXPECT_EQ(FindResourceW(module_, u"#2000", RT_DIALOG), neutral);
}

TEST_F(Win32ResourcesTest, StringNamesAndMisses) {
  // Text names and types compare without case.
  HRSRC picture = FindResourceW(module_, u"printer", u"PICTURES");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(SizeofResource(module_, picture), 4u);

  // Each miss sets its own error. An unknown name in a known type gives NAME_NOT_FOUND, and a type
  // with no resources gives TYPE_NOT_FOUND. "#abc" has no number after the '#', so it is looked up
  // as a text name, which does not exist.
  struct Case {
    LPCWSTR name;
    LPCWSTR type;
    DWORD error;
  } cases[] = {
      {MAKEINTRESOURCEW(3000), RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCEW(1000), RT_BITMAP, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {u"Scanner", u"Pictures", ERROR_RESOURCE_NAME_NOT_FOUND},
      {u"#abc", RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(FindResourceW(module_, c.name, c.type), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  SetLastError(0);
  // A pointer that is not a module handle is refused with ERROR_INVALID_HANDLE.
  EXPECT_EQ(FindResourceW(reinterpret_cast<HMODULE>(&cases), MAKEINTRESOURCEW(1000), RT_DIALOG),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Win32ResourcesTest, SharedLibraryTable) {
  vel::platform::SetModuleFolder(VEL_TEST_MODULE_DIR, u"C:\\drivers");
  HMODULE library = LoadLibraryW(u"vel_win32_test_module");
  ASSERT_NE(library, nullptr);
  WCHAR buffer[16];
  // The real library's own string table: id 1 is the 6-character "Tray 1", and id 0 is not found.
  EXPECT_EQ(LoadStringW(library, 1, buffer, 16), 6);
  EXPECT_EQ(std::u16string(buffer), u"Tray 1");
  EXPECT_EQ(LoadStringW(library, 0, buffer, 16), 0);
  // A resource of the real library found by a text name and a text type.
  HRSRC blob = FindResourceW(library, u"BLOB", u"custom");
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(SizeofResource(library, blob), 4u);
  EXPECT_TRUE(FreeLibrary(library));
}

}  // namespace
